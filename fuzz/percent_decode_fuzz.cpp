// Percent decoding of document texts: never reads past the text, gives the
// same bytes whole and in pieces, and agrees with a plain reading of the rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/lecture/percent_decode.h"

namespace {

// The rules read literally, on a NUL-padded copy as the movie's text was once held.
std::string Reference(std::string_view text) {
  std::string padded(text.substr(0, text.find('\0')));
  padded.append(3, '\0');
  std::string out;
  size_t i = 0;
  while (padded[i] != '\0') {
    if (padded[i] == '%') {
      int value = 0;
      for (size_t k = i + 1; k < i + 3; ++k) {
        char c = padded[k];
        int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        value = value * 16 + d;
      }
      if (value == 0) break;
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      out.push_back(padded[i++]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string whole = PercentDecode(text);
  if (whole.find('\0') != std::string::npos || whole.size() > size) std::abort();
  if (whole != Reference(text)) std::abort();
  std::string pieces;
  PercentDecodeInPieces(text, [&](std::string_view piece) {
    if (piece.empty()) std::abort();
    pieces.append(piece);
    return true;
  });
  if (pieces != whole) std::abort();
  return 0;
}
