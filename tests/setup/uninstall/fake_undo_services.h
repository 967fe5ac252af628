// The reverse run's services for tests over the fake system: unregistrations
// and restart deletions are recorded in the system's calls, in order with
// everything else, and can be made to fail.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/uninstall/undo.h"
#include "tests/common/fake_system_api.h"

// Answers the reverse run's service requests without touching the machine. Successful requests go
// into the call log of the FakeSystemApi given at construction, so a test can check their place
// among the file and registry calls. Tests set the public fields before the run to choose the
// environment and the failures.
class FakeUndoServices : public TUndoServices {
 public:
  explicit FakeUndoServices(FakeSystemApi& system) : system_(system) {}

  bool isNT = true;
  std::vector<std::string> protectedFolders{"C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files"};
  std::set<std::string> failingUnregistrations;  // Norm'd files
  bool scheduleFails = false;
  std::vector<std::string> restartDeletes;
  std::vector<std::string> restartDeletedFolders;

  bool IsNT() override { return isNT; }
  std::vector<std::string> ProtectedFolders() override { return protectedFolders; }
  void UnregisterComServer(bool is64Bit, const std::string& file) override {
    // Logged before the failure check, so an unregistration that throws still appears in the log.
    system_.calls.push_back(std::string("unregister-server") + (is64Bit ? "64 " : " ") + FakeSystemApi::Norm(file));
    if (failingUnregistrations.count(FakeSystemApi::Norm(file)) != 0) {
      throw ESetupError("DllUnregisterServer failed; code 0x80004005.");
    }
  }
  void UnregisterTypeLibrary(bool is64Bit, const std::string& file) override {
    system_.calls.push_back(std::string("unregister-typelib") + (is64Bit ? "64 " : " ") + FakeSystemApi::Norm(file));
    if (failingUnregistrations.count(FakeSystemApi::Norm(file)) != 0) {
      throw ESetupError("UnRegisterTypeLib failed; code 0x80004005.");
    }
  }
  void ScheduleRestartDelete(bool, const std::string& path) override {
    // A refused request leaves no record. Here the failure is an exception, while the folder
    // variant below returns an error code.
    if (scheduleFails) throw ESetupError("MoveFileEx failed; code 5.");
    restartDeletes.push_back(FakeSystemApi::Norm(path));
    system_.calls.push_back("restart-delete " + FakeSystemApi::Norm(path));
  }
  uint32_t ScheduleRestartDeleteFolder(bool, const std::string& dir) override {
    if (scheduleFails) return kErrorAccessDenied;
    restartDeletedFolders.push_back(FakeSystemApi::Norm(dir));
    system_.calls.push_back("restart-rmdir " + FakeSystemApi::Norm(dir));
    return 0;
  }

 private:
  // Not owned; the fake system must outlive this object.
  FakeSystemApi& system_;
};
