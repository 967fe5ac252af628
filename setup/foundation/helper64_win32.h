// The engine's side of the 64-bit helper: starting and stopping the helper
// process, one call over its pipe, and the registrations and permission
// changes that go through it. Windows only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "setup/foundation/helper64.h"

// One helper process and its pipe. Start and stop log what they do; every
// failed call marks the helper broken, logs it and stops it.
class THelper {
 public:
  // programPath: the extracted 64-bit helper ("" when none was extracted).
  explicit THelper(std::string programPath);
  ~THelper();
  THelper(const THelper&) = delete;
  THelper& operator=(const THelper&) = delete;

  void Start();
  void Stop(bool pauseAfter);
  // One request and its response; the response is checked before it is
  // returned.
  THelperResponse Call(uint32_t command, std::span<const uint8_t> data, bool pumpMessages);
  // Starts or restarts the helper as needed (a ping tells whether it still
  // answers), then calls with message pumping.
  THelperResponse EnsureRunningCall(uint32_t command, std::span<const uint8_t> data);

  // Run while a call waits for its response, when pumping is allowed.
  void SetMessageCallback(std::function<void()> callback) { messageCallback_ = std::move(callback); }
  // Takes effect at the next start.
  void SetProgramPath(const std::string& programPath) { programPath_ = programPath; }
  bool Running() const { return process_ != nullptr; }
  uint32_t ProcessId() const { return processId_; }
  void* ProcessHandle() const { return process_; }  // for tests that end it

 private:
  std::string programPath_;
  void* pipe_ = nullptr;
  void* process_ = nullptr;
  uint32_t processId_ = 0;
  uint32_t sequence_ = 0;
  bool broken_ = false;
  std::function<void()> messageCallback_;
};

// The process-wide 64-bit helper path (set by the temporary working folder)
// and the engine's shared helper, used for type libraries and permissions.
void SetHelper64Program(const std::string& path);
const std::string& Helper64Program();
THelper& SharedHelper();
void StopSharedHelper(bool pauseAfter);

// Each server gets a fresh helper process, with the application's windows
// disabled and its messages dispatched while the helper works.
void HelperRegisterServer(bool unregister, const std::string& fileName, bool quiet);
void HelperRegisterTypeLibrary(bool unregister, const std::string& fileName);
// The helper's error code for the permission change (0: success).
uint32_t HelperGrantPermission(uint32_t objectType, const std::string& objectName, uint32_t inheritance,
                               std::span<const TPermissionEntry> entries);

// 64-bit Windows: a 32-bit process under WOW64, or a 64-bit process.
bool IsWin64();
