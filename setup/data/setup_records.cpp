// The record reader: walks each record's field table, strings first, then the
// packed fixed part, and checks every length against what the source holds.
#include "setup/data/setup_records.h"

#include <algorithm>

#include "setup/data/compress.h"

namespace {

[[noreturn]] void RaiseDamaged() { throw ECompressDataError(kDamagedRecordText); }

uint32_t ReadLength(TByteSource& source) {
  uint8_t bytes[4];
  ReadExact(source, bytes, 4);
  return uint32_t(record_codec::LoadLE(bytes, 4));
}

// The string grows as its bytes arrive, so a damaged length cannot make the
// reader claim gigabytes before the data runs out.
void ReadStringBytes(TByteSource& source, std::string& out, size_t pieceSize) {
  const uint32_t length = ReadLength(source);
  if (const auto left = source.Remaining(); left && length > *left) RaiseDamaged();
  out.clear();
  while (out.size() < length) {
    const size_t at = out.size();
    const size_t n = std::min<size_t>(length - at, pieceSize);
    out.resize(at + n);
    ReadExact(source, out.data() + at, n);
  }
}

void ReadStringField(TByteSource& source, std::string& value) { ReadStringBytes(source, value, 0x10000); }

void ReadStringField(TByteSource& source, std::u16string& value) {
  std::string bytes;
  ReadStringBytes(source, bytes, 0x10000);
  // Half a UTF-16 unit is no text the writer can have made.
  if (bytes.size() % 2 != 0) RaiseDamaged();
  value.resize(bytes.size() / 2);
  for (size_t i = 0; i < value.size(); i++) {
    value[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
  }
}

// A damaged count must not reserve memory for records that cannot be there:
// each stored record takes at least its record size.
template <class R>
size_t PlausibleCapacity(const TByteSource& source, uint32_t count) {
  constexpr size_t kCapWhenUnknown = 4096;
  const auto left = source.Remaining();
  const uint64_t cap = left ? *left / TRecordLayout<R>::kSize : kCapWhenUnknown;
  return size_t(std::min<uint64_t>(count, cap));
}

}  // namespace

void ReadExact(TByteSource& source, void* buffer, size_t count) {
  if (source.Read(buffer, count) != count) RaiseDamaged();
}

template <class R>
void ReadSetupRecord(TByteSource& source, R& record) {
  constexpr auto& fields = TRecordLayout<R>::kFields;
  ForEachField(fields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (kIsStringField<T>) ReadStringField(source, record.*(field.member));
  });

  constexpr uint32_t kFixedSize = FixedPartSize<R>();
  uint8_t fixed[kFixedSize == 0 ? 1 : kFixedSize];
  ReadExact(source, fixed, kFixedSize);
  const uint8_t* at = fixed;
  ForEachField(fields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (!kIsStringField<T>) {
      record_codec::Decode(at, record.*(field.member));
      at += StoredWidth<T>();
    }
  });
}

template <class R>
void ReadEntryList(TByteSource& source, uint32_t count, std::vector<R>& list) {
  list.clear();
  list.reserve(PlausibleCapacity<R>(source, count));
  for (uint32_t i = 0; i < count; i++) ReadSetupRecord(source, list.emplace_back());
}

template <class R>
void ReadFilteredEntryList(TByteSource& source, uint32_t count, const TWindowsVersion& running,
                           std::vector<R>& list, std::vector<uint32_t>* storedIndices) {
  static_assert(kIsVersionedRecord<R>, "this kind has no version range");
  list.clear();
  list.reserve(PlausibleCapacity<R>(source, count));
  if (storedIndices) storedIndices->clear();
  for (uint32_t i = 0; i < count; i++) {
    R record;
    ReadSetupRecord(source, record);
    if (InstallOnThisVersion(record.MinVersion, record.OnlyBelowVersion, running) !=
        TInstallOnThisVersionResult::Install) {
      continue;
    }
    list.push_back(std::move(record));
    if (storedIndices) storedIndices->push_back(i);
  }
}

std::string ReadByteString(TByteSource& source) {
  std::string bytes;
  ReadStringBytes(source, bytes, kByteStringPieceSize);
  return bytes;
}

#define ZELK_INSTANTIATE_READER(R)                                \
  template void ReadSetupRecord<R>(TByteSource&, R&);             \
  template void ReadEntryList<R>(TByteSource&, uint32_t, std::vector<R>&);
ZELK_SETUP_RECORD_TYPES(ZELK_INSTANTIATE_READER)
#undef ZELK_INSTANTIATE_READER

#define ZELK_INSTANTIATE_FILTERED(R) \
  template void ReadFilteredEntryList<R>(TByteSource&, uint32_t, const TWindowsVersion&, std::vector<R>&, \
                                         std::vector<uint32_t>*);
ZELK_INSTANTIATE_FILTERED(TSetupTypeEntry)
ZELK_INSTANTIATE_FILTERED(TSetupComponentEntry)
ZELK_INSTANTIATE_FILTERED(TSetupTaskEntry)
ZELK_INSTANTIATE_FILTERED(TSetupDirEntry)
ZELK_INSTANTIATE_FILTERED(TSetupFileEntry)
ZELK_INSTANTIATE_FILTERED(TSetupShortcutEntry)
ZELK_INSTANTIATE_FILTERED(TSetupIniEntry)
ZELK_INSTANTIATE_FILTERED(TSetupRegistryEntry)
ZELK_INSTANTIATE_FILTERED(TSetupDeleteEntry)
ZELK_INSTANTIATE_FILTERED(TSetupRunEntry)
#undef ZELK_INSTANTIATE_FILTERED
