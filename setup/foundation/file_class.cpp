// The platform-free part of the file class.
#include "setup/foundation/file_class.h"

uint32_t ReadUpTo(TFile& file, void* buffer, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t n = file.Read(bytes + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}
