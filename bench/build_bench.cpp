// Setup build benchmark: a generated tree of 5,000 files and about 130 MB
// made into a setup by `setuptool build`, beside 7-Zip's solid LZMA archive of
// the same tree with the same dictionary, in one run: size, time and peak
// memory, each as a ratio. Each side runs as a process of its own, so that its
// peak memory is its own. The package writer alone, with the call filter on
// the tree's executables, shows what the filter saves.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/tree_generator.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupwriter/setup_package.h"

namespace fs = std::filesystem;

namespace {

// Bumped whenever the plan changes, so an old tree is made anew.
constexpr const char* kTreeVersion = "build-bench tree 1";
constexpr uint64_t kMB = 1 << 20;
constexpr size_t kTreeFiles = 5000;
constexpr double kSizeLimit = 1.01;     // of 7z's archive
constexpr uint64_t kPeakLimit = 400 * kMB;

// About 130 MB in 5,000 files: a few large documents, executables and media,
// sources, and thousands of small files, the last kind filling up the count.
const TTreePlan kPlan[] = {
    {TTreeKind::Text, "docs", {".txt", ".html"}, 30 * kMB, 2000, 600000, 8 * kMB},
    {TTreeKind::Source, "src", {".cpp", ".h"}, 28 * kMB, 1000, 120000, 0},
    {TTreeKind::Executable, "bin", {".dll", ".exe"}, 35 * kMB, 30000, 6 * kMB, 10 * kMB},
    {TTreeKind::Random, "media", {".jpg", ".zip"}, 30 * kMB, 50000, 5 * kMB, 8 * kMB},
    {TTreeKind::Text, "small/text", {".ini", ".txt"}, 1200 * 1024, 10, 4000, 0},
    {TTreeKind::Source, "small/src", {".inc", ".def"}, 800 * 1024, 10, 4000, 0},
    {TTreeKind::Executable, "small/bin", {".sys", ".ocx"}, 1 * kMB, 2000, 12000, 0},
    {TTreeKind::Random, "small/media", {".png", ".gz"}, 0, 10, 4000, 0},
};

struct TMeasured {
  double seconds = 0;
  uint64_t peakBytes = 0;
};

// Runs work in a child process: its wall time and its peak resident memory,
// the largest of it and of the programs it ran.
TMeasured InChild(const char* what, const std::function<int()>& work) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int status = 1;
    try {
      status = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "build_bench: %s: %s\n", what, e.what());
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  TMeasured m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakBytes = uint64_t(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(std::string(what) + " failed");
  return m;
}

// A program run in folder, its output to the bench's own.
TMeasured RunProgram(const fs::path& folder, std::vector<std::string> args) {
  return InChild(args[0].c_str(), [&] {
    if (chdir(folder.c_str()) != 0) return 1;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "build_bench: cannot run %s: %s\n", argv[0], std::strerror(errno));
    return 1;
  });
}

// The setup data and the slices: what a setup holds beside the engine, which
// 7z's archive has no counterpart of.
uint64_t SetupDataBytes(const fs::path& folder) {
  uint64_t bytes = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.is_regular_file() && item.path().extension() == ".bin") bytes += item.file_size();
  }
  return bytes;
}

// The tree as a setup description of setuptool build: every file into {app},
// the builder's defaults otherwise (LZMA, a 32 MB dictionary, one solid
// chunk), in the layout with the data apart from the engine.
void WriteDescription(const fs::path& path) {
  WriteBenchFile(path,
                 "[Setup]\n"
                 "AppName: Build Bench\n"
                 "AppId: BuildBench\n"
                 "DefaultDirName: {pf}\\Build Bench\n"
                 "Layout: Separate\n"
                 "\n"
                 "[Files]\n"
                 "SourceFilename: tree\\*; DestName: {app}; Options: RecurseSubdirs\n");
}

// The same setup by the package writer alone, the executables through the
// call filter.
int WriteFiltered(const std::vector<TTreeFile>& files, const fs::path& out) {
  TSetupData data;
  data.Header.AppName = data.Header.AppVersionedName = data.Header.AppId = "Build Bench";
  data.Header.DefaultDirName = "{pf}\\Build Bench";
  data.Header.MinVersion = DefaultMinVersion();
  data.Languages.push_back(EnglishLanguageEntry());
  data.WizardImage = DefaultWizardImage();
  data.WizardSmallImage = DefaultWizardSmallImage();
  std::vector<TPackageFile> sources;
  for (const TTreeFile& file : files) {
    std::string relative = file.relative;
    for (char& c : relative) c = c == '/' ? '\\' : c;
    TSetupFileEntry entry;
    entry.SourceFilename = relative;
    entry.DestName = "{app}\\" + relative;
    entry.MinVersion = DefaultMinVersion();
    entry.LocationEntry = int32_t(sources.size());
    data.Files.push_back(entry);
    TPackageFile source;
    source.SourcePath = file.path;
    source.CallFilter = file.executable;
    sources.push_back(source);
  }
  TPackageOptions options;
  options.OutputDir = out.string();
  options.Layout = TPackageLayout::Separate;
  WriteSetupPackage(std::move(data), sources, options);
  return 0;
}

void PrintSide(const char* name, uint64_t bytes, const TMeasured& m) {
  std::printf("  %-44s %11llu bytes  %7.2f s  peak %6.1f MB\n", name, static_cast<unsigned long long>(bytes), m.seconds,
              double(m.peakBytes) / kMB);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: build_bench SETUPTOOL SCRATCH_DIR [7Z_PROGRAM]\n");
    return 2;
  }
  try {
    const std::string setuptool = fs::absolute(argv[1]).string();
    const fs::path scratch = fs::absolute(argv[2]);
    fs::create_directories(scratch);
    // 7zz is the current 7-Zip's own name; 7z the older wrapper's.
    const std::string sevenZip = argc == 4 ? argv[3] : (std::system("command -v 7zz >/dev/null") == 0 ? "7zz" : "7z");
    const fs::path tree = scratch / "tree";
    GenerateTree(tree, kPlan, kTreeVersion, 20261231, kTreeFiles);
    const std::vector<TTreeFile> files = ListTree(tree);
    uint64_t treeBytes = 0;
    for (const TTreeFile& file : files) treeBytes += fs::file_size(file.path);
    std::printf("tree: %zu files, %.1f MB\n", files.size(), double(treeBytes) / kMB);

    // One after the other, each printed as it ends: each has the machine to
    // itself.
    std::printf("setup build and 7z a of the tree (sizes: the setup's data and slices, the archive):\n");
    const fs::path ours = scratch / "ours";
    const fs::path engine = scratch / "engine";  // stand-ins: the engine is copied, not run
    fs::remove_all(ours);
    fs::create_directories(engine);
    WriteBenchFile(engine / "Setup.exe", "MZ engine stand-in");
    WriteBenchFile(engine / "SetupLoader.exe", "MZ loader stand-in");
    WriteDescription(scratch / "setup.txt");
    const TMeasured oursRun = RunProgram(scratch, {setuptool, "build", "setup.txt", "--output", ours.string(), "--quiet",
                                                   "--engine-folder", engine.string()});
    const uint64_t oursBytes = SetupDataBytes(ours);
    PrintSide("setuptool build, LZMA d=32m solid", oursBytes, oursRun);

    const fs::path filtered = scratch / "ours-filtered";
    fs::remove_all(filtered);
    fs::create_directories(filtered);
    const TMeasured filteredRun = InChild("the setup writer", [&] { return WriteFiltered(files, filtered); });
    const uint64_t filteredBytes = SetupDataBytes(filtered);
    PrintSide("the writer, the call filter on executables", filteredBytes, filteredRun);

    const fs::path archive = scratch / "tree.7z";
    fs::remove(archive);
    const TMeasured sevenRun =
        RunProgram(scratch, {sevenZip, "a", "-bso0", "-bsp0", "-m0=LZMA:d=32m", "-mx9", "-ms=on", archive.string(), "tree"});
    const uint64_t sevenBytes = fs::file_size(archive);
    PrintSide("7z a -m0=LZMA:d=32m -mx9 -ms=on", sevenBytes, sevenRun);

    const double sizeRatio = double(oursBytes) / double(sevenBytes);
    std::printf("ratios ours/7z: size %.4f (limit %.2f: %s), time %.3f, peak memory %.3f\n", sizeRatio, kSizeLimit,
                sizeRatio <= kSizeLimit ? "met" : "MISSED", oursRun.seconds / sevenRun.seconds,
                double(oursRun.peakBytes) / double(sevenRun.peakBytes));
    std::printf("with the call filter: size ratio ours/7z %.4f\n", double(filteredBytes) / double(sevenBytes));
    std::printf("peak memory of ours: %.1f MB (limit %llu MB: %s)\n", double(oursRun.peakBytes) / kMB,
                static_cast<unsigned long long>(kPeakLimit / kMB), oursRun.peakBytes < kPeakLimit ? "met" : "MISSED");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "build_bench: %s\n", e.what());
    return 1;
  }
}
