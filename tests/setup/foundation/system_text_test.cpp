// UTF-8 decoding must agree between builds: messages are stored as UTF-8 and
// shown as UTF-16.
#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_text.h"

TEST(Utf8, RoundTripsEveryPlane) {
  const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9"), "\xC3\xA9");
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  struct Case { const char* what; std::string in; std::u16string out; };
  const Case cases[] = {
      {"lone continuation", "a\x80" "b", u"a\uFFFDb"},
      {"truncated at end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
  }
}

TEST(FileError, FallsBackToNumberedText) {
  EXPECT_EQ(std::string(EFileError(0x7FFF1234).what()), "File I/O error 2147422772");
  const std::string known = EFileError(2).what();
  EXPECT_FALSE(known.empty());
  EXPECT_EQ(known.find("File I/O error"), std::string::npos);
  EXPECT_NE(known.back(), '\n');
}
