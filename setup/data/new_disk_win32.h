// Showing the new-disk dialog, and the extractor's prompt through it.
// Windows only.
#pragma once

#include <optional>
#include <string>

#include "setup/data/extract.h"
#include "setup/data/new_disk.h"

// Shows the dialog for disk number disk and the slice file fileName; the
// folder that holds the file, or nullopt when the user cancelled.
std::optional<std::string> SelectDisk(int disk, const std::string& fileName, const std::string& suggestedDir,
                                      const TNewDiskDialogOptions& options);
// The extractor's prompt through this dialog.
TNewDiskPrompt NewDiskDialogPrompt(TNewDiskDialogOptions options);
