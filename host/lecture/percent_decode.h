// The movie's escaped document text: "%" and up to two hexadecimal digits
// stand for one byte, every other character for itself ("+" included). The
// text ends at a NUL, whether written as itself or as an escape of 0.
#pragma once

#include <functional>
#include <string>
#include <string_view>

std::string PercentDecode(std::string_view escaped);

// The same, handing the bytes on in pieces; stops early and returns false
// when the sink does.
bool PercentDecodeInPieces(std::string_view escaped,
                           const std::function<bool(std::string_view)>& sink);
