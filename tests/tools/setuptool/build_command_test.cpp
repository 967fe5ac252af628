// setuptool build, run as a user runs it: the guide's example builds and
// the engine's reader finds in it the entries the description spells out,
// its files extract as they were; the same input gives the same bytes;
// errors go to stderr with nothing written; usage and engine-folder errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/loader/loader_layout.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

// The description is read from the source tree, so a change to the guide's example must be matched
// in the tests that build it.
std::string exampleDescription() { return SourceFile("docs/examples/demo/setup.txt"); }

// The setup data of a one-file setup, as the engine reads it, every entry
// as stored.
TSetupData readOneFileSetup(const std::string& path) {
  TFile file(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const uint64_t size = file.Size();
  std::vector<uint8_t> trailerBytes(kLoaderTrailerSize);
  // The trailer is the last kLoaderTrailerSize bytes of the program, and it tells where the setup
  // data starts. The file must be at least that long, as the subtraction is unsigned.
  file.Seek(size - kLoaderTrailerSize);
  file.ReadBuffer(trailerBytes.data(), uint32_t(trailerBytes.size()));
  const auto trailer = DecodeLoaderTrailer(trailerBytes.data(), size);
  // An ASSERT macro returns without a value and cannot be used in a function that returns one. A
  // missing trailer is therefore recorded here, and the caller gets empty data, on which its own
  // checks fail.
  EXPECT_TRUE(trailer.has_value());
  TSetupData data;
  if (!trailer) return data;
  TSetupDataReadOptions options;
  options.VersionFilter = false;
  ReadSetupData(file, trailer->SetupDataOffset, options, RealSystemApi().memory, data);
  return data;
}

TEST(SetuptoolBuild, TheGuidesExampleBuildsWithTheEntriesItDescribes) {
  ScratchDir dir;
  // The output folder does not exist yet; the tool has to create it.
  const ToolRun run = RunSetuptool(dir, {"build", exampleDescription(), "--output", dir.file("out"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
  const TSetupData d = readOneFileSetup(dir.file("out" + std::string(1, PathSeparator()) + "demo-setup.exe"));
  EXPECT_EQ(d.Header.AppName, "Zelk Demo");
  EXPECT_EQ(d.Header.AppVersionedName, "Zelk Demo 1.2");
  EXPECT_EQ(d.Header.AppId, "ZelkDemo");
  EXPECT_EQ(d.Header.LicenseText, "Demo may be used, copied and changed freely.\r\n");
  EXPECT_FALSE(d.Header.CompiledCodeText.empty());
  // The sizes are asserted rather than expected where an element is read next, because a failed
  // ASSERT leaves the test before the index can go out of range.
  ASSERT_EQ(d.Languages.size(), 1u);
  EXPECT_EQ(d.Languages[0].Name, "english");
  ASSERT_EQ(d.Types.size(), 3u);
  EXPECT_EQ(d.Types[2].Kind, TSetupTypeKind::Custom);
  ASSERT_EQ(d.Components.size(), 2u);
  EXPECT_EQ(d.Components[0].Types, "full compact custom");
  ASSERT_EQ(d.Tasks.size(), 2u);
  EXPECT_EQ(d.Tasks[0].Description, "{cm:CreateDesktopIcon}");
  ASSERT_EQ(d.CustomMessages.size(), 1u);
  ASSERT_EQ(d.Dirs.size(), 1u);

  // The order is checked too, since the indexes used below depend on it. The last entry,
  // {uninstallexe}, is the uninstaller's.
  std::vector<std::string> dests;
  for (const TSetupFileEntry& file : d.Files) dests.push_back(file.DestName);
  EXPECT_EQ(dests, (std::vector<std::string>{"{app}\\demo.txt", "{app}\\extra\\demo.txt",
                                             "{app}\\extra\\docs\\readme.txt", "{app}", "{uninstallexe}"}));
  EXPECT_EQ(d.Files[0].LocationEntry, d.Files[1].LocationEntry);  // one source, carried once
  // -1 means that the setup carries no data for the entry; its file is looked for at
  // SourceFilename when the setup runs.
  EXPECT_EQ(d.Files[3].LocationEntry, -1);
  EXPECT_EQ(d.Files[3].SourceFilename, "{src}\\notes.txt");
  // Five entries need two locations: the first two share one, readme.txt has the other, and the
  // external file and the uninstaller have none.
  EXPECT_EQ(d.FileLocations.size(), 2u);

  ASSERT_EQ(d.Shortcuts.size(), 2u);
  EXPECT_EQ(d.Shortcuts[0].Comment, "{code:Greeting|the demo's text}");
  ASSERT_EQ(d.IniEntries.size(), 1u);
  ASSERT_EQ(d.RegistryEntries.size(), 5u);  // from the included file
  EXPECT_EQ(d.RegistryEntries[3].ValueData, "Zelk");
  EXPECT_EQ(d.RegistryEntries[4].ValueType, TSetupRegistryValueType::MultiString);
  ASSERT_EQ(d.InstallDeleteEntries.size(), 1u);
  ASSERT_EQ(d.UninstallDeleteEntries.size(), 1u);
  EXPECT_EQ(d.UninstallDeleteEntries[0].DeleteKind, TSetupDeleteKind::FilesAndOrSubdirs);
  ASSERT_EQ(d.RunEntries.size(), 1u);
  // The call is stored as text, with its nested call and constant not expanded.
  EXPECT_EQ(d.RunEntries[0].Check, "IsText(ExpandConstant('{app}\\demo.txt'))");
  EXPECT_TRUE(d.RunEntries[0].Options.Has(TSetupRunOption::PostInstall));
}

TEST(SetuptoolBuild, TheExamplesFilesExtractAsTheyWere) {
  ScratchDir dir;
  ASSERT_EQ(RunSetuptool(dir, {"build", exampleDescription(), "--output", dir.path(), "--quiet"}).exitCode, 0);
  // The extracted tree has no folder for {app}: what installs to {app}\demo.txt is found at
  // files/demo.txt.
  const ToolRun run = RunSetuptool(dir, {"data", "extract", dir.file("demo-setup.exe"), dir.file("files")});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string sep(1, PathSeparator());
  EXPECT_EQ(ReadWholeFile(dir.file("files" + sep + "demo.txt")),
            ReadWholeFile(SourceFile("docs/examples/demo/app/demo.txt")));
  EXPECT_EQ(ReadWholeFile(dir.file("files" + sep + "extra" + sep + "docs" + sep + "readme.txt")),
            ReadWholeFile(SourceFile("docs/examples/demo/app/docs/readme.txt")));
  // Neither the backup file nor the cache folder may have been taken into the setup.
  EXPECT_FALSE(std::filesystem::exists(dir.file("files" + sep + "extra" + sep + "docs" + sep + "draft.bak")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("files" + sep + "extra" + sep + "cache")));
}

// A description with every kind of chunk the writer makes: encrypted,
// compressed, several files.
const char kSecretSetup[] =
    "[Setup]\nAppName: Secret\nPassword: open sesame\nCompressMethod: zlib\nSolidCompression: no\n"
    "[Files]\nSourceFilename: files\\*.txt; DestName: {app}\n";

// Encryption needs a salt, and a random one would make each build differ. Two builds with the
// default salt must therefore agree, and one with --salt random must not.
TEST(SetuptoolBuild, TheSameInputGivesTheSameBytes) {
  ScratchDir dir;
  WriteWholeFile(dir.file("setup.txt"), kSecretSetup);
  std::filesystem::create_directories(dir.file("files"));
  const std::string sep(1, PathSeparator());
  // One long, repetitive file and one of a single byte, so that compression has something to gain
  // in one of them and next to nothing in the other.
  WriteWholeFile(dir.file("files" + sep + "a.txt"), std::string(100000, 'a'));
  WriteWholeFile(dir.file("files" + sep + "b.txt"), "b");
  std::vector<std::string> builds;
  // The builds go to different folders, so the comparison also fails if the output path finds its
  // way into the bytes.
  for (const char* out : {"one", "two"}) {
    ASSERT_EQ(RunSetuptool(dir, {"build", dir.file("setup.txt"), "--output", dir.file(out), "--quiet"}).exitCode, 0);
    builds.push_back(ReadWholeFile(dir.file(std::string(out) + PathSeparator() + "setup.exe")));
  }
  EXPECT_TRUE(builds[0] == builds[1]);
  ASSERT_EQ(RunSetuptool(dir, {"build", dir.file("setup.txt"), "--output", dir.file("three"), "--quiet", "--salt",
                               "random"})
                .exitCode,
            0);
  EXPECT_FALSE(ReadWholeFile(dir.file(std::string("three") + PathSeparator() + "setup.exe")) == builds[0]);
}

// The data is 300000 bytes stored uncompressed in slices of 100000. The payload alone fills three,
// so anything stored beside it needs a fourth: parts-1 to parts-4, next to parts-0.
TEST(SetuptoolBuild, ASeparateSetupHasItsDataAndSlicesBeside) {
  ScratchDir dir;
  const std::string sep(1, PathSeparator());
  std::filesystem::create_directories(dir.file("files"));
  std::string noise;
  // A linear congruential generator whose unsigned product wraps at 32 bits. The top byte is taken
  // because the low bits of such a generator repeat after a short period. The first value is
  // 1103527590, whose top byte is 65. The sequence is the same in each run, so a failure can be
  // repeated.
  for (uint32_t i = 0, x = 1; i < 300000; i++) noise += char((x = x * 1103515245u + 12345u) >> 24);
  WriteWholeFile(dir.file("files" + sep + "noise.bin"), noise);
  WriteWholeFile(dir.file("setup.txt"),
                 "[Setup]\nAppName: Parts\nLayout: Separate\nSliceSize: 100000\nOutputBaseName: parts\n"
                 "CompressMethod: none\n[Files]\nSourceFilename: files\\noise.bin; DestName: {app}\n");
  const ToolRun run = RunSetuptool(dir, {"build", dir.file("setup.txt"), "--output", dir.file("out"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* name : {"parts.exe", "parts-0.bin", "parts-1.bin", "parts-2.bin", "parts-3.bin", "parts-4.bin"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.file("out" + sep + name))) << name;
  }
  // Only parts-0.bin is named; the tool must find the slices by itself and join the file across
  // their borders.
  const ToolRun extract =
      RunSetuptool(dir, {"data", "extract", dir.file("out" + sep + "parts-0.bin"), dir.file("files2")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_TRUE(ReadWholeFile(dir.file("files2" + sep + "noise.bin")) == noise);
}

TEST(SetuptoolBuild, ErrorsAreListedAndNothingIsWritten) {
  ScratchDir dir;
  WriteWholeFile(dir.file("setup.txt"), "[Setup]\nAppName: Demo\n[Dirs]\nDirName: {ap}\nDirNmae: x\n");
  const ToolRun run = RunSetuptool(dir, {"build", dir.file("setup.txt")});
  EXPECT_EQ(run.exitCode, 1);
  const std::string file = dir.file("setup.txt");
#ifdef _WIN32
  // The output is compared with the line ends the program wrote, which on Windows are CR LF.
  const char* eol = "\r\n";
#else
  const char* eol = "\n";
#endif
  // The whole output is compared, so no summary or other line may be added to the two errors.
  EXPECT_EQ(run.output, file + ":4:10: unknown constant '{ap}' in 'DirName'; did you mean '{app}'?" + eol + file +
                            ":5:1: unknown key 'DirNmae' in [Dirs]; did you mean 'DirName'?" + eol);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Output")));
}

TEST(SetuptoolBuild, UsageAndAMissingEngineFolder) {
  ScratchDir dir;
  // No description, two descriptions, a --salt value that is not known, and --output without its
  // folder. a.txt does not exist, so the arguments must be judged before any file is opened. The
  // first element spells out its type because the loop deduces the list's type from it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"build"}, {"build", "a.txt", "b.txt"}, {"build", "a.txt", "--salt", "fixed"},
        {"build", "a.txt", "--output"}}) {
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: setuptool build DESCRIPTION"), std::string::npos) << run.output;
  }
  WriteWholeFile(dir.file("setup.txt"), "[Setup]\nAppName: Demo\n");
  std::filesystem::create_directories(dir.file("empty"));
  const ToolRun run = RunSetuptool(dir, {"build", dir.file("setup.txt"), "--engine-folder", dir.file("empty")});
  EXPECT_EQ(run.exitCode, 1);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the text; what follows it is left open.
  EXPECT_EQ(run.output.rfind("setuptool: Setup.exe is not in " + dir.file("empty") +
                                 "; give --engine-folder DIR, the folder of the engine files",
                             0),
            0u)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("Output")));
}

// The output of a tool run is captured, so stderr is no terminal here. --quiet is left out,
// because it would silence the progress line for another reason.
TEST(SetuptoolBuild, NoProgressLineWhereStderrIsNoTerminal) {
  ScratchDir dir;
  // The description packs itself, which saves writing a second file.
  WriteWholeFile(dir.file("setup.txt"),
                 "[Setup]\nAppName: Demo\n[Files]\nSourceFilename: setup.txt; DestName: {app}\n");
  const ToolRun run = RunSetuptool(dir, {"build", dir.file("setup.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // A progress line would return to the start of its line and draw over it, and would show a
  // percentage; neither may reach a log. The closing message must still come.
  EXPECT_EQ(run.output.find('\r' + std::string("  ")), std::string::npos);
  EXPECT_EQ(run.output.find('%'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("setup.exe written"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("Output") + PathSeparator() + "setup.exe")));
}

}  // namespace
