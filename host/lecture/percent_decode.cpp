// Percent decoding of document texts. The escape rules are those the stored
// lecture files were written with: an escape reads at most two hexadecimal
// digits and always moves on three characters, and fewer digits, or none,
// still give one byte.
#include "host/lecture/percent_decode.h"

namespace {

constexpr size_t kPieceSize = 64 * 1024;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool PercentDecodeInPieces(std::string_view escaped,
                           const std::function<bool(std::string_view)>& sink) {
  // The text has always been handled as a C string: nothing after a NUL counts.
  escaped = escaped.substr(0, escaped.find('\0'));
  std::string piece;
  piece.reserve(kPieceSize);
  size_t i = 0;
  while (i < escaped.size()) {
    char byte;
    if (escaped[i] == '%') {
      int value = 0;
      for (size_t k = i + 1; k < i + 3 && k < escaped.size(); ++k) {
        int digit = HexValue(escaped[k]);
        if (digit < 0) break;
        value = value * 16 + digit;
      }
      if (value == 0) break;  // a decoded NUL ends the text
      byte = static_cast<char>(value);
      i += 3;
    } else {
      byte = escaped[i];
      i += 1;
    }
    piece.push_back(byte);
    if (piece.size() == kPieceSize) {
      if (!sink(piece)) return false;
      piece.clear();
    }
  }
  if (!piece.empty()) return sink(piece);
  return true;
}

std::string PercentDecode(std::string_view escaped) {
  std::string decoded;
  PercentDecodeInPieces(escaped, [&](std::string_view piece) {
    decoded.append(piece);
    return true;
  });
  return decoded;
}
