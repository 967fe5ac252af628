// Shared-file counts as stored values: the three value kinds, negative and
// unreadable counts, and the error text of the SharedDLLs key.
#include <gtest/gtest.h>

#include "setup/foundation/shared_files.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {
std::optional<TSharedCount> decode(uint32_t type, const std::string& bytes) {
  return DecodeSharedCount(type, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
}  // namespace

TEST(SharedCountValue, DecodesTheThreeKinds) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    uint32_t type;
    std::string bytes;
    std::optional<int32_t> count;  // nullopt: unreadable
  };
  const Case cases[] = {
      {"text with its NUL", kRegSz, "3\0"s, 3},
      {"text without NUL", kRegSz, "12"s, 12},
      {"text with blanks", kRegSz, " 7 \0"s, 7},
      {"negative text", kRegSz, "-4\0"s, 0},
      {"text past the limit", kRegSz, "2147483648\0"s, 2147483647},
      {"far past the limit", kRegSz, "99999999999999999999\0"s, std::nullopt},
      {"not a number", kRegSz, "two\0"s, std::nullopt},
      {"empty text", kRegSz, "\0"s, std::nullopt},
      {"one byte binary", kRegBinary, "\x05"s, 5},
      {"three byte binary", kRegBinary, "\x01\x02\x03"s, 0x030201},
      {"four byte binary, negative", kRegBinary, "\xFF\xFF\xFF\xFF"s, 0},
      {"empty binary", kRegBinary, ""s, std::nullopt},
      {"five byte binary", kRegBinary, "\x01\x00\x00\x00\x00"s, std::nullopt},
      {"dword", kRegDword, "\x02\x01\x00\x00"s, 0x102},
      {"negative dword", kRegDword, "\xFE\xFF\xFF\xFF"s, 0},
      {"short dword", kRegDword, "\x02\x01"s, std::nullopt},
      {"other type", 2 /* REG_EXPAND_SZ */, "3\0"s, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decode(c.type, c.bytes);
    ASSERT_EQ(decoded.has_value(), c.count.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->count, *c.count);
      EXPECT_EQ(decoded->type, c.type);
    }
  }
}

TEST(SharedCountValue, EncodesInTheTypeItWasRead) {
  EXPECT_EQ(EncodeSharedCount({2, kRegSz}), (std::vector<uint8_t>{'2', 0}));
  EXPECT_EQ(EncodeSharedCount({1234, kRegSz}), (std::vector<uint8_t>{'1', '2', '3', '4', 0}));
  EXPECT_EQ(EncodeSharedCount({0x010203, kRegBinary}), (std::vector<uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(EncodeSharedCount({7, kRegDword}), (std::vector<uint8_t>{7, 0, 0, 0}));
}

TEST(SharedCountValue, AddingAUse) {
  struct Case {
    const char* what;
    std::optional<TSharedCount> current;
    bool existedBefore;
    int32_t count;
    uint32_t type;
  };
  const Case cases[] = {
      {"no value", std::nullopt, false, 1, kRegDword},
      {"no value, file existed before", std::nullopt, true, 2, kRegDword},
      {"zero count, file existed before", TSharedCount{0, kRegSz}, true, 2, kRegSz},
      {"counted file existed before", TSharedCount{3, kRegSz}, true, 4, kRegSz},
      {"binary", TSharedCount{1, kRegBinary}, false, 2, kRegBinary},
      {"at the limit", TSharedCount{2147483647, kRegDword}, false, 2147483647, kRegDword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TSharedCount next = SharedCountAfterAdd(c.current, c.existedBefore);
    EXPECT_EQ(next.count, c.count);
    EXPECT_EQ(next.type, c.type);
  }
}

TEST(SharedCountValue, KeyErrorNamesTheKeyThenTheFailedFunction) {
  LoadMarkedMessages();
  const std::string text = SharedKeyErrorText("RegCreateKeyEx", 5);
  const std::string head =
      "ErrorRegOpenKey HKEY_LOCAL_MACHINE|Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs|%3\r\n\r\n"
      "ErrorFunctionFailed RegCreateKeyEx|5|";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  ActiveMessages().Clear();
}
