// The movie control's stored settings as Tesvel.exe hands them over: through
// the control's property bag when it offers one, else as text properties by
// name, always before the control is activated and the movie is set; a
// control that takes neither still plays the movie.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

struct SettingsCase {
  const char* support;  // the scenario's settings line
  Lines expected;       // how the control was initialised and what it got
};

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The initialisation, the settings, the activation and the movie, in order.
Lines SettingsAndMovie(const Lines& trace) {
  Lines picked;
  for (const std::string& line : trace) {
    if (StartsWith(line, "activate ")) picked.push_back("activate");
    else if (StartsWith(line, "init ") || StartsWith(line, "load ") || StartsWith(line, "bag ") ||
             StartsWith(line, "put ") || StartsWith(line, "movie "))
      picked.push_back(line);
  }
  return picked;
}

TEST(TesvelMovieSettings, ReachTheControlBeforeTheMovieByTheRouteItOffers) {
  const Lines puts = {"put WMode=Window", "put Quality2=High", "put AllowScriptAccess=always",
                      "put Scale=ExactFit"};
  auto after = [](Lines first, const Lines& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  const SettingsCase cases[] = {
      // The bag alone: no InitNew beside it and no puts after it; names the
      // template does not store (the movie among them) are not in the bag.
      {"bag",
       {"load bag", "bag WMode=Window", "bag Quality=High", "bag AllowScriptAccess=always", "bag Scale=ExactFit"}},
      {"dispatch", after({"init new"}, puts)},
      // A bag the control refuses leaves it uninitialised: InitNew and the puts.
      {"failing bag", after({"load bag refused", "init new"}, puts)},
      {"none", {"init new"}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.support);
    TesvelSession session(std::string("settings ") + c.support +
                          "\n"
                          "wait command=Init OK\n"
                          "command Quit|\n");
    session.Start();
    ASSERT_EQ(session.WaitForExit(), 0) << session.TraceText();
    Lines expected = after(c.expected, {"activate", "movie " + session.programFolder() + "\\Lecture\\LectureEditor.swf"});
    EXPECT_EQ(SettingsAndMovie(session.Trace()), expected) << session.TraceText();
    Lines trace = session.Trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "set command=Init OK"), trace.end());
  }
}

}  // namespace
