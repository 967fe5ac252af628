// Slices and disks: slice names, slice header checks, chunks that cross
// slices, the search in the last disk folder, beside the source folder and in
// "..\DISKn", the new-disk prompt when a slice cannot be found and its log
// line, and a slice the writer never finished.
#include <gtest/gtest.h>

#include <filesystem>

#include "extract_test_support.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/real_system_api.h"

using namespace extract_test;

namespace {

// Most tests here write files as chunks cut into small slices, then damage, move or remove slices
// or alter the stored locations, and run a TFileExtractor over the result. They judge it by the
// extracted contents, the raised error or the path FindSliceFile gives. LastDiskFolder outlives
// the extractors that use it, so the fixture empties it around each test; otherwise a folder found
// in one test would be searched in the next.
class ExtractSlices : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    LastDiskFolder().clear();
  }
  void TearDown() override { LastDiskFolder().clear(); }

  // LZMA data spread over several slices of 3000 bytes.
  FileSet WriteSpanned(Layout& layout, int32_t slicesPerDisk = 1) {
    // The caller's layout is changed too, so that a later SettingsFor call with it sees the slice
    // layout the writer used.
    layout.sliceSize = 3000;
    layout.slicesPerDisk = slicesPerDisk;
    FileSet set = WriteFileSet(scratch.path(), layout);
    // Tests reach as far as slice index 4, and the swap of slices 1 and 2 needs both to be full,
    // so neither may be the last.
    EXPECT_GE(set.sliceCount, 5u);
    return set;
  }

  // Every file of the set extracted in stored order.
  void ExtractAll(TFileExtractor& extractor, const FileSet& set) {
    for (size_t i = 0; i < set.locations.size(); i++) {
      EXPECT_EQ(Extract(extractor, set.locations[i], scratch.file("out")), set.contents[i]) << "file " << i;
    }
  }

  std::string CorruptionOf(const FileSet& set, const Layout& layout) {
    // A new extractor per call carries no open slice or decoder state over from the variant
    // before. Contents are not compared, as only the raised text matters.
    TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(layout.password);
    return RaisedText([&] {
      for (const auto& location : set.locations) Extract(extractor, location, scratch.file("out"));
    });
  }

  static void Move(const std::string& from, const std::string& to) { std::filesystem::rename(from, to); }

  ScratchDir scratch;
};

TEST(SliceNames, FollowDiskAndLetter) {
  struct Case {
    uint32_t index;
    int32_t perDisk;
    const char* name;
  };
  // The index counts from 0 and the disk from 1: index 4 with 3 per disk gives disk 4 / 3 + 1 = 2
  // and letter 4 % 3 = 1, hence "2b". With one slice per disk there is no letter.
  const Case cases[] = {{0, 1, "setup-1.bin"},  {1, 1, "setup-2.bin"},  {0, 2, "setup-1a.bin"},
                        {1, 2, "setup-1b.bin"}, {2, 2, "setup-2a.bin"}, {4, 3, "setup-2b.bin"}};
  for (const auto& c : cases) EXPECT_EQ(SliceFileName("setup", c.index, c.perDisk), c.name);
  // Only the last extension goes; a dot within the name stays.
  EXPECT_EQ(SliceBaseName("C:\\dist\\my.setup.exe"), "my.setup");
  EXPECT_EQ(SliceBaseName("setup"), "setup");
}

TEST_F(ExtractSlices, ChunkCrossingSlicesIsReadAcrossThem) {
  Layout layout;
  // With a password, decryption too has to carry on over a slice boundary.
  layout.password = u"pw";
  const FileSet set = WriteSpanned(layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  extractor.SetCryptKey(layout.password);
  ExtractAll(extractor, set);
}

TEST_F(ExtractSlices, DamagedSliceHeaderIsCorrupt) {
  struct Damage {
    const char* what;
    void (*apply)(std::string&);
  };
  // The first two leave the header alone and change the file's length, which then disagrees with
  // the size the header states. The next two flip one header bit each, and the last ends the file
  // after 10 bytes, inside the header.
  const Damage damages[] = {
      {"one byte longer", [](std::string& s) { s += 'x'; }},
      {"one byte shorter", [](std::string& s) { s.pop_back(); }},
      {"identifier", [](std::string& s) { s[3] ^= 0x20; }},
      {"size field", [](std::string& s) { s[9] ^= 1; }},
      {"header cut short", [](std::string& s) { s.resize(10); }},
  };
  Layout layout;
  const FileSet set = WriteSpanned(layout);
  // Slice 0 stays good, so the damage is met only when reading moves on to the next slice.
  const std::string second = SliceFile(set, 1);
  const std::string good = ReadWholeFile(second);
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    d.apply(bad);
    WriteWholeFile(second, bad);
    EXPECT_EQ(CorruptionOf(set, layout), CorruptedText());
  }
}

TEST_F(ExtractSlices, SwappedSlicesAreCorrupt) {
  Layout layout;
  const FileSet set = WriteSpanned(layout);
  // Slices 1 and 2 are both full, so their headers are the same.
  Move(SliceFile(set, 1), scratch.file("keep"));
  // A rename onto an existing file can replace it, so slice 1 is parked under another name before
  // slice 2 takes its place.
  Move(SliceFile(set, 2), SliceFile(set, 1));
  Move(scratch.file("keep"), SliceFile(set, 2));
  // With equal headers the slice check passes, so the error has to come from chunk data read in
  // the wrong order.
  EXPECT_EQ(CorruptionOf(set, layout), CorruptedText());
}

TEST_F(ExtractSlices, ChunkNeedingMoreThanLastSliceIsCorrupt) {
  Layout layout;
  FileSet set = WriteSpanned(layout);
  for (auto& location : set.locations) {
    // The slices stay whole, but the location now ends one slice before the chunk's data does. A
    // chunk within one slice is left alone, as its LastSlice would fall below FirstSlice.
    if (location.LastSlice > location.FirstSlice) location.LastSlice--;
  }
  EXPECT_EQ(CorruptionOf(set, layout), CorruptedText());
}

TEST_F(ExtractSlices, OneFileSetupHasNoSecondSlice) {
  Layout layout;
  layout.oneFile = true;
  FileSet set = WriteFileSet(scratch.path(), layout);
  set.locations.back().LastSlice = 1;
  // The setup program cut short: the chunk would have to go on elsewhere.
  const std::string program = ReadWholeFile(set.setupProgram);
  WriteWholeFile(set.setupProgram, program.substr(0, program.size() - 10));
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { Extract(extractor, set.locations.back(), scratch.file("out")); }), CorruptedText());
  // Now the chunk even starts in a slice that a one-file setup cannot have. The error must be the
  // corrupt text, not the EAbort that a missing disk gives.
  set.locations.back().FirstSlice = 1;
  EXPECT_EQ(RaisedText([&] { Extract(extractor, set.locations.back(), scratch.file("out")); }), CorruptedText());
}

TEST_F(ExtractSlices, FailureMakesTheNextSeekStartTheChunkAfresh) {
  Layout layout;
  const FileSet set = WriteSpanned(layout);
  const std::string third = SliceFile(set, 2);
  const std::string good = ReadWholeFile(third);
  std::string bad = good;
  // This byte lies in the slice's data, so the slice still opens and the failure comes in the
  // middle of a chunk.
  bad[1000] ^= 0x55;
  WriteWholeFile(third, bad);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { ExtractAll(extractor, set); }), CorruptedText());
  // The damaged slice may still be open in the extractor: write the repair in
  // place through a file that shares it.
  {
    TFile repair(RealSystemFiles(), third, FileCreateDisposition::OpenExisting, FileAccess::ReadWrite,
                 FileSharing::ReadWrite);
    // The length is unchanged, so the size in the slice header still holds.
    repair.WriteBuffer(good.data(), uint32_t(good.size()));
  }
  // The same extractor goes back to the first file; decoder state kept from the failure would
  // spoil the contents here.
  ExtractAll(extractor, set);
}

TEST_F(ExtractSlices, MissingSliceIsAskedForAndItsFolderSearchedFirstAfterwards) {
  Layout layout;
  const FileSet set = WriteSpanned(layout);
  ScratchDir elsewhere;
  // Slice 0 stays in the source folder, so the first request is for slice 1, which is disk 2 at
  // one slice per disk.
  for (uint32_t i = 1; i < set.sliceCount; i++) {
    Move(SliceFile(set, i), AddPathSeparator(elsewhere.path()) + SliceFileName("setup", i, 1));
  }
  std::vector<std::string> asked;
  TFileExtractorSettings settings = SettingsFor(set, layout);
  settings.NewDiskPrompt = [&](int disk, const std::string& fileName, const std::string& suggestedDir) {
    asked.push_back(std::to_string(disk) + " " + fileName);
    EXPECT_EQ(suggestedDir, set.dir);
    return std::optional<std::string>(elsewhere.path());
  };
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  ExtractAll(extractor, set);
  // One request serves all later slices: the answer becomes the last disk folder, and the others
  // are found there without asking.
  EXPECT_EQ(asked, std::vector<std::string>{"2 setup-2.bin"});
  EXPECT_EQ(LastDiskFolder(), elsewhere.path());
}

TEST_F(ExtractSlices, CancelledOrUnansweredDiskRequestAborts) {
  Layout layout;
  const FileSet set = WriteSpanned(layout);
  std::filesystem::remove(SliceFile(set, 1));
  TFileExtractorSettings settings = SettingsFor(set, layout);
  int asked = 0;
  settings.NewDiskPrompt = [&](int, const std::string&, const std::string&) {
    asked++;
    return std::optional<std::string>();
  };
  {
    TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
    EXPECT_THROW(ExtractAll(extractor, set), EAbort);
  }
  EXPECT_EQ(asked, 1);
  // A cancelled request must not leave a folder behind for later searches.
  EXPECT_TRUE(LastDiskFolder().empty());
  TFileExtractor silent(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_THROW(ExtractAll(silent, set), EAbort);
}

TEST_F(ExtractSlices, DiskFoldersBesideTheSourceFolderAreSearched) {
  Layout layout;
  const FileSet set = WriteSpanned(layout, 3);
  const std::string sep(1, PathSeparator());
  for (uint32_t i = 0; i < set.sliceCount; i++) {
    // At three slices per disk, slices 0 to 2 go to DISK1 and 3 to 5 to DISK2.
    const std::string disk = scratch.path() + sep + "DISK" + std::to_string(i / 3 + 1);
    std::filesystem::create_directories(disk);
    Move(SliceFile(set, i, 3), disk + sep + SliceFileName("setup", i, 3));
  }
  TFileExtractorSettings settings = SettingsFor(set, layout);
  settings.SourceDir = scratch.path() + sep + "DISK1";
  settings.NewDiskPrompt = [](int, const std::string& fileName, const std::string&) -> std::optional<std::string> {
    ADD_FAILURE() << "asked for " << fileName;
    return std::nullopt;
  };
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(extractor.FindSliceFile(4),
            ExpandFileName(settings.SourceDir + sep + ".." + sep + "DISK2" + sep + "setup-2b.bin"));
  ExtractAll(extractor, set);
}

TEST_F(ExtractSlices, DiskFoldersBesideTheLastDiskFolderComeBeforeTheSourceFolder) {
  Layout layout;
  const FileSet set = WriteSpanned(layout, 3);
  const std::string sep(1, PathSeparator());
  ScratchDir media;
  std::filesystem::create_directories(media.path() + sep + "DISK2");
  const std::string moved = media.path() + sep + "DISK2" + sep + "setup-2b.bin";
  Move(SliceFile(set, 4, 3), moved);
  LastDiskFolder() = media.path() + sep + "DISK1";
  // On POSIX systems a path through this folder and ".." resolves only if the folder exists.
  std::filesystem::create_directories(LastDiskFolder());
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(extractor.FindSliceFile(4),
            ExpandFileName(LastDiskFolder() + sep + ".." + sep + "DISK2" + sep + "setup-2b.bin"));
  // The last disk folder itself wins over the source folder.
  WriteWholeFile(LastDiskFolder() + sep + "setup-1a.bin", "");
  // The file found is empty, which shows that the search goes by name and leaves the header check
  // to the opening of the slice.
  EXPECT_EQ(extractor.FindSliceFile(0), LastDiskFolder() + sep + "setup-1a.bin");
}

TEST_F(ExtractSlices, UnfinishedSliceIsRejectedByTheReader) {
  Layout layout;
  layout.method = kCompressStored;
  layout.compressed = false;
  FileSet set;
  set.dir = scratch.path();
  set.setupProgram = scratch.file("setup.exe");
  {
    TSliceWriter slices(scratch.path(), "setup", 1, 0);
    TChunkWriter writer(slices, {});
    writer.BeginChunk(false, false);
    // The file has no bytes, so no file data can be at fault and the slice header is what must be
    // rejected.
    writer.AddFile([](void*, uint32_t) { return 0u; });
    writer.EndChunk();
    set.locations = writer.Locations();
    // No Finish: the header keeps a size of 0.
  }
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { Extract(extractor, set.locations[0], scratch.file("out")); }), CorruptedText());
}

TEST_F(ExtractSlices, AskingForADiskIsLogged) {
  Layout layout;
  layout.sliceSize = 3000;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  std::filesystem::remove(SliceFile(set, 2));
  std::vector<std::string> lines;
  // The sink holds a reference to the local list, so it has to be taken out again before the test
  // returns.
  SetLogDebuggerSink([&](std::string_view line) { lines.emplace_back(line); });
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  // No prompt is set here, so the request ends in EAbort, yet its log line must have been written
  // by then.
  EXPECT_THROW(for (const auto& location : set.locations) Extract(extractor, location, scratch.file("out")), EAbort);
  SetLogDebuggerSink({});
  EXPECT_EQ(lines, std::vector<std::string>{"Asking user for new disk containing \"setup-3.bin\"."});
}

}  // namespace
