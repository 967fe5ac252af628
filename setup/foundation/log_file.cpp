// The log file: each line goes straight to the file through the file object,
// so a crash loses nothing already logged. A failing write ends logging to the
// file without disturbing the run being logged.
#include "setup/foundation/log_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/log_clock.h"
#include "setup/foundation/temp_files.h"

namespace {

// Continuation lines start under the text, after the 22-character time stamp.
constexpr std::string_view kContinuationIndent = "                      ";

struct LogState {
  std::unique_ptr<TFile> file;
  std::function<void(std::string_view)> debuggerSink;
  std::function<LogTime()> clock;
  bool closeAtExitRegistered = false;
};

// Never destroyed, so logging from other exit-time code finds it intact.
LogState& state() {
  static LogState* const s = new LogState;
  return *s;
}

LogTime now() {
  const LogState& s = state();
  return s.clock ? s.clock() : SystemLocalLogTime();
}

void writePiece(TFile& file, std::string_view piece) {
  constexpr size_t kMaxWrite = 0x40000000;
  while (!piece.empty()) {
    const size_t size = std::min(piece.size(), kMaxWrite);
    file.WriteBuffer(piece.data(), static_cast<uint32_t>(size));
    piece.remove_prefix(size);
  }
}

void writeLine(TFile& file, std::string_view text, const LogTime& t) {
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%.4u-%.2u-%.2u %.2u:%.2u:%.2u   ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  writePiece(file, stamp);
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    writePiece(file, text.substr(start, lf + 1 - start));
    writePiece(file, kContinuationIndent);
  }
  writePiece(file, text.substr(start));
  writePiece(file, "\r\n");
}

void adoptLogFile(std::unique_ptr<TFile> file) {
  LogState& s = state();
  s.file = std::move(file);
  if (!s.closeAtExitRegistered) {
    std::atexit([] { CloseLog(); });
    s.closeAtExitRegistered = true;
  }
  LogLine("Log opened.");
}

std::string formatText(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return format;  // the arguments cannot be formatted: keep what the line was about
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

std::string NumberedLogName(const std::string& prefix, const LogTime& date, unsigned counter) {
  char middle[64];
  std::snprintf(middle, sizeof middle, " Log %.4u-%.2u-%.2u #%.3u.txt", date.year, date.month, date.day,
                counter);
  return prefix + middle;
}

std::string OpenNumberedLog(SystemFiles& files, const std::string& prefix) {
  return OpenNumberedLog(files, prefix, GetTempDir());
}

std::string OpenNumberedLog(SystemFiles& files, const std::string& prefix, const std::string& folder) {
  if (IsLogOpen()) return "";
  const LogTime date = now();
  const std::string dir = AddPathSeparator(folder);
  for (unsigned counter = 1;; ++counter) {
    std::string path = dir + NumberedLogName(prefix, date, counter);
    if (files.GetAttributes(false, path) != kInvalidFileAttributes) continue;
    std::unique_ptr<TFile> file;
    try {
      file =
          std::make_unique<TFile>(files, path, FileCreateDisposition::CreateNew, FileAccess::Write, FileSharing::Read);
    } catch (const EFileError& e) {
      // Another process took the name between the test and the creation.
      if (e.code() == kErrorFileExists) continue;
      throw;
    }
    adoptLogFile(std::move(file));
    return path;
  }
}

void OpenNamedLog(SystemFiles& files, const std::string& path) {
  if (IsLogOpen()) return;
  adoptLogFile(
      std::make_unique<TFile>(files, path, FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::Read));
}

void LogLine(std::string_view text) {
  LogState& s = state();
  if (s.file) {
    try {
      writeLine(*s.file, text, now());
    } catch (...) {
      s.file.reset();
    }
  }
  if (s.debuggerSink) s.debuggerSink(text);
}

void LogLineFmt(const char* format, ...) {
  const LogState& s = state();
  if (!s.file && !s.debuggerSink) return;
  va_list args;
  va_start(args, format);
  const std::string text = formatText(format, args);
  va_end(args);
  LogLine(text);
}

void CloseLog() {
  LogState& s = state();
  if (!s.file) return;
  LogLine("Log closed.");
  s.file.reset();
}

bool IsLogOpen() { return state().file != nullptr; }

void SetLogDebuggerSink(std::function<void(std::string_view)> sink) { state().debuggerSink = std::move(sink); }

void SetLogClockForTest(std::function<LogTime()> clock) { state().clock = std::move(clock); }
