// Conversions and texts the core needs from the platform: the ANSI code page
// and the system's error messages. Windows asks the system; the native build
// stands in with Windows-1252 and a short table, so core tests run anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/foundation/path_text.h"

std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view text);  // unmappable characters become '?'
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);  // invalid sequences become U+FFFD
// The lead bytes of the ANSI code page, for the paths of the running system;
// Windows-1252 natively has none.
const TLeadBytes& SystemLeadBytes();

// The system's message for an error code without its trailing line break and
// full stop handling changed; empty when the system has no text for it.
std::string SystemErrorText(uint32_t code);
