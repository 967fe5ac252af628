// The language file cutter: any bytes, read in any pieces, give the same cut
// as a plain search over the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/lecture/language_texts.h"

namespace {

std::string Reference(std::string_view text) {
  size_t searchable = text.find('\0');
  if (searchable == std::string_view::npos) searchable = text.size();
  size_t languages = text.find(kLanguagesMarker);
  if (languages == std::string_view::npos || languages + kLanguagesMarker.size() > searchable)
    return std::string(text);
  size_t player = text.find(kPlayerTextMarker, languages + kLanguagesMarker.size());
  if (player == std::string_view::npos || player + kPlayerTextMarker.size() > searchable)
    return std::string(text.substr(0, languages));
  return std::string(text.substr(0, languages)) + std::string(text.substr(player));
}

}  // namespace

// The first byte chooses the read size, so markers fall across reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t readSize = 1 + data[0] % 40;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string cut;
  LanguageTextCutter cutter([&](std::string_view bytes) {
    cut.append(bytes);
    return true;
  });
  for (size_t at = 0; at < text.size(); at += readSize)
    if (!cutter.Feed(text.substr(at, readSize))) std::abort();
  if (!cutter.Finish()) std::abort();
  if (cut != Reference(text)) std::abort();
  return 0;
}
