// File-type filters travel as "description|pattern|...||"; the system's file
// dialogs want the same pairs separated by NULs and ended by two.
#pragma once

#include <string>
#include <string_view>

// Always ends in two NULs, even when the text lacks its closing "||", so the
// dialog never reads past the end.
std::string NulSeparatedFilter(std::string_view filter);
