// Windows file protection asked through sfc.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/system_services.h"
#include "tests/support/test_paths.h"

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
