// The system snapshot against real changes: each kind of change to a tree,
// a shortcut, a registry key in either view or an INI file shows as exactly
// the difference it is, and nothing else does.
#include "tests/common/system_snapshot_win32.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/test_paths.h"

namespace {

// Writes a shortcut through IShellLink, the way the system's own tools do.
void WriteShortcut(const std::string& file, const TShortcut& shortcut) {
  // A failure is tolerated, since COM may already be running on this thread in another mode; only
  // a success is balanced at the end.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkA* link = nullptr;
  // A failed ASSERT returns from this helper only: the test is marked failed, but the caller
  // carries on.
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&link))));
  link->SetPath(shortcut.target.c_str());
  link->SetArguments(shortcut.arguments.c_str());
  link->SetWorkingDirectory(shortcut.workingFolder.c_str());
  IPersistFile* persist = nullptr;
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
  wchar_t wide[MAX_PATH];
  // Save, like Load, takes a wide path, while the tests keep their paths in the ANSI code page.
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
  EXPECT_TRUE(SUCCEEDED(persist->Save(wide, TRUE)));
  persist->Release();
  link->Release();
  if (SUCCEEDED(com)) CoUninitialize();
}

void SetValue(HKEY root, const std::string& key, REGSAM view, const char* name, DWORD type, const std::string& data) {
  HKEY opened;
  // Opens the key or creates it together with missing parents, so callers need no separate step to
  // make one. The view flag decides which half of a split registry it lands in.
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr),
            ERROR_SUCCESS)
      << key;
  // The data is stored exactly as long as it is given, so string values must bring their own NUL:
  // std::string("ours", 5) is four letters and the terminator.
  EXPECT_EQ(RegSetValueExA(opened, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

void DeleteKeyInView(HKEY root, const std::string& key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  // With a null subkey this empties the key but leaves the key itself, which RegDeleteKeyExA then
  // removes from the same view.
  RegDeleteTreeA(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExA(root, key.c_str(), view, 0);
}

std::string UniqueKeyName() {
  static int made = 0;
  // The process id keeps parallel test processes apart, the tick count later runs that get the
  // same id, and the counter calls within one process.
  return "Software\\ZelkTest\\snapshot-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount()) + "-" + std::to_string(made++);
}

// The kind and name of each difference, without the descriptions.
std::vector<std::string> Names(const std::vector<std::string>& diff) {
  std::vector<std::string> names;
  // Cuts at the first ": ", which only a "changed" entry has after its name: "changed tree\a.txt:
  // file, ..." becomes "changed tree\a.txt". Without one, find gives npos and substr keeps the
  // whole entry.
  for (const std::string& d : diff) names.push_back(d.substr(0, d.find(": ")));
  return names;
}

// A scratch tree with a file, a folder and a shortcut, a scratch key with a
// subkey and values, and an INI file: each case changes one of them.
class TScene {
 public:
  TScene() {
    CreateDirectoryA(tree.c_str(), nullptr);
    CreateDirectoryA((tree + "\\Old").c_str(), nullptr);
    WriteWholeFile(tree + "\\a.txt", "contents");
    WriteWholeFile(tree + "\\Old\\x.txt", "x");
    WriteShortcut(tree + "\\app.lnk", {"C:\\windows\\notepad.exe", "/a", "C:\\windows"});
    // Creates the scene's key on the way to its subkey.
    SetValue(HKEY_CURRENT_USER, key + "\\Sub", 0, "Value", REG_SZ, std::string("ours", 5));
    // A value larger than a small buffer comes first, so that one read past
    // it shows that the listing went on.
    SetValue(HKEY_CURRENT_USER, key, 0, "Big", REG_BINARY, std::string(5000, 'b'));
    // A REG_DWORD is four bytes with the lowest first, so this is the number 1.
    SetValue(HKEY_CURRENT_USER, key, 0, "Small", REG_DWORD, std::string("\1\0\0\0", 4));
    WritePrivateProfileStringA("Section", "entry", "one", ini.c_str());
  }
  ~TScene() {
    DeleteKeyInView(HKEY_CURRENT_USER, key, 0);
    // Flushes the profile cache for the file. This body runs before the members are destroyed, so
    // it comes ahead of the scratch folder's own destructor.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    // One case makes this file read-only, and Windows refuses to delete a read-only file.
    SetFileAttributesA((tree + "\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  TSnapshot snapshot() const {
    TSnapshot s;
    SnapshotTree("tree", tree, s);
    SnapshotKey("reg", HKEY_CURRENT_USER, key, 0, s);
    SnapshotIni("ini", ini, s);
    return s;
  }

  // Must stay the first member: tree and ini are initialised from its path, in order of
  // declaration. All members are ready before the constructor body fills the scene.
  ScratchDir scratch;
  const std::string tree = scratch.path() + "\\tree";
  const std::string ini = scratch.path() + "\\settings.ini";
  const std::string key = UniqueKeyName();
};

TEST(SystemSnapshot, SeesWhatIsThere) {
  const TScene scene;
  const std::string& tree = scene.tree;
  const std::string& key = scene.key;
  const TSnapshot s = scene.snapshot();
  // In the map's byte order. "=" sorts before the backslash, so a key's values come before its
  // subkeys, and "Old" comes before "a.txt" because capitals sort first.
  const std::vector<std::string> names = {
      "ini[Section]", "ini[Section]entry", "reg\\" + key, "reg\\" + key + "=Big", "reg\\" + key + "=Small",
      "reg\\" + key + "\\Sub", "reg\\" + key + "\\Sub=Value", "tree\\Old", "tree\\Old\\x.txt", "tree\\a.txt",
      "tree\\app.lnk"};
  std::vector<std::string> seen;
  for (const auto& [name, what] : s) seen.push_back(name);
  EXPECT_EQ(seen, names);
  EXPECT_EQ(s.at("reg\\" + key + "\\Sub=Value"), "value REG_SZ \"ours\\x00\"");
  EXPECT_EQ(s.at("reg\\" + key + "=Small"), "value REG_DWORD \"\\x01\\x00\\x00\\x00\"");
  EXPECT_EQ(s.at("ini[Section]entry"), "entry \"one\"");
  // Escaped doubles each backslash and the C++ literal doubles it again, so four here stand for
  // one in the shortcut's path.
  EXPECT_NE(s.at("tree\\app.lnk").find("shortcut to \"C:\\\\windows\\\\notepad.exe\" with \"/a\" in \"C:\\\\windows\""),
            std::string::npos)
      << s.at("tree\\app.lnk");
  char attributes[16];
  // Asked from the system instead of written out, since bits such as the archive flag depend on
  // where the file was made.
  snprintf(attributes, sizeof attributes, "0x%lX", GetFileAttributesA((tree + "\\a.txt").c_str()));
  // rfind from position 0 can match only at the start, so this checks how the description begins.
  EXPECT_EQ(s.at("tree\\a.txt").rfind(std::string("file, attributes ") + attributes + ", 8 bytes, md5 ", 0), 0u)
      << s.at("tree\\a.txt");
  EXPECT_NE(s.at("tree\\a.txt").find(", 8 bytes, md5 98bf7d8c15784f0a3d63204441e1e2aa"), std::string::npos)
      << s.at("tree\\a.txt");

  const TShortcut link = ReadShortcut(tree + "\\app.lnk");
  EXPECT_EQ(link.target, "C:\\windows\\notepad.exe");
  EXPECT_EQ(link.arguments, "/a");
  EXPECT_EQ(link.workingFolder, "C:\\windows");
  // A file that exists but is no shortcut must throw, not give empty fields.
  EXPECT_THROW(ReadShortcut(tree + "\\a.txt"), std::exception);
}

// Each case on a scene of its own; "K" in an expected name stands for the
// scene's key as the snapshot names it.
TEST(SystemSnapshot, EachChangeIsExactlyItsDifference) {
  using Scene = const TScene&;
  struct Case {
    const char* what;
    std::function<void(Scene)> change;
    std::vector<std::string> differences;  // kinds and names
    // Left empty when the names alone are enough. It is looked for after " -> ", so a case that
    // sets it needs a "changed" entry as its first difference.
    std::string shows;                     // in the description after the change
  };
  // In the first case "contents" and "changed!" are both 8 bytes long, so only the digest can show
  // the change.
  const Case cases[] = {
      {"file contents of the same size", [](Scene s) { WriteWholeFile(s.tree + "\\a.txt", "changed!"); },
       {"changed tree\\a.txt"}, "8 bytes"},
      {"file attributes", [](Scene s) { SetFileAttributesA((s.tree + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY); },
       {"changed tree\\a.txt"}, ""},
      {"folder attributes", [](Scene s) { SetFileAttributesA((s.tree + "\\Old").c_str(), FILE_ATTRIBUTE_HIDDEN); },
       {"changed tree\\Old"}, ""},
      {"new file", [](Scene s) { WriteWholeFile(s.tree + "\\Old\\new.txt", ""); }, {"left tree\\Old\\new.txt"}, ""},
      {"removed folder",
       [](Scene s) {
         // RemoveDirectoryA takes only an empty folder, so the file goes first and both names are
         // expected as lost.
         DeleteFileA((s.tree + "\\Old\\x.txt").c_str());
         RemoveDirectoryA((s.tree + "\\Old").c_str());
       },
       {"lost tree\\Old", "lost tree\\Old\\x.txt"}, ""},
      {"shortcut target",
       [](Scene s) { WriteShortcut(s.tree + "\\app.lnk", {"C:\\windows\\regedit.exe", "/a", "C:\\windows"}); },
       {"changed tree\\app.lnk"}, "shortcut to \"C:\\\\windows\\\\regedit.exe\""},
      {"shortcut arguments",
       [](Scene s) { WriteShortcut(s.tree + "\\app.lnk", {"C:\\windows\\notepad.exe", "/b x", "C:\\windows"}); },
       {"changed tree\\app.lnk"}, "with \"/b x\""},
      {"shortcut working folder",
       [](Scene s) { WriteShortcut(s.tree + "\\app.lnk", {"C:\\windows\\notepad.exe", "/a", "C:\\"}); },
       {"changed tree\\app.lnk"}, "in \"C:\\\\\""},
      {"value after a large one",
       [](Scene s) { SetValue(HKEY_CURRENT_USER, s.key, 0, "Small", REG_DWORD, std::string("\2\0\0\0", 4)); },
       {"changed K=Small"}, "\\x02"},
      {"large value", [](Scene s) { SetValue(HKEY_CURRENT_USER, s.key, 0, "Big", REG_BINARY, std::string(5000, 'c')); },
       {"changed K=Big"}, "cccc"},
      {"value type",
       [](Scene s) {
         // The bytes are the same as in the scene; only the type differs, so this shows that the
         // type is part of the description.
         SetValue(HKEY_CURRENT_USER, s.key + "\\Sub", 0, "Value", REG_EXPAND_SZ, std::string("ours", 5));
       },
       {"changed K\\Sub=Value"}, "REG_EXPAND_SZ"},
      {"new value", [](Scene s) { SetValue(HKEY_CURRENT_USER, s.key + "\\Sub", 0, "Other", REG_SZ, std::string("", 1)); },
       {"left K\\Sub=Other"}, ""},
      {"removed key", [](Scene s) { RegDeleteKeyA(HKEY_CURRENT_USER, (s.key + "\\Sub").c_str()); },
       {"lost K\\Sub", "lost K\\Sub=Value"}, ""},
      {"INI value", [](Scene s) { WritePrivateProfileStringA("Section", "entry", "two", s.ini.c_str()); },
       {"changed ini[Section]entry"}, "entry \"two\""},
      {"INI entry removed", [](Scene s) { WritePrivateProfileStringA("Section", "entry", nullptr, s.ini.c_str()); },
       {"lost ini[Section]entry"}, ""},
      {"INI section added", [](Scene s) { WritePrivateProfileStringA("New", "key", "v", s.ini.c_str()); },
       {"left ini[New]", "left ini[New]key"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so that no change carries over into the next one.
    const TScene scene;
    const TSnapshot before = scene.snapshot();
    // Two snapshots with nothing done in between must agree; otherwise a later difference could
    // come from the reading itself.
    EXPECT_TRUE(Differences(before, scene.snapshot()).empty());
    c.change(scene);
    const std::vector<std::string> diff = Differences(before, scene.snapshot());
    std::vector<std::string> expected;
    for (std::string name : c.differences) {
      // The space before K is the one after the kind. In "changed K\Sub=Value" it is found at 7,
      // and the one character at 8 is replaced by "reg\" and the scene's key.
      const size_t k = name.find(" K");
      if (k != std::string::npos) name.replace(k + 1, 1, "reg\\" + scene.key);
      expected.push_back(name);
    }
    EXPECT_EQ(Names(diff), expected);
    if (!c.shows.empty() && !diff.empty()) {
      // Only the text after the arrow is searched, so a match cannot come from the old
      // description. The 4 skips " -> " itself.
      const std::string after = diff[0].substr(diff[0].find(" -> ") + 4);
      EXPECT_NE(after.find(c.shows), std::string::npos) << diff[0];
    }
  }
}

// HKLM\Software is split between the views on 64-bit Windows: a value
// written in one view shows only in the snapshot of that view.
TEST(SystemSnapshotViews, EachViewSeesOnlyItsOwnKeys) {
  BOOL wow64 = FALSE;
  // Gives true only for a 32-bit process on 64-bit Windows; anywhere else the test is skipped.
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!wow64) GTEST_SKIP() << "needs 64-bit Windows";
  const std::string key = UniqueKeyName();
  // Reads one key path through both views under different labels, so the two sides cannot
  // overwrite each other in the map.
  const auto both = [&] {
    TSnapshot s;
    SnapshotKey("reg32", HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, s);
    SnapshotKey("reg64", HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, s);
    return s;
  };
  // The same value name with different data in each view: if the views were one key, the second
  // write would replace the first and the checks below would fail.
  SetValue(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, "Same", REG_SZ, std::string("32", 3));
  SetValue(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "Same", REG_SZ, std::string("64", 3));
  const TSnapshot before = both();
  EXPECT_EQ(before.at("reg32\\" + key + "=Same"), "value REG_SZ \"32\\x00\"");
  EXPECT_EQ(before.at("reg64\\" + key + "=Same"), "value REG_SZ \"64\\x00\"");

  SetValue(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "Only64", REG_SZ, std::string("x", 2));
  SetValue(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, "Same", REG_SZ, std::string("33", 3));
  // Each write must show on its own side only. The changed entry comes first because Differences
  // lists new names last.
  EXPECT_EQ(Names(Differences(before, both())),
            (std::vector<std::string>{"changed reg32\\" + key + "=Same", "left reg64\\" + key + "=Only64"}));
  // Each view holds a key of its own, so both must be deleted. A missing key adds nothing to a
  // snapshot, so an empty one shows that both are gone.
  DeleteKeyInView(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY);
  DeleteKeyInView(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY);
  EXPECT_TRUE(both().empty());
}

}  // namespace
