// The restart of the computer as the processes facet's two steps, with the
// warning a failed one shows.
#pragma once

#include <functional>
#include <string>

#include "setup/foundation/system_processes.h"

using TRestartWarning = std::function<void(const std::u16string& text, const std::u16string& caption)>;

// Enables the shutdown privilege, then requests the restart. A refused
// privilege or a failed request ends the attempt with a warning:
// ErrorRestartingComputer, caption ErrorTitle.
void RestartComputerWith(SystemProcesses& processes, const TRestartWarning& warn);
