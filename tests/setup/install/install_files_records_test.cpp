// What a file entry leaves for later and for the uninstaller: its records
// and their flags, the registration queue, shared counts, fonts, attributes,
// permissions, the delete-at-end list, the script's calls around it and the
// progress bar.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include "setup/uninstall/uninstall_records.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using namespace install_test;
using Opt = TSetupFileOption;
using Version = std::pair<uint32_t, uint32_t>;

// Installs small entries and checks what they leave for later steps: uninstall records, items
// waiting for registration, shared counts, font values, calls to the services and the script, and
// the progress counter. Records are compared whole, as type, strings and flags, through a helper
// whose defaults fit a plain entry, so a test spells out just what differs. Constants, entry
// fields and fake answers must be in place before install() runs, as the checks read the state it
// leaves behind.
constexpr Version kV1{0x00010000, 0};
constexpr Version kV2{0x00020000, 0};
constexpr char kDest[] = "C:\\App\\file.dll";

Record fileRecord(int32_t flags, const std::string& dest = kDest, const std::string& temp = "",
                  const std::string& fontName = "", const std::string& fontFile = "") {
  // The order of the strings is part of what is compared: destination, temporary name, font name,
  // font file. Unused ones stay as empty strings, so a file record has four.
  return {utDeleteInstalledFile, {dest, temp, fontName, fontFile}, flags};
}

TEST(FileEntryRecords, FlagsFollowTheEntryTheViewAndWhetherTheFileExisted) {
  struct Case {
    std::vector<Opt> options;
    bool existed;
    bool is64Bit;
    std::vector<Record> records;
  };
  // Flags add up: a shared 64-bit file that existed gives 0x01 + 0x08 + 0x400 + 0x800 = 0xC09.
  // 0x800 follows from the 64-bit view alone, whereas 0x400 appears when the file is shared as
  // well. UninsNeverUninstall drops the file record, but a shared file still leaves a count
  // release, whose extra value is 1 for the 64-bit view and 0 for the 32-bit one.
  const Case cases[] = {
      {{}, false, false, {fileRecord(0)}},
      {{}, true, false, {fileRecord(0x01)}},
      {{}, false, true, {fileRecord(0x800)}},
      {{Opt::RegisterServer}, false, false, {fileRecord(0x10)}},
      {{Opt::RegisterTypeLib}, false, false, {fileRecord(0x40)}},
      {{Opt::UninsRestartDelete, Opt::UninsRemoveReadOnly}, false, false, {fileRecord(0x180)}},
      {{Opt::UninsNeverUninstall}, false, false, {}},
      {{Opt::SharedFile}, false, false, {fileRecord(0x08)}},
      {{Opt::SharedFile}, true, true, {fileRecord(0x01 | 0x08 | 0x400 | 0x800)}},
      {{Opt::SharedFile, Opt::UninsNoSharedFilePrompt}, false, false, {fileRecord(0x208)}},
      {{Opt::SharedFile, Opt::UninsNeverUninstall}, false, false, {{utSharedCountRelease, {kDest}, 0}}},
      {{Opt::SharedFile, Opt::UninsNeverUninstall}, false, true, {{utSharedCountRelease, {kDest}, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options.size() << (c.existed ? " existed" : "")
                                    << (c.is64Bit ? " 64-bit" : ""));
    FileEntriesFixture f;
    // Set for all cases, because Force64Bit raises an internal error on 32-bit Windows.
    f.constants.Values().IsWin64 = true;
    f.writeData({{"ours", kV2}});
    TSetupFileEntry& entry = f.addEntry(0, kDest, {});
    // Added one at a time because addEntry takes an initializer list, which cannot be made from a
    // vector at run time.
    for (Opt option : c.options) entry.Options.Include(option);
    if (c.is64Bit) entry.Options.Include(Opt::Force64Bit);
    // The older kV1 lets our kV2 replace it without IgnoreVersion, so the options column stays
    // limited to what the case is about.
    if (c.existed) f.addExisting(kDest, "old", kV1, kOurTime);
    f.install();
    EXPECT_EQ(f.contents(kDest), "ours");
    EXPECT_EQ(f.records(), c.records);
  }
}

TEST(FileEntryRecords, ASkippedSharedFileCountsItsUseAndIsRecordedASkippedServerIsStillRegistered) {
  FileEntriesFixture f;
  f.writeData({{"ours", kV1}});
  f.addEntry(0, kDest, {Opt::SharedFile, Opt::RegisterServer, Opt::NoRegError});
  f.addExisting(kDest, "newer", kV2, kOurTime);
  f.install();
  EXPECT_EQ(f.contents(kDest), "newer");
  // It was there without a count: that was one use already.
  EXPECT_EQ(f.system.sharedCount(TRegView::View32, kDest), 2);
  // The skipped copy is recorded with the flags an installed one would have: existed, shared and
  // to be registered.
  EXPECT_EQ(f.records(), (std::vector<Record>{fileRecord(0x01 | 0x08 | 0x10)}));
  ASSERT_EQ(f.context->registrationQueue.size(), 1u);
  const TRegistrationItem& item = f.context->registrationQueue[0];
  EXPECT_EQ(item.FileName, kDest);
  EXPECT_FALSE(item.Is64Bit);
  EXPECT_FALSE(item.TypeLibrary);
  EXPECT_TRUE(item.NoRegError);
  // Takes the last three lines to check their order too: the skip is decided first, then the
  // registration, then the count.
  const std::vector<std::string> tail(f.lines.end() - 3, f.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Existing file is a newer version. Skipping.",
                                            "Will register the file (a DLL/OCX) later.",
                                            "Incrementing shared file count (32-bit)."}));
}

TEST(FileEntryRecords, ATypeLibraryThatIsNotThereIsNotQueued) {
  FileEntriesFixture f;
  f.writeData({{"ours", kV2}});
  // OnlyIfDestExists skips this entry and leaves no file behind, so there is nothing to register.
  // In the test above the skipped file was present, and it was queued.
  f.addEntry(0, kDest, {Opt::RegisterTypeLib, Opt::OnlyIfDestExists});
  f.addEntry(0, "C:\\App\\lib.tlb", {Opt::RegisterTypeLib, Opt::Force64Bit});
  f.constants.Values().IsWin64 = true;
  f.install();
  ASSERT_EQ(f.context->registrationQueue.size(), 1u);
  EXPECT_EQ(f.context->registrationQueue[0].FileName, "C:\\App\\lib.tlb");
  EXPECT_TRUE(f.context->registrationQueue[0].TypeLibrary);
  EXPECT_TRUE(f.context->registrationQueue[0].Is64Bit);
}

TEST(FileEntryRecords, AFontIsWrittenToTheFontsKeyAddedAndRecordedByItsBareNameInTheFontsFolder) {
  FileEntriesFixture f;
  f.system.shellFolders[0x14] = "C:\\Windows\\Fonts";
  const std::string key = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  f.system.addKey(TRegView::View32, kHKeyLocalMachine, key);
  f.writeData({{"font data"}, {"other font"}});
  TSetupFileEntry& inFonts = f.addEntry(0, "C:\\Windows\\Fonts\\zelk.ttf");
  // Filled in before the next addEntry, whose push_back can move the list and leave this reference
  // dangling.
  inFonts.FontName = "Zelk Sans (TrueType)";
  TSetupFileEntry& elsewhere = f.addEntry(1, "C:\\App\\mono.ttf");
  elsewhere.FontName = "Zelk Mono (TrueType)";
  f.install();
  EXPECT_EQ(f.system.valueText(TRegView::View32, kHKeyLocalMachine, key, "Zelk Sans (TrueType)"), "zelk.ttf");
  EXPECT_EQ(f.system.valueText(TRegView::View32, kHKeyLocalMachine, key, "Zelk Mono (TrueType)"),
            "C:\\App\\mono.ttf");
  // The fake keeps font names in lower case. The font in the Fonts folder is added by its bare
  // name, the other by its full path, matching the registry values above.
  EXPECT_EQ(f.system.fonts, (std::set<std::string>{"zelk.ttf", "c:\\app\\mono.ttf"}));
  EXPECT_EQ(f.system.callsStartingWith("broadcast-fonts").size(), 2u);
  // 0x04 marks a font. The fourth string repeats the data written to the Fonts key, so the record
  // names the font just as it was registered.
  EXPECT_EQ(f.records(),
            (std::vector<Record>{
                fileRecord(0x04, "C:\\Windows\\Fonts\\zelk.ttf", "", "Zelk Sans (TrueType)", "zelk.ttf"),
                fileRecord(0x04, "C:\\App\\mono.ttf", "", "Zelk Mono (TrueType)", "C:\\App\\mono.ttf")}));
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "Registering file as a font (\"Zelk Sans (TrueType)\")"),
            f.lines.end());
}

TEST(FileEntryRecords, AFontThatCannotBeAddedAsksAndIgnoreGoesOn) {
  FileEntriesFixture f;
  f.writeData({{"font data"}});
  TSetupFileEntry& entry = f.addEntry(0, "C:\\App\\bad.ttf");
  entry.FontName = "Bad";
  f.system.FailCall(FakeFacet::Shell, 1, 8, FaultRepeat::FromThenOn);  // every AddFont
  // Retry leads to a second failure and a second box, which Ignore ends; hence two boxes for one
  // font.
  f.boxes.answers = {MsgBox::kIdRetry, MsgBox::kIdIgnore};
  f.install();
  ASSERT_EQ(f.boxes.shown.size(), 2u);
  EXPECT_EQ(f.boxes.shown[0],
            "The font could not be registered. AddFontResource failed; code 8.\r\n" + SystemErrorText(8) +
                "\r\n\r\nClick Retry to try again, Ignore to skip this entry, or Abort to cancel the installation.");
  EXPECT_EQ(f.contents("C:\\App\\bad.ttf"), "font data");
  // With no font added there is no change to broadcast, but the installed file and its record
  // stay.
  EXPECT_TRUE(f.system.callsStartingWith("broadcast-fonts").empty());
  EXPECT_EQ(f.records().size(), 1u);
}

TEST(FileEntryRecords, AttributesTheDeleteAtEndListAndPermissions) {
  FileEntriesFixture f;
  TSetupPermissionEntry permissions;
  // The 40 bytes are counted as entries of 20 bytes, which gives the 2 at the end of the expected
  // permission call.
  permissions.Permissions = std::string(40, '\0');  // two entries
  f.data.Permissions.push_back(permissions);
  f.writeData({{"ours"}});
  TSetupFileEntry& entry = f.addEntry(0, kDest, {Opt::DeleteAfterInstall});
  entry.Attribs = kFileAttributeHidden | kFileAttributeReadOnly;
  entry.PermissionsEntry = 0;
  f.install();
  EXPECT_EQ(f.system.nodes[FakeSystemApi::Norm(kDest)].attributes, kFileAttributeHidden | kFileAttributeReadOnly);
  ASSERT_EQ(f.context->deleteFilesAtEnd.size(), 1u);
  EXPECT_EQ(f.context->deleteFilesAtEnd[0].Path, kDest);
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"entry 1 0", std::string("permission file 32 ") + kDest + " 2"}));
  EXPECT_EQ(f.lines.back(), std::string("Setting permissions on file: ") + kDest);

  // Making g takes the message boxes and the log sink away from f, so the checks on f's lines have
  // to be done by now.
  FileEntriesFixture g;
  g.data.Permissions.push_back(permissions);
  g.writeData({{"ours"}});
  g.addEntry(0, kDest).PermissionsEntry = 0;
  // A refused permission is just logged: install() returns without raising, and the failure is the
  // last line.
  g.services.permissionsFail = true;
  g.install();
  EXPECT_EQ(g.lines.back(), "Failed to set permissions on file.");
}

TEST(FileEntryRecords, ScriptCallsTheDebuggerAndTheProgressBarCountEveryEntryOnce) {
  FileEntriesFixture f;
  FakeScript script;
  script.functions = {"Before", "After", "No"};
  script.booleans["No"] = false;
  f.context->conditions.Script = &script;
  // The sizes differ so that a wrong total shows which entry was counted: 3000 + 5000 = 8000,
  // while the 7000 of the two entries ruled out by NeverInstall and by their component is left
  // out.
  f.writeData({{std::string(3000, 'a')}, {std::string(5000, 'b')}, {std::string(7000, 'c')}});
  TSetupFileEntry& first = f.addEntry(0, "C:\\App\\a.txt");
  first.BeforeInstall = "Before";
  first.AfterInstall = "After";
  f.addEntry(1, "C:\\App\\b.txt").Check = "No";
  f.addEntry(2, "C:\\App\\c.txt", {Opt::NeverInstall});
  f.addEntry(2, "C:\\App\\c2.txt").Components = "missing";
  std::vector<std::string> selected;
  // An empty selection, so the entry asking for the component "missing" does not apply.
  f.context->conditions.SelectedComponents = &selected;
  // The services are told the stored index and not the position in the list: the first entry is
  // reported as 4.
  f.data.StoredIndices.Files = {4, 5, 6, 7};
  f.install();
  // The total is made without running Check.
  EXPECT_EQ(script.calledNames(), (std::vector<std::string>{"Before", "After", "No"}));
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"entry 1 4"}));
  // Still the first file's name, since none of the later entries gets as far as being installed.
  EXPECT_EQ(f.context->currentFileName, "C:\\App\\a.txt");
  // The total counts the entries whose components, tasks and languages hold,
  // whatever their Check says; each moves the bar by its size.
  EXPECT_EQ(f.context->progress.Maximum(), 8000u);
  // The value reaches the maximum even though Check refused b.txt, because a refused entry still
  // moves the bar by its 5000 bytes.
  EXPECT_EQ(f.context->progress.Value(), 8000u);
  EXPECT_EQ(f.contents("C:\\App\\b.txt"), "(missing)");
}

TEST(FileEntryRecords, TheProgressMaximumAddsShortcutsIniAndRegistryEntries) {
  FileEntriesFixture f;
  f.writeData({{std::string(100, 'x')}});
  f.addEntry(0, kDest);
  f.data.Shortcuts.resize(3);
  f.data.IniEntries.resize(2);
  f.data.RegistryEntries.resize(5);
  SetInstallProgressMaximum(*f.context);
  // The 100 is the file's size. The other terms follow the order of the resizes: 3000 for three
  // shortcuts, 1000 for two INI entries and 1000 for five registry entries, 5100 in all.
  EXPECT_EQ(f.context->progress.Maximum(), 100u + 3000 + 1000 + 1000);
}

TEST(FileEntryRecords, A64BitEntryOn32BitWindowsIsAnInternalError) {
  FileEntriesFixture f;
  f.writeData({{"ours"}});
  f.addEntry(0, kDest, {Opt::Force64Bit});
  // IsWin64 is left at its default here, unlike in the other tests that use Force64Bit.
  EXPECT_EQ(SetupErrorText([&] { f.install(); }),
            Internal("Cannot install files to 64-bit locations on this version of Windows"));
}

TEST(FileEntryRecords, TheBitnessIsLoggedWhenItIsNotTheInstallationsAndDecidesTheView) {
  FileEntriesFixture f;
  f.constants.Values().IsWin64 = true;
  f.constants.Values().Is64BitInstallMode = true;
  f.writeData({{"ours"}});
  f.addEntry(0, kDest, {Opt::Force32Bit});
  f.install();
  // Checked by position, so a log line added or removed ahead of it breaks this test.
  EXPECT_EQ(f.lines[2], "Non-default bitness: 32-bit");
  // The flags lack 0x800 although the installation is 64-bit: the entry's own bitness decides the
  // view.
  EXPECT_EQ(f.records(), (std::vector<Record>{fileRecord(0)}));
}

}  // namespace
