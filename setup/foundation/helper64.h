// The 64-bit helper: a 64-bit program that registers 64-bit servers and type
// libraries and sets permissions on 64-bit objects for the 32-bit engine. The
// engine reaches it over a message-mode named pipe, one request and one
// response per call, and stops it between jobs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t kHelperProtocol = 104;

inline constexpr uint32_t kHelperCommandPing = 1;
inline constexpr uint32_t kHelperCommandGrantPermission = 2;
inline constexpr uint32_t kHelperCommandRegisterServer = 3;
inline constexpr uint32_t kHelperCommandRegisterTypeLibrary = 4;

inline constexpr size_t kHelperRequestHeaderSize = 12;   // sequence, command, data size
inline constexpr size_t kHelperResponseHeaderSize = 16;  // sequence, status, error code, data size
inline constexpr size_t kHelperResponseMaxData = 4;
inline constexpr size_t kHelperResponseBufferSize = kHelperResponseHeaderSize + kHelperResponseMaxData;
inline constexpr size_t kHelperGrantPermissionDataSize = 4748;
inline constexpr size_t kHelperRegisterServerDataSize = 8200;
inline constexpr size_t kHelperRegisterTypeLibraryDataSize = 8196;
inline constexpr size_t kHelperMaxRequestSize = kHelperRequestHeaderSize + kHelperRegisterServerDataSize;
inline constexpr size_t kHelperNameFieldSize = 4096;  // characters, NUL-terminated
inline constexpr size_t kMaxPermissionEntries = 32;

// The helper's status values of command 3.
inline constexpr uint32_t kHelperServerLoadLibraryFailed = 1;
inline constexpr uint32_t kHelperServerGetProcAddressFailed = 2;
inline constexpr uint32_t kHelperServerEntryPointCalled = 3;
inline constexpr uint32_t kHelperServerOleInitializeFailed = 4;
// ... and of command 4.
inline constexpr uint32_t kHelperTypeLibLoadFailed = 1;
inline constexpr uint32_t kHelperTypeLibRegisterCalled = 2;
inline constexpr uint32_t kHelperTypeLibGetLibAttrFailed = 3;
inline constexpr uint32_t kHelperTypeLibUnregisterCalled = 4;

// One permission: a SID of at most two sub-authorities and the access it gets.
// 20 bytes as stored: authority (6), sub-authority count (1), reserved (1),
// sub-authorities 0 and 1 (4 each), access mask (4).
struct TPermissionEntry {
  std::array<uint8_t, 6> authority{};
  uint8_t subAuthorityCount = 0;
  std::array<uint32_t, 2> subAuthorities{};
  uint32_t accessMask = 0;
};
inline constexpr size_t kPermissionEntrySize = 20;
std::array<uint8_t, kPermissionEntrySize> EncodePermissionEntry(const TPermissionEntry& entry);
TPermissionEntry DecodePermissionEntry(std::span<const uint8_t, kPermissionEntrySize> bytes);

// --- Messages ----------------------------------------------------------------

std::vector<uint8_t> BuildHelperRequest(uint32_t sequence, uint32_t command, std::span<const uint8_t> data);
struct THelperRequest {
  uint32_t sequence = 0;
  uint32_t command = 0;
  std::span<const uint8_t> data;  // within the message
};
// nullopt unless the message is exactly the header and its data.
std::optional<THelperRequest> ParseHelperRequest(std::span<const uint8_t> message);

std::vector<uint8_t> BuildHelperResponse(uint32_t sequence, uint32_t status, uint32_t errorCode,
                                         std::span<const uint8_t> data = {});
struct THelperResponse {
  uint32_t status = 0;
  uint32_t errorCode = 0;
  std::vector<uint8_t> data;
};
// Checks a received response: "Helper: Response message has wrong size",
// "Helper: Wrong sequence number", "Helper: Command did not execute".
THelperResponse CheckHelperResponse(std::span<const uint8_t> received, uint32_t expectedSequence);

// --- Command data --------------------------------------------------------------

struct THelperServerRequest {
  bool unregister = false;
  bool quiet = false;
  std::string fileName;  // ANSI
  std::string folder;
};
// Names of 4096 characters or more raise EFileError(206).
std::vector<uint8_t> BuildRegisterServerData(const THelperServerRequest& request);
std::optional<THelperServerRequest> ParseRegisterServerData(std::span<const uint8_t> data);

struct THelperTypeLibRequest {
  bool unregister = false;
  std::u16string fileName;
};
std::vector<uint8_t> BuildRegisterTypeLibraryData(const THelperTypeLibRequest& request);
std::optional<THelperTypeLibRequest> ParseRegisterTypeLibraryData(std::span<const uint8_t> data);

struct THelperPermissionRequest {
  uint32_t objectType = 0;   // 1 file object, 4 registry key
  uint32_t inheritance = 0;  // 0 none, 2 containers, 3 objects and containers
  std::string objectName;    // ANSI
  std::vector<TPermissionEntry> entries;  // 1 to 32
};
// An entry count outside 1-32 raises internal error "HelperGrantPermission:
// Invalid entry count".
std::vector<uint8_t> BuildGrantPermissionData(const THelperPermissionRequest& request);
std::optional<THelperPermissionRequest> ParseGrantPermissionData(std::span<const uint8_t> data);

// Raise the failure a response to command 3 or 4 stands for.
void CheckHelperServerResult(uint32_t status, uint32_t errorCode, bool unregister);
void CheckHelperTypeLibResult(uint32_t status, uint32_t errorCode, bool unregister);

// "\\.\pipe\ZelkSetup64BitHelper-%.8x-%.8x-%.8x-%.8x%.8x"
std::string HelperPipeName(uint32_t processId, uint32_t counter, uint32_t tickCount, uint32_t high, uint32_t low);
// "helper 104 0x<handle>"
std::string HelperCommandLine(uint64_t clientPipeHandle);
// The helper's reading of its command-line tail: the protocol number in
// decimal and the pipe handle in hexadecimal after "0x".
bool ParseHelperCommandTail(std::string_view tail, uint32_t& protocol, uint64_t& pipeHandle);
