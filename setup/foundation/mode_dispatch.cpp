// The mode decision, the uninstaller's switch table and the lookup of a
// program file's messages. The file reads go through TFile, so a missing or
// short program file raises the same file errors as everywhere else.
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/number_text.h"

#include <cstring>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

bool g_isUninstaller = false;

bool MarkerIs(const std::array<char, 4>& marker, const char (&value)[5]) {
  return std::memcmp(marker.data(), value, 4) == 0;
}

[[noreturn]] void RaiseInvalidNumber(const std::string& text) {
  throw ESetupError("'" + Utf16ToUtf8(AnsiToUtf16(text)) + "' is not a valid integer value");
}

uint32_t WindowNumberOrRaise(const std::string& text) {
  std::optional<uint32_t> number = ParseWindowNumber(text);
  if (!number) RaiseInvalidNumber(text);
  return *number;
}

}  // namespace

std::optional<SetupMode> ModeFromParams(const TCommandLine& commandLine) {
  int count = commandLine.ParamCount();
  for (int i = 1; i <= count; ++i) {
    std::string param = commandLine.Param(i);
    if (IsSwitch(param, "/UNINSTMODE")) return SetupMode::Uninstaller;
    if (IsSwitch(param, "/REGSVRMODE")) return SetupMode::Registration;
  }
  return std::nullopt;
}

SetupMode ModeFromMarker(const std::array<char, 4>& marker) {
  if (MarkerIs(marker, kRegistrationMarker)) return SetupMode::Registration;
  if (MarkerIs(marker, kUninstallerMarker)) return SetupMode::Uninstaller;
  return SetupMode::Installer;
}

std::array<char, 4> ReadModeMarker(SystemFiles& files, const std::string& programPath) {
  TFile file(files, programPath, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  file.Seek(kModeMarkerOffset);
  std::array<char, 4> marker{};
  file.ReadBuffer(marker.data(), static_cast<uint32_t>(marker.size()));
  return marker;
}

SetupMode DecideSetupMode(SystemFiles& files, const TCommandLine& commandLine) {
  if (std::optional<SetupMode> mode = ModeFromParams(commandLine)) return *mode;
  return ModeFromMarker(ReadModeMarker(files, commandLine.ProgramPath()));
}

void SetIsUninstaller(bool value) { g_isUninstaller = value; }

bool IsUninstaller() { return g_isUninstaller; }

std::optional<uint32_t> ParseWindowNumber(std::string_view text) {
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  const std::optional<uint64_t> value = ParseDigits(text, hex ? 16 : 10, UINT32_MAX);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

UninstallSwitches ParseUninstallSwitches(const TCommandLine& commandLine) {
  UninstallSwitches switches;
  int count = commandLine.ParamCount();
  for (int i = 1; i <= count; ++i) {
    std::string param = commandLine.Param(i);
    if (IsSwitch(param, "/Log")) {
      switches.logging = true;
      switches.logFileName.clear();
    } else if (std::optional<std::string> name = SwitchValue(param, "/Log=")) {
      switches.logging = true;
      switches.logFileName = *name;
    } else if (std::optional<std::string> path = SwitchValue(param, "/SECONDPHASE=")) {
      switches.secondPhase = true;
      switches.firstPhasePath = *path;
    } else if (std::optional<std::string> wnd = SwitchValue(param, "/FIRSTPHASEWND=")) {
      switches.firstPhaseWnd = WindowNumberOrRaise(*wnd);
    } else if (IsSwitch(param, "/SILENT")) {
      switches.silent = true;
    } else if (IsSwitch(param, "/VERYSILENT")) {
      switches.verySilent = true;
    } else if (IsSwitch(param, "/NoRestart")) {
      switches.noRestart = true;
    } else if (IsSwitch(param, "/SuppressMsgBoxes")) {
      switches.suppressMsgBoxesGiven = true;
    } else if (std::optional<std::string> debugWnd = SwitchValue(param, "/DEBUGWND=")) {
      switches.debugWnd = WindowNumberOrRaise(*debugWnd);
    }
  }
  return switches;
}

MessagesLocation FindMessagesLocation(SystemFiles& files, const std::string& programPath) {
  if (std::optional<uint32_t> offset = FindMessagesTrailer(files, programPath)) {
    return MessagesLocation{programPath, *offset, false};
  }
  return MessagesLocation{PathChangeExt(programPath, ".msg", SystemLeadBytes()), 0, true};
}

void LoadMessagesAt(SystemFiles& files, const MessagesLocation& location, Messages& messages) {
  messages.LoadMessagesBlock(files, location.fileName, location.offset, true);
}

MessagesLocation LoadProgramMessages(SystemFiles& files, const std::string& programPath, Messages& messages) {
  MessagesLocation location = FindMessagesLocation(files, programPath);
  LoadMessagesAt(files, location, messages);
  return location;
}
