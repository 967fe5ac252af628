// The installing page as the install step sees it: the status line, the
// current file name, the progress bar, and the window's message loop, which
// is where the user's cancel arrives. The wizard implements it; tests hand in
// a recording fake.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class TInstallUi {
 public:
  virtual ~TInstallUi() = default;
  virtual void SetStatus(const std::u16string& text) = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual void SetProgress(uint32_t position, uint32_t maximum) = 0;
  // Lets the windows process their messages; raises EAbort when the user
  // has cancelled meanwhile and confirmed it.
  virtual void ProcessMessages() = 0;
  // Waits while the windows keep answering (the one-second pauses between
  // retries of a file in use).
  virtual void Wait(uint32_t milliseconds) = 0;
  // Shows an error that does not stop the step (the driver's exception box).
  virtual void ShowError(const std::exception& error) = 0;
  virtual bool WizardVisible() = 0;
  // Around run entries: the other windows of the task are disabled, the
  // wizard may be hidden while an entry runs, and the application comes to
  // the front afterwards.
  virtual void SetTaskWindowsEnabled(bool enabled) = 0;
  virtual void SetWizardHidden(bool hidden) = 0;
  virtual void BringToFront() = 0;
};
