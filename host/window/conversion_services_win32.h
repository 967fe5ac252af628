// Converter workers, the hand-back of their ends and picture drawing on
// Win32: a thread per run, a message posted to the main window, and the
// system picture loader drawing onto a white 24-bit DIB section.
#pragma once

#include <windows.h>

#include <atomic>

#include "host/media/conversion_services.h"

// Posted to the main window: wParam the run id, lParam the exit code.
constexpr UINT kConverterEndedMessage = WM_APP + 31;

class Win32Conversion : public ConversionServices {
 public:
  // The window that receives hand-backs and whose screen sizes pictures;
  // null while there is none (hand-backs are then dropped).
  void Attach(HWND window) { window_.store(window); }

  bool StartWorker(std::function<void()> work) override;
  void HandBack(int runId, int exitCode) override;
  std::unique_ptr<RenderedPicture> RenderPicture(const std::string& path) override;

 private:
  std::atomic<HWND> window_{nullptr};
};
