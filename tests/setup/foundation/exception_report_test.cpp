// The top-level exception report: what each kind of failure logs and shows.
#include "setup/foundation/exception_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"

namespace {

// Passes exceptions to ReportException and compares what reaches the log and the message box. The
// fixture redirects both outputs into globals: a sink fills g_logged, and FakeShower fills g_boxes
// and g_type. It also loads a message block with a known error title, and TearDown resets these
// process-wide hooks for later tests.
std::vector<std::string> g_logged;
std::vector<std::u16string> g_boxes;  // text, caption, text, caption, ...
uint32_t g_type = 0;

// Each box adds two entries, so two boxes make g_boxes four long. The returned OK is what the log
// reports as the user's choice.
int FakeShower(const std::u16string& text, const std::u16string& caption, uint32_t type) {
  g_boxes.push_back(text);
  g_boxes.push_back(caption);
  g_type = type;
  return MsgBox::kIdOk;
}

class ExceptionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    g_logged.clear();
    g_boxes.clear();
    SetLogDebuggerSink([](std::string_view line) { g_logged.emplace_back(line); });
    SetMessageBoxShower(FakeShower);
    // The block needs a text for each message, so the others get a filler.
    std::vector<std::string> texts(kMessageCount, "m");
    texts[Msg::ErrorTitle] = "Fehler";
    std::vector<uint8_t> block = BuildMessagesBlock(texts);
    ActiveMessages().ParseMessagesBlock(block);
  }
  void TearDown() override {
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
    SetMessageBoxesSuppressed(false);
    ActiveMessages().Clear();
  }
  // Taking E by its own type keeps a derived exception whole; a base class parameter would slice
  // it.
  template <typename E>
  void Report(E error, bool logAbort) {
    ReportException(std::make_exception_ptr(error), logAbort);
  }
};

TEST_F(ExceptionReport, ErrorIsLoggedAndShownWithTheErrorCaption) {
  // The literal is split because the e would otherwise be read as part of the hex escape. The
  // UTF-8 pair C3 9F becomes U+00DF in the box and the single byte DF in the log.
  Report(ESetupError("Stra\xc3\x9f" "e failed"), true);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], u"Stra\u00dfe failed");
  EXPECT_EQ(g_boxes[1], u"Fehler");
  EXPECT_EQ(g_type, MsgBox::kOk | MsgBox::kIconError);
  ASSERT_EQ(g_logged.size(), 3u);
  EXPECT_EQ(g_logged[0], "Exception message:");
  EXPECT_EQ(g_logged[1], "Message box (OK):\r\nStra\xdf" "e failed");
  EXPECT_EQ(g_logged[2], "User chose OK.");
}

TEST_F(ExceptionReport, AbortShowsNothing) {
  Report(EAbort(), true);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(g_logged, std::vector<std::string>{"Got EAbort exception."});
  g_logged.clear();
  Report(EAbort(), false);
  EXPECT_TRUE(g_logged.empty());
}

TEST_F(ExceptionReport, OtherThrownValuesStillGetABox) {
  // An int carries no message text, so a fixed one is shown.
  ReportException(std::make_exception_ptr(42), true);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], u"Unknown exception.");
  Report(std::runtime_error("plain"), true);
  ASSERT_EQ(g_boxes.size(), 4u);
  EXPECT_EQ(g_boxes[2], u"plain");
}

TEST_F(ExceptionReport, SuppressedBoxTakesOk) {
  SetMessageBoxesSuppressed(true);
  Report(ESetupError("gone"), true);
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_EQ(g_logged.size(), 2u);
  EXPECT_EQ(g_logged[1], "Defaulting to OK for suppressed message box (OK):\r\ngone");
}

}  // namespace
