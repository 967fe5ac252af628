// The program's one window: dialog template 102 with the movie control in
// place of item 1000, its own message loop (shortcuts first), painting of the
// bands and the icon, and the window side of the bridge.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "host/bridge/host_bridge.h"
#include "host/bridge/host_window.h"
#include "host/window/clipboard_services_win32.h"
#include "host/window/control_site_win32.h"
#include "host/window/conversion_services_win32.h"
#include "host/window/flash_movie_win32.h"
#include "host/window/shell_services_win32.h"
#include "host/window/window_system_win32.h"

class MainWindow : public HostWindow {
 public:
  explicit MainWindow(HINSTANCE instance);
  ~MainWindow() override;

  // Creates the window, runs it until the movie ends it and destroys it.
  // Returns the program's exit code.
  int Run(const std::string& commandLine);

  // HostWindow
  void SetTitle(const std::string& title) override;
  void PlaceMovie(const Box& box) override;
  ClientSize GetClientSize() override;
  WindowPlacement GetPlacement() override;
  void SetPlacement(const WindowPlacement& placement) override;
  bool IsMinimised() override;
  int SizingFrameWidth() override;
  int CaptionHeight() override;
  void EnterPopupStyle() override;
  void LeavePopupStyle() override;
  void AcceptDroppedFiles(bool accept) override;
  void EndWindow() override;

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool Initialise();
  bool PreTranslate(MSG& message);
  void Paint();
  void DropFiles(HDROP drop);
  void Fail(const std::string& text);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  std::string commandLine_;
  RECT movieItem_{};  // item 1000 of the template, dialog units
  CLSID movieClass_{};
  std::unique_ptr<ControlSite> site_;
  FlashMovie movie_;
  Win32System system_;
  Win32Clipboard clipboard_;
  Win32Shell shell_;
  Win32Conversion conversion_;
  HostBridge bridge_;
  bool ready_ = false;  // the bridge has been initialised
  bool ended_ = false;
  int exitCode_ = 0;
  LONG_PTR savedStyle_ = 0;
  WINDOWPLACEMENT savedPlacement_{};
};
