// The decompressor base, the stored decompressor and the table of classes by
// compression method.
#include "setup/data/compress.h"

#include <string>

uint32_t TCustomDecompressor::ReadFully(void* buffer, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    // A callback may hand over fewer bytes than asked, so the request shrinks each round: 10
    // wanted with 4 delivered asks for 6 next. Only a 0 ends the loop early, and the caller sees
    // that as a result below count.
    const uint32_t n = ReadProc(bytes + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void TStoredDecompressor::DecompressInto(void* buffer, uint32_t count) {
  // A short read raises the data error rather than the internal one, so the extractor reports it
  // as a corrupted source.
  if (ReadFully(buffer, count) != count) throw ECompressDataError("Unexpected end of stream");
}

TDecompressorClass DecompressorClassForMethod(int method) {
  switch (method) {
    case kCompressStored: return &CreateDecompressor<TStoredDecompressor>;
    case kCompressZlib: return &CreateDecompressor<TZDecompressor>;
    case kCompressBzip2: return &CreateDecompressor<TBZDecompressor>;
    case kCompressLzma: return &CreateDecompressor<TLZMADecompressor>;
  }
  throw ECompressInternalError("Unknown compression method (" + std::to_string(method) + ")");
}
