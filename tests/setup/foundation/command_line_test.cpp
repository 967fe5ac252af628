// Command-line tokenising and switch matching, as tables of raw lines.
#include "setup/foundation/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ParamsOf(const TCommandLine& commandLine) {
  std::vector<std::string> params;
  for (int i = 1; i <= commandLine.ParamCount(); ++i) params.push_back(commandLine.Param(i));
  return params;
}

struct TailCase {
  const char* what;
  std::string line;
  std::string tail;
};

TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
  const TailCase cases[] = {
      {"quoted program path with blanks", "\"C:\\Program Files\\A\\setup.exe\" /SILENT", "/SILENT"},
      {"rest kept unchanged", "setup.exe   /x  \"y z\" ", "/x  \"y z\" "},
      {"no parameters", "setup.exe", ""},
      {"only trailing blanks", "setup.exe \t ", ""},
      {"control characters are blanks", "setup.exe\t\x01\x1f/x", "/x"},
      {"quotes toggle inside the name", "a\"b c\"d e", "e"},
      {"unterminated quote swallows the line", "\"setup.exe /x", ""},
      {"empty line", "", ""},
      {"a NUL ends the line", std::string("setup.exe /a\0 /b", 16), "/a"},
      {"high ANSI characters are not blanks", "s\xe9tup.exe\xa0/x y", "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CommandTail(c.line), c.tail);
  }
}

struct ParamCase {
  const char* what;
  std::string line;
  std::vector<std::string> params;
};

TEST(CommandLineParams, FollowTheQuotingRules) {
  const ParamCase cases[] = {
      {"empty quoted argument skipped", "p a \"\" b", {"a", "b"}},
      {"quoted path then a switch", "p \"C:\\My Apps\\unins000.exe\" /SILENT", {"C:\\My Apps\\unins000.exe", "/SILENT"}},
      {"only an empty quoted argument", "p \"\"", {}},
      {"two empty quoted arguments in a row", "p \"\"\"\" x", {"x"}},
      {"empty pair glued to a word", "p \"\"x", {"x"}},
      {"quotes inside a word are dropped", "p a\"\"b \"c d\"e", {"ab", "c de"}},
      {"tabs and control characters separate", "p a\tb\x01" "c", {"a", "b", "c"}},
      {"leading and trailing blanks", "p    a   ", {"a"}},
      {"lone quote at the end gives no parameter", "p a \"", {"a"}},
      {"pair then lone quote at the end", "p a \"\"\"", {"a"}},
      {"unterminated quote runs to the end", "p a \"b c", {"a", "b c"}},
      {"quoted blank is a parameter", "p \" \"", {" "}},
      {"switch value with quoted path", "p /SECONDPHASE=\"C:\\a b\\unins000.exe\" /x",
       {"/SECONDPHASE=C:\\a b\\unins000.exe", "/x"}},
      {"high ANSI characters", "p \xe9t\xe9 \xa0", {"\xe9t\xe9", "\xa0"}},
      {"NUL ends the line", std::string("p a\0 b", 6), {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCommandLine commandLine(c.line, "C:\\prog\\setup.exe");
    EXPECT_EQ(ParamsOf(commandLine), c.params);
  }
}

TEST(CommandLineParams, IndexZeroIsTheProgramPathAndPastTheEndIsEmpty) {
  std::string longPath = "C:\\" + std::string(300, 'd') + "\\setup.exe";
  TCommandLine commandLine("\"x y.exe\" a b", longPath);
  EXPECT_EQ(commandLine.Param(0), longPath);  // not cut: a cut path names another file
  EXPECT_EQ(commandLine.Param(2), "b");
  EXPECT_EQ(commandLine.Param(3), "");
  EXPECT_EQ(commandLine.Param(100), "");
  EXPECT_EQ(commandLine.Param(-1), "");
  EXPECT_EQ(commandLine.Tail(), "a b");
}

TEST(CommandLineParams, ProcessWideInstanceIsTheOneSet) {
  SetProcessCommandLine(TCommandLine("setup.exe /Log \"\" /x", "C:\\setup.exe"));
  EXPECT_EQ(CommandTail(), "/Log \"\" /x");
  EXPECT_EQ(ParamCountFromTail(), 2);
  EXPECT_EQ(ParamFromTail(0), "C:\\setup.exe");
  EXPECT_EQ(ParamFromTail(2), "/x");
  SetProcessCommandLine(TCommandLine());
  EXPECT_EQ(ParamCountFromTail(), 0);
}

TEST(Switches, CompareAsciiCaseInsensitively) {
  EXPECT_TRUE(IsSwitch("/uninstmode", "/UNINSTMODE"));
  EXPECT_TRUE(IsSwitch("/LOG", "/Log"));
  EXPECT_FALSE(IsSwitch("/Logs", "/Log"));
  EXPECT_FALSE(IsSwitch("/Lo", "/Log"));
  EXPECT_FALSE(IsSwitch("/\xc4", "/\xe4"));  // no folding beyond ASCII
  EXPECT_FALSE(IsSwitch("/L@G", "/L`G"));    // neighbours of the letters are not letters
}

TEST(Switches, ValueIsEverythingAfterTheSwitchLength) {
  EXPECT_EQ(SwitchValue("/log=C:\\a=b.txt", "/Log="), "C:\\a=b.txt");
  EXPECT_EQ(SwitchValue("/Log=", "/Log="), "");
  EXPECT_EQ(SwitchValue("/Log", "/Log="), std::nullopt);
  EXPECT_EQ(SwitchValue("/LogX=a", "/Log="), std::nullopt);
  EXPECT_EQ(SwitchValue("/debugwnd=$1F", "/DEBUGWND="), "$1F");
}

}  // namespace
