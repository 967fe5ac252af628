// Field tables of the setup data records: each field's name, its member and
// its offset in the record (string references first, 4 bytes each, then the
// packed fixed part). The reader and the writer both walk these tables, so the
// two cannot disagree about a layout; RecordLayoutIsPacked ties a table to the
// record's size and string count at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "setup/data/setup_version.h"

// A stored set: element n is bit n mod 8 of byte n div 8, i.e. bit n of a
// little-endian number of Bytes bytes. Elements without a name are kept as
// they were read, so a record round-trips whatever its bits.
template <class Enum, size_t Bytes>
class TSetFlags {
  static_assert(Bytes >= 1 && Bytes <= 8);

 public:
  static constexpr size_t kBytes = Bytes;
  static constexpr uint64_t kMask = Bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * Bytes)) - 1;

  constexpr TSetFlags() = default;
  constexpr TSetFlags(std::initializer_list<Enum> elements) {
    for (Enum e : elements) Include(e);
  }
  constexpr bool Has(Enum e) const { return (bits_ >> unsigned(e)) & 1; }
  constexpr void Include(Enum e) { bits_ |= uint64_t(1) << unsigned(e); }
  constexpr void Exclude(Enum e) { bits_ &= ~(uint64_t(1) << unsigned(e)); }
  constexpr uint64_t Bits() const { return bits_; }
  constexpr void SetBits(uint64_t bits) { bits_ = bits & kMask; }
  constexpr bool Empty() const { return bits_ == 0; }
  bool operator==(const TSetFlags&) const = default;

 private:
  uint64_t bits_ = 0;
};

template <class T>
struct IsSetFlags : std::false_type {};
template <class E, size_t B>
struct IsSetFlags<TSetFlags<E, B>> : std::true_type {};

template <class T>
struct IsByteArray : std::false_type {};
template <size_t N>
struct IsByteArray<std::array<uint8_t, N>> : std::true_type {};

// String fields: 8-bit strings are kept as their bytes; a std::u16string
// member is stored as UTF-16LE inside the byte string.
template <class T>
inline constexpr bool kIsStringField = std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>;

// Bytes a fixed field takes in the stored record.
template <class T>
constexpr uint32_t StoredWidth() {
  if constexpr (kIsStringField<T>) {
    return 4;  // the string reference in the in-memory layout
  } else if constexpr (std::is_same_v<T, TSetupVersionData>) {
    return 10;
  } else if constexpr (IsSetFlags<T>::value) {
    return uint32_t(T::kBytes);
  } else if constexpr (IsByteArray<T>::value) {
    return uint32_t(std::tuple_size_v<T>);
  } else {
    // A bool would read any non-zero byte as true and not write it back.
    static_assert(!std::is_same_v<T, bool>, "store flags as a byte or a set");
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "no stored form for this field type");
    return uint32_t(sizeof(T));
  }
}

template <class Record, class T>
struct TRecordField {
  using Type = T;
  const char* name;
  T Record::*member;
  uint32_t offset;
};

template <class Record, class T>
constexpr TRecordField<Record, T> Field(const char* name, T Record::*member, uint32_t offset) {
  return {name, member, offset};
}

// Every record type specialises this with kName, kSize, kStringCount and
// kFields (a tuple of TRecordField).
template <class Record>
struct TRecordLayout;

template <class Fields, class Visitor>
constexpr void ForEachField(const Fields& fields, Visitor&& visit) {
  std::apply([&](const auto&... field) { (visit(field), ...); }, fields);
}

// True when the strings come first at 4-byte steps, the fixed fields follow
// without gaps at the offsets the table gives, and the record ends at size.
template <class Fields>
constexpr bool RecordLayoutIsPacked(const Fields& fields, uint32_t size, uint32_t stringCount) {
  uint32_t at = 0;
  uint32_t strings = 0;
  bool fixedSeen = false;
  bool ok = true;
  ForEachField(fields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if (field.offset != at) ok = false;
    if constexpr (kIsStringField<T>) {
      if (fixedSeen) ok = false;
      strings++;
    } else {
      fixedSeen = true;
    }
    at += StoredWidth<T>();
  });
  return ok && at == size && strings == stringCount;
}

template <class Record>
constexpr uint32_t FixedPartSize() {
  return TRecordLayout<Record>::kSize - 4 * TRecordLayout<Record>::kStringCount;
}

// The table's offset of a field by name; -1 when the table has no such field.
template <class Record>
constexpr int FieldOffset(std::string_view name) {
  int result = -1;
  ForEachField(TRecordLayout<Record>::kFields, [&](const auto& field) {
    if (std::string_view(field.name) == name) result = int(field.offset);
  });
  return result;
}

// Little-endian codecs of the fixed fields, shared by reader and writer.
namespace record_codec {

inline uint64_t LoadLE(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

inline void StoreLE(uint8_t* p, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; i++, v >>= 8) p[i] = uint8_t(v);
}

template <class T>
void Decode(const uint8_t* p, T& value) {
  if constexpr (std::is_same_v<T, TSetupVersionData>) {
    value.WinVersion = uint32_t(LoadLE(p, 4));
    value.NTVersion = uint32_t(LoadLE(p + 4, 4));
    value.NTServicePack = uint16_t(LoadLE(p + 8, 2));
  } else if constexpr (IsSetFlags<T>::value) {
    value.SetBits(LoadLE(p, T::kBytes));
  } else if constexpr (IsByteArray<T>::value) {
    for (size_t i = 0; i < value.size(); i++) value[i] = p[i];
  } else if constexpr (std::is_enum_v<T>) {
    value = T(std::underlying_type_t<T>(LoadLE(p, sizeof(T))));
  } else {
    value = T(LoadLE(p, sizeof(T)));  // two's complement for the signed fields
  }
}

template <class T>
void Encode(uint8_t* p, const T& value) {
  if constexpr (std::is_same_v<T, TSetupVersionData>) {
    StoreLE(p, value.WinVersion, 4);
    StoreLE(p + 4, value.NTVersion, 4);
    StoreLE(p + 8, value.NTServicePack, 2);
  } else if constexpr (IsSetFlags<T>::value) {
    StoreLE(p, value.Bits(), T::kBytes);
  } else if constexpr (IsByteArray<T>::value) {
    for (size_t i = 0; i < value.size(); i++) p[i] = value[i];
  } else if constexpr (std::is_enum_v<T>) {
    StoreLE(p, uint64_t(std::underlying_type_t<T>(value)), sizeof(T));
  } else {
    StoreLE(p, uint64_t(value), sizeof(T));
  }
}

}  // namespace record_codec
