// The personalities of the Setup program. The registration program is whole.
// The uninstaller runs its start for real, so its switches, log, debugger
// connection and messages are in place; the work of the uninstaller and the
// installer is not there yet, and each says so in an error box instead of
// ending as if it had succeeded.
#include "setup/program/personalities.h"

#include <exception>
#include <string>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/command_line.h"
#include "setup/foundation/debug_connection_win32.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/exception_report.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr char kSetupVersionLine[] = "Setup version: Zelk Setup version 5.1.6";

void OpenUninstallLog(const UninstallSwitches& switches) {
  try {
    if (switches.logFileName.empty()) {
      OpenNumberedLog(RealSystemFiles(), "Uninstall");
    } else {
      OpenNamedLog(RealSystemFiles(), switches.logFileName);
    }
  } catch (const std::exception& e) {
    throw ESetupError(std::string("Error creating log file:\r\n\r\n") + e.what());
  }
}

void StartUninstaller() {
  SetApplicationTitle(u"Uninstall");
  ShowApplicationWindow();

  std::string uninstallerPath = ParamFromTail(0);
  UninstallSwitches switches = ParseUninstallSwitches(ProcessCommandLine());
  if (switches.secondPhase) uninstallerPath = switches.firstPhasePath;
  SetMessageBoxesSuppressed(switches.MessageBoxesSuppressible());

  if (switches.debugWnd != 0) ConnectDebugger(switches.debugWnd, true);
  if (switches.logging) OpenUninstallLog(switches);

  MessagesLocation messagesLocation = FindMessagesLocation(RealSystemFiles(), uninstallerPath);
  LogLine(kSetupVersionLine);
  LogLine("Original Uninstall EXE: " + uninstallerPath);
  LogLine("Uninstall DAT: " + PathChangeExt(uninstallerPath, ".dat", SystemLeadBytes()));
  if (messagesLocation.detached) LogLine("Detached uninstall MSG: " + messagesLocation.fileName);
  LogLine("Uninstall command line: " + std::string(CommandTail()));

  LoadMessagesAt(RealSystemFiles(), messagesLocation, ActiveMessages());
  LogLineFmt("Loaded messages from \"%s\" at offset %llu.", messagesLocation.fileName.c_str(),
             static_cast<unsigned long long>(messagesLocation.offset));
  SetApplicationTitle(ActiveMessages().Text(Msg::UninstallAppTitle));

  throw ESetupError("The uninstaller is not built yet.");
}

int RunUninstaller() {
  try {
    StartUninstaller();
  } catch (...) {
    ReportException(std::current_exception(), false);
  }
  DisconnectDebugger();
  return kUninstallerFailedExitCode;
}

void RunRegistrationProgram() { RunRestartRegistration(); }

int RunInstaller() {
  SetApplicationTitle(u"Setup");
  throw ESetupError("The installer is not built yet.");
}

}  // namespace

SetupPersonalities ProgramPersonalities() { return {RunUninstaller, RunRegistrationProgram, RunInstaller}; }
