// A source file's time as a setup stores it: its last-write time in 100-ns
// units since 1601, UTC, to the last unit; a file whose time cannot be read
// is named.
#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/source_file_time.h"

namespace {

TEST(SourceFileTime, IsTheLastWriteTimeToTheLastUnit) {
  ScratchDir dir;
  const std::string path = dir.file("a.txt");
  WriteWholeFile(path, "a");
  // 2024-01-02 03:04:05.5000001 UTC.
  const uint64_t written = 133486382455000001ull;
  ASSERT_TRUE(RealSystemFiles().SetLastWriteTime(false, path, written));
  EXPECT_EQ(SourceFileTime(path), written);
}

TEST(SourceFileTime, AMissingFileIsNamed) {
  ScratchDir dir;
  const std::string path = dir.file("gone.txt");
  try {
    SourceFileTime(path);
    FAIL() << "no error";
  } catch (const ESetupError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
