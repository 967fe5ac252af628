// Cutting the languages section out of a language file for a package.
#include "host/lecture/language_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host/fake_host.h"

namespace {

// Held as std::string so that the cases and expected results can be put together with + and cut
// with substr.
const std::string kLanguages(kLanguagesMarker);
const std::string kPlayer(kPlayerTextMarker);

// What the cut must be: the text without the languages marker and what
// follows it up to the next player-text marker, markers only before a NUL.
std::string Reference(const std::string& text) {
  // Both markers have to end at or before the first NUL. In the case that begins with "x" and a
  // NUL, searchable is 1 and the languages marker starts at 2, so the text comes back unchanged.
  size_t searchable = text.find('\0');
  if (searchable == std::string::npos) searchable = text.size();
  size_t languages = text.find(kLanguages);
  if (languages == std::string::npos || languages + kLanguages.size() > searchable) return text;
  // The search starts behind the languages marker, so an earlier player-text marker does not end
  // the section: a, player, b, languages, c, player, d becomes a, player, b, player, d.
  size_t player = text.find(kPlayer, languages + kLanguages.size());
  if (player == std::string::npos || player + kPlayer.size() > searchable)
    return text.substr(0, languages);
  return text.substr(0, languages) + text.substr(player);
}

// The first test picks cases by index, so new ones belong at the end. Strings with a NUL inside
// are given their length, because the constructor from a plain literal would stop at the NUL.
const std::string kCases[] = {
    "head\r\n" + kLanguages + "\r\nEnglish\r\nDeutsch\r\n" + kPlayer + "\r\nplay=Play\r\n",
    "no markers at all",
    "",
    kLanguages + kPlayer,
    kLanguages + "only languages",
    "a" + kPlayer + "b" + kLanguages + "c" + kPlayer + "d",
    "//---" + kLanguages.substr(0, 20) + "//" + kLanguages + "x//---" + kPlayer + "y",
    std::string("x\0", 2) + kLanguages + "y" + kPlayer,
    kLanguages + std::string("y\0z", 3) + kPlayer + "w",
    kLanguages.substr(0, kLanguages.size() - 1),
    "\xE9\xFF" + kLanguages + "\x80" + kPlayer + "\xC3\xA9",
};

}  // namespace

TEST(LanguageTexts, CutsTheLanguagesSection) {
  EXPECT_EQ(CutLanguageText(kCases[0]), "head\r\n" + kPlayer + "\r\nplay=Play\r\n");
  EXPECT_EQ(CutLanguageText(kCases[1]), kCases[1]);
  EXPECT_EQ(CutLanguageText(kCases[3]), kPlayer);
  EXPECT_EQ(CutLanguageText(kCases[4]), "");
  EXPECT_EQ(CutLanguageText(kCases[5]), "a" + kPlayer + "b" + kPlayer + "d");
  for (const std::string& text : kCases) EXPECT_EQ(CutLanguageText(text), Reference(text));
}

// Each marker gets divided at each of its positions, and splits 0 and text.size() make one of the
// two reads empty. The result must not depend on where a read ends.
TEST(LanguageTexts, SameCutForEverySplitIntoTwoReads) {
  for (const std::string& text : kCases)
    for (size_t split = 0; split <= text.size(); ++split) {
      std::string cut;
      LanguageTextCutter cutter([&](std::string_view b) {
        cut.append(b);
        return true;
      });
      cutter.Feed(std::string_view(text).substr(0, split));
      cutter.Feed(std::string_view(text).substr(split));
      // A text may end in an incomplete marker, like the case lacking its last character. Those
      // bytes belong to the cut, so the comparison waits until Finish has told the cutter that
      // nothing more follows.
      cutter.Finish();
      ASSERT_EQ(cut, Reference(text)) << "split " << split << " of " << text;
    }
}

class Merge : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so folder has to stay above source,
  // which is built from it.
  const std::string folder = "C:\\Program Files\\Tesvel";
  const std::string source = folder + "\\Lecture\\Language\\English.txt";
  const std::string target = "C:\\Pkg\\Common\\Language.txt";
  FakeMovie movie;
  FakeSystem system;
  void Run(const std::string& language = "English") {
    movie.variables["language"] = language;
    MergeLanguageTexts(movie, system, folder, target);
  }
};

TEST_F(Merge, WritesTheCutOfTheCurrentLanguagesFile) {
  system.files[source] = kCases[0];
  Run();
  EXPECT_EQ(system.files[target], "head\r\n" + kPlayer + "\r\nplay=Play\r\n");
  EXPECT_TRUE(movie.set.empty());
  // Source and target are the two files; a third would be a leftover of the writing.
  EXPECT_EQ(system.files.size(), 2u);
}

TEST_F(Merge, FilesBeyond64KiBAreCutWhole) {
  // Each part alone is longer than 65536 bytes, so the languages marker starts at 70000 and the
  // player-text marker lies beyond 160000.
  std::string before(70000, 'b'), languages(90000, 'l'), player(100000, 'p');
  system.files[source] = before + kLanguages + languages + kPlayer + player;
  Run();
  EXPECT_EQ(system.files[target], before + kPlayer + player);
}

TEST_F(Merge, VietnameseAndMissingFilesWriteNothing) {
  system.files[target] = "left from before";
  // This file exists, so it is the language itself that stops the merge here, while Klingon stops
  // it by having no file.
  system.files[folder + "\\Lecture\\Language\\Vietnamese.txt"] = "x";
  Run("Vietnamese");
  Run("Klingon");
  EXPECT_EQ(system.files[target], "left from before");
  EXPECT_EQ(system.files.size(), 2u);
}

TEST_F(Merge, FailuresLeaveTheTargetAsItWas) {
  // Without a marker the whole 200000 bytes would be written, so the limit of 65536 below is hit
  // partway through.
  std::string text(200000, 't');
  for (int fault = 0; fault < 4; ++fault) {
    system.files = {{source, text}, {target, "old"}};
    system.faults = {};
    if (fault == 0) system.faults.failRead = true;
    if (fault == 1) system.faults.failWriteAfter = 65536;
    if (fault == 2) system.faults.failRename = true;
    // Written in place, where the package folder takes no new file: the
    // read error comes after the first part was written over the old text.
    if (fault == 3) system.faults.refuseNewIn = "C:\\Pkg\\Common\\", system.faults.failReadOf = source;
    Run();
    EXPECT_EQ(system.files[target], "old") << fault;
    EXPECT_EQ(system.files.size(), 2u) << fault;
  }
}
