// "setuptool data pack" takes the files a setup carries, the support modules
// and for a one-file setup the loader and the engine, from beside the tool
// unless they are given; when one is missing it names the folder it looked
// in. Runs a copy of the tool alone in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/common/held_file.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

#ifdef _WIN32
// A plain char array, so a path has to begin with a std::string before kSep or a literal is added
// to it; two arrays cannot be joined with +.
const char kSep[] = "\\";
const char kToolName[] = "setuptool.exe";
#else
const char kSep[] = "/";
const char kToolName[] = "setuptool";
#endif

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in a folder but the run's captured output: a run that leaves a
// half-written file under any name shows as a name more.
std::set<std::string> Listing(const std::string& folder) {
  // Only the names directly in the folder are taken, without their contents or what lies in
  // subfolders. Callers compare a listing from before a run with one from after it, and check the
  // contents of known files separately. If output.txt stayed in, the first run in a folder would
  // always show a difference.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  names.erase("output.txt");
  return names;
}

// The modules' images: the real DLLs in a Windows tree; natively any bytes
// do, since they are only carried.
std::string moduleImage(const char* name) {
#ifdef _WIN32
  return ReadWholeFile(BuildDir() + "\\support\\" + name);
#else
  return std::string("MZ stand-in for ") + name;
#endif
}

// A copy of the tool in a folder of its own, with the given files beside it.
std::string ToolAlone(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& beside) {
  // The copy below throws when the target exists, so each call in a test needs a new folder; the
  // table tests number theirs tool0, tool1 and so on.
  std::filesystem::create_directories(folder);
  const std::string tool = folder + kSep + kToolName;
  std::filesystem::copy_file(BuildDir() + kSep + "tools" + kSep + "setuptool" + kSep + kToolName, tool);
  for (const auto& [file, bytes] : beside) WriteWholeFile(folder + kSep + file, bytes);
  return tool;
}

// The tool's own path goes in front as the program to run, so callers pass just the words after
// it. The run works in the scratch folder and not in the tool's, which keeps the two apart in the
// listings.
ToolRun RunTool(const ScratchDir& dir, const std::string& tool, std::vector<std::string> args) {
  args.insert(args.begin(), tool);
  return RunProgram(dir, std::move(args));
}

// Gives each test a source tree of one file and the name of a data file that does not exist yet.
// The file is 5000 equal bytes, easy to compare after an extraction.
class SetuptoolModules : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = dir.file("MyApp");
    std::filesystem::create_directories(tree);
    WriteWholeFile(tree + kSep + "readme.txt", std::string(5000, 'r'));
    data = dir.file("setup-0.bin");
  }
  ScratchDir dir;
  std::string tree, data;
};

TEST_F(SetuptoolModules, MissingBesideTheToolNamesTheFolderAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> beside;
    const char* missing;
  };
  // An encrypted setup with compression needs both modules, so leaving out one at a time shows
  // that each is looked for on its own. The encrypted bzip2 case has the decryption module at hand
  // and must still name the decompressor.
  const Case cases[] = {
      {"zlib, none beside", {"--compression", "zlib"}, {}, "zsdecmp.dll"},
      {"encrypted, only the decompressor module beside",
       {"--encrypt", "x"},
       {{"zsdecmp.dll", moduleImage("zsdecmp.dll")}},
       "zscrypt.dll"},
      {"bzip2 encrypted, only the decryption module beside",
       {"--compression", "bzip2", "--encrypt", "x"},
       {{"zscrypt.dll", moduleImage("zscrypt.dll")}},
       "zsdecmp.dll"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("tool" + std::to_string(n++));
    const std::string tool = ToolAlone(folder, c.beside);
    std::vector<std::string> args = {"data", "pack", tree, data};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(dir, tool, args);
    // A module missing beside the tool ends with 2, while one missing from a folder given by
    // --modules ends with 1, as the next test expects.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.output, std::string(c.missing) + " is not in " + folder + " beside setuptool"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(data));
    // Stored and LZMA data that is not encrypted need no module.
    EXPECT_EQ(RunTool(dir, tool, {"data", "pack", tree, data, "--compression", "lzma"}).exitCode, 0);
    // The LZMA pack succeeded and left its output. It has to go, or the next case would find
    // `data` and take it for something the failing run wrote.
    std::filesystem::remove(data);
    std::filesystem::remove(dir.file("setup-1.bin"));
  }
}

TEST_F(SetuptoolModules, FoundBesideTheToolUnlessAFolderIsGiven) {
  const std::string decompressor = moduleImage("zsdecmp.dll");
  const std::string crypt = moduleImage("zscrypt.dll");
  const std::string tool = ToolAlone(dir.file("tool"), {{"zsdecmp.dll", decompressor}, {"zscrypt.dll", crypt}});
  {
    SCOPED_TRACE("beside the tool");
    // bzip2 together with encryption makes the setup carry both modules, so one listing can show
    // the sizes of both.
    const ToolRun pack = RunTool(dir, tool, {"data", "pack", tree, data, "--compression", "bzip2", "--encrypt", "pw"});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const ToolRun list = RunTool(dir, tool, {"data", "list", data});
    EXPECT_TRUE(contains(list.output, "decompressor module: " + std::to_string(decompressor.size()) + " bytes"))
        << list.output;
    EXPECT_TRUE(contains(list.output, "decryption module: " + std::to_string(crypt.size()) + " bytes"));
    const ToolRun extract = RunTool(dir, tool, {"data", "extract", data, dir.file("out"), "--password", "pw"});
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_EQ(ReadWholeFile(dir.file("out") + kSep + "readme.txt"), std::string(5000, 'r'));
  }
  {
    SCOPED_TRACE("a folder given");
    const std::string other = dir.file("other");
    std::filesystem::create_directories(other);
    // The eight added bytes tell this module from the one beside the tool. Outside Windows, for
    // example, that one has 27 bytes and this one 35, so the size in the listing shows which of
    // the two was packed.
    WriteWholeFile(other + kSep + "zsdecmp.dll", decompressor + "12345678");
    // Without --encrypt only the decompressor is needed, so the given folder can do without a
    // decryption module.
    const ToolRun pack = RunTool(dir, tool, {"data", "pack", tree, data, "--compression", "zlib", "--modules", other});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const ToolRun list = RunTool(dir, tool, {"data", "list", data});
    EXPECT_TRUE(contains(list.output, "decompressor module: " + std::to_string(decompressor.size() + 8) + " bytes"))
        << list.output;
    // A folder given that lacks a module is an error naming the file, even
    // with the modules beside the tool.
    std::filesystem::remove(other + kSep + "zsdecmp.dll");
    const ToolRun missing =
        RunTool(dir, tool, {"data", "pack", tree, data, "--compression", "zlib", "--modules", other});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.output, other + kSep + "zsdecmp.dll")) << missing.output;
  }
}

// The loader and the engine are only copied in front of the data, so any
// bytes stand in for them.
const std::string kLoaderBeside(3000, 'L'), kEngineBeside(4000, 'E');
// The four blocks differ in letter and length, so a pack shows by its first bytes and by the
// offset of its data which pair went in. The sums are 7000, 5000, 4500 and 2500 for both beside,
// loader given, engine given and both given.
const std::string kLoaderGiven(1000, 'l'), kEngineGiven(1500, 'e');

class SetuptoolOneFile : public SetuptoolModules {
 protected:
  void SetUp() override {
    // Makes the tree that the packs read and sets `data`; without it `tree` would be an empty
    // string.
    SetuptoolModules::SetUp();
    out = dir.file("MySetup.exe");
    loader = dir.file("given-loader.exe");
    engine = dir.file("given-engine.exe");
    // The given files lie in the scratch folder under names of their own, not in the tool's
    // folder, so they cannot be found by the search beside the tool.
    WriteWholeFile(loader, kLoaderGiven);
    WriteWholeFile(engine, kEngineGiven);
  }
  std::string out, loader, engine;
};

TEST_F(SetuptoolOneFile, MissingBesideTheToolNamesTheFileAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> beside;
    std::vector<std::string> options;
    const char* missing;
  };
  // Giving one of the two spares the search for that one alone, and the other must still be beside
  // the tool. With both missing, the loader is the one named.
  const Case cases[] = {
      {"nothing beside", {}, {"--one-file"}, "SetupLoader.exe"},
      {"only the engine beside", {{"Setup.exe", kEngineBeside}}, {"--one-file"}, "SetupLoader.exe"},
      {"only the loader beside", {{"SetupLoader.exe", kLoaderBeside}}, {"--one-file"}, "Setup.exe"},
      {"the loader given, no engine beside", {}, {"--one-file", "--loader", loader}, "Setup.exe"},
      {"the engine given, no loader beside", {}, {"--one-file", "--engine", engine}, "SetupLoader.exe"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("tool" + std::to_string(n++));
    const std::string tool = ToolAlone(folder, c.beside);
    std::vector<std::string> args = {"data", "pack", tree, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(dir, tool, args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.output, std::string(c.missing) + " is not in " + folder + " beside setuptool"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(SetuptoolOneFile, WhatIsGivenWinsOverWhatIsBesideTheTool) {
  const std::string tool =
      ToolAlone(dir.file("tool"), {{"SetupLoader.exe", kLoaderBeside}, {"Setup.exe", kEngineBeside}});
  // The references are bound to the constants at namespace scope, which outlive the table. A
  // temporary string put in their place would need a member held by value.
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after "data pack"
    const std::string& loader;
    const std::string& engine;
  };
  // Options may stand before, between or after the names. After a leading --one-file, two names
  // are the tree and the target, while with four the first two are the loader and the engine. The
  // tool's folder holds no modules, so these packs also show that the default compression needs
  // none.
  const Case cases[] = {
      {"both beside", {tree, out, "--one-file"}, kLoaderBeside, kEngineBeside},
      {"--one-file in front", {"--one-file", tree, out}, kLoaderBeside, kEngineBeside},
      {"the loader given", {tree, out, "--one-file", "--loader", loader}, kLoaderGiven, kEngineBeside},
      {"the engine given", {tree, "--engine", engine, out, "--one-file"}, kLoaderBeside, kEngineGiven},
      {"both given", {tree, out, "--loader", loader, "--one-file", "--engine", engine}, kLoaderGiven, kEngineGiven},
      {"the two-name form", {tree, out, "--one-file", loader, engine}, kLoaderGiven, kEngineGiven},
      {"the two-name form in front", {"--one-file", loader, engine, tree, out}, kLoaderGiven, kEngineGiven},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"data", "pack"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun pack = RunTool(dir, tool, args);
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const std::string bytes = ReadWholeFile(out);
    // The setup is the loader, then the engine, then the data, with nothing in between. The engine
    // is therefore looked for exactly at the loader's length.
    EXPECT_EQ(bytes.substr(0, c.loader.size()), c.loader);
    EXPECT_EQ(bytes.substr(c.loader.size(), c.engine.size()), c.engine);
    const ToolRun list = RunTool(dir, tool, {"data", "list", out});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(contains(list.output, "setup: one-file setup program")) << list.output;
    // The data starts where the engine ends: with the loader given and the engine from beside the
    // tool, 1000 + 4000 gives "5000" in the listing.
    const std::string dataAt = std::to_string(c.loader.size() + c.engine.size());
    EXPECT_TRUE(contains(list.output, "file data: setup program at " + dataAt)) << list.output;
    // Each case must produce its own setup; one left over could satisfy the checks of the next.
    std::filesystem::remove(out);
  }
  // The loop removed its last setup, so one more is packed here. Only the extraction's result is
  // kept: a pack that failed would leave no setup to extract, and the check below would fail.
  const ToolRun extract = [&] {
    RunTool(dir, tool, {"data", "pack", tree, out, "--one-file"});
    return RunTool(dir, tool, {"data", "extract", out, dir.file("out")});
  }();
  EXPECT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_EQ(ReadWholeFile(dir.file("out") + kSep + "readme.txt"), std::string(5000, 'r'));
}

TEST_F(SetuptoolOneFile, UsageErrors) {
  const std::string tool =
      ToolAlone(dir.file("tool"), {{"SetupLoader.exe", kLoaderBeside}, {"Setup.exe", kEngineBeside}});
  // Loader and engine exist both as given files and beside the tool, so no case can fail for want
  // of a file. The names of the two-name form count only after --one-file, must be two, and do not
  // mix with --engine. An option may not be repeated, and a one-file setup takes no slice size.
  const std::vector<std::vector<std::string>> cases = {
      {tree, data, "--loader", loader},  // no one-file setup
      {tree, out, "--one-file", loader},
      {tree, out, loader, engine, "--one-file"},
      {tree, out, "--one-file", loader, engine, "--engine", engine},
      {tree, out, "--one-file", "--loader", loader, "--loader", loader},
      {tree, out, "--one-file", "--one-file"},
      {tree, out, "--one-file", "--slice-size", "50000"},
  };
  for (const auto& options : cases) {
    std::vector<std::string> args = {"data", "pack"};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(testing::PrintToString(options));
    const ToolRun run = RunTool(dir, tool, args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // Both targets are checked because the first case packs to `data` and the others to `out`.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(data));
  }
}

// A given loader or engine that cannot be read is named, and the setup that
// an earlier run left under the same name stays as it was.
TEST_F(SetuptoolOneFile, AGivenFileThatCannotBeReadLeavesTheEarlierSetup) {
  const std::string tool =
      ToolAlone(dir.file("tool"), {{"SetupLoader.exe", kLoaderBeside}, {"Setup.exe", kEngineBeside}});
  const std::string gone = dir.file("gone.exe");
  const std::string folder = dir.file("a-folder.exe");
  // A folder with a program's name: it exists, so a test for existence alone would let it pass,
  // but it cannot be read as a file.
  std::filesystem::create_directories(folder);
  // The unreadable file comes in as an option, as part of the two-name form, and in the last case
  // without --one-file, where --engine is accepted although --loader is a usage error. The result
  // is 1 and not 2, since the command line itself is in order.
  const struct {
    std::vector<std::string> options;
    std::string named;
  } cases[] = {
      {{out, "--one-file", "--loader", gone}, gone},
      {{out, "--one-file", "--engine", gone}, gone},
      {{out, "--one-file", loader, gone}, gone},
      {{out, "--one-file", "--engine", folder}, folder},
      {{data, "--engine", gone}, gone},
  };
  const std::string earlier = "the setup of an earlier run";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // All three files are written anew for each case, so damage done by one case cannot carry over
    // into the next. The listing is taken afterwards and therefore includes them.
    WriteWholeFile(out, earlier);
    WriteWholeFile(dir.file("setup.exe"), earlier);
    WriteWholeFile(data, earlier);
    const std::set<std::string> before = Listing(dir.path());
    std::vector<std::string> args = {"data", "pack", tree};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(dir, tool, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.output, c.named)) << run.output;
    EXPECT_EQ(ReadWholeFile(out), earlier);
    EXPECT_EQ(ReadWholeFile(dir.file("setup.exe")), earlier);
    EXPECT_EQ(ReadWholeFile(data), earlier);
    // The contents above show that nothing was overwritten; the names show that no partly written
    // file was left beside the earlier setups.
    EXPECT_EQ(Listing(dir.path()), before);
  }
}

// A pack that fails once the loader and the engine are written, on a source
// file that another program holds open without sharing, leaves the earlier
// setup too, and no part of the new one.
TEST_F(SetuptoolOneFile, APackThatFailsOnTheWayLeavesTheEarlierSetup) {
  // The skip also returns from the test, so nothing below runs where a file cannot be held.
  if (!CanHoldFilesWithoutSharing()) {
    GTEST_SKIP() << "a file that the tool cannot read is made only on Windows, where a program can hold it";
  }
  const std::string tool =
      ToolAlone(dir.file("tool"), {{"SetupLoader.exe", kLoaderBeside}, {"Setup.exe", kEngineBeside}});
  const std::string earlier = "the setup of an earlier run";
  WriteWholeFile(out, earlier);
  const std::set<std::string> before = Listing(dir.path());
  // Declared outside the block so that the result outlives the hold. The hold covers just the run
  // and is released before the checks.
  ToolRun run;
  {
    const THeldFile hold(tree + kSep + "readme.txt");
    // Loader and engine are both beside the tool and readable, so the held source file is the one
    // obstacle and the pack gets as far as reading it.
    run = RunTool(dir, tool, {"data", "pack", tree, out, "--one-file"});
  }
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(ReadWholeFile(out), earlier);
  EXPECT_EQ(Listing(dir.path()), before);
}

}  // namespace
