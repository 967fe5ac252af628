// Tesvel.exe's window on the screen: placement kept by the movie, the
// 800:580 layout and its painted bands, the keys and close box that only
// notify, view modes and the full-screen popup style. These tests look at
// screen pixels and cover the screen, so they run alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

// Drives the real program with a scripted movie control and checks it from outside: rectangles,
// styles and pixels through Win32, and the control's trace for what passed between program and
// movie. The window tests wait for a trace line, inspect the window, then send the input that the
// scenario's next step waits for, so the order of checks must follow the order of steps. The last
// test takes the control's registration away and has to put it back for whatever runs later. This
// constant installs the GUI test support during static initialisation, before any test starts.
const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

constexpr COLORREF kMoviePaint = RGB(24, 64, 112);  // the test control's background

// The 800:580 box of the layout rule for a client area.
RECT LetterboxedBox(int w, int h) {
  // The width that belongs to the full height, multiplied before dividing so that it is rounded
  // only once. A client area of 1000x580 gives e = 800 and the box 100,0 800x580, with bands at
  // the sides. One of 800x700 gives e = 965, more than there is, so the width rules instead:
  // height 580, top 60, bottom 640.
  int e = h * 800 / 580;
  if (w < e) return {0, (h - w * 580 / 800) / 2, w, (h - w * 580 / 800) / 2 + w * 580 / 800};
  return {(w - e) / 2, 0, (w - e) / 2 + e, h};
}

std::string PlaceLine(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Screen colours at 16 bits a pixel lose the low bits.
bool SameColour(COLORREF a, COLORREF b) {
  // Five bits a channel means steps of 8, so a difference of 7 either way still passes and 8 does
  // not.
  auto within = [](int x, int y) { return x - y < 8 && y - x < 8; };
  return within(GetRValue(a), GetRValue(b)) && within(GetGValue(a), GetGValue(b)) && within(GetBValue(a), GetBValue(b));
}

COLORREF ScreenPixel(HWND window, int x, int y) {
  // The colour is read from the screen, not from the window's own device context, so it is what is
  // really visible there, child windows included. The point must therefore be in screen
  // coordinates.
  POINT point{x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  COLORREF color = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return color;
}

// The movie's scenario that restores a placement it keeps, then goes on with
// steps that wait for the test to press Enter.
std::string PlacementScenario(const RECT& r, const std::string& steps) {
  // The rectangle is handed over as four edges, not as a size, and state 1 equals SW_SHOWNORMAL.
  // The steps are pasted in before Quit as they are, so each of them has to end with its own line
  // break.
  return "variable windowState=1\n"
         "variable windowLeft=" + std::to_string(r.left) + "\n" +
         "variable windowTop=" + std::to_string(r.top) + "\n" +
         "variable windowRight=" + std::to_string(r.right) + "\n" +
         "variable windowBottom=" + std::to_string(r.bottom) + "\n" +
         "wait command=Init OK\n"
         "command Set State|\n" + steps + "command Quit|\n";
}

HWND MovieWindow(HWND window) {
  for (const testdriver::ControlInfo& info : testdriver::ListControls(window))
    if (info.className == "ZelkTestMovie") return info.hwnd;
  return nullptr;
}

RECT PlacedIn(HWND window, HWND control) {
  RECT placed;
  GetWindowRect(control, &placed);
  // A RECT is laid out as two POINTs, so one call with a count of 2 moves both corners from screen
  // coordinates to the client area of the window.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
  return placed;
}

TEST(TesvelWindow, RestoresPlacementLetterboxesTheMoviePaintsBandsAndKeepsOpenOnKeysAndClose) {
  // Wide enough to force side bands: even a client height of the full 600 would give a movie only
  // 827 wide, well below the width of about 1000.
  const RECT kept{40, 30, 40 + 1000, 30 + 600};
  TesvelSession session(PlacementScenario(kept,
                                          "wait command=Press Enter\n"
                                          "wait command=Quit App\n"
                                          "wait command=Press Add\n"
                                          "wait command=Press Esc\n"));
  session.Start();
  // The trace line shows that the program has finished handling Set State; measuring earlier could
  // catch the window before its placement.
  ASSERT_TRUE(session.WaitForTrace("returned Set State")) << session.TraceText();
  HWND window = session.WaitForWindow();
  ASSERT_NE(window, nullptr);
  Sleep(500);  // let the window and the control paint

  // Compares the whole list, so an additional read or another order fails as well.
  EXPECT_EQ(session.TraceOf("get "),
            (Lines{"windowState", "windowTop", "windowLeft", "windowRight", "windowBottom"}));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_TRUE(EqualRect(&placement.rcNormalPosition, &kept)) << PlaceLine(placement.rcNormalPosition);
  EXPECT_FALSE(IsIconic(window));

  // The placement is reported back as the movie gave it, state last.
  Lines sets = session.TraceOf("set ");
  ASSERT_GE(sets.size(), 5u);
  // Only the last five reports count, since earlier ones may come from creating the window. The
  // size check above keeps the iterator arithmetic inside the vector.
  EXPECT_EQ(Lines(sets.end() - 5, sets.end()),
            (Lines{"windowTop=30", "windowLeft=40", "windowRight=1040", "windowBottom=630", "windowState=1"}));

  RECT client;
  GetClientRect(window, &client);
  RECT movie = LetterboxedBox(client.right, client.bottom);
  // Two separate checks of the same box: here the place the control was told, below the place
  // where its window really is.
  EXPECT_EQ(session.TraceOf("place ").back(), PlaceLine(movie));
  EXPECT_EQ(session.TraceOf("scale ").back(), "2");
  HWND control = MovieWindow(window);
  ASSERT_NE(control, nullptr) << "the movie control has no window in the main window";
  EXPECT_EQ(PlaceLine(PlacedIn(window, control)), PlaceLine(movie));

  std::string shots = BuildDir() + "\\screenshots";
  CreateDirectoryA(shots.c_str(), nullptr);
  testdriver::SaveScreenshot(shots + "\\tesvel_running.bmp");
  ASSERT_GT(movie.left, 2) << "the client area leaves no side bands";
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(SameColour(ScreenPixel(window, movie.left / 2, client.bottom / 2), face)) << "left band";
  EXPECT_TRUE(SameColour(ScreenPixel(window, (movie.right + client.right) / 2, client.bottom / 2), face))
      << "right band";
  // Three pixels inside the lower left corner, because a box that is slightly too small or shifted
  // would show the band colour there.
  EXPECT_TRUE(SameColour(ScreenPixel(window, movie.left + 3, client.bottom - 3), kMoviePaint)) << "the movie";

  // Enter, the close box, F5 and Esc only tell the movie; the window stays.
  testdriver::SendKeysTo(window, "{ENTER}");
  ASSERT_TRUE(session.WaitForTrace("set command=Press Enter")) << session.TraceText();
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(session.WaitForTrace("set command=Quit App")) << session.TraceText();
  EXPECT_TRUE(IsWindow(window));
  PostMessageW(window, WM_KEYDOWN, VK_F5, 1);
  // The key-up message carries repeat count 1 with bits 30 and 31 set: the key was down before and
  // is now being released.
  PostMessageW(window, WM_KEYUP, VK_F5, 0xC0000001);
  ASSERT_TRUE(session.WaitForTrace("set command=Press Add")) << session.TraceText();
  EXPECT_TRUE(IsWindow(window));
  // Maximised, the window reports its state and, when it moves, still the
  // normal rectangle; restored, the normal state again.
  size_t before = session.TraceOf("set ").size();
  PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(session.WaitForTrace("set windowState=3")) << session.TraceText();
  PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  // The start already reported windowState=1 once, so waiting for a single line would succeed at
  // once; the second one belongs to the restore.
  ASSERT_TRUE(session.WaitForCount("set windowState=1", 2)) << session.TraceText();
  Lines reported = session.TraceOf("set ");
  // Starts at the reports made since maximising. States and commands are skipped; whatever remains
  // must be an edge of the kept rectangle, never one of the maximised window.
  for (size_t i = before; i < reported.size(); ++i) {
    const std::string& line = reported[i];
    if (line.rfind("windowState=", 0) == 0 || line.rfind("command=", 0) == 0) continue;
    EXPECT_TRUE(line == "windowTop=30" || line == "windowLeft=40" || line == "windowRight=1040" ||
                line == "windowBottom=630")
        << "not the normal rectangle: " << line;
  }

  testdriver::SendKeysTo(window, "{ESC}");
  ASSERT_TRUE(session.WaitForTrace("set command=Press Esc")) << session.TraceText();
  ASSERT_EQ(session.WaitForExit(), 0) << "the movie's Quit after Esc ends the program";
}

TEST(TesvelWindow, ViewModesAndPopupStyle) {
  const RECT kept{60, 40, 60 + 900, 40 + 700};
  TesvelSession session(PlacementScenario(kept,
                                          "command View Mode|full size\n"
                                          "wait command=Press Enter\n"
                                          "command View Mode|Full Size\n"
                                          "wait command=Press Enter\n"
                                          "command Set Style|popup\n"
                                          "command Set Style|Popup\n"
                                          "wait command=Press Enter\n"
                                          "command Set Style|Normal\n"
                                          "wait command=Press Enter\n"));
  session.Start();
  ASSERT_TRUE(session.WaitForTrace("returned View Mode")) << session.TraceText();
  HWND window = session.WaitForWindow();
  ASSERT_NE(window, nullptr);
  HWND control = MovieWindow(window);
  ASSERT_NE(control, nullptr);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(PlaceLine(PlacedIn(window, control)), PlaceLine(client)) << "full size fills the client area";

  // "Full Size" in another case is any other view mode: letterboxed.
  testdriver::SendKeysTo(window, "{ENTER}");
  ASSERT_TRUE(session.WaitForCount("returned View Mode", 2)) << session.TraceText();
  // The client rectangle measured before is used again, so this also expects that changing the
  // view mode left the window's size alone.
  EXPECT_EQ(PlaceLine(PlacedIn(window, control)), PlaceLine(LetterboxedBox(client.right, client.bottom)));

  testdriver::SendKeysTo(window, "{ENTER}");
  ASSERT_TRUE(session.WaitForCount("returned Set Style", 2)) << session.TraceText();
  Lines trace = session.Trace();
  EXPECT_TRUE(Between(trace, "raise Set Style|popup", "returned Set Style").empty()) << "lower case changes nothing";
  // Both Set Style calls end with the same line. Between stops at the first one after its start
  // line, which keeps the reports of the two calls apart.
  Lines popup = Between(trace, "raise Set Style|Popup", "returned Set Style");
  EXPECT_NE(std::find(popup.begin(), popup.end(), "scale 0"), popup.end()) << "show-all scaling in popup style";
  for (const std::string& line : popup) EXPECT_NE(line.rfind("set window", 0), 0u) << "popup style reports " << line;
  // WS_POPUP is the top bit, which makes the LONG from GetWindowLongW negative; the cast gives
  // both sides the same type. Equality also proves that caption, sizing frame and system menu are
  // gone.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU),
            static_cast<LONG>(WS_POPUP));
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT covered;
  GetWindowRect(window, &covered);
  EXPECT_EQ(PlaceLine(covered), PlaceLine(screen));
  GetClientRect(window, &client);
  EXPECT_EQ(PlaceLine(PlacedIn(window, control)), PlaceLine(client)) << "the movie fills the popup";

  testdriver::SendKeysTo(window, "{ENTER}");
  // The count includes the call with the lower case name: popup, Popup, and now Normal as the
  // third.
  ASSERT_TRUE(session.WaitForCount("returned Set Style", 3)) << session.TraceText();
  Sleep(300);
  // WS_CAPTION consists of two bits, border and dialog frame, so the result is compared with the
  // whole mask; a mere border would also be nonzero.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION))
      << "the captioned style is back";
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(PlaceLine(placement.rcNormalPosition), PlaceLine(kept));
  EXPECT_TRUE(IsWindowVisible(window));
  testdriver::SendKeysTo(window, "{ENTER}");
  ASSERT_EQ(session.WaitForExit(), 0);
}

}  // namespace

namespace {

int RunRegistration(const std::string& action) {
  ProcessResult result = RunProcess({ProgramBeside("movie_control_registration"), action}, 30000);
  // A helper that hangs yields -1, so callers that expect 0 see a timeout as a failure too.
  return result.timedOut ? -1 : result.exitCode;
}

// Without any control for the class id there is no movie to host: the user
// is told why, and the program ends. The class is away only while this test
// runs, which it does alone.
TEST(TesvelWindow, WithoutTheFlashControlSaysSoAndEnds) {
  ASSERT_EQ(RunRegistration("unregister"), 0);
  TesvelSession session("");
  session.Start();
  testdriver::WindowQuery query;
  query.className = "#32770";
  query.title = "Tesvel";
  query.processId = session.process().pid();
  HWND box = testdriver::FindTopWindow(query, 30000);
  std::string text = box != nullptr ? testdriver::MessageBoxText(box) : std::string();
  if (box != nullptr) testdriver::ClickButton(box, "OK");
  std::optional<int> exitCode = session.WaitForExit();
  // Registered again before the outcome is asserted: a failed ASSERT leaves the function at once,
  // and the class would stay missing for later tests. That is why the text and the exit code were
  // collected first.
  ASSERT_EQ(RunRegistration("register"), 0);

  ASSERT_NE(box, nullptr) << "no message box";
  // 0x80040154 is REGDB_E_CLASSNOTREG, the COM error for a class that is not registered.
  EXPECT_EQ(text, "The Shockwave Flash control could not be started (error 0x80040154).");
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(session.Trace().empty()) << session.TraceText();
}

}  // namespace
