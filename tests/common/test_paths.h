// Where tests find the build's outputs and a scratch folder of their own.
#pragma once

#include <string>

// The build folder (ZELK_BUILD_DIR), in the platform's path form.
std::string BuildDir();
// The source tree's root, in the platform's path form.
std::string SourceDir();
// A file of the source tree by its "/"-separated relative path, in the
// platform's path form.
std::string SourceFile(const std::string& relative);
// A new empty folder for one test, removed by the caller's ScratchDir.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }  // without trailing separator
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Whole-file helpers for fixtures.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
