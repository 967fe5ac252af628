// Native builds only: POSIX errors as the Windows error codes the engine
// tests for, so platform-free callers behave as they would on Windows.
#pragma once

#include <cstdint>
#include <string>

uint32_t WindowsErrorFromErrno(int error);
// Windows tells a missing name (2) from a missing folder on the way to it (3).
uint32_t MissingNameError(const std::string& path);
