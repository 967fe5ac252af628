// The field tables against the stored format: record sizes, string counts,
// where the version ranges sit, and the stored bytes of records built by hand.
#include <gtest/gtest.h>

#include <string>

#include "setup_data_test_support.h"
#include "setup/data/byte_source.h"
#include "setup/data/setup_records.h"
#include "tools/setupwriter/record_writer.h"

namespace {

struct TableFacts {
  uint32_t size;
  uint32_t strings;
};

// What a table adds up to, computed from its fields alone.
template <class R>
TableFacts Facts() {
  TableFacts facts{0, 0};
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    facts.size += StoredWidth<T>();
    if constexpr (kIsStringField<T>) facts.strings++;
  });
  return facts;
}

struct Expected {
  const char* kind;
  TableFacts (*facts)();
  uint32_t size, strings;
  int minOffset, onlyBelowOffset;  // -1: no version range
};

// Sizes and string counts as the setup data format states them.
const Expected kFormat[] = {
    {"header", &Facts<TSetupHeader>, 286, 27, 204, 214},
    {"language", &Facts<TSetupLanguageEntry>, 64, 10, -1, -1},
    {"custom message", &Facts<TSetupCustomMessageEntry>, 12, 2, -1, -1},
    {"permission set", &Facts<TSetupPermissionEntry>, 4, 1, -1, -1},
    {"setup type", &Facts<TSetupTypeEntry>, 46, 4, 16, 26},
    {"component", &Facts<TSetupComponentEntry>, 62, 5, 33, 43},
    {"task", &Facts<TSetupTaskEntry>, 50, 6, 29, 39},
    {"directory", &Facts<TSetupDirEntry>, 55, 7, 32, 42},
    {"file", &Facts<TSetupFileEntry>, 79, 9, 36, 46},
    {"file location", &Facts<TSetupFileLocationEntry>, 69, 0, -1, -1},
    {"shortcut", &Facts<TSetupShortcutEntry>, 80, 12, 48, 58},
    {"INI entry", &Facts<TSetupIniEntry>, 61, 10, 40, 50},
    {"registry entry", &Facts<TSetupRegistryEntry>, 65, 9, 36, 46},
    {"deletion", &Facts<TSetupDeleteEntry>, 49, 7, 28, 38},
    {"run entry", &Facts<TSetupRunEntry>, 74, 12, 48, 58},
};

template <class R>
std::pair<int, int> VersionOffsets() {
  return {FieldOffset<R>("MinVersion"), FieldOffset<R>("OnlyBelowVersion")};
}

TEST(RecordTables, AddUpToTheStoredSizesAndStringCounts) {
  for (const Expected& e : kFormat) {
    SCOPED_TRACE(e.kind);
    const TableFacts facts = e.facts();
    EXPECT_EQ(facts.size, e.size);
    EXPECT_EQ(facts.strings, e.strings);
  }
}

TEST(RecordTables, VersionRangesSitAtTheRecordsOwnPositions) {
  const std::pair<int, int> actual[] = {
      VersionOffsets<TSetupHeader>(),        VersionOffsets<TSetupLanguageEntry>(),
      VersionOffsets<TSetupCustomMessageEntry>(), VersionOffsets<TSetupPermissionEntry>(),
      VersionOffsets<TSetupTypeEntry>(),     VersionOffsets<TSetupComponentEntry>(),
      VersionOffsets<TSetupTaskEntry>(),     VersionOffsets<TSetupDirEntry>(),
      VersionOffsets<TSetupFileEntry>(),     VersionOffsets<TSetupFileLocationEntry>(),
      VersionOffsets<TSetupShortcutEntry>(), VersionOffsets<TSetupIniEntry>(),
      VersionOffsets<TSetupRegistryEntry>(), VersionOffsets<TSetupDeleteEntry>(),
      VersionOffsets<TSetupRunEntry>(),
  };
  for (size_t i = 0; i < std::size(kFormat); i++) {
    SCOPED_TRACE(kFormat[i].kind);
    EXPECT_EQ(actual[i].first, kFormat[i].minOffset);
    EXPECT_EQ(actual[i].second, kFormat[i].onlyBelowOffset);
  }
}

std::string U32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string Str(const std::string& s) { return U32(uint32_t(s.size())) + s; }

// A registry entry laid out byte by byte: 9 strings, then Min, OnlyBelow,
// RootKey, PermissionsEntry, ValueType and the 16-bit options.
TEST(RecordStoredForm, RegistryEntryByteForByte) {
  TSetupRegistryEntry entry;
  entry.Subkey = "Software\\Zelk";
  entry.ValueName = "Path";
  entry.ValueData = "{app}";
  entry.Check = "IsOK";
  entry.MinVersion = {0x04000000, 0x05000893, 0x0301};
  entry.OnlyBelowVersion = {0, 0x06000000, 0};
  entry.RootKey = 0x80000002;
  entry.PermissionsEntry = -2;
  entry.ValueType = TSetupRegistryValueType::DWord;
  entry.Options = {TSetupRegistryOption::UninsDeleteValue, TSetupRegistryOption::Force64Bit};

  std::string expected = Str("Software\\Zelk") + Str("Path") + Str("{app}") + Str("") + Str("") + Str("") +
                         Str("IsOK") + Str("") + Str("");
  expected += U32(0x04000000) + U32(0x05000893) + std::string("\x01\x03", 2);
  expected += U32(0) + U32(0x06000000) + std::string("\0\0", 2);
  expected += U32(0x80000002) + std::string("\xFE\xFF", 2) + "\x03" + std::string("\x02\x08", 2);
  EXPECT_EQ(SetupRecordBytes(entry), expected);

  TMemoryByteSource source(expected.data(), expected.size());
  EXPECT_EQ(ReadSetupRecord<TSetupRegistryEntry>(source), entry);
  EXPECT_EQ(source.Remaining(), 0u);
}

// The language name is UTF-16LE inside its byte string.
TEST(RecordStoredForm, LanguageNameIsUtf16LittleEndian) {
  TSetupLanguageEntry language;
  language.Name = "fr";
  language.LanguageName = u"Fran\u00E7ais";
  language.LanguageID = 0x040C;
  const std::string bytes = SetupRecordBytes(language);
  const std::string name("F\0r\0a\0n\0\xE7\0a\0i\0s\0", 16);
  EXPECT_EQ(bytes.substr(0, 10), Str("fr") + U32(16));
  EXPECT_EQ(bytes.substr(10, 16), name);
  ASSERT_EQ(bytes.size(), 64u + 2 + 16);  // the record size counts 4 bytes per string
  EXPECT_EQ(bytes.substr(bytes.size() - 24, 4), U32(0x040C));
}

// The file location record has no strings: exactly 69 bytes.
TEST(RecordStoredForm, FileLocationByteForByte) {
  TSetupFileLocationEntry location;
  location.FirstSlice = 1;
  location.LastSlice = 2;
  location.StartOffset = 0x11223344;
  location.ChunkSuboffset = 0x0102030405060708ull;
  location.FileSize = 0x1000;
  location.ChunkCompressedSize = 0x2000;
  for (int i = 0; i < 16; i++) location.MD5[i] = uint8_t(0xA0 + i);
  location.TimeStamp = 0x01D0000000000001ull;
  location.FileVersionMS = 0x00050001;
  location.FileVersionLS = 0x00060002;
  location.Flags = {TSetupFileLocationFlag::TimeStampInUTC, TSetupFileLocationFlag::ChunkCompressed};
  const std::string bytes = SetupRecordBytes(location);
  ASSERT_EQ(bytes.size(), 69u);
  EXPECT_EQ(bytes.substr(8, 4), U32(0x11223344));
  EXPECT_EQ(bytes.substr(12, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  EXPECT_EQ(uint8_t(bytes[36]), 0xA0);
  EXPECT_EQ(uint8_t(bytes[51]), 0xAF);
  EXPECT_EQ(bytes.substr(60, 4), U32(0x00050001));
  EXPECT_EQ(uint8_t(bytes[68]), 0x84);
}

}  // namespace
