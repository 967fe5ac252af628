// A source file's last-write time as a setup stores it, so that the same tree
// gives the same setup and an installed file keeps the time of its source.
#pragma once

#include <cstdint>
#include <string>

// 100-ns units since 1601, UTC (the location's TimeStampInUTC). Raises
// ESetupError naming the file when its time cannot be read.
uint64_t SourceFileTime(const std::string& path);
