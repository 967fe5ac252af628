// Fuzzes the WININIT.INI rewrite and the pending-rename listings: the rewrite
// must keep every input line in order and add only its own lines, and the
// listing of the result must be the input's listing plus the new line's sides.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/foundation/pending_renames.h"

namespace {
// Line ends as the text file reader has them: CR, LF or CR LF.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(at, end - at));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

ReadLineFunc reading(const std::vector<std::string>& lines) {
  auto next = std::make_shared<size_t>(0);
  return [&lines, next](std::string& line) {
    if (*next >= lines.size()) return false;
    line = lines[(*next)++];
    return true;
  };
}

std::vector<std::string> listing(const std::vector<std::string>& lines) {
  std::vector<std::string> paths;
  EnumPendingRenamesInWininit(reading(lines), [&](const std::string& p) { paths.push_back(p); });
  std::sort(paths.begin(), paths.end());
  return paths;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> input = splitLines(text);
  // The trailing LF can be in no input line, so the added line is told apart
  // from a copy of it in the input; the listing trims it off.
  const std::string renameLine = "C:\\FUZZ.NEW=C:\\FUZZ.OLD\n";

  std::vector<std::string> output;
  RewriteWininit(reading(input), [&](std::string_view line) { output.emplace_back(line); }, renameLine);

  // Removing the added lines gives the input back, in order.
  std::vector<std::string> rest;
  size_t added = 0;
  bool removedLine = false;
  for (size_t i = 0; i < output.size(); ++i) {
    if (!removedLine && output[i] == renameLine) {
      removedLine = true;
      ++added;
      // "[rename]" was added right before the line when the input had none.
      if (!rest.empty() && rest.back() == "[rename]" && output.size() == input.size() + 2) {
        rest.pop_back();
        ++added;
      }
      continue;
    }
    rest.push_back(output[i]);
  }
  if (!removedLine || rest != input || output.size() != input.size() + added) std::abort();

  std::vector<std::string> expected = listing(input);
  expected.push_back("C:\\FUZZ.NEW");
  expected.push_back("C:\\FUZZ.OLD");
  std::sort(expected.begin(), expected.end());
  if (listing(output) != expected) std::abort();

  // The session manager's form: every path is a piece of the value.
  EnumPendingRenamesInMultiSz(std::span(data, size), [&](const std::string& p) {
    if (p.empty() || text.find(p) == std::string_view::npos) std::abort();
  });
  return 0;
}
