// Clipboard bitmap blocks of any content: converting one to 24 bits and
// encoding it never reads past the block or writes past the JPEG buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/media/clipboard_exchange.h"
#include "host/media/device_independent_bitmap.h"
#include "host/media/jpeg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so a read past the end is a read past an allocation.
  std::vector<uint8_t> block(data, data + size);
  std::optional<Bitmap24> bitmap = DibTo24Bit(block);
  if (bitmap && IsEncodableClipboardPicture(*bitmap))
    EncodeJpeg(bitmap->rows.data(), bitmap->width, bitmap->height, 90);
  return 0;
}
