// setuptool data pack makes the same bytes of the same folder: twice, and from
// a copy of the folder made in another order with other folder times, plain
// and encrypted, in both layouts; its entries come in name order, not in the
// order the file system lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const char kSep[] = "\\";
#else
const char kSep[] = "/";
#endif

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"readme.txt", std::string(20000, 'r')},
    {std::string("sub") + kSep + "a.txt", "the a file"},
    {std::string("sub") + kSep + "deeper" + kSep + "b.txt", "the b file"},
    {"z.txt", "the z file"},
    {"copy.txt", std::string(20000, 'r')},
};

// The files in the given order, each with the time of the same file of the
// first tree when there is one.
void makeTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files,
              const std::string& timesFrom) {
  for (const auto& [name, contents] : files) {
    const std::string path = root + kSep + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, contents);
    // Through the files facet, which keeps the times to the last unit.
    uint64_t time = 0;
    if (!timesFrom.empty()) {
      ASSERT_TRUE(RealSystemFiles().LastWriteTime(false, timesFrom + kSep + name, time));
      ASSERT_TRUE(RealSystemFiles().SetLastWriteTime(false, path, time));
    }
  }
}

std::string modulesDir(const ScratchDir& dir) {
#ifdef _WIN32
  (void)dir;
  return BuildDir() + "\\support";
#else
  const std::string modules = dir.file("modules");
  fs::create_directories(modules);
  WriteWholeFile(modules + "/zsdecmp.dll", "MZ decompressor module stand-in");
  WriteWholeFile(modules + "/zscrypt.dll", "MZ decryption module stand-in");
  return modules;
#endif
}

std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  }
  return files;
}

TEST(SetuptoolDataPackBytes, TheSameFolderGivesTheSameSetupWhateverItsListingOrderAndFolderTimes) {
  ScratchDir dir;
  const std::string first = dir.file("a") + kSep + "MyApp";
  makeTree(first, kFiles, "");
  // The copy: the files made in the other order, its folders an hour older.
  const std::string copy = dir.file("b") + kSep + "MyApp";
  makeTree(copy, {kFiles.rbegin(), kFiles.rend()}, first);
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  std::error_code ignored;  // not every system sets a folder's time
  for (const char* folder : {"", "sub", "sub/deeper"}) fs::last_write_time(fs::path(copy) / folder, hourAgo, ignored);
  WriteWholeFile(dir.file("loader.exe"), std::string(3000, 'L'));
  WriteWholeFile(dir.file("engine.exe"), std::string(5000, 'E'));
  const std::string modules = modulesDir(dir);

  const std::vector<std::vector<std::string>> variants = {
      {},
      {"--encrypt", "secret", "--compression", "zlib", "--modules", modules},
      {"--slice-size", "15000", "--compression", "none"},
  };
  for (const bool oneFile : {false, true}) {
    for (const auto& variant : variants) {
      if (oneFile && variant.size() > 1 && variant[0] == "--slice-size") continue;
      SCOPED_TRACE((oneFile ? "one file " : "separate ") + (variant.empty() ? std::string("lzma") : variant[0]));
      std::map<std::string, std::string> outputs[3];
      int run = 0;
      for (const std::string& tree : {first, first, copy}) {
        const std::string out = dir.file("out" + std::to_string(run));
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> args = {"data", "pack", tree};
        if (oneFile) {
          args.insert(args.end(), {out + kSep + "setup.exe", "--one-file", "--loader", dir.file("loader.exe"),
                                   "--engine", dir.file("engine.exe")});
        } else {
          args.push_back(out + kSep + "setup-0.bin");
        }
        args.insert(args.end(), variant.begin(), variant.end());
        const ToolRun pack = RunSetuptool(dir, args);
        ASSERT_EQ(pack.exitCode, 0) << pack.output;
        outputs[run++] = filesIn(out);
      }
      EXPECT_FALSE(outputs[0].empty());
      EXPECT_TRUE(outputs[0] == outputs[1]) << "twice";
      EXPECT_TRUE(outputs[0] == outputs[2]) << "from the copy";
    }
  }
}

// Twenty names, which no file system's hash or creation order lists sorted.
TEST(SetuptoolDataPackBytes, EntriesComeInNameOrderWhateverTheListingOrder) {
  ScratchDir dir;
  const std::string root = dir.file("MyApp");
  fs::create_directories(root);
  std::vector<std::string> names;
  for (int i = 19; i >= 0; i--) {
    names.push_back(std::string("f") + char('a' + i) + ".txt");
    WriteWholeFile(root + kSep + names.back(), names.back());
  }
  std::sort(names.begin(), names.end());
  const ToolRun pack = RunSetuptool(dir, {"data", "pack", root, dir.file("setup-0.bin")});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  const ToolRun list = RunSetuptool(dir, {"data", "list", dir.file("setup-0.bin")});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  std::vector<std::string> listed;
  for (size_t at = 0; (at = list.output.find("DestName=\"{app}\\\\", at)) != std::string::npos;) {
    at += 17;
    listed.push_back(list.output.substr(at, list.output.find('"', at) - at));
  }
  EXPECT_EQ(listed, names);
}

}  // namespace
