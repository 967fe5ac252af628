// The RegDLL block's layout, its reading and writing, and what its results
// mean to the engine. Shared by the engine and the RegDLL program.
#include "setup/foundation/regdll.h"

#include <cstdio>
#include <cstring>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr size_t kStatusOffset = 8;
constexpr size_t kErrorCodeOffset = 12;
constexpr size_t kUnregisterOffset = 16;
constexpr size_t kQuietOffset = 20;
constexpr uint32_t kTrue = 0xFFFFFFFF;
constexpr uint32_t kErrorFilenameExcedRange = 206;

void writeName(uint8_t* field, const std::string& name) {
  if (name.size() >= kRegDllNameFieldSize || name.find('\0') != std::string::npos) {
    throw EFileError(kErrorFilenameExcedRange);
  }
  std::memcpy(field, name.data(), name.size());
}

std::optional<std::string> readName(const uint8_t* field) {
  const void* end = std::memchr(field, 0, kRegDllNameFieldSize);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
}

}  // namespace

void WriteRegDllRequest(std::span<uint8_t, kRegDllBlockSize> block, const TRegDllRequest& request) {
  std::memset(block.data(), 0, block.size());
  WriteLe32(block.data(), kRegDllProtocol);
  WriteLe32(block.data() + 4, kRegDllBlockSize);
  WriteLe32(block.data() + kUnregisterOffset, request.unregister ? kTrue : 0);
  WriteLe32(block.data() + kQuietOffset, request.quiet ? kTrue : 0);
  writeName(block.data() + kRegDllFileNameOffset, request.fileName);
  writeName(block.data() + kRegDllFolderOffset, request.folder);
}

std::optional<TRegDllRequest> ReadRegDllRequest(std::span<const uint8_t, kRegDllBlockSize> block) {
  if (ReadLe32(block.data()) != kRegDllProtocol || ReadLe32(block.data() + 4) != kRegDllBlockSize) {
    return std::nullopt;
  }
  auto fileName = readName(block.data() + kRegDllFileNameOffset);
  auto folder = readName(block.data() + kRegDllFolderOffset);
  if (!fileName || !folder) return std::nullopt;
  TRegDllRequest request;
  // Any non-zero value counts as true, as a boolean field is read.
  request.unregister = ReadLe32(block.data() + kUnregisterOffset) != 0;
  request.quiet = ReadLe32(block.data() + kQuietOffset) != 0;
  request.fileName = std::move(*fileName);
  request.folder = std::move(*folder);
  return request;
}

void WriteRegDllResult(std::span<uint8_t, kRegDllBlockSize> block, uint32_t status, uint32_t errorCode) {
  WriteLe32(block.data() + kStatusOffset, status);
  WriteLe32(block.data() + kErrorCodeOffset, errorCode);
}

TRegDllResult ReadRegDllResult(std::span<const uint8_t, kRegDllBlockSize> block) {
  return {ReadLe32(block.data() + kStatusOffset), ReadLe32(block.data() + kErrorCodeOffset)};
}

void CheckRegDllResult(const TRegDllResult& result, bool unregister) {
  switch (result.status) {
    case kRegDllStatusOleInitializeFailed:
      RaiseFunctionFailed("OleInitialize", result.errorCode, ErrorCodeForm::Hresult);
    case kRegDllStatusLoadLibraryFailed:
      RaiseFunctionFailed("LoadLibrary", result.errorCode);
    case kRegDllStatusGetProcAddressFailed:
      RaiseFunctionFailed("GetProcAddress", result.errorCode);
    case kRegDllStatusEntryPointCalled:
      if (static_cast<int32_t>(result.errorCode) < 0) {
        RaiseFunctionFailed(unregister ? "DllUnregisterServer" : "DllRegisterServer", result.errorCode,
                            ErrorCodeForm::Hresult);
      }
      return;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "REGDLL returned unknown result code %d", static_cast<int>(result.status));
      throw ESetupError(text);
    }
  }
}

std::string RegDllCommandLine(uint32_t mappingHandle, uint32_t mutexHandle) {
  char text[48];
  std::snprintf(text, sizeof text, "_RegDLL.tmp %u %u", static_cast<unsigned>(mappingHandle),
                static_cast<unsigned>(mutexHandle));
  return text;
}

bool ParseRegDllCommandTail(std::string_view tail, uint32_t& mappingHandle, uint32_t& mutexHandle) {
  auto isBlank = [](char c) { return c > 0 && c <= ' '; };
  uint32_t* targets[2] = {&mappingHandle, &mutexHandle};
  size_t i = 0;
  for (uint32_t* target : targets) {
    while (i < tail.size() && isBlank(tail[i])) ++i;
    const size_t start = i;
    while (i < tail.size() && !isBlank(tail[i])) ++i;
    auto value = ParseDigits(tail.substr(start, i - start), 10, 0xFFFFFFFF);
    if (!value) return false;
    *target = static_cast<uint32_t>(*value);
  }
  while (i < tail.size() && isBlank(tail[i])) ++i;
  return i == tail.size();
}
