// Registering a 32-bit COM server through the RegDLL program: a separate
// process started once per server, so the server's code never runs inside
// the engine. The two sides share one 8216-byte block, guarded by a mutex.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr uint32_t kRegDllProtocol = 3;
inline constexpr uint32_t kRegDllBlockSize = 8216;
inline constexpr size_t kRegDllNameFieldSize = 4096;  // NUL-terminated, so 4095 characters at most
inline constexpr size_t kRegDllFileNameOffset = 24;
inline constexpr size_t kRegDllFolderOffset = kRegDllFileNameOffset + kRegDllNameFieldSize;
// The RegDLL program's exit code when it got through its protocol; anything
// else means it never finished (a crash, or a server that ended the process),
// so the value is one no ordinary exit or crash gives.
inline constexpr uint32_t kRegDllSuccessExitCode = 0x5A526411;

// What the RegDLL program writes into the status field.
inline constexpr uint32_t kRegDllStatusOleInitializeFailed = 1;
inline constexpr uint32_t kRegDllStatusLoadLibraryFailed = 2;
inline constexpr uint32_t kRegDllStatusGetProcAddressFailed = 3;
inline constexpr uint32_t kRegDllStatusEntryPointCalled = 4;

struct TRegDllRequest {
  bool unregister = false;
  bool quiet = false;
  std::string fileName;  // ANSI, full path
  std::string folder;    // the folder of fileName
};

// Zeroes the block and writes the request. A name of 4096 characters or more
// cannot be passed whole and raises EFileError(206) rather than registering a
// cut-off name.
void WriteRegDllRequest(std::span<uint8_t, kRegDllBlockSize> block, const TRegDllRequest& request);
// The RegDLL program's reading: nullopt for a block of another protocol or
// size, or a name field without its NUL.
std::optional<TRegDllRequest> ReadRegDllRequest(std::span<const uint8_t, kRegDllBlockSize> block);

void WriteRegDllResult(std::span<uint8_t, kRegDllBlockSize> block, uint32_t status, uint32_t errorCode);
struct TRegDllResult {
  uint32_t status = 0;
  uint32_t errorCode = 0;
};
TRegDllResult ReadRegDllResult(std::span<const uint8_t, kRegDllBlockSize> block);

// Raises the failure a result stands for (ErrorFunctionFailed with the
// function, the code and the system's text); returns for a called entry point
// that succeeded.
void CheckRegDllResult(const TRegDllResult& result, bool unregister);

// "_RegDLL.tmp <mapping> <mutex>", the handles in decimal.
std::string RegDllCommandLine(uint32_t mappingHandle, uint32_t mutexHandle);
// The RegDLL program's reading of its own command line (the tail after the
// program name): two decimal numbers separated by blanks.
bool ParseRegDllCommandTail(std::string_view tail, uint32_t& mappingHandle, uint32_t& mutexHandle);
