// Shared-file counts as stored values, and the error text of the SharedDLLs key.
#include "setup/foundation/shared_files.h"

#include <limits>

#include "setup/foundation/messages.h"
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
}  // namespace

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
