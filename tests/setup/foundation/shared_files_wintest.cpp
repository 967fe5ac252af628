// Shared-file counts in the registry: each test counts a file of its own
// scratch folder, so the values it makes are its own, and removes them after.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "setup/foundation/real_system_api.h"
#include "setup/foundation/shared_files.h"
#include "tests/common/test_paths.h"

namespace {
// Repeats the counting tests on the real SharedDLLs key under HKEY_LOCAL_MACHINE. The helpers
// store and stored write and read raw bytes through the registry API itself, so the results of
// AddSharedFileUse and ReleaseSharedFileUse are judged without their own encoding and decoding. A
// CountedFile supplies a value name from the test's ScratchDir and deletes that value when the
// test ends. The process needs the right to write to that key.
struct StoredValue {
  bool present = false;
  DWORD type = 0;
  std::vector<uint8_t> bytes;
};

HKEY openShared(TRegView view, REGSAM access) {
  HKEY key = nullptr;
  // RegCreateKeyEx opens the key or makes it when it is missing, so a system that has never
  // counted a shared file works too. The view flag selects the 32-bit or 64-bit registry.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, 0, access | RegViewAccessFlag(view), nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open SharedDLLs";
    return nullptr;
  }
  return key;
}

StoredValue stored(TRegView view, const std::string& name) {
  StoredValue v;
  HKEY key = openShared(view, KEY_QUERY_VALUE);
  // Enough for the few bytes these tests store. A longer value would make the query fail and be
  // reported as not present.
  BYTE data[256];
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &v.type, data, &size) == ERROR_SUCCESS) {
    v.present = true;
    v.bytes.assign(data, data + size);
  }
  RegCloseKey(key);
  return v;
}

// Writes the bytes exactly as given, which lets a test set up kinds and lengths that
// AddSharedFileUse would not produce by itself.
void store(TRegView view, const std::string& name, DWORD type, const std::vector<uint8_t>& bytes) {
  HKEY key = openShared(view, KEY_SET_VALUE);
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Owns the registry value named after one scratch file. The destructor deletes it in both views
// whichever the test used, and ignores the result because the value is often gone already.
class CountedFile {
 public:
  explicit CountedFile(const ScratchDir& dir) : path_(dir.file("shared.dll")) {}
  ~CountedFile() {
    for (TRegView view : {TRegView::View32, TRegView::View64}) {
      HKEY key = openShared(view, KEY_SET_VALUE);
      RegDeleteValueA(key, path_.c_str());
      RegCloseKey(key);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<uint8_t> text(const char* s) {
  std::vector<uint8_t> bytes(s, s + strlen(s));
  // The terminating NUL is part of the stored data of a REG_SZ value, so it must be in the
  // compared bytes too.
  bytes.push_back(0);
  return bytes;
}
}  // namespace

TEST(SharedCountRegistry, ReleaseOfTextCountsKeepsTheType) {
  ScratchDir dir;
  CountedFile file(dir);
  store(TRegView::View32, file.path(), REG_SZ, text("3"));
  EXPECT_FALSE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  const StoredValue after = stored(TRegView::View32, file.path());
  EXPECT_EQ(after.type, DWORD(REG_SZ));
  EXPECT_EQ(after.bytes, text("2"));

  // Releasing the only use returns true and removes the value instead of storing "0".
  store(TRegView::View32, file.path(), REG_SZ, text("1"));
  EXPECT_TRUE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  EXPECT_FALSE(stored(TRegView::View32, file.path()).present);

  // With no value left, a further release returns false and must not create one.
  EXPECT_FALSE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  EXPECT_FALSE(stored(TRegView::View32, file.path()).present);
}

TEST(SharedCountRegistry, UnreadableValueIsLeftAlone) {
  ScratchDir dir;
  CountedFile file(dir);
  store(TRegView::View32, file.path(), REG_SZ, text("many"));
  // Text that is no number gives no count to reduce, so false is returned and the bytes stay.
  EXPECT_FALSE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  EXPECT_EQ(stored(TRegView::View32, file.path()).bytes, text("many"));
}

TEST(SharedCountRegistry, AddCountsUpInEveryKind) {
  ScratchDir dir;
  CountedFile file(dir);
  // With no value to take a kind from, the new count is stored as a REG_DWORD.
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), false);
  StoredValue v = stored(TRegView::View32, file.path());
  EXPECT_EQ(v.type, DWORD(REG_DWORD));
  EXPECT_EQ(v.bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
  // Counted already: existed-before adds nothing.
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), true);
  EXPECT_EQ(stored(TRegView::View32, file.path()).bytes, (std::vector<uint8_t>{2, 0, 0, 0}));

  // One stored byte is a valid binary count; adding a use turns 05 into the four bytes 06 00 00
  // 00, still as binary.
  store(TRegView::View32, file.path(), REG_BINARY, {5});
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), false);
  v = stored(TRegView::View32, file.path());
  EXPECT_EQ(v.type, DWORD(REG_BINARY));
  EXPECT_EQ(v.bytes, (std::vector<uint8_t>{6, 0, 0, 0}));

  store(TRegView::View32, file.path(), REG_SZ, text("9"));
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), false);
  v = stored(TRegView::View32, file.path());
  EXPECT_EQ(v.type, DWORD(REG_SZ));
  // Going from 9 to 10 makes the text one character longer, so the stored size has to grow with
  // it.
  EXPECT_EQ(v.bytes, text("10"));

  EXPECT_FALSE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  EXPECT_EQ(stored(TRegView::View32, file.path()).bytes, text("9"));
}

TEST(SharedCountRegistry, FileThatExistedBeforeWithoutAValueCountsTwo) {
  ScratchDir dir;
  CountedFile file(dir);
  // One use stands for the file that was already there and one for the addition, which gives 2.
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), true);
  EXPECT_EQ(stored(TRegView::View32, file.path()).bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
  // The four FF bytes are -1 as a signed number and count as 0, so the result is again 2 and not
  // 0.
  store(TRegView::View32, file.path(), REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF});  // negative: no uses
  AddSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path(), true);
  EXPECT_EQ(stored(TRegView::View32, file.path()).bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
}

TEST(SharedCountRegistry, ViewsAreCountedApart) {
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) GTEST_SKIP() << "no 64-bit registry view here";
  ScratchDir dir;
  CountedFile file(dir);
  AddSharedFileUse(RealSystemApi().registry, TRegView::View64, file.path(), false);
  EXPECT_TRUE(stored(TRegView::View64, file.path()).present);
  EXPECT_FALSE(stored(TRegView::View32, file.path()).present);
  // Must find nothing in its own view and leave the 64-bit count alone; the release from the
  // 64-bit view then still gets the last use.
  EXPECT_FALSE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View32, file.path()));
  EXPECT_TRUE(stored(TRegView::View64, file.path()).present);
  EXPECT_TRUE(ReleaseSharedFileUse(RealSystemApi().registry, TRegView::View64, file.path()));
  EXPECT_FALSE(stored(TRegView::View64, file.path()).present);
}
