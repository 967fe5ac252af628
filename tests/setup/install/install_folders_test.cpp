#include "setup/install/install_folders.h"

#include <gtest/gtest.h>

#include "setup/uninstall/uninstall_records.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using install_test::InstallFixture;
using install_test::Record;
namespace Opt = InstallFolderOption;

TEST(CreateInstallFolder, MakesMissingParentsAndRecordsEachForTheUninstaller) {
  InstallFixture f;
  f.system.addDir("C:\\Program Files");
  CreateInstallFolder(*f.context, "C:\\Program Files\\Zelk\\App\\", false, 0);
  EXPECT_TRUE(f.system.exists("C:\\Program Files\\Zelk\\App"));
  EXPECT_EQ(f.lines, (std::vector<std::string>{"Creating directory: C:\\Program Files\\Zelk",
                                              "Creating directory: C:\\Program Files\\Zelk\\App"}));
  // Parents first: the uninstaller runs the log backwards, the child goes first.
  EXPECT_EQ(f.records(), (std::vector<Record>{{utDeleteTree, {"C:\\Program Files\\Zelk"}, 0x02},
                                             {utDeleteTree, {"C:\\Program Files\\Zelk\\App"}, 0x02}}));
  EXPECT_TRUE(f.system.callsStartingWith("notify-").empty());
}

TEST(CreateInstallFolder, OptionsDecideWhatIsRecorded) {
  struct Case {
    uint32_t options;
    bool is64Bit;
    bool existed;
    std::vector<Record> records;
    bool deletedAtEnd;
  };
  const Case cases[] = {
      {0, true, false, {{utDeleteTree, {"C:\\App"}, 0x22}}, false},
      {Opt::NotifyShell, false, false, {{utDeleteTree, {"C:\\App"}, 0x12}}, false},
      {Opt::NeverUninstall, false, false, {}, false},
      {Opt::DeleteAfterInstall, false, false, {}, true},
      {Opt::DeleteAfterInstall | Opt::NeverUninstall, false, false, {}, true},
      {0, false, true, {}, false},
      {Opt::UninstallIfExisted, false, true, {{utDeleteTree, {"C:\\App"}, 0x02}}, false},
      {Opt::UninstallIfExisted | Opt::DeleteAfterInstall, true, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << (c.existed ? " existed" : ""));
    InstallFixture f;
    if (c.existed) f.system.addDir("C:\\App");
    CreateInstallFolder(*f.context, "C:\\App", c.is64Bit, c.options);
    EXPECT_TRUE(f.system.exists("C:\\App"));
    EXPECT_EQ(f.records(), c.records);
    ASSERT_EQ(f.context->deleteDirsAtEnd.size(), c.deletedAtEnd ? 1u : 0u);
    if (c.deletedAtEnd) {
      EXPECT_EQ(f.context->deleteDirsAtEnd[0].Path, "C:\\App");
      EXPECT_EQ(f.context->deleteDirsAtEnd[0].Is64Bit, c.is64Bit);
    }
  }
}

TEST(CreateInstallFolder, UninstallEvenIfExistedIsNotPassedToTheParents) {
  InstallFixture f;
  f.system.addDir("C:\\Tools");
  CreateInstallFolder(*f.context, "C:\\Tools\\New", false, Opt::UninstallIfExisted);
  EXPECT_EQ(f.records(), (std::vector<Record>{{utDeleteTree, {"C:\\Tools\\New"}, 0x02}}));
}

TEST(CreateInstallFolder, TellsTheShellAboutEachNewFolderAndItsParent) {
  InstallFixture f;
  CreateInstallFolder(*f.context, "C:\\A\\B", false, Opt::NotifyShell);
  EXPECT_EQ(f.system.callsStartingWith("notify-"),
            (std::vector<std::string>{"notify-mkdir c:\\a", "notify-changed c:\\", "notify-mkdir c:\\a\\b",
                                      "notify-changed c:\\a"}));
}

TEST(CreateInstallFolder, ARootIsNeverCreatedNorRecorded) {
  for (const char* root : {"C:\\", "C:", "\\\\server\\share", "\\\\server\\share\\"}) {
    SCOPED_TRACE(root);
    InstallFixture f;
    CreateInstallFolder(*f.context, root, false, Opt::UninstallIfExisted);
    EXPECT_TRUE(f.records().empty());
    EXPECT_TRUE(f.system.callsStartingWith("mkdir").empty());
  }
}

TEST(CreateInstallFolder, ARelativePathIsMadeFullFromTheCurrentFolder) {
  InstallFixture f;
  f.system.currentFolder = "C:\\Windows";
  CreateInstallFolder(*f.context, "Sub", false, 0);
  EXPECT_TRUE(f.system.exists("C:\\Windows\\Sub"));
  EXPECT_EQ(f.records(), (std::vector<Record>{{utDeleteTree, {"C:\\Windows\\Sub"}, 0x02}}));
}

TEST(CreateInstallFolder, AFailureRaisesTheFolderTheCodeAndTheSystemText) {
  InstallFixture f;
  f.system.addFile("C:\\Data", "a file where the folder goes");
  EXPECT_EQ(SetupErrorText([&] { CreateInstallFolder(*f.context, "C:\\Data", false, 0); }),
            "Setup was unable to create the directory \"C:\\Data\".\r\n\r\nError 183: " + SystemErrorText(183));
  EXPECT_TRUE(f.records().empty());
}

TEST(CreateInstallFolder, EachFailingCallRaisesAndRecordsOnlyFoldersThatWereMade) {
  std::unique_ptr<InstallFixture> f;
  FaultSweep sweep;
  sweep.setUp = [&] { f = std::make_unique<InstallFixture>(); };
  sweep.operation = [&] { CreateInstallFolder(*f->context, "C:\\A\\B\\C", false, 0); };
  sweep.afterFailure = [&](const FaultAttempt&) {
    // Every record names a folder that is there: the uninstaller never
    // removes what another program made.
    for (const Record& r : f->records()) EXPECT_TRUE(f->system.exists(r.strings[0])) << r;
  };
  sweep.afterSuccess = [&] { EXPECT_EQ(f->records().size(), 3u); };
  EXPECT_GT(RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return f->system; }, 5, FakeFacet::Files),
                          sweep),
            0u);
}

}  // namespace
