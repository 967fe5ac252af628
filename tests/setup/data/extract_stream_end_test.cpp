// The end of a zlib or bzip2 chunk: its stream's own check, after the last
// file's bytes, is read and compared even for files that are not verified,
// and a stream that goes on past the chunk's files is damaged too.
#include <gtest/gtest.h>

#include "extract_test_support.h"
#include "setup/data/extract_temporary.h"
#include "setup/foundation/real_system_api.h"

using namespace extract_test;

namespace {

struct EndCase {
  const char* what;
  Layout layout;
  size_t checkBytes;  // bytes before the stream's end that surely hold check bits
};

std::vector<EndCase> EndCases() {
  Layout zlib;
  zlib.method = kCompressZlib;
  zlib.oneFile = true;
  Layout zlibEncrypted = zlib;
  zlibEncrypted.password = u"key";
  Layout bzip2;
  bzip2.method = kCompressBzip2;
  bzip2.oneFile = true;
  Layout bzip2Encrypted = bzip2;
  bzip2Encrypted.password = u"key";
  // zlib's Adler-32 is the last 4 bytes; bzip2's 32-bit CRC ends in the
  // last byte's unused bits, so the 4 bytes before that one hold it.
  return {{"zlib", zlib, 4},
          {"zlib encrypted", zlibEncrypted, 4},
          {"bzip2", bzip2, 5},
          {"bzip2 encrypted", bzip2Encrypted, 5}};
}

// Two chunks, the first with two files, so that a file before a chunk's last
// one is not taken for the end.
std::vector<std::vector<std::string>> TwoChunks() {
  return {{codec_test::SampleData(3000, 7), codec_test::SampleData(2500, 8)}, {codec_test::SampleData(1800, 9)}};
}

class ExtractStreamEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    LastDiskFolder().clear();
  }

  // Per file, unverified and in stored order: "ok", "wrong contents" or the
  // error's text.
  std::vector<std::string> Outcomes(const FileSet& set, const Layout& layout, bool withLocations = true) {
    TFileExtractorSettings settings = SettingsFor(set, layout);
    if (!withLocations) settings.FileLocations.clear();
    TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(layout.password);
    std::vector<std::string> outcomes;
    for (size_t i = 0; i < set.locations.size(); i++) {
      try {
        outcomes.push_back(
            Extract(extractor, set.locations[i], out.file("out"), false) == set.contents[i] ? "ok" : "wrong contents");
      } catch (const ESetupError& e) {
        outcomes.push_back(e.what());
      }
    }
    return outcomes;
  }

  // Offset in the setup program just after the chunk's last stored byte.
  static size_t ChunkEnd(const FileSet& set, const Layout& layout, size_t file) {
    const TSetupFileLocationEntry& location = set.locations[file];
    return size_t(kOneFilePrefix + location.StartOffset + kChunkIdentifierSize +
                  (layout.password.empty() ? 0 : kChunkSaltSize) + location.ChunkCompressedSize);
  }

  ScratchDir out;
};

TEST_F(ExtractStreamEnd, IntactChunksExtract) {
  for (const auto& c : EndCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const FileSet set = WriteFileSet(dir.path(), c.layout, TwoChunks());
    EXPECT_EQ(Outcomes(set, c.layout), std::vector<std::string>(3, "ok"));
    EXPECT_EQ(Outcomes(set, c.layout, false), std::vector<std::string>(3, "ok"));
  }
}

TEST_F(ExtractStreamEnd, DamageInTheLastBytesIsCorruptOrHarmless) {
  for (const auto& c : EndCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const FileSet set = WriteFileSet(dir.path(), c.layout, TwoChunks());
    const std::string good = ReadWholeFile(set.setupProgram);
    for (size_t lastFile : {size_t(1), size_t(2)}) {
      const size_t end = ChunkEnd(set, c.layout, lastFile);
      for (size_t back = 1; back <= 16; back++) {
        for (int bit : {0x01, 0x80}) {
          SCOPED_TRACE(::testing::Message()
                       << "file " << lastFile << ", byte " << back << " from the end, bit " << bit);
          std::string bad = good;
          bad[end - back] = char(bad[end - back] ^ bit);
          WriteWholeFile(set.setupProgram, bad);
          const std::vector<std::string> outcomes = Outcomes(set, c.layout);
          const size_t chunkFiles[2][2] = {{0, 1}, {2, 2}};
          const size_t* damaged = chunkFiles[lastFile == 1 ? 0 : 1];
          for (size_t i = 0; i < outcomes.size(); i++) {
            if (i < damaged[0] || i > damaged[1]) EXPECT_EQ(outcomes[i], "ok") << "file " << i << " of the other chunk";
          }
          // Earlier files of the chunk go out before its end is read, so
          // they may be wrong; the chunk's last file then reports it. Only a
          // bit the decoder never needs, such as padding, is harmless.
          const bool inCheck = back >= 2 && back <= c.checkBytes;
          if (outcomes[lastFile] == "ok" && !inCheck) {
            for (size_t i = damaged[0]; i < lastFile; i++) EXPECT_EQ(outcomes[i], "ok") << "file " << i;
          } else {
            EXPECT_EQ(outcomes[lastFile], CorruptedText());
          }
        }
      }
    }
    WriteWholeFile(set.setupProgram, good);
  }
}

// Without the file locations the extractor cannot tell a chunk's last file,
// but a stream that has had all of the chunk's stored bytes must end there.
TEST_F(ExtractStreamEnd, WithoutTheChunksEndsAStreamIsReadToItsEndOnceTheInputIsUsedUp) {
  struct Damage {
    const char* what;
    void (*apply)(FileSet& set, std::string& program, size_t end);
  };
  const Damage damages[] = {
      {"check flipped", [](FileSet&, std::string& program, size_t end) { program[end - 2] ^= 0x10; }},
      // The chunk then ends before the check: nothing is left to read it from.
      {"stored size short of the check",
       [](FileSet& set, std::string&, size_t) { set.locations[2].ChunkCompressedSize -= 2; }},
  };
  for (const auto& c : EndCases()) {
    for (const auto& d : damages) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << d.what);
      ScratchDir dir;
      FileSet set = WriteFileSet(dir.path(), c.layout, TwoChunks());
      std::string program = ReadWholeFile(set.setupProgram);
      d.apply(set, program, ChunkEnd(set, c.layout, 2));
      WriteWholeFile(set.setupProgram, program);
      EXPECT_EQ(Outcomes(set, c.layout, false), (std::vector<std::string>{"ok", "ok", CorruptedText()}));
    }
  }
}

TEST_F(ExtractStreamEnd, AStreamThatGoesOnPastTheChunksFilesIsCorrupt) {
  for (const auto& c : EndCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FileSet set = WriteFileSet(dir.path(), c.layout, TwoChunks());
    set.locations[1].FileSize -= 1;
    set.contents[1].pop_back();
    EXPECT_EQ(Outcomes(set, c.layout), (std::vector<std::string>{"ok", CorruptedText(), "ok"}));
  }
}

// Bytes that do not compress, so that the stored size follows the file size.
std::string NoiseData(size_t size) {
  std::string data(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x >> 24);
  }
  return data;
}

// A one-file chunk whose stream is one decoder input buffer (64 KB) and
// fewest to most bytes more: when the file's last byte goes out, the decoder
// has not yet been handed the last bytes of the check.
FileSet WriteCheckBeyondTheBuffer(const std::string& dir, const Layout& layout, uint64_t fewest, uint64_t most) {
  auto storedSize = [&](size_t size) {
    return WriteFileSet(dir, layout, {{NoiseData(size)}}).locations[0].ChunkCompressedSize;
  };
  // The stored size grows about as fast as the file; bzip2's by uneven steps,
  // so the last stretch goes byte by byte.
  const uint64_t target = 65536 + fewest;
  size_t size = 65536;
  for (int tries = 0; tries < 8; tries++) size = size_t(int64_t(size) + int64_t(target) - int64_t(storedSize(size)));
  for (size_t probe = size - 48; probe < size + 48; probe++) {
    const uint64_t stored = storedSize(probe);
    if (stored >= target && stored <= 65536 + most) return WriteFileSet(dir, layout, {{NoiseData(probe)}});
  }
  ADD_FAILURE() << "no file size gives a stored size of 64 KB and " << fewest << " to " << most << " bytes";
  return {};
}

TEST_F(ExtractStreamEnd, ACheckHandedOverAfterTheLastByteIsStillRead) {
  struct Case {
    const char* what;
    int method;
    uint64_t fewest, most;  // stored bytes after the first 64 KB
    size_t damage;          // byte from the end that surely holds check bits
  };
  const Case cases[] = {{"zlib", kCompressZlib, 1, 3, 1}, {"bzip2", kCompressBzip2, 2, 4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout layout;
    layout.method = c.method;
    layout.oneFile = true;
    ScratchDir dir;
    const FileSet set = WriteCheckBeyondTheBuffer(dir.path(), layout, c.fewest, c.most);
    ASSERT_EQ(set.locations.size(), 1u);
    EXPECT_EQ(Outcomes(set, layout), std::vector<std::string>{"ok"});
    std::string bad = ReadWholeFile(set.setupProgram);
    const size_t end = ChunkEnd(set, layout, 0);
    ASSERT_EQ(end, bad.size());
    bad[end - c.damage] = char(bad[end - c.damage] ^ 0x01);
    WriteWholeFile(set.setupProgram, bad);
    EXPECT_EQ(Outcomes(set, layout), std::vector<std::string>{CorruptedText()});

    // The same through ExtractTemporaryFile for an entry that says NoVerify:
    // the earlier file stays.
    ScratchDir temp;
    TSetupData data;
    data.FileLocations = set.locations;
    TSetupFileEntry entry;
    entry.DestName = "{app}\\noise.bin";
    entry.LocationEntry = 0;
    entry.Options.Include(TSetupFileOption::NoVerify);
    data.Files = {entry};
    WriteWholeFile(temp.file("noise.bin"), "previous");
    TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    EXPECT_EQ(RaisedText([&] { ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "noise.bin"); }),
              CorruptedText());
    EXPECT_TRUE(ReadWholeFile(temp.file("noise.bin")) == "previous");
  }
}

}  // namespace
