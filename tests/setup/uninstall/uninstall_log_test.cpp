// The uninstall log in memory and in its data file: the byte layout, round
// trips of every record type and flag, appending and when not to, every kind
// of damage refused with the right message, and interrupted writes that never
// leave a file that reads as complete.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/uninstall/uninstall_log.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/test_paths.h"

namespace {

// The reporting hook is overridden to do nothing, so a record error reported through it leaves no
// trace in these tests. Outcomes are judged by the exception thrown and by the state of the log.
class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// The message table is shared by the whole process, so it is loaded once. The flag is set after
// the load, so if the load throws, the next test tries again instead of running without texts.
void loadEnglish() {
  static bool loaded = false;
  if (loaded) return;
  ActiveMessages().LoadMessagesBlock(RealSystemFiles(), BuildDir() + "/languages/English.msgblock", 0, false);
  loaded = true;
}

// Expected texts come from the loaded message table with the file name filled in, so a comparison
// covers both the choice of message and the path it names, without repeating the English wording
// here.
std::string messageText(int index, const std::string& arg) {
  return Utf16ToUtf8(ActiveMessages().FormatMessageText(index, {arg}));
}

// What an operation ended with, as one comparable text.
std::string outcomeOf(const std::function<void()>& f) {
  // A file error is reduced to its code, such as "file error 38", and a setup error to its full
  // text. Exceptions outside these two types are not caught, so they fail the test instead of
  // becoming an outcome that could match by accident.
  try {
    f();
  } catch (const EFileError& e) {
    return "file error " + std::to_string(e.code());
  } catch (const ESetupError& e) {
    return e.what();
  }
  return "ok";
}

// The bytes go through uint8_t first because plain char may be signed: 0xE9 would otherwise widen
// to 0xFFFFFFE9 and overwrite the higher bytes. The bytes 31 00 00 00 give 0x31, which is 49.
uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void putLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
// The header checksum sits at 444 and covers the 444 bytes before it. Damage to a header field has
// to be resealed, or the checksum test would refuse the file before the check under test is
// reached.
void resealHeader(std::string& b) { putLe32(b, 444, Crc32(b.data(), 444)); }

// Offsets of the blocks between the header and the end offset.
std::vector<size_t> blockOffsets(const std::string& b) {
  // Each step skips a 12-byte block header (size, complement, CRC) and the payload. The walk
  // believes the end offset at 328 and the stored sizes, so take the offsets from an intact file
  // before damaging it. A file of 509 bytes with one 49-byte payload gives the single offset 448.
  std::vector<size_t> offsets;
  const size_t end = le32(b, 328);
  for (size_t at = 448; at + 12 <= end; at += 12 + le32(b, at)) offsets.push_back(at);
  return offsets;
}
// The checksum covers the payload and not the 12 bytes in front of it. Its length is read from the
// block's size field, so that field must still be right when this is called.
void resealBlock(std::string& b, size_t at) { putLe32(b, at + 8, Crc32(b.data() + at + 12, le32(b, at))); }

// Sixteen raw bytes, eight 16-bit fields. Small values leave zero bytes in the middle, so the
// round trip also shows that strings are kept by length and not cut at a zero.
std::string systemTime() {
  const uint16_t fields[8] = {2024, 2, 5, 27, 13, 4, 5, 678};
  return std::string(reinterpret_cast<const char*>(fields), sizeof fields);
}

// Multiplying by 7, an odd number, makes the low byte run through all 256 values before it
// repeats. The 70000-byte sample therefore contains 0x00 and 0xFF, the latter being the byte that
// also ends a string list.
std::string binary(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

// Sample strings for a record kind: lengths across the prefix sizes, bytes
// that look like prefixes, and the binary kinds at their real sizes.
std::vector<std::string> sampleStrings(const TUninstallRecordKind& kind) {
  if (kind.anyStrings) return {"any", "", std::string(253, 'x')};
  std::vector<std::string> strings;
  int i = 0;
  for (const TUninstallStringField& field : kind.strings) {
    switch (field.kind) {
      case TUninstallStringKind::SystemTime: strings.push_back(systemTime()); break;
      case TUninstallStringKind::LeadBytes: strings.push_back(binary(32)); break;
      case TUninstallStringKind::Binary: strings.push_back(binary(70000)); break;
      case TUninstallStringKind::Text:
        // The choice follows the field's position among all strings of the kind, since i also
        // advances past the non-text fields. Positions 0, 1 and 2 get a path, an empty string and
        // 252 non-ASCII bytes, then the pattern repeats.
        strings.push_back(i % 3 == 0   ? std::string("C:\\Program Files\\App\\") + kind.name
                          : i % 3 == 1 ? std::string()
                                       : std::string(252, '\xE9'));
        break;
    }
    ++i;
  }
  return strings;
}

// The ExtraData values worth storing for a kind: none, every single bit of
// its flags, all of them.
std::vector<int32_t> sampleExtraData(TUninstallExtraKind kind) {
  using E = TUninstallExtraKind;
  switch (kind) {
    case E::Zero: return {0};
    case E::EngineVersion: return {kCompiledCodeVersion, 0x05010500};
    case E::RegistryRoot:
      // The roots with 0x81 in the top byte carry the extra bit that AppendRegRecord sets for the
      // 64-bit view. These values exceed the positive int32_t range and are stored as negative
      // numbers with the same bits.
      return {int32_t(0x80000000), int32_t(0x80000001), int32_t(0x80000002), int32_t(0x81000003),
              int32_t(0x81000005)};
    case E::IniSectionFlags:
    case E::SharedCountFlags: return {0, 1};
    case E::UserDefined:
    case E::Ignored: return {0, -1};
    case E::RunFlags:
    case E::DeleteFlags:
    case E::FileFlags: {
      // Twelve flag bits are covered: 0xFFF sets bits 0 to 11 together and the loop adds each bit
      // alone, which makes 14 values. A flag at bit 12 or above would need both the mask and the
      // loop widened.
      std::vector<int32_t> values = {0, 0xFFF};
      for (int bit = 0; bit < 12; ++bit) values.push_back(1 << bit);
      return values;
    }
  }
  return {0};
}

// One record of every type with every flag, newest last.
void fillWithEveryRecord(TUninstallLog& log) {
  // The kinds come from the table itself, so a type added there is covered without a change here.
  // Table order matters too: the round-trip test expects the first record to be of type
  // utUserDefined.
  for (const TUninstallRecordKind& kind : UninstallRecordKinds()) {
    for (int32_t extra : sampleExtraData(kind.extra)) log.AppendRecord(kind.typ, sampleStrings(kind), extra);
  }
  log.AppendRecord(0x7777, {"not in the table", "any count"}, 9);
}

void expectSameRecords(const TUninstallLog& a, const TUninstallLog& b) {
  // A failed ASSERT leaves this helper but not the calling test. It has to come first, because the
  // loop checks only the end of a while it advances both iterators, and a shorter b would be run
  // past.
  ASSERT_EQ(a.Count(), b.Count());
  auto x = a.Records().begin();
  auto y = b.Records().begin();
  for (int i = 0; x != a.Records().end(); ++x, ++y, ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(x->Typ, y->Typ);
    EXPECT_EQ(x->ExtraData, y->ExtraData);
    // The encoded bytes are compared, not the decoded strings, so a different encoding of equal
    // strings would also count as a difference.
    EXPECT_EQ(x->Data, y->Data);
  }
}

// The name is passed twice: once to open the file and once for the text of the error. A missing
// file fails in the open, before ReadLogFile runs, and shows up as file error 2.
void readInto(TUninstallLog& log, const std::string& fileName, SystemFiles& files = RealSystemFiles()) {
  TFile file(files, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::None);
  log.ReadLogFile(file, fileName);
}

// A fresh log is used for each read and then discarded, so an earlier read cannot influence the
// outcome. Tests that need the records call readInto with a log of their own.
std::string readOutcome(const std::string& fileName, SystemFiles& files = RealSystemFiles()) {
  return outcomeOf([&] {
    TestLog log;
    readInto(log, fileName, files);
  });
}

// Three records that encode to 98 stream bytes together. The same AppId is used by default, so a
// log filled here can be appended to a file written from another one.
void smallLog(TUninstallLog& log, const std::string& appId = "MyApp") {
  log.AppId = appId;
  log.AppName = "My Application";
  log.Flags = UninstallLogFlag::CurrentFormat | UninstallLogFlag::InstalledByAdmin;
  log.AppendRecord(utInstallStarted, {"PC", "user", "C:\\App", systemTime()}, 0);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\a.exe", "", "", ""}, InstalledFileFlag::NotifyShell);
  log.AppendRecord(utInstallEnded, {systemTime()}, 0);
}

// A file of several blocks whose records are mostly small, so that damage
// can be aimed at any block.
std::string writeMultiBlockFile(const std::string& fileName, int records = 40) {
  // With the default count the stream is about 9200 bytes: 98 from smallLog and roughly 228 for
  // each file record. That makes two full blocks of 4096 and a partial third, which gives the
  // damage tests a first, a middle and a last block.
  TestLog log;
  smallLog(log);
  for (int i = 0; i < records; ++i) {
    log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\file" + std::to_string(i) + std::string(200, 'x'), "", "", ""},
                     0);
  }
  log.WriteLogFile(RealSystemFiles(), fileName, false, false);
  return ReadWholeFile(fileName);
}

// The expected texts need the English messages, so they are loaded before each test body. The
// scratch directory is a member, and since the framework builds a new fixture object for each
// test, files are not shared between tests.
class UninstallLogFile : public ::testing::Test {
 protected:
  void SetUp() override { loadEnglish(); }
  std::string corrupted(const std::string& f) { return messageText(Msg::UninstallDataCorrupted, f); }
  std::string unknownFormat(const std::string& f) { return messageText(Msg::UninstallDataUnknownFormat, f); }
  ScratchDir dir;
};

TEST_F(UninstallLogFile, WritesTheHeaderAndBlocksByteForByte) {
  const std::string name = dir.file("unins000.dat");
  TestLog log;
  log.AppId = "MyApp";
  log.AppName = "My Application";
  log.Flags = 0x25;
  log.AppendRecord(utIniDeleteKey, {"win.ini", "sec", "key"}, 0);
  log.AppendRecord(utRegDeleteTree, {"Software\\X"}, int32_t(0x80000002));
  log.WriteLogFile(RealSystemFiles(), name, false, false);
  const std::string b = ReadWholeFile(name);

  // The sum is the header of 448, one block header of 12 and two records. The first has 10 fixed
  // bytes and a list of 1+7+1+3+1+3+1 = 17, the second 10 and 1+10+1 = 12. Both fit in one block,
  // so there is one block header.
  ASSERT_EQ(b.size(), 448u + 12 + (10 + 17) + (10 + 12));
  // The identifier has 28 characters and the rest of its 64-byte field is zero. The padding is
  // part of the format: a reader refuses a file with a stray byte in it.
  EXPECT_EQ(b.substr(0, 64), std::string("Zelk Setup Uninstall Log (b)") + std::string(64 - 28, '\0'));
  EXPECT_EQ(b.substr(64, 128), "MyApp" + std::string(123, '\0'));
  EXPECT_EQ(b.substr(192, 128), "My Application" + std::string(114, '\0'));
  EXPECT_EQ(le32(b, 320), 42u);
  EXPECT_EQ(le32(b, 324), 2u);
  EXPECT_EQ(le32(b, 328), b.size());
  EXPECT_EQ(le32(b, 332), 0x25u);
  EXPECT_EQ(b.substr(336, 108), std::string(108, '\0'));
  EXPECT_EQ(le32(b, 444), Crc32(b.data(), 444));
  const uint32_t size = 27 + 22;
  EXPECT_EQ(le32(b, 448), size);
  EXPECT_EQ(le32(b, 452), ~size);
  EXPECT_EQ(le32(b, 456), Crc32(b.data() + 460, size));
  // Typ, ExtraData, DataSize, then the string list, with no alignment.
  const std::string first = std::string("\x84\x00\x00\x00\x00\x00\x11\x00\x00\x00", 10) +
                            "\x07win.ini\x03sec\x03key\xFF";
  EXPECT_EQ(b.substr(460, 27), first);
  // The ten fixed bytes are little-endian: Typ 0x0086 in two bytes, ExtraData 0x80000002 in four
  // and DataSize 0x0000000C, the 12 bytes that follow, in four. The record starts at 460 + 27 =
  // 487.
  const std::string second = std::string("\x86\x00\x02\x00\x00\x80\x0C\x00\x00\x00", 10) + "\x0ASoftware\\X\xFF";
  EXPECT_EQ(b.substr(487, 22), second);
}

TEST_F(UninstallLogFile, RoundTripsEveryRecordTypeAndFlag) {
  for (const bool uses64 : {false, true}) {
    SCOPED_TRACE(uses64 ? "64-bit" : "32-bit");
    const std::string name = dir.file(uses64 ? "unins064.dat" : "unins032.dat");
    TestLog log;
    log.Uses64BitIdentifier = uses64;
    log.AppId = "{A1B2}";
    log.AppName = "App \xE9t\xE9";
    log.Flags = 0x3F;
    fillWithEveryRecord(log);
    log.WriteLogFile(RealSystemFiles(), name, false, false);

    TestLog back;
    // The reader starts with the opposite bitness, so the equality below can hold only if the
    // identifier in the file has set it.
    back.Uses64BitIdentifier = !uses64;
    readInto(back, name);
    EXPECT_EQ(back.Uses64BitIdentifier, uses64);
    EXPECT_EQ(back.AppId, log.AppId);
    EXPECT_EQ(back.AppName, log.AppName);
    EXPECT_EQ(back.Flags, 0x3F);
    EXPECT_EQ(back.FormatVersion(), 0) << "reading does not change the format version";
    expectSameRecords(log, back);
    // The data comparison works on encoded bytes. Decoding the first record as well shows that
    // Strings() gives back what was put in, the empty string included.
    EXPECT_EQ(back.Records().front().Strings(), sampleStrings(*FindUninstallRecordKind(utUserDefined)));
  }
}

TEST_F(UninstallLogFile, AnEmptyLogIsAHeaderAlone) {
  const std::string name = dir.file("empty.dat");
  TestLog log;
  log.AppId = "A";
  log.WriteLogFile(RealSystemFiles(), name, false, false);
  const std::string b = ReadWholeFile(name);
  // Without records there is no block at all, not even an empty one, so the end offset equals the
  // header size and a reader has nothing to fetch after the header.
  ASSERT_EQ(b.size(), 448u);
  EXPECT_EQ(le32(b, 320), 0u) << "no record was ever appended";
  EXPECT_EQ(le32(b, 328), 448u);
  TestLog back;
  readInto(back, name);
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.AppId, "A");
}

TEST_F(UninstallLogFile, CutsTheStreamIntoFullBlocksOnly) {
  struct Case {
    const char* what;
    size_t firstStringLength;  // record 1: 10 + 3 + length + 1 stream bytes
    bool secondRecord;
    std::vector<uint32_t> blockSizes;
  };
  // In the last case record 1 takes 10 + 3 + 4076 + 1 = 4090 bytes, so 6 bytes of the next
  // record's fixed part still fit in the first block: Typ and ExtraData. Its DataSize starts the
  // second block. Record 2 is 10 + 9 + 2 + 2 + 1 = 24 bytes, which leaves 18.
  const Case cases[] = {
      {"exactly 4096 stream bytes: one full block, no empty one", 4082, false, {4096}},
      {"one byte more: a second block of one byte", 4083, false, {4096, 1}},
      {"a record header split across two blocks", 4076, true, {4096, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.file("blocks.dat");
    TestLog log;
    log.AppId = "A";
    log.AppendRecord(utDeleteTree, {std::string(c.firstStringLength, 'p')}, 0);
    if (c.secondRecord) log.AppendRecord(utIniDeleteKey, {"file.ini", "s", "k"}, 0);
    log.WriteLogFile(RealSystemFiles(), name, false, false);
    const std::string b = ReadWholeFile(name);
    std::vector<uint32_t> sizes;
    for (size_t at : blockOffsets(b)) sizes.push_back(le32(b, at));
    EXPECT_EQ(sizes, c.blockSizes);
    EXPECT_EQ(le32(b, 328), b.size());
    TestLog back;
    readInto(back, name);
    expectSameRecords(log, back);
  }
}

TEST_F(UninstallLogFile, KeepsAtMost127CharactersOfTheNames) {
  const std::string name = dir.file("long.dat");
  TestLog log;
  // Both name fields are 128 bytes wide and one byte is kept for the closing zero. Longer names
  // are cut without an error, so 130 and 200 characters both come back as 127.
  log.AppId = std::string(130, 'i');
  log.AppName = std::string(200, 'n');
  log.WriteLogFile(RealSystemFiles(), name, false, false);
  TestLog back;
  readInto(back, name);
  EXPECT_EQ(back.AppId, std::string(127, 'i'));
  EXPECT_EQ(back.AppName, std::string(127, 'n'));
}

TEST_F(UninstallLogFile, AppendsToAnExistingFileOfTheSameApp) {
  const std::string name = dir.file("unins000.dat");
  TestLog first;
  smallLog(first);
  first.Flags = UninstallLogFlag::CurrentFormat | UninstallLogFlag::EnvironmentChanged;
  first.WriteLogFile(RealSystemFiles(), name, false, false);

  TestLog second;
  second.AppId = "MyApp";
  second.AppName = "Renamed Application";
  second.Uses64BitIdentifier = true;
  second.Flags = UninstallLogFlag::CurrentFormat | UninstallLogFlag::RestartAlways;
  ASSERT_FALSE(second.IsLogOfSameApp(RealSystemFiles(), name))
      << "a 64-bit installation does not append to a 32-bit log";
  // The AppId matched the first time as well. Changing nothing but the bitness turns the answer
  // round, which shows that it alone caused the refusal.
  second.Uses64BitIdentifier = false;
  ASSERT_TRUE(second.IsLogOfSameApp(RealSystemFiles(), name));
  second.AppendRecord(utRunProgram, {"C:\\App\\unins.exe", "/x", "", "id"}, RunFlag::NoWait);
  second.AppendRecord(utInstallEnded, {systemTime()}, 0);
  // The third argument asks for an append and the fourth for the stored name to be replaced. Here
  // the name must stay, although this log carries a different one.
  second.WriteLogFile(RealSystemFiles(), name, true, false);

  TestLog back;
  readInto(back, name);
  EXPECT_EQ(back.AppName, "My Application") << "kept without update-app-name";
  // Flags of the stored header and of the appended log are combined by OR. EnvironmentChanged
  // comes from the first log and RestartAlways from the second, and neither may be lost.
  EXPECT_EQ(back.Flags, UninstallLogFlag::CurrentFormat | UninstallLogFlag::EnvironmentChanged |
                            UninstallLogFlag::RestartAlways);
  ASSERT_EQ(back.Count(), first.Count() + second.Count());
  // The expected list is built by copying finished records in file order, first the old log's and
  // then the new one's. Going around AppendRecord keeps the encoded data exactly as it was.
  TestLog both;
  for (const TUninstallLog* part : {static_cast<TUninstallLog*>(&first), static_cast<TUninstallLog*>(&second)}) {
    for (const TUninstallRecord& r : part->Records()) both.Records().push_back(r);
  }
  expectSameRecords(both, back);

  // The name is replaced only when asked; the identifier always follows the
  // log being written.
  TestLog third;
  third.AppId = "MyApp";
  third.AppName = "Third Name";
  third.Uses64BitIdentifier = true;
  third.AppendRecord(utAssocChanged, {""}, 0);
  // This log is 64-bit and the file is not, yet the write succeeds and changes the identifier.
  // WriteLogFile does not repeat the bitness test of IsLogOfSameApp, so a caller that wants
  // mismatches kept apart has to ask first.
  third.WriteLogFile(RealSystemFiles(), name, true, true);
  TestLog again;
  readInto(again, name);
  EXPECT_EQ(again.AppName, "Third Name");
  EXPECT_TRUE(again.Uses64BitIdentifier);
  EXPECT_EQ(again.Count(), back.Count() + 1);
  EXPECT_EQ(again.Records().back().Typ, utAssocChanged);
}

TEST_F(UninstallLogFile, KeepsTheGreaterFormatVersionWhenAppending) {
  const std::string name = dir.file("v.dat");
  TestLog empty;
  empty.AppId = "A";
  empty.WriteLogFile(RealSystemFiles(), name, false, false);
  EXPECT_EQ(le32(ReadWholeFile(name), 320), 0u);
  TestLog withRecords;
  withRecords.AppId = "A";
  withRecords.AppendRecord(utAssocChanged, {""}, 0);
  withRecords.WriteLogFile(RealSystemFiles(), name, true, false);
  EXPECT_EQ(le32(ReadWholeFile(name), 320), 42u);
  // This log has no records and version 0, while the file is at 42. The header keeps the greater
  // of the two, otherwise an append without records would lower the version of a file that still
  // holds one.
  empty.WriteLogFile(RealSystemFiles(), name, true, false);
  EXPECT_EQ(le32(ReadWholeFile(name), 320), 42u);
  TestLog back;
  readInto(back, name);
  EXPECT_EQ(back.Count(), 1);
}

TEST_F(UninstallLogFile, TellsWhetherAFileBelongsToTheSameApp) {
  const std::string good = dir.file("good.dat");
  TestLog writer;
  smallLog(writer);
  writer.WriteLogFile(RealSystemFiles(), good, false, false);
  const std::string bytes = ReadWholeFile(good);

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string appId;
    bool uses64;
    bool same;
  };
  // Two of the damaged files still count as the same app. With CRC 0x11111111 the changed byte 100
  // is not noticed, and it lies in the AppId field behind the zero that ends "MyApp", so the name
  // compares equal. With version 43 the answer is also yes, and the later append is what refuses
  // the file.
  const Case cases[] = {
      {"same AppId and identifier", [](std::string&) {}, "MyApp", false, true},
      {"AppId differs in case", [](std::string&) {}, "myapp", false, false},
      {"AppId is a prefix of the stored one", [](std::string&) {}, "MyAp", false, false},
      {"AppId longer than the stored one", [](std::string&) {}, "MyApp2", false, false},
      {"64-bit installation, 32-bit log", [](std::string&) {}, "MyApp", true, false},
      {"header CRC wrong", [](std::string& b) { b[444] ^= 1; }, "MyApp", false, false},
      {"header CRC 0x11111111", [](std::string& b) { b[100] = 'x'; putLe32(b, 444, 0x11111111); }, "MyApp", false,
       true},
      {"shorter than a header", [](std::string& b) { b.resize(447); }, "MyApp", false, false},
      {"too new a format is not looked at",
       [](std::string& b) { putLe32(b, 320, 43); resealHeader(b); }, "MyApp", false, true},
      {"unknown identifier", [](std::string& b) { b[5] = 'Q'; resealHeader(b); }, "MyApp", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = bytes;
    c.damage(b);
    const std::string name = dir.file("candidate.dat");
    WriteWholeFile(name, b);
    TestLog log;
    log.AppId = c.appId;
    log.Uses64BitIdentifier = c.uses64;
    EXPECT_EQ(log.IsLogOfSameApp(RealSystemFiles(), name), c.same);
  }
  TestLog log;
  log.AppId = "MyApp";
  // A file that cannot be opened is answered with false and not with an exception. That holds for
  // a missing file and for a path that names a directory.
  EXPECT_FALSE(log.IsLogOfSameApp(RealSystemFiles(), dir.file("missing.dat")));
  EXPECT_FALSE(log.IsLogOfSameApp(RealSystemFiles(), dir.path()));
}

// Appending writes blocks at the old end offset; a header that cannot be
// trusted would turn the file into one that no reader accepts.
TEST_F(UninstallLogFile, RefusesToAppendToAFileItCannotExtend) {
  const std::string good = dir.file("good.dat");
  TestLog writer;
  smallLog(writer);
  writer.WriteLogFile(RealSystemFiles(), good, false, false);
  const std::string bytes = ReadWholeFile(good);
  const std::string name = dir.file("target.dat");

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool newerFormat;
  };
  const Case cases[] = {
      {"header CRC wrong", [](std::string& b) { b[444] ^= 1; }, false},
      {"unknown identifier", [](std::string& b) { b[0] = 'z'; resealHeader(b); }, false},
      {"end offset beyond the file", [](std::string& b) { putLe32(b, 328, uint32_t(b.size() + 1)); resealHeader(b); },
       false},
      {"end offset inside the header", [](std::string& b) { putLe32(b, 328, 100); resealHeader(b); }, false},
      {"newer format", [](std::string& b) { putLe32(b, 320, 43); resealHeader(b); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = bytes;
    c.damage(b);
    WriteWholeFile(name, b);
    TestLog log;
    smallLog(log);
    // The append must fail before its first write. Comparing the whole file afterwards would
    // reveal blocks added behind the old end as well as a changed header.
    EXPECT_EQ(outcomeOf([&] { log.WriteLogFile(RealSystemFiles(), name, true, false); }),
              c.newerFormat ? unknownFormat(name) : corrupted(name));
    EXPECT_EQ(ReadWholeFile(name), b) << "the file is left as it was";
  }
  TestLog log;
  smallLog(log);
  // A header cut short is reported here as the end-of-file error 38. For the same length
  // IsLogOfSameApp simply answers false.
  WriteWholeFile(name, bytes.substr(0, 447));
  EXPECT_EQ(outcomeOf([&] { log.WriteLogFile(RealSystemFiles(), name, true, false); }), "file error 38");
  // Appending requires an existing file. Error 2, file not found, shows that the append does not
  // quietly create a new log in its place.
  EXPECT_EQ(outcomeOf([&] { log.WriteLogFile(RealSystemFiles(), dir.file("missing.dat"), true, false); }),
            "file error 2");
}

TEST_F(UninstallLogFile, RefusesEveryDamageWithItsMessage) {
  const std::string name = dir.file("damaged.dat");
  const std::string good = writeMultiBlockFile(dir.file("good.dat"));
  const std::vector<size_t> blocks = blockOffsets(good);
  // The cases below aim at the first, the second and the last block as different blocks, and two
  // blocks would make the second and the last the same.
  ASSERT_GE(blocks.size(), 3u);
  const size_t last = blocks.back();
  const std::string ok = "ok";
  const std::string bad = corrupted(name);
  const std::string unknown = unknownFormat(name);
  const std::string shortRead = "file error 38";

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const std::string& expected;
  };
  // Cases that target a field behind the header checksum reseal it, so the refusal comes from the
  // field's own check. The record count must match exactly: one too many runs out of data and one
  // too few leaves data over. Version 0 is accepted, but a negative one is corruption and not an
  // unknown format.
  const Case cases[] = {
      {"undamaged", [](std::string&) {}, ok},
      {"header CRC wrong", [](std::string& b) { b[446] ^= 0x10; }, bad},
      {"header byte changed, CRC not", [](std::string& b) { b[200] ^= 1; }, bad},
      {"all-zero header", [](std::string& b) { std::fill(b.begin(), b.begin() + 448, '\0'); }, bad},
      {"header CRC 0x11111111 is not verified", [](std::string& b) { b[400] = 7; putLe32(b, 444, 0x11111111); }, ok},
      {"wrong identifier", [](std::string& b) { b[27] = 'c'; resealHeader(b); }, bad},
      {"identifier with a trailing byte", [](std::string& b) { b[40] = 'x'; resealHeader(b); }, bad},
      {"format version 43", [](std::string& b) { putLe32(b, 320, 43); resealHeader(b); }, unknown},
      {"format version 0x7FFFFFFF", [](std::string& b) { putLe32(b, 320, 0x7FFFFFFF); resealHeader(b); }, unknown},
      {"format version 0", [](std::string& b) { putLe32(b, 320, 0); resealHeader(b); }, ok},
      {"negative format version", [](std::string& b) { putLe32(b, 320, 0xFFFFFFFF); resealHeader(b); }, bad},
      {"negative record count", [](std::string& b) { putLe32(b, 324, 0x80000000); resealHeader(b); }, bad},
      {"one record more than stored", [](std::string& b) { putLe32(b, 324, le32(b, 324) + 1); resealHeader(b); }, bad},
      {"one record less than stored", [](std::string& b) { putLe32(b, 324, le32(b, 324) - 1); resealHeader(b); }, bad},
      {"end offset cuts the last block",
       [](std::string& b) { putLe32(b, 328, le32(b, 328) - 1); resealHeader(b); }, bad},
      {"end offset below the header", [](std::string& b) { putLe32(b, 328, 447); resealHeader(b); }, bad},
      {"end offset past the file: a short read",
       [](std::string& b) { putLe32(b, 328, le32(b, 328) + 12); resealHeader(b); }, shortRead},
      // The short read comes before the record's claimed size is allocated.
      {"a record longer than the file, under an end offset past it: a short read",
       [=](std::string& b) {
         // The end offset is raised so far that the record's claimed size does not contradict it:
         // 0x7FFFFFF0 minus 0x7FFF0000 leaves 65520 bytes. The claim therefore fits what the
         // header promises, and only the real end of the file stops the read.
         putLe32(b, 328, 0x7FFFFFF0);
         resealHeader(b);
         // DataSize lies 12 bytes of block header plus 2 bytes of Typ and 4 of ExtraData behind
         // the start of the block. It is part of the payload, so the block is resealed after the
         // change.
         putLe32(b, blocks[0] + 12 + 6, 0x7FFF0000);
         resealBlock(b, blocks[0]);
       },
       shortRead},
      {"size and complement disagree", [=](std::string& b) { b[blocks[1] + 4] ^= 1; }, bad},
      {"size changed with its complement",
       [=](std::string& b) {
         // Size and complement agree and 4095 is within the limit, so the checksum has to catch
         // this: it was made over 4096 bytes and is now compared with one over 4095.
         putLe32(b, blocks[1], 4095);
         putLe32(b, blocks[1] + 4, ~4095u);
       },
       bad},
      {"size above 4096 with its complement",
       [=](std::string& b) {
         // 4097 is one more than the largest block. The last block is a partial one, so the
         // claimed size also runs past the end offset.
         putLe32(b, last, 4097);
         putLe32(b, last + 4, ~4097u);
       },
       bad},
      {"block header past the end offset",
       [=](std::string& b) { putLe32(b, 328, uint32_t(last + 11)); resealHeader(b); }, bad},
      {"record DataSize negative",
       [=](std::string& b) {
         // Read as a signed number this is -16. It has to be refused before it is used as a
         // length, since as an unsigned value it would be almost 4 GB.
         putLe32(b, 448 + 12 + 6, 0xFFFFFFF0);
         resealBlock(b, 448);
       },
       bad},
      {"record DataSize beyond the file",
       [=](std::string& b) {
         // The size is positive this time but far larger than what remains before the end offset.
         // With an honest end offset the result is corruption, in contrast to the short read of
         // the earlier case that moved the end offset too.
         putLe32(b, 448 + 12 + 6, 0x7FFFFFF0);
         resealBlock(b, 448);
       },
       bad},
      {"record data not a string list",
       [=](std::string& b) {
         // The first record carries 33 bytes of data, while 0x50 announces a string of 80.
         b[448 + 12 + 10] = '\x50';  // the first string's length now runs past its record
         resealBlock(b, 448);
       },
       bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = good;
    c.damage(b);
    WriteWholeFile(name, b);
    EXPECT_EQ(readOutcome(name), c.expected);
  }
  // Header and end offset are intact here and the file itself is one byte short. That is a failed
  // read and not a contradiction in the data, so it is reported as error 38.
  std::string b = good;
  b.resize(b.size() - 1);
  WriteWholeFile(name, b);
  EXPECT_EQ(readOutcome(name), "file error 38");
}

TEST_F(UninstallLogFile, RefusesABrokenCrcInEveryBlock) {
  const std::string name = dir.file("damaged.dat");
  const std::string good = writeMultiBlockFile(dir.file("good.dat"));
  for (size_t at : blockOffsets(good)) {
    // The three places are the stored checksum, the first payload byte and the last one. The two
    // ends show that the checksum covers the whole payload and not a range that is one byte off.
    for (const size_t where : {at + 8, at + 12, at + 12 + le32(good, at) - 1}) {
      SCOPED_TRACE("block at " + std::to_string(at) + ", byte " + std::to_string(where));
      std::string b = good;
      b[where] ^= 0x40;
      WriteWholeFile(name, b);
      EXPECT_EQ(readOutcome(name), corrupted(name));
      // A damaged CRC field alone reads when the header says that block
      // CRCs are not checked.
      if (where == at + 8) {
        b[332] |= UninstallLogFlag::SkipBlockCrc;
        resealHeader(b);
        WriteWholeFile(name, b);
        EXPECT_EQ(readOutcome(name), "ok");
      }
    }
  }
}

TEST_F(UninstallLogFile, ToleratesWhatAReaderMustSkip) {
  const std::string name = dir.file("tolerated.dat");
  std::string good = writeMultiBlockFile(dir.file("good.dat"));
  TestLog reference;
  readInto(reference, dir.file("good.dat"));

  // An interrupted append leaves bytes after the end offset.
  WriteWholeFile(name, good + std::string(5000, '\x5A'));
  TestLog withTail;
  readInto(withTail, name);
  expectSameRecords(reference, withTail);

  // Empty blocks anywhere, including after the last record.
  std::string b = good;
  // Size 0, its complement 0xFFFFFFFF and the CRC of no bytes, which is 0. The length is given to
  // the constructor because the text starts with zero bytes and would otherwise be taken as empty.
  const std::string emptyBlock = std::string("\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0", 12);
  // The second block begins in the middle of a record, so this empty block interrupts one. A
  // reader must carry on with the next block instead of taking no data as the end of the stream.
  b.insert(blockOffsets(good)[1], emptyBlock);
  b += emptyBlock;
  // The end offset has to take in both added blocks, or the last one would count as an ignored
  // tail. It is part of the checksummed header, so it is set before the reseal.
  putLe32(b, 328, uint32_t(b.size()));
  resealHeader(b);
  WriteWholeFile(name, b);
  TestLog withEmpty;
  readInto(withEmpty, name);
  expectSameRecords(reference, withEmpty);
}

TEST_F(UninstallLogFile, AFailedReadChangesNothing) {
  const std::string name = dir.file("damaged.dat");
  std::string b = writeMultiBlockFile(dir.file("good.dat"));
  // The damage is in the payload of the last block, so the earlier blocks have been read
  // successfully when the error appears. A reader that filled the log as it went along would show
  // records or a name from the file.
  b[blockOffsets(b).back() + 20] ^= 1;
  WriteWholeFile(name, b);
  TestLog log;
  log.AppId = "before";
  log.AppendRecord(utAssocChanged, {""}, 0);
  EXPECT_EQ(outcomeOf([&] { readInto(log, name); }), corrupted(name));
  EXPECT_EQ(log.AppId, "before");
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(UninstallLogFile, GivesACleanErrorAtEveryTruncation) {
  const std::string name = dir.file("cut.dat");
  const std::string good = writeMultiBlockFile(dir.file("good.dat"));
  for (size_t cut = 0; cut < good.size(); cut += 512) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    WriteWholeFile(name, good.substr(0, cut));
    // With steps of 512 only the empty file falls below the header size, and a reader calls it
    // corrupted. All later cuts have a whole header whose end offset lies past the cut, so they
    // end in a short read.
    EXPECT_EQ(readOutcome(name), cut < 448 ? corrupted(name) : "file error 38");
  }
}

// Every byte of a file our writer made is covered by a check: changing any
// one of them is refused as corrupted, never read past or taken as good.
TEST_F(UninstallLogFile, RefusesAChangeOfAnyByte) {
  const std::string name = dir.file("sweep.dat");
  // Two blocks, the second partial: every kind of byte there is, at half the
  // run time of the larger fixture.
  const std::string good = writeMultiBlockFile(dir.file("good.dat"), 18);
  ASSERT_EQ(blockOffsets(good).size(), 2u);
  const std::string expected = corrupted(name);
  // Mismatches are added as failures without stopping, so one run lists all bytes that are not
  // covered. The count afterwards makes sure that the loop compared something.
  int refused = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    std::string b = good;
    // XOR with a value other than zero changes the byte whatever it was, so no round tests an
    // unchanged file.
    b[at] ^= 0x5A;
    WriteWholeFile(name, b);
    const std::string outcome = readOutcome(name);
    if (outcome == expected) {
      ++refused;
    } else {
      ADD_FAILURE() << "byte " << at << ": " << outcome;
    }
  }
  EXPECT_GT(refused, 0);
}

// What a crash leaves: the writes of WriteLogFile, in their order, cut at any
// byte. A new file stays rejected until its header; an appended one reads as
// the old file until its header.
TEST_F(UninstallLogFile, ACrashAtAnyByteLeavesNoFileThatLooksComplete) {
  const std::string newName = dir.file("new.dat");
  const std::string appendName = dir.file("append.dat");
  const std::string old = writeMultiBlockFile(appendName);
  TestLog oldLog;
  readInto(oldLog, appendName);
  TestLog added;
  smallLog(added);
  // These records bring the added log to more than 6000 stream bytes, so the cuts also fall
  // between and inside several blocks.
  for (int i = 0; i < 20; ++i) added.AppendRecord(utDeleteTree, {std::string(300, char('a' + i))}, 0);
  // The same log is written twice, first as a new file and then as an append. The final bytes of
  // both files are then cut up to imitate writes that stopped early.
  added.WriteLogFile(RealSystemFiles(), newName, false, false);
  added.WriteLogFile(RealSystemFiles(), appendName, true, false);
  const std::string finalNew = ReadWholeFile(newName);
  const std::string finalAppended = ReadWholeFile(appendName);
  const std::string probe = dir.file("probe.dat");

  for (size_t cut = 448; cut <= finalNew.size(); cut += 97) {
    // A new file starts with 448 zero bytes that hold the header's place, and the true header is
    // written last. Until then the zero header must be refused, even when all blocks are already
    // there.
    WriteWholeFile(probe, std::string(448, '\0') + finalNew.substr(448, cut - 448));
    EXPECT_EQ(readOutcome(probe), corrupted(probe)) << "new file cut at " << cut;
  }
  for (size_t cut = old.size(); cut <= finalAppended.size(); cut += 97) {
    // The first part comes from the old file and not from the finished one, because the old header
    // stays in place while blocks are added. Its end offset still points to the old end, so a
    // reader ignores the new bytes.
    WriteWholeFile(probe, old + finalAppended.substr(old.size(), cut - old.size()));
    TestLog back;
    readInto(back, probe);
    expectSameRecords(oldLog, back);
  }
}

// Every call of the files facet fails in turn, each one once; for every
// call the file is either written completely or reads as before.
FaultSource fileFaults(FakeSystemApi& system) {
  // The source holds a reference to the caller's system, which must live until the sweep has
  // ended. Faults are limited to the file calls and use the disk-full code, which the checks look
  // for afterwards.
  return FakeSystemFaults([&system]() -> FakeSystemApi& { return system; }, kErrorDiskFull, FakeFacet::Files);
}

// The write failed with the injected error, not another one.
void expectTheInjectedError(const FaultAttempt& attempt) {
  // The stored exception is thrown again because that is how its type and code can be examined. An
  // exception of a type other than EFileError leaves this function and fails the test.
  try {
    if (attempt.thrown) std::rethrow_exception(attempt.thrown);
    ADD_FAILURE() << "the failed write raised nothing";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorDiskFull);
  }
}

TEST_F(UninstallLogFile, AFailedWriteOfANewFileLeavesNoReadableLog) {
  FakeSystemApi system;
  const std::string name = "C:\\new.dat";
  TestLog log;
  smallLog(log);
  // About 12500 stream bytes, which makes four blocks, so the sweep can also fail a write between
  // other block writes.
  for (int i = 0; i < 30; ++i) log.AppendRecord(utDeleteTree, {std::string(400, 'q')}, 0);
  FaultSweep sweep;
  // The file is removed before an attempt, otherwise the remains of the one before could hide what
  // a failed open leaves behind.
  sweep.setUp = [&] { system.nodes.erase(FakeSystemApi::Norm(name)); };
  sweep.operation = [&] { log.WriteLogFile(system.api().files, name, false, false); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    expectTheInjectedError(attempt);
    EXPECT_EQ(system.OpenFiles(), 0u);
    const std::string outcome = readOutcome(name, system.api().files);
    // Error 2 means that the file was not created. Once it exists, its header is still missing or
    // zero, so a reader has to call it corrupted.
    EXPECT_TRUE(outcome == corrupted(name) || outcome == "file error 2") << outcome;
  };
  sweep.afterSuccess = [&] {
    TestLog back;
    readInto(back, name, system.api().files);
    expectSameRecords(log, back);
  };
  const uint64_t failures = RunFaultSweep(fileFaults(system), sweep);
  EXPECT_GE(failures, 4u) << "open, zero header, at least two blocks, header";
}

TEST_F(UninstallLogFile, AFailedAppendLeavesTheOldLogReadable) {
  const std::string old = writeMultiBlockFile(dir.file("unins000.dat"));
  TestLog oldLog;
  readInto(oldLog, dir.file("unins000.dat"));
  TestLog log;
  smallLog(log);
  for (int i = 0; i < 30; ++i) log.AppendRecord(utDeleteTree, {std::string(400, 'q')}, 0);
  // Each attempt starts from what the failed one before it left, as a second
  // installation after a failed one would.
  FakeSystemApi system;
  const std::string name = "C:\\unins000.dat";
  system.addFile(name, old);
  FaultSweep sweep;
  sweep.operation = [&] { log.WriteLogFile(system.api().files, name, true, true); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    expectTheInjectedError(attempt);
    EXPECT_EQ(system.OpenFiles(), 0u);
    TestLog back;
    readInto(back, name, system.api().files);
    expectSameRecords(oldLog, back);
    EXPECT_EQ(back.AppName, oldLog.AppName);
  };
  sweep.afterSuccess = [&] {
    TestLog back;
    readInto(back, name, system.api().files);
    // The sum is 43 old records plus 33 new ones, 76 in all. Blocks that failed attempts left
    // behind the old end must not be counted, so the successful append has to start again at the
    // end offset and not at the end of the file.
    EXPECT_EQ(back.Count(), oldLog.Count() + log.Count());
    EXPECT_EQ(back.AppName, log.AppName);
    EXPECT_EQ(back.Records().back().Typ, log.Records().back().Typ);
  };
  const uint64_t failures = RunFaultSweep(fileFaults(system), sweep);
  EXPECT_GE(failures, 4u);
}

}  // namespace

// --- The log in memory ---------------------------------------------------------

namespace {

TEST(UninstallLogMemory, AppendsInOrderAndRaisesTheFormatVersion) {
  TestLog log;
  EXPECT_EQ(log.FormatVersion(), 0);
  log.AppendRecord(utInstallEnded, {systemTime()}, 0);
  log.AppendRecord(utAssocChanged, {""}, 0);
  // Appending is what raises the version from 0 to 42, and it stays there for further records.
  // This is why a log without any appended record is written with version 0.
  EXPECT_EQ(log.FormatVersion(), 42);
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Records().front().Typ, utInstallEnded);
  EXPECT_EQ(log.Records().back().Typ, utAssocChanged);
  // A list with one empty string is a length of 0 followed by the end byte 0xFF. It differs from a
  // list without strings, which utAssocChanged does not accept.
  EXPECT_EQ(log.Records().back().Data, std::string("\x00\xFF", 2));
}

TEST(UninstallLogMemory, RefusesATableTypeWithTheWrongNumberOfStrings) {
  TestLog log;
  // The count is checked before anything is stored, so the log is still empty after both
  // exceptions. Types marked as taking any strings and types outside the table skip this check.
  EXPECT_THROW(log.AppendRecord(utDeleteInstalledFile, {"a", "b"}, 0), std::invalid_argument);
  EXPECT_THROW(log.AppendRecord(utAssocChanged, {}, 0), std::invalid_argument);
  EXPECT_EQ(log.Count(), 0);
  log.AppendRecord(utIgnored, {}, 0);
  log.AppendRecord(utIgnored, {"a", "b", "c", "d", "e"}, 0);
  log.AppendRecord(0x1234, {"types outside the table take any strings"}, 0);
  EXPECT_EQ(log.Count(), 3);
}

TEST(UninstallLogMemory, ClearKeepsVersionBitnessAndRestartNeed) {
  TestLog log;
  smallLog(log);
  log.Uses64BitIdentifier = true;
  log.RestartNeeded = true;
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_TRUE(log.AppId.empty());
  EXPECT_TRUE(log.AppName.empty());
  EXPECT_EQ(log.Flags, 0);
  // After Clear the version stays at 42, whereas a new log starts at 0. A cleared log is therefore
  // not the same as a newly made one.
  EXPECT_EQ(log.FormatVersion(), 42);
  EXPECT_TRUE(log.Uses64BitIdentifier);
  EXPECT_TRUE(log.RestartNeeded);
}

TEST(UninstallLogMemory, RecordsRegistryChangesOnlyUnderPredefinedRoots) {
  struct Case {
    uint32_t root;
    TRegView view;
    bool recorded;
    uint32_t extra;
  };
  // A root is accepted when its top byte is 0x80, that is from 0x80000000 to 0x80FFFFFF. The
  // 64-bit view then adds 0x01000000, so 0x80000001 is stored as 0x81000001. Passing a root that
  // already has this bit is not accepted.
  const Case cases[] = {
      {0x80000002, TRegView::View32, true, 0x80000002},
      {0x80000001, TRegView::View64, true, 0x81000001},
      {0x80FFFFFF, TRegView::View32, true, 0x80FFFFFF},
      {0x81000000, TRegView::View32, false, 0},
      {0x7FFFFFFF, TRegView::View32, false, 0},
      {0x000001A4, TRegView::View64, false, 0},  // an opened key handle
      {0xFFFFFFFF, TRegView::View32, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    TestLog log;
    log.AppendRegRecord(utRegRemoveValue, c.view, c.root, {"Software\\Key", "Value"});
    // Changes under other roots are dropped without an error, so the caller can pass an opened key
    // handle here and gets no record for it.
    ASSERT_EQ(log.Count(), c.recorded ? 1 : 0);
    if (c.recorded) {
      EXPECT_EQ(uint32_t(log.Records().back().ExtraData), c.extra);
      EXPECT_EQ(log.Records().back().Strings(), (std::vector<std::string>{"Software\\Key", "Value"}));
    }
  }
  TestLog log;
  // The root is valid here and the type is not a registry one. That is treated as a programming
  // error and throws, unlike an unsuitable root.
  EXPECT_THROW(log.AppendRegRecord(utDeleteTree, TRegView::View32, 0x80000002, {"x"}), std::invalid_argument);
}

TEST(UninstallLogMemory, FindsTheNewestRecordOfATypeAndExtraData) {
  TestLog log;
  std::vector<std::string> strings = {"untouched"};
  EXPECT_FALSE(log.FindNewestRecordStrings(utCompiledCode, kCompiledCodeVersion, 5, strings));
  // When nothing matches, the output vector keeps its old content, so callers must go by the
  // return value and not by the vector.
  EXPECT_EQ(strings, std::vector<std::string>{"untouched"});

  log.AppendRecord(utCompiledCode, {"old", "lead", "app", "grp", "group", "en"}, kCompiledCodeVersion);
  log.AppendRecord(utCompiledCode, {"new", std::string(32, '\0'), "C:\\App", "", "Group", "de"},
                   kCompiledCodeVersion);
  log.AppendRecord(utCompiledCode, {"other version", "", "", "", "", ""}, 0x05010500);
  log.AppendRecord(utIgnored, {"short"}, 7);

  // The number is the index of the last string wanted, so 5 returns six strings and 1 returns two.
  // The newer record with 0x05010500 is passed over because type and ExtraData must both match.
  ASSERT_TRUE(log.FindNewestRecordStrings(utCompiledCode, kCompiledCodeVersion, 5, strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"new", std::string(32, '\0'), "C:\\App", "", "Group", "de"}));
  ASSERT_TRUE(log.FindNewestRecordStrings(utCompiledCode, kCompiledCodeVersion, 1, strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"new", std::string(32, '\0')}));
  EXPECT_FALSE(log.FindNewestRecordStrings(utCompiledCode, 0x05010601, 5, strings));
  ASSERT_TRUE(log.FindNewestRecordStrings(utIgnored, 7, 2, strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"short", "", ""})) << "missing strings are empty";
}

TEST(UninstallLogMemory, NamesTheApplicationMutexes) {
  TestLog log;
  // The text is split at commas, spaces and tabs around a name are removed, and empty pieces are
  // dropped. This record yields First, Second and Third, and names of an older record come before
  // those of a newer one.
  log.AppendRecord(utAppMutexCheck, {" First , Second,, \tThird\t,"}, 0);
  log.AppendRecord(utAssocChanged, {""}, 0);
  log.AppendRecord(utAppMutexCheck, {"Fourth"}, 0);
  EXPECT_EQ(log.AppMutexNames(), (std::vector<std::string>{"First", "Second", "Third", "Fourth"}));
  std::vector<std::string> asked;
  EXPECT_TRUE(log.AnyAppMutexRunning([&](const std::string& name) {
    asked.push_back(name);
    return name == "Third";
  }));
  // The search stops at the first mutex that is running. Third answers yes, so Fourth is not asked
  // about.
  EXPECT_EQ(asked, (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_FALSE(log.AnyAppMutexRunning([](const std::string&) { return false; }));
  // Without a mutex record there is no name to ask about, so the answer is no even for a callback
  // that would agree to anything.
  TestLog none;
  EXPECT_FALSE(none.AnyAppMutexRunning([](const std::string&) { return true; }));
}

}  // namespace
