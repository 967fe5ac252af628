// The first file of a shell drop, read at whatever length it has. Windows only.
#pragma once

#include <string>

struct HDROP__;

// Empty when the drop holds no file.
std::string FirstDroppedPath(HDROP__* drop);
