// How the test driver reads an item of an owner-drawn check list, whose check
// marks are only pixels: it sends the list box the registered window message
// named kCheckListItemQueryName with the item's index in wParam (lParam 0),
// and the list answers with EncodeCheckListItem of that item's state, or 0
// for an index it does not have. A window that does not know the message
// answers 0 too, so 0 never stands for an item. Platform-free, so the
// check-list box can answer it without linking the driver.
#pragma once

#include <cstdint>
#include <optional>

namespace testdriver {

inline constexpr wchar_t kCheckListItemQueryName[] = L"ZelkCheckListItemQuery";

enum class CheckListItemKind { Group = 0, CheckBox = 1, RadioButton = 2 };
enum class CheckListItemCheck { Unchecked = 0, Checked = 1, Grayed = 2 };

struct CheckListItem {
  CheckListItemKind kind;
  CheckListItemCheck check;
  bool enabled;
  bool operator==(const CheckListItem&) const = default;
};

// Bits 0-1 the check, 4-5 the kind, 8 set when enabled, 16 always set.
inline constexpr std::uintptr_t kCheckListItemAnswered = 0x10000;

constexpr std::uintptr_t EncodeCheckListItem(const CheckListItem& item) {
  return kCheckListItemAnswered | static_cast<std::uintptr_t>(item.check) |
         (static_cast<std::uintptr_t>(item.kind) << 4) | (item.enabled ? 0x100u : 0u);
}

// nullopt for 0 (no such item, or a window that does not answer) and for
// any answer no check list gives.
constexpr std::optional<CheckListItem> DecodeCheckListItem(std::uintptr_t answer) {
  if ((answer & ~std::uintptr_t{0x133}) != kCheckListItemAnswered) return std::nullopt;
  const unsigned check = answer & 3, kind = (answer >> 4) & 3;
  if (check > 2 || kind > 2) return std::nullopt;
  return CheckListItem{static_cast<CheckListItemKind>(kind), static_cast<CheckListItemCheck>(check),
                       (answer & 0x100) != 0};
}

}  // namespace testdriver
