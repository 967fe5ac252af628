// Media folders and stamped names of generated media files.
#include "host/media/media_names.h"

#include <cstdio>

#include "host/core/path_text.h"
#include "host/core/shared_file_operations.h"

namespace {

// A name is tried for at most this many seconds past the clock: enough for
// any burst of pastes or conversions, and a bound when something other than
// a file makes every name look taken.
constexpr int kStampsTried = 3600;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

LocalDateTime NextSecond(LocalDateTime t) {
  if (++t.second < 60) return t;
  t.second = 0;
  if (++t.minute < 60) return t;
  t.minute = 0;
  if (++t.hour < 24) return t;
  t.hour = 0;
  if (++t.day <= DaysInMonth(t.year, t.month)) return t;
  t.day = 1;
  if (++t.month <= 12) return t;
  t.month = 1;
  ++t.year;
  return t;
}

std::string MediaFolderOf(const std::string& documentPath, const std::string& temporaryFolder) {
  if (documentPath.empty()) return temporaryFolder;
  std::string folder(FolderPart(documentPath));
  std::string_view fileName = NamePart(documentPath);
  // A document name without a dot is its own name, unlike a source's.
  std::string name(fileName.substr(0, LastDot(fileName)));
  if (EqualsIgnoringCase(name, "Scenario")) return folder + "Data";
  return folder + name + " files";
}

std::string MediaSourceName(const std::string& sourcePath) {
  std::string_view fileName = NamePart(sourcePath);
  size_t dot = LastDot(fileName);
  return dot == std::string::npos ? std::string() : std::string(fileName.substr(0, dot));
}

std::string GeneratedMediaName(const std::string& prefix, const std::string& name,
                               const std::string& extension, const LocalDateTime& when) {
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", when.year % 100, when.month, when.day,
                when.hour, when.minute, when.second);
  return prefix + "_" + name + "_" + stamp + "." + extension;
}

std::string MediaNaming::NewFileName(const std::string& prefix, const std::string& name,
                                     const std::string& extension) {
  std::string document = movie_.GetVariable("currentFile");
  std::string folder;
  if (document.empty()) {
    folder = WithBackslash(temporaryFolder_);
  } else {
    folder = MediaFolderOf(document, temporaryFolder_);
    {
      CurrentFolderGuard keep(files_);
      if (!files_.SetCurrentFolder(folder)) files_.CreateFolder(folder);
    }
    folder += '\\';
  }
  mediaCreated_ = true;
  // Two pastes, or two conversions of one source, within a second would get
  // one name, and the second file would replace the first while the lecture
  // still uses it. A later second's stamp keeps the name one the clean-up
  // knows as generated. A converter creates its target only some time after
  // the name is handed out, so names handed out count as taken too.
  auto taken = [&](const std::string& candidate) {
    return files_.KindOf(candidate) != PathKind::kMissing || handedOut_.count(candidate) > 0;
  };
  LocalDateTime stamp = clock_.LocalDateAndTime();
  std::string path = folder + GeneratedMediaName(prefix, name, extension, stamp);
  for (int tried = 1; tried < kStampsTried && taken(path); ++tried) {
    stamp = NextSecond(stamp);
    path = folder + GeneratedMediaName(prefix, name, extension, stamp);
  }
  handedOut_.insert(path);
  return path;
}
