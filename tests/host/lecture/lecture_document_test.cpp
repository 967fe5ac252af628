// "Open", "Save As" and "Save" as the movie sees them, and the saved bytes:
// whole, unconverted, and never at the cost of the previous file.
#include "host/lecture/lecture_document.h"

#include <gtest/gtest.h>

#include "tests/host/fake_host.h"

namespace {

const char kTarget[] = "C:\\L\\lesson.xvl";

class Documents : public ::testing::Test {
 protected:
  FakeMovie movie;
  FakeSystem system;

  // Clearing the replies lets a test save several times and compare just the last outcome. The
  // list of variables read is not cleared and keeps growing.
  void Save(const std::string& ascData, const std::string& currentFile = kTarget) {
    movie.variables = {{"ascData", ascData}, {"currentFile", currentFile}};
    movie.set.clear();
    SaveLecture(movie, system);
  }
  // Only the target and nothing left over beside it.
  void ExpectOnlyFile(const std::string& content) {
    // The count has to be checked before the content, because operator[] on the next line would
    // add an empty entry for a missing target.
    EXPECT_EQ(system.files.size(), 1u);
    EXPECT_EQ(system.files[kTarget], content);
  }
};

// The order is part of the expectation: the change flag is reset before the movie hears that the
// save is done.
const Assignments kSaved = {{"dataChanged", "false"}, {"command", "Save OK"}};
const Assignments kSaveError = {{"command", "Save Error"}};

std::string Escape(const std::string& bytes) {
  std::string out;
  // Going through unsigned char keeps the value within 0 to 255, so byte E9 becomes "%E9". A
  // negative char would be widened to FFFFFFE9 and no longer fit the buffer of three characters
  // and a NUL.
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

}  // namespace

TEST_F(Documents, OpenRepliesStatusBeforePath) {
  // One answer is used up per dialog; nullopt stands for a cancelled one, which must set a status
  // and no path.
  system.answers = {"C:\\L\\a.xvl", std::nullopt};
  OpenLecture(movie, system);
  OpenLecture(movie, system);
  EXPECT_EQ(movie.set, (Assignments{{"command", "Open OK"},
                                    {"openedFileName", "C:\\L\\a.xvl"},
                                    {"command", "Open Cancel"}}));
  ASSERT_EQ(system.dialogs.size(), 2u);
  EXPECT_EQ(system.dialogs[0].first, "open");
  EXPECT_EQ(system.dialogs[0].second.filter,
            "XML Visual Lectures (*.xvl)|*.xvl|All Files (*.*)|*.*||");
  EXPECT_EQ(system.dialogs[0].second.defaultExtension, "xvl");
}

TEST_F(Documents, SaveAsRepliesPathBeforeStatusAndWritesNothing) {
  system.answers = {"C:\\L\\b.xvl", std::nullopt};
  SaveLectureAs(movie, system);
  SaveLectureAs(movie, system);
  // The path is set first, so it is already there when the movie sees the status. Opening replies
  // the other way round.
  EXPECT_EQ(movie.set, (Assignments{{"savedFileName", "C:\\L\\b.xvl"},
                                    {"command", "Save As OK"},
                                    {"command", "Save As Cancel"}}));
  EXPECT_EQ(system.dialogs.at(1).first, "save");
  EXPECT_TRUE(system.files.empty());
}

TEST_F(Documents, SaveReadsDocumentThenFileAndWritesDecodedBytes) {
  // Percent escapes are decoded to raw bytes, but a plus sign stays a plus and does not become a
  // space.
  Save("%3Cp%3E+%C3%A9");
  EXPECT_EQ(movie.read, (std::vector<std::string>{"ascData", "currentFile"}));
  EXPECT_EQ(movie.set, kSaved);
  ExpectOnlyFile("<p>+\xC3\xA9");
}

TEST_F(Documents, SaveStopsAtAnEscapedNul) {
  Save("kept%00lost");
  ExpectOnlyFile("kept");
  // An empty document is a valid save: it reports success and replaces "kept" with a file of no
  // bytes.
  Save("");
  EXPECT_EQ(movie.set, kSaved);
  ExpectOnlyFile("");
}

TEST_F(Documents, LargeDocumentWithEveryByteRoundTrips) {
  std::string bytes;
  // The values run from 1 to 255 and start again. Zero is left out because an escaped NUL ends the
  // document, as the test above shows.
  for (int i = 0; bytes.size() < 300000; ++i) bytes.push_back(static_cast<char>(1 + i % 255));
  Save(Escape(bytes));
  EXPECT_EQ(movie.set, kSaved);
  ExpectOnlyFile(bytes);
  // Reopening hands the movie the path; the bytes it then loads are the same.
  Save(Escape(system.files[kTarget]));
  ExpectOnlyFile(bytes);
}

TEST_F(Documents, SaveReplacesAnExistingFile) {
  // The old content is much longer than the new, so any of it left behind the three new bytes
  // would show.
  system.files[kTarget] = std::string(100000, 'o');
  Save("new");
  EXPECT_EQ(movie.set, kSaved);
  ExpectOnlyFile("new");
}

TEST_F(Documents, UncreatableTargetsSayErrorAndTouchNothing) {
  system.missingFolders = {"C:\\Gone"};
  // The three targets are an empty path, a file in a folder that does not exist, and a path that
  // ends without a file name.
  for (const char* target : {"", "C:\\Gone\\a.xvl", "C:\\L\\"}) {
    SCOPED_TRACE(target);
    Save("abc", target);
    EXPECT_EQ(movie.set, kSaveError);
    EXPECT_TRUE(system.files.empty());
  }
}

TEST_F(Documents, FailuresAfterCreationKeepThePreviousFile) {
  const std::string previous(80000, 'p');
  struct Fault {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and get the faults to
    // change as their argument.
    void (*inject)(FakeSystem::Faults&);
  };
  const Fault faults[] = {
      {"disk full on the first write", [](FakeSystem::Faults& f) { f.failWriteAfter = 0; }},
      {"disk full past 64 KiB", [](FakeSystem::Faults& f) { f.failWriteAfter = 70000; }},
      {"close fails", [](FakeSystem::Faults& f) { f.failClose = true; }},
      {"replace fails", [](FakeSystem::Faults& f) { f.failRename = true; }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    system.files = {{kTarget, previous}};
    // Faults are reset each round so that one failure is tested at a time.
    system.faults = {};
    fault.inject(system.faults);
    // With 200000 bytes to write, the limit of 70000 strikes after a good part has been accepted,
    // which must still leave the 80000 old bytes whole.
    Save(std::string(200000, 'n'));
    EXPECT_EQ(movie.set, kSaveError);
    ExpectOnlyFile(previous);
  }
}

TEST_F(Documents, ReadOnlyTargetKeepsItsContent) {
  system.files[kTarget] = "old";
  system.readOnly[kTarget] = true;
  Save("new");
  EXPECT_EQ(movie.set, kSaveError);
  ExpectOnlyFile("old");
}

// The ANSI calls take 259 characters at most; a fresh file with a longer
// name than the target's made such a lecture unsavable.
TEST_F(Documents, TargetOfTheLongestPathIsSaved) {
  system.faults.longestPath = 259;
  // The 9 is the five characters of the folder part plus the four of the extension, so 5 + 250 + 4
  // gives exactly 259.
  const std::string target = "C:\\L\\" + std::string(259 - 9, 'n') + ".xvl";
  system.files[target] = "old";
  Save("new", target);
  EXPECT_EQ(movie.set, kSaved);
  EXPECT_EQ(system.files, (std::map<std::string, std::string>{{target, "new"}}));
}

TEST_F(Documents, SaveDocumentWritesTheTargetWithoutReplies) {
  movie.variables = {{"ascData", "%3Cx/%3E"}};
  EXPECT_TRUE(SaveDocument(movie, system, "C:\\P\\Scenario.xvl"));
  EXPECT_EQ(system.files["C:\\P\\Scenario.xvl"], "<x/>");
  // The document decodes to four bytes, so a limit of one makes the second write fail partway, and
  // the file from the first call must survive.
  system.faults.failWriteAfter = 1;
  EXPECT_FALSE(SaveDocument(movie, system, "C:\\P\\Scenario.xvl"));
  EXPECT_EQ(system.files["C:\\P\\Scenario.xvl"], "<x/>");
  EXPECT_TRUE(movie.set.empty());
  // One read per call, and currentFile is not asked for, because the caller passes the target.
  EXPECT_EQ(movie.read, (std::vector<std::string>{"ascData", "ascData"}));
}
