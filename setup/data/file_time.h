// File times for extracted files: setting a file's last-write time and turning
// a stored local time into UTC. Times are 100-ns units since 1601.
#pragma once

#include <cstdint>
#include <string>

// False when the file cannot be opened or its time cannot be set.
bool SetFileLastWriteTimeRedir(bool redirectionOff, const std::string& fileName, uint64_t fileTime);
uint64_t LocalFileTimeToUtc(uint64_t localTime);
