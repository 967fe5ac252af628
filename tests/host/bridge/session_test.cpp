// One editing session as the movie drives it, from start-up to "Quit": the
// whole trace of variables the movie receives, in order.
#include <gtest/gtest.h>

#include "host/bridge/host_bridge.h"
#include "tests/host/fake_host.h"

TEST(Session, StartEditSaveQuit) {
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  HostBridge bridge(movie, window, system);
  const std::string lesson = "C:\\Work\\Lesson 1.xvl";

  bridge.Initialise("\"Lesson 1.xvl\"");
  // Right and bottom are 0, which means unset, so the window gets its default size. %E9 stands for
  // one byte and not for a UTF-8 sequence.
  movie.variables = {{"windowState", "1"}, {"windowTop", "30"}, {"windowLeft", "40"},
                     {"windowRight", "0"}, {"windowBottom", "0"},
                     {"ascData", "%3Clecture%3E%E9%3C/lecture%3E"}, {"currentFile", lesson}};
  bridge.OnFSCommand("Set State", "");
  // The placement that the bridge applied is copied to the one the window reports. OnSized then
  // sends 40 + 808 = 848 as the right edge and 30 + 607 = 637 as the bottom.
  window.placement = window.applied.back();
  bridge.OnSized({800, 580});
  // The menu item leads only to "Press Save". The saving itself follows from the movie's own
  // "Save" command.
  bridge.OnMenuCommand(57603);
  bridge.OnFSCommand("Save", "");
  bridge.OnFSCommand("log", "saved");
  // A close request is likewise passed on as "Quit App"; the window ends when the movie answers
  // with "Quit".
  bridge.OnCloseRequest();
  bridge.OnFSCommand("Quit", "");

  // Variables() gives the trace without the entries in angle brackets, such as <Movie> and
  // <ScaleMode>, which movie.set contains.
  EXPECT_EQ(movie.Variables(), (Assignments{
                                   {"playerMovie", "C:\\Program Files\\Tesvel\\Frame\\Player.swf"},
                                   {"appPath", "C:\\Program Files\\Tesvel\\Lecture\\"},
                                   {"dataDir", "Data"},
                                   {"commonDir", "Common"},
                                   {"tempPath", "C:\\Temp\\"},
                                   {"openedFileName", lesson},
                                   {"command", "Init&Open File"},
                                   {"currentFile", lesson},
                                   {"windowTop", "30"},
                                   {"windowLeft", "40"},
                                   {"windowRight", "848"},
                                   {"windowBottom", "637"},
                                   {"windowState", "1"},
                                   {"command", "Press Save"},
                                   {"dataChanged", "false"},
                                   {"command", "Save OK"},
                                   {"command", "Quit App"},
                               }));
  EXPECT_EQ(window.title, "TeSVEL - [Lesson 1]");
  EXPECT_EQ(window.movieBox, (Box{0, 0, 800, 580}));
  EXPECT_EQ(window.calls.back(), "end");
  EXPECT_EQ(system.files[lesson], "<lecture>\xE9</lecture>");
  EXPECT_EQ(system.files["C:\\Program Files\\Tesvel\\Tesvel.log"], "<09:05:07>saved\r\n");
}
