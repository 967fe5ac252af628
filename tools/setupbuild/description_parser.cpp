// Splitting a description into its sections and each line into pairs.
#include "tools/setupbuild/description_parser.h"

#include "setup/foundation/path_text.h"

// The order must stay that of TSectionKind: SectionName uses the kind as an index, and
// ParseDescription casts an index back to a kind.
const std::vector<std::string>& SectionNames() {
  static const std::vector<std::string> names = {
      "Setup", "Languages", "CustomMessages", "Permissions", "Types", "Components", "Tasks", "Dirs", "Files", "Icons",
      "INI", "Registry", "InstallDelete", "UninstallDelete", "Run", "UninstallRun", "Code",
  };
  return names;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "[Name]" with optional blanks around: the name; false for other lines.
bool sectionHeader(const std::string& text, std::string& name) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  // The npos test must come first, as the others index the text. "[]" passes with an empty name
  // and is later reported as an unknown section.
  if (first == std::string::npos || text[first] != '[' || text[last] != ']' || last == first) return false;
  name = text.substr(first + 1, last - first - 1);
  // An inner bracket, as in "[a][b]", makes the line an ordinary one, although name has already
  // been overwritten.
  return name.find_first_of("[]") == std::string::npos;
}

std::string sectionList() {
  std::string list;
  for (const std::string& name : SectionNames()) list += (list.empty() ? "[" : ", [") + name + "]";
  return list;
}

}  // namespace

// Moves one index through the line, a pair per round. A syntax error ends the line there and
// returns the pairs before it, because the start of the next pair is no longer certain.
std::vector<TPair> ParsePairs(const TDescriptionLine& line, TDiagnostics& diagnostics) {
  const std::string& t = line.text;
  std::vector<TPair> pairs;
  size_t i = 0;
  auto at = [&](size_t index) { return Advanced(line.pos, index); };
  while (true) {
    while (i < t.size() && isBlank(t[i])) i++;
    // Also the normal end after a trailing ';', which is thus allowed.
    if (i >= t.size()) break;
    const size_t keyStart = i;
    while (i < t.size() && isKeyChar(t[i])) i++;
    if (i == keyStart) {
      diagnostics.Error(at(i), "expected a key; write 'Key: value', pairs separated by ';'");
      return pairs;
    }
    TPair pair;
    pair.key = t.substr(keyStart, i - keyStart);
    pair.keyPos = at(keyStart);
    while (i < t.size() && isBlank(t[i])) i++;
    if (i >= t.size() || t[i] != ':') {
      diagnostics.Error(at(i), "expected ':' after '" + pair.key + "'; write '" + pair.key + ": value'");
      return pairs;
    }
    i++;
    while (i < t.size() && isBlank(t[i])) i++;
    if (i < t.size() && t[i] == '"') {
      pair.valuePos = at(i + 1);
      size_t j = i + 1;
      bool closed = false;
      for (; j < t.size(); j++) {
        if (t[j] != '"') {
          pair.value += t[j];
        } else if (j + 1 < t.size() && t[j + 1] == '"') {
          // A doubled quote stands for one, so "a""b" yields a"b. Later characters of the value
          // then lie further right in the line than their index suggests.
          pair.value += '"';
          j++;
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) {
        diagnostics.Error(at(i), "the quoted value of '" + pair.key +
                                     "' does not end; close it with '\"' (write \"\" for a quote inside)");
        return pairs;
      }
      i = j + 1;
      while (i < t.size() && isBlank(t[i])) i++;
      if (i < t.size() && t[i] != ';') {
        diagnostics.Error(at(i), "text after the quoted value of '" + pair.key + "'; put ';' between pairs");
        return pairs;
      }
    } else {
      // An unquoted value runs to the next ';' and may be empty. Quotes further inside it are
      // plain characters.
      pair.valuePos = at(i);
      const size_t end = t.find(';', i);
      const size_t stop = end == std::string::npos ? t.size() : end;
      size_t last = stop;
      while (last > i && isBlank(t[last - 1])) last--;
      pair.value = t.substr(i, last - i);
      i = stop;
    }
    // A repeated key is reported but still added, so callers can meet the same key twice.
    for (const TPair& earlier : pairs) {
      if (SameTextAscii(earlier.key, pair.key)) {
        diagnostics.Error(pair.keyPos, "'" + pair.key + "' is given twice in this entry; give it once");
      }
    }
    pairs.push_back(std::move(pair));
    if (i < t.size()) i++;  // the ';'
  }
  return pairs;
}

// A header is looked for first in every state, so a line in [Code] that is nothing but a bracketed
// name ends the script.
TParsedDescription ParseDescription(const std::vector<TDescriptionLine>& lines, TDiagnostics& diagnostics) {
  TParsedDescription parsed;
  enum { None, Skipping, Entries, Code } state = None;
  TSectionKind kind = TSectionKind::Setup;
  for (const TDescriptionLine& line : lines) {
    std::string name;
    if (sectionHeader(line.text, name)) {
      const std::vector<std::string>& names = SectionNames();
      size_t found = names.size();
      for (size_t k = 0; k < names.size(); k++) {
        if (SameTextAscii(names[k], name)) found = k;
      }
      if (found == names.size()) {
        const size_t column = line.text.find('[');
        const std::string nearest = NearestName(name, names);
        diagnostics.Error(Advanced(line.pos, column),
                          "unknown section '[" + name + "]'" +
                              (nearest.empty() ? "; the sections are " + sectionList()
                                               : "; did you mean '[" + nearest + "]'?"));
        // Lines under an unknown section are passed over silently until the next header, so one
        // misspelling gives one error.
        state = Skipping;
        continue;
      }
      kind = TSectionKind(found);
      state = kind == TSectionKind::Code ? Code : Entries;
      continue;
    }
    // Must precede the test for blanks and comments, so that the script keeps its empty lines and
    // those starting with ';'.
    if (state == Code) {
      parsed.code.push_back(line);
      continue;
    }
    const size_t first = line.text.find_first_not_of(" \t");
    if (first == std::string::npos || line.text[first] == ';') continue;
    if (state == Skipping) continue;
    if (state == None) {
      diagnostics.Error(Advanced(line.pos, first), "text before the first section; begin with a section such as [Setup]");
      // Only the first stray line is reported; the rest are skipped.
      state = Skipping;
      continue;
    }
    TEntryLine entry{Advanced(line.pos, first), line.folder, ParsePairs(line, diagnostics)};
    // A line without a single good pair leaves no entry. The index is in range because [Code], the
    // one kind without a list, never gets here.
    if (!entry.pairs.empty()) parsed.sections[size_t(kind)].push_back(std::move(entry));
  }
  return parsed;
}
