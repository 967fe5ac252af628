// setuptool data, run as a separate program: pack a folder, list it and
// extract it again for every compression method, encrypted, in slices; the
// engine's messages and exit 1 on damaged or missing data; destinations that
// would leave the output folder; usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/process_support.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"
#include "tools/setupwriter/setup_data_writer.h"

namespace {

#ifdef _WIN32
// Expected lines are built with this ending because the tool's output is compared byte for byte.
// Appending it also pins down the end of a value: "files: 3" plus the ending does not match
// "files: 30".
const char kEol[] = "\r\n";
const char kSep[] = "\\";
#else
const char kEol[] = "\n";
const char kSep[] = "/";
#endif

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Compressible text, bytes that do not compress, an empty file and an empty
// folder, one level down.
struct SourceTree {
  // The folder's own name matters: a pack given no other name is expected to list MyApp as both
  // AppName and AppId.
  std::string root;
  // Names are joined with kSep, so they can be compared directly with the relative paths that
  // std::filesystem reports on the same platform.
  std::vector<std::pair<std::string, std::string>> files;  // relative name, contents
};

// Builds the tree on disk and returns the same contents in memory, so that expectSameTree can
// check an extraction without reading the source folder again.
SourceTree makeTree(const ScratchDir& dir) {
  SourceTree tree;
  tree.root = dir.file("MyApp");
  // One call creates the root, sub and the empty folder none. The files written below rely on the
  // first two; none is not listed in tree.files and is checked separately.
  std::filesystem::create_directories(tree.root + kSep + "sub" + kSep + "none");
  std::string text;
  // The lines differ in their number, which makes 98,890 bytes in all: 4000 times 21 fixed bytes
  // plus 14,890 digits.
  for (int i = 0; i < 4000; i++) text += "line " + std::to_string(i) + " of the readme\r\n";
  std::string noise(150000, '\0');
  uint32_t x = 12345;
  // A linear congruential generator whose product wraps modulo 2^32, which is well defined for
  // uint32_t. The fixed seed gives the same bytes on each run. The top byte is taken because the
  // low bits of such a generator repeat after short periods. The first step gives x = 3554416254,
  // so the first byte is 0xD3.
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
  tree.files = {{"readme.txt", text}, {std::string("sub") + kSep + "data.bin", noise}, {"empty.txt", ""}};
  for (const auto& [name, contents] : tree.files) WriteWholeFile(tree.root + kSep + name, contents);
  return tree;
}

// Checks in both directions: the listed files must exist below out with their exact contents, and
// the regular files found there must be in the list. The second half is what notices leftovers of
// an extraction.
void expectSameTree(const SourceTree& tree, const std::string& out) {
  for (const auto& [name, contents] : tree.files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadWholeFile(out + kSep + name), contents);
  }
  EXPECT_TRUE(std::filesystem::is_directory(out + kSep + "sub" + kSep + "none"));
  // Nothing half-written stays behind: every file there is one of the tree's.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    // The iterator also reports the folders sub and none, which have no entry in tree.files and
    // would fail the name check.
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), out).string();
    EXPECT_TRUE(std::any_of(tree.files.begin(), tree.files.end(), [&](const auto& f) { return f.first == name; }))
        << entry.path().string();
  }
}

// The support modules: the real DLLs in a Windows tree; natively any bytes
// do, since they are only carried.
std::set<std::string> namesIn(const std::string& folder) {
  // Looks at one level and keeps bare names. A set makes two snapshots comparable whatever order
  // the directory iterator uses.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Returns the folder to pass as --modules. Natively the placeholders go into the caller's scratch
// folder, beside the tree and not inside it, so they are not packed as files of the application.
std::string modulesDir(const ScratchDir& dir) {
#ifdef _WIN32
  (void)dir;
  return BuildDir() + "\\support";
#else
  const std::string modules = dir.file("modules");
  std::filesystem::create_directories(modules);
  WriteWholeFile(modules + "/zsdecmp.dll", "MZ decompressor module stand-in");
  WriteWholeFile(modules + "/zscrypt.dll", "MZ decryption module stand-in");
  return modules;
#endif
}

struct MethodCase {
  const char* name;
  // The number that the listing must show after "header CompressMethod: " for this name.
  int method;
  // Compared for equality with the presence of the decompressor line, so a module carried without
  // need fails the test just as a missing one does.
  bool needsModule;
};

const MethodCase kMethods[] = {
    {"lzma", 3, false}, {"zlib", 1, true}, {"bzip2", 2, true}, {"none", 0, false}};

TEST(SetuptoolDataPack, ListsAndExtractsEveryMethodByteForByte) {
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.name);
    // A new scratch folder for each method, so that files extracted in an earlier round cannot
    // satisfy the comparison in a later one.
    ScratchDir dir;
    const SourceTree tree = makeTree(dir);
    const std::string data = dir.file("setup-0.bin");
    const ToolRun pack =
        RunSetuptool(dir, {"data", "pack", tree.root, data, "--compression", m.name, "--modules", modulesDir(dir)});
    // ASSERT leaves the whole test function, so a failed pack also ends the loop; the later steps
    // would have no data to work on.
    ASSERT_EQ(pack.exitCode, 0) << pack.output;

    const ToolRun list = RunSetuptool(dir, {"data", "list", data});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(contains(list.output, "header AppName: \"MyApp\"" + std::string(kEol)));
    EXPECT_TRUE(contains(list.output, "header AppId: \"MyApp\"" + std::string(kEol)));
    EXPECT_TRUE(contains(list.output, "header CompressMethod: " + std::to_string(m.method) + kEol));
    EXPECT_TRUE(contains(list.output, "(Uninstallable CreateAppFolder NoGroupPage AllowNoShortcuts UninstallRegKey)"));
    EXPECT_TRUE(contains(list.output, "header MinVersion: win 4.0.950 nt 6.1.0 sp 0.0"));
    EXPECT_TRUE(contains(list.output, "languages: 1" + std::string(kEol)));
    EXPECT_TRUE(contains(list.output, "files: 3" + std::string(kEol)));
    EXPECT_TRUE(contains(list.output, "dirs[0]: DirName=\"{app}\""));
    // The listing prints a backslash inside quotes doubled: the C++ literal stands for
    // {app}\\sub\\data.bin in the output, and the name itself has single ones. Destinations use
    // backslashes natively too, where the source tree is joined with "/".
    EXPECT_TRUE(contains(list.output, "DestName=\"{app}\\\\sub\\\\data.bin\""));
    EXPECT_TRUE(contains(list.output, "file locations: 3" + std::string(kEol)));
    // The slice name is derived from the data's name: setup-0.bin leads to setup-1.bin. The first
    // file data is expected 12 bytes into the slice.
    EXPECT_TRUE(contains(list.output, " in setup-1.bin at 12" + std::string(kEol)));
    EXPECT_EQ(contains(list.output, "decompressor module: "), m.needsModule);
    EXPECT_FALSE(contains(list.output, "decryption module: "));
    // Every entry passes the version filter on current Windows.
    EXPECT_FALSE(contains(list.output, "dropped"));

    // The folder out does not exist yet, so the extraction has to create it along with the folders
    // below it.
    const ToolRun extract = RunSetuptool(dir, {"data", "extract", data, dir.file("out")});
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_TRUE(contains(extract.output, "3 files extracted"));
    expectSameTree(tree, dir.file("out"));
  }
}

TEST(SetuptoolDataPack, EncryptedDataNeedsTheRightPassword) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  const std::string data = dir.file("setup-0.bin");
  // The hex escape ends after E4 because "s" is not a hex digit. The same bytes must reach the
  // tool in the pack and in the extraction for the password to match.
  const std::string password = "p\xE4sswort";  // a non-ASCII ANSI character
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", tree.root, data, "--compression", "zlib", "--encrypt", password,
                            "--modules", modulesDir(dir)})
                .exitCode,
            0);
  const ToolRun list = RunSetuptool(dir, {"data", "list", data});
  EXPECT_TRUE(contains(list.output, "decryption module: "));
  // 0xC4 is 0x80 + 0x40 + 0x04, one bit for each of the three properties.
  EXPECT_TRUE(contains(list.output, "Flags=0xc4"));  // compressed, encrypted, time in UTC
  // Stored data without the key reads as garbage: the tool refuses first.
  const ToolRun none = RunSetuptool(dir, {"data", "extract", data, dir.file("a")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(contains(none.output, "encrypted"));
  // Differs from the real password in one character, "a" for 0xE4. The expected message is a
  // different one from that for no password at all.
  const ToolRun wrong = RunSetuptool(dir, {"data", "extract", data, dir.file("b"), "--password", "passwort"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(contains(wrong.output, "password is not correct"));
  // The attempts use separate output folders a, b and c, so this result cannot contain anything
  // left by the two refused ones.
  const ToolRun right = RunSetuptool(dir, {"data", "extract", data, dir.file("c"), "--password", password});
  ASSERT_EQ(right.exitCode, 0) << right.output;
  expectSameTree(tree, dir.file("c"));
}

TEST(SetuptoolDataPack, SlicesSplitAtTheGivenSizeAndAMissingOneFails) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  const std::string data = dir.file("disk-0.bin");
  // No --modules here: stored, unencrypted data needs neither a decompressor nor a decryption
  // module.
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", tree.root, data, "--compression", "none", "--slice-size", "40000"})
                .exitCode,
            0);
  // 150 KB of noise and 80 KB of text, stored: at least six slices.
  for (int i = 1; i <= 6; i++) EXPECT_TRUE(std::filesystem::exists(dir.file("disk-" + std::to_string(i) + ".bin")));
  EXPECT_LE(std::filesystem::file_size(dir.file("disk-1.bin")), 40000u);
  const ToolRun list = RunSetuptool(dir, {"data", "list", data});
  // The trailing "to disk-" shows a file that begins in the first slice and ends in another one.
  // Either of the two non-empty files is longer than a slice, so this has to occur.
  EXPECT_TRUE(contains(list.output, "in disk-1.bin at 12 to disk-"));
  const ToolRun extract = RunSetuptool(dir, {"data", "extract", data, dir.file("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  expectSameTree(tree, dir.file("out"));

  // Takes away a slice in the middle while disk-0.bin stays intact, so the setup data can still be
  // read and the failure comes from the file data.
  std::filesystem::remove(dir.file("disk-3.bin"));
  const ToolRun missing = RunSetuptool(dir, {"data", "extract", data, dir.file("out2")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(contains(missing.output, "missing"));
}

TEST(SetuptoolDataPack, OneFileSetupCarriesLoaderEngineAndBothDataParts) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  // Stand-ins: the tool only copies them in front of the data.
  WriteWholeFile(dir.file("loader.exe"), std::string(5000, 'L'));
  // Different letters and lengths make order and borders visible in the result: bytes 0 to 4999
  // are L, 5000 to 11999 are E, and the data starts at 12000.
  WriteWholeFile(dir.file("engine.exe"), std::string(7000, 'E'));
  const std::string exe = dir.file("MySetup.exe");
  // The user's file under a name a temporary of the setup could have.
  WriteWholeFile(exe + ".zsetup-part", "the user's");
  // Taken after the inputs and the namesake file are in place and before the pack runs, so that
  // the difference afterwards is what the run added.
  const std::set<std::string> before = namesIn(dir.path());
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", tree.root, exe, "--one-file", dir.file("loader.exe"),
                            dir.file("engine.exe")})
                .exitCode,
            0);
  EXPECT_EQ(ReadWholeFile(exe + ".zsetup-part"), "the user's");
  std::set<std::string> expected = before;
  // The finished setup and output.txt are the two new names a run may leave in the scratch folder.
  expected.insert({"MySetup.exe", "output.txt"});
  EXPECT_EQ(namesIn(dir.path()), expected) << "no temporary left behind";
  // A pack that fails at the end, where a folder is in the way, leaves the
  // user's file too.
  std::filesystem::create_directories(dir.file("Taken.exe"));
  WriteWholeFile(dir.file("Taken.exe.zsetup-part"), "the user's");
  // The set keeps growing with what the test itself creates. The failed pack must add nothing:
  // output.txt is already in the set from the run before.
  expected.insert({"Taken.exe", "Taken.exe.zsetup-part"});
  const ToolRun taken = RunSetuptool(dir, {"data", "pack", tree.root, dir.file("Taken.exe"), "--one-file",
                                        dir.file("loader.exe"), dir.file("engine.exe")});
  // Exit 1 marks a failure while doing the work; wrong arguments give 2, as in the last step of
  // this test.
  EXPECT_EQ(taken.exitCode, 1) << taken.output;
  EXPECT_EQ(ReadWholeFile(dir.file("Taken.exe.zsetup-part")), "the user's");
  EXPECT_EQ(namesIn(dir.path()), expected);

  const std::string bytes = ReadWholeFile(exe);
  EXPECT_EQ(bytes.substr(0, 5000), std::string(5000, 'L'));
  EXPECT_EQ(bytes.substr(5000, 7000), std::string(7000, 'E'));
  const ToolRun list = RunSetuptool(dir, {"data", "list", exe});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(contains(list.output, "setup: one-file setup program" + std::string(kEol)));
  // 5000 bytes of loader plus 7000 of engine put the file data at 12000. The file locations count
  // from there, hence a StartOffset of 0 in the next check.
  EXPECT_TRUE(contains(list.output, "file data: setup program at 12000" + std::string(kEol)));
  EXPECT_TRUE(contains(list.output, "StartOffset=0 "));
  EXPECT_TRUE(contains(list.output, " in setup program at 12000" + std::string(kEol)));
  // The file data is inside the program, so no slice file may appear beside it.
  EXPECT_FALSE(std::filesystem::exists(dir.file("MySetup-1.bin")));
  const ToolRun extract = RunSetuptool(dir, {"data", "extract", exe, dir.file("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  expectSameTree(tree, dir.file("out"));

  // Damage inside the setup data of a one-file setup: the engine's message.
  const size_t at = list.output.find("setup data offset: ");
  ASSERT_NE(at, std::string::npos);
  // The searched label is 19 characters long, so the substring starts at the number; stoul stops
  // at the first character that is not a digit.
  const size_t setupDataOffset = std::stoul(list.output.substr(at + 19));
  // The setup data follows the file data, which itself starts at 12000.
  EXPECT_GT(setupDataOffset, 12000u);
  std::string damaged = bytes;
  // 64 bytes skip the identifier at the start of the setup data, and 100 more land inside what
  // follows it. XOR with a non-zero mask changes the byte whatever its value was, which a plain
  // assignment would not ensure.
  damaged[setupDataOffset + 64 + 100] ^= 0x20;
  WriteWholeFile(dir.file("Damaged.exe"), damaged);
  const ToolRun bad = RunSetuptool(dir, {"data", "list", dir.file("Damaged.exe")});
  EXPECT_EQ(bad.exitCode, 1);
  // The whole output is compared, so the tool may print nothing before it finds the damage.
  EXPECT_EQ(bad.output, std::string(kSetupFilesCorrupted) + kEol);

  // One file cannot be split into slices, so the combination is refused as a usage error with exit
  // 2.
  const ToolRun sliced = RunSetuptool(dir, {"data", "pack", tree.root, dir.file("b.exe"), "--one-file",
                                         dir.file("loader.exe"), dir.file("engine.exe"), "--slice-size", "50000"});
  EXPECT_EQ(sliced.exitCode, 2);
}

TEST(SetuptoolDataList, DamagedOrMissingDataGivesTheEnginesMessageAndExit1) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", tree.root, dir.file("setup-0.bin")}).exitCode, 0);
  const std::string good = ReadWholeFile(dir.file("setup-0.bin"));
  std::string zeroFill = good;
  zeroFill[40] = 'x';  // inside the identifier's zero fill
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  const std::string corrupted = std::string(kSetupFilesCorrupted) + kEol;
  const std::string wrongVersion = std::string(kSetupFileCorruptOrWrongVerText) + kEol;
  // The message depends on where the damage is. If the 64-byte identifier is absent or altered,
  // the data is not recognised and the wrong-version text is expected; if it is whole and
  // something after it is cut or changed, the corrupted text is.
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", wrongVersion},
      {"identifier only", good.substr(0, 64), corrupted},
      {"cut in block 1", good.substr(0, 64 + 200), corrupted},
      {"cut before the end", good.substr(0, good.size() - 1), corrupted},
      {"zero fill", zeroFill, wrongVersion},
      {"byte flipped", flipped, corrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is overwritten on each pass and has no bad-1.bin beside it. Extraction must
    // therefore report the damaged setup data before it looks for a slice, or another message
    // could appear.
    WriteWholeFile(dir.file("bad-0.bin"), c.bytes);
    const ToolRun list = RunSetuptool(dir, {"data", "list", dir.file("bad-0.bin")});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.output, c.message);
    const ToolRun extract = RunSetuptool(dir, {"data", "extract", dir.file("bad-0.bin"), dir.file("out")});
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_EQ(extract.output, c.message);
  }
  const ToolRun missing = RunSetuptool(dir, {"data", "list", dir.file("gone-0.bin")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output,
            "The file gone-0.bin is missing from the installation directory. Please correct the problem or obtain a "
            "new copy of the program." +
                std::string(kEol));
}

TEST(SetuptoolDataExtract, RefusesDestinationsOutsideTheOutputFolder) {
  // The names leave the folder in different ways: a step up, a drive, the root of the current
  // drive, and a path that goes down one level and up two. The last one, "{app}" alone, names the
  // output folder itself and no file in it.
  for (const char* dest : {"{app}\\..\\evil.txt", "C:\\evil.txt", "\\evil.txt", "{app}\\a\\..\\..\\evil.txt", "{app}"}) {
    SCOPED_TRACE(dest);
    ScratchDir dir;
    TSetupData data;
    TSetupFileEntry file;
    file.DestName = dest;
    file.LocationEntry = 0;
    // Left at its default, MinVersion would mark the entry as being for no Windows. A real minimum
    // makes it an ordinary entry, so that the destination is what is wrong with it.
    file.MinVersion = {0, PackWindowsVersion(5, 0), 0};
    data.Files.push_back(file);
    data.FileLocations.push_back({});  // an empty file in slice 0
    // The header carries the lengths of the lists, so it is made after the lists are filled.
    data.Header = HeaderWithListCounts(data);
    {
      // The inner block closes the file before the tool runs. It is opened without sharing, so on
      // Windows another process could not read it while this object lives.
      TFile out(RealSystemFiles(), dir.file("setup-0.bin"), FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                FileSharing::None);
      WriteSetupData(out, data);
    }
    // Created beforehand because is_empty below throws for a path that does not exist, and a
    // refused extraction need not create the folder.
    std::filesystem::create_directories(dir.file("out"));
    const ToolRun extract = RunSetuptool(dir, {"data", "extract", dir.file("setup-0.bin"), dir.file("out")});
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_TRUE(contains(extract.output, "leaves the output folder")) << extract.output;
    // {app} stands for out, so one step up from it would put evil.txt directly into the scratch
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("evil.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
  }
}

// Destination names in the setup's double-byte code page: in Shift-JIS the
// second byte of 0x83 0x7B reads as "{" and that of 0x95 0x5C as a backslash,
// and both belong to their character.
TEST(SetuptoolDataExtract, KeepsDoubleByteCharactersOfDestinationsWhole) {
  struct Case {
    std::string destName;
    std::string extracted;  // below the output folder
  };
  // In the second name the bytes after the backslash are 0x83 "{" "{" "{". The first brace
  // completes the character begun by 0x83, and the other two are an escaped pair that becomes one
  // brace, giving 0x83 "{" "{x.txt". Pairing from the first brace instead would leave the third to
  // open a constant. In the first name the brace would open a constant that is not closed.
  std::vector<Case> cases = {{"{app}\\\x83{.txt", "\x83{.txt"}, {"{app}\\\x83{{{x.txt", "\x83{{x.txt"}};
#ifndef _WIN32
  // Windows would take the second byte for a separator in its own code page.
  cases.push_back({"{app}\\\x95\\\\x.txt", std::string("\x95\\") + kSep + "x.txt"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extracted);
    ScratchDir dir;
    const std::string root = dir.file("MyApp");
    std::filesystem::create_directories(root);
    WriteWholeFile(root + kSep + "a.txt", "the file");
    const std::string data = dir.file("setup-0.bin");
    // The tool packs a real file first, and just the setup data is rewritten below. The file data
    // in setup-1.bin stays as it was, so the changed entry still leads to valid contents.
    ASSERT_EQ(RunSetuptool(dir, {"data", "pack", root, data, "--modules", modulesDir(dir)}).exitCode, 0);
    TSetupData setup;
    {
      // All setup data is in memory when this block closes the file; the later block opens the
      // same path with CreateAlways, which discards the old contents.
      TFile in(RealSystemFiles(), data, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
      TSetupDataReadOptions options;
      options.RunningWindows = {0x0A004A61, 0, true};
      ReadSetupData(in, 0, options, RealSystemApi().memory, setup);
    }
    // The next line indexes the first entry, so the test must stop here if there is none.
    ASSERT_EQ(setup.Files.size(), 1u);
    setup.Files[0].DestName = c.destName;
    // The two loops enter the Shift-JIS lead bytes, 0x81 to 0x9F and 0xE0 to 0xFC, in the header.
    // 0x83 and 0x95 are in the first range. The names are thus to be split by the setup's own
    // table and not by the code page of the machine.
    for (int b = 0x81; b <= 0x9F; ++b) AddLeadByte(setup.Header.LeadBytes, uint8_t(b));
    for (int b = 0xE0; b <= 0xFC; ++b) AddLeadByte(setup.Header.LeadBytes, uint8_t(b));
    {
      TFile out(RealSystemFiles(), data, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
      WriteSetupData(out, setup);
    }
    const ToolRun extract = RunSetuptool(dir, {"data", "extract", data, dir.file("out")});
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_EQ(ReadWholeFile(dir.file("out") + kSep + c.extracted), "the file") << extract.output;
  }
}

// An entry that the version filter drops on every Windows is still listed
// and extracted, so its reference to a file location is checked too.
TEST(SetuptoolDataExtract, AnEntryForNoWindowsWithALocationPastTheListIsCorrupted) {
  ScratchDir dir;
  TSetupData data;
  TSetupFileEntry file;
  file.DestName = "{app}\\x.txt";
  // The list below gets one location, so index 0 is the sole valid one.
  file.LocationEntry = 5;
  data.Files.push_back(file);  // MinVersion 0: for no Windows
  data.FileLocations.push_back({});
  data.Header = HeaderWithListCounts(data);
  {
    TFile out(RealSystemFiles(), dir.file("setup-0.bin"), FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
              FileSharing::None);
    WriteSetupData(out, data);
  }
  for (const char* command : {"list", "extract"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {"data", command, dir.file("setup-0.bin")};
    // Extraction without an output folder would be a usage error with exit 2 and would not reach
    // the data.
    if (std::string(command) == "extract") args.push_back(dir.file("out"));
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(contains(run.output, kSetupFilesCorrupted)) << run.output;
  }
}

// Another setup's files need not come in name order: one named like a file's
// name plus a suffix may come first, and extracting the shorter name after it
// must not use it as the half-written copy and move it away.
TEST(SetuptoolDataExtract, AFileNamedLikeAnotherPlusASuffixSurvivesTheOther) {
  ScratchDir dir;
  const std::string root = dir.file("MyApp");
  std::filesystem::create_directories(root);
  // The contents differ, so a file moved over another or swapped with it shows up in the final
  // comparison.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "the file"}, {"a.txt.zsetup-part", "its namesake"}, {"a.txt.tmp", "another"}};
  for (const auto& [name, contents] : files) WriteWholeFile(root + kSep + name, contents);
  const std::string data = dir.file("setup-0.bin");
  const ToolRun pack = RunSetuptool(dir, {"data", "pack", root, data, "--modules", modulesDir(dir)});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  TSetupData setup;
  {
    TFile in(RealSystemFiles(), data, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    TSetupDataReadOptions options;
    options.RunningWindows = {0x0A004A61, 0, true};
    ReadSetupData(in, 0, options, RealSystemApi().memory, setup);
  }
  ASSERT_EQ(setup.Files.size(), files.size());
  // Puts a.txt behind the two longer names when the pack listed them in name order. An entry takes
  // its LocationEntry along, so the names still lead to their own contents though the location
  // list is not reordered.
  std::reverse(setup.Files.begin(), setup.Files.end());
  {
    TFile out(RealSystemFiles(), data, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    WriteSetupData(out, setup);
  }
  const ToolRun extract = RunSetuptool(dir, {"data", "extract", data, dir.file("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  for (const auto& [name, contents] : files) EXPECT_EQ(ReadWholeFile(dir.file("out") + kSep + name), contents) << name;
}

TEST(SetuptoolDataPack, UsageErrors) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  // The "-0.bin" case has nothing before the number, and the extract case lacks its output folder.
  // That case also names a file that does not exist and still expects 2 and not 1, so arguments
  // are checked before any data is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"data", "pack", tree.root, dir.file("setup.bin")},  // not NAME-0.bin
      {"data", "pack", tree.root, dir.file("-0.bin")},
      {"data", "pack", tree.root, dir.file("setup-0.bin"), "--compression", "lzma2"},
      {"data", "pack", tree.root, dir.file("setup-0.bin"), "--slice-size", "20"},
      {"data", "pack", tree.root},
      {"data", "list"},
      {"data", "extract", dir.file("setup-0.bin")},
      {"data", "frobnicate"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
  }
  // Two of the cases name this file as the output of a pack with a bad option value; the refusal
  // must come before the file is created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("setup-0.bin")));
}

TEST(SetuptoolDataPack, AMissingSupportModuleIsNamedAndNothingIsWritten) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  // An existing but empty folder, so the failure is about the module and not about the path given.
  std::filesystem::create_directories(dir.file("nomodules"));
  const ToolRun run = RunSetuptool(dir, {"data", "pack", tree.root, dir.file("setup-0.bin"), "--encrypt", "x",
                                      "--modules", dir.file("nomodules")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(contains(run.output, "zscrypt.dll")) << run.output;
  // Neither the setup data nor the first slice may exist, which requires the modules to be found
  // before output files are left in place.
  EXPECT_FALSE(std::filesystem::exists(dir.file("setup-0.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("setup-1.bin")));
}

// The build places the support modules beside its own tools: beside
// setuptool.exe in the Windows tree, and beside the native tool once a
// Windows tree that runs it has been built. A pack then needs no --modules.
TEST(SetuptoolDataPack, TheBuildTreesToolFindsItsModules) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  const std::string folder = BuildDir() + kSep + "tools" + kSep + "setuptool";
#ifndef _WIN32
  if (!std::filesystem::exists(folder + kSep + "zsdecmp.dll")) {
    GTEST_SKIP() << "no Windows tree has placed its support modules beside " << folder;
  }
#endif
  // zlib together with --encrypt calls for both support modules, the decompressor and the
  // decryption one, so a single pack shows that both are found.
  const ToolRun pack = RunSetuptool(
      dir, {"data", "pack", tree.root, dir.file("setup-0.bin"), "--compression", "zlib", "--encrypt", "x"});
  EXPECT_EQ(pack.exitCode, 0) << pack.output;
}

// The build places the setup loader and the engine beside its tools as well,
// so "--one-file" alone makes a one-file setup of the shipped programs.
TEST(SetuptoolDataPack, TheBuildTreesToolMakesAOneFileSetupFromItsOwnLoaderAndEngine) {
  ScratchDir dir;
  const SourceTree tree = makeTree(dir);
  const std::string folder = BuildDir() + kSep + "tools" + kSep + "setuptool";
#ifdef _WIN32
  const std::string loader = ReadWholeFile(BuildDir() + "\\setup\\loader\\SetupLoader.exe");
  const std::string engine = ReadWholeFile(BuildDir() + "\\setup\\program\\Setup.exe");
#else
  if (!std::filesystem::exists(folder + "/Setup.exe")) {
    GTEST_SKIP() << "no Windows tree has placed its engine beside " << folder;
  }
  const std::string loader = ReadWholeFile(folder + "/SetupLoader.exe");
  const std::string engine = ReadWholeFile(folder + "/Setup.exe");
#endif
  // An empty string would match at any position, and the comparisons below would then prove
  // nothing.
  ASSERT_GT(loader.size(), 0u);
  ASSERT_GT(engine.size(), 0u);
  const std::string exe = dir.file("MySetup.exe");
  // "--one-file" is followed directly by another option, so it has no paths and the tool must use
  // the programs beside itself.
  const ToolRun pack = RunSetuptool(dir, {"data", "pack", tree.root, exe, "--one-file", "--compression", "zlib"});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  const std::string bytes = ReadWholeFile(exe);
  // Comparing to a bool keeps a failure message short; EXPECT_EQ on the strings would print whole
  // programs.
  EXPECT_TRUE(bytes.compare(0, loader.size(), loader) == 0);
  EXPECT_TRUE(bytes.compare(loader.size(), engine.size(), engine) == 0);
  const ToolRun list = RunSetuptool(dir, {"data", "list", exe});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(contains(list.output, "setup: one-file setup program" + std::string(kEol)));
  // The file data starts right behind both programs, so the expected offset is the sum of their
  // sizes.
  EXPECT_TRUE(contains(list.output, "file data: setup program at " + std::to_string(loader.size() + engine.size()) +
                                        std::string(kEol)))
      << list.output;
  const ToolRun extract = RunSetuptool(dir, {"data", "extract", exe, dir.file("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  expectSameTree(tree, dir.file("out"));
}

}  // namespace
