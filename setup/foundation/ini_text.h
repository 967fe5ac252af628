// INI lines read as the system's profile functions read them.
#pragma once

#include <string_view>

// The text less the blanks and control characters around it, which the
// profile functions ignore around section names, keys and values.
std::string_view TrimmedIniText(std::string_view text);
