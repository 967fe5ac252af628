// The hosted editor movie as the host uses it: the few members of the Flash
// control that the program touches. All text is 8-bit ANSI, as the control
// carries it; the control's FSCommand event arrives as HostBridge::OnFSCommand.
#pragma once

#include <string>

class Movie {
 public:
  virtual ~Movie() = default;
  virtual void SetMoviePath(const std::string& path) = 0;  // property Movie (dispid 102)
  virtual void SetScaleMode(int mode) = 0;                 // property ScaleMode (dispid 120)
  virtual void SetVariable(const std::string& name, const std::string& value) = 0;  // 151
  virtual std::string GetVariable(const std::string& name) = 0;                     // 152
};

// ScaleMode values the host uses.
constexpr int kScaleShowAll = 0;
constexpr int kScaleExactFit = 2;
