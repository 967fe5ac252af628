// The record writer: strings first, each as a 32-bit length and its bytes,
// then the packed fixed part, in the order of the record's field table.
#include "tools/setupwriter/record_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/setupwriter/compressed_block_writer.h"

namespace {

// The length counts bytes, not characters, and is stored low byte first: 300 becomes 2C 01 00 00.
// The range is tested before anything is written, so an oversized string leaves no length without
// its bytes in the sink.
void WriteLength(TByteSink& sink, size_t length) {
  if (length > UINT32_MAX) throw std::length_error("setup data string longer than 4 GB");
  uint8_t bytes[4];
  record_codec::StoreLE(bytes, length, 4);
  sink.Write(bytes, 4);
}

void WriteStringField(TByteSink& sink, const std::string& value) { WriteByteString(sink, value); }

// Splits each UTF-16 unit low byte first, whatever the machine's own byte order. u"English" has 7
// units and so gets the length 14.
void WriteStringField(TByteSink& sink, const std::u16string& value) {
  std::string bytes(value.size() * 2, '\0');
  for (size_t i = 0; i < value.size(); i++) {
    bytes[2 * i] = char(value[i] & 0xFF);
    bytes[2 * i + 1] = char(value[i] >> 8);
  }
  WriteByteString(sink, bytes);
}

}  // namespace

// Hands the block writer at most 65536 bytes at a time, which keeps each count within 32 bits:
// 150000 bytes go as 65536, 65536 and 18928.
void TBlockByteSink::Write(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count != 0) {
    const uint32_t piece = uint32_t(std::min<size_t>(count, 0x10000));
    writer_.Write(bytes, piece);
    bytes += piece;
    count -= piece;
  }
}

void WriteByteString(TByteSink& sink, std::string_view bytes) {
  WriteLength(sink, bytes.size());
  // An empty string is its zero length alone; an empty view's pointer may be null and is not
  // passed on.
  if (!bytes.empty()) sink.Write(bytes.data(), bytes.size());
}

template <class R>
void WriteSetupRecord(TByteSink& sink, const R& record) {
  constexpr auto& fields = TRecordLayout<R>::kFields;
  ForEachField(fields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (kIsStringField<T>) WriteStringField(sink, record.*(field.member));
  });

  constexpr uint32_t kFixedSize = FixedPartSize<R>();
  // C++ has no arrays of length zero, so a record made of strings alone gets one byte here, which
  // the test at the end keeps out of the sink.
  uint8_t fixed[kFixedSize == 0 ? 1 : kFixedSize];
  uint8_t* at = fixed;
  ForEachField(fields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (!kIsStringField<T>) {
      record_codec::Encode(at, record.*(field.member));
      // The widths must add up to kFixedSize: the buffer starts uninitialised and is written out
      // whole.
      at += StoredWidth<T>();
    }
  });
  if (kFixedSize != 0) sink.Write(fixed, kFixedSize);
}

// The template's body is visible only in this file, so a record type missing from the list fails
// to link elsewhere.
#define ZELK_INSTANTIATE_WRITER(R) template void WriteSetupRecord<R>(TByteSink&, const R&);
ZELK_SETUP_RECORD_TYPES(ZELK_INSTANTIATE_WRITER)
#undef ZELK_INSTANTIATE_WRITER
