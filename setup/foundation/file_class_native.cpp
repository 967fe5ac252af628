// The file class's fault hook, built natively only, so failure paths of file
// users run natively without touching a file.
#include "setup/foundation/errors.h"
#include "setup/foundation/file_fault_point.h"
#include "setup/foundation/file_faults.h"

namespace {
int faultCountdown = 0;
uint32_t faultCode = 0;
bool faultFired = false;
}  // namespace

void SetFileFaultInjection(int failingCall, uint32_t code) {
  faultCountdown = failingCall > 0 ? failingCall : 0;
  faultCode = code;
  faultFired = false;
}

bool FileFaultInjectionFired() { return faultFired; }

void FileFaultPoint() {
  if (faultCountdown == 0) return;
  if (--faultCountdown == 0) {
    faultFired = true;
    throw EFileError(faultCode);
  }
}
