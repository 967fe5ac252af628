// The file entries' decisions and what an installed or skipped file leaves
// behind: the log lines, the uninstall records, the queue, the shared counts,
// fonts, attributes, permissions and the progress bar.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include "setup/foundation/logged_message_box.h"
#include "setup/uninstall/uninstall_records.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using namespace install_test;
using Opt = TSetupFileOption;
using Version = std::pair<uint32_t, uint32_t>;

constexpr Version kV1{0x00010000, 0};
constexpr Version kV2{0x00020000, 0};
constexpr char kDest[] = "C:\\App\\file.dll";

struct Existing {
  std::optional<Version> version;
  uint64_t time = kOurTime;
  std::string contents = "old contents";
  uint32_t attributes = kFileAttributeArchive;
  bool isProtected = false;
};

struct DecisionCase {
  const char* name;
  std::optional<Existing> existing;  // nullopt: the destination is missing
  std::optional<Version> ours;
  std::vector<Opt> options;
  std::deque<int> answers;  // of the boxes, in order
  bool installed;
  std::vector<std::string> decision;  // the lines after "Time stamp of our file"
};

std::vector<std::string> existsLines(const std::string& existingTime, const char* ours, const char* theirs) {
  return {"Dest file exists.", "Time stamp of existing file: " + existingTime, std::string("Version of our file: ") + ours,
          std::string("Version of existing file: ") + theirs};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kInstalls = {"Installing the file.", "Successfully installed the file."};
const std::string kLater = "2024-05-06 08:08:09.123";
const std::string kEarlier = "2024-05-06 06:08:09.123";
const std::string kSame = kOurTimeText;

TEST(FileEntryDecisions, EachCaseTakesItsActionWithItsLogLines) {
  const DecisionCase cases[] = {
      {"missing", std::nullopt, kV2, {}, {}, true, kInstalls},
      {"older version, later time: replaced without looking at the time",
       Existing{kV1, kOurTime + kHour},
       kV2,
       {Opt::CompareTimeStamp},
       {},
       true,
       existsLines(kLater, "2.0.0.0", "1.0.0.0") + kInstalls},
      {"newer version", Existing{kV2}, kV1, {}, {}, false,
       existsLines(kSame, "1.0.0.0", "2.0.0.0") + std::vector<std::string>{"Existing file is a newer version. Skipping."}},
      {"ours without a version", Existing{kV1}, std::nullopt, {}, {}, false,
       existsLines(kSame, "(none)", "1.0.0.0") +
           std::vector<std::string>{"Existing file is a newer version. Skipping."}},
      {"ours without a version, asked, No installs", Existing{kV1}, std::nullopt, {Opt::PromptIfOlder},
       {MsgBox::kIdNo}, true, existsLines(kSame, "(none)", "1.0.0.0") + kInstalls},
      {"newer version, asked, Yes keeps it", Existing{kV2}, kV1, {Opt::PromptIfOlder}, {MsgBox::kIdYes}, false,
       existsLines(kSame, "1.0.0.0", "2.0.0.0") +
           std::vector<std::string>{"Existing file is a newer version. Skipping."}},
      {"same version", Existing{kV2}, kV2, {}, {}, false,
       existsLines(kSame, "2.0.0.0", "2.0.0.0") + std::vector<std::string>{"Same version. Skipping."}},
      {"same version replaced", Existing{kV2}, kV2, {Opt::SameVersionReplace}, {}, true,
       existsLines(kSame, "2.0.0.0", "2.0.0.0") + kInstalls},
      {"same version, same contents", Existing{kV2, kOurTime, "our contents"}, kV2,
       {Opt::SameVersionCompareContents}, {}, false,
       existsLines(kSame, "2.0.0.0", "2.0.0.0") +
           std::vector<std::string>{"Existing file's MD5 sum matches our file. Skipping."}},
      {"same version, other contents", Existing{kV2}, kV2, {Opt::SameVersionCompareContents}, {}, true,
       existsLines(kSame, "2.0.0.0", "2.0.0.0") +
           std::vector<std::string>{"Existing file's MD5 sum is different from our file. Proceeding."} + kInstalls},
      {"same version, later time", Existing{kV2, kOurTime + kHour}, kV2, {Opt::CompareTimeStamp}, {}, false,
       existsLines(kLater, "2.0.0.0", "2.0.0.0") +
           std::vector<std::string>{"Existing file has a later time stamp. Skipping."}},
      {"same version, later time, asked, No installs", Existing{kV2, kOurTime + kHour}, kV2,
       {Opt::CompareTimeStamp, Opt::PromptIfOlder}, {MsgBox::kIdNo}, true,
       existsLines(kLater, "2.0.0.0", "2.0.0.0") + kInstalls},
      {"same version, same time", Existing{kV2}, kV2, {Opt::CompareTimeStamp}, {}, false,
       existsLines(kSame, "2.0.0.0", "2.0.0.0") + std::vector<std::string>{"Same time stamp. Skipping."}},
      {"same version, earlier time", Existing{kV2, kOurTime - kHour}, kV2, {Opt::CompareTimeStamp}, {}, true,
       existsLines(kEarlier, "2.0.0.0", "2.0.0.0") + kInstalls},
      {"neither has a version, no time test", Existing{}, std::nullopt, {}, {}, true,
       existsLines(kSame, "(none)", "(none)") + kInstalls},
      {"neither has a version, later time", Existing{std::nullopt, kOurTime + kHour}, std::nullopt,
       {Opt::CompareTimeStamp}, {}, false,
       existsLines(kLater, "(none)", "(none)") +
           std::vector<std::string>{"Existing file has a later time stamp. Skipping."}},
      {"ignoring versions without the time test: always replaced", Existing{kV2, kOurTime + kHour}, kV1,
       {Opt::IgnoreVersion}, {}, true,
       std::vector<std::string>{"Dest file exists.", "Time stamp of existing file: " + kLater} + kInstalls},
      {"ignoring versions, later time", Existing{kV1, kOurTime + kHour}, kV2,
       {Opt::IgnoreVersion, Opt::CompareTimeStamp}, {}, false,
       std::vector<std::string>{"Dest file exists.", "Time stamp of existing file: " + kLater,
                                "Existing file has a later time stamp. Skipping."}},
      {"only if missing", Existing{kV1}, kV2, {Opt::OnlyIfDestMissing}, {}, false,
       {"Dest file exists.", "Skipping due to \"onlyifdoesntexist\" flag."}},
      {"only if it exists, missing", std::nullopt, kV2, {Opt::OnlyIfDestExists}, {}, false,
       {"Skipping due to \"onlyifdestfileexists\" flag."}},
      {"only if it exists, there", Existing{kV1}, kV2, {Opt::OnlyIfDestExists}, {}, true,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") + kInstalls},
      {"read-only, overwritten", Existing{kV1, kOurTime, "old", kFileAttributeReadOnly}, kV2,
       {Opt::OverwriteReadOnly}, {}, true,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") + std::vector<std::string>{"Stripped read-only attribute."} +
           kInstalls},
      {"read-only, the user ignores it", Existing{kV1, kOurTime, "old", kFileAttributeReadOnly}, kV2, {},
       {MsgBox::kIdIgnore}, false,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") +
           std::vector<std::string>{"User opted not to strip the existing file's read-only attribute. Skipping."}},
      {"read-only, the user retries", Existing{kV1, kOurTime, "old", kFileAttributeReadOnly}, kV2, {},
       {MsgBox::kIdRetry}, true,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") + std::vector<std::string>{"Stripped read-only attribute."} +
           kInstalls},
      {"confirmation refused", Existing{kV1}, kV2, {Opt::ConfirmOverwrite}, {MsgBox::kIdNo}, false,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") +
           std::vector<std::string>{"User opted not to overwrite the existing file. Skipping."}},
      {"confirmation given", Existing{kV1}, kV2, {Opt::ConfirmOverwrite}, {MsgBox::kIdYes}, true,
       existsLines(kSame, "2.0.0.0", "1.0.0.0") + kInstalls},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntriesFixture f;
    f.writeData({{"our contents", c.ours}});
    TSetupFileEntry& entry = f.addEntry(0, kDest);
    for (Opt option : c.options) entry.Options.Include(option);
    if (c.existing) f.addExisting(kDest, c.existing->contents, c.existing->version, c.existing->time,
                                  c.existing->attributes);
    f.boxes.answers = c.answers;
    f.install();
    EXPECT_EQ(f.contents(kDest), c.installed ? "our contents" : c.existing ? c.existing->contents : "(missing)");
    const std::vector<std::string> expected =
        std::vector<std::string>{"-- File entry --", std::string("Dest filename: ") + kDest,
                                 std::string("Time stamp of our file: ") + kOurTimeText} +
        c.decision;
    EXPECT_EQ(f.decisionLines(), expected);
    EXPECT_EQ(f.boxes.shown.size(), c.answers.size());
    EXPECT_TRUE(f.boxes.answers.empty()) << "a box that should have been asked was not";
    // A replaced file waits beside the new one until the step commits.
    EXPECT_EQ(f.temporaryFiles().size(), c.installed && c.existing ? 1u : 0u);
    f.context->rollback.Commit();
    EXPECT_TRUE(f.temporaryFiles().empty());
  }
}

TEST(FileEntryDecisions, AProtectedFileIsNeitherReplacedNorAskedAbout) {
  FileEntriesFixture f;
  f.writeData({{"our contents", kV1}});
  f.addEntry(0, kDest, {Opt::PromptIfOlder});
  f.addExisting(kDest, "system's", kV2, kOurTime);
  f.services.protectedFiles.insert(FakeSystemApi::Norm(kDest));
  f.install();
  EXPECT_EQ(f.contents(kDest), "system's");
  EXPECT_TRUE(f.boxes.shown.empty());
  EXPECT_EQ(f.lines[2], "Dest file is protected by Windows File Protection.");
  EXPECT_EQ(f.lines.back(), "Existing file is a newer version. Skipping.");

  FileEntriesFixture g;
  g.writeData({{"our contents", kV2}});
  g.addEntry(0, kDest);
  g.addExisting(kDest, "system's", kV1, kOurTime);
  g.services.protectedFiles.insert(FakeSystemApi::Norm(kDest));
  g.install();
  EXPECT_EQ(g.contents(kDest), "system's");
  EXPECT_EQ(g.lines.back(), "Existing file is protected by Windows File Protection. Skipping.");
}

TEST(FileEntryDecisions, TheBoxesShowTheFileAndTheirMessageAndASuppressedNewerFileQuestionKeepsIt) {
  FileEntriesFixture f;
  f.writeData({{"our contents", kV1}});
  f.addEntry(0, kDest, {Opt::PromptIfOlder});
  f.addExisting(kDest, "newer", kV2, kOurTime);
  f.install();
  ASSERT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(f.boxes.shown[0], std::string(kDest) +
                                  "\r\n\r\nThe file on your computer is newer than the one Setup would install. "
                                  "Keeping it is recommended.\r\n\r\nKeep the existing file?");

  FileEntriesFixture g;
  g.writeData({{"our contents", kV1}});
  g.addEntry(0, kDest, {Opt::PromptIfOlder});
  g.addExisting(kDest, "newer", kV2, kOurTime);
  SetMessageBoxesSuppressed(true);
  g.install();
  SetMessageBoxesSuppressed(false);
  EXPECT_TRUE(g.boxes.shown.empty());
  EXPECT_EQ(g.contents(kDest), "newer");
  EXPECT_EQ(g.decisionLines().back(), "Existing file is a newer version. Skipping.");
}

TEST(FileEntryDecisions, ALocalTimeStampIsTurnedIntoUtcForTheFileAndTheLogShowsItLocal) {
  FileEntriesFixture f;
  f.system.localMinusUtc = int64_t(2 * kHour);
  f.writeData({{"our contents", std::nullopt, kOurTime, /*utc=*/false}});
  f.addEntry(0, kDest);
  f.install();
  EXPECT_EQ(f.system.nodes[FakeSystemApi::Norm(kDest)].lastWrite, kOurTime - 2 * kHour);
  EXPECT_EQ(f.lines[2], std::string("Time stamp of our file: ") + kOurTimeText);
}

}  // namespace
