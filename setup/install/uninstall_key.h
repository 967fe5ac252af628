// Where an application is listed among the installed programs: one key
// under the Uninstall key per AppId, named the same by the installer, the
// wizard's previous-data lookups and the script library.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kUninstallKeyParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kUninstallKeySuffix[] = "_zs1";

// The expanded AppId when it has at most 57 characters; otherwise its first
// 48, "~" and the CRC-32 of all of it in 8 lowercase hexadecimal digits, so
// that the name stays within what older systems allow.
std::string UninstallKeyBaseName(std::string_view expandedAppId);
// kUninstallKeyParent, a backslash, the base name and kUninstallKeySuffix.
std::string UninstallKeyPath(std::string_view expandedAppId);
