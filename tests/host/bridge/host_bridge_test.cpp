// Commands through the bridge, as the movie sees them: every variable set, in
// order, and what the window and the system were asked to do.
#include "host/bridge/host_bridge.h"

#include <gtest/gtest.h>

#include "tests/host/fake_host.h"

namespace {

class Bridge : public ::testing::Test {
 protected:
  Bridge() {
    bridge.Initialise("");
    movie.set.clear();
    window.calls.clear();
  }
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  HostBridge bridge{movie, window, system};
};

}  // namespace

TEST_F(Bridge, UnknownAndMiscasedNamesGetNoReply) {
  for (const char* name : {"open", "SAVE", "Quit ", "Trace", "nothing", ""}) {
    bridge.OnFSCommand(name, "x");
    EXPECT_TRUE(movie.set.empty()) << name;
    EXPECT_TRUE(window.calls.empty()) << name;
    EXPECT_TRUE(system.messages.empty()) << name;
  }
}

TEST_F(Bridge, QuitEndsTheWindowCloseRequestOnlyTellsTheMovie) {
  bridge.OnCloseRequest();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Quit App"}}));
  EXPECT_TRUE(window.calls.empty());
  bridge.OnFSCommand("Quit", "");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"end"}));
  EXPECT_EQ(movie.set.size(), 1u);
}

TEST_F(Bridge, ShortcutsSendPressTexts) {
  bridge.OnMenuCommand(32777);
  bridge.OnMenuCommand(32778);
  bridge.OnMenuCommand(57603);
  bridge.OnMenuCommand(2);  // IDCANCEL and other ids only go to default handling
  EXPECT_EQ(movie.set, (Assignments{{"command", "Press Enter"},
                                    {"command", "Press Esc"},
                                    {"command", "Press Save"}}));
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Bridge, TraceShowsTheText) {
  bridge.OnFSCommand("trace", "hello there");
  EXPECT_EQ(system.messages, (std::vector<std::string>{"hello there"}));
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Bridge, LogAppendsTimeStampedLines) {
  const std::string log = "C:\\Program Files\\Tesvel\\Tesvel.log";
  system.files[log] = "<08:00:00>earlier\r\n";
  bridge.OnFSCommand("log", "abc");
  system.now = {23, 59, 9};
  std::string big(70000, 'x');
  bridge.OnFSCommand("log", big);
  EXPECT_EQ(system.files[log], "<08:00:00>earlier\r\n<09:05:07>abc\r\n<23:59:09>" + big + "\r\n");
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Bridge, LogFailuresAreSilent) {
  system.faults.failCreate = "Tesvel.log";
  bridge.OnFSCommand("log", "abc");
  system.faults = {};
  system.faults.failWriteAfter = 0;
  bridge.OnFSCommand("log", "abc");
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Bridge, DroppedFiles) {
  struct Case {
    const char* path;
    Assignments replies;
  };
  const std::string longPath = "C:\\" + std::string(300, 'p') + "\\clip.FLV";
  const Case cases[] = {
      {"C:\\L\\LESSON.XVL", {{"openedFileName", "C:\\L\\LESSON.XVL"}, {"command", "Open File"}}},
      {"C:\\m\\pic.Png", {{"externalFile", "C:\\m\\pic.Png"}, {"command", "Drop Element"}}},
      {longPath.c_str(), {{"externalFile", longPath}, {"command", "Drop Element"}}},
      {"C:\\notes.txt", {}},
  };
  for (const Case& c : cases) {
    movie.set.clear();
    bridge.OnFileDropped(c.path);
    EXPECT_EQ(movie.set, c.replies) << c.path;
  }
}

TEST_F(Bridge, EnableDropOnlyForExactTrue) {
  EXPECT_TRUE(bridge.acceptsDrops());
  bridge.OnFSCommand("Enable Drop", "True");
  EXPECT_FALSE(bridge.acceptsDrops());
  bridge.OnFileDropped("C:\\a.xvl");
  EXPECT_TRUE(movie.set.empty());
  bridge.OnFSCommand("Enable Drop", "true");
  EXPECT_TRUE(bridge.acceptsDrops());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"drop off", "drop on"}));
  bridge.OnFileDropped("C:\\a.xvl");
  EXPECT_EQ(movie.set.size(), 2u);
}

TEST_F(Bridge, ViewModeLaysOutAtOnce) {
  window.client = {800, 700};
  bridge.OnFSCommand("View Mode", "full size");
  EXPECT_EQ(window.movieBox, (Box{0, 0, 800, 700}));
  EXPECT_TRUE(bridge.BandsToPaint({800, 700}).empty());
  bridge.OnFSCommand("View Mode", "Full Size");
  EXPECT_EQ(window.movieBox, (Box{0, 60, 800, 580}));
  EXPECT_EQ(bridge.viewMode(), "Full Size");
  EXPECT_EQ(bridge.BandsToPaint({800, 700}),
            (std::vector<Box>{{0, 0, 800, 60}, {0, 639, 800, 61}}));
  EXPECT_TRUE(movie.set.empty());  // the scale mode is left as it is
}

TEST_F(Bridge, PopupStyle) {
  bridge.OnFSCommand("Set Style", "Normal");  // nothing saved yet: ignored
  bridge.OnFSCommand("Set Style", "popup");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(bridge.popup());

  bridge.OnFSCommand("Set Style", "Popup");
  bridge.OnFSCommand("Set Style", "Popup");  // must not save the popup style itself
  EXPECT_TRUE(bridge.popup());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"popup"}));

  // In popup style the movie shows all of itself over the whole client area
  // and no placement is reported or painted around.
  window.calls.clear();
  bridge.OnSized({1280, 1024});
  bridge.OnMoved();
  EXPECT_EQ(movie.set, (Assignments{{"<ScaleMode>", "0"}}));
  EXPECT_EQ(window.movieBox, (Box{0, 0, 1280, 1024}));
  EXPECT_TRUE(bridge.BandsToPaint({1280, 1024}).empty());

  bridge.OnFSCommand("Set Style", "Normal");
  EXPECT_FALSE(bridge.popup());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"place", "normal"}));
}

// The table is the only place a name meets its handler: each name gets the
// reply of its own handler, here with nothing to work on (no document, no
// dialog answer, no shell).
TEST_F(Bridge, EachNameReachesItsOwnHandler) {
  struct Case {
    const char* name;
    Assignments replies;
    const char* dialog;  // the file dialog shown, if any
  };
  const Case cases[] = {
      {"Open", {{"command", "Open Cancel"}}, "open"},
      {"Save", {{"command", "Save Error"}}, nullptr},
      {"Save As", {{"command", "Save As Cancel"}}, "save"},
      {"Pack", {{"command", "Create Error"}}, nullptr},
      {"Open File", {{"command", "Open Cancel"}}, "open"},
      {"Open Read File", {{"command", "Open Cancel"}}, "open"},
      {"Read File", {{"command", "Read Failed"}}, nullptr},
      {"Copy File", {{"command", "Copy OK"}}, nullptr},
      {"Select Dir", {{"externalPath", "*"}}, nullptr},
      {"Edit File", {{"command", "Launch Error"}}, nullptr},
      {"Set Title", {{"currentFile", ""}}, nullptr},
      {"Cancel Convert", {{"convert_command", "Convert Cancel"}}, nullptr},
      {"Retrieve", {{"filesForRetrieve", ""}}, nullptr},
      {"bug", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    movie.set.clear();
    system.dialogs.clear();
    bridge.OnFSCommand(c.name, "");
    EXPECT_EQ(movie.Variables(), c.replies);
    ASSERT_EQ(system.dialogs.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_EQ(system.dialogs[0].first, c.dialog);
    }
  }
}
