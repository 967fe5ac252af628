// The bridge's movie on the Shockwave Flash control: its dispatch interface,
// called by dispatch id, with texts converted to and from the ANSI code page.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <span>
#include <string>

#include "host/core/movie.h"
#include "host/window/control_settings_win32.h"

// The control's class and its event interface.
extern const CLSID kShockwaveFlashClass;
extern const IID kShockwaveFlashEvents;
constexpr DISPID kFSCommandEvent = 150;

// What the main window's template stores for its movie control: window mode,
// quality, script access and scale; no movie, that is set at start-up.
std::span<const StoredSetting> MovieControlSettings();

class FlashMovie : public Movie {
 public:
  // control may be null until the control exists; calls then do nothing.
  void Attach(IDispatch* control) { control_ = control; }

  void SetMoviePath(const std::string& path) override;
  void SetScaleMode(int mode) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  std::string GetVariable(const std::string& name) override;

 private:
  IDispatch* control_ = nullptr;
};
