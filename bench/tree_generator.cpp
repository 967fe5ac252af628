// The benchmarks' generated trees: text, source code, x86-like executables
// and incompressible media, each kind in files of sizes spread over orders of
// magnitude, from a fixed seed.
#include "bench/tree_generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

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

}  // namespace

void WriteBenchFile(const fs::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), std::streamsize(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void GenerateTree(const fs::path& tree, std::span<const TTreePlan> plans, const std::string& version, uint64_t seed,
                  size_t totalFiles) {
  const fs::path stamp = tree.string() + ".stamp";
  {
    std::ifstream f(stamp);
    std::string line;
    if (f && std::getline(f, line) && line == version && fs::exists(tree)) return;
  }
  std::printf("generating the tree in %s\n", tree.c_str());
  std::fflush(stdout);
  fs::remove_all(tree);
  fs::remove(stamp);
  TRandom rng(seed);
  const TVocabulary vocabulary(rng);
  std::string data;
  size_t files = 0;
  for (size_t p = 0; p < plans.size(); p++) {
    const TTreePlan& plan = plans[p];
    // The last kind makes up the count, when one is asked for.
    const bool toCount = totalFiles != 0 && p + 1 == plans.size();
    const fs::path folder = tree / plan.folder;
    fs::create_directories(folder);
    uint64_t made = 0;
    for (int index = 0; toCount ? files < totalFiles : made < plan.bytes; index++) {
      uint64_t size = index == 0 && plan.largeFile ? plan.largeFile : rng.LogUniform(plan.minSize, plan.maxSize);
      if (!toCount) size = std::min(size, plan.bytes - made);
      data.clear();
      switch (plan.kind) {
        case TTreeKind::Text: AppendText(data, size, rng, vocabulary); break;
        case TTreeKind::Source: AppendSource(data, size, rng, vocabulary); break;
        case TTreeKind::Executable: AppendExecutable(data, size, rng, vocabulary); break;
        case TTreeKind::Random: AppendRandom(data, size, rng); break;
      }
      char name[64];
      std::snprintf(name, sizeof name, "%s%04d%s", plan.kind == TTreeKind::Executable ? "module" : "file", index,
                    plan.extensions[index % 2]);
      // Spread over a few subfolders, as a real tree is.
      const fs::path sub = folder / ("d" + std::to_string(index % 7));
      fs::create_directories(sub);
      WriteBenchFile(sub / name, data);
      made += size;
      files++;
    }
  }
  std::ofstream(stamp) << version << "\n";
}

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

