// Files dropped on Tesvel's window: the first file of a drop decides, by its
// extension, between a lecture and a media element; "Enable Drop" switches
// dropping. The drop is delivered as the shell does, a WM_DROPFILES whose
// DROPFILES block lies in the program's own memory.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

// Writes a DROPFILES block with ANSI names into the process and posts it.
// A fixed block is its own global handle, so DragQueryFile reads it there.
void DropFiles(DWORD processId, HWND window, const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& file : files) names += file + '\0';
  names += '\0';
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = FALSE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  block += names;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  ASSERT_NE(process, nullptr);
  void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(remote, nullptr);
  ASSERT_TRUE(WriteProcessMemory(process, remote, block.data(), block.size(), nullptr));
  CloseHandle(process);
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

TEST(TesvelDrop, FirstFileDecidesOnlyWhileDroppingIsOn) {
  TesvelSession session(
      "wait command=Init OK\n"
      "wait command=Open File\n"
      "wait command=Drop Element\n"
      "command Enable Drop|True\n"
      "wait command=Press Enter\n"
      "command Enable Drop|true\n"
      "wait command=Open File\n"
      "command Quit|\n");
  session.Start();
  HWND window = session.WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(session.WaitForTrace("set command=Init OK")) << session.TraceText();
  const DWORD pid = session.process().pid();

  DropFiles(pid, window, {"C:\\lessons\\LESSON.XVL", "C:\\lessons\\b.jpg", "C:\\lessons\\c.txt"});
  DropFiles(pid, window, {"C:\\lessons\\notes.txt"});
  DropFiles(pid, window, {"D:\\pictures\\photo.JPEG", "C:\\lessons\\LESSON.XVL"});
  ASSERT_TRUE(session.WaitForTrace("returned Enable Drop")) << session.TraceText();
  DropFiles(pid, window, {"C:\\lessons\\refused.xvl"});
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(32777, 1), 0);  // what the Enter shortcut sends
  ASSERT_TRUE(session.WaitForCount("returned Enable Drop", 2)) << session.TraceText();
  // A path longer than any fixed buffer arrives whole.
  const std::string deep = "C:\\" + std::string(300, 'd') + "\\deep lesson.xvl";
  DropFiles(pid, window, {deep});
  ASSERT_EQ(session.WaitForExit(), 0) << session.TraceText();

  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  ASSERT_NE(init, sets.end());
  EXPECT_EQ(Lines(init + 1, sets.end()),
            (Lines{"openedFileName=C:\\lessons\\LESSON.XVL", "command=Open File",
                   "externalFile=D:\\pictures\\photo.JPEG", "command=Drop Element", "command=Press Enter",
                   "openedFileName=" + deep, "command=Open File"}));
}

}  // namespace
