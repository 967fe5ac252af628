// Searching the sources of file entries.
#include "tools/setupbuild/description_sources.h"

#include <algorithm>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_codes.h"
#include "setup/foundation/system_text.h"

// Turns a source pattern into a sorted list of files on disk. FindSourceFiles splits the pattern
// into folder and name, makes sure the folder exists and hands both to Search, which walks down
// from it: list reads and sorts one folder, excluded drops unwanted entries, and walk adds the
// rest to the shared result. The first listing failure is kept in that result, where walk reads it
// to tell a failed folder from an empty one.
bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Matches greedily and backtracks to the latest '*' alone: starP is its place, starT where its run
// ends so far. With "*.t" on "a.b.t" the run first grows to "a", the '.' matches, 't' fails on
// 'b', and the run grows on until it is "a.b".
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, since a '*' in the text would otherwise use up the
    // pattern's star as a plain character.
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && !IsPathSeparator(text[t]) &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(text[t]))) {
      p++;
      t++;
    } else if (p < pattern.size() && IsPathSeparator(pattern[p]) && IsPathSeparator(text[t])) {
      p++;
      t++;
    } else if (starP != std::string_view::npos && !IsPathSeparator(text[starT])) {
      // The star takes one more character, unless that is a separator: "*.txt" fails on "a\b.txt"
      // once the run is "a".
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

std::vector<std::string> ParseExcludes(const std::string& text) {
  std::vector<std::string> excludes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t", start);
    // Empty pieces are dropped, so "a, ,b" gives two entries; excluded calls front() on the
    // entries and needs them non-empty.
    if (first != std::string::npos && first < end) {
      const size_t last = text.find_last_not_of(" \t", end - 1);
      excludes.push_back(text.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return excludes;
}

namespace {

struct Listing {
  std::vector<std::string> files, folders;
};

// Hidden files and folders are the system's hidden ones and, as Wine shows
// them, names that begin with a point.
bool isHidden(const FoundFile& found) {
  return (found.attributes & kFileAttributeHidden) != 0 || (!found.name.empty() && found.name[0] == '.');
}

bool byName(const std::string& a, const std::string& b) {
  const std::string la = AsciiLowerCase(a), lb = AsciiLowerCase(b);
  // Names that differ in case alone are ordered by their exact bytes, so their order does not hang
  // on how the system listed them.
  return la != lb ? la < lb : a < b;
}

struct Search {
  SystemFiles& files;
  const TSourceSearch& search;
  std::string namePattern;
  bool wildcards;
  TSourceResult result;

  bool excluded(const std::string& subdir, const std::string& name) const {
    const std::string relative = subdir.empty() ? name : subdir + "\\" + name;
    for (const std::string& exclude : search.excludes) {
      const bool hasSeparator = std::any_of(exclude.begin(), exclude.end(), IsPathSeparator);
      if (!hasSeparator) {
        if (WildcardMatch(exclude, name)) return true;
        continue;
      }
      std::string_view anchored = exclude;
      if (IsPathSeparator(anchored.front())) {
        anchored.remove_prefix(1);
        if (WildcardMatch(anchored, relative)) return true;
        continue;
      }
      // A relative path matches at any depth: the path itself or its tail.
      for (size_t at = 0;;) {
        // For "b\c.txt" on "a\b\c.txt" the whole path fails, then the tail after the first
        // backslash matches.
        if (WildcardMatch(anchored, std::string_view(relative).substr(at))) return true;
        const size_t next = relative.find('\\', at);
        if (next == std::string::npos) break;
        at = next + 1;
      }
    }
    return false;
  }

  Listing list(const std::string& folder) {
    Listing listing;
    // Lists with "*" and filters here, because the folders to descend into need not match
    // namePattern.
    const bool listed = files.FindFiles(false, AddPathSeparator(folder) + "*", [&](const FoundFile& found) {
      if (found.name == "." || found.name == "..") return true;
      if ((found.attributes & kFileAttributeDirectory) != 0) {
        if (!isHidden(found)) listing.folders.push_back(found.name);
      } else if (!(wildcards && isHidden(found)) && WildcardMatch(namePattern, found.name)) {
        // A hidden file is taken when the pattern names it without wildcards; hidden folders are
        // skipped either way.
        listing.files.push_back(found.name);
      }
      return true;
    });
    if (!listed && result.failedFolder.empty()) {
      result.failedFolder = folder;
      result.failure = SystemErrorText(files.LastError());
    }
    std::sort(listing.files.begin(), listing.files.end(), byName);
    std::sort(listing.folders.begin(), listing.folders.end(), byName);
    return listing;
  }

  // Whether anything was found here or below.
  bool walk(const std::string& folder, const std::string& subdir) {
    const Listing listing = list(folder);
    if (!result.failedFolder.empty()) return false;
    bool any = false;
    for (const std::string& name : listing.files) {
      if (excluded(subdir, name)) continue;
      result.files.push_back({AddPathSeparator(folder) + name, subdir, name});
      any = true;
    }
    if (!search.recurse) return any;
    for (const std::string& name : listing.folders) {
      if (excluded(subdir, name)) continue;
      const std::string below = subdir.empty() ? name : subdir + "\\" + name;
      if (walk(AddPathSeparator(folder) + name, below)) {
        any = true;
      } else if (result.failedFolder.empty()) {
        // Deeper folders come first: if x holds only an empty x\y, the list gets "x\y", then "x".
        result.emptySubdirs.push_back(below);
      }
    }
    return any;
  }
};

}  // namespace

TSourceResult FindSourceFiles(SystemFiles& files, const TSourceSearch& search) {
  const size_t nameStart = PathNameStart(search.pattern, TLeadBytes{});
  std::string folder = search.pattern.substr(0, nameStart);
  folder = folder.empty() ? "." : RemovePathSeparator(folder);
  if (folder.empty()) folder = search.pattern.substr(0, 1);  // the root
  Search walker{files, search, search.pattern.substr(nameStart), HasWildcards(search.pattern.substr(nameStart)), {}};
  // Checked ahead of the walk so that a missing folder, or a file in its place, sets folderMissing
  // and not failedFolder.
  const uint32_t attributes = files.GetAttributes(false, folder);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) == 0) {
    walker.result.folderMissing = true;
    return walker.result;
  }
  walker.walk(folder, "");
  return walker.result;
}
