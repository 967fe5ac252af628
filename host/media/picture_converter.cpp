// Picture to JPEG: the services draw it, the encoder packs it, the system
// writes it.
#include "host/media/picture_converter.h"

#include "host/media/jpeg_file.h"

bool CPictureConverter::ConvertToJpeg(const std::string& source, const std::string& target) {
  std::unique_ptr<RenderedPicture> picture = services_.RenderPicture(source);
  if (!picture) return false;
  return WriteJpegFile(files_, target, picture->Pixels(), picture->Width(), picture->Height(), 90);
}
