// The screenshot-on-failure listener, seen from outside: a test program with
// failing tests leaves one screenshot per failed test in its build folder's
// "screenshots" folder and prints where; a screenshot saved by name is left
// there by a test that passes.
#include "tests/common/gui_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/common/process_support.h"
#include "tests/common/test_paths.h"

namespace {

// The build folder the child sees, for the time of one test.
class BuildDirForChild {
 public:
  explicit BuildDirForChild(const std::string& dir) {
    char old[4096];
    const DWORD n = GetEnvironmentVariableA("ZELK_BUILD_DIR", old, sizeof old);
    if (n > 0 && n < sizeof old) old_ = std::string(old, n);
    SetEnvironmentVariableA("ZELK_BUILD_DIR", dir.c_str());
  }
  ~BuildDirForChild() { SetEnvironmentVariableA("ZELK_BUILD_DIR", old_ ? old_->c_str() : nullptr); }

 private:
  std::optional<std::string> old_;
};

bool IsBmp(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  return bytes.size() > 54 && bytes.compare(0, 2, "BM") == 0;
}

TEST(GuiTestSupport, AFailedTestLeavesAScreenshotNamedAfterIt) {
  ScratchDir build;
  ProcessOptions options;
  options.outputFile = build.file("output.txt");
  ProcessResult result;
  {
    BuildDirForChild scoped(build.path());
    result = RunProcess({ProgramBeside("failing_gui_program")}, 60000, options);
  }
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1) << "its tests fail";
  const std::string output = ReadWholeFile(options.outputFile);

  for (const char* name : {"Shots.Fails", "Each_Numbered.Fails_0"}) {
    SCOPED_TRACE(name);
    const std::string shot = build.path() + "\\screenshots\\" + name + ".bmp";
    EXPECT_TRUE(IsBmp(shot)) << "no screenshot " << shot;
    EXPECT_NE(output.find("[ SCREENSHOT ] " + shot), std::string::npos) << output;
  }
  EXPECT_EQ(GetFileAttributesA((build.path() + "\\screenshots\\Shots.Passes.bmp").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "a passed test leaves no screenshot";
  EXPECT_EQ(GetFileAttributesA((build.path() + "\\screenshots\\Shots.PassesWithANamedShot.bmp").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "nor does one that saved its own";

  const std::string named = build.path() + "\\screenshots\\Wizard_Welcome_ 96 dpi.bmp";
  EXPECT_TRUE(IsBmp(named)) << "no named screenshot " << named;
  EXPECT_NE(output.find("[ SCREENSHOT ] " + named + " ("), std::string::npos) << output;
}

}  // namespace
