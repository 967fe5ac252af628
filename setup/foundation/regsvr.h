// The list of registrations an installation had to put off until the next
// restart, and the registration program's walk through it. The engine's
// registration calls, which go through the RegDLL program, the 64-bit helper
// or in process, are regsvr_win32.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- The restart registration list ------------------------------------------

inline constexpr char kRestartRegListHeader[] = "* List of files to be registered on the next reboot. DO NOT EDIT! *";
inline constexpr char kRestartRegKindServer32 = 's';
inline constexpr char kRestartRegKindTypeLib32 = 't';
inline constexpr char kRestartRegKindServer64 = 'S';
inline constexpr char kRestartRegKindTypeLib64 = 'T';

// "[" kind ("q" or ".") "]" file.
std::string RestartRegListLine(char kind, bool noErrorMessages, const std::string& fileName);
// The whole list file: the header line, an empty line, then the entries.
struct TRestartRegEntry {
  char kind = 0;
  bool noErrorMessages = false;  // "q": report no errors
  std::string fileName;
};
void WriteRestartRegList(const std::function<void(std::string_view line)>& writeLine,
                         const std::vector<TRestartRegEntry>& entries);
// A line longer than 4 characters with "[" first and "]" fourth; anything
// else (the header, the empty line, damage) is not an entry. The kind is not
// checked here.
std::optional<TRestartRegEntry> ParseRestartRegListLine(std::string_view line);

// What the registration program does with each entry, handed in so that the
// walk through the list runs anywhere.
struct TRestartRegActions {
  std::function<void(bool is64Bit, const std::string& fileName, bool quiet)> registerServer;
  std::function<void(bool is64Bit, const std::string& fileName)> registerTypeLibrary;
  // A failure that is not quiet: the file and the error text (UTF-8).
  std::function<void(const std::string& fileName, const std::string& errorText)> warn;
};
// Registers every entry of the list in order. An entry is quiet when it says
// "q", or when the list was written by an administrator ("/REG") and the
// user running it now is not one. A failure is warned about unless quiet, and
// the walk goes on; unknown kinds are passed over.
void ProcessRestartRegList(const std::function<bool(std::string& line)>& nextLine, bool adminEntry,
                           bool userIsAdmin, const TRestartRegActions& actions);

// The warning's text: the file, CR LF CR LF, ErrorRegisterServer with the error.
std::u16string RestartRegWarningText(const std::string& fileName, const std::string& errorText);

// The registration program's own names after a run: "zsRS-%.3u.tmp", and
// whether a found name is one of them (the prefix in any case, three
// characters, ".tmp" in any case).
std::string RestartRegRenamedName(unsigned number);
bool IsRestartRegRenamedName(std::string_view name);
