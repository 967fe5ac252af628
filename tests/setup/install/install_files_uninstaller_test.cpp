// The uninstaller program entry: a copy of the running engine marked as the
// uninstaller and carrying its messages, left under a temporary name when an
// uninstaller is there already.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using namespace install_test;

constexpr char kEngine[] = "C:\\Setup\\engine.tmp";
constexpr char kUninstaller[] = "C:\\App\\unins000.exe";

struct UninstallerFixture : FileEntriesFixture {
  UninstallerFixture() {
    for (int i = 0; i < 200; i++) engine.push_back(char('A' + i % 26));
    system.addFile(kEngine, engine);
    system.nodes[FakeSystemApi::Norm(kEngine)].lastWrite = kOurTime;
    context->setupProgramPath = kEngine;
    context->uninstaller.Exe = kUninstaller;
    context->messagesBlock = {'B', 'L', 'O', 'C', 'K'};
    context->languageOptions = {'O', 'P', 'T'};
    TSetupFileEntry& entry = addEntry(-1, "{uninstallexe}");
    entry.FileType = TSetupFileType::UninstExe;
    entry.ExternalSize = int64_t(engine.size());
    entry.Options.Include(TSetupFileOption::IgnoreVersion);
  }
  std::string marked() const {
    std::string program = engine;
    program.replace(kModeMarkerOffset, 4, kUninstallerMarker, 4);
    return program;
  }
  std::string engine;
};

TEST(UninstallerProgram, IsTheEngineMarkedWithItsMessagesAtTheEnd) {
  UninstallerFixture f;
  f.install();
  std::vector<uint8_t> tail = {'B', 'L', 'O', 'C', 'K', 'O', 'P', 'T', 'Z', 'M', 's', 'g'};
  AppendLe32(tail, 200);
  EXPECT_EQ(f.contents(kUninstaller), f.marked() + std::string(tail.begin(), tail.end()));
  EXPECT_TRUE(f.context->uninstaller.Written);
  EXPECT_TRUE(f.context->uninstaller.WaitingExe.empty());
  EXPECT_TRUE(f.records().empty()) << "the uninstaller's own files are recorded by the step";
  EXPECT_EQ(f.context->progress.Value(), 200u);
}

TEST(UninstallerProgram, WithDetachedMessagesItCarriesNone) {
  UninstallerFixture f;
  f.context->choices.DetachedMessages = true;
  f.install();
  EXPECT_EQ(f.contents(kUninstaller), f.marked());
}

TEST(UninstallerProgram, AnExistingOneStaysAndTheNewWaitsUnderATemporaryName) {
  UninstallerFixture f;
  f.system.addFile(kUninstaller, "the old uninstaller");
  f.system.lockedFiles.insert(FakeSystemApi::Norm(kUninstaller));
  f.install();
  EXPECT_EQ(f.contents(kUninstaller), "the old uninstaller");
  const std::string& waiting = f.context->uninstaller.WaitingExe;
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(FakeSystemApi::Norm(waiting).rfind("c:\\app\\zs-", 0), 0u) << waiting;
  EXPECT_EQ(f.contents(waiting).substr(0, 200), f.marked());
  EXPECT_TRUE(f.context->uninstaller.Written);
  EXPECT_EQ(f.lines.back(), "Leaving temporary file in place for now.");
  EXPECT_TRUE(f.system.restartMoves.empty());
}

TEST(UninstallerProgram, AlwaysGoesThroughThe32BitView) {
  UninstallerFixture f;
  f.constants.Values().IsWin64 = true;
  f.constants.Values().Is64BitInstallMode = true;
  f.install();
  EXPECT_EQ(f.lines[2], "Non-default bitness: 32-bit");
  EXPECT_EQ(f.contents(kUninstaller).substr(0, 200), f.marked());
}

}  // namespace
