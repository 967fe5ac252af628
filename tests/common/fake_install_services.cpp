/*
 * Stands in for the install step's services and its installing page, so a test can steer the
 * outcomes and read back what was asked. Requests are turned into short text lines in each fake's
 * own calls list, while progress and message loops only update counters. Failures come from public
 * fields that the test fills beforehand: sets of normalised file names for the services, a
 * countdown for the page. Restart renames are not simulated here but handed on to the files and
 * registry of the FakeSystemApi.
 */
#include "tests/common/fake_install_services.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/system_text.h"
#include "tests/common/fake_system_api.h"

namespace {

std::string bits(bool is64Bit) { return is64Bit ? "64" : "32"; }

}  // namespace

bool FakeInstallServices::IsFileProtected(bool, const std::string& fileName) {
  return protectedFiles.count(FakeSystemApi::Norm(fileName)) != 0;
}

void FakeInstallServices::RegisterServer(bool is64Bit, const std::string& fileName, bool quiet) {
  calls.push_back("register " + bits(is64Bit) + " " + fileName + (quiet ? " quiet" : ""));
  // The call is on record before this throws, so a failed registration still shows in calls. Norm
  // makes the lookup ignore case and the kind of slash.
  if (failingRegistrations.count(FakeSystemApi::Norm(fileName))) throw ESetupError("registering " + fileName + " failed");
}

void FakeInstallServices::RegisterTypeLibrary(bool is64Bit, const std::string& fileName) {
  calls.push_back("typelib " + bits(is64Bit) + " " + fileName);
  if (failingRegistrations.count(FakeSystemApi::Norm(fileName))) throw ESetupError("registering " + fileName + " failed");
}

bool FakeInstallServices::GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                                                std::span<const TPermissionEntry> entries) {
  calls.push_back("permission file " + std::string(redirectionOff ? "64 " : "32 ") + fileName + " " +
                  std::to_string(entries.size()));
  return !permissionsFail;
}

bool FakeInstallServices::GrantPermissionOnKey(TRegView view, uint32_t rootKey, const std::string& subkey,
                                               std::span<const TPermissionEntry> entries) {
  calls.push_back("permission key " + FakeSystemApi::RegName(view, rootKey, subkey) + " " +
                  std::to_string(entries.size()));
  return !permissionsFail;
}

TRestartRenameSystem FakeInstallServices::RestartRenames() {
  // The facets belong to system_, which is held by reference and so must outlive this object.
  return TRestartRenameSystem{system_.api().files, system_.api().registry, true, system_.systemFolder,
                              system_.sysWow64Folder};
}

void FakeInstallServices::DebugNotifyEntry(TInstallEntryKind kind, int32_t index) {
  calls.push_back("entry " + std::to_string(int(kind)) + " " + std::to_string(index));
}

void FakeInstallServices::DebugNotifyUninstaller(const std::string& uninstallerPath) {
  calls.push_back("uninstaller " + uninstallerPath);
}

void FakeInstallUi::SetStatus(const std::u16string& text) { calls.push_back("status " + Utf16ToUtf8(text)); }

void FakeInstallUi::SetFileName(const std::string& fileName) { calls.push_back("file " + fileName); }

void FakeInstallUi::SetProgress(uint32_t newPosition, uint32_t newMaximum) {
  position = newPosition;
  maximum = newMaximum;
}

void FakeInstallUi::ProcessMessages() {
  // The hook runs before the countdown, so it can set cancelAtMessageLoop to 1 and cancel this
  // very call. With 3, two calls pass and the third brings it to 0 and throws; at 0 the countdown
  // rests, so later calls pass again.
  messageLoops++;
  if (onMessageLoop) onMessageLoop();
  if (cancelAtMessageLoop != 0 && --cancelAtMessageLoop == 0) throw EAbort();
}

void FakeInstallUi::Wait(uint32_t milliseconds) {
  // No time passes; the total is only added up.
  waitedMilliseconds += milliseconds;
  calls.push_back("wait " + std::to_string(milliseconds));
}

void FakeInstallUi::ShowError(const std::exception& error) {
  errorsShown.push_back(error.what());
  calls.push_back(std::string("error ") + error.what());
}

void FakeInstallUi::SetTaskWindowsEnabled(bool enabled) { calls.push_back(enabled ? "windows on" : "windows off"); }

void FakeInstallUi::SetWizardHidden(bool hidden) { calls.push_back(hidden ? "wizard hidden" : "wizard shown"); }

void FakeInstallUi::BringToFront() { calls.push_back("front"); }
