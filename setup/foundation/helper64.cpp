// The 64-bit helper's messages and command data as they travel over the pipe
// (little-endian), and what the engine makes of the helper's answers. Shared
// by the engine and the helper program.
#include "setup/foundation/helper64.h"

#include <cstdio>
#include <cstring>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr uint32_t kTrue = 0xFFFFFFFF;
constexpr uint32_t kErrorFilenameExcedRange = 206;
constexpr size_t kPermissionNameOffset = 12;
constexpr size_t kPermissionEntriesOffset = kPermissionNameOffset + kHelperNameFieldSize;

void writeAnsiName(uint8_t* field, const std::string& name) {
  if (name.size() >= kHelperNameFieldSize || name.find('\0') != std::string::npos) {
    throw EFileError(kErrorFilenameExcedRange);
  }
  std::memcpy(field, name.data(), name.size());
}

std::optional<std::string> readAnsiName(const uint8_t* field) {
  const void* end = std::memchr(field, 0, kHelperNameFieldSize);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
}

}  // namespace

std::array<uint8_t, kPermissionEntrySize> EncodePermissionEntry(const TPermissionEntry& entry) {
  std::array<uint8_t, kPermissionEntrySize> bytes{};
  std::memcpy(bytes.data(), entry.authority.data(), 6);
  bytes[6] = entry.subAuthorityCount;
  WriteLe32(bytes.data() + 8, entry.subAuthorities[0]);
  WriteLe32(bytes.data() + 12, entry.subAuthorities[1]);
  WriteLe32(bytes.data() + 16, entry.accessMask);
  return bytes;
}

TPermissionEntry DecodePermissionEntry(std::span<const uint8_t, kPermissionEntrySize> bytes) {
  TPermissionEntry entry;
  std::memcpy(entry.authority.data(), bytes.data(), 6);
  entry.subAuthorityCount = bytes[6];
  entry.subAuthorities[0] = ReadLe32(bytes.data() + 8);
  entry.subAuthorities[1] = ReadLe32(bytes.data() + 12);
  entry.accessMask = ReadLe32(bytes.data() + 16);
  return entry;
}

std::vector<uint8_t> BuildHelperRequest(uint32_t sequence, uint32_t command, std::span<const uint8_t> data) {
  std::vector<uint8_t> message;
  message.reserve(kHelperRequestHeaderSize + data.size());
  AppendLe32(message, sequence);
  AppendLe32(message, command);
  AppendLe32(message, static_cast<uint32_t>(data.size()));
  message.insert(message.end(), data.begin(), data.end());
  return message;
}

std::optional<THelperRequest> ParseHelperRequest(std::span<const uint8_t> message) {
  if (message.size() < kHelperRequestHeaderSize) return std::nullopt;
  const uint32_t dataSize = ReadLe32(message.data() + 8);
  if (dataSize != message.size() - kHelperRequestHeaderSize) return std::nullopt;
  return THelperRequest{ReadLe32(message.data()), ReadLe32(message.data() + 4),
                        message.subspan(kHelperRequestHeaderSize)};
}

std::vector<uint8_t> BuildHelperResponse(uint32_t sequence, uint32_t status, uint32_t errorCode,
                                         std::span<const uint8_t> data) {
  std::vector<uint8_t> message;
  AppendLe32(message, sequence);
  AppendLe32(message, status);
  AppendLe32(message, errorCode);
  const size_t size = std::min(data.size(), kHelperResponseMaxData);
  AppendLe32(message, static_cast<uint32_t>(size));
  message.insert(message.end(), data.begin(), data.begin() + size);
  return message;
}

THelperResponse CheckHelperResponse(std::span<const uint8_t> received, uint32_t expectedSequence) {
  // The size field is read only when it is there; a claimed size beyond the
  // buffer can never match what was received.
  if (received.size() < kHelperResponseHeaderSize || received.size() > kHelperResponseBufferSize ||
      ReadLe32(received.data() + 12) != received.size() - kHelperResponseHeaderSize) {
    throw ESetupError("Helper: Response message has wrong size");
  }
  if (ReadLe32(received.data()) != expectedSequence) throw ESetupError("Helper: Wrong sequence number");
  THelperResponse response;
  response.status = ReadLe32(received.data() + 4);
  response.errorCode = ReadLe32(received.data() + 8);
  if (response.status == 0) throw ESetupError("Helper: Command did not execute");
  response.data.assign(received.begin() + kHelperResponseHeaderSize, received.end());
  return response;
}

std::vector<uint8_t> BuildRegisterServerData(const THelperServerRequest& request) {
  std::vector<uint8_t> data(kHelperRegisterServerDataSize);
  WriteLe32(data.data(), request.unregister ? kTrue : 0);
  WriteLe32(data.data() + 4, request.quiet ? kTrue : 0);
  writeAnsiName(data.data() + 8, request.fileName);
  writeAnsiName(data.data() + 8 + kHelperNameFieldSize, request.folder);
  return data;
}

std::optional<THelperServerRequest> ParseRegisterServerData(std::span<const uint8_t> data) {
  if (data.size() != kHelperRegisterServerDataSize) return std::nullopt;
  auto fileName = readAnsiName(data.data() + 8);
  auto folder = readAnsiName(data.data() + 8 + kHelperNameFieldSize);
  if (!fileName || !folder) return std::nullopt;
  return THelperServerRequest{ReadLe32(data.data()) != 0, ReadLe32(data.data() + 4) != 0, std::move(*fileName),
                              std::move(*folder)};
}

std::vector<uint8_t> BuildRegisterTypeLibraryData(const THelperTypeLibRequest& request) {
  if (request.fileName.size() >= kHelperNameFieldSize || request.fileName.find(u'\0') != std::u16string::npos) {
    throw EFileError(kErrorFilenameExcedRange);
  }
  std::vector<uint8_t> data(kHelperRegisterTypeLibraryDataSize);
  WriteLe32(data.data(), request.unregister ? kTrue : 0);
  for (size_t i = 0; i < request.fileName.size(); ++i) {
    data[4 + 2 * i] = static_cast<uint8_t>(request.fileName[i]);
    data[5 + 2 * i] = static_cast<uint8_t>(request.fileName[i] >> 8);
  }
  return data;
}

std::optional<THelperTypeLibRequest> ParseRegisterTypeLibraryData(std::span<const uint8_t> data) {
  if (data.size() != kHelperRegisterTypeLibraryDataSize) return std::nullopt;
  THelperTypeLibRequest request;
  request.unregister = ReadLe32(data.data()) != 0;
  for (size_t i = 0;; ++i) {
    if (i == kHelperNameFieldSize) return std::nullopt;
    const char16_t c = static_cast<char16_t>(data[4 + 2 * i] | data[5 + 2 * i] << 8);
    if (c == 0) break;
    request.fileName.push_back(c);
  }
  return request;
}

std::vector<uint8_t> BuildGrantPermissionData(const THelperPermissionRequest& request) {
  if (request.entries.empty() || request.entries.size() > kMaxPermissionEntries) {
    RaiseMessage(Msg::ErrorInternal, {"HelperGrantPermission: Invalid entry count"});
  }
  std::vector<uint8_t> data(kHelperGrantPermissionDataSize);
  WriteLe32(data.data(), request.objectType);
  WriteLe32(data.data() + 4, static_cast<uint32_t>(request.entries.size()));
  WriteLe32(data.data() + 8, request.inheritance);
  writeAnsiName(data.data() + kPermissionNameOffset, request.objectName);
  for (size_t i = 0; i < request.entries.size(); ++i) {
    const auto bytes = EncodePermissionEntry(request.entries[i]);
    std::memcpy(data.data() + kPermissionEntriesOffset + i * kPermissionEntrySize, bytes.data(), bytes.size());
  }
  return data;
}

std::optional<THelperPermissionRequest> ParseGrantPermissionData(std::span<const uint8_t> data) {
  if (data.size() != kHelperGrantPermissionDataSize) return std::nullopt;
  THelperPermissionRequest request;
  request.objectType = ReadLe32(data.data());
  const uint32_t count = ReadLe32(data.data() + 4);
  if (count < 1 || count > kMaxPermissionEntries) return std::nullopt;
  request.inheritance = ReadLe32(data.data() + 8);
  auto name = readAnsiName(data.data() + kPermissionNameOffset);
  if (!name) return std::nullopt;
  request.objectName = std::move(*name);
  for (uint32_t i = 0; i < count; ++i) {
    request.entries.push_back(DecodePermissionEntry(
        data.subspan(kPermissionEntriesOffset + i * kPermissionEntrySize).first<kPermissionEntrySize>()));
  }
  return request;
}

void CheckHelperServerResult(uint32_t status, uint32_t errorCode, bool unregister) {
  switch (status) {
    case kHelperServerLoadLibraryFailed:
      RaiseFunctionFailed("LoadLibrary", errorCode);
    case kHelperServerGetProcAddressFailed:
      RaiseFunctionFailed("GetProcAddress", errorCode);
    case kHelperServerEntryPointCalled:
      if (static_cast<int32_t>(errorCode) < 0) {
        RaiseFunctionFailed(unregister ? "DllUnregisterServer" : "DllRegisterServer", errorCode,
                            ErrorCodeForm::Hresult);
      }
      return;
    case kHelperServerOleInitializeFailed:
      RaiseFunctionFailed("OleInitialize", errorCode, ErrorCodeForm::Hresult);
    default:
      throw ESetupError("HelperRegisterServer: StatusCode invalid");
  }
}

void CheckHelperTypeLibResult(uint32_t status, uint32_t errorCode, bool unregister) {
  switch (status) {
    case kHelperTypeLibLoadFailed:
      RaiseFunctionFailed("LoadTypeLib", errorCode, ErrorCodeForm::Hresult);
    case kHelperTypeLibRegisterCalled:
      if (unregister || errorCode != 0) RaiseFunctionFailed("RegisterTypeLib", errorCode, ErrorCodeForm::Hresult);
      return;
    case kHelperTypeLibGetLibAttrFailed:
      RaiseFunctionFailed("ITypeLib::GetLibAttr", errorCode, ErrorCodeForm::Hresult);
    case kHelperTypeLibUnregisterCalled:
      if (!unregister || errorCode != 0) RaiseFunctionFailed("UnRegisterTypeLib", errorCode, ErrorCodeForm::Hresult);
      return;
    default:
      throw ESetupError("HelperRegisterTypeLibrary: StatusCode invalid");
  }
}

std::string HelperPipeName(uint32_t processId, uint32_t counter, uint32_t tickCount, uint32_t high, uint32_t low) {
  char name[96];
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\ZelkSetup64BitHelper-%.8x-%.8x-%.8x-%.8x%.8x",
                static_cast<unsigned>(processId), static_cast<unsigned>(counter), static_cast<unsigned>(tickCount),
                static_cast<unsigned>(high), static_cast<unsigned>(low));
  return name;
}

std::string HelperCommandLine(uint64_t clientPipeHandle) {
  char text[48];
  std::snprintf(text, sizeof text, "helper %d 0x%llx", static_cast<int>(kHelperProtocol),
                static_cast<unsigned long long>(clientPipeHandle));
  return text;
}

bool ParseHelperCommandTail(std::string_view tail, uint32_t& protocol, uint64_t& pipeHandle) {
  auto isBlank = [](char c) { return c > 0 && c <= ' '; };
  std::string_view words[2];
  size_t i = 0;
  for (auto& word : words) {
    while (i < tail.size() && isBlank(tail[i])) ++i;
    const size_t start = i;
    while (i < tail.size() && !isBlank(tail[i])) ++i;
    word = tail.substr(start, i - start);
  }
  while (i < tail.size() && isBlank(tail[i])) ++i;
  if (i != tail.size()) return false;
  auto number = ParseDigits(words[0], 10, 0xFFFFFFFF);
  if (!number || words[1].size() < 3 || words[1][0] != '0' || (words[1][1] != 'x' && words[1][1] != 'X')) {
    return false;
  }
  auto handle = ParseDigits(words[1].substr(2), 16, UINT64_MAX);
  if (!handle) return false;
  protocol = static_cast<uint32_t>(*number);
  pipeHandle = *handle;
  return true;
}
