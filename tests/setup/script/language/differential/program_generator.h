// Random programs in the part of the script language that Delphi shares, for
// comparing what our compiler and VM print with what Free Pascal prints. The
// same seed always gives the same program, on every platform.
#pragma once

#include <cstdint>
#include <string>

// A program's declarations and its `procedure Main;`, which writes its output
// with Log. It always terminates, and divides by zero only inside a handler
// that catches it.
std::string GenerateProgram(uint64_t seed);
