// The reverse run's services on the running system.
#pragma once

#include "setup/uninstall/undo.h"

TUndoServices& RealUndoServices();
