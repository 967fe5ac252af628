// The setup "data pack" makes of a folder: every file and folder below it
// installed into {app}, in the order of their names, with the built-in
// English messages and the defaults of a plain installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "tools/setupwriter/setup_package.h"

struct TFolderSetup {
  TSetupData data;
  std::vector<TPackageFile> files;
};

// The application is named after the folder ("Application" when it has no
// name of its own). The file times are the files' last-write times in UTC.
TFolderSetup DescribeFolderSetup(const std::string& sourceDir);
