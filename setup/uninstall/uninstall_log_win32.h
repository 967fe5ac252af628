// The system side of the uninstall log on Windows.
#pragma once

#include <string>

// Whether a mutex of this name exists: opening it with SYNCHRONIZE succeeds.
bool SystemMutexExists(const std::string& name);
