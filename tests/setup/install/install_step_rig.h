// One installation's context over the fake system, for the step's tests:
// the setup data, the constants, the fake services and installing page, and
// the log the step would create.
#pragma once

#include <memory>
#include <string>

#include "setup/data/setup_data.h"
#include "setup/install/constants.h"
#include "setup/install/install_context.h"
#include "setup/install/setup_uninstall_log.h"
#include "setup/install/system_lookups.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/fake_system_api.h"
#include "tests/setup/install/install_fakes.h"

struct InstallRig {
  InstallRig() {
    data.Header.AppId = "ZelkTestApp";
    data.Header.AppName = "Zelk Test App";
    data.Header.AppVersionedName = "Zelk Test App 1.0";
    data.Header.UninstallFilesDir = "{app}";
    data.Header.Options.Include(TSetupHeaderOption::CreateAppFolder);
    data.Header.Options.Include(TSetupHeaderOption::Uninstallable);
    data.Header.Options.Include(TSetupHeaderOption::UninstallRegKey);
    TConstantValues& v = constants.Values();
    v.AppDir = "C:\\Program Files\\Zelk Test";
    v.GroupName = "Zelk Test";
    v.IsAdmin = true;
    system.addDir("C:\\Program Files");
  }

  // The log as the step creates it, in the context.
  TSetupUninstallLog& makeLog() {
    TSetupUninstallLogIdentity identity;
    identity.AppId = data.Header.AppId;
    identity.AppName = data.Header.AppName;
    identity.InstallMode64Bit = constants.Values().Is64BitInstallMode;
    identity.UserIsAdmin = constants.Values().IsAdmin;
    log = std::make_unique<TSetupUninstallLog>(ui, identity);
    context.log = log.get();
    return *log;
  }

  FakeSystemApi system;
  SystemLookups lookups{system.api()};
  TSetupData data;
  TConstants constants{TConstantValues{}, lookups};
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TInstallContext context{data, constants, system.api(), services, ui};
  std::unique_ptr<TSetupUninstallLog> log;
};
