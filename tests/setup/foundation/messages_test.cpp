// Messages blocks: every damage is refused with the corrupted text and leaves
// nothing loaded, good blocks load from files at any offset and from memory,
// and messages format their arguments by the engine's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each text holds its own index, so a message stored or read one place off shows at once. The
// replaced ones cover an empty string, a line break inside a text and UTF-8 sequences of two,
// three and four bytes. Message 206 must stay "last": the damage table cuts off exactly its four
// letters and NUL.
std::vector<std::string> sampleTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kMessageCount; ++i) texts.push_back("message " + std::to_string(i));
  texts[Msg::BevelText] = "";
  texts[Msg::ErrorFunctionFailed] = "%1 failed; code %2.\r\n%3";
  texts[100] = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC";
  texts[206] = "last";
  return texts;
}

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Reads the lowest byte first whatever the byte order of the host: 04 03 02 01 gives 0x01020304.
// The caller must keep at + 3 inside the data, since nothing here checks it.
uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of le32; it overwrites four existing bytes and never grows the block.
void putLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// After changing the body of a block: sizes and CRC made to agree again, so
// that only the damage under test remains.
void reseal(Bytes& block) {
  // The header takes 80 bytes: the count at 64, the total size at 68, its complement at 72 and the
  // CRC of everything from byte 80 on at 76. The block must hold at least those 80 bytes, or the
  // length given to Crc32 would wrap around. The count is neither covered by the CRC nor changed
  // here.
  const uint32_t size = static_cast<uint32_t>(block.size());
  putLe32(block, 68, size);
  putLe32(block, 72, ~size);
  putLe32(block, 76, Crc32(block.data() + 80, block.size() - 80));
}

// Both values differ from the cleared state, an empty name and size 0, so loaded options can be
// told from dropped ones.
LanguageOptions sampleOptions() { return {"Tahoma", 9}; }

// A block followed by its options record, as a ".msg" file holds it.
struct Image {
  Bytes block;
  Bytes options;
  // The record follows the last byte of the block directly, without padding, even when a damage
  // has shortened the block.
  Bytes whole() const {
    Bytes out = block;
    out.insert(out.end(), options.begin(), options.end());
    return out;
  }
};

// Built anew on each call, so damage done for one case never reaches the next.
Image goodImage() { return {BuildMessagesBlock(sampleTexts()), BuildLanguageOptions(sampleOptions())}; }

// Only ESetupError is turned into text; another exception type passes through and fails the test.
// The fallback text differs from every expected message, so a call that raises nothing fails the
// comparison.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESetupError& e) {
    return e.what();
  }
  return "(no error)";
}

// Stops at the first message still loaded, so that one failed clearing gives one failure instead
// of up to 207.
void expectAllEmpty(const Messages& m) {
  for (int i = 0; i < kMessageCount; ++i) {
    if (!m.Text(i).empty()) {
      ADD_FAILURE() << "message " << i << " is still loaded";
      return;
    }
  }
  EXPECT_TRUE(m.Options().dialogFontName.empty());
  EXPECT_EQ(m.Options().dialogFontSize, 0);
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
void expectSampleLoaded(const Messages& m) {
  const auto texts = sampleTexts();
  for (int i = 0; i < kMessageCount; ++i) ASSERT_EQ(m.Text(i), Utf8ToUtf16(texts[i])) << "message " << i;
}

// withOptions says whether the loader is asked for the options record. Damage to the block must be
// found without it, while damage to the record can only show when it is read.
struct BadImage {
  const char* what;
  bool withOptions;
  std::function<void(Image&)> damage;
};

// Each entry breaks one rule and keeps the other fields in agreement where an earlier check could
// refuse the block for another reason. The two wrong counts need no new CRC because the count lies
// in the header, outside the bytes the CRC covers.
const BadImage kBadImages[] = {
    {"wrong identifier", false, [](Image& i) { i.block[0] ^= 1; }},
    {"identifier with a byte in its NUL fill", false, [](Image& i) { i.block[63] = 'x'; }},
    {"size and complement disagree", false, [](Image& i) { i.block[72] ^= 1; }},
    {"total size 80 with its complement", false,
     [](Image& i) {
       // 80 is the length of the header alone, so the two size fields agree with each other but
       // leave no room for any message.
       putLe32(i.block, 68, 80);
       putLe32(i.block, 72, ~uint32_t(80));
     }},
    {"count 206", false, [](Image& i) { putLe32(i.block, 64, 206); }},
    {"count 208", false, [](Image& i) { putLe32(i.block, 64, 208); }},
    {"bad CRC", false, [](Image& i) { i.block[90] ^= 0x20; }},
    {"last byte not NUL although the CRC matches", false,
     [](Image& i) {
       // Without the new CRC the block would be refused for its checksum, and the check of the
       // final NUL would go untested.
       i.block.back() = 'x';
       reseal(i.block);
     }},
    {"206 strings: message 206 would start at the end", false,
     [](Image& i) {
       // Message 206 is "last": drop it and its NUL, then make the header agree.
       i.block.resize(i.block.size() - 5);
       // The block now ends with the NUL of message 205, so its last byte, sizes and CRC are all
       // in order and the count still says 207. Only walking through the strings shows that one is
       // missing.
       reseal(i.block);
     }},
    {"total size beyond the data", false,
     [](Image& i) {
       // The header is sealed for one byte more than is kept, so its size fields agree with each
       // other but not with the length of the block.
       i.block.push_back(0);
       reseal(i.block);
       i.block.pop_back();
     }},
    {"truncated inside the header", false, [](Image& i) { i.block.resize(70); }},
    {"truncated inside the identifier", false, [](Image& i) { i.block.resize(30); }},
    {"empty", false, [](Image& i) { i.block.clear(); }},
    {"options record without !ulo!000", true, [](Image& i) { i.options[4] = 'x'; }},
    {"options record one byte short", true, [](Image& i) { i.options.pop_back(); }},
    {"options record missing", true, [](Image& i) { i.options.clear(); }},
    {"options font name length above 31", true, [](Image& i) { i.options[8] = 32; }},
};

TEST(MessagesBlock, FileWithEveryDamageIsCorruptedAndLeavesNothingLoaded) {
  ScratchDir dir;
  const std::string good = dir.file("good.msg");
  WriteWholeFile(good, asString(goodImage().whole()));
  for (const auto& c : kBadImages) {
    SCOPED_TRACE(c.what);
    Image image = goodImage();
    c.damage(image);
    const std::string bad = dir.file("bad.msg");
    // The options record is written in every case, so a shortened block is followed by other bytes
    // instead of the end of the file. A block cut to 70 bytes gives a file of 114, and the loader
    // meets record bytes where the rest of the header belongs.
    WriteWholeFile(bad, asString(image.whole()));

    Messages m;
    // A good load comes first, so that the emptiness checked below proves the failed load dropped
    // the earlier messages and options. On a new object it would prove nothing.
    m.LoadMessagesBlock(RealSystemFiles(), good, 0, true);
    ASSERT_EQ(m.Text(206), u"last");
    EXPECT_EQ(errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), bad, 0, c.withOptions); }), kSetupFilesCorrupted);
    expectAllEmpty(m);
  }
}

TEST(MessagesBlock, MemoryWithEveryDamageIsCorruptedAndLeavesNothingLoaded) {
  for (const auto& c : kBadImages) {
    SCOPED_TRACE(c.what);
    Image image = goodImage();
    c.damage(image);
    // For block damage the data ends with the block, so here, unlike in the file test, a shortened
    // block really runs out of bytes.
    const Bytes data = c.withOptions ? image.whole() : image.block;

    Messages m;
    m.ParseMessagesBlock(goodImage().whole(), true);
    // Makes sure options were loaded before the failing call, since expectAllEmpty also requires
    // them to be gone.
    ASSERT_EQ(m.Options().dialogFontName, "Tahoma");
    EXPECT_EQ(errorOf([&] { m.ParseMessagesBlock(data, c.withOptions); }), kSetupFilesCorrupted);
    expectAllEmpty(m);
  }
}

TEST(MessagesBlock, MissingFileNamesTheFile) {
  ScratchDir dir;
  const std::string missing = dir.file("absent.msg");
  Messages m;
  // Loaded beforehand to show that a file which cannot be found clears the messages as well, just
  // like a damaged one.
  m.ParseMessagesBlock(goodImage().block);
  EXPECT_EQ(
      errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), missing, 0, false); }),
      "Messages file \"" + missing + "\" is missing. Please correct the problem or obtain a new copy of the program.");
  expectAllEmpty(m);
  // A folder of that name is no messages file either.
  EXPECT_EQ(errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), dir.path(), 0, false); }),
            "Messages file \"" + dir.path() +
                "\" is missing. Please correct the problem or obtain a new copy of the program.");
}

TEST(MessagesBlock, LoadsAtAnOffsetInsideALargerFile) {
  ScratchDir dir;
  const std::string file = dir.file("program.exe");
  // An odd length, so the block starts at an offset with no alignment. The bytes written after the
  // image show that the loader goes by the size in the header, not by the end of the file.
  const std::string prefix(4099, 'P');
  WriteWholeFile(file, prefix + asString(goodImage().whole()) + "trailing bytes");

  Messages m;
  m.LoadMessagesBlock(RealSystemFiles(), file, prefix.size(), true);
  expectSampleLoaded(m);
  EXPECT_EQ(m.Options().dialogFontName, "Tahoma");
  EXPECT_EQ(m.Options().dialogFontSize, 9);

  // One byte off is not a block.
  EXPECT_EQ(errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), file, prefix.size() - 1, true); }),
            kSetupFilesCorrupted);
  // An offset past the end reads nothing.
  EXPECT_EQ(errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), file, 1 << 20, false); }), kSetupFilesCorrupted);
}

TEST(MessagesBlock, SizeFieldsAskingForMoreThanTheFileAreCorrupted) {
  // A header that claims 4 GB must be refused without trying to read it.
  ScratchDir dir;
  Bytes block = goodImage().block;
  // The complement of 0xFFFFFFF0 is 0x0000000F, so the two fields agree and only a comparison with
  // the real length of the file can refuse the block.
  putLe32(block, 68, 0xFFFFFFF0u);
  putLe32(block, 72, ~0xFFFFFFF0u);
  WriteWholeFile(dir.file("huge.msg"), asString(block));
  Messages m;
  EXPECT_EQ(errorOf([&] { m.LoadMessagesBlock(RealSystemFiles(), dir.file("huge.msg"), 0, false); }),
            kSetupFilesCorrupted);
}

TEST(MessagesBlock, ProgramTrailerPointsAtTheBlock) {
  ScratchDir dir;
  const std::string program = dir.file("unins000.exe");
  const std::string image(1536, 'M');
  // The writer cannot know where its bytes will land, so it is told the length of what precedes
  // them. That number, 1536, goes into the trailer and must match the file written next.
  const Bytes appended = BuildAppendedMessages(sampleTexts(), {"", 0}, static_cast<uint32_t>(image.size()));
  WriteWholeFile(program, image + asString(appended));

  const auto offset = FindMessagesTrailer(RealSystemFiles(), program);
  ASSERT_TRUE(offset.has_value());
  EXPECT_EQ(*offset, image.size());
  Messages m;
  m.LoadMessagesBlock(RealSystemFiles(), program, *offset, true);
  expectSampleLoaded(m);
  // Empty options are a valid record: asking for them succeeds and gives an empty font name.
  EXPECT_EQ(m.Options().dialogFontName, "");

  // A file without a trailer is an ordinary answer, not an error. The second file holds the tag
  // but only 4 bytes, fewer than the 8 of tag and offset, and must give the same answer.
  WriteWholeFile(dir.file("plain.exe"), image);
  EXPECT_FALSE(FindMessagesTrailer(RealSystemFiles(), dir.file("plain.exe")).has_value());
  WriteWholeFile(dir.file("tiny.exe"), "ZMsg");
  EXPECT_FALSE(FindMessagesTrailer(RealSystemFiles(), dir.file("tiny.exe")).has_value());
}

// Every file call of finding and loading a program's messages failing in
// turn: the failure is raised as itself, never as damage of the setup's
// files, and leaves no message loaded and no file open; a failed look for the
// file reports it missing.
TEST(MessagesBlock, EveryFailingFileCallRaisesItselfAndLeavesNothingLoaded) {
  FakeSystemApi system;
  const std::string program = "C:\\unins000.exe";
  const std::string image(1536, 'M');
  system.addFile(program, image + asString(BuildAppendedMessages(sampleTexts(), sampleOptions(),
                                                                 static_cast<uint32_t>(image.size()))));
  // Shared by all attempts. A failure while looking for the trailer never reaches this object, and
  // a failure while loading must leave it as empty as it was.
  Messages m;
  FaultSweep sweep;
  // Finding and loading run as one operation, so the sweep reaches the file calls of both and the
  // load uses the offset that was really found.
  sweep.operation = [&] {
    const std::optional<uint32_t> offset = FindMessagesTrailer(system.api().files, program);
    ASSERT_TRUE(offset.has_value());
    m.LoadMessagesBlock(system.api().files, program, *offset, true);
  };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    EXPECT_EQ(system.OpenFiles(), 0u);
    // rfind with position 0 tests for a prefix. A failed attribute query counts as a missing file,
    // so here the text with the file name is expected instead of the error code.
    if (attempt.failedCall.rfind("files.GetAttributes", 0) == 0) {
      EXPECT_EQ(errorOf([&] { std::rethrow_exception(attempt.thrown); }),
                "Messages file \"" + program +
                    "\" is missing. Please correct the problem or obtain a new copy of the program.");
    } else {
      try {
        // Rethrowing an empty exception pointer is undefined, so an attempt that raised nothing
        // has to stop here.
        ASSERT_TRUE(attempt.thrown);
        std::rethrow_exception(attempt.thrown);
      } catch (const EFileError& e) {
        // The code must be the injected one. An exception of another type, such as the one for
        // corrupted files, lands in the next handler and is reported with its text.
        EXPECT_EQ(e.code(), kErrorAccessDenied);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised " << e.what();
      }
    }
    expectAllEmpty(m);
  };
  sweep.afterSuccess = [&] {
    expectSampleLoaded(m);
    EXPECT_EQ(m.Options().dialogFontName, "Tahoma");
  };
  // A lower bound and not an exact number, so further file calls in the loader do not break the
  // test, while a sweep that hardly reached any call does.
  EXPECT_GE(
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return system; }, kErrorAccessDenied, FakeFacet::Files),
                    sweep),
      6u);
}

TEST(MessagesBlock, RoundTripKeepsUtf8AndLineBreaks) {
  std::vector<std::string> texts = sampleTexts();
  texts[0] = "\xC3\x84rger mit \xC3\x9Cmlauten";
  texts[1] = "line one\r\nline two\ttab";
  texts[2] = "";
  texts[3] = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  Messages m;
  m.ParseMessagesBlock(BuildMessagesBlock(texts));
  for (int i = 0; i < kMessageCount; ++i) ASSERT_EQ(m.Text(i), Utf8ToUtf16(texts[i])) << i;
  EXPECT_EQ(m.Text(100), u"caf\u00e9 \u20ac \U0001F600 \u65e5\u672c");
  // An index on either side of 0..206 gives an empty text instead of an error or a read outside
  // the table.
  EXPECT_EQ(m.Text(-1), u"");
  EXPECT_EQ(m.Text(kMessageCount), u"");
}

TEST(MessagesBlock, InvalidUtf8InAMessageIsReplacedNotRefused) {
  std::vector<std::string> texts = sampleTexts();
  // The literal is split because b is a hexadecimal digit and would otherwise become part of the
  // escape. The byte FF never occurs in UTF-8; it turns into one U+FFFD and its neighbours stay.
  // The writer takes the byte as it is, so the replacement happens on loading.
  texts[5] = "a\xFF" "b";
  Messages m;
  m.ParseMessagesBlock(BuildMessagesBlock(texts));
  EXPECT_EQ(m.Text(5), u"a\uFFFDb");
}

TEST(MessagesBlock, WriterLayout) {
  const Bytes block = BuildMessagesBlock(sampleTexts());
  // Reads up to the first NUL, which works because the identifier field is filled up with NULs.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), kMessagesIdentifier);
  EXPECT_EQ(le32(block, 64), 207u);
  EXPECT_EQ(le32(block, 68), block.size());
  EXPECT_EQ(le32(block, 72), ~uint32_t(block.size()));
  EXPECT_EQ(le32(block, 76), Crc32(block.data() + 80, block.size() - 80));
  EXPECT_EQ(block.back(), 0);

  // The 44 bytes are 8 of tag, 1 of name length, 31 of name and 4 of font size at offset 40. Of
  // the 40 letters 31 are kept, and the size -12 is stored as 0xFFFFFFF4.
  const Bytes record = BuildLanguageOptions({std::string(40, 'F'), -12});
  ASSERT_EQ(record.size(), 44u);
  EXPECT_EQ(std::string(record.begin(), record.begin() + 8), "!ulo!000");
  EXPECT_EQ(record[8], 31);  // cut to what the record holds
  EXPECT_EQ(le32(record, 40), uint32_t(-12));

  // The four bytes of the offset all differ, so a wrong byte order would show. The writer stores
  // the number as given, without relating it to the size of its own output.
  const Bytes appended = BuildAppendedMessages(sampleTexts(), {}, 0x01020304);
  EXPECT_EQ(appended.size(), block.size() + 44 + 8);
  EXPECT_EQ(std::string(appended.end() - 8, appended.end() - 4), "ZMsg");
  EXPECT_EQ(le32(appended, appended.size() - 4), 0x01020304u);

  // One text too few is refused, and so is a NUL inside a text: it would end that string early and
  // shift each later message by one place. The length 3 is given because the literal would
  // otherwise stop at the NUL.
  std::vector<std::string> tooFew(206);
  EXPECT_THROW(BuildMessagesBlock(tooFew), std::invalid_argument);
  std::vector<std::string> withNul(207);
  withNul[3] = std::string("a\0b", 3);
  EXPECT_THROW(BuildMessagesBlock(withNul), std::invalid_argument);
}

TEST(FormatMessage, ReplacesByTheEngineRules) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> args;
    std::u16string out;
  };
  const std::vector<std::u16string> nine = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
  // Text is read once from left to right. In "%%%1" the first two signs give one percent and "%1"
  // then gives x, so the result is "%x"; in "%%1" the pair is used up and the 1 stays a plain
  // digit. A placeholder without an argument stays as written.
  const Case cases[] = {
      {"more placeholders than arguments", u"%1 version %2", {u"Zelk"}, u"Zelk version %2"},
      {"two percent signs", u"100%% sure", {}, u"100% sure"},
      {"percent and zero", u"%0 left", {u"x"}, u"%0 left"},
      {"percent at the end", u"half%", {u"x"}, u"half%"},
      {"percent then letter", u"%a%1", {u"x"}, u"%ax"},
      {"%9 with nine arguments", u"[%9]", nine, u"[i]"},
      {"%9 with eight arguments", u"[%9]", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, u"[%9]"},
      {"no arguments at all", u"%1", {}, u"%1"},
      {"repeated placeholder", u"%1%1", {u"ab"}, u"abab"},
      {"escaped percent before a digit", u"%%1", {u"x"}, u"%1"},
      {"three percent signs and a digit", u"%%%1", {u"x"}, u"%x"},
      {"an argument is not rescanned", u"%1 %2", {u"%2", u"y"}, u"%2 y"},
      {"%10 is %1 then 0", u"%10", {u"x"}, u"x0"},
      {"text without percent", u"plain text", {u"x"}, u"plain text"},
      {"empty text", u"", {u"x"}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatMessageString(c.text, c.args), c.out);
  }
}

TEST(FormatMessage, ArgumentsComeFromTheAnsiCodePage) {
  std::vector<std::string> texts = sampleTexts();
  texts[30] = "Folder: %1";
  Messages m;
  m.ParseMessagesBlock(BuildMessagesBlock(texts));
  // The template is UTF-8 but the argument is ANSI, so the single byte E9 has to become U+00E9.
  // Read as UTF-8 it would be invalid.
  EXPECT_EQ(m.FormatMessageText(30, {"C:\\Caf\xE9"}), u"Folder: C:\\Caf\u00e9");
  EXPECT_EQ(m.FormatMessageText(500, {"x"}), u"");
}

TEST(ActiveMessages, RaiseAndFunctionFailedUseTheActiveLanguage) {
  // Loaded first so that the second load has something to replace; the raised texts must come from
  // the later block.
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(sampleTexts()));
  std::vector<std::string> texts = sampleTexts();
  texts[Msg::ErrorCreatingDir] = "Setup was unable to create the directory \"%1\"";
  texts[Msg::ErrorFunctionFailed] = "%1 failed; code %2.\r\n%3";
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(texts));

  // The argument enters as the ANSI byte E9 and leaves in what() as the UTF-8 pair C3 A9, since
  // the exception text is UTF-8.
  EXPECT_EQ(errorOf([] { RaiseMessage(Msg::ErrorCreatingDir, {"C:\\Caf\xE9"}); }),
            "Setup was unable to create the directory \"C:\\Caf\xC3\xA9\"");
  // The system's wording depends on its language, so the expected text is built from the same
  // call. The check below keeps an empty system text from passing unnoticed.
  EXPECT_EQ(FunctionFailedMessage("MoveFile", 5),
            u"MoveFile failed; code 5.\r\n" + AnsiToUtf16(SystemErrorText(5)));
  EXPECT_FALSE(SystemErrorText(5).empty());
  // With the Hresult form the code is written as 0x and hexadecimal digits, where the call above
  // gives a plain decimal 5.
  EXPECT_EQ(errorOf([] { RaiseFunctionFailed("OleInitialize", 0x80004005, ErrorCodeForm::Hresult); }),
            "OleInitialize failed; code 0x80004005.\r\n" + Utf16ToUtf8(AnsiToUtf16(SystemErrorText(0x80004005))));
  // The active messages are shared by the whole process, so they are emptied for the tests that
  // run afterwards.
  ActiveMessages().Clear();
  expectAllEmpty(ActiveMessages());
}

TEST(EnglishMessages, SourceCompilesAndQuotedTextsAreExact) {
  const std::string source = ReadWholeFile(BuildDir() + "/languages/English.msgtxt");
  ASSERT_FALSE(source.empty());
  const std::vector<std::string> texts = CompileMessagesSource(source);
  // The rows below index the texts up to 183, so a wrong count has to end the test here.
  ASSERT_EQ(texts.size(), 207u);
  // The stored indices are fixed, the names are ours: each row pins both.
  struct Quoted { int index; int name; const char* text; };
  const Quoted quoted[] = {
      {33, Msg::ConfirmTitle, "Confirm"},
      {47, Msg::ErrorCreatingDir, "Setup was unable to create the directory \"%1\""},
      {52, Msg::ErrorFunctionFailed, "%1 failed; code %2.\r\n%3"},
      {54, Msg::ErrorInternal, "Internal error: %1"},
      {57, Msg::ErrorReadingSource, "An error occurred while trying to read the source file:"},
      {68, Msg::ErrorTitle, "Error"},
      {69, Msg::ErrorTooManyFilesInDir,
       "Unable to create a file in the directory \"%1\" because it contains too many files"},
      {77, Msg::NewDiskFileNotInDir,
       "The file \"%1\" could not be located in \"%2\". Please insert the correct disk or select another folder."},
      {90, Msg::InformationTitle, "Information"},
      {96, Msg::LastErrorMessage, "%1.\r\n\r\nError %2: %3"},
      {97, Msg::CannotCreateTemp, "Unable to create a temporary file. Setup aborted"},
      {98, Msg::CannotExecTemp, "Unable to execute file in the temporary directory. Setup aborted"},
      {111, Msg::UninstallAdminRequired,
       "This installation can only be uninstalled by a user with administrative privileges."},
      {148, Msg::SetupAppTitle, "Setup"},
      {149, Msg::SetupFileCorrupt, "The setup files are corrupted. Please obtain a new copy of the program."},
      {150, Msg::SetupFileCorruptOrWrongVer,
       "The setup files are corrupted, or are incompatible with this version of Setup. Please correct the problem or "
       "obtain a new copy of the program."},
      {151, Msg::SetupFileMissing,
       "The file %1 is missing from the installation directory. Please correct the problem or obtain a new copy of "
       "the program."},
      {153, Msg::SetupWindowTitle, "Setup - %1"},
      {171, Msg::UninstallAppFullTitle, "%1 Uninstall"},
      {172, Msg::UninstallAppTitle, "Uninstall"},
      {177, Msg::UninstallAppRunning,
       "Uninstall has detected that %1 is currently running.\r\n\r\nPlease close all instances of it now, then click "
       "OK to continue, or Cancel to exit."},
      {179, Msg::UninstallOnlyOnWin64, "This installation can only be uninstalled on 64-bit Windows."},
      {182, Msg::UninstallUnknownEntry, "An unknown entry (%1) was encountered in the uninstall log"},
      {183, Msg::UninstallDataUnknownFormat,
       "The uninstall log file \"%1\" is in a format not recognized by this version of the uninstaller. Cannot "
       "uninstall"},
  };

  for (const auto& q : quoted) {
    // The text is looked up by the literal index, not by the name, so renumbering a name cannot
    // hide a text that has moved.
    EXPECT_EQ(q.name, q.index) << "message " << q.index << " has another name";
    EXPECT_EQ(texts[q.index], q.text) << "message " << q.index;
  }
  EXPECT_EQ(texts[Msg::BevelText], "");  // no bevel text unless a setup sets one
  // For these two only a part is fixed: the first must begin with the sentence, the second may
  // hold the phrase anywhere.
  EXPECT_EQ(texts[Msg::NewDiskSelectDisk].rfind("Please insert Disk %1 and click OK.", 0), 0u);
  EXPECT_NE(texts[Msg::WinVersionTooLow].find("%1 version %2 or later"), std::string::npos);
}

TEST(EnglishMessages, BuiltBlockMatchesTheSource) {
  const std::string block = BuildDir() + "/languages/English.msgblock";
  const auto texts = CompileMessagesSource(ReadWholeFile(BuildDir() + "/languages/English.msgtxt"));
  Messages m;
  // Only the block is asked for, without an options record. Comparing all texts with a fresh
  // compile shows a built block that no longer fits its source.
  m.LoadMessagesBlock(RealSystemFiles(), block, 0, false);
  for (int i = 0; i < kMessageCount; ++i) ASSERT_EQ(m.Text(i), Utf8ToUtf16(texts[i])) << i;
  EXPECT_EQ(m.FormatMessageText(Msg::ErrorTooManyFilesInDir, {"C:\\Temp"}),
            u"Unable to create a file in the directory \"C:\\Temp\" because it contains too many files");
}

}  // namespace
