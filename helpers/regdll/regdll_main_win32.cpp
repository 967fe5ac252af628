// The RegDLL program: registers or unregisters one 32-bit COM server for the
// engine, in a process of its own, as the shared block asks, and writes the
// outcome back into the block.
#include <windows.h>
#include <ole2.h>

#include <span>

#include "setup/foundation/command_line.h"
#include "setup/foundation/regdll.h"

namespace {

// Exit codes for a run that could not even read its request; the engine
// reports any of them as the program having failed.
constexpr int kBadCommandLine = 1;
constexpr int kMutexWaitFailed = 2;
constexpr int kMapViewFailed = 3;
constexpr int kBadBlock = 4;

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

void registerServer(const TRegDllRequest& request, std::span<uint8_t, kRegDllBlockSize> block) {
  // Quiet: no system box about a missing dependency or drive may wait for a
  // user who is not told about failures at all.
  if (request.quiet) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const HRESULT init = OleInitialize(nullptr);
  if (FAILED(init)) {
    WriteRegDllResult(block, kRegDllStatusOleInitializeFailed, static_cast<uint32_t>(init));
    return;
  }
  // The server's own folder is current while it loads and runs, so files it
  // names relative to itself are found.
  if (!request.folder.empty()) SetCurrentDirectoryA(request.folder.c_str());
  HMODULE server = LoadLibraryExA(request.fileName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!server) {
    WriteRegDllResult(block, kRegDllStatusLoadLibraryFailed, GetLastError());
  } else {
    const char* name = request.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(server, name)));
    if (!entry) {
      WriteRegDllResult(block, kRegDllStatusGetProcAddressFailed, GetLastError());
    } else {
      WriteRegDllResult(block, kRegDllStatusEntryPointCalled, static_cast<uint32_t>(entry()));
    }
    FreeLibrary(server);
  }
  OleUninitialize();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  uint32_t mappingNumber = 0, mutexNumber = 0;
  if (!ParseRegDllCommandTail(CommandTail(GetCommandLineA()), mappingNumber, mutexNumber)) return kBadCommandLine;
  HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(mappingNumber));
  HANDLE mutex = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(mutexNumber));

  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return kMutexWaitFailed;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kRegDllBlockSize);
  if (!view) {
    ReleaseMutex(mutex);
    return kMapViewFailed;
  }
  std::span<uint8_t, kRegDllBlockSize> block(static_cast<uint8_t*>(view), kRegDllBlockSize);
  int exitCode = static_cast<int>(kRegDllSuccessExitCode);
  if (auto request = ReadRegDllRequest(block)) {
    registerServer(*request, block);
  } else {
    exitCode = kBadBlock;
  }
  UnmapViewOfFile(view);
  ReleaseMutex(mutex);
  return exitCode;
}
