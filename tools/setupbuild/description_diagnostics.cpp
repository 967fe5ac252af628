// Error positions and the suggestion of the nearest known name.
#include "tools/setupbuild/description_diagnostics.h"

#include <algorithm>
#include <tuple>

#include "setup/foundation/path_text.h"

// Collects error messages with their source positions and gives them out as sorted text lines, and
// works out which known name a mistyped word probably meant. Callers shift a position to the exact
// column with Advanced and hand it to Error, which builds the finished line at once; Lines later
// only orders what is stored. The suggestion functions build on each other: NearestName picks a
// name, DidYouMean words it as the end of a message, and DidYouMeanOrDefined falls back to listing
// what is defined.
std::string PosText(const TSourcePos& pos) {
  return (pos.file ? *pos.file : std::string("?")) + ":" + std::to_string(pos.line) + ":" +
         std::to_string(pos.column);
}

TSourcePos Advanced(const TSourcePos& pos, size_t columns) {
  TSourcePos moved = pos;
  moved.column += int(columns);
  return moved;
}

void TDiagnostics::Error(const TSourcePos& pos, const std::string& message) {
  const std::string file = pos.file ? *pos.file : std::string();
  // Remembers files in the order of their first error, which is the order Lines uses.
  if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
  entries_.push_back({pos, PosText(pos) + ": " + message});
}

void TDiagnostics::Error(const std::string& message) { entries_.push_back({{}, message}); }

std::vector<std::string> TDiagnostics::Lines() const {
  std::vector<const Entry*> sorted;
  for (const Entry& entry : entries_) sorted.push_back(&entry);
  // Entries without a file rank as -1 and come first; the others go by file, line and column.
  auto rank = [&](const Entry* e) {
    if (!e->pos.file) return std::make_tuple(-1, 0, 0);
    const int file = int(std::find(files_.begin(), files_.end(), *e->pos.file) - files_.begin());
    return std::make_tuple(file, e->pos.line, e->pos.column);
  };
  // Stable, so errors at the same position keep the order in which they were reported.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry* a, const Entry* b) { return rank(a) < rank(b); });
  std::vector<std::string> lines;
  for (const Entry* entry : sorted) lines.push_back(entry->text);
  return lines;
}

namespace {

// Optimal string alignment distance: a swap of two neighbours is one slip.
size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The swap
  // case looks two rows back, so "tpm" is one slip from "tmp" instead of two.
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; i++) d[i][0] = i;
  for (size_t j = 0; j <= m; j++) d[0][j] = j;
  for (size_t i = 1; i <= n; i++) {
    for (size_t j = 1; j <= m; j++) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  const std::string lower = AsciiLowerCase(word);
  // A third of the word may be wrong, at least one and at most three slips.
  const size_t limit = std::clamp<size_t>(lower.size() / 3, 1, 3);
  std::string best;
  size_t bestDistance = limit + 1;
  for (const std::string& name : names) {
    const size_t distance = editDistance(lower, AsciiLowerCase(name));
    // Strictly less, so among equally near names the earliest in the list wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  if (best.empty()) {
    // A word that begins like a name ("Source" for "SourceFilename", "DestDir"
    // for "DestName") is most likely that name.
    size_t bestPrefix = 0;
    for (const std::string& name : names) {
      const std::string other = AsciiLowerCase(name);
      size_t common = 0;
      while (common < lower.size() && common < other.size() && lower[common] == other[common]) common++;
      if (common > bestPrefix) {
        bestPrefix = common;
        best = name;
      }
    }
    // At least four letters and half the word must agree: "destdir" shares 4 of its 7 letters with
    // "destname", and 2 * 4 is not below 7, so it passes.
    if (bestPrefix < 4 || 2 * bestPrefix < lower.size()) return {};
  }
  // A word typed all in lower case gets its suggestion in lower case too.
  return lower == word ? AsciiLowerCase(best) : best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  const std::string nearest = NearestName(word, names);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

std::string DidYouMeanOrDefined(const std::string& word, const std::vector<std::string>& names,
                                const std::string& section) {
  const std::string near = DidYouMean(word, names);
  if (!near.empty()) return near;
  if (names.empty()) return "; " + section + " defines none";
  std::string list;
  for (size_t i = 0; i < names.size(); i++) {
    // Three names read "a, b and c", two read "a and b".
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return "; " + section + " defines " + list;
}
