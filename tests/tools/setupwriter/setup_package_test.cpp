// The setup package writer, read back by the engine's reader and extractor:
// every layout, method, chunking and encryption; files with the same contents
// stored once; executables through the call filter; progress; options that
// cannot make a setup; a missing source named.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "setup/data/setup_password.h"
#include "setup/foundation/errors.h"
#include "tests/tools/setupwriter/setup_package_test_support.h"

using namespace package_test;

// Found by the test framework where the type is declared.
void PrintTo(TPackageLayout layout, std::ostream* os) { *os << (layout == TPackageLayout::OneFile ? "one file" : "separate"); }

namespace {

// `name` is printed in failures and also becomes part of the generated test name, so it must be
// unique and hold only letters, digits or underscores.
struct MethodCase {
  const char* name;
  int method;
};
// Has to stand in the type's own namespace, where the framework's lookup finds it; otherwise a
// failure shows the parameter as raw bytes.
void PrintTo(const MethodCase& m, std::ostream* os) { *os << m.name; }

// Combined with both layouts below, so four methods give eight tests, and a method added here gets
// its two without other changes.
const MethodCase kMethods[] = {{"stored", kCompressStored}, {"zlib", kCompressZlib}, {"bzip2", kCompressBzip2},
                               {"lzma", kCompressLzma}};

// One test for each layout and method, each solid and per file, plain and
// encrypted.
class SetupPackageRoundTrip : public ::testing::TestWithParam<std::tuple<TPackageLayout, MethodCase>> {};

// Each parameter is written four times: solid and per file, each plain and encrypted. Everything
// checked comes from the setup as read back, not from the data handed to the writer.
TEST_P(SetupPackageRoundTrip, ThroughTheEnginesReaderAndExtractor) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  const auto [layout, m] = GetParam();
  for (const bool solid : {true, false}) {
    for (const bool encrypted : {false, true}) {
      SCOPED_TRACE(std::string(solid ? "solid" : "per file") + (encrypted ? ", encrypted" : ""));
      const std::string out = dir.file("out");
      // The folder is shared by the four rounds. Clearing it keeps the file checks at the end from
      // finding slices of an earlier round.
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      TPackageOptions o = Options(out, layout, m.method);
      o.Solid = solid;
      // Letters outside ASCII show that the password goes through as UTF-16 on both the writing
      // and the reading side.
      if (encrypted) o.Password = u"p\u00E4ssw\u00F6rt";
      // Slices belong to this layout alone; with OneFile a slice size is refused, as a test below
      // checks. Stored, the sources come to 463890 bytes, which needs more than seven slices of
      // 60000, so files run across slice ends.
      if (layout == TPackageLayout::Separate) {
        // Spanning slices, two to a disk.
        o.SliceSize = 60000;
        // More than one slice per disk adds a letter to the names: setup-1a.bin and setup-1b.bin
        // are disk 1.
        o.SlicesPerDisk = 2;
      }
      WriteSetupPackage(package.data, package.files, o);
      const WrittenSetup w = ReadWritten(o);
      EXPECT_EQ(w.data.Header.CompressMethod, m.method);
      EXPECT_EQ(w.data.Header.Options.Has(TSetupHeaderOption::EncryptionUsed), encrypted);
      EXPECT_EQ(w.data.Header.Options.Has(TSetupHeaderOption::PasswordRequired), encrypted);
      if (encrypted) {
        EXPECT_TRUE(TestSetupPassword(w.data.Header, *o.Password));
      }
      // Options always offers both modules, so this checks that the writer carries one only where
      // it is needed: the decompressor for zlib and bzip2, not for stored or LZMA data.
      EXPECT_EQ(!w.data.DecompressorModule.empty(), m.method == kCompressZlib || m.method == kCompressBzip2);
      EXPECT_EQ(!w.data.DecryptionModule.empty(), encrypted);
      ASSERT_EQ(w.data.Files.size(), package.sources.size());
      // A plain setup has no password set, so the extractor gets an empty one.
      const std::vector<std::string> contents = ExtractAll(w, dir.file("extracted"), o.Password.value_or(u""));
      for (size_t i = 0; i < contents.size(); i++) {
        EXPECT_EQ(contents[i], package.sources[i].contents) << package.sources[i].name;
        // Entries reach their location by index, as several may share one. The time stamp belongs
        // to the location, which is why the older readme must still show its own here.
        const TSetupFileLocationEntry& location = w.data.FileLocations[size_t(w.data.Files[i].LocationEntry)];
        EXPECT_EQ(location.TimeStamp, package.sources[i].timeStamp);
        EXPECT_EQ(location.Flags.Has(TSetupFileLocationFlag::ChunkCompressed), m.method != kCompressStored);
        EXPECT_EQ(location.Flags.Has(TSetupFileLocationFlag::ChunkEncrypted), encrypted);
      }
      // The chunks: one, or one for each stored file.
      std::set<std::pair<uint32_t, uint32_t>> chunks;
      // An offset counts within its slice and can occur again in another, so a chunk is identified
      // by its first slice together with its offset.
      for (const auto& location : w.data.FileLocations) chunks.insert({location.FirstSlice, location.StartOffset});
      // Per file means per distinct contents: the seven sources hold five, and the copy and the
      // older readme add no chunk.
      EXPECT_EQ(chunks.size(), solid ? 1u : 5u);
      if (layout == TPackageLayout::Separate) {
        EXPECT_TRUE(std::filesystem::exists(AddPathSeparator(out) + "setup-1a.bin"));
        EXPECT_TRUE(std::filesystem::exists(AddPathSeparator(out) + "setup-1b.bin"));
        EXPECT_FALSE(std::filesystem::exists(AddPathSeparator(out) + "setup.exe")) << "no engine was given";
      }
    }
  }
}

// Runs the round trip for every pair of layout and method.
INSTANTIATE_TEST_SUITE_P(
    LayoutsAndMethods, SetupPackageRoundTrip,
    ::testing::Combine(::testing::Values(TPackageLayout::OneFile, TPackageLayout::Separate), ::testing::ValuesIn(kMethods)),
    [](const auto& info) {
      // Gives names such as OneFile_lzma. The framework accepts only letters, digits and
      // underscores here, so the "one file" text that PrintTo writes cannot be used.
      return std::string(std::get<0>(info.param) == TPackageLayout::OneFile ? "OneFile" : "Separate") + "_" +
             std::get<1>(info.param).name;
    });

// Sources are referred to by their index in DefaultSources: 0 readme, 1 data, 2 empty, 3 program,
// 4 copy, 5 other, 6 older readme. Stored without a password, the sizes in the setup can be worked
// out exactly from the sources.
TEST(SetupPackage, IdenticalFilesAreStoredOnceAndSameSizedOthersApart) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  TPackageOptions o = Options(dir.path(), TPackageLayout::Separate, kCompressStored);
  WriteSetupPackage(package.data, package.files, o);
  const WrittenSetup w = ReadWritten(o);
  const auto& files = w.data.Files;
  const auto& locations = w.data.FileLocations;
  // readme, data, empty, program, other, and the older readme's own location.
  EXPECT_EQ(locations.size(), 6u);
  EXPECT_EQ(files[4].LocationEntry, files[0].LocationEntry) << "the copy shares the readme's location";
  EXPECT_NE(files[5].LocationEntry, files[1].LocationEntry) << "same size, other bytes";
  // The older readme: its own time stamp, the readme's data.
  const auto& readme = locations[size_t(files[0].LocationEntry)];
  // A location holds one time stamp, so the same text with another time needs a second location,
  // though not a second copy of the data.
  const auto& older = locations[size_t(files[6].LocationEntry)];
  EXPECT_NE(files[6].LocationEntry, files[0].LocationEntry);
  EXPECT_EQ(older.TimeStamp, 0x01D8000000000000ull);
  EXPECT_EQ(older.StartOffset, readme.StartOffset);
  EXPECT_EQ(older.ChunkSuboffset, readme.ChunkSuboffset);
  EXPECT_EQ(older.FileSize, readme.FileSize);
  // Stored, the chunk holds each distinct contents once.
  uint64_t distinct = 0;
  // Leaves out 4 and 6, which repeat the readme's text: 73890 + 150000 + 0 + 90000 + 150000 =
  // 463890 bytes.
  for (size_t i : {0, 1, 2, 3, 5}) distinct += package.sources[i].contents.size();
  EXPECT_EQ(readme.ChunkCompressedSize, distinct);
  // Nothing else is in the slice: without a password no salt follows the chunk identifier.
  EXPECT_EQ(std::filesystem::file_size(dir.file("setup-1.bin")), kSliceHeaderSize + kChunkIdentifierSize + distinct);
}

// Both files hold the same bytes and differ only in the filter setting, so any difference in what
// is stored comes from the filter.
TEST(SetupPackage, TheCallFilterRoundTripsExecutablesAndChangesWhatIsStored) {
  ScratchDir dir;
  const std::string code = CallCode(70000);
  const Package package = MakePackage(dir.file("tree"), {{"a.exe", code, true}, {"b.dll", code, false}});
  TPackageOptions o = Options(dir.path(), TPackageLayout::Separate, kCompressStored);
  WriteSetupPackage(package.data, package.files, o);
  const WrittenSetup w = ReadWritten(o);
  ASSERT_EQ(w.data.FileLocations.size(), 2u) << "filtered and plain data are stored apart";
  // Found through the file entries, so the test does not depend on the order in which the writer
  // stores the two.
  const auto& filtered = w.data.FileLocations[size_t(w.data.Files[0].LocationEntry)];
  const auto& plain = w.data.FileLocations[size_t(w.data.Files[1].LocationEntry)];
  EXPECT_TRUE(filtered.Flags.Has(TSetupFileLocationFlag::CallInstructionOptimized));
  EXPECT_FALSE(plain.Flags.Has(TSetupFileLocationFlag::CallInstructionOptimized));
  const std::string slice = ReadWholeFile(dir.file("setup-1.bin"));
  // ChunkSuboffset counts from the chunk's data, which starts after the slice header and the chunk
  // identifier. Both files are in this one chunk, as chunking is left at its default.
  const size_t data = kSliceHeaderSize + kChunkIdentifierSize;
  // The round trip alone would also pass if the filter did nothing, so the stored bytes must
  // differ from the source. The filter keeps the length, so the same number of bytes is compared.
  EXPECT_NE(slice.substr(data + filtered.ChunkSuboffset, code.size()), code);
  EXPECT_EQ(slice.substr(data + plain.ChunkSuboffset, code.size()), code);
  const std::vector<std::string> contents = ExtractAll(w, dir.file("extracted"));
  EXPECT_EQ(contents[0], code);
  EXPECT_EQ(contents[1], code);
}

// Compresses with zlib so that source bytes and written bytes differ: the counts must follow the
// source bytes of the distinct contents, not the size of the output.
TEST(SetupPackage, ProgressCountsEveryStoredByteOnceUpToTheTotal) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  TPackageOptions o = Options(dir.path(), TPackageLayout::Separate, kCompressZlib);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  o.Progress = [&](uint64_t done, uint64_t total) { calls.emplace_back(done, total); };
  WriteSetupPackage(package.data, package.files, o);
  uint64_t distinct = 0;
  for (size_t i : {0, 1, 2, 3, 5}) distinct += package.sources[i].contents.size();
  // Fatal, because `calls.back()` below needs at least one call.
  ASSERT_FALSE(calls.empty());
  // At least every 64 KB, rising, ending at the total.
  EXPECT_GE(calls.size(), distinct / 65536);
  // The total must be right from the first call on, and `done` must rise strictly, so even the
  // empty file may not cause a call that repeats the last value.
  for (size_t i = 0; i < calls.size(); i++) {
    EXPECT_EQ(calls[i].second, distinct);
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, distinct);
}

// Each case starts from options that work and spoils one thing, so the refusal can only come from
// that change.
TEST(SetupPackage, OptionsThatCannotMakeASetupAreRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  // The base is OneFile with LZMA. A loader and an engine are therefore required, and the
  // decompressor case has to switch to bzip2 first, since LZMA needs no module. Lambdas without
  // captures convert to the plain function pointer.
  const struct {
    const char* what;
    void (*change)(TPackageOptions&);
  } cases[] = {
      {"no loader", [](TPackageOptions& o) { o.LoaderPath.clear(); }},
      {"no engine", [](TPackageOptions& o) { o.EnginePath.clear(); }},
      {"slices of one file", [](TPackageOptions& o) { o.SliceSize = 100000; }},
      {"no decompressor module", [](TPackageOptions& o) { o.CompressMethod = kCompressBzip2, o.DecompressorModule.clear(); }},
      {"no decryption module", [](TPackageOptions& o) { o.Password = u"x", o.DecryptionModule.clear(); }},
      {"empty password", [](TPackageOptions& o) { o.Password = u""; }},
      {"unknown method", [](TPackageOptions& o) { o.CompressMethod = 4; }},
      {"no base name", [](TPackageOptions& o) { o.BaseName.clear(); }},
      {"27 slices a disk", [](TPackageOptions& o) { o.SlicesPerDisk = 27; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPackageOptions o = Options(out, TPackageLayout::OneFile, kCompressLzma);
    const auto before = FolderContents(out);
    c.change(o);
    EXPECT_THROW(WriteSetupPackage(package.data, package.files, o), std::invalid_argument);
    EXPECT_EQ(FolderContents(out), before);
  }
  TSetupData pastTheFiles = package.data;
  // One past the last valid index: with seven files the entries may go from 0 to 6, and this one
  // says 7. The change is made to a copy of the data.
  pastTheFiles.Files[2].LocationEntry = int32_t(package.files.size());
  EXPECT_THROW(WriteSetupPackage(pastTheFiles, package.files, Options(out, TPackageLayout::Separate, kCompressLzma)),
               std::invalid_argument);
}

// The file is removed only after MakePackage has listed it, so the package still refers to its
// path. The error is an ESetupError, unlike the std::invalid_argument for unusable options.
TEST(SetupPackage, AMissingSourceIsNamedAndNothingIsWritten) {
  ScratchDir dir;
  Package package = MakePackage(dir.file("tree"));
  std::filesystem::remove(package.files[3].SourcePath);
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  try {
    WriteSetupPackage(package.data, package.files, Options(out, TPackageLayout::Separate, kCompressLzma));
    FAIL() << "no error";
  } catch (const ESetupError& e) {
    EXPECT_NE(std::string(e.what()).find(package.files[3].SourcePath), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// An entry of an external file has no location; files no entry refers to are
// not stored.
TEST(SetupPackage, ExternalEntriesAndUnreferencedFilesStoreNothing) {
  // Keeps only the readme's entry while all seven sources stay in `package.files`, so six of them
  // have nothing referring to them.
  ScratchDir dir;
  Package package = MakePackage(dir.file("tree"));
  package.data.Files.erase(package.data.Files.begin() + 1, package.data.Files.end());
  TSetupFileEntry external;
  external.DestName = "{app}\\external.txt";
  // -1 marks an entry without a location. The writer must keep it as it is, not treat it as an
  // index.
  external.LocationEntry = -1;
  external.MinVersion = DefaultMinVersion();
  package.data.Files.push_back(external);
  TPackageOptions o = Options(dir.path(), TPackageLayout::Separate, kCompressStored);
  WriteSetupPackage(package.data, package.files, o);
  const WrittenSetup w = ReadWritten(o);
  ASSERT_EQ(w.data.FileLocations.size(), 1u);
  EXPECT_EQ(w.data.Files[0].LocationEntry, 0);
  EXPECT_EQ(w.data.Files[1].LocationEntry, -1);
  // The chunk holds the readme's 73890 bytes and nothing of the six other sources.
  EXPECT_EQ(w.data.FileLocations[0].ChunkCompressedSize, package.sources[0].contents.size());
}

// MakePackage fills in the language and both pictures, so they are cleared first; what is read
// back can then only have been supplied by the writer.
TEST(SetupPackage, DataWithoutLanguagesOrPicturesGetsTheBuiltInOnes) {
  ScratchDir dir;
  Package package = MakePackage(dir.file("tree"));
  package.data.Languages.clear();
  package.data.WizardImage.clear();
  package.data.WizardSmallImage.clear();
  TPackageOptions o = Options(dir.path(), TPackageLayout::Separate, kCompressLzma);
  WriteSetupPackage(package.data, package.files, o);
  const WrittenSetup w = ReadWritten(o);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(w.data.Languages.size(), 1u);
  EXPECT_EQ(w.data.Languages[0], EnglishLanguageEntry());
  EXPECT_EQ(w.data.WizardImage, DefaultWizardImage());
  EXPECT_EQ(w.data.WizardSmallImage, DefaultWizardSmallImage());
}

}  // namespace
