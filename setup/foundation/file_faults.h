// Test-only fault hook of the native file class: makes one chosen open, read
// or write fail, so failure paths of file users run natively. Not built for
// Windows.
#pragma once

#include <cstdint>

// The failingCall-th open, read, write or flush of any TFile from now on (1 = the
// next one) fails with `code` without touching the file; later calls work
// again. failingCall 0 turns the hook off.
void SetFileFaultInjection(int failingCall, uint32_t code);
// Whether the fault chosen last has struck.
bool FileFaultInjectionFired();
