// Appending to the activity log. Failures are dropped on purpose: the log must
// never stop the command that writes it.
#include "host/bridge/activity_log.h"

#include <cstdio>

#include "host/core/program_folders.h"

std::string ActivityLogLine(LocalTime time, std::string_view text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "<%02d:%02d:%02d>", time.hour, time.minute, time.second);
  std::string line = stamp;
  line.append(text);
  line.append("\r\n");
  return line;
}

void WriteLog(HostFiles& files, HostClock& clock, const std::string& programFolder, std::string_view text) {
  std::unique_ptr<OutputFile> file =
      files.OpenOutput(ActivityLogPath(programFolder), OutputMode::kAppend);
  if (!file) return;
  // One write, so a line is never split by a failure halfway.
  if (file->Write(ActivityLogLine(clock.Now(), text))) file->Close();
}
