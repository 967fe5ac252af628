// The file object against what only Windows has: sharing modes that the
// system enforces, and a pipe whose writer has gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/raised_text.h"
#include "tests/common/test_paths.h"

namespace {

// Checks TFile against real Windows handles. One test holds a file open without sharing and
// expects a second open to be refused, although that one would share. The other reads from a named
// pipe after its server end is closed.
TEST(FileClass, SharingModeReachesTheSystem) {
  ScratchDir dir;
  const std::string path = dir.file("s.txt");
  WriteWholeFile(path, "x");
  TFile exclusive(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::None);
  EXPECT_EQ(RaisedFileErrorCode([&] {
              TFile again(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read,
                          FileSharing::ReadWrite);
            }),
            uint32_t{ERROR_SHARING_VIOLATION});
}

TEST(FileClass, ClosedPipeReadsAsEndOfFile) {
  const std::string name = "\\\\.\\pipe\\zelk-file-class-" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // Connects before the server writes, so the two bytes have a reader to wait for.
  TFile client(RealSystemFiles(), name, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::None);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server, "ab", 2, &written, nullptr));
  CloseHandle(server);
  char buffer[8];
  // Bytes sent before the close are still delivered; after them the broken pipe reads as 0 bytes
  // instead of raising an error.
  EXPECT_EQ(client.Read(buffer, 8), 2u);
  EXPECT_EQ(client.Read(buffer, 8), 0u);
}

}  // namespace
