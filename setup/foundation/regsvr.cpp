// The restart registration list and the registration program's walk through
// it, free of the platform: the program hands in what registering and warning
// mean.
#include "setup/foundation/regsvr.h"

#include <cstdio>
#include <exception>

#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr char kRenamedPrefix[] = "zsRS-";

}  // namespace

std::string RestartRegListLine(char kind, bool noErrorMessages, const std::string& fileName) {
  std::string line = "[";
  line += kind;
  line += noErrorMessages ? 'q' : '.';
  line += ']';
  line += fileName;
  return line;
}

void WriteRestartRegList(const std::function<void(std::string_view line)>& writeLine,
                         const std::vector<TRestartRegEntry>& entries) {
  writeLine(kRestartRegListHeader);
  writeLine("");
  for (const auto& entry : entries) writeLine(RestartRegListLine(entry.kind, entry.noErrorMessages, entry.fileName));
}

std::optional<TRestartRegEntry> ParseRestartRegListLine(std::string_view line) {
  if (line.size() <= 4 || line[0] != '[' || line[3] != ']') return std::nullopt;
  return TRestartRegEntry{line[1], line[2] == 'q', std::string(line.substr(4))};
}

std::u16string RestartRegWarningText(const std::string& fileName, const std::string& errorText) {
  const std::u16string error = Utf8ToUtf16(errorText);
  return AnsiToUtf16(fileName) + u"\r\n\r\n" +
         FormatMessageString(ActiveMessages().Text(Msg::ErrorRegisterServer), std::span(&error, 1));
}

void ProcessRestartRegList(const std::function<bool(std::string& line)>& nextLine, bool adminEntry,
                           bool userIsAdmin, const TRestartRegActions& actions) {
  std::string line;
  while (nextLine(line)) {
    auto entry = ParseRestartRegListLine(line);
    if (!entry) continue;
    // An entry an administrator left is one the user now running may not be
    // able to register; such failures are expected and not shown.
    const bool quiet = entry->noErrorMessages || (adminEntry && !userIsAdmin);
    try {
      switch (entry->kind) {
        case kRestartRegKindServer64:
          actions.registerServer(true, entry->fileName, quiet);
          break;
        case kRestartRegKindServer32:
          actions.registerServer(false, entry->fileName, quiet);
          break;
        case kRestartRegKindTypeLib64:
          actions.registerTypeLibrary(true, entry->fileName);
          break;
        case kRestartRegKindTypeLib32:
          actions.registerTypeLibrary(false, entry->fileName);
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      if (!quiet) actions.warn(entry->fileName, e.what());
    }
  }
}

std::string RestartRegRenamedName(unsigned number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%.3u.tmp", kRenamedPrefix, number);
  return name;
}

bool IsRestartRegRenamedName(std::string_view name) {
  // Exactly the shape the program gives itself: a long name that only matches
  // the search pattern through its short form is somebody else's file.
  return name.size() == 12 && StartsWithTextAscii(name, kRenamedPrefix) && EndsWithTextAscii(name, ".tmp");
}
