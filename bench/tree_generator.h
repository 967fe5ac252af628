// The benchmarks' generated source trees: text, source code, x86-like
// executables and incompressible media in folders of their kind, the same
// bytes on every machine and every run for a seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

enum class TTreeKind { Text, Source, Executable, Random };

struct TTreePlan {
  TTreeKind kind;
  const char* folder;
  const char* extensions[2];
  uint64_t bytes;      // the kind's share of the tree
  uint64_t minSize, maxSize;
  uint64_t largeFile;  // one file of this size first, 0 for none
};

// Makes the tree unless the stamp beside it (tree + ".stamp") names version.
// With totalFiles, the last plan makes as many files as bring the tree to
// that count, whatever their bytes.
void GenerateTree(const std::filesystem::path& tree, std::span<const TTreePlan> plans, const std::string& version,
                  uint64_t seed, size_t totalFiles = 0);

struct TTreeFile {
  std::string relative;
  std::string path;
  bool executable;  // by its extension, as a setup builder marks executables
};

// Every file below tree, by relative name.
std::vector<TTreeFile> ListTree(const std::filesystem::path& tree);
bool IsExecutableName(const std::filesystem::path& p);

void WriteBenchFile(const std::filesystem::path& path, const std::string& data);
