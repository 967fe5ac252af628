// Server and type-library registration as the engine calls it (32-bit
// servers through the RegDLL program, 64-bit ones and 64-bit type libraries
// through the 64-bit helper, 32-bit type libraries in process), and the
// registration program's whole run. Windows only.
#pragma once

#include <string>

// 32-bit servers go to the RegDLL program extracted into the temporary
// working folder, 64-bit ones to the 64-bit helper. The path is expanded.
void RegisterComServer(bool is64Bit, bool unregister, const std::string& fileName, bool quiet);
// 64-bit type libraries go to the 64-bit helper; 32-bit ones are registered
// in process.
void RegisterTypeLibraryFile(bool is64Bit, bool unregister, const std::string& fileName);
void RegisterTypeLibrary32(bool unregister, const std::string& fileName);

// The registration mode's whole run: "/REG" or "/REGU", the named mutex, the
// list and messages beside the program, and the program's own removal.
void RunRestartRegistration();
