// The registry view a key is opened in: the 32-bit one (the default of a
// 32-bit program) or the 64-bit one, which only 64-bit Windows has.
#pragma once

#include <cstdint>

enum class TRegView { View32, View64 };

// KEY_WOW64_32KEY or KEY_WOW64_64KEY, to OR into a key's access rights.
inline uint32_t RegViewAccessFlag(TRegView view) { return view == TRegView::View64 ? 0x0100 : 0x0200; }
