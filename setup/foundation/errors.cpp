// File errors take their text from the system, with a fallback for codes the
// system has no message for.
#include "setup/foundation/errors.h"

#include "setup/foundation/system_text.h"

namespace {
std::string fileErrorText(uint32_t code) {
  std::string text = SystemErrorText(code);
  if (text.empty()) text = "File I/O error " + std::to_string(code);
  return text;
}
}  // namespace

EFileError::EFileError(uint32_t code) : ESetupError(fileErrorText(code)), code_(code) {}
