// The Win32 paths, clock and files under the host's operations, on real files:
// the activity log, saving over a previous lecture, and language cutting.
#include "host/bridge/win32_system_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "host/bridge/activity_log.h"
#include "host/lecture/language_texts.h"
#include "host/lecture/lecture_document.h"
#include "tests/host/fake_host.h"
#include "tests/common/test_paths.h"

namespace {

// The dialogs and the message box are answered without showing anything, so no test waits for a
// user. The other operations come from the base class and work on real files.
class TestSystem : public Win32SystemBase {
 public:
  std::optional<std::string> ChooseFileToOpen(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> ChooseFileToSave(const FileDialogOptions&) override { return {}; }
  void ShowMessage(const std::string&) override {}
};

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  // Subfolders are neither counted nor entered. The tests use the count to see that a save leaves
  // no temporary file beside the lecture.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file();
  return n;
}

}  // namespace

TEST(Win32System, PathsComeWhole) {
  TestSystem system;
  std::string exe = system.ExecutablePath();
  EXPECT_TRUE(exe.ends_with(".exe")) << exe;
  EXPECT_NE(exe.find('\\'), std::string::npos);
  EXPECT_TRUE(system.TemporaryFolder().ends_with("\\"));

  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  std::string name;
  // A hundred times "dir\" makes 400 characters, more than MAX_PATH, so a result held in a buffer
  // of that size would be cut. None of these folders has to exist.
  for (int i = 0; i < 100; ++i) name += "dir\\";
  std::string full = system.FullPath(name + ".xvl");
  // The current folder ends in a backslash only when it is the root of a drive, so the separator
  // is added just in the other case.
  EXPECT_EQ(full, std::string(current) + (std::string(current).ends_with("\\") ? "" : "\\") +
                      name + ".xvl");
  EXPECT_EQ(system.FullPath("C:\\a\\..\\b.xvl"), "C:\\b.xvl");
}

TEST(Win32System, WrittenFilesAreNewAndUnshared) {
  TestSystem system;
  ScratchDir dir;
  std::string path = dir.file("a.bin");
  auto first = system.OpenOutput(path, OutputMode::kCreateNew);
  ASSERT_TRUE(first);
  // kCreateNew must fail on an existing file; that is what keeps one writer from overwriting the
  // file of another.
  EXPECT_FALSE(system.OpenOutput(path, OutputMode::kCreateNew));
  EXPECT_FALSE(system.OpenOutput(path, OutputMode::kAppend));  // no sharing
  // Three mebibytes show that large writes arrive whole, and the byte 0x80 would be changed by a
  // text conversion.
  EXPECT_TRUE(first->Write(std::string(3 << 20, '\x80')));
  EXPECT_TRUE(first->Close());
  EXPECT_EQ(ReadWholeFile(path), std::string(3 << 20, '\x80'));
  EXPECT_TRUE(system.RemoveFile(path));
  EXPECT_FALSE(system.OpenInput(path));
}

TEST(Win32System, ActivityLogLines) {
  TestSystem system;
  ScratchDir dir;
  // The same object is passed for two parameters. The second call has to append, since the pattern
  // below covers the whole file and expects both lines in order.
  WriteLog(system, system, dir.path(), "first");
  WriteLog(system, system, dir.path(), "second");
  std::string log = ReadWholeFile(dir.file("Tesvel.log"));
  EXPECT_TRUE(std::regex_match(
      log, std::regex("<[0-2][0-9]:[0-5][0-9]:[0-5][0-9]>first\r\n"
                      "<[0-2][0-9]:[0-5][0-9]:[0-5][0-9]>second\r\n")))
      << log;
}

TEST(Win32System, SaveReplacesAndKeepsReadOnlyFiles) {
  TestSystem system;
  ScratchDir dir;
  FakeMovie movie;
  std::string target = dir.file("lesson.xvl");
  // The old contents are 10,000 bytes longer than the new ones, so a save that failed to shorten
  // the file would leave a tail and show up in the comparison.
  WriteWholeFile(target, std::string(100000, 'o'));
  std::string bytes;
  std::string escaped;
  for (int i = 0; i < 90000; ++i) {
    char hex[4];
    // The values run from 1 to 255 and start again (i = 254 gives 255, i = 255 gives 1), so each
    // byte except NUL passes through the decoding.
    unsigned char b = static_cast<unsigned char>(1 + i % 255);
    std::snprintf(hex, sizeof hex, "%%%02X", b);
    escaped += hex;
    bytes.push_back(static_cast<char>(b));
  }
  movie.variables = {{"ascData", escaped}, {"currentFile", target}};
  SaveLecture(movie, system);
  EXPECT_EQ(movie.set, (Assignments{{"dataChanged", "false"}, {"command", "Save OK"}}));
  EXPECT_EQ(ReadWholeFile(target), bytes);

  // A read-only lecture must not be replaced. The save has to report "Save Error", keep the
  // earlier bytes and clear away what it wrote, which the file count of 1 confirms.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
  movie.set.clear();
  movie.variables["ascData"] = "other";
  SaveLecture(movie, system);
  EXPECT_EQ(movie.set, (Assignments{{"command", "Save Error"}}));
  EXPECT_EQ(ReadWholeFile(target), bytes);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  // Windows refuses to delete a read-only file, so the attribute is taken off before the scratch
  // folder is done with.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);

  movie.set.clear();
  movie.variables["currentFile"] = dir.file("missing\\lesson.xvl");
  SaveLecture(movie, system);
  EXPECT_EQ(movie.set, (Assignments{{"command", "Save Error"}}));
}

// A folder that takes no new file cannot be made under Wine as root; the
// system below refuses new files in one folder, the rest are real calls.
class NoNewFilesIn : public TestSystem {
 public:
  explicit NoNewFilesIn(std::string folder) : folder_(std::move(folder)) {}
  std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) override {
    // rfind with position 0 tests whether the path starts with folder_, so the folder is passed
    // with its closing backslash. Overwriting and appending are still let through, which is what
    // saving in place depends on.
    if (mode == OutputMode::kCreateNew && path.rfind(folder_, 0) == 0) return nullptr;
    return TestSystem::OpenOutput(path, mode);
  }

 private:
  std::string folder_;
};

TEST(Win32System, OverwriteInPlaceAndAttributes) {
  // No path in this test lies in that folder, so these are the real calls throughout.
  NoNewFilesIn system("C:\\nowhere\\");
  ScratchDir dir;
  const std::string path = dir.file("a.xvl"), other = dir.file("b.xvl");
  EXPECT_FALSE(system.OpenOutput(path, OutputMode::kOverwrite));  // only an existing file
  EXPECT_EQ(system.KindOf(path), PathKind::kMissing);
  WriteWholeFile(path, std::string(10000, 'o'));
  // Hidden and system files are a special case on Windows: creating over one without naming these
  // attributes is denied. Overwriting must open the existing file, cut it to the new length and
  // leave its attributes alone.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  auto file = system.OpenOutput(path, OutputMode::kOverwrite);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("new"));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadWholeFile(path), "new");
  // The mask leaves out attributes such as the archive bit, which the system may set by itself.
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});

  WriteWholeFile(other, "b");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(system.CopyAttributes(path, other));
  DWORD copied = GetFileAttributesA(other.c_str());
  EXPECT_TRUE(copied & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(copied & FILE_ATTRIBUTE_READONLY);  // it could then never be replaced
  EXPECT_FALSE(system.CopyAttributes(dir.file("missing"), other));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32System, SaveInPlaceWhereNoNewFileCanBeMade) {
  ScratchDir dir;
  // With the closing backslash just the files inside the lecture's folder are refused. New files
  // in the temporary folder are still possible, and the backup needs that.
  NoNewFilesIn system(dir.path() + "\\");
  const std::string target = dir.file("lesson.xvl");
  WriteWholeFile(target, "<old/>");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::string backups = system.TemporaryFolder() + "less~*.tmp";
  // The temporary folder is shared with other programs and earlier runs, so the test compares the
  // count before and after instead of expecting none.
  const size_t backupsBefore = system.FindFiles(backups).size();
  FakeMovie movie;
  movie.variables = {{"ascData", "%3Cnew/%3E"}, {"currentFile", target}};
  SaveLecture(movie, system);
  EXPECT_EQ(movie.set, (Assignments{{"dataChanged", "false"}, {"command", "Save OK"}}));
  EXPECT_EQ(ReadWholeFile(target), "<new/>");
  EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  // The old contents waited in the temporary folder and are gone again.
  EXPECT_EQ(system.FindFiles(backups).size(), backupsBefore);
}

TEST(Win32System, LanguageTextsFromTheProgramFolder) {
  TestSystem system;
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("Lecture\\Language"));
  std::filesystem::create_directories(dir.file("Pkg\\Common"));
  std::string player(70000, 'p');
  // The source has a common part, a block from the languages marker up to the player marker, and
  // the player text. The block has to be missing from the result, while the player marker and the
  // 70,000 characters after it are kept.
  WriteWholeFile(dir.file("Lecture\\Language\\English.txt"),
                 "a\r\n" + std::string(kLanguagesMarker) + "\r\nEnglish\r\n" +
                     std::string(kPlayerTextMarker) + player);
  FakeMovie movie;
  movie.variables["language"] = "English";
  MergeLanguageTexts(movie, system, dir.path(), dir.file("Pkg\\Common\\Language.txt"));
  EXPECT_EQ(ReadWholeFile(dir.file("Pkg\\Common\\Language.txt")),
            "a\r\n" + std::string(kPlayerTextMarker) + player);
}

TEST(Win32System, FoldersCopiesAndListings) {
  TestSystem system;
  ScratchDir dir;
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // test ends; otherwise later tests would resolve relative names elsewhere.
  std::string saved = system.CurrentFolder();
  std::string folder = dir.file("Pack age");
  EXPECT_EQ(system.KindOf(folder), PathKind::kMissing);
  ASSERT_TRUE(system.CreateFolder(folder));
  EXPECT_FALSE(system.CreateFolder(folder));  // exists already
  EXPECT_FALSE(system.CreateFolder(dir.file("no\\such")));  // one level only
  EXPECT_EQ(system.KindOf(folder), PathKind::kFolder);

  WriteWholeFile(dir.file("a.jpg"), "picture");
  ASSERT_TRUE(system.CopyFileReplacing(dir.file("a.jpg"), folder + "\\b.JPG"));
  WriteWholeFile(dir.file("a.jpg"), "other");
  ASSERT_TRUE(system.CopyFileReplacing(dir.file("a.jpg"), folder + "\\b.JPG"));  // replaces
  EXPECT_EQ(ReadWholeFile(folder + "\\b.JPG"), "other");
  EXPECT_FALSE(system.CopyFileReplacing(dir.file("missing.jpg"), folder + "\\c.jpg"));
  WriteWholeFile(dir.file("m.flv"), "video");
  EXPECT_FALSE(system.MoveFileKeeping(dir.file("m.flv"), folder + "\\b.JPG"));  // never replaces
  // The refused move above must have left m.flv in place, since this one moves the same file to a
  // free name.
  EXPECT_TRUE(system.MoveFileKeeping(dir.file("m.flv"), folder + "\\m.flv"));
  EXPECT_EQ(system.KindOf(dir.file("m.flv")), PathKind::kMissing);
  EXPECT_TRUE(system.RemoveFile(folder + "\\m.flv"));
  ASSERT_TRUE(system.CreateFolder(folder + "\\Data"));

  // From here on, bare names such as "*.jpg", "b.JPG" and "Data" refer to this folder.
  ASSERT_TRUE(system.SetCurrentFolder(folder));
  // The pattern is in lower case and the file's extension in capitals: matching ignores case, and
  // the name comes back as it is stored.
  std::vector<FoundFile> found = system.FindFiles("*.jpg");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "b.JPG");
  EXPECT_FALSE(found[0].folder);
  size_t folders = 0;
  // On Windows "*.*" also matches names without a dot, such as "Data". The entries are counted by
  // name because a listing may hold others as well.
  for (const FoundFile& f : system.FindFiles("*.*")) folders += f.folder && f.name == "Data";
  EXPECT_EQ(folders, 1u);
  EXPECT_FALSE(system.RemoveFolder(folder));  // not empty
  EXPECT_TRUE(system.RemoveFile("b.JPG"));
  EXPECT_TRUE(system.RemoveFolder("Data"));
  // A folder cannot be removed while it is the current one, so the old folder is restored before
  // the last removal.
  ASSERT_TRUE(system.SetCurrentFolder(saved));
  EXPECT_TRUE(system.RemoveFolder(folder));
  EXPECT_GT(system.SecondsSince1970(), 1700000000);
}

TEST(Win32System, HiddenProcessesEndOrAreTerminated) {
  TestSystem system;
  EXPECT_EQ(system.RunHidden("C:\\no\\such\\program.exe a b"), nullptr);
  std::unique_ptr<HostProcess> quick = system.RunHidden("cmd.exe /c exit 7");
  ASSERT_NE(quick, nullptr);
  // Waiting comes before the exit code, which is final only once the process has ended.
  quick->Wait();
  EXPECT_EQ(quick->ExitCode(), 7);
  EXPECT_FALSE(quick->Terminate(1));  // already ended

  // "pause" waits for a key, and nobody can press one in a hidden window, so the process is sure
  // to be running still after 200 milliseconds.
  std::unique_ptr<HostProcess> slow = system.RunHidden("cmd.exe /c pause");
  ASSERT_NE(slow, nullptr);
  EXPECT_FALSE(slow->WaitFor(200));
  EXPECT_TRUE(slow->Terminate(1));
  // Termination is only started by the call before, so the test waits for the end. The limit of
  // ten seconds makes it fail instead of hanging; the exit code is then the 1 passed to Terminate.
  EXPECT_TRUE(slow->WaitFor(10000));
  EXPECT_EQ(slow->ExitCode(), 1);
}
