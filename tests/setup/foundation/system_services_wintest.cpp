// Windows file protection asked through sfc.dll, and the question put to a
// stand-in for it (Wine's answers no for every file).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/system_text.h"

#include "setup/foundation/system_services_win32.h"
#include "tests/common/test_paths.h"

TEST(FileProtection, OrdinaryAndEmptyPathsAreNotProtected) {
  ScratchDir dir;
  WriteWholeFile(dir.file("mine.dll"), "");
  EXPECT_FALSE(IsProtectedSystemFile(false, dir.file("mine.dll")));
  EXPECT_FALSE(IsProtectedSystemFile(false, ""));
  EXPECT_FALSE(IsProtectedSystemFile(false, "C:\\" + std::string(5000, 'x')));
  // Asked twice: the module is loaded once and stays usable.
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  const bool first = IsProtectedSystemFile(false, std::string(system) + "\\kernel32.dll");
  EXPECT_EQ(IsProtectedSystemFile(false, std::string(system) + "\\kernel32.dll"), first);
}

namespace {

std::vector<std::u16string> asked;
std::u16string protectedName;

BOOL WINAPI FakeSfcIsFileProtected(HANDLE rpcHandle, LPCWSTR fileName) {
  EXPECT_EQ(rpcHandle, nullptr);
  const std::u16string name(reinterpret_cast<const char16_t*>(fileName));
  asked.push_back(name);
  return name == protectedName;
}

}  // namespace

TEST(FileProtection, TheSystemsAnswerIsAskedForTheFullPathInItsView) {
  ScratchDir dir;
  const std::string system = GetSystemDir() + "\\kernel32.dll";
  struct Case {
    const char* what;
    bool redirectionOff;
    std::string file;
    std::string protectedPath;  // what the stand-in answers yes for
    bool expected;
    std::string askedPath;      // empty: not asked at all
  };
  const Case cases[] = {
      {"a protected file", false, system, MapSystemFolder(system), true, MapSystemFolder(system)},
      {"the 64-bit view", true, system, system, true, system},
      {"a file it does not protect", false, dir.file("mine.dll"), MapSystemFolder(system), false,
       dir.file("mine.dll")},
      {"a folder part to expand", false, dir.path() + "\\sub\\..\\mine.dll", dir.file("mine.dll"), true,
       dir.file("mine.dll")},
      {"an empty path", false, "", "", false, ""},
      {"a path too long to ask about", false, "C:\\" + std::string(5000, 'x'), "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    protectedName = AnsiToUtf16(c.protectedPath);
    EXPECT_EQ(IsProtectedSystemFileAsking(&FakeSfcIsFileProtected, c.redirectionOff, c.file), c.expected);
    if (c.askedPath.empty()) {
      EXPECT_TRUE(asked.empty());
    } else {
      EXPECT_EQ(asked, std::vector<std::u16string>{AnsiToUtf16(c.askedPath)});
    }
  }
  // Without sfc.dll nothing is protected.
  EXPECT_FALSE(IsProtectedSystemFileAsking(nullptr, false, system));
}
