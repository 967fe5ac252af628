// The process-wide log: time-stamped lines in a plain ANSI text file, and to a
// connected debugger. When neither is there, logging costs next to nothing.
// Single-threaded, like the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "setup/foundation/system_clock.h"
#include "setup/foundation/system_files.h"

#if defined(__MINGW32__)
#define ZELK_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define ZELK_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define ZELK_PRINTF_FORMAT(f, a)
#endif

// The log writes through the files facet it was opened with, which must
// outlive it (until CloseLog or the process's exit).
// Unless a log is open: opens a new "<prefix> Log <date> #<counter>.txt" in
// the temporary folder (or the given folder) and returns its path; "" when a
// log was open already. Failures other than "file exists" are raised.
std::string OpenNumberedLog(SystemFiles& files, const std::string& prefix);
std::string OpenNumberedLog(SystemFiles& files, const std::string& prefix, const std::string& folder);
// Unless a log is open: creates or empties the file. Failures are raised.
void OpenNamedLog(SystemFiles& files, const std::string& path);

void LogLine(std::string_view text);
void LogLineFmt(const char* format, ...) ZELK_PRINTF_FORMAT(1, 2);

// Logs "Log closed." and closes the file. Runs by itself at process exit once
// a log has been opened.
void CloseLog();
bool IsLogOpen();

// While set, every logged text goes to the sink too, with or without a file.
// An empty function disconnects it.
void SetLogDebuggerSink(std::function<void(std::string_view)> sink);

// The clock of time stamps and numbered names; an empty function restores the
// system's local time.
void SetLogClockForTest(std::function<LogTime()> clock);

// "<prefix> Log YYYY-MM-DD #NNN.txt", the counter with three digits or more.
std::string NumberedLogName(const std::string& prefix, const LogTime& date, unsigned counter);
