// Which personality a start of the engine has (installer, uninstaller,
// registration program), the uninstaller's switches, and how a program file
// finds the messages that travel with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/foundation/command_line.h"
#include "setup/foundation/messages.h"

enum class SetupMode { Installer, Uninstaller, Registration };

// The 4-byte marker at offset 0x30 of the program file.
inline constexpr uint32_t kModeMarkerOffset = 0x30;
inline constexpr char kUninstallerMarker[] = "ZeUn";
inline constexpr char kRegistrationMarker[] = "ZeRS";

// Process exit codes fixed by the modes themselves (the installer's own come
// with its driver).
inline constexpr int kUninstallerFailedExitCode = 1;
inline constexpr int kUninstallerDoneExitCode = 0;
inline constexpr int kRegistrationExitCode = 0;
inline constexpr int kUnreadableProgramExitCode = 1;

// "/UNINSTMODE" or "/REGSVRMODE", whichever parameter comes first; none: no
// decision from the command line.
std::optional<SetupMode> ModeFromParams(const TCommandLine& commandLine);
SetupMode ModeFromMarker(const std::array<char, 4>& marker);
// Reads the marker from the program file; an unreadable file raises.
std::array<char, 4> ReadModeMarker(SystemFiles& files, const std::string& programPath);
// The whole decision: parameters first, then the marker of the program file.
SetupMode DecideSetupMode(SystemFiles& files, const TCommandLine& commandLine);

// Set once in uninstall mode; the script library and the constants ask it.
void SetIsUninstaller(bool value);
bool IsUninstaller();

struct UninstallSwitches {
  bool silent = false;
  bool verySilent = false;
  bool noRestart = false;
  bool suppressMsgBoxesGiven = false;
  bool logging = false;
  std::string logFileName;  // empty: a numbered log in the temp folder
  bool secondPhase = false;
  std::string firstPhasePath;
  uint32_t firstPhaseWnd = 0;
  uint32_t debugWnd = 0;

  // Boxes may be suppressed only in a silent run.
  bool MessageBoxesSuppressible() const { return suppressMsgBoxesGiven && (silent || verySilent); }
};

// Raises ESetupError when a window number does not convert.
UninstallSwitches ParseUninstallSwitches(const TCommandLine& commandLine);
// A window number as the first phase writes it: decimal, or hexadecimal after
// "$"; 32 bits at most, nothing else around it.
std::optional<uint32_t> ParseWindowNumber(std::string_view text);

// Where a program file's messages are: its own end when it carries the
// "ZMsg" trailer, else the ".msg" file beside it, at offset 0.
struct MessagesLocation {
  std::string fileName;
  uint64_t offset = 0;
  bool detached = false;
};
MessagesLocation FindMessagesLocation(SystemFiles& files, const std::string& programPath);
// Loads the messages found there, with the language options record; raises
// the missing-file or corrupted error of the messages module.
void LoadMessagesAt(SystemFiles& files, const MessagesLocation& location, Messages& messages);
// Both steps in one.
MessagesLocation LoadProgramMessages(SystemFiles& files, const std::string& programPath, Messages& messages);
