// The first path of a shell drop, built here as the shell builds one.
#include "host/bridge/dropped_files_win32.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

HDROP MakeDrop(const std::string& names) {  // NUL-separated, ends with two NULs
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

}  // namespace

TEST(DroppedFiles, FirstPathWholeBeyond256Bytes) {
  std::string longPath = "C:\\" + std::string(400, 'x') + "\\LESSON.XVL";
  HDROP drop = MakeDrop(longPath + '\0' + "C:\\b.jpg" + '\0' + "C:\\c.txt" + '\0' + '\0');
  EXPECT_EQ(FirstDroppedPath(drop), longPath);
  GlobalFree(drop);
}

TEST(DroppedFiles, EmptyDrop) {
  HDROP drop = MakeDrop(std::string(2, '\0'));
  EXPECT_EQ(FirstDroppedPath(drop), "");
  GlobalFree(drop);
}
