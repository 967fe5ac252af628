// The source files of a [Files] entry on the build machine: a path relative
// to the description, whose name may hold the wildcards '*' and '?', searched
// in subfolders too when asked, less what the exclusions name. Names match
// without regard to ASCII case and come in name order, files before the
// subfolders of their folder, so that every platform finds the same list.
#pragma once

#include <string>
#include <vector>

#include "setup/foundation/system_files.h"

struct TSourceFile {
  std::string path;      // on the build machine
  std::string subdir;    // below the pattern's folder, backslashes, "" at its top
  std::string name;
};

struct TSourceSearch {
  std::string pattern;  // a build-machine path
  bool recurse = false;
  // Each pattern names files or folders to leave out: one without a
  // separator matches a name at any depth, one with a separator matches the
  // path below the pattern's folder (a leading separator is that folder).
  std::vector<std::string> excludes;
};

struct TSourceResult {
  std::vector<TSourceFile> files;
  std::vector<std::string> emptySubdirs;  // folders (subdir form) in which nothing was found
  bool folderMissing = false;
  // A folder that could not be listed, with the system's reason; the
  // search stops there.
  std::string failedFolder, failure;
};

TSourceResult FindSourceFiles(SystemFiles& files, const TSourceSearch& search);

bool HasWildcards(const std::string& name);
// '*' any run of characters but a separator, '?' one character; without
// regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view text);
// A comma-separated list of exclusions, blanks around each trimmed.
std::vector<std::string> ParseExcludes(const std::string& text);
