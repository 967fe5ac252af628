// LoggedMessageBox: what it logs, when it shows the box and what it returns.
// The log lines are caught through the debugger sink; the box is a fake.
#include "setup/foundation/logged_message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/log_file.h"

namespace {

std::vector<std::string> g_logged;
int g_shown = 0;
int g_answer = 0;
std::u16string g_shownText, g_shownCaption;
uint32_t g_shownType = 0;

int FakeShower(const std::u16string& text, const std::u16string& caption, uint32_t type) {
  ++g_shown;
  g_shownText = text;
  g_shownCaption = caption;
  g_shownType = type;
  return g_answer;
}

class LoggedBox : public ::testing::Test {
 protected:
  void SetUp() override {
    g_logged.clear();
    g_shown = 0;
    SetLogDebuggerSink([](std::string_view line) { g_logged.emplace_back(line); });
    SetMessageBoxShower(FakeShower);
  }
  void TearDown() override {
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
    SetMessageBoxesSuppressed(false);
  }
};

TEST(MessageBoxNames, ButtonsAndKinds) {
  const std::pair<int, const char*> buttons[] = {{1, "OK"},     {2, "Cancel"}, {3, "Abort"},      {4, "Retry"},
                                                 {5, "Ignore"}, {6, "Yes"},    {7, "No"},         {8, "8"},
                                                 {10, "Try Again"}, {11, "Continue"}, {0, "0"}, {-3, "-3"}};
  for (const auto& [answer, name] : buttons) EXPECT_EQ(MessageBoxButtonName(answer), name) << answer;
  const std::pair<uint32_t, const char*> kinds[] = {
      {0x0, "OK"},          {0x1, "OK/Cancel"},    {0x2, "Abort/Retry/Ignore"}, {0x3, "Yes/No/Cancel"},
      {0x4, "Yes/No"},      {0x5, "Retry/Cancel"}, {0x6, "Cancel/Try Again/Continue"}, {0x7, "7"},
      {0xF, "15"},          {0x10034, "Yes/No"},   {0x110, "OK"}};
  for (const auto& [type, name] : kinds) EXPECT_EQ(MessageBoxKindName(type), name) << type;
}

TEST_F(LoggedBox, SuppressedBoxLogsAndReturnsTheDefaultWithoutShowing) {
  SetMessageBoxesSuppressed(true);
  int answer = LoggedMessageBox(u"Remove it?\r\nReally", u"Confirm", MsgBox::kYesNo | MsgBox::kIconQuestion,
                                MsgBox::kIdNo, true);
  EXPECT_EQ(answer, MsgBox::kIdNo);
  EXPECT_EQ(g_shown, 0);
  ASSERT_EQ(g_logged.size(), 1u);
  EXPECT_EQ(g_logged[0], "Defaulting to No for suppressed message box (Yes/No):\r\nRemove it?\r\nReally");
}

TEST_F(LoggedBox, ShownBoxLogsTheKindAndTheAnswer) {
  struct Case {
    bool suppressed;
    bool suppressible;
  } cases[] = {{false, true}, {false, false}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suppressed ? "suppressed but not suppressible" : "not suppressed");
    g_logged.clear();
    g_shown = 0;
    g_answer = MsgBox::kIdCancel;
    SetMessageBoxesSuppressed(c.suppressed);
    int answer = LoggedMessageBox(u"Caf\u00e9 is running", u"Uninstall", MsgBox::kOkCancel | MsgBox::kIconWarning,
                                  MsgBox::kIdOk, c.suppressible);
    EXPECT_EQ(answer, MsgBox::kIdCancel);
    EXPECT_EQ(g_shown, 1);
    EXPECT_EQ(g_shownText, u"Caf\u00e9 is running");
    EXPECT_EQ(g_shownCaption, u"Uninstall");
    EXPECT_EQ(g_shownType, MsgBox::kOkCancel | MsgBox::kIconWarning);
    ASSERT_EQ(g_logged.size(), 2u);
    EXPECT_EQ(g_logged[0], "Message box (OK/Cancel):\r\nCaf\xe9 is running");
    EXPECT_EQ(g_logged[1], "User chose Cancel.");
  }
}

TEST_F(LoggedBox, BoxThatCannotBeShownIsLoggedAsFailed) {
  g_answer = 0;
  EXPECT_EQ(LoggedMessageBox(u"x", u"", MsgBox::kOk, MsgBox::kIdOk, true), 0);
  ASSERT_EQ(g_logged.size(), 2u);
  EXPECT_EQ(g_logged[1], "AppMessageBox failed.");
}

}  // namespace
