// Fakes of what the install step asks beyond the facets: the services (over
// a FakeSystemApi, so that restart renames land in its registry) and the
// installing page, both recording what they were asked in order.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup/install/install_services.h"
#include "setup/install/install_ui.h"

class FakeSystemApi;

class FakeInstallServices : public TInstallServices {
 public:
  explicit FakeInstallServices(FakeSystemApi& system) : system_(system) {}

  bool IsFileProtected(bool redirectionOff, const std::string& fileName) override;
  void RegisterServer(bool is64Bit, const std::string& fileName, bool quiet) override;
  void RegisterTypeLibrary(bool is64Bit, const std::string& fileName) override;
  bool GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                             std::span<const TPermissionEntry> entries) override;
  bool GrantPermissionOnKey(TRegView view, uint32_t rootKey, const std::string& subkey,
                            std::span<const TPermissionEntry> entries) override;
  TRestartRenameSystem RestartRenames() override;
  void DebugNotifyEntry(TInstallEntryKind kind, int32_t index) override;
  void DebugNotifyUninstaller(const std::string& uninstallerPath) override;

  std::set<std::string> protectedFiles;     // by FakeSystemApi::Norm
  std::set<std::string> failingRegistrations;  // by Norm: registering raises ESetupError
  bool permissionsFail = false;
  // "register 32 C:\app\x.dll quiet", "typelib 64 ...", "permission file ...",
  // "permission key ...", "entry 1 3", "uninstaller C:\...".
  std::vector<std::string> calls;

 private:
  FakeSystemApi& system_;
};

class FakeInstallUi : public TInstallUi {
 public:
  void SetStatus(const std::u16string& text) override;
  void SetFileName(const std::string& fileName) override;
  void SetProgress(uint32_t position, uint32_t maximum) override;
  void ProcessMessages() override;
  void Wait(uint32_t milliseconds) override;
  void ShowError(const std::exception& error) override;
  bool WizardVisible() override { return wizardVisible; }
  void SetTaskWindowsEnabled(bool enabled) override;
  void SetWizardHidden(bool hidden) override;
  void BringToFront() override;

  // The n-th ProcessMessages from now (1 = the next) raises EAbort, as a
  // confirmed cancel does; 0: never.
  uint64_t cancelAtMessageLoop = 0;
  uint64_t messageLoops = 0;
  // Runs at every ProcessMessages, before the cancel is looked at: a test's
  // look at the state between the steps.
  std::function<void()> onMessageLoop;
  bool wizardVisible = true;
  uint32_t waitedMilliseconds = 0;
  uint32_t position = 0, maximum = 0;
  std::vector<std::string> errorsShown;  // what() of each
  // "status <text>", "file <name>", "wait <ms>", "error <text>", "windows on|off", "wizard hidden|shown",
  // "front"; progress and message loops are not recorded, only kept.
  std::vector<std::string> calls;
};
