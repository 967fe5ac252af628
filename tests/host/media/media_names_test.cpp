// Generated media names: the media folder of a document, the stamped name,
// the folder made on demand and the media-created flag.
#include "host/media/media_names.h"

#include <gtest/gtest.h>

#include "tests/host/fake_host.h"

namespace {

// Checks how a media file name is put together: a folder derived from the document, a stamp of two
// digits per date field, and a search forward in seconds when the name is taken. The pure
// functions are tested with tables. The MediaNames fixture covers the whole path, in which
// NewFileName reads currentFile from the fake movie and takes clock, folders and files from the
// fake system. The fake clock stands still unless a test sets it, so repeated calls fall within
// the same second and have to be told apart by the naming itself.
constexpr long long k20060307140509 = 1141740309;

class MediaNames : public ::testing::Test {
 protected:
  MediaNames() {
    system.seconds = k20060307140509;
    // Three folders, the count that the temporary-folder test later compares with to show that
    // none was made.
    system.folders = {"C:\\L", "C:\\Pkg", "C:\\Work"};
  }
  std::string Make(const std::string& prefix, const std::string& name, const std::string& extension) {
    return names.NewFileName(prefix, name, extension);
  }
  FakeMovie movie;
  FakeSystem system;
  // Declared last because it is built from movie and system, which must already exist. Tests
  // change both afterwards and expect the naming to see the changes.
  MediaNaming names{movie, system, system, "C:\\Temp\\"};
};

}  // namespace

// The name Scenario.xvl, in either letter case shown, selects Data; other documents get their name
// without the last extension plus " files". A dot in a parent folder does not count as an
// extension. The temporary folder comes back with its trailing backslash while the others have
// none, so code that appends a file name must handle both.
TEST(MediaFolder, FollowsTheDocumentName) {
  struct Case {
    const char* document;
    const char* folder;
  } cases[] = {
      {"C:\\Lectures\\Intro.xvl", "C:\\Lectures\\Intro files"},
      {"C:\\Pkg\\Scenario.xvl", "C:\\Pkg\\Data"},
      {"C:\\Pkg\\SCENARIO.XVL", "C:\\Pkg\\Data"},
      {"C:\\Pkg\\Scenario1.xvl", "C:\\Pkg\\Scenario1 files"},
      {"C:\\a.b\\My.Talk.xvl", "C:\\a.b\\My.Talk files"},
      {"C:\\L\\Intro", "C:\\L\\Intro files"},
      {"Intro.xvl", "Intro files"},
      {"", "C:\\Temp\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(MediaFolderOf(c.document, "C:\\Temp\\"), c.folder) << c.document;
}

// A last dot that lies before the last backslash, as in D:\v.d\noextension, belongs to the folder
// and gives an empty name, as does a dot directly after the backslash. With no backslash the name
// starts at the first character.
TEST(MediaSource, NameIsBetweenLastBackslashAndLastDot) {
  EXPECT_EQ(MediaSourceName("D:\\clip one.avi"), "clip one");
  EXPECT_EQ(MediaSourceName("D:\\v\\a.b.c.mpg"), "a.b.c");
  EXPECT_EQ(MediaSourceName("D:\\v.d\\noextension"), "");
  EXPECT_EQ(MediaSourceName("photo.gif"), "photo");
  EXPECT_EQ(MediaSourceName("D:\\v\\.hidden"), "");
}

// The stamp is year, month, day, hour, minute and second, zero-padded to 12 digits. 2100 % 100 is
// 0, so its year is written 00.
TEST(MediaStamp, TwoDigitsEachFromTheYearModulo100) {
  EXPECT_EQ(GeneratedMediaName("video", "clip one", "flv", {2006, 3, 7, 14, 5, 9}),
            "video_clip one_060307140509.flv");
  EXPECT_EQ(GeneratedMediaName("image", "paste", "jpg", {2100, 12, 31, 23, 59, 0}),
            "image_paste_001231235900.jpg");
}

TEST(MediaStamp, DefaultClockGivesTheCivilDate) {
  struct Case {
    long long seconds;
    LocalDateTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {k20060307140509, {2006, 3, 7, 14, 5, 9}},
      {951868799, {2000, 2, 29, 23, 59, 59}},
      {946684799, {1999, 12, 31, 23, 59, 59}},
      {4102358400, {2099, 12, 31, 0, 0, 0}},
  };
  FakeSystem system;
  for (const Case& c : cases) {
    system.seconds = c.seconds;
    LocalDateTime got = system.LocalDateAndTime();
    EXPECT_EQ(GeneratedMediaName("p", "n", "e", got), GeneratedMediaName("p", "n", "e", c.expected))
        << c.seconds;
    // The stamp drops the century, so 1970 and 2070 would give equal names; the full year is
    // compared separately.
    EXPECT_EQ(got.year, c.expected.year) << c.seconds;
  }
}

TEST_F(MediaNames, DocumentMediaFolderIsCreatedWhenMissing) {
  movie.variables["currentFile"] = "C:\\L\\Intro.xvl";
  EXPECT_EQ(Make("video", "clip one", "flv"), "C:\\L\\Intro files\\video_clip one_060307140509.flv");
  EXPECT_TRUE(system.folders.count("C:\\L\\Intro files"));
  EXPECT_EQ(system.currentFolder, "C:\\Work");
  EXPECT_TRUE(names.mediaCreated());
  // Naming reads this one variable, once, and sets none in the movie.
  EXPECT_EQ(movie.read, (std::vector<std::string>{"currentFile"}));
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(MediaNames, ExistingFolderIsUsedAsItIs) {
  system.folders.insert("C:\\Pkg\\Data");
  system.files["C:\\Pkg\\Data\\old.jpg"] = "x";
  movie.variables["currentFile"] = "C:\\Pkg\\Scenario.xvl";
  EXPECT_EQ(Make("image", "photo", "jpg"), "C:\\Pkg\\Data\\image_photo_060307140509.jpg");
  // Still just old.jpg: NewFileName reserves a name but creates no file for it.
  EXPECT_EQ(system.files.size(), 1u);
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(MediaNames, WithoutDocumentTheTemporaryFolder) {
  // currentFile was never set here, which counts as having no document.
  EXPECT_EQ(Make("image", "paste", "jpg"), "C:\\Temp\\image_paste_060307140509.jpg");
  EXPECT_TRUE(names.mediaCreated());
  EXPECT_EQ(system.folders.size(), 3u);
}

TEST_F(MediaNames, FolderThatCannotBeMadeStillGivesTheName) {
  // A missing parent: one level only, so nothing is created; the name still
  // comes back and the writer of the file finds out.
  movie.variables["currentFile"] = "C:\\Gone\\Intro.xvl";
  EXPECT_EQ(Make("video", "a", "flv"), "C:\\Gone\\Intro files\\video_a_060307140509.flv");
  EXPECT_FALSE(system.folders.count("C:\\Gone\\Intro files"));
  EXPECT_EQ(system.currentFolder, "C:\\Work");
  // The flag is set even though the folder could not be made, so it does not prove that a file or
  // folder exists.
  EXPECT_TRUE(names.mediaCreated());
}

TEST(MediaStamp, NextSecondCarriesIntoMinutesDaysMonthsAndYears) {
  struct Case {
    LocalDateTime from, to;
  } cases[] = {
      {{2006, 3, 7, 14, 5, 9}, {2006, 3, 7, 14, 5, 10}},
      {{2006, 3, 7, 14, 5, 59}, {2006, 3, 7, 14, 6, 0}},
      {{2006, 3, 7, 14, 59, 59}, {2006, 3, 7, 15, 0, 0}},
      {{2006, 4, 30, 23, 59, 59}, {2006, 5, 1, 0, 0, 0}},
      {{2006, 2, 28, 23, 59, 59}, {2006, 3, 1, 0, 0, 0}},
      {{2008, 2, 28, 23, 59, 59}, {2008, 2, 29, 0, 0, 0}},
      {{2000, 2, 29, 23, 59, 59}, {2000, 3, 1, 0, 0, 0}},
      {{2100, 2, 28, 23, 59, 59}, {2100, 3, 1, 0, 0, 0}},
      {{2099, 12, 31, 23, 59, 59}, {2100, 1, 1, 0, 0, 0}},
  };
  // February 2000 has a 29th because 2000 divides by 400, while 2100 divides by 100 but not by 400
  // and goes straight to March.
  for (const Case& c : cases) {
    LocalDateTime next = NextSecond(c.from);
    EXPECT_EQ(GeneratedMediaName("p", "n", "e", next), GeneratedMediaName("p", "n", "e", c.to))
        << GeneratedMediaName("p", "n", "e", c.from);
    EXPECT_EQ(next.year, c.to.year);
  }
}

// A second paste or conversion within one second must not replace the file
// the first one made, which the lecture already uses.
TEST_F(MediaNames, ATakenNameGetsTheNextFreeSecondsStamp) {
  movie.variables["currentFile"] = "C:\\L\\Intro.xvl";
  const std::string m = "C:\\L\\Intro files\\";
  system.folders.insert("C:\\L\\Intro files");
  system.files[m + "image_paste_060307140509.jpg"] = "first paste";
  system.files[m + "image_paste_060307140510.jpg"] = "second paste";
  system.folders.insert("C:\\L\\Intro files\\image_paste_060307140511.jpg");  // a folder takes a name too
  system.files[m + "image_photo_060307140512.jpg"] = "another name";
  // Stamps 09 and 10 are taken by files and 11 by a folder, so 12 is the first free one. The photo
  // file with stamp 12 does not block it, since the whole name is compared.
  EXPECT_EQ(Make("image", "paste", "jpg"), m + "image_paste_060307140512.jpg");
  EXPECT_EQ(Make("image", "photo", "jpg"), m + "image_photo_060307140509.jpg");
  EXPECT_EQ(system.files[m + "image_paste_060307140509.jpg"], "first paste");
  EXPECT_EQ(system.files.size(), 3u);

  // The same in the temporary folder, across a minute.
  movie.variables["currentFile"] = "";
  // 14:05:09 plus 50 seconds is 14:05:59. That name is taken, so the next stamp must carry to
  // 14:06:00 rather than end in 60.
  system.seconds = k20060307140509 + 50;
  system.files["C:\\Temp\\video_clip_060307140559.flv"] = "v";
  EXPECT_EQ(Make("video", "clip", "flv"), "C:\\Temp\\video_clip_060307140600.flv");
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(MediaNames, NamesHandedOutCountAsTakenBeforeTheirFileExists) {
  // A converter writes its target only a while after the name was given; a
  // second conversion of the same clip in that second must not get it too.
  std::string first = Make("video", "clip", "flv");
  // No file was written in between, so the disk alone would offer the first name again; the naming
  // object has to remember what it gave out.
  std::string second = Make("video", "clip", "flv");
  EXPECT_EQ(first, "C:\\Temp\\video_clip_060307140509.flv");
  EXPECT_EQ(second, "C:\\Temp\\video_clip_060307140510.flv");
  // The record is the run's: another run's naming knows only the disk.
  MediaNaming nextRun(movie, system, system, "C:\\Temp\\");
  EXPECT_EQ(nextRun.NewFileName("video", "clip", "flv"), first);
}
