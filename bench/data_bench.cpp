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

// splitmix64: the same bytes on every machine and every run.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
  // Small indexes far more often than large ones, as words in a text.
  uint32_t Skewed(uint32_t n) {
    const uint64_t a = Below(n), b = Below(n);
    return uint32_t(a * b / n);
  }
  // Sizes spread evenly over the orders of magnitude between lo and hi.
  uint64_t LogUniform(uint64_t lo, uint64_t hi) {
    const double u = double(Next() >> 11) / double(1ull << 53);
    return uint64_t(double(lo) * std::pow(double(hi) / double(lo), u));
  }

 private:
  uint64_t state_;
};

std::vector<std::string> MakeWords(TRandom& rng, size_t count, bool identifiers) {
  static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ra", "ti", "so", "ve", "do", "pu", "an", "er",
                                          "in", "on", "st", "tr", "ch", "sh", "be", "ga", "le", "ma", "no", "re",
                                          "se", "te", "th", "al", "ex", "co", "pro", "con", "ment", "ing", "ed"};
  constexpr size_t n = sizeof syllables / sizeof syllables[0];
  std::vector<std::string> words;
  for (size_t i = 0; i < count; i++) {
    std::string w;
    const uint32_t parts = 1 + rng.Below(identifiers ? 4 : 3);
    for (uint32_t p = 0; p < parts; p++) {
      std::string s = syllables[rng.Below(n)];
      if (identifiers && p > 0) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
      w += s;
    }
    words.push_back(w);
  }
  return words;
}

struct TVocabulary {
  std::vector<std::string> words;
  std::vector<std::string> identifiers;
  explicit TVocabulary(TRandom& rng) : words(MakeWords(rng, 6000, false)), identifiers(MakeWords(rng, 1500, true)) {}
};

void AppendText(std::string& out, size_t size, TRandom& rng, const TVocabulary& v) {
  while (out.size() < size) {
    const uint32_t sentences = 2 + rng.Below(7);
    for (uint32_t s = 0; s < sentences; s++) {
      const uint32_t words = 4 + rng.Below(16);
      for (uint32_t w = 0; w < words; w++) {
        std::string word = v.words[rng.Skewed(uint32_t(v.words.size()))];
        if (w == 0) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
        out += word;
        if (w + 1 < words) out += rng.Below(12) == 0 ? ", " : " ";
      }
      out += rng.Below(8) == 0 ? "? " : ". ";
    }
    out += "\r\n\r\n";
  }
  out.resize(size);
}

void AppendSource(std::string& out, size_t size, TRandom& rng, const TVocabulary& v) {
  static const char* const types[] = {"int", "uint32_t", "bool", "std::string", "size_t", "auto", "const char*"};
  auto ident = [&] { return v.identifiers[rng.Skewed(uint32_t(v.identifiers.size()))]; };
  int depth = 0;
  while (out.size() < size) {
    const std::string indent(size_t(depth) * 2, ' ');
    switch (rng.Below(10)) {
      case 0:
        out += "\n" + indent + "// ";
        for (uint32_t i = 0, n = 3 + rng.Below(10); i < n; i++) out += v.words[rng.Skewed(6000)] + " ";
        out += "\n";
        break;
      case 1:
        if (depth < 4) {
          out += indent + "if (" + ident() + " " + (rng.Below(2) ? "==" : "<") + " " + ident() + ") {\n";
          depth++;
        }
        break;
      case 2:
        if (depth < 4) {
          out += indent + "for (size_t i = 0; i < " + ident() + ".size(); i++) {\n";
          depth++;
        }
        break;
      case 3:
        if (depth > 0) {
          depth--;
          out += std::string(size_t(depth) * 2, ' ') + "}\n";
        }
        break;
      case 4: out += indent + "return " + ident() + ";\n"; break;
      case 5:
        if (depth == 0) {
          out += "\n" + std::string(types[rng.Below(7)]) + " " + ident() + "(" + types[rng.Below(7)] + " " + ident() +
                 ") {\n";
          depth = 1;
        }
        break;
      default:
        out += indent + types[rng.Below(7)] + " " + ident() + " = " + ident() + "(" + ident() + ", " +
               std::to_string(rng.Skewed(1000)) + ");\n";
    }
  }
  out.resize(size);
}

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; i++) out += char(value >> (8 * i));
}

// x86-like code with near calls and jumps to the module's functions, data
// tables of addresses and UTF-16 strings, after a PE-like header.
void AppendExecutable(std::string& out, size_t size, TRandom& rng, const TVocabulary& v) {
  const size_t base = out.size();
  std::string header(0x400, '\0');
  header[0] = 'M', header[1] = 'Z', header[0x3C] = char(0x80);
  header.replace(0x80, 6, std::string("PE\0\0\x4C\x01", 6));
  out += header;
  const uint32_t imageBase = 0x400000;
  std::vector<uint32_t> functions;
  for (uint32_t i = 0, n = 200 + uint32_t(size / 2048); i < n; i++) functions.push_back(rng.Below(uint32_t(size)));
  std::vector<uint32_t> globals;
  for (int i = 0; i < 400; i++) globals.push_back(imageBase + uint32_t(size) + rng.Below(1 << 20) * 4);
  const size_t codeEnd = base + size * 6 / 10;
  while (out.size() < codeEnd) {
    out += "\x55\x8B\xEC\x83\xEC";
    out += char(4 * (1 + rng.Below(16)));
    for (uint32_t i = 0, n = 4 + rng.Below(40); i < n; i++) {
      const uint32_t pos = uint32_t(out.size() - base);
      switch (rng.Below(9)) {
        case 0:
        case 1:
          out += '\xE8';
          Put32(out, functions[rng.Skewed(uint32_t(functions.size()))] - (pos + 5));
          break;
        case 2:
          out += '\xE9';
          Put32(out, functions[rng.Below(uint32_t(functions.size()))] - (pos + 5));
          break;
        case 3:
          out += "\x8B\x45";
          out += char(8 + 4 * rng.Below(6));
          break;
        case 4:
          out += '\x68';
          Put32(out, globals[rng.Skewed(uint32_t(globals.size()))]);
          break;
        case 5:
          out += "\xA1";
          Put32(out, globals[rng.Skewed(uint32_t(globals.size()))]);
          break;
        case 6:
          out += '\x74';
          out += char(rng.Below(64));
          break;
        case 7: out += "\x83\xC4\x08"; break;
        default: out += "\x89\x45\xFC\x85\xC0"; break;
      }
    }
    out += "\x8B\xE5\x5D\xC3";
    while ((out.size() - base) % 16 != 0) out += '\xCC';
  }
  const size_t dataEnd = base + size * 85 / 100;
  while (out.size() < dataEnd) {
    if (rng.Below(2)) {
      uint32_t address = globals[rng.Below(uint32_t(globals.size()))];
      for (uint32_t i = 0, n = 8 + rng.Below(64); i < n; i++) Put32(out, address += 4 * (1 + rng.Skewed(8)));
    } else {
      const std::string& word = v.words[rng.Skewed(6000)];
      for (char c : word) out += c, out += '\0';
      out.append(2 + 2 * rng.Below(4), '\0');
    }
  }
  // Resources: smooth bitmap-like rows.
  uint8_t pixel = 0;
  while (out.size() < base + size) {
    pixel = uint8_t(pixel + rng.Below(5) - 2);
    out += char(pixel);
  }
  out.resize(base + size);
}

void AppendRandom(std::string& out, size_t size, TRandom& rng) {
  while (out.size() < size) {
    const uint64_t r = rng.Next();
    out.append(reinterpret_cast<const char*>(&r), std::min<size_t>(8, size - out.size()));
  }
}

enum class TKind { Text, Source, Executable, Random };

struct TTreePlan {
  TKind kind;
  const char* folder;
  const char* extensions[2];
  uint64_t bytes;      // the category's share of the tree
  uint64_t minSize, maxSize;
  uint64_t largeFile;  // one file of this size first, 0 for none
};

// About 200 MB: text and source, executables and DLLs, compressed media,
// and many small files of each kind.
const TTreePlan kPlan[] = {
    {TKind::Text, "docs", {".txt", ".html"}, 50 * kMB, 2000, 600000, 16 * kMB},
    {TKind::Source, "src", {".cpp", ".h"}, 40 * kMB, 1000, 120000, 0},
    {TKind::Executable, "bin", {".dll", ".exe"}, 55 * kMB, 30000, 6 * kMB, 14 * kMB},
    {TKind::Random, "media", {".jpg", ".zip"}, 45 * kMB, 50000, 5 * kMB, 12 * kMB},
    {TKind::Text, "small/text", {".ini", ".txt"}, 4 * kMB, 10, 4000, 0},
    {TKind::Source, "small/src", {".inc", ".def"}, 3 * kMB, 10, 4000, 0},
    {TKind::Executable, "small/bin", {".sys", ".ocx"}, 2 * kMB, 2000, 12000, 0},
    {TKind::Random, "small/media", {".png", ".gz"}, 1 * kMB, 10, 4000, 0},
};

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), std::streamsize(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void GenerateTree(const fs::path& tree) {
  const fs::path stamp = tree.string() + ".stamp";
  {
    std::ifstream f(stamp);
    std::string line;
    if (f && std::getline(f, line) && line == kTreeVersion && fs::exists(tree)) return;
  }
  std::printf("generating the tree in %s\n", tree.c_str());
  std::fflush(stdout);
  fs::remove_all(tree);
  fs::remove(stamp);
  TRandom rng(20261230);
  const TVocabulary vocabulary(rng);
  std::string data;
  for (const TTreePlan& plan : kPlan) {
    const fs::path folder = tree / plan.folder;
    fs::create_directories(folder);
    uint64_t made = 0;
    for (int index = 0; made < plan.bytes; index++) {
      uint64_t size = index == 0 && plan.largeFile ? plan.largeFile : rng.LogUniform(plan.minSize, plan.maxSize);
      size = std::min(size, plan.bytes - made);
      data.clear();
      switch (plan.kind) {
        case TKind::Text: AppendText(data, size, rng, vocabulary); break;
        case TKind::Source: AppendSource(data, size, rng, vocabulary); break;
        case TKind::Executable: AppendExecutable(data, size, rng, vocabulary); break;
        case TKind::Random: AppendRandom(data, size, rng); break;
      }
      char name[64];
      std::snprintf(name, sizeof name, "%s%04d%s", plan.kind == TKind::Executable ? "module" : "file", index,
                    plan.extensions[index % 2]);
      // Spread over a few subfolders, as a real tree is.
      const fs::path sub = folder / ("d" + std::to_string(index % 7));
      fs::create_directories(sub);
      WriteFile(sub / name, data);
      made += size;
    }
  }
  std::ofstream(stamp) << kTreeVersion << "\n";
}

struct TTreeFile {
  std::string relative;
  std::string path;
  bool executable;
};

bool IsExecutableName(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".exe" || e == ".dll" || e == ".sys" || e == ".ocx";
}

std::vector<TTreeFile> ListTree(const fs::path& tree) {
  std::vector<TTreeFile> files;
  for (const auto& item : fs::recursive_directory_iterator(tree)) {
    if (!item.is_regular_file()) continue;
    files.push_back({fs::relative(item.path(), tree).string(), item.path().string(), IsExecutableName(item.path())});
  }
  std::sort(files.begin(), files.end(), [](const TTreeFile& a, const TTreeFile& b) { return a.relative < b.relative; });
  return files;
}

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
  WriteFile(folder / "App/readme.txt", "A small file.\r\n");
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
    GenerateTree(tree);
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
