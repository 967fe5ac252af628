// Shared-file counts as stored values, kept in the SharedDLLs key of the
// registry, and the error text of that key.
#include "setup/foundation/shared_files.h"

#include <limits>

#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_registry.h"
#include "setup/foundation/system_text.h"

namespace {
// Decimal with an optional sign and surrounding blanks, as the counts were
// written by earlier installers; anything else is unreadable.
std::optional<int64_t> parseDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max() + int64_t(1)) return std::nullopt;
  }
  return negative ? -value : value;
}

int32_t nonNegative(int64_t value) {
  if (value < 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// Counts are a few bytes; a longer value is not one of ours and is unreadable.
constexpr size_t kMaxCountSize = 64;

// The stored count; nullopt when there is none or it is unreadable. status
// is the read's own result, so a failed read can be told from no value.
std::optional<TSharedCount> readCount(SystemRegistry& registry, RegKey key, const std::string& file,
                                      int32_t& status) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  status = registry.QueryValue(key, file, type, data);
  if (status != kRegSuccess || data.size() > kMaxCountSize) return std::nullopt;
  return DecodeSharedCount(type, data);
}

int32_t writeCount(SystemRegistry& registry, RegKey key, const std::string& file, const TSharedCount& count) {
  return registry.SetValue(key, file, count.type, EncodeSharedCount(count));
}

[[noreturn]] void raiseKeyError(const char* function, int32_t status) {
  throw ESetupError(SharedKeyErrorText(function, static_cast<uint32_t>(status)));
}
}  // namespace

void AddSharedFileUse(SystemRegistry& registry, TRegView view, const std::string& file, bool existedBefore) {
  RegKey key = 0;
  int32_t status = registry.CreateKey(view, kHKeyLocalMachine, kSharedDllsKey, kKeyQueryValue | kKeySetValue, key);
  if (status != kRegSuccess) raiseKeyError("RegCreateKeyEx", status);
  TRegKeyCloser closer(registry, key);
  const std::optional<TSharedCount> current = readCount(registry, key, file, status);
  // A count that is there but could not be read would be replaced by one
  // use: the other installations' uses would be lost.
  if (status != kRegSuccess && status != kRegFileNotFound && status != static_cast<int32_t>(kErrorMoreData)) {
    raiseKeyError("RegQueryValueEx", status);
  }
  // A use that was not stored would be released by a later uninstall.
  status = writeCount(registry, key, file, SharedCountAfterAdd(current, existedBefore));
  if (status != kRegSuccess) raiseKeyError("RegSetValueEx", status);
}

bool ReleaseSharedFileUse(SystemRegistry& registry, TRegView view, const std::string& file) {
  RegKey key = 0;
  const int32_t status = registry.OpenKey(view, kHKeyLocalMachine, kSharedDllsKey, kKeyQueryValue | kKeySetValue, key);
  if (status == kRegFileNotFound) return false;
  if (status != kRegSuccess) throw ESetupError(SharedKeyErrorText("RegOpenKeyEx", static_cast<uint32_t>(status)));
  TRegKeyCloser closer(registry, key);
  int32_t readStatus = kRegSuccess;
  std::optional<TSharedCount> count = readCount(registry, key, file, readStatus);
  if (!count) return false;
  if (count->count > 1) {
    --count->count;
    writeCount(registry, key, file, *count);
    return false;
  }
  return registry.DeleteValue(key, file) == kRegSuccess;
}

std::optional<TSharedCount> DecodeSharedCount(uint32_t type, std::span<const uint8_t> data) {
  switch (type) {
    case kRegSz: {
      std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
      const size_t nul = text.find('\0');
      if (nul != std::string_view::npos) text = text.substr(0, nul);
      const auto value = parseDecimal(text);
      if (!value) return std::nullopt;
      return TSharedCount{nonNegative(*value), kRegSz};
    }
    case kRegBinary:
    case kRegDword: {
      if (data.empty() || data.size() > 4 || (type == kRegDword && data.size() != 4)) return std::nullopt;
      uint32_t value = 0;
      for (size_t i = 0; i < data.size(); ++i) value |= uint32_t(data[i]) << (8 * i);
      return TSharedCount{nonNegative(static_cast<int32_t>(value)), type};
    }
    default:
      return std::nullopt;
  }
}

std::vector<uint8_t> EncodeSharedCount(const TSharedCount& count) {
  if (count.type == kRegSz) {
    const std::string text = std::to_string(count.count);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
  }
  const uint32_t value = static_cast<uint32_t>(count.count);
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

TSharedCount SharedCountAfterAdd(const std::optional<TSharedCount>& current, bool existedBefore) {
  TSharedCount next = current.value_or(TSharedCount{});
  if (next.count == 0 && existedBefore) next.count = 1;
  // A count at its limit stays there rather than wrapping to a negative one.
  if (next.count < std::numeric_limits<int32_t>::max()) ++next.count;
  return next;
}

std::string SharedKeyErrorText(const char* function, uint32_t code) {
  const std::u16string text = ActiveMessages().FormatMessageText(Msg::ErrorRegOpenKey, {"HKEY_LOCAL_MACHINE", kSharedDllsKey}) +
                              u"\r\n\r\n" + FunctionFailedMessage(function, code);
  return Utf16ToUtf8(text);
}
