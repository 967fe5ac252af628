// The engine's exception kinds. Each is a different outcome for the caller:
// an abort is silent and only logged, a setup error carries the text the user
// reads, a file error also carries the system error code behind it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Silent abort: the top-level handler logs "Got EAbort exception." and shows
// nothing.
struct EAbort : std::exception {
  const char* what() const noexcept override { return "EAbort"; }
};

// A failure whose text (UTF-8) is shown to the user as it is.
class ESetupError : public std::runtime_error {
 public:
  explicit ESetupError(const std::string& text) : std::runtime_error(text) {}
};

// A failed file operation: the system's message for the code, or
// "File I/O error %d" when the system has none.
class EFileError : public ESetupError {
 public:
  explicit EFileError(uint32_t code);
  EFileError(uint32_t code, const std::string& text) : ESetupError(text), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};
