// The keyboard shortcuts and the icon that Tesvel.exe carries as resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"

namespace {

// Checks the resources of the built program without running it: the file is mapped as data before
// each test and freed afterwards, and both tests look resources up through that one module handle.
// The shortcut test turns the built table and the expected list into sorted tuples, so their order
// does not matter, but a missing, extra or doubled entry fails.
struct Shortcut {
  const char* keys;
  BYTE flags;  // beyond FVIRTKEY
  WORD key;
  WORD command;
};

// Every shortcut is a virtual key without Shift; 32774 has no key at all.
const Shortcut kShortcuts[] = {
    {"F5", 0, VK_F5, 32771},          {"F6", 0, VK_F6, 32772},
    {"Delete", 0, VK_DELETE, 32773},  {"F8", 0, VK_F8, 32775},
    {"F9", 0, VK_F9, 32776},          {"Enter", 0, VK_RETURN, 32777},
    {"Esc", 0, VK_ESCAPE, 32778},     {"Alt+Up", FALT, VK_UP, 32779},
    {"Alt+Down", FALT, VK_DOWN, 32780}, {"F4", 0, VK_F4, 32781},
    {"Ctrl+N", FCONTROL, 'N', 57600}, {"F2", 0, VK_F2, 57600},
    {"Ctrl+O", FCONTROL, 'O', 57601}, {"F3", 0, VK_F3, 57601},
    {"Ctrl+S", FCONTROL, 'S', 57603}, {"Ctrl+C", FCONTROL, 'C', 57634},
    {"Ctrl+X", FCONTROL, 'X', 57635}, {"Ctrl+V", FCONTROL, 'V', 57637},
    {"Ctrl+A", FCONTROL, 'A', 57642}, {"Ctrl+Z", FCONTROL, 'Z', 57643},
    {"Ctrl+Y", FCONTROL, 'Y', 57644}, {"F1", 0, VK_F1, 57668},
};

class TesvelResources : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = LoadLibraryExA(BuiltTesvelExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A fatal failure here skips the test body but not TearDown, which is why TearDown tests the
    // handle for null.
    ASSERT_NE(program_, nullptr);
  }
  void TearDown() override {
    if (program_ != nullptr) FreeLibrary(program_);
  }
  HMODULE program_ = nullptr;
};

TEST_F(TesvelResources, ShortcutTableHasEveryKeyAndNothingElse) {
  HACCEL table = LoadAcceleratorsA(program_, MAKEINTRESOURCEA(130));
  ASSERT_NE(table, nullptr) << "no accelerator table 130";
  // With a null buffer the call only counts the entries; the second call fills a vector of that
  // size.
  int count = CopyAcceleratorTableA(table, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<size_t>(count));
  CopyAcceleratorTableA(table, entries.data(), count);
  DestroyAcceleratorTable(table);

  using Entry = std::tuple<BYTE, WORD, WORD>;
  std::vector<Entry> built, wanted;
  // In a resource, bit 0x80 marks the table's last entry and says nothing about the key, so it is
  // masked out. Ctrl+N then compares as FVIRTKEY | FCONTROL, 1 + 8 = 9.
  for (const ACCEL& entry : entries) built.emplace_back(entry.fVirt & ~0x80, entry.key, entry.cmd);
  for (const Shortcut& shortcut : kShortcuts)
    wanted.emplace_back(static_cast<BYTE>(FVIRTKEY | shortcut.flags), shortcut.key, shortcut.command);
  std::sort(built.begin(), built.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(built, wanted);
}

TEST_F(TesvelResources, ProgramIconInBothSizes) {
  for (int size : {16, 32}) {
    HICON icon = static_cast<HICON>(LoadImageA(program_, MAKEINTRESOURCEA(128), IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    if (icon != nullptr) DestroyIcon(icon);
  }
}

}  // namespace
