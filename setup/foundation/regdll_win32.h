// Running the RegDLL program for one server and waiting for it. Windows only.
#pragma once

#include <string>

// Starts regDllProgram for one server and waits for it, dispatching messages,
// with the application's windows disabled. Raises what CheckRegDllResult
// raises for its result, or "REGDLL failed with exit code 0x%x" when the
// program did not finish.
void RegisterServerUsingRegDll(const std::string& regDllProgram, bool unregister, const std::string& fileName,
                               bool quiet);
