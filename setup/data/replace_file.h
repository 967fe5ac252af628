// Putting a finished file in place of another in one step: a move that fails
// leaves the file it was to replace as it was.
#pragma once

#include <cstdint>
#include <string>

// Moves from over to (a file that may exist); false with the last error set.
// A read-only file at `to` is not replaced on Windows.
bool ReplaceFileRedir(bool redirectionOff, const std::string& from, const std::string& to);

// Test-only: the next ReplaceFileRedir fails with code, touching neither file.
void FailNextFileReplace(uint32_t code);
