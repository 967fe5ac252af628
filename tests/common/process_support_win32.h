// What only Windows children have: a start from a whole command line and the
// process handle.
#pragma once

#include <string>

#include "tests/common/process_support.h"

// A command line as CreateProcess takes it, quoted by the caller; throws
// std::runtime_error when it cannot start.
ChildProcess StartCommandLine(const std::string& commandLine, const ProcessOptions& options = {});
// The process HANDLE, for tests that wait on it or end it themselves.
void* ProcessHandle(const ChildProcess& child);
