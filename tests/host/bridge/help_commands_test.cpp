// "Help", "Select Dir" and "Edit File" through the bridge with a fake shell:
// the help index lookup and the viewer's path, the folder's trailing
// backslash or "*", and the edit verb falling back to open.
#include <gtest/gtest.h>

#include <string>

#include "host/bridge/host_bridge.h"
#include "host/bridge/shell_services.h"
#include "tests/host/fake_host.h"

namespace {

const std::string kIndex = "C:\\Program Files\\Tesvel\\Lecture\\HelpIndex.txt";
const std::string kHelpFile = "C:\\Program Files\\Tesvel\\Lecture\\TeSVEL.chm";

class Help : public ::testing::Test {
 protected:
  Help() {
    bridge.Initialise("");
    movie.set.clear();
  }
  // The path the viewer was given for key.
  std::string HelpPathFor(const std::string& key) {
    shell.help.clear();
    bridge.OnFSCommand("Help", key);
    EXPECT_EQ(shell.help.size(), 1u);
    if (shell.help.empty()) return "<none>";
    EXPECT_EQ(shell.help[0].second, 1);
    return shell.help[0].first;
  }
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  FakeShell shell;
  HostBridge bridge{movie, window, system, HostServices{.shell = &shell}};
};

}  // namespace

TEST_F(Help, IndexKeysMatchExactlyWithBlanksAroundTheEqualsSign) {
  system.files[kIndex] =
      "no equals sign here\r\n"
      "intro=intro.htm\r\n"
      " \tpack \t= \t pack.htm \t \r\n"
      "Pack=wrong case.htm\n"
      "key with = blanks.htm\n"
      "first=one.htm\n"
      "first=two.htm\n"
      "a=b=c.htm\n"
      "empty=\n"
      "last=last line.htm";
  const struct {
    const char* key;
    std::string path;
  } kCases[] = {
      {"pack", kHelpFile + "::/pack.htm"},
      {"intro", kHelpFile + "::/intro.htm"},
      {"PACK", kHelpFile},  // another case is another key
      {" \tpack", kHelpFile},
      {"key with", kHelpFile + "::/blanks.htm"},
      {"first", kHelpFile + "::/one.htm"},
      {"a", kHelpFile + "::/b=c.htm"},
      {"empty", kHelpFile + "::/"},
      {"last", kHelpFile + "::/last line.htm"},
      {"missing", kHelpFile},
      {"no equals sign here", kHelpFile},
  };
  for (const auto& c : kCases) EXPECT_EQ(HelpPathFor(c.key), c.path) << c.key;
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Help, LinesAreTakenUpTo255CharactersAndTheirRestIsNoEntry) {
  const std::string longKey(240, 'k');
  system.files[kIndex] = longKey + "=" + std::string(14, 't') + "cut here.htm\n" +
                         std::string(300, 'x') + "=hidden.htm\n" + "after=after.htm\n";
  EXPECT_EQ(HelpPathFor(longKey), kHelpFile + "::/" + std::string(14, 't'));
  EXPECT_EQ(HelpPathFor("cut here.htm"), kHelpFile);
  EXPECT_EQ(HelpPathFor(std::string(300, 'x')), kHelpFile);
  EXPECT_EQ(HelpPathFor("after"), kHelpFile + "::/after.htm");
}

TEST_F(Help, AMissingIndexOpensTheHelpFileWithoutATopic) {
  EXPECT_EQ(HelpPathFor("pack"), kHelpFile);
}

TEST_F(Help, SelectDirEndsTheFolderInOneBackslashOrAnswersAStar) {
  const struct {
    std::optional<std::string> chosen;
    const char* reply;
  } kCases[] = {
      {"C:\\Lectures\\caf\xE9 new", "C:\\Lectures\\caf\xE9 new\\"},
      {"D:\\", "D:\\"},
      {std::nullopt, "*"},
      {"", "*"},
  };
  for (const auto& c : kCases) {
    movie.set.clear();
    shell.folder = c.chosen;
    bridge.OnFSCommand("Select Dir", "C:\\Start here");
    EXPECT_EQ(movie.set, (Assignments{{"externalPath", c.reply}}));
  }
  EXPECT_EQ(shell.browsed, std::vector<std::string>(4, "C:\\Start here"));
}

TEST_F(Help, EditFileTriesEditThenOpen) {
  using Launches = std::vector<std::pair<std::string, std::string>>;
  bridge.OnFSCommand("Edit File", "C:\\a b\\notes.txt");
  EXPECT_EQ(shell.launched, (Launches{{"edit", "C:\\a b\\notes.txt"}}));
  shell.verbs = {"open"};
  bridge.OnFSCommand("Edit File", "C:\\a b\\movie.flv");
  shell.verbs = {};
  bridge.OnFSCommand("Edit File", "C:\\a b\\unknown.xyz");
  EXPECT_EQ(shell.launched, (Launches{{"edit", "C:\\a b\\notes.txt"},
                                      {"edit", "C:\\a b\\movie.flv"}, {"open", "C:\\a b\\movie.flv"},
                                      {"edit", "C:\\a b\\unknown.xyz"}, {"open", "C:\\a b\\unknown.xyz"}}));
  // Longer than the system's paths: refused without asking the shell.
  shell.verbs = {"edit", "open"};
  bridge.OnFSCommand("Edit File", "C:\\" + std::string(257, 'p'));
  EXPECT_EQ(shell.launched.size(), 5u);
  EXPECT_EQ(movie.set, (Assignments{{"command", "Launch OK"}, {"command", "Launch OK"},
                                    {"command", "Launch Error"}, {"command", "Launch Error"}}));
}

TEST(HelpWithoutShell, CommandsAnswerAsOnFailure) {
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  HostBridge bridge{movie, window, system};
  bridge.Initialise("");
  movie.set.clear();
  bridge.OnFSCommand("Help", "pack");
  bridge.OnFSCommand("Select Dir", "C:\\");
  bridge.OnFSCommand("Edit File", "C:\\a.txt");
  bridge.OnFSCommand("Get Clipboard", "");
  bridge.OnFSCommand("Set Clipboard", "x");
  EXPECT_EQ(movie.set, (Assignments{{"externalPath", "*"}, {"command", "Launch Error"},
                                    {"command", "Get Error"}, {"command", "Set Error"}}));
}
