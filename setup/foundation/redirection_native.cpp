// Native builds have no redirection switch: asking for redirection off fails
// the call with error 1, as on 32-bit Windows.
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/redirection.h"

void InitRedirectionSwitch() {}

bool RedirectionSwitchAvailable() { return false; }

TRedirectionScope::TRedirectionScope(bool redirectionOff) {
  if (!redirectionOff) return;
  failed_ = true;
  SetLastErrorCode(kErrorInvalidFunction);
}

TRedirectionScope::~TRedirectionScope() {
  // Nothing is ever switched here.
  (void)switched_;
  (void)oldValue_;
}
