// A real junction: removing the tree that holds it removes the link only.
// Wine 8 cannot make junctions (FSCTL_SET_REPARSE_POINT is not supported);
// there the test is skipped and the rule is covered by the platform-free walk
// and natively by a symbolic link.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <vector>

#include "setup/foundation/delete_files.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"

namespace {
bool makeJunction(const std::string& link, const std::string& target) {
  if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
  HANDLE handle = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + std::wstring(target.begin(), target.end());
  // REPARSE_DATA_BUFFER for a mount point: tag, length, reserved, then the
  // substitute and print names (print name empty), each NUL-terminated.
  const WORD substituteBytes = static_cast<WORD>(substitute.size() * 2);
  std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + 2, 0);
  auto put16 = [&](size_t at, WORD v) { memcpy(buffer.data() + at, &v, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buffer.data(), &tag, 4);
  put16(4, static_cast<WORD>(buffer.size() - 8));
  put16(8, 0);
  put16(10, substituteBytes);
  put16(12, substituteBytes + 2);
  put16(14, 0);
  memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  return ok && (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
}  // namespace

TEST(DeleteTreeJunction, RemovesTheJunctionNotItsTarget) {
  ScratchDir dir;
  CreateDirectoryA(dir.file("target").c_str(), nullptr);
  WriteWholeFile(dir.file("target") + "\\keep.txt", "keep");
  CreateDirectoryA(dir.file("tree").c_str(), nullptr);
  if (!makeJunction(dir.file("tree") + "\\link", dir.file("target"))) {
    GTEST_SKIP() << "this system cannot make junctions (error " << GetLastError() << ")";
  }
  EXPECT_TRUE(
      DeleteFilesAndFolders(RealSystemFiles(), false, dir.file("tree"), true, true, true, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetFileAttributesA(dir.file("tree").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWholeFile(dir.file("target") + "\\keep.txt"), "keep");
}
