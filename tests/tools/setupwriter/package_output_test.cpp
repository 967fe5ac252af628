// The writer's output replaces the earlier one only once complete: a failure
// halfway through, or a name taken by a folder when the files are put in
// place, leaves the folder exactly as it was, and slices the new setup no
// longer has go with the earlier setup.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "setup/foundation/errors.h"
#include "tests/tools/setupwriter/setup_package_test_support.h"

using namespace package_test;

namespace {

// Another setup than the default package's: other bytes in every file.
std::vector<TreeFile> OtherSources() {
  std::vector<TreeFile> sources = DefaultSources();
  for (TreeFile& source : sources) source.contents += "and more";
  return sources;
}

TEST(PackageOutput, AFailureHalfwayLeavesTheEarlierSetupAndNothingOfItsOwn) {
  for (const TPackageLayout layout : {TPackageLayout::OneFile, TPackageLayout::Separate}) {
    SCOPED_TRACE(layout == TPackageLayout::OneFile ? "one file" : "separate");
    ScratchDir dir;
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    WriteWholeFile(out + "/user.txt", "the user's");
    TPackageOptions o = Options(out, layout, kCompressLzma);
    if (layout == TPackageLayout::Separate) o.SliceSize = 60000;
    const Package earlier = MakePackage(dir.file("earlier"));
    WriteSetupPackage(earlier.data, earlier.files, o);
    const auto before = FolderContents(out);
    const Package next = MakePackage(dir.file("next"), OtherSources());
    o.Progress = [](uint64_t done, uint64_t total) {
      if (done >= total / 2) throw std::runtime_error("stopped halfway");
    };
    EXPECT_THROW(WriteSetupPackage(next.data, next.files, o), std::runtime_error);
    EXPECT_EQ(FolderContents(out), before);
  }
}

TEST(PackageOutput, ANameTakenByAFolderUndoesTheWholeReplacement) {
  ScratchDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  TPackageOptions o = Options(out, TPackageLayout::Separate, kCompressStored);
  const Package earlier = MakePackage(dir.file("earlier"));
  WriteSetupPackage(earlier.data, earlier.files, o);
  // The new setup's third slice cannot be put in place; its first two have
  // been by then.
  std::filesystem::create_directories(out + "/setup-3.bin");
  const auto before = FolderContents(out);
  const Package next = MakePackage(dir.file("next"), OtherSources());
  o.SliceSize = 60000;
  try {
    WriteSetupPackage(next.data, next.files, o);
    FAIL() << "no error";
  } catch (const ESetupError& e) {
    EXPECT_NE(std::string(e.what()).find("setup-3.bin"), std::string::npos) << e.what();
  }
  EXPECT_EQ(FolderContents(out), before);
  const std::vector<std::string> contents = ExtractAll(ReadWritten(o), dir.file("extracted"));
  for (size_t i = 0; i < contents.size(); i++) EXPECT_EQ(contents[i], earlier.sources[i].contents);
}

TEST(PackageOutput, SlicesTheNewSetupNoLongerHasGoAndOtherFilesStay) {
  ScratchDir dir;
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  WriteWholeFile(out + "/setup-x.bin", "not a slice of ours");
  WriteWholeFile(out + "/other-1.bin", "another setup's slice");
  const Package package = MakePackage(dir.file("tree"));
  TPackageOptions o = Options(out, TPackageLayout::Separate, kCompressStored);
  o.SliceSize = 60000;
  WriteSetupPackage(package.data, package.files, o);
  ASSERT_TRUE(std::filesystem::exists(out + "/setup-6.bin"));
  o.SliceSize = 0;
  WriteSetupPackage(package.data, package.files, o);
  const std::set<std::string> expected = {"setup-0.bin", "setup-1.bin", "setup-x.bin", "other-1.bin"};
  std::set<std::string> names;
  for (const auto& [name, bytes] : FolderContents(out)) names.insert(name);
  EXPECT_EQ(names, expected);
  const std::vector<std::string> contents = ExtractAll(ReadWritten(o), dir.file("extracted"));
  for (size_t i = 0; i < contents.size(); i++) EXPECT_EQ(contents[i], package.sources[i].contents);
}

}  // namespace
