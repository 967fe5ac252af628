// The RegDLL block as both sides read it, the command line between them, and
// the failures each result stands for.
#include "setup/foundation/regdll.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "setup/foundation/system_text.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {

using Block = std::array<uint8_t, kRegDllBlockSize>;

// Checks the memory block through which a registration request goes out and its result comes back,
// at the level of single bytes. WriteRegDllRequest and ReadRegDllRequest are tested as a pair, but
// the offsets are also read independently here, so an error made equally by both would still show.
// Further tests take the result on to CheckRegDllResult, which turns a status and code into an
// exception, and pass the two handles through the command line and back.
uint32_t le32At(const Block& b, size_t offset) {
  return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
         uint32_t(b[offset + 3]) << 24;
}

TEST(RegDllBlock, RequestIsLaidOutAsTheProgramReadsIt) {
  Block block;
  block.fill(0xEE);  // the writer must zero what it does not fill
  WriteRegDllRequest(block, {true, false, "C:\\app\\server.dll", "C:\\app"});
  EXPECT_EQ(le32At(block, 0), 3u);
  // The size field holds the whole block: 24 bytes of numbers plus two name fields of 4096 bytes,
  // 24 + 2 * 4096 = 8216.
  EXPECT_EQ(le32At(block, 4), 8216u);
  EXPECT_EQ(le32At(block, 8), 0u);
  EXPECT_EQ(le32At(block, 12), 0u);
  // A true flag is stored with all bits set, while the false one after it is 0.
  EXPECT_EQ(le32At(block, 16), 0xFFFFFFFFu);
  EXPECT_EQ(le32At(block, 20), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 24), "C:\\app\\server.dll");
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4120), "C:\\app");
  // The second name field runs from 4120 to 8216, so its last byte is also the block's last, and
  // the 0xEE filling must be gone even there.
  EXPECT_EQ(block.back(), 0);

  auto read = ReadRegDllRequest(block);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->unregister);
  EXPECT_FALSE(read->quiet);
  EXPECT_EQ(read->fileName, "C:\\app\\server.dll");
  EXPECT_EQ(read->folder, "C:\\app");

  // The result goes into the same block, in the two fields the request left at zero.
  WriteRegDllResult(block, kRegDllStatusEntryPointCalled, 0x80004005);
  EXPECT_EQ(le32At(block, 8), 4u);
  EXPECT_EQ(le32At(block, 12), 0x80004005u);
  EXPECT_EQ(ReadRegDllResult(block).status, 4u);
  EXPECT_EQ(ReadRegDllResult(block).errorCode, 0x80004005u);
}

TEST(RegDllBlock, NamesOfTheFieldSizeAreRefusedNotCut) {
  Block block;
  // 4095 characters and the NUL fill the 4096-byte field exactly, so this is the longest name that
  // fits.
  EXPECT_NO_THROW(WriteRegDllRequest(block, {false, false, std::string(4095, 'a'), "C:\\"}));
  EXPECT_EQ(ReadRegDllRequest(block)->fileName.size(), 4095u);
  try {
    WriteRegDllRequest(block, {false, false, std::string(4096, 'a'), "C:\\"});
    FAIL() << "a 4096-character name was accepted";
  } catch (const EFileError& e) {
    // 206 is the Windows error for a file name that is too long.
    EXPECT_EQ(e.code(), 206u);
  }
  EXPECT_THROW(WriteRegDllRequest(block, {false, false, "C:\\x.dll", std::string(5000, 'b')}), EFileError);
}

TEST(RegDllBlock, ProgramRefusesBlocksItCannotTrust) {
  struct Damage {
    const char* what;
    void (*apply)(Block&);
  } damages[] = {
      {"other protocol", [](Block& b) { b[0] = 2; }},
      {"other size", [](Block& b) { b[4] ^= 1; }},
      {"file name without NUL", [](Block& b) { std::memset(b.data() + 24, 'x', 4096); }},
      {"folder without NUL", [](Block& b) { std::memset(b.data() + 4120, 'x', 4096); }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    Block block;
    WriteRegDllRequest(block, {false, true, "C:\\a.dll", "C:\\"});
    // Each damage is applied to a freshly written valid block, so the refusal can come only from
    // that one change. The memset cases fill a name field exactly and leave it without any NUL.
    d.apply(block);
    EXPECT_FALSE(ReadRegDllRequest(block));
  }
}

TEST(RegDllResult, EachStatusRaisesItsFunctionWithTheCodeInItsForm) {
  LoadMarkedMessages();
  // Statuses 1 and 4 carry HRESULTs, shown in hexadecimal. Statuses 2 and 3 carry Win32 codes,
  // shown in decimal. The unregister flag selects the entry point name for status 4, and statuses
  // 0 and 5 lie outside the known range.
  struct Case {
    uint32_t status, code;
    bool unregister;
    std::string expected;
  } cases[] = {
      {1, 0x800401F0, false, "ErrorFunctionFailed OleInitialize|0x800401f0|" + SystemErrorText(0x800401F0)},
      {2, 126, false, "ErrorFunctionFailed LoadLibrary|126|" + SystemErrorText(126)},
      {3, 127, true, "ErrorFunctionFailed GetProcAddress|127|" + SystemErrorText(127)},
      {4, 0x80004005, false, "ErrorFunctionFailed DllRegisterServer|0x80004005|" + SystemErrorText(0x80004005)},
      {4, 0x80070005, true, "ErrorFunctionFailed DllUnregisterServer|0x80070005|" + SystemErrorText(0x80070005)},
      {0, 0, false, "REGDLL returned unknown result code 0"},
      {5, 0, false, "REGDLL returned unknown result code 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RaisedText([&] { CheckRegDllResult({c.status, c.code}, c.unregister); }), c.expected);
  }
}

// 0x7FFFFFFF is the largest code with the top bit clear, the bit that marks an HRESULT as a
// failure.
TEST(RegDllResult, CalledEntryPointWithSuccessCodeIsNoFailure) {
  // S_FALSE and other success codes count as success, as SUCCEEDED has it.
  for (uint32_t code : {0u, 1u, 0x7FFFFFFFu}) EXPECT_NO_THROW(CheckRegDllResult({4, code}, false));
}

TEST(RegDllCommandLine, HandlesTravelInDecimalAndAreReadBack) {
  // 0x1F4 is 500. The second handle is above 2147483647, so a signed conversion would spoil it.
  EXPECT_EQ(RegDllCommandLine(0x1F4, 4000000000u), "_RegDLL.tmp 500 4000000000");
  uint32_t mapping = 0, mutex = 0;
  EXPECT_TRUE(ParseRegDllCommandTail("500 4000000000", mapping, mutex));
  EXPECT_EQ(mapping, 500u);
  EXPECT_EQ(mutex, 4000000000u);
  // Exactly two unsigned 32-bit numbers are accepted; 4294967296 is one more than the largest.
  for (const char* bad : {"", "500", "500 x", "500 600 700", "-1 2", "500 4294967296"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseRegDllCommandTail(bad, mapping, mutex));
  }
}

}  // namespace
