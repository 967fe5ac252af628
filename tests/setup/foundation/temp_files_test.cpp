// Temporary folder and names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/temp_files.h"
#include "tests/support/test_paths.h"

namespace {
void setVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) value_ = v;
  }
  ~SavedVariable() { setVariable(name_, had_ ? value_ : std::string()); }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};
}  // namespace

TEST(TempDir, TakesTheFirstVariableThatNamesAFolder) {
#ifdef _WIN32
  const char* first = "TMP";
  const char* second = "TEMP";
#else
  const char* first = "TMPDIR";
  const char* second = nullptr;
#endif
  SavedVariable savedFirst(first);
  ScratchDir dir;
  setVariable(first, dir.path());
  EXPECT_EQ(GetTempDir(), AddPathSeparator(dir.path()));

  setVariable(first, dir.file("missing"));
  const std::string fallback = GetTempDir();
  EXPECT_NE(fallback, AddPathSeparator(dir.file("missing")));
  EXPECT_EQ(fallback.back(), PathSeparator());
  EXPECT_TRUE(DirExistsRedir(false, fallback));
  if (second != nullptr) {
    SavedVariable savedSecond(second);
    ScratchDir other;
    setVariable(second, other.path());
    EXPECT_EQ(GetTempDir(), AddPathSeparator(other.path()));
  }
}
