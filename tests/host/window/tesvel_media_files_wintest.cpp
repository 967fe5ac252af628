// The media file commands through the real program: the open dialog for
// "Open File" and "Open Read File", reading, copying (a failed copy in the
// activity log), moving pasted media into the lecture and a clean-up in a
// media folder that holds the author's own files too. Paths have blanks and
// non-ASCII characters, and reach the system's 259 characters.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/file_dialogs_win32.h"
#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

Lines RepliesAfterInit(const TesvelSession& session) {
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  return init == sets.end() ? Lines{} : Lines(init + 1, sets.end());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(TesvelMediaFiles, OpenFileAndOpenReadFileThroughTheDialog) {
  TesvelSession session("");
  const std::string text = session.file("caf\xE9 notes.txt");
  WriteWholeFile(text, std::string("first line\r\nsecond\0after the NUL", 31));
  session.SetScenario(
      "wait command=Init OK\n"
      "command Open File|Texts (*.txt)|*.txt|\n"
      "command Open Read File|Texts (*.txt)|*.txt|\n"
      "command Open File|Texts (*.txt)|*.txt|\n"
      "command Quit|\n");
  session.Start();
  HWND open = WaitForFileDialog(session, "Open");
  ASSERT_NE(open, nullptr) << "no open dialog";
  ASSERT_TRUE(ChooseInDialog(open, text));
  ASSERT_TRUE(session.WaitForTrace("set command=Open OK")) << session.TraceText();
  open = WaitForFileDialog(session, "Open");
  ASSERT_NE(open, nullptr) << "no second open dialog";
  ASSERT_TRUE(ChooseInDialog(open, text));
  ASSERT_TRUE(session.WaitForTrace("set command=Read OK")) << session.TraceText();
  open = WaitForFileDialog(session, "Open");
  ASSERT_NE(open, nullptr) << "no third open dialog";
  PressDialogButton(open, IDCANCEL);
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session),
            (Lines{"externalFile=" + text, "command=Open OK", "externalFile=" + text, "command=Read OK",
                   "externalFile=first line{CR}{LF}second", "command=Open Cancel"}));
}

TEST(TesvelMediaFiles, ReadAndCopyUpToTheLongestPathAndLogAFailedCopy) {
  TesvelSession session("");
  const std::string folder = session.file("a folder \xE4\xF6");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  // 259 characters, the most the system's file calls take, and one more.
  const std::string longest = folder + "\\" + std::string(259 - folder.size() - 5, 'n') + ".txt";
  const std::string tooLong = folder + "\\" + std::string(260 - folder.size() - 5, 'n') + ".txt";
  WriteWholeFile(longest, "the longest");
  WriteWholeFile(session.file("empty.txt"), "");
  const std::string copy = folder + "\\copy of \xE9.txt";
  session.SetScenario("wait command=Init OK\n"
                      "command Read File|" + longest + "\n" +
                      "command Read File|" + tooLong + "\n" +
                      "command Read File|" + session.file("empty.txt") + "\n" +
                      "command Read File|" + session.file("missing.txt") + "\n" +
                      "command Copy File|" + longest + "*" + copy + "\n" +
                      "command Copy File|" + session.file("missing.txt") + "*" + folder + "\\never.txt\n" +
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session),
            (Lines{"command=Read OK", "externalFile=the longest", "command=Read Failed", "command=Read OK",
                   "externalFile=", "command=Read Failed", "command=Copy OK", "command=Copy OK"}));
  EXPECT_EQ(ReadWholeFile(copy), "the longest");
  EXPECT_FALSE(Exists(folder + "\\never.txt"));
  const std::string log = ReadWholeFile(session.file("Tesvel.log"));
  EXPECT_NE(log.find(">Copy File failed: " + session.file("missing.txt") + " to " + folder + "\\never.txt\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(copy), std::string::npos) << log;
}

TEST(TesvelMediaFiles, RetrieveAndCleanupTouchOnlyGeneratedMedia) {
  ScratchDir temporary;
  TesvelSession session("");
  // The program's own temporary folder, so parallel tests never share it.
  SetEnvironmentVariableA("TMP", temporary.path().c_str());
  SetEnvironmentVariableA("TEMP", temporary.path().c_str());
  const std::string document = session.file("my lesson.xvl");
  const std::string media = session.file("my lesson files");
  const std::string pasted = temporary.file("image_paste_060307140509.jpg");
  const std::string converted = temporary.file("video_clip one_060307140510.flv");
  WriteWholeFile(pasted, "jpeg");
  WriteWholeFile(converted, "flv");
  WriteWholeFile(temporary.file("image_other program.jpg"), "not ours");
  ASSERT_TRUE(CreateDirectoryA(media.c_str(), nullptr));
  // Among them names whose short 8.3 alias (IMAGE_~1.JPG) matches the wildcard.
  const Lines authorsFiles = {"image_holiday.jpg", "image_paste_0603071405.jpg", "image_x_060307140509.jpgx",
                              "notes.txt", "photo.jpg", "video_demo.flv"};
  for (const std::string& name : authorsFiles) WriteWholeFile(media + "\\" + name, "the author's");
  WriteWholeFile(media + "\\image_unused_060307140511.jpg", "old");
  WriteWholeFile(media + "\\video_unused_060307140512.flv", "old");
  WriteWholeFile(media + "\\image_kept_060307140513.jpg", "listed");
  const std::string fileList = media + "\\image_kept_060307140513.jpg,Data\\image_kept_060307140513.jpg," + media +
                               "\\image_paste_060307140509.jpg,Data\\image_paste_060307140509.jpg";
  session.SetScenario("wait command=Init OK\n"
                      "command Set Title|" + document + "\n" +
                      "variable filesForRetrieve=" + pasted + ",Data\\a.jpg," + converted + ",Data\\b.flv\n" +
                      "command Retrieve|\n"
                      "variable fileList=" + fileList + "\n" +
                      "command Cleanup|\n"
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0);
  SetEnvironmentVariableA("TMP", nullptr);
  SetEnvironmentVariableA("TEMP", nullptr);
  EXPECT_EQ(RepliesAfterInit(session), (Lines{"currentFile=" + document, "filesForRetrieve="}));
  // The pasted picture is listed and stays; the video moved in but is not listed.
  Lines expected = authorsFiles;
  expected.push_back("image_kept_060307140513.jpg");
  expected.push_back("image_paste_060307140509.jpg");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(media), expected);
  for (const std::string& name : authorsFiles) EXPECT_EQ(ReadWholeFile(media + "\\" + name), "the author's");
  EXPECT_EQ(ReadWholeFile(media + "\\image_paste_060307140509.jpg"), "jpeg");
  EXPECT_EQ(FilesIn(temporary.path()), (Lines{"image_other program.jpg"}));
}

TEST(TesvelMediaFiles, CleanupWithoutADocumentEmptiesTheTemporaryFolderOfGeneratedMediaOnly) {
  ScratchDir temporary;
  TesvelSession session("");
  SetEnvironmentVariableA("TMP", temporary.path().c_str());
  SetEnvironmentVariableA("TEMP", temporary.path().c_str());
  for (const char* name : {"image_paste_060307140509.jpg", "video_clip one_060307140510.flv"})
    WriteWholeFile(temporary.file(name), "generated");
  const Lines others = {"image_other program.jpg", "notes.txt", "video_demo.flv"};
  for (const std::string& name : others) WriteWholeFile(temporary.file(name), "not ours");
  session.SetScenario("wait command=Init OK\ncommand Cleanup|\ncommand Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0);
  SetEnvironmentVariableA("TMP", nullptr);
  SetEnvironmentVariableA("TEMP", nullptr);
  EXPECT_EQ(RepliesAfterInit(session), Lines{});
  EXPECT_EQ(FilesIn(temporary.path()), others);
  for (const std::string& name : others) EXPECT_EQ(ReadWholeFile(temporary.file(name)), "not ours");
}
