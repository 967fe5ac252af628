// The uninstall log an installation builds: it carries the installation's
// AppId, name, bitness and header flags, and shows what a rollback could not
// undo on the installing page's error box.
#pragma once

#include <cstdint>
#include <string>

#include "setup/uninstall/uninstall_log.h"

class TInstallUi;

struct TSetupUninstallLogIdentity {
  std::string AppId;    // expanded; the step has checked it
  std::string AppName;  // expanded
  bool InstallMode64Bit = false;
  bool UserIsAdmin = false;
  bool On64BitWindows = false;
  bool UninstallRestart = false;
  bool EnvironmentChanged = false;
};

class TSetupUninstallLog final : public TUninstallLog {
 public:
  TSetupUninstallLog(TInstallUi& ui, const TSetupUninstallLogIdentity& identity);

  // Shows the exception being handled; an abort is not shown.
  void ReportRecordError() override;

 private:
  TInstallUi& ui_;
};
