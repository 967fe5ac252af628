// Loader mode against plain mode, and where each finds the setup data.
#include <gtest/gtest.h>

#include "setup/data/setup_location.h"
#include "setup/foundation/errors.h"

namespace {

const std::string kOwn = "C:\\dist\\setup.exe";

TEST(SetupDataLocation, LoaderModeTakesItsFiveArguments) {
  const auto l = LocateSetupData({"setup.tmp", "/sl4", "65810", "D:\\x\\mysetup.exe", "1024", "4096", "/SILENT"},
                                 kOwn);
  EXPECT_TRUE(l.LoaderMode);
  EXPECT_EQ(l.LoaderWindow, 65810u);
  EXPECT_EQ(l.SetupProgramPath, "D:\\x\\mysetup.exe");
  EXPECT_EQ(l.DataFileName, "D:\\x\\mysetup.exe");
  EXPECT_EQ(l.SetupDataOffset, 1024u);
  EXPECT_EQ(l.FileDataOffset, 4096u);
  EXPECT_EQ(l.SourceDir, "D:\\x");
  EXPECT_EQ(l.FirstOptionIndex, 6u);
}

TEST(SetupDataLocation, PlainModeForAnythingElse) {
  const std::vector<std::vector<std::string>> lines = {
      {"setup.exe"},
      {"setup.exe", "/SL4", "1", "D:\\x\\s.exe", "0"},  // four values after the program name
      {"setup.exe", "/SL5", "1", "D:\\x\\s.exe", "0", "0"},
      {"setup.exe", "/SILENT", "/SL4", "1", "D:\\x\\s.exe", "0", "0"},
  };
  for (const auto& line : lines) {
    const auto l = LocateSetupData(line, kOwn);
    EXPECT_FALSE(l.LoaderMode) << line.size();
    EXPECT_EQ(l.SetupProgramPath, kOwn);
    EXPECT_EQ(l.DataFileName, "C:\\dist\\setup-0.bin");
    EXPECT_EQ(l.SetupDataOffset, 0u);
    EXPECT_EQ(l.FileDataOffset, 0u);
    EXPECT_EQ(l.SourceDir, "C:\\dist");
    EXPECT_EQ(l.FirstOptionIndex, 1u);
  }
}

TEST(SetupDataLocation, SourceDirOfARootKeepsTheRoot) {
  EXPECT_EQ(LocateSetupData({"s"}, "C:\\setup.exe").SourceDir, "C:\\");
  EXPECT_EQ(LocateSetupData({"s"}, "\\\\server\\share\\setup.exe").SourceDir, "\\\\server\\share");
}

TEST(SetupDataLocation, LoaderNumbersMustBeDecimal) {
  for (const char* bad : {"", "12x", "-1", "0x10"}) {
    EXPECT_THROW(LocateSetupData({"s", "/SL4", "1", "p.exe", bad, "0"}, kOwn), ESetupError) << bad;
  }
}

}  // namespace
