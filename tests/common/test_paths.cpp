// Scratch folders live under the system's temporary folder with a unique name
// per test, so tests run in parallel without meeting.
#include "tests/common/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/process_id.h"

namespace fs = std::filesystem;

namespace {

// Under Wine a Unix path is reached through drive Z:, which maps the Unix root.
std::string PlatformPath(std::string path) {
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') {
    for (auto& c : path)
      if (c == '/') c = '\\';
    return "Z:" + path;
  }
#endif
  return path;
}

}  // namespace

std::string BuildDir() {
  const char* dir = std::getenv("ZELK_BUILD_DIR");
  return dir == nullptr ? std::string(".") : PlatformPath(dir);
}

std::string SourceDir() { return PlatformPath(ZELK_SOURCE_DIR); }

std::string SourceFile(const std::string& relative) { return PlatformPath(ZELK_SOURCE_DIR "/" + relative); }

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  const unsigned long pid = CurrentProcessId();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::ostringstream name;
  name << "zelk-test-" << pid << "-" << stamp << "-" << counter++;
  fs::path p = fs::temp_directory_path() / name.str();
  fs::create_directories(p);
  path_ = p.string();
  while (path_.size() > 1 && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScratchDir::file(const std::string& name) const {
#ifdef _WIN32
  return path_ + "\\" + name;
#else
  return path_ + "/" + name;
#endif
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}
