// The system's local time for the log, from the platform.
#pragma once

#include "setup/foundation/log_file.h"

LogTime SystemLocalLogTime();
