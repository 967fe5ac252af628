// What a test sees of the real system before and after a run: files and
// folders with their attributes, shortcuts with their targets, registry keys
// in either view and INI entries, each under a name of its own, so that two
// snapshots compare name by name and a run's traces show as differences.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Name -> description of the thing under that name.
using TSnapshot = std::map<std::string, std::string>;

// Everything under dir (dir itself left out), as label + "\" + its path below
// dir: folders with their attributes; files with their attributes, size and
// MD5; shortcuts (.lnk) also with their target, arguments and working folder.
void SnapshotTree(const std::string& label, const std::string& dir, TSnapshot& into);

// The key, its values and its subkeys as seen in the given view
// (KEY_WOW64_32KEY, KEY_WOW64_64KEY, or 0 for the program's own), as
// label + "\" + path, values after "=". A key that does not exist adds
// nothing.
void SnapshotKey(const std::string& label, HKEY root, const std::string& path, REGSAM view, TSnapshot& into);

// Every section and entry of an INI file, as label + "[section]" and
// label + "[section]key", read past the profile cache.
void SnapshotIni(const std::string& label, const std::string& file, TSnapshot& into);

struct TShortcut {
  std::string target;
  std::string arguments;
  std::string workingFolder;
};
// What a .lnk file points at, read through IShellLink; raises when the file
// is no shortcut.
TShortcut ReadShortcut(const std::string& file);

// "lost NAME" for what is only in before, "left NAME" for what is only in
// after, "changed NAME: OLD -> NEW" for a description that differs; in name
// order within each kind.
std::vector<std::string> Differences(const TSnapshot& before, const TSnapshot& after);
