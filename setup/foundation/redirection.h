// The 64-bit file-system redirection switch. A 32-bit program on 64-bit
// Windows sees the 32-bit system folder; the 64-bit parts of an installation
// switch redirection off around single calls.
#pragma once

// Looks up the two kernel32 entry points once (and loads shell32 first, so
// later switching does not affect it). Safe to call more than once.
void InitRedirectionSwitch();
bool RedirectionSwitchAvailable();

// Switches redirection off for its lifetime when asked to, and back on when it
// ends, keeping the last error of the call made inside. When switching off is
// asked for and cannot be done, Failed() is true and the caller fails the call
// without making it: the last error is then 1 (ERROR_INVALID_FUNCTION) where
// the system has no switch, else the system's reason for refusing. A 64-bit
// process is never redirected, so there switching off always "succeeds".
class TRedirectionScope {
 public:
  explicit TRedirectionScope(bool redirectionOff);
  ~TRedirectionScope();
  TRedirectionScope(const TRedirectionScope&) = delete;
  TRedirectionScope& operator=(const TRedirectionScope&) = delete;
  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
  bool switched_ = false;
  void* oldValue_ = nullptr;
};
