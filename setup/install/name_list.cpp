// Reading and writing name lists.
#include "setup/install/name_list.h"

#include "setup/foundation/path_text.h"

namespace {
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::vector<std::string> ParseNameList(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i >= text.size()) return items;
  for (;;) {
    std::string item;
    if (i < text.size() && text[i] == '"') {
      ++i;
      for (;;) {
        while (i < text.size() && text[i] != '"') item += text[i++];
        if (i >= text.size()) break;
        ++i;
        if (i >= text.size() || text[i] != '"') break;
        item += '"';
        ++i;
      }
    } else {
      while (i < text.size() && !isBlank(text[i]) && text[i] != ',') item += text[i++];
    }
    items.push_back(std::move(item));
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) break;
    if (text[i] == ',') {
      do {
        ++i;
      } while (i < text.size() && isBlank(text[i]));
    }
  }
  return items;
}

std::string JoinNameList(std::span<const std::string> items) {
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t n = 0; n < items.size(); ++n) {
    if (n > 0) out += ',';
    const std::string& item = items[n];
    bool quote = false;
    for (char c : item) quote = quote || isBlank(c) || c == '"' || c == ',';
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

bool NameListContains(std::span<const std::string> items, std::string_view name) {
  for (const std::string& item : items) {
    if (SameTextAscii(item, name)) return true;
  }
  return false;
}
