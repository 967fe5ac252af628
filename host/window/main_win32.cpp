// Tesvel.exe: the lecture editor's host. The window runs until the movie
// sends "Quit"; then the program ends.
#include <windows.h>
#include <ole2.h>

#include "host/window/main_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // In-place activation and the control's drag and drop need OLE, not just COM.
  if (FAILED(OleInitialize(nullptr))) return 1;
  int exitCode;
  {
    MainWindow window(instance);
    exitCode = window.Run(commandLine != nullptr ? commandLine : "");
  }
  OleUninitialize();
  return exitCode;
}
