// Wildcard deletion, package folder removal and text reading on the fake
// system: only matching files go, kept names and folders stay.
#include "host/core/shared_file_operations.h"

#include <gtest/gtest.h>

#include "tests/host/fake_host.h"

namespace {

// Paths come out in byte order because the fake keeps its files in a map, so the expected lists
// below must be sorted too. Folders do not appear here.
std::vector<std::string> Names(const FakeSystem& system) {
  std::vector<std::string> names;
  for (const auto& [path, content] : system.files) names.push_back(path);
  return names;
}

}  // namespace

TEST(DeleteMatchingFiles, OnlyMatchingFilesOutsideTheKeepListGo) {
  FakeSystem system;
  for (const char* name : {"image_a_1.jpg", "IMAGE_B_2.JPG", "image_c.png", "video_x.flv",
                           "notes.txt", "image_paste_060307140509.jpg"})
    system.files[std::string("C:\\M\\") + name] = "x";
  system.folders.insert("C:\\M\\image_dir.jpg");  // a folder that matches is never deleted
  // The patterns below carry no folder, so they take effect in the current folder, which has to be
  // set first.
  system.currentFolder = "C:\\M";

  // The first entry differs from the stored name in case alone, and the file must still be kept.
  std::vector<std::string> keep = {"Image_Paste_060307140509.JPG", "", "image_a_1.jpg"};
  DeleteMatchingFiles(system, "image_*.jpg", &keep);
  // The empty entry ends the list: image_a_1.jpg after it is not kept.
  EXPECT_EQ(Names(system), (std::vector<std::string>{"C:\\M\\image_c.png",
                                                     "C:\\M\\image_paste_060307140509.jpg",
                                                     "C:\\M\\notes.txt", "C:\\M\\video_x.flv"}));
  EXPECT_EQ(system.KindOf("C:\\M\\image_dir.jpg"), PathKind::kFolder);

  DeleteMatchingFiles(system, "*.*");
  EXPECT_TRUE(system.files.empty());
}

TEST(RemovePackageFolder, EmptiesTheKnownSubfoldersOnly) {
  FakeSystem system;
  // Data\Deep\keep.jpg lies one level below a known subfolder, and Other is not a known one, so
  // both files must survive the first call.
  for (const char* name : {"Index.html", "Common\\Language.txt", "Data\\a.jpg", "fscommand\\p.exe",
                           "Other\\keep.txt", "Data\\Deep\\keep.jpg"})
    system.files[std::string("C:\\Out\\L_zip_1.tmp\\") + name] = "x";
  system.files["C:\\Out\\Lesson.zip"] = "zip";
  RemovePackageFolder(system, "C:\\Out\\L_zip_1.tmp\\");
  EXPECT_EQ(Names(system), (std::vector<std::string>{"C:\\Out\\L_zip_1.tmp\\Data\\Deep\\keep.jpg",
                                                     "C:\\Out\\L_zip_1.tmp\\Other\\keep.txt",
                                                     "C:\\Out\\Lesson.zip"}));
  // The test started in C:\Work, so this shows that the call leaves the current folder at the
  // package folder's parent.
  EXPECT_EQ(system.currentFolder, "C:\\Out");

  system.files.erase("C:\\Out\\L_zip_1.tmp\\Data\\Deep\\keep.jpg");
  system.files.erase("C:\\Out\\L_zip_1.tmp\\Other\\keep.txt");
  // The path is given without its trailing backslash this time; both forms must be taken.
  RemovePackageFolder(system, "C:\\Out\\L_zip_1.tmp");
  EXPECT_EQ(system.KindOf("C:\\Out\\L_zip_1.tmp"), PathKind::kMissing);
}

TEST(ReadTextFile, StopsAtTheFirstNulAndKeepsLongTexts) {
  FakeSystem system;
  // The explicit length of 12 (6 + 1 + 5) keeps the NUL and what follows it; built from the
  // literal alone, the string would end at "before".
  system.files["C:\\a.txt"] = std::string("before\0after", 12);
  system.files["C:\\empty.txt"] = "";
  std::string big(200000, 'x');  // past the 64 KB a fixed buffer would hold
  big += "end";
  system.files["C:\\big.html"] = big;
  EXPECT_EQ(ReadTextFile(system, "C:\\a.txt"), "before");
  EXPECT_EQ(ReadTextFile(system, "C:\\empty.txt"), "");
  EXPECT_EQ(ReadTextFile(system, "C:\\big.html"), big);
  // A missing file gives no value at all, which callers can tell from the empty text of an empty
  // file.
  EXPECT_EQ(ReadTextFile(system, "C:\\missing.txt"), std::nullopt);
}
