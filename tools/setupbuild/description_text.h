// The lines of a description with its included files spliced in where they
// are named ("#include "other.txt"", relative to the including file); a file
// that includes itself, directly or through others, is refused.
#pragma once

#include <string>
#include <vector>

#include "setup/foundation/system_files.h"
#include "tools/setupbuild/description_diagnostics.h"

struct TDescriptionLine {
  TSourcePos pos;  // column 1
  std::string text;  // without its line end
  std::string folder;  // of the file it comes from: relative paths start there
};

// Unreadable files and include cycles are reported and their lines left out.
std::vector<TDescriptionLine> ReadDescriptionLines(SystemFiles& files, const std::string& path,
                                                   TDiagnostics& diagnostics);

// A path of the description (forward or back slashes) below folder, with the
// build machine's separators; an absolute path stays as it is.
std::string DescriptionPath(const std::string& folder, const std::string& path);
