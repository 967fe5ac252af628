// The three personalities as far as they exist yet: the uninstaller's start
// (switches, log, messages), then a clear "not built yet" error in each mode.
#pragma once

#include "setup/foundation/startup.h"

SetupPersonalities ProgramPersonalities();
