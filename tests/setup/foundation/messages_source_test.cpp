// Messages sources: escapes decode, and every fault names its line, so that a
// translator can find it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"

namespace {

// Every index with a plain text, except the ones a test gives itself.
std::string sourceWithout(std::initializer_list<int> skipped) {
  std::string s = "# test source\n";
  for (int i = 0; i < kMessageCount; ++i) {
    bool skip = false;
    for (int k : skipped) skip = skip || k == i;
    if (!skip) s += std::to_string(i) + "=text " + std::to_string(i) + "\n";
  }
  return s;
}

// The line number a line appended to sourceWithout({...}) gets.
int nextLine(const std::string& source) { return static_cast<int>(std::count(source.begin(), source.end(), '\n')) + 1; }

TEST(MessagesSource, DecodesEscapesAndTrimsBlanks) {
  // These six indices are left free because a second text for an index is refused; the lines below
  // must be the only ones that give them.
  std::string source = sourceWithout({0, 1, 2, 3, 4, 5});
  // Blanks are trimmed before escapes decode, so \s keeps a space at either end of message 0. The
  // line of message 1 ends in CR LF and must not keep the CR. The first equals sign splits a line,
  // so message 4 keeps its second one and its #.
  source +=
      "0 = \\sleading and trailing\\s \n"
      "1=a\\r\\nb\\tc\\\\d\r\n"
      "2=\n"
      "3=caf\\u00e9 \\u20AC\n"
      "  # an indented comment\n"
      "\n"
      "4=%1 = %2 # not a comment\n"
      "5=na\xC3\xAFve\ttab\n";
  const auto texts = CompileMessagesSource(source);
  ASSERT_EQ(texts.size(), 207u);
  EXPECT_EQ(texts[0], " leading and trailing ");
  EXPECT_EQ(texts[1], "a\r\nb\tc\\d");
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(texts[3], "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(texts[4], "%1 = %2 # not a comment");
  EXPECT_EQ(texts[5], "na\xC3\xAFve\ttab");
  EXPECT_EQ(texts[206], "text 206");
}

TEST(MessagesSource, ByteOrderMarkAndMissingFinalLineBreak) {
  // The mark sits before the # of the first line, which must still read as a comment, and the last
  // message ends with the data instead of a line break.
  std::string source = "\xEF\xBB\xBF" + sourceWithout({206}) + "206=end";
  EXPECT_EQ(CompileMessagesSource(source)[206], "end");
}

TEST(MessagesSource, FaultsNameTheirLine) {
  struct Case {
    const char* what;
    std::string source;
    int line;
    std::string error;
  };
  // Index 9 is free, so a case can give it without causing a duplicate. The base has 1 comment and
  // 206 messages, which puts the first appended line at 208.
  const std::string base = sourceWithout({9});
  const int at = nextLine(base);
  const Case cases[] = {
      {"missing index", sourceWithout({12}), 0, "message 12 is missing"},
      {"several missing", sourceWithout({3, 4, 200}), 0, "messages 3, 4, 200 are missing"},
      {"duplicate", base + "9=x\n10=again\n", at + 1, "message 10 is already given on line 11"},
      {"out of range", base + "207=x\n", at, "index 207 is out of range 0..206"},
      {"huge index", base + "99999999999999999999=x\n", at, "index 99999999999999999999 is out of range 0..206"},
      {"no index", base + "=x\n", at, "expected INDEX=TEXT, found '='"},
      {"a byte order mark inside", base + "\xEF\xBB\xBF" "9=x\n", at, "expected INDEX=TEXT, found U+FEFF"},
      {"a no-break space before the index", base + "\xC2\xA0" "9=x\n", at, "expected INDEX=TEXT, found U+00A0"},
      {"no equals sign", base + "9 x\n", at, "expected \"=\" after the index 9"},
      {"bad escape", base + "9=a\\qb\n", at, "bad escape: \\q"},
      {"backslash at the end", base + "9=a\\\n", at, "bad escape: \"\\\" at the end of the line"},
      {"short \\u", base + "9=\\u12\n", at, "bad escape: \\u needs four hexadecimal digits"},
      {"\\u with a non-hex digit", base + "9=\\u12g4\n", at, "bad escape: \\u needs four hexadecimal digits"},
      {"\\u0000", base + "9=\\u0000\n", at, "bad escape: \\u0000 is not a character a message can hold"},
      {"\\u surrogate", base + "9=\\ud800\n", at, "bad escape: \\ud800 is not a character a message can hold"},
      {"control character", base + "9=a\x01" "b\n", at, "control character U+0001 in the text; write it as \\uXXXX"},
      {"NUL character", base + std::string("9=a\0b\n", 6), at,
       "control character U+0000 in the text; write it as \\uXXXX"},
      {"invalid UTF-8", base + "9=caf\xE9\n", at, "byte $E9 (not UTF-8) at column 6"},
      {"a surrogate written in UTF-8", base + "9=\xED\xA0\x80\n", at, "byte $ED (not UTF-8) at column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CompileMessagesSource(c.source);
      ADD_FAILURE() << "compiled";
    } catch (const EMessagesSourceError& e) {
      EXPECT_EQ(e.line(), c.line);
      const std::string prefix = c.line > 0 ? "line " + std::to_string(c.line) + ": " : "";
      EXPECT_EQ(std::string(e.what()), prefix + c.error);
    }
  }
}

TEST(MessagesSource, EscapeMessageTextIsTheInverseForLineBreaksAndBackslashes) {
  EXPECT_EQ(EscapeMessageText("a\r\nb\tc\\d \xC3\xA9"), "a\\r\\nb\\tc\\\\d \xC3\xA9");
  // Compiling the escaped text must give back the same bytes, whatever form the escapes take.
  const std::string text = "x\\y\r\n\tz";
  std::string source = sourceWithout({0}) + "0=" + EscapeMessageText(text) + "\n";
  EXPECT_EQ(CompileMessagesSource(source)[0], text);
}

}  // namespace
