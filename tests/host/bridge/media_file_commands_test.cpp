// The media file commands through the bridge: choosing and reading files,
// copies that always answer "Copy OK" but log a failure, moving generated
// media into the lecture, and clean-ups that delete generated media only.
#include <gtest/gtest.h>

#include <string>

#include "host/bridge/host_bridge.h"
#include "tests/host/fake_host.h"

namespace {

using Names = std::vector<std::string>;
// The log sits in the fake's program folder. Nothing creates it beforehand, so a count of 0 for
// this key means that no failure was logged.
const std::string kLog = "C:\\Program Files\\Tesvel\\Tesvel.log";

class MediaFiles : public ::testing::Test {
 protected:
  MediaFiles() {
    system.folders.insert("C:\\Work");
    bridge.Initialise("");
    // Initialise sends the start-up variables. They are dropped here so that a test can compare
    // the whole of movie.set with just the replies to its own commands.
    movie.set.clear();
  }
  // The files directly inside folder, by bare name.
  Names FilesIn(const std::string& folder) {
    Names names;
    // The search for a second backslash begins after the one that follows folder, so
    // "C:\Temp\sub\x.jpg" is left out for "C:\Temp" while "C:\Temp\x.jpg" comes back as "x.jpg".
    // The expected lists rely on the names coming in sorted order.
    for (const auto& [path, content] : system.files)
      if (path.starts_with(folder + "\\") && path.find('\\', folder.size() + 1) == std::string::npos)
        names.push_back(path.substr(folder.size() + 1));
    return names;
  }
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  FakeClipboard clipboard;
  // The bridge is built from the four fakes above, so it has to stay declared after them: members
  // are constructed in order of declaration and destroyed in reverse.
  HostBridge bridge{movie, window, system, HostServices{.clipboard = &clipboard}};
};

}  // namespace

TEST_F(MediaFiles, OpenFileOffersTheFilterAndAllFiles) {
  // The answers are used up in order, one for each dialog: the first command gets a path, the
  // second gets nullopt, which stands for Cancel.
  system.answers = {"C:\\Pictures\\my photo.jpg", std::nullopt};
  bridge.OnFSCommand("Open File", "Pictures (*.jpg)|*.jpg|");
  bridge.OnFSCommand("Open File", "Pictures (*.jpg)|*.jpg|");
  ASSERT_EQ(system.dialogs.size(), 2u);
  EXPECT_EQ(system.dialogs[0].first, "open");
  // The movie's filter already ends in "|". The all-files pair is joined straight onto it, and the
  // doubled "|" closes the list.
  EXPECT_EQ(system.dialogs[0].second.filter, "Pictures (*.jpg)|*.jpg|All Files (*.*)|*.*||");
  EXPECT_EQ(system.dialogs[0].second.defaultExtension, "xml");
  // The path goes out before "Open OK", so the movie has it when the command arrives. A cancelled
  // dialog sends the command alone and leaves externalFile as it was.
  EXPECT_EQ(movie.set, (Assignments{{"externalFile", "C:\\Pictures\\my photo.jpg"},
                                    {"command", "Open OK"},
                                    {"command", "Open Cancel"}}));
}

TEST_F(MediaFiles, ReadFileSendsTheStatusFirstAndTheTextUpToItsNul) {
  // The length of 20 is given explicitly because a string built from the bare literal would stop
  // at the NUL: 7 characters for "first" and its line end, 6 for "second", 1 NUL and 6 for
  // "hidden".
  system.files["C:\\Texts\\caf\xE9 notes.txt"] = std::string("first\r\nsecond\0hidden", 20);
  system.files["C:\\Texts\\empty.txt"] = "";
  bridge.OnFSCommand("Read File", "C:\\Texts\\caf\xE9 notes.txt");
  bridge.OnFSCommand("Read File", "C:\\Texts\\empty.txt");
  bridge.OnFSCommand("Read File", "C:\\Texts\\missing.txt");
  bridge.OnFSCommand("Read File", "");
  // An empty file is a successful read with an empty text. A missing file and an empty path are
  // failures, and for those no externalFile follows the status.
  EXPECT_EQ(movie.set, (Assignments{{"command", "Read OK"}, {"externalFile", "first\r\nsecond"},
                                    {"command", "Read OK"}, {"externalFile", ""},
                                    {"command", "Read Failed"}, {"command", "Read Failed"}}));
}

TEST_F(MediaFiles, PathsUpTo259CharactersWorkLongerOnesFailWithTheCommandsReply) {
  const std::string folder = "C:\\A folder with blanks \xE4\xF6\xFC";
  // The 5 taken off is the backslash plus ".txt", so the whole path comes to 259 characters
  // whatever the folder's length. The second path is built the same way and is one character
  // longer.
  const std::string longest = folder + "\\" + std::string(259 - folder.size() - 5, 'n') + ".txt";
  ASSERT_EQ(longest.size(), 259u);
  const std::string tooLong = folder + "\\" + std::string(260 - folder.size() - 5, 'n') + ".txt";
  system.files[longest] = "fits";
  system.files[tooLong] = "too long";
  bridge.OnFSCommand("Read File", longest);
  bridge.OnFSCommand("Read File", tooLong);
  // The argument is source, "*", destination. Blanks and non-ASCII bytes in the paths need no
  // quoting.
  bridge.OnFSCommand("Copy File", longest + "*" + folder + "\\copy.txt");
  bridge.OnFSCommand("Copy File", tooLong + "*" + folder + "\\copy2.txt");
  EXPECT_EQ(movie.set, (Assignments{{"command", "Read OK"}, {"externalFile", "fits"}, {"command", "Read Failed"},
                                    {"command", "Copy OK"}, {"command", "Copy OK"}}));
  EXPECT_EQ(system.files[folder + "\\copy.txt"], "fits");
  // "Copy OK" comes back for both copies, so the missing target is the only sign of the failed
  // one. count is used because indexing the map would itself create the entry.
  EXPECT_EQ(system.files.count(folder + "\\copy2.txt"), 0u);
}

TEST_F(MediaFiles, OpenReadFileSendsThePathThenTheReadReplies) {
  system.files["C:\\T\\a.xml"] = "<a/>";
  system.answers = {"C:\\T\\a.xml", std::nullopt};
  bridge.OnFSCommand("Open Read File", "XML (*.xml)|*.xml|");
  bridge.OnFSCommand("Open Read File", "XML (*.xml)|*.xml|");
  EXPECT_EQ(system.dialogs[0].second.filter, "XML (*.xml)|*.xml|All Files (*.*)|*.*||");
  // externalFile is sent twice with different meanings: first the chosen path, then, after "Read
  // OK", the contents of that file. Cancelling ends the command before a read is tried.
  EXPECT_EQ(movie.set, (Assignments{{"externalFile", "C:\\T\\a.xml"}, {"command", "Read OK"},
                                    {"externalFile", "<a/>"}, {"command", "Open Cancel"}}));
}

TEST_F(MediaFiles, CopyFileAlwaysAnswersCopyOkAndLogsAFailure) {
  system.files["C:\\In\\clip.mp3"] = "sound";
  system.files["C:\\Out\\clip.mp3"] = "old";
  // The target exists already with other contents, so this also shows that a copy replaces it.
  bridge.OnFSCommand("Copy File", "C:\\In\\clip.mp3*C:\\Out\\clip.mp3");
  EXPECT_EQ(system.files["C:\\Out\\clip.mp3"], "sound");
  EXPECT_EQ(system.files.count(kLog), 0u);

  bridge.OnFSCommand("Copy File", "C:\\In\\missing.mp3*C:\\Out\\x.mp3");
  bridge.OnFSCommand("Copy File", "C:\\In\\clip.mp3");  // no "*": no source
  EXPECT_EQ(movie.set, (Assignments{{"command", "Copy OK"}, {"command", "Copy OK"}, {"command", "Copy OK"}}));
  // Without a "*" the whole argument is taken as the destination, which leaves the source empty
  // and puts two blanks after "failed:" in the second line. The successful copy adds no line.
  EXPECT_EQ(system.files[kLog],
            "<09:05:07>Copy File failed: C:\\In\\missing.mp3 to C:\\Out\\x.mp3\r\n"
            "<09:05:07>Copy File failed:  to C:\\In\\clip.mp3\r\n");
}

TEST_F(MediaFiles, RetrieveMovesOnlyFilesOfTheTemporaryFolder) {
  system.files["C:\\Temp\\image_paste_060307140509.jpg"] = "p";
  system.files["C:\\Temp\\video_clip_060307140510.flv"] = "v";
  system.files["C:\\Temp\\sub\\image_x_060307140511.jpg"] = "deeper";
  system.files["C:\\L\\Intro files\\image_old_060101000000.jpg"] = "there";
  system.files["C:\\L\\Intro files\\video_clip_060307140510.flv"] = "existing";
  movie.variables["currentFile"] = "C:\\L\\Intro.xvl";
  // The list alternates a source path with a second item. The moved file keeps the name from its
  // source path; "a" to "d" do not turn up as file names.
  movie.variables["filesForRetrieve"] =
      "C:\\Temp\\image_paste_060307140509.jpg,a,C:\\Temp\\video_clip_060307140510.flv,b,"
      "C:\\Temp\\sub\\image_x_060307140511.jpg,c,C:\\L\\Intro files\\image_old_060101000000.jpg,d";
  bridge.OnFSCommand("Retrieve", "");
  // The list is emptied although just one of the four files was moved, and no command is sent
  // back.
  EXPECT_EQ(movie.set, (Assignments{{"filesForRetrieve", ""}}));
  EXPECT_EQ(system.files["C:\\L\\Intro files\\image_paste_060307140509.jpg"], "p");
  EXPECT_EQ(system.files.count("C:\\Temp\\image_paste_060307140509.jpg"), 0u);
  // A move onto an existing file does not happen.
  EXPECT_EQ(system.files["C:\\L\\Intro files\\video_clip_060307140510.flv"], "existing");
  // The file that could not be moved stays at its source, so neither version of the clip is lost.
  EXPECT_EQ(system.files["C:\\Temp\\video_clip_060307140510.flv"], "v");
  EXPECT_EQ(system.files["C:\\Temp\\sub\\image_x_060307140511.jpg"], "deeper");
  EXPECT_EQ(system.files["C:\\L\\Intro files\\image_old_060101000000.jpg"], "there");
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(MediaFiles, RetrieveMakesTheMediaFolderAndLeavesADocumentlessListAlone) {
  // The dot in the folder name makes sure that the extension is cut at the last dot of the path.
  // The media folder is not registered here, so the command has to create it before it moves the
  // file.
  system.folders.insert("C:\\My.Docs");
  system.files["C:\\Temp\\image_paste_060307140509.jpg"] = "p";
  movie.variables["currentFile"] = "C:\\My.Docs\\Scenario.xvl";
  movie.variables["filesForRetrieve"] = "C:\\Temp\\image_paste_060307140509.jpg,x";
  bridge.OnFSCommand("Retrieve", "");
  // Always "<name> files", also for Scenario.
  EXPECT_EQ(system.files["C:\\My.Docs\\Scenario files\\image_paste_060307140509.jpg"], "p");
  // The current folder must be back where it was after the command, since relative names depend on
  // it.
  EXPECT_EQ(system.currentFolder, "C:\\Work");

  system.files["C:\\Temp\\image_b_060307140509.jpg"] = "b";
  // With no current document there is no media folder to move to. The picture has to stay in the
  // temporary folder, and the checks below make sure that no folder named just " files" is made in
  // the current one.
  movie.variables["currentFile"] = "";
  movie.variables["filesForRetrieve"] = "C:\\Temp\\image_b_060307140509.jpg,x";
  bridge.OnFSCommand("Retrieve", "");
  EXPECT_EQ(system.files["C:\\Temp\\image_b_060307140509.jpg"], "b");
  EXPECT_EQ(FilesIn("C:\\Work"), Names{});
  EXPECT_EQ(system.folders.count("C:\\Work\\ files"), 0u);
}

TEST_F(MediaFiles, CleanupDeletesOnlyGeneratedMediaTheLectureNoLongerLists) {
  const std::string m = "C:\\L\\Intro files";
  // A name counts as generated when it starts with "image_" or "video_" and ends in an underscore,
  // twelve digits and ".jpg" or ".flv", whatever the case. The author's files each miss one part:
  // "image_a_0603071405.jpg" has ten digits, "image_x060307140509.jpg" has no underscore before
  // them, and ".jpeg" is another extension.
  for (const char* name : {"image_paste_060307140509.jpg", "image_clip one_060307140510.jpg",
                           "IMAGE_PASTE_060307140511.JPG", "video_clip_060307140512.flv", "video_kept_060307140513.flv",
                           // the author's own files, some matching the wildcards
                           "image_holiday.jpg", "image_a_0603071405.jpg", "image_x060307140509.jpg", "notes.txt",
                           "photo.jpg", "video_demo.flv", "image_paste_060307140509.jpeg"})
    system.files[m + "\\" + name] = "x";
  // A folder whose name fits the pattern must survive, because the clean-up is for files.
  system.folders.insert(m + "\\image_folder_060307140509.jpg");
  system.files["C:\\Temp\\image_paste_060307140509.jpg"] = "temp";
  movie.variables["currentFile"] = "C:\\L\\Intro.xvl";
  // Only the sources' names count; a source ending in a backslash names
  // nothing and must not end the keep list.
  movie.variables["fileList"] = "D:\\elsewhere\\image_paste_060307140509.jpg,Data\\a.jpg,C:\\odd\\,Data\\b,"
                                "C:\\L\\Intro files\\video_kept_060307140513.flv,Data\\c.flv";
  bridge.OnFSCommand("Cleanup", "");
  EXPECT_TRUE(movie.set.empty());
  // Two generated files remain because the list names them. The three that go are "image_clip
  // one", the upper-case "IMAGE_PASTE" and "video_clip".
  EXPECT_EQ(FilesIn(m), (Names{"image_a_0603071405.jpg", "image_holiday.jpg", "image_paste_060307140509.jpeg",
                               "image_paste_060307140509.jpg", "image_x060307140509.jpg", "notes.txt", "photo.jpg",
                               "video_demo.flv", "video_kept_060307140513.flv"}));
  EXPECT_EQ(system.folders.count(m + "\\image_folder_060307140509.jpg"), 1u);
  // With a document open the clean-up works on its media folder and leaves the temporary folder
  // alone, even for a matching name.
  EXPECT_EQ(system.files["C:\\Temp\\image_paste_060307140509.jpg"], "temp");
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(MediaFiles, CleanupKeepsEveryListedFileOfALongList) {
  const std::string m = "C:\\Pkg\\Data";  // a document named Scenario keeps its media in Data
  std::string list;
  // Each name has 28 characters and each listed pair 75, so the 600 even-numbered files give a
  // list of 45,000 characters. A list cut short would make the clean-up delete files that the
  // lecture still uses.
  for (int i = 0; i < 1200; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "image_p%04d_060307140509.jpg", i);
    system.files[m + "\\" + name] = "x";
    if (i % 2 == 0) list += std::string("C:\\Pkg\\Data\\") + name + ",Data\\" + name + ",";
  }
  movie.variables["currentFile"] = "C:\\Pkg\\Scenario.xvl";
  movie.variables["fileList"] = list;
  bridge.OnFSCommand("Cleanup", "");
  Names left = FilesIn(m);
  ASSERT_EQ(left.size(), 600u);
  // The four-digit padding makes sorted order equal to numeric order, so the last name left is the
  // highest even number, 1198.
  EXPECT_EQ(left.back(), "image_p1198_060307140509.jpg");
}

TEST_F(MediaFiles, CleanupWithoutADocumentEmptiesTheTemporaryFolderOfGeneratedMedia) {
  for (const char* name : {"image_paste_060307140509.jpg", "video_a_060307140509.flv", "image_other_app.jpg",
                           "video_x.flv", "report.doc"})
    system.files[std::string("C:\\Temp\\") + name] = "x";
  system.files["C:\\L\\Intro files\\image_paste_060307140509.jpg"] = "x";
  // currentFile was not set, so the command turns to the temporary folder. There is no keep list
  // in this case: what stays does so because its name lacks the twelve-digit stamp.
  bridge.OnFSCommand("Cleanup", "");
  EXPECT_EQ(FilesIn("C:\\Temp"), (Names{"image_other_app.jpg", "report.doc", "video_x.flv"}));
  EXPECT_EQ(system.files.count("C:\\L\\Intro files\\image_paste_060307140509.jpg"), 1u);
}

TEST_F(MediaFiles, ExitCleansTheTemporaryFolderOnlyAfterMediaWereMade) {
  system.files["C:\\Temp\\image_old_060307140509.jpg"] = "x";
  // No media were made in this session, so a file that looks generated is left alone; it may
  // belong to something else that uses the same folder.
  bridge.OnWindowDestroyed();
  EXPECT_EQ(system.files.count("C:\\Temp\\image_old_060307140509.jpg"), 1u);

  // A pasted picture without a document lands in the temporary folder.
  clipboard.dib = std::vector<uint8_t>(40 + 12, 0);
  (*clipboard.dib)[0] = 40, (*clipboard.dib)[4] = 1, (*clipboard.dib)[8] = 1, (*clipboard.dib)[12] = 1;
  (*clipboard.dib)[14] = 24;
  // The fixed clock makes the file name predictable: the stamp is two digits each for year, month,
  // day, hour, minute and second, here 060307140509.
  system.seconds = 1141740309;  // 2006-03-07 14:05:09
  bridge.OnFSCommand("Get Clipboard", "");
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Image"}, {"externalFile", "C:\\Temp\\image_paste_060307140509.jpg"}}));
  EXPECT_TRUE(bridge.mediaCreated());
  system.files["C:\\Temp\\notes.txt"] = "x";
  system.files["C:\\L\\Intro files\\image_a_060307140509.jpg"] = "x";
  bridge.OnWindowDestroyed();
  // The exit clean-up goes by name, so it takes the older image_old file along with the picture
  // just pasted and leaves notes.txt.
  EXPECT_EQ(FilesIn("C:\\Temp"), Names{"notes.txt"});
  EXPECT_EQ(system.files.count("C:\\L\\Intro files\\image_a_060307140509.jpg"), 1u);
  EXPECT_EQ(system.currentFolder, "C:\\Work");

  // "Cleanup" clears the flag: nothing goes at exit until new media are made.
  bridge.OnFSCommand("Get Clipboard", "");
  bridge.OnFSCommand("Cleanup", "");
  // This file is added after "Cleanup" has emptied the folder, so its survival shows that the flag
  // was cleared and not merely that nothing was left to delete.
  system.files["C:\\Temp\\image_late_060307140509.jpg"] = "x";
  bridge.OnWindowDestroyed();
  EXPECT_EQ(system.files.count("C:\\Temp\\image_late_060307140509.jpg"), 1u);
}
