// The 64-bit helper: answers the engine's requests on the pipe end it
// inherited until the engine closes the pipe. Each request is one message
// and gets one response message.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <vector>

#include "setup/foundation/command_line.h"
#include "setup/foundation/helper64.h"
#include "setup/foundation/permissions_win32.h"

namespace {

constexpr int kBadCommandLine = 1;
constexpr int kPipeFailed = 2;

struct TOutcome {
  uint32_t status = 0;  // 0: the command did not run
  uint32_t errorCode = 0;
};

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

bool g_oleInitialized = false;

TOutcome registerServer(const THelperServerRequest& request) {
  if (request.quiet) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (!g_oleInitialized) {
    const HRESULT init = OleInitialize(nullptr);
    if (FAILED(init)) return {kHelperServerOleInitializeFailed, static_cast<uint32_t>(init)};
    g_oleInitialized = true;
  }
  if (!request.folder.empty()) SetCurrentDirectoryA(request.folder.c_str());
  HMODULE server = LoadLibraryExA(request.fileName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!server) return {kHelperServerLoadLibraryFailed, GetLastError()};
  const char* name = request.unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(server, name)));
  TOutcome outcome;
  if (!entry) {
    outcome = {kHelperServerGetProcAddressFailed, GetLastError()};
  } else {
    outcome = {kHelperServerEntryPointCalled, static_cast<uint32_t>(entry())};
  }
  FreeLibrary(server);
  return outcome;
}

TOutcome registerTypeLibrary(THelperTypeLibRequest& request) {
  wchar_t* path = reinterpret_cast<wchar_t*>(request.fileName.data());
  ITypeLib* lib = nullptr;
  HRESULT result = LoadTypeLib(path, &lib);
  if (FAILED(result)) return {kHelperTypeLibLoadFailed, static_cast<uint32_t>(result)};
  TOutcome outcome;
  if (!request.unregister) {
    outcome = {kHelperTypeLibRegisterCalled, static_cast<uint32_t>(RegisterTypeLib(lib, path, nullptr))};
  } else {
    TLIBATTR* attributes = nullptr;
    result = lib->GetLibAttr(&attributes);
    if (FAILED(result)) {
      outcome = {kHelperTypeLibGetLibAttrFailed, static_cast<uint32_t>(result)};
    } else {
      result = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                 attributes->lcid, attributes->syskind);
      lib->ReleaseTLibAttr(attributes);
      outcome = {kHelperTypeLibUnregisterCalled, static_cast<uint32_t>(result)};
    }
  }
  lib->Release();
  return outcome;
}

TOutcome run(const THelperRequest& request) {
  switch (request.command) {
    case kHelperCommandPing:
      return {1, 0};
    case kHelperCommandGrantPermission:
      if (auto permission = ParseGrantPermissionData(request.data)) {
        return {1, SetObjectPermissions(permission->objectType, permission->objectName, permission->inheritance,
                                        permission->entries)};
      }
      return {};
    case kHelperCommandRegisterServer:
      if (auto server = ParseRegisterServerData(request.data)) return registerServer(*server);
      return {};
    case kHelperCommandRegisterTypeLibrary:
      if (auto typeLib = ParseRegisterTypeLibraryData(request.data)) return registerTypeLibrary(*typeLib);
      return {};
    default:
      return {};
  }
}

// One whole message; one larger than any request is read to its end and
// answered as a command that did not run.
bool readMessage(HANDLE pipe, std::vector<uint8_t>& message, bool& tooLarge) {
  message.resize(kHelperMaxRequestSize);
  tooLarge = false;
  DWORD got = 0;
  if (ReadFile(pipe, message.data(), static_cast<DWORD>(message.size()), &got, nullptr)) {
    message.resize(got);
    return true;
  }
  if (GetLastError() != ERROR_MORE_DATA) return false;
  tooLarge = true;
  uint8_t rest[4096];
  for (;;) {
    if (ReadFile(pipe, rest, sizeof rest, &got, nullptr)) return true;
    if (GetLastError() != ERROR_MORE_DATA) return false;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  uint32_t protocol = 0;
  uint64_t handle = 0;
  if (!ParseHelperCommandTail(CommandTail(GetCommandLineA()), protocol, handle) || protocol != kHelperProtocol) {
    return kBadCommandLine;
  }
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  std::vector<uint8_t> message;
  for (;;) {
    bool tooLarge = false;
    if (!readMessage(pipe, message, tooLarge)) {
      // The engine closing its end is the normal way to be told to stop.
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? 0 : kPipeFailed;
    }
    uint32_t sequence = 0;
    if (message.size() >= 4) {
      sequence = uint32_t(message[0]) | uint32_t(message[1]) << 8 | uint32_t(message[2]) << 16 |
                 uint32_t(message[3]) << 24;
    }
    TOutcome outcome;
    if (!tooLarge) {
      if (auto request = ParseHelperRequest(message)) outcome = run(*request);
    }
    const std::vector<uint8_t> response = BuildHelperResponse(sequence, outcome.status, outcome.errorCode);
    DWORD written = 0;
    if (!WriteFile(pipe, response.data(), static_cast<DWORD>(response.size()), &written, nullptr)) {
      return kPipeFailed;
    }
  }
}
