// The reverse run on the real system: changes made to a scratch tree, a
// scratch registry key and an INI file, recorded as the installer records
// them, are undone until a snapshot of all three shows no difference; a file
// held open is left to the next restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/uninstall/undo.h"
#include "setup/uninstall/undo_win32.h"
#include "tests/common/saved_pending_renames_win32.h"
#include "tests/common/system_snapshot_win32.h"
#include "tests/common/test_paths.h"

namespace {

constexpr uint32_t kHKCU = 0x80000001;

class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {
    try {
      throw;
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  }
  std::vector<std::string> errors;
};

std::string uniqueKeyName() {
  return "Software\\ZelkTest\\undo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
}



// Makes each change on the system and records it in the log the way the
// installer does.
class Installer {
 public:
  explicit Installer(TUninstallLog& log) : log_(log) {}

  void createDir(const std::string& dir) {
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    log_.AppendRecord(utDeleteTree, {dir}, DeleteTreeFlag::IsFolder);
  }
  void installFile(const std::string& file, const std::string& contents, int32_t flags = 0) {
    WriteWholeFile(file, contents);
    log_.AppendRecord(utDeleteInstalledFile, {file, "", "", ""}, flags);
  }
  void uninstallDelete(const std::string& pattern, int32_t kind) { log_.AppendRecord(utDeleteTree, {pattern}, kind); }
  void registryEntry(const std::string& key, const char* valueName, bool deleteKey, bool deleteKeyIfEmpty,
                     bool deleteValue) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    if (valueName != nullptr) {
      ASSERT_EQ(RegSetValueExA(opened, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>("ours"), 5), ERROR_SUCCESS);
    }
    RegCloseKey(opened);
    if (deleteKey) log_.AppendRegRecord(utRegDeleteTree, TRegView::View32, kHKCU, {key});
    if (deleteKeyIfEmpty) log_.AppendRegRecord(utRegDeleteEmptyKey, TRegView::View32, kHKCU, {key});
    if (deleteValue) log_.AppendRegRecord(utRegRemoveValue, TRegView::View32, kHKCU, {key, valueName});
  }
  void iniEntry(const std::string& file, const std::string& section, const std::string& entry,
                bool deleteSectionIfEmpty) {
    ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), entry.c_str(), "ours", file.c_str()));
    if (deleteSectionIfEmpty) log_.AppendRecord(utIniRemoveSection, {file, section}, kIniSectionOnlyIfEmpty);
    log_.AppendRecord(utIniDeleteKey, {file, section, entry}, 0);
  }

 private:
  TUninstallLog& log_;
};

class UndoOnTheSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    key = uniqueKeyName();
    tree = scratch.path() + "\\tree";
    ini = scratch.path() + "\\settings.ini";
    CreateDirectoryA(tree.c_str(), nullptr);
    CreateDirectoryA((tree + "\\Existing").c_str(), nullptr);
    WriteWholeFile(tree + "\\keep.txt", "theirs");
    WriteWholeFile(tree + "\\Existing\\old.txt", "theirs");
    HKEY opened;
    RegCreateKeyExA(HKEY_CURRENT_USER, (key + "\\Theirs").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                    nullptr);
    RegSetValueExA(opened, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>("theirs"), 7);
    RegCloseKey(opened);
    WritePrivateProfileStringA("Keep", "other", "1", ini.c_str());
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  }
  TSnapshot snapshot() {
    TSnapshot s;
    SnapshotTree("tree", tree, s);
    SnapshotKey("reg", HKEY_CURRENT_USER, key, 0, s);
    SnapshotIni("ini", ini, s);
    return s;
  }
  void installEverything(Installer& in) {
    const std::string app = tree + "\\App";
    in.createDir(app);
    in.createDir(app + "\\Sub");
    in.installFile(app + "\\program.exe", "MZ");
    in.installFile(app + "\\Sub\\data.bin", std::string(5000, 'd'));
    in.installFile(tree + "\\Existing\\added.txt", "ours");
    in.installFile(app + "\\readonly.txt", "ro", InstalledFileFlag::RemoveReadOnly);
    SetFileAttributesA((app + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    in.uninstallDelete(app + "\\Sub\\*.log", 0x05);
    in.uninstallDelete(app + "\\Cache", 0x0D | DeleteTreeFlag::IsFolder);
    in.registryEntry(key + "\\Ours", "Setting", true, false, false);
    in.registryEntry(key + "\\Ours\\Deep\\Deeper", "More", false, false, false);
    in.registryEntry(key + "\\Theirs", "OurValue", false, false, true);
    in.registryEntry(key + "\\EmptyAfter", nullptr, false, true, false);
    in.iniEntry(ini, "Keep", "ours", true);
    in.iniEntry(ini, "Ours", "one", true);
    in.iniEntry(ini, "Ours", "two", true);
    // What the application makes while it runs, for the uninstall-delete entries.
    WriteWholeFile(app + "\\Sub\\run.log", "log");
    CreateDirectoryA((app + "\\Cache").c_str(), nullptr);
    CreateDirectoryA((app + "\\Cache\\Deep").c_str(), nullptr);
    WriteWholeFile(app + "\\Cache\\Deep\\c.bin", "c");
    // The data files are deleted by the callback, not by a record.
    WriteWholeFile(app + "\\unins000.dat", "data");
  }

  ScratchDir scratch;
  std::string key;
  std::string tree;
  std::string ini;
  TestLog log;
};

TEST_F(UndoOnTheSystem, UninstallLeavesNoDifferenceInTreeRegistryAndIni) {
  const TSnapshot before = snapshot();
  Installer in(log);
  installEverything(in);
  ASSERT_FALSE(Differences(before, snapshot()).empty());

  bool callbackRan = false;
  const bool removedAll = RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), true, [&] {
    callbackRan = true;
    DeleteFileA((tree + "\\App\\unins000.dat").c_str());
  });
  EXPECT_TRUE(removedAll);
  EXPECT_TRUE(callbackRan);
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  EXPECT_EQ(log.Count(), 0);
  const std::vector<std::string> diff = Differences(before, snapshot());
  std::string text;
  for (const std::string& d : diff) text += d + "\n";
  EXPECT_TRUE(diff.empty()) << text;
}

TEST_F(UndoOnTheSystem, RollbackLeavesNoDifferenceExceptUninstallOnlyDeletions) {
  const TSnapshot before = snapshot();
  Installer in(log);
  const std::string app = tree + "\\App";
  in.createDir(app);
  in.installFile(app + "\\program.exe", "MZ");
  in.uninstallDelete(app + "\\*.log", 0x05);
  WriteWholeFile(app + "\\kept.log", "log");
  in.registryEntry(key + "\\Ours", "Setting", true, false, false);
  in.iniEntry(ini, "Ours", "one", true);

  EXPECT_TRUE(RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), false));
  // A rollback leaves what only a real uninstall deletes, and so the folder.
  const std::vector<std::string> diff = Differences(before, snapshot());
  EXPECT_EQ(diff, (std::vector<std::string>{"left tree\\App", "left tree\\App\\kept.log"}));
}

TEST_F(UndoOnTheSystem, AFileHeldOpenIsDeletedAtRestartWithItsFolder) {
  TSavedPendingRenames saved;
  Installer in(log);
  const std::string app = tree + "\\App";
  in.createDir(app);
  const std::string held = app + "\\held.dll";
  in.installFile(held, "in use", InstalledFileFlag::RestartDelete);
  in.installFile(app + "\\free.txt", "free");
  HANDLE handle = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);

  const bool removedAll = RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), true, [] {});
  CloseHandle(handle);

  EXPECT_TRUE(removedAll);
  EXPECT_TRUE(log.RestartNeeded);
  EXPECT_FALSE(FileExistsRedir(false, app + "\\free.txt"));
  EXPECT_TRUE(FileExistsRedir(false, held));
  const auto strings = TSavedPendingRenames::Strings();
  const auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
  };
  const auto fileEntry = std::find_if(strings.begin(), strings.end(),
                                      [&](const std::string& s) { return sameIgnoringCase(s, "\\??\\" + held); });
  ASSERT_NE(fileEntry, strings.end());
  ASSERT_NE(fileEntry + 1, strings.end());
  EXPECT_EQ(fileEntry[1], "");  // no destination: a deletion
  // The folder holding it follows it at the restart.
  EXPECT_TRUE(std::any_of(strings.begin(), strings.end(),
                          [&](const std::string& s) { return sameIgnoringCase(s, "\\??\\" + app); }));

  DeleteFileA(held.c_str());
  RemoveDirectoryA(app.c_str());
}

// Programs of the uninstall run entries are started before anything is
// removed, and waited for when the record says so.
TEST(UndoPrograms, RunsBatchFilesAndProgramsAndWaitsForThem) {
  ScratchDir dir;
  const std::string script = dir.file("mark it.bat");
  WriteWholeFile(script, "@echo off\r\necho %~1> \"%~2\"\r\n");
  TestLog log;
  log.AppendRecord(utRunProgram, {script, "shell \"" + dir.file("shell.txt") + "\"", "", ""},
                   RunFlag::ShellExec | RunFlag::ShellExecRespectWait | RunFlag::ShowHidden);
  log.AppendRecord(utRunProgram, {script, "exec \"" + dir.file("exec.txt") + "\"", dir.path(), ""},
                   RunFlag::ShowHidden);
  log.AppendRecord(utRunProgram, {dir.file("missing.exe"), "", "", ""}, RunFlag::SkipIfMissing);
  EXPECT_TRUE(RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), true));
  EXPECT_EQ(ReadWholeFile(dir.file("exec.txt")), "exec\r\n");
  EXPECT_EQ(ReadWholeFile(dir.file("shell.txt")), "shell\r\n");

  log.AppendRecord(utRunProgram, {dir.file("missing.exe"), "", "", ""}, 0);
  EXPECT_FALSE(RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), true));
}

// HKLM\Software is split between the views on 64-bit Windows: a record of
// the 64-bit view must act there and leave the 32-bit key of the same name.
TEST(UndoRegistryViews, EachRecordActsInItsOwnView) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!wow64) GTEST_SKIP() << "needs 64-bit Windows";
  const std::string key = uniqueKeyName();
  const auto create = [&](REGSAM view, const char* value) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "\\Tree\\Sub").c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | view, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "\\Values").c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                              nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened, "Gone", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 2);
    RegSetValueExA(opened, "Blank", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 2);
    RegCloseKey(opened);
  };
  create(KEY_WOW64_64KEY, "6");
  create(KEY_WOW64_32KEY, "3");
  constexpr uint32_t kHKLM = kHKeyLocalMachine;
  TestLog log;
  log.AppendRegRecord(utRegDeleteTree, TRegView::View64, kHKLM, {key + "\\Tree"});
  log.AppendRegRecord(utRegRemoveValue, TRegView::View64, kHKLM, {key + "\\Values", "Gone"});
  log.AppendRegRecord(utRegBlankValue, TRegView::View64, kHKLM, {key + "\\Values", "Blank"});
  EXPECT_TRUE(RunUninstallRecords(log, RealSystemApi(), RealUndoServices(), false));

  const auto exists = [&](REGSAM view, const std::string& path) {
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
  };
  const auto value = [&](REGSAM view, const char* name) {
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (key + "\\Values").c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
      return std::string("(no key)");
    }
    char data[16] = {};
    DWORD size = sizeof data - 1;
    const LONG status = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? std::string(data) : std::string("(missing)");
  };
  EXPECT_FALSE(exists(KEY_WOW64_64KEY, key + "\\Tree"));
  EXPECT_TRUE(exists(KEY_WOW64_32KEY, key + "\\Tree\\Sub"));
  EXPECT_EQ(value(KEY_WOW64_64KEY, "Gone"), "(missing)");
  EXPECT_EQ(value(KEY_WOW64_64KEY, "Blank"), "");
  EXPECT_EQ(value(KEY_WOW64_32KEY, "Gone"), "3");
  EXPECT_EQ(value(KEY_WOW64_32KEY, "Blank"), "3");

  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY root;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, &root) == ERROR_SUCCESS) {
      RegDeleteTreeA(root, nullptr);
      RegCloseKey(root);
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
    }
    EXPECT_FALSE(exists(view, key));
  }
}

}  // namespace
