// The activity log "Tesvel.log" in the program folder: one line per entry,
// the local time as <hh:mm:ss> followed by the text.
#pragma once

#include <string>
#include <string_view>

#include "host/core/host_clock.h"
#include "host/core/host_files.h"

std::string ActivityLogLine(LocalTime time, std::string_view text);
// Appends one line; a log that cannot be opened or written is skipped.
void WriteLog(HostFiles& files, HostClock& clock, const std::string& programFolder, std::string_view text);
