// Where a file's contents come from: external sources found by a wildcard
// search (with recursion, created subfolders and the size cap), and the slot
// rule that copies data installed before instead of decompressing it again.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "setup/foundation/logged_message_box.h"
#include "setup/uninstall/uninstall_records.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using namespace install_test;
using Opt = TSetupFileOption;

TSetupFileEntry& addExternal(FileEntriesFixture& f, const std::string& source, const std::string& dest,
                             int64_t externalSize, std::initializer_list<Opt> options = {}) {
  TSetupFileEntry& entry = f.addEntry(-1, dest, options);
  entry.Options.Exclude(Opt::CustomDestName);
  entry.SourceFilename = source;
  entry.ExternalSize = externalSize;
  for (Opt option : options) entry.Options.Include(option);
  return entry;
}

struct SourceTree : FileEntriesFixture {
  SourceTree() {
    system.addDir("C:\\Src");
    system.addFile("C:\\Src\\a.txt", "aaaa");
    system.addFile("C:\\Src\\b.txt", "bbbbbb");
    system.addFile("C:\\Src\\hidden.txt", "h", kFileAttributeHidden);
    system.addFile("C:\\Src\\c.dat", "c");
    system.addDir("C:\\Src\\sub");
    system.addFile("C:\\Src\\sub\\d.txt", "dd");
    system.addDir("C:\\Src\\empty");
    system.addDir("C:\\Src\\secret", kFileAttributeDirectory | kFileAttributeHidden);
    system.addFile("C:\\Src\\secret\\e.txt", "e");
    for (const char* name : {"C:\\Src\\a.txt", "C:\\Src\\b.txt", "C:\\Src\\sub\\d.txt"}) {
      system.nodes[FakeSystemApi::Norm(name)].lastWrite = kOurTime;
    }
  }
};

TEST(ExternalFiles, AWildcardInstallsEveryVisibleMatchAndRecursesIntoVisibleFolders) {
  SourceTree f;
  addExternal(f, "C:\\Src\\*.txt", "C:\\App", 12, {Opt::RecurseSubdirs, Opt::CreateAllSubdirs});
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\a.txt"), "aaaa");
  EXPECT_EQ(f.contents("C:\\App\\b.txt"), "bbbbbb");
  EXPECT_EQ(f.contents("C:\\App\\sub\\d.txt"), "dd");
  EXPECT_FALSE(f.system.exists("C:\\App\\hidden.txt"));
  EXPECT_FALSE(f.system.exists("C:\\App\\c.dat"));
  EXPECT_FALSE(f.system.exists("C:\\App\\secret"));
  // A subfolder with no match is made with CreateAllSubdirs.
  EXPECT_TRUE(f.system.exists("C:\\App\\empty"));
  EXPECT_EQ(f.system.nodes[FakeSystemApi::Norm("C:\\App\\a.txt")].lastWrite, kOurTime);
  EXPECT_EQ(f.records(), (std::vector<Record>{{utDeleteInstalledFile, {"C:\\App\\a.txt", "", "", ""}, 0},
                                             {utDeleteInstalledFile, {"C:\\App\\b.txt", "", "", ""}, 0},
                                             {utDeleteTree, {"C:\\App\\empty"}, 0x02},
                                             {utDeleteTree, {"C:\\App\\sub"}, 0x02},
                                             {utDeleteInstalledFile, {"C:\\App\\sub\\d.txt", "", "", ""}, 0}}));
  EXPECT_EQ(f.context->progress.Value(), 12u);
}

TEST(ExternalFiles, EachFileCountsItsSizeButNoMoreThanWhatIsLeftOfTheStatedSize) {
  SourceTree f;
  addExternal(f, "C:\\Src\\*.txt", "C:\\App", 7);
  std::vector<uint64_t> seen;
  f.ui.onMessageLoop = [&] { seen.push_back(f.context->progress.Value()); };
  f.install();
  EXPECT_EQ(f.context->progress.Maximum(), 7u);
  EXPECT_EQ(f.context->progress.Value(), 7u);
  for (uint64_t value : seen) EXPECT_LE(value, 7u);
}

TEST(ExternalFiles, CustomDestNamePutsTheSubfolderBeforeTheName) {
  SourceTree f;
  addExternal(f, "C:\\Src\\d.txt", "C:\\App\\renamed.txt", 2, {Opt::CustomDestName});
  addExternal(f, "C:\\Src\\b.txt", "C:\\App\\Copy\\b2.txt", 6, {Opt::CustomDestName});
  f.system.addFile("C:\\Src\\d.txt", "top d");
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\renamed.txt"), "top d");
  EXPECT_EQ(f.contents("C:\\App\\Copy\\b2.txt"), "bbbbbb");

  SourceTree g;
  addExternal(g, "C:\\Src\\d*.txt", "C:\\App\\One\\only.txt", 2, {Opt::CustomDestName, Opt::RecurseSubdirs});
  g.install();
  EXPECT_EQ(g.contents("C:\\App\\One\\sub\\only.txt"), "dd");
}

TEST(ExternalFiles, AMissingSourceAsksAndIgnoreGoesOnSkipIfSourceMissingDoesNotAsk) {
  SourceTree f;
  addExternal(f, "C:\\Src\\none.txt", "C:\\App", 10);
  addExternal(f, "C:\\Nowhere\\*", "C:\\App", 20, {Opt::SkipIfSourceMissing});
  f.boxes.answers = {MsgBox::kIdRetry, MsgBox::kIdIgnore};
  f.install();
  ASSERT_EQ(f.boxes.shown.size(), 2u);
  EXPECT_EQ(f.boxes.shown[0],
            "An error occurred while trying to read the source file:\r\nThe source file \"C:\\Src\\none.txt\" does "
            "not exist.\r\n\r\nClick Retry to try again, Ignore to skip this file (not recommended), or Abort to "
            "cancel the installation.");
  EXPECT_TRUE(f.records().empty());
  EXPECT_EQ(f.context->progress.Value(), 30u);
}

TEST(ExternalFiles, VersionsAndTimeStampsOfTheSourceDecide) {
  SourceTree f;
  f.system.fileVersions[FakeSystemApi::Norm("C:\\Src\\a.txt")] = {0x00010000, 0};
  f.addExisting("C:\\App\\a.txt", "newer", std::pair<uint32_t, uint32_t>{0x00020000, 0}, kOurTime);
  f.addExisting("C:\\App\\b.txt", "same", std::nullopt, kOurTime + kHour);
  addExternal(f, "C:\\Src\\*.txt", "C:\\App", 10, {Opt::CompareTimeStamp});
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\a.txt"), "newer");
  EXPECT_EQ(f.contents("C:\\App\\b.txt"), "same");
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "Version of our file: 1.0.0.0"), f.lines.end());
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "Existing file has a later time stamp. Skipping."),
            f.lines.end());
}

TEST(ExternalFiles, AnUnreadableSourceTimeIsLoggedAndNotPutOnTheFile) {
  SourceTree f;
  f.system.addFile("C:\\Src\\untimed.bin", "u");
  f.system.nodes[FakeSystemApi::Norm("C:\\Src\\untimed.bin")].lastWrite = ~uint64_t(0);
  addExternal(f, "C:\\Src\\untimed.bin", "C:\\App", 1);
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\untimed.bin"), "u");
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "Time stamp of our file: (invalid)"), f.lines.end());
  EXPECT_TRUE(f.system.callsStartingWith("time c:\\app").empty());
}

// --- The slot rule ---------------------------------------------------------------

// Runs a step of the test in an entry's BeforeInstall.
struct HookScript : FakeScript {
  std::map<std::string, std::function<void()>> hooks;
  void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) override {
    FakeScript::RunProcedure(name, params, mustExist);
    hooks.at(name)();
  }
};

struct SlotFixture : FileEntriesFixture {
  SlotFixture() {
    context->conditions.Script = &script;
    writeData({{"setup data"}});
  }
  // An entry of location 0 whose BeforeInstall runs hook.
  TSetupFileEntry& addHooked(const std::string& dest, std::function<void()> hook,
                             std::initializer_list<Opt> options = {}) {
    const std::string name = "Hook" + std::to_string(script.hooks.size());
    script.functions.insert(name);
    script.hooks[name] = std::move(hook);
    TSetupFileEntry& entry = addEntry(0, dest, options);
    entry.BeforeInstall = name;
    return entry;
  }
  void change(const std::string& path, const std::string& contents) {
    system.nodes[FakeSystemApi::Norm(path)].contents = contents;
  }
  HookScript script;
};

TEST(FileSlots, ASecondEntryOfTheSameDataCopiesTheFileTheFirstInstalled) {
  // Changed after it was installed, the first file shows where the second
  // one's contents came from.
  SlotFixture f;
  f.addEntry(0, "C:\\App\\one.dll");
  f.addHooked("C:\\App\\two.dll", [&] { f.change("C:\\App\\one.dll", "installed one"); });
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\two.dll"), "installed one");
  EXPECT_EQ(f.records().size(), 2u);
}

TEST(FileSlots, AFileThatIsGoneIsDecompressedAgain) {
  SlotFixture f;
  f.addEntry(0, "C:\\App\\one.dll");
  f.addHooked("C:\\App\\two.dll", [&] { f.system.nodes.erase(FakeSystemApi::Norm("C:\\App\\one.dll")); });
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\two.dll"), "setup data");
}

TEST(FileSlots, ASlotIsReusedOnlyThroughTheViewItWasInstalledThrough) {
  SlotFixture f;
  f.constants.Values().IsWin64 = true;
  std::string wideAsInstalled;
  f.addEntry(0, "C:\\App\\one.dll");
  f.addHooked("C:\\App\\wide.dll", [&] { f.change("C:\\App\\one.dll", "32-bit file"); }, {Opt::Force64Bit});
  f.addHooked("C:\\App\\wide2.dll", [&] {
    wideAsInstalled = f.contents("C:\\App\\wide.dll");
    f.change("C:\\App\\wide.dll", "64-bit file");
  }, {Opt::Force64Bit});
  f.install();
  EXPECT_EQ(wideAsInstalled, "setup data");
  EXPECT_EQ(f.contents("C:\\App\\wide2.dll"), "64-bit file");
}

TEST(FileSlots, ASlotIsRecordedOnlyOnceTheSwapIsDone) {
  // The first destination waits for a restart: until then it holds the old
  // data, so the second entry decompresses.
  SlotFixture f;
  f.addEntry(0, "C:\\App\\busy.dll", {Opt::IgnoreVersion, Opt::RestartReplace});
  f.addExisting("C:\\App\\busy.dll", "old data", std::nullopt, kOurTime);
  f.system.lockedFiles.insert(FakeSystemApi::Norm("C:\\App\\busy.dll"));
  f.addEntry(0, "C:\\App\\two.dll");
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\busy.dll"), "old data");
  EXPECT_EQ(f.contents("C:\\App\\two.dll"), "setup data");
}

TEST(FileSlots, APathTakenByOtherDataLeavesTheOldSlot) {
  // one.dll holds location 0's data, then location 1's: location 0 must not
  // copy it any more.
  FileEntriesFixture f;
  f.writeData({{"zero"}, {"one"}});
  f.addEntry(0, "C:\\App\\one.dll");
  f.addEntry(1, "C:\\App\\one.dll", {Opt::IgnoreVersion});
  f.addEntry(0, "C:\\App\\two.dll");
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\one.dll"), "one");
  EXPECT_EQ(f.contents("C:\\App\\two.dll"), "zero");
}

}  // namespace
