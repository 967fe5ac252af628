// Picture to JPEG: the services draw it, the encoder packs it, the system
// writes it.
#include "host/media/picture_converter.h"

#include <string_view>
#include <vector>

#include "host/media/jpeg_encoder.h"

bool CPictureConverter::ConvertToJpeg(const std::string& source, const std::string& target) {
  std::unique_ptr<RenderedPicture> picture = services_.RenderPicture(source);
  if (!picture) return false;
  // The encoder's frame header holds 16-bit sizes.
  int width = picture->Width(), height = picture->Height();
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  std::vector<uint8_t> encoded;
  size_t length = 0;
  try {
    encoded.resize(JpegCapacityFor(width, height));
  } catch (const std::exception&) {  // a picture too large to hold twice
    return false;
  }
  CJpegEncoder encoder(90);
  if (!encoder.Encode(picture->Pixels(), encoded.data(), encoded.size(), width, height, &length)) return false;
  picture.reset();

  system_.RemoveFile(target);
  std::unique_ptr<OutputFile> file = system_.OpenOutput(target, OutputMode::kCreateNew);
  if (!file) return false;
  bool written = file->Write(std::string_view(reinterpret_cast<const char*>(encoded.data()), length));
  written = file->Close() && written;
  file.reset();
  // A truncated JPEG reported as converted would break the lecture later.
  if (!written) system_.RemoveFile(target);
  return written;
}
