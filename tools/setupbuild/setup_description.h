// A description read into the setup it describes: the setup data with every
// entry list, the files it carries, and how the package is to be written.
// Everything is checked first; any error leaves no setup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/system_files.h"
#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupwriter/setup_package.h"

struct TDescribedSetup {
  TSetupData data;
  std::vector<TPackageFile> files;
  // Everything but the output folder, the engine files and the progress.
  TPackageOptions package;
};

// A language that names no messages of its own has the built-in English
// ones; a description that names no pictures has the built-in ones.
std::optional<TDescribedSetup> ReadSetupDescription(SystemFiles& files, const std::string& path,
                                                    TDiagnostics& diagnostics);
