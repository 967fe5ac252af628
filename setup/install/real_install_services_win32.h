// The install services of the running Windows system: file protection,
// registration and permissions through the helper programs, the system's
// restart-time renames and the script debugger's connection.
#pragma once

#include "setup/install/install_services.h"

// One per process; the helpers it drives are the process's own.
TInstallServices& RealInstallServices();
