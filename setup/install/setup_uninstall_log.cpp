// The installer's uninstall log.
#include "setup/install/setup_uninstall_log.h"

#include <exception>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/install/install_ui.h"

TSetupUninstallLog::TSetupUninstallLog(TInstallUi& ui, const TSetupUninstallLogIdentity& identity) : ui_(ui) {
  AppId = identity.AppId;
  AppName = identity.AppName;
  Uses64BitIdentifier = identity.InstallMode64Bit;
  Flags = UninstallLogFlagsForInstall(identity.UserIsAdmin, identity.On64BitWindows, identity.UninstallRestart,
                                      identity.EnvironmentChanged);
}

void TSetupUninstallLog::ReportRecordError() {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ui_.ShowError(error);
  } catch (...) {
    const ESetupError unknown("Unknown exception");
    ui_.ShowError(unknown);
  }
}
