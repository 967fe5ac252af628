// The run's temporary working folder: a new "zs-?????.tmp" folder under the
// user's temporary folder whose "_zsetup" subfolder holds the registration
// helper programs, extracted from the running program's own resources.
#pragma once

#include <string>

inline constexpr char kRegDllResourceName[] = "REGDLL_EXE";
inline constexpr char kHelperAmd64ResourceName[] = "HELPER_EXE_AMD64";
inline constexpr char kHelperIa64ResourceName[] = "HELPER_EXE_IA64";

// Creates the folder and extracts the programs (the 64-bit helper only on
// x64 and Itanium processors, and only then is its path remembered). Raises
// LastErrorMessage with ErrorCreatingDir or CannotCreateTemp. Returns the
// folder, without a trailing backslash.
std::string CreateTempWorkingDir();
// Stops the 64-bit helper and removes the folder, retrying files still in use
// for up to 2 seconds; a folder left behind is logged, not raised.
void RemoveTempWorkingDir();

// "" while there is no working folder.
const std::string& TempWorkingDir();
// The extracted RegDLL program; raises an internal error when there is none.
std::string RegDllProgram();

// Writes a raw-data resource of the running program to a file; false with the
// last error set when the resource is missing or the file cannot be written.
bool ExtractResourceToFile(const char* resourceName, const std::string& fileName);
