// The command names, their order and exact matching; shortcut texts; which
// dropped files count as lectures or media.
#include "host/bridge/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CommandTable, NamesInComparisonOrder) {
  const std::vector<std::string> expected = {
      "Open", "Save", "Save As", "Quit", "Pack", "Help", "Open File", "Select Dir",
      "Set Title", "Set Style", "Set State", "Edit File", "View Mode", "Enable Drop",
      "Get Clipboard", "Set Clipboard", "Retrieve", "Cleanup", "Convert FLV",
      "Convert JPG", "Cancel Convert", "Copy File", "Read File", "Open Read File",
      "trace", "log", "bug"};
  std::vector<std::string> names;
  for (const CommandEntry& entry : CommandTable()) {
    names.emplace_back(entry.name);
    EXPECT_EQ(FindCommand(entry.name), &entry) << entry.name;
    EXPECT_NE(entry.run, nullptr) << entry.name;
  }
  EXPECT_EQ(names, expected);
}

TEST(CommandTable, MatchesWholeNameExactly) {
  const std::string withNul("Save\0", 5);
  const std::string_view misses[] = {"open", "SAVE", "Save ", " Save", "Sav", "Save as",
                                     "Trace", "LOG", "", "Set  Title", withNul};
  for (std::string_view name : misses) EXPECT_FALSE(FindCommand(name)) << name;
  ASSERT_NE(FindCommand("Save As"), nullptr);
  EXPECT_EQ(FindCommand("Save As")->name, "Save As");
  ASSERT_NE(FindCommand("Open Read File"), nullptr);
  EXPECT_EQ(FindCommand("Open Read File")->name, "Open Read File");
}

TEST(CommandTable, PressTextsByMenuId) {
  const std::pair<int, std::string_view> cases[] = {
      {32771, "Press Add"}, {32774, "Press Cover"}, {32777, "Press Enter"},
      {32778, "Press Esc"}, {32780, "Press MoveDn"}, {32781, "Press Pack"},
      {57600, "Press New"}, {57602, ""}, {57603, "Press Save"}, {57637, "Press Paste"},
      {57668, "Press Help"}, {32770, ""}, {32782, ""}, {1, ""}};
  for (const auto& [id, text] : cases) EXPECT_EQ(PressText(id), text) << id;
}

TEST(CommandTable, DroppedFileKinds) {
  const std::pair<std::string_view, DroppedFileKind> cases[] = {
      {"C:\\a\\LESSON.XVL", DroppedFileKind::kLecture},
      {"C:\\a\\lesson.xvl", DroppedFileKind::kLecture},
      {"C:\\a\\b.jpeg", DroppedFileKind::kMedia},
      {"C:\\a\\b.3GP", DroppedFileKind::kMedia},
      {"C:\\a\\b.Emf", DroppedFileKind::kMedia},
      {"C:\\a\\b.dat", DroppedFileKind::kMedia},
      {"C:\\a\\notes.txt", DroppedFileKind::kIgnored},
      {"C:\\a\\b.xvl.bak", DroppedFileKind::kIgnored},
      {"C:\\a.xvl\\noextension", DroppedFileKind::kIgnored},
      {"C:\\a\\xvl", DroppedFileKind::kIgnored},
      {"C:\\a\\b.", DroppedFileKind::kIgnored},
      {"C:\\a\\b.jpgx", DroppedFileKind::kIgnored},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(ClassifyDroppedFile(path), kind) << path;
}
