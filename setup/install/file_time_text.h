// File times as the install log writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "setup/foundation/system_clock.h"

// A file time (100-ns units since 1601) as calendar fields with
// milliseconds; nullopt where the system's conversion fails too (the high
// bit set).
struct TFileTimeFields {
  LogTime time;
  unsigned milliseconds = 0;
};
std::optional<TFileTimeFields> FileTimeFields(uint64_t fileTime);

// "YYYY-MM-DD hh:mm:ss.mmm" of a local file time, or "(invalid)".
std::string FileTimeLogText(uint64_t localFileTime);
