// Setup data benchmark: the extractor against 7-Zip on a generated 200 MB
// tree, extraction time for each compression method and LZMA size, as
// side-by-side ratios measured in one run. Given the Windows build trees, it
// first prints the sizes of the programs that ship and of the smallest
// one-file setup, which carries the loader and the engine.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/tree_generator.h"
#include "setup/data/extract.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

namespace fs = std::filesystem;

namespace {

// Bumped whenever the generator changes, so an old tree is made anew.
constexpr const char* kTreeVersion = "data-bench tree 1";
constexpr uint64_t kMB = 1 << 20;
constexpr uint32_t kDictionarySize = 32 * kMB;  // the cap the extractor accepts, and 7z's d=32m
constexpr int kRuns = 3;

// About 200 MB: text and source, executables and DLLs, compressed media,
// and many small files of each kind.
const TTreePlan kPlan[] = {
    {TTreeKind::Text, "docs", {".txt", ".html"}, 50 * kMB, 2000, 600000, 16 * kMB},
    {TTreeKind::Source, "src", {".cpp", ".h"}, 40 * kMB, 1000, 120000, 0},
    {TTreeKind::Executable, "bin", {".dll", ".exe"}, 55 * kMB, 30000, 6 * kMB, 14 * kMB},
    {TTreeKind::Random, "media", {".jpg", ".zip"}, 45 * kMB, 50000, 5 * kMB, 12 * kMB},
    {TTreeKind::Text, "small/text", {".ini", ".txt"}, 4 * kMB, 10, 4000, 0},
    {TTreeKind::Source, "small/src", {".inc", ".def"}, 3 * kMB, 10, 4000, 0},
    {TTreeKind::Executable, "small/bin", {".sys", ".ocx"}, 2 * kMB, 2000, 12000, 0},
    {TTreeKind::Random, "small/media", {".png", ".gz"}, 1 * kMB, 10, 4000, 0},
};


const char* MethodName(int method) {
  switch (method) {
    case kCompressZlib: return "zlib";
    case kCompressBzip2: return "bzip2";
    case kCompressLzma: return "LZMA";
  }
  return "stored";
}

struct TOurSetup {
  int method;
  std::string folder;
  std::vector<TSetupFileLocationEntry> locations;
  uint64_t chunkBytes = 0;  // the slice file less its header
};

// The whole tree as one compressed chunk in one slice file; with
// filterExecutables, executables go through the call filter as a setup
// builder marks them (7z's command line given adds no such filter).
TOurSetup WriteOurSetup(int method, bool filterExecutables, const std::vector<TTreeFile>& files,
                        const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  TFileDataOptions options;
  options.CompressMethod = method;
  options.Compressor.level = 9;
  if (method == kCompressLzma) {
    // 7z's -mx9 settings: the SDK turns level 9 into 64 fast bytes and the
    // bt4 match finder for both.
    options.Compressor.dictionarySize = kDictionarySize;
    options.Compressor.lc = 3;
    options.Compressor.lp = 0;
    options.Compressor.pb = 2;
  }
  TOurSetup setup{method, folder.string(), {}, 0};
  TSliceWriter slices(setup.folder, "setup", 1, 0);
  TChunkWriter writer(slices, options);
  writer.BeginChunk(true, false);
  for (const TTreeFile& file : files) {
    TSetupFileLocationEntry entry;
    if (filterExecutables && file.executable) entry.Flags.Include(TSetupFileLocationFlag::CallInstructionOptimized);
    writer.AddFile(file.path, entry);
  }
  writer.EndChunk();
  slices.Finish();
  setup.locations = writer.Locations();
  setup.chunkBytes = fs::file_size(folder / SliceFileName("setup", 0, 1)) - kSliceHeaderSize;
  return setup;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every file out with the engine's extractor, MD5-checked, folders included.
void ExtractOurs(const TOurSetup& setup, const std::vector<TTreeFile>& files, const fs::path& out) {
  TFileExtractorSettings settings;
  settings.CompressMethod = setup.method;
  settings.SetupProgramPath = setup.folder + "/setup.exe";
  settings.SourceDir = setup.folder;
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  std::string lastFolder;
  for (size_t i = 0; i < files.size(); i++) {
    const std::string path = (out / files[i].relative).string();
    const std::string folder = fs::path(path).parent_path().string();
    if (folder != lastFolder) {
      fs::create_directories(folder);
      lastFolder = folder;
    }
    TFile destination(RealSystemFiles(), path, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                      FileSharing::None);
    extractor.SeekTo(setup.locations[i], {});
    extractor.DecompressFile(setup.locations[i], destination, true, {});
  }
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void Run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("command failed: " + command);
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every file of the tree as extracted below out: the same bytes.
void CheckExtracted(const std::vector<TTreeFile>& files, const fs::path& out, const char* what) {
  for (const TTreeFile& file : files) {
    const fs::path got = out / file.relative;
    if (!fs::exists(got) || ReadFile(got) != ReadFile(file.path))
      throw std::runtime_error(std::string(what) + ": " + file.relative + " missing or not as in the tree");
  }
}

// The best time of work, each run into an empty out; the last run's files are
// checked against the tree (treeOut: where the tree's files land in out).
double BestOf(const std::vector<TTreeFile>& files, const fs::path& out, const fs::path& treeOut, const char* what,
              const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < kRuns; run++) {
    fs::remove_all(out);
    fs::create_directories(out);
    Run("sync");
    best = std::min(best, Seconds(work));
  }
  CheckExtracted(files, treeOut, what);
  fs::remove_all(out);
  return best;
}

struct TTarArchive {
  std::string path;
  std::string compressor;
  std::string flag;
  std::string what;
};

struct TSevenZipArchive {
  std::string path;
  std::string addOptions;
  std::string extractOptions;
  std::string what;
};

struct TShippedTrees {
  fs::path win32, win64, setuptool;
};

// What users get: each shipped program as it goes out, and a one-file setup
// of a folder with one small file, which is the loader, the engine and
// little else.
void PrintShippedSizes(const TShippedTrees& trees, const fs::path& scratch) {
  const fs::path loader = trees.win32 / "setup/loader/SetupLoader.exe";
  const fs::path engine = trees.win32 / "setup/program/Setup.exe";
  const fs::path programs[] = {
      engine,
      trees.win32 / "host/window/Tesvel.exe",
      loader,
      trees.win32 / "support/zsdecmp.dll",
      trees.win32 / "support/zscrypt.dll",
      trees.win32 / "helpers/regdll/RegDLL.exe",
      trees.win64 / "helpers/helper64/helper64.exe",
  };
  std::printf("shipped programs:\n");
  for (const fs::path& program : programs) {
    std::printf("  %-40s %9llu bytes\n", program.filename().c_str(),
                static_cast<unsigned long long>(fs::file_size(program)));
  }
  const fs::path folder = scratch / "one-file";
  fs::remove_all(folder);
  fs::create_directories(folder / "App");
  WriteBenchFile(folder / "App/readme.txt", "A small file.\r\n");
  const fs::path setup = folder / "setup.exe";
  Run(Quote(trees.setuptool.string()) + " data pack " + Quote((folder / "App").string()) + " " +
      Quote(setup.string()) + " --one-file " + Quote(loader.string()) + " " + Quote(engine.string()) + " >/dev/null");
  std::printf("  %-40s %9llu bytes\n", "one-file setup of one small file",
              static_cast<unsigned long long>(fs::file_size(setup)));
  std::fflush(stdout);
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<TShippedTrees> shipped;
  if (args.size() >= 4 && args[0] == "--shipped") {
    shipped = TShippedTrees{args[1], args[2], args[3]};
    args.erase(args.begin(), args.begin() + 4);
  }
  if (args.size() != 1 && args.size() != 2) {
    std::fprintf(stderr, "usage: data_bench [--shipped WIN32_TREE WIN64_TREE SETUPTOOL] SCRATCH_DIR [7Z_PROGRAM]\n");
    return 2;
  }
  try {
    const fs::path scratch = fs::absolute(args[0]);
    fs::create_directories(scratch);
    if (shipped) PrintShippedSizes(*shipped, scratch);
    // 7zz is the current 7-Zip's own name; 7z the older wrapper's.
    const std::string sevenZip =
        args.size() == 2 ? args[1] : (std::system("command -v 7zz >/dev/null") == 0 ? "7zz" : "7z");
    const fs::path tree = scratch / "tree";
    GenerateTree(tree, kPlan, kTreeVersion, 20261230);
    const std::vector<TTreeFile> files = ListTree(tree);
    uint64_t treeBytes = 0;
    for (const TTreeFile& file : files) treeBytes += fs::file_size(file.path);
    std::printf("tree: %zu files, %.1f MB\n", files.size(), double(treeBytes) / kMB);

    // 7z archives of the same tree: LZMA solid with the same settings, and
    // zip archives for the methods the 7z format does not pair with a
    // setup's (bzip2 decoded on one thread, as the extractor does).
    const std::vector<TSevenZipArchive> archives = {
        {(scratch / "tree.7z").string(), "-t7z -m0=LZMA:d=32m -mx9 -ms=on", "", ".7z, LZMA d=32m -mx9 solid"},
        {(scratch / "tree-deflate.zip").string(), "-tzip -mm=Deflate -mx9", "", ".zip, Deflate -mx9"},
        {(scratch / "tree-bzip2.zip").string(), "-tzip -mm=BZip2 -mx9", "-mmt=1", ".zip, BZip2 -mx9, -mmt=1"},
    };
    const int methods[] = {kCompressLzma, kCompressZlib, kCompressBzip2};
    const std::vector<TTarArchive> tars = {
        {(scratch / "tree.tar.gz").string(), "gzip -9", "z", ".tar.gz (gzip -9)"},
        {(scratch / "tree.tar.bz2").string(), "bzip2 -9", "j", ".tar.bz2 (bzip2 -9)"},
    };

    // Writing is not measured, so everything is written side by side.
    std::printf("compressing (ours and 7z, in parallel)\n");
    std::fflush(stdout);
    std::vector<TOurSetup> ours(3);
    TOurSetup oursFiltered;
    std::vector<std::exception_ptr> failures(9);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < tars.size(); i++) {
      workers.emplace_back([&, i] {
        try {
          Run("cd " + Quote(scratch.string()) + " && tar -cf - tree | " + tars[i].compressor + " > " +
              Quote(tars[i].path));
        } catch (...) {
          failures[7 + i] = std::current_exception();
        }
      });
    }
    workers.emplace_back([&] {
      try {
        oursFiltered = WriteOurSetup(kCompressLzma, true, files, scratch / "ours-LZMA-filtered");
      } catch (...) {
        failures[6] = std::current_exception();
      }
    });
    for (size_t i = 0; i < 3; i++) {
      workers.emplace_back([&, i] {
        try {
          ours[i] = WriteOurSetup(methods[i], false, files, scratch / (std::string("ours-") + MethodName(methods[i])));
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
      workers.emplace_back([&, i] {
        try {
          fs::remove(archives[i].path);
          Run("cd " + Quote(scratch.string()) + " && " + Quote(sevenZip) + " a -bso0 -bsp0 " + archives[i].addOptions +
              " " + Quote(archives[i].path) + " tree");
        } catch (...) {
          failures[3 + i] = std::current_exception();
        }
      });
    }
    for (auto& worker : workers) worker.join();
    for (auto& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }

    for (size_t i = 0; i < 3; i++) {
      const fs::path out = scratch / "out";
      const double oursSeconds = BestOf(files, out, out, "ours", [&] { ExtractOurs(ours[i], files, out); });
      const std::string command = Quote(sevenZip) + " x -y -bso0 -bsp0 " + archives[i].extractOptions + " -o" +
                                  Quote(out.string()) + " " + Quote(archives[i].path);
      const double sevenSeconds = BestOf(files, out, out / "tree", "7z", [&] { Run(command); });
      char line[256];
      std::snprintf(line, sizeof line, "extraction %s: ours %.3f s, 7z %.3f s, ratio ours/7z %.3f  (7z x of %s)",
                    MethodName(methods[i]), oursSeconds, sevenSeconds, oursSeconds / sevenSeconds,
                    archives[i].what.c_str());
      std::printf("%s\n", line);
      if (i != 0) {
        // The same library's own command line, for the method 7z decodes
        // with an implementation of its own.
        const TTarArchive& tar = tars[i - 1];
        const double tarSeconds = BestOf(files, out, out / "tree", "tar", [&] {
          Run("tar -x" + tar.flag + "f " + Quote(tar.path) + " -C " + Quote(out.string()));
        });
        std::printf("  and tar -x%sf of the tree's %s: %.3f s, ratio ours/tar %.3f\n", tar.flag.c_str(),
                    tar.what.c_str(), tarSeconds, oursSeconds / tarSeconds);
      }
      std::fflush(stdout);
    }

    // 7z's own file list (names, sizes, times, CRCs) is part of its size.
    const uint64_t archiveBytes = fs::file_size(archives[0].path);
    uint64_t headerBytes = 0;
    const std::string listing = Capture(Quote(sevenZip) + " l " + Quote(archives[0].path));
    if (const size_t at = listing.find("Headers Size = "); at != std::string::npos)
      headerBytes = std::strtoull(listing.c_str() + at + 15, nullptr, 10);
    char line[256];
    std::snprintf(line, sizeof line,
                  "size LZMA: ours chunk %llu bytes, 7z archive %llu bytes (headers %llu), ratio ours/7z %.4f",
                  static_cast<unsigned long long>(ours[0].chunkBytes), static_cast<unsigned long long>(archiveBytes),
                  static_cast<unsigned long long>(headerBytes), double(ours[0].chunkBytes) / double(archiveBytes));
    std::printf("%s\n", line);
    std::printf("size LZMA with the call filter on executables: ours chunk %llu bytes, ratio ours/7z %.4f\n",
                static_cast<unsigned long long>(oursFiltered.chunkBytes),
                double(oursFiltered.chunkBytes) / double(archiveBytes));
    for (size_t i = 1; i < 3; i++) {
      std::printf("size %s: ours chunk %llu bytes, 7z %s %llu bytes\n", MethodName(methods[i]),
                  static_cast<unsigned long long>(ours[i].chunkBytes), archives[i].what.c_str(),
                  static_cast<unsigned long long>(fs::file_size(archives[i].path)));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "data_bench: %s\n", e.what());
    return 1;
  }
}
