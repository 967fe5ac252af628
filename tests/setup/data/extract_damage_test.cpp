// Every truncation and every flipped byte of a small written file set ends in
// the source-is-corrupted message or in the right contents (a byte that the
// decoder never needs), never in another error, a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "extract_test_support.h"
#include "setup/foundation/real_system_api.h"

using namespace extract_test;

namespace {

// The code under test is the same on both platforms; under Wine each trial's
// file writes are slow, so there every few bytes stand in for all of them.
#ifdef _WIN32
constexpr size_t kStride = 2;
#else
constexpr size_t kStride = 1;
#endif

struct SweepCase {
  const char* what;
  Layout layout;
};

std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> cases;
  Layout stored;
  stored.method = kCompressStored;
  stored.compressed = false;
  stored.sliceSize = 700;
  cases.push_back({"stored in slices", stored});
  Layout lzma;
  lzma.method = kCompressLzma;
  lzma.password = u"\u00FCber";
  lzma.sliceSize = 700;
  cases.push_back({"lzma encrypted in slices", lzma});
  Layout zlib;
  zlib.method = kCompressZlib;
  zlib.oneFile = true;
  cases.push_back({"zlib in the setup program", zlib});
  Layout bzip2;
  bzip2.method = kCompressBzip2;
  bzip2.password = u"k";
  bzip2.sliceSize = 900;
  cases.push_back({"bzip2 encrypted in slices", bzip2});
  return cases;
}

std::vector<std::vector<std::string>> SmallChunks() {
  return {{codec_test::SampleData(400, 4), codec_test::SampleData(1500, 5), std::string()},
          {codec_test::SampleData(1200, 6)}};
}

class ExtractDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    LastDiskFolder().clear();
  }

  // "ok" when every file came back right, else the error's text.
  std::string Outcome(const FileSet& set, const Layout& layout) {
    TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(layout.password);
    try {
      for (size_t i = 0; i < set.locations.size(); i++) {
        if (Extract(extractor, set.locations[i], out.file("out")) != set.contents[i]) return "wrong contents";
      }
    } catch (const ESetupError& e) {
      return e.what();
    } catch (const EAbort&) {
      return "abort";
    }
    return "ok";
  }

  // The data files of a set: the setup program or the slices.
  static std::vector<std::string> DataFiles(const FileSet& set, const Layout& layout) {
    if (layout.oneFile) return {set.setupProgram};
    std::vector<std::string> files;
    for (uint32_t i = 0; i < set.sliceCount; i++) files.push_back(SliceFile(set, i));
    return files;
  }

  ScratchDir out;
};

TEST_F(ExtractDamage, EveryTruncationIsCorrupt) {
  for (const auto& c : SweepCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const FileSet set = WriteFileSet(dir.path(), c.layout, SmallChunks());
    ASSERT_EQ(Outcome(set, c.layout), "ok");
    for (const std::string& file : DataFiles(set, c.layout)) {
      const std::string good = ReadWholeFile(file);
      const size_t from = c.layout.oneFile ? kOneFilePrefix : 0;
      for (size_t length = from; length < good.size(); length += kStride) {
        WriteWholeFile(file, good.substr(0, length));
        const std::string outcome = Outcome(set, c.layout);
        if (outcome != CorruptedText()) {
          ADD_FAILURE() << file << " cut to " << length << ": " << outcome;
          break;
        }
      }
      WriteWholeFile(file, good);
    }
  }
}

TEST_F(ExtractDamage, EveryFlippedByteIsCorruptOrHarmless) {
  for (const auto& c : SweepCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const FileSet set = WriteFileSet(dir.path(), c.layout, SmallChunks());
    size_t harmless = 0, corrupt = 0;
    for (const std::string& file : DataFiles(set, c.layout)) {
      const std::string good = ReadWholeFile(file);
      const size_t from = c.layout.oneFile ? kOneFilePrefix : 0;
      for (size_t at = from; at < good.size(); at += kStride) {
        std::string bad = good;
        bad[at] = char(bad[at] ^ (at % 2 ? 0x80 : 0x01));
        WriteWholeFile(file, bad);
        const std::string outcome = Outcome(set, c.layout);
        if (outcome == "ok") {
          harmless++;
        } else if (outcome == CorruptedText()) {
          corrupt++;
        } else {
          ADD_FAILURE() << file << " byte " << at << ": " << outcome;
        }
      }
      WriteWholeFile(file, good);
    }
    EXPECT_GT(corrupt, 0u);
    // Only bytes the decoder never reaches, such as a stream's last check
    // bytes, may be flipped without harm.
    EXPECT_LT(harmless, corrupt / 20 + 8) << harmless << " harmless";
  }
}

TEST_F(ExtractDamage, ChunkIdentifierAndSaltAreChecked) {
  Layout layout;
  layout.password = u"pw";
  layout.oneFile = true;
  const FileSet set = WriteFileSet(out.path(), layout, SmallChunks());
  const std::string good = ReadWholeFile(set.setupProgram);
  const size_t chunk = size_t(kOneFilePrefix + set.locations[0].StartOffset);
  ASSERT_EQ(good.substr(chunk, 4), std::string("zlb\x1a"));
  for (size_t at = chunk; at < chunk + kChunkIdentifierSize + kChunkSaltSize; at++) {
    std::string bad = good;
    bad[at] ^= 0x10;
    WriteWholeFile(set.setupProgram, bad);
    EXPECT_EQ(Outcome(set, layout), CorruptedText()) << "byte " << at - chunk;
  }
}

}  // namespace
