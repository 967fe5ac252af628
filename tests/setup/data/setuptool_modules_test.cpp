// "setuptool data pack" takes the support modules a setup carries from beside
// the tool unless a folder is given; when they are missing it names the folder
// it looked in. Runs a copy of the tool alone in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/tool_run.h"

namespace {

#ifdef _WIN32
const char kSep[] = "\\";
const char kToolName[] = "setuptool.exe";
#else
const char kSep[] = "/";
const char kToolName[] = "setuptool";
#endif

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
  std::filesystem::create_directories(folder);
  const std::string tool = folder + kSep + kToolName;
  std::filesystem::copy_file(BuildDir() + kSep + "tools" + kSep + "setuptool" + kSep + kToolName, tool);
  for (const auto& [file, bytes] : beside) WriteWholeFile(folder + kSep + file, bytes);
  return tool;
}

ToolRun RunTool(const ScratchDir& dir, const std::string& tool, std::vector<std::string> args) {
  args.insert(args.begin(), tool);
  return RunProgram(dir, std::move(args));
}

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
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.output, std::string(c.missing) + " is not in " + folder + " beside setuptool"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(data));
    // Stored and LZMA data that is not encrypted need no module.
    EXPECT_EQ(RunTool(dir, tool, {"data", "pack", tree, data, "--compression", "lzma"}).exitCode, 0);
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
    WriteWholeFile(other + kSep + "zsdecmp.dll", decompressor + "12345678");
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

}  // namespace
