// The same input gives the same bytes, salts included: each chunk's salt and
// the password salt come from the chunk's contents, the settings and the
// password, so that chunks of other contents, another method or another
// password never share a key stream; random salts when asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "setup/data/setup_password.h"

#include "tests/tools/setupwriter/setup_package_test_support.h"

using namespace package_test;

namespace {

// The salt is the first thing after the chunk's identifier, and StartOffset counts from the start
// of the slice file, so `slice` must be the whole file the chunk begins in. Only an encrypted
// chunk has a salt there; in a plain one the same bytes are file data. `at` throws when the slice
// is too short, which fails the test instead of reading past the end.
TChunkSalt SaltAt(const std::string& slice, const TSetupFileLocationEntry& location) {
  TChunkSalt salt;
  const size_t at = location.StartOffset + kChunkIdentifierSize;
  for (size_t i = 0; i < salt.size(); i++) salt[i] = uint8_t(slice.at(at + i));
  return salt;
}

// The salt of each chunk of a one-slice setup, in stored order.
std::vector<TChunkSalt> ChunkSalts(const TPackageOptions& o) {
  // Works for the Separate layout with the base name "setup" and no slice size. With one slice,
  // StartOffset alone tells chunks apart, so files that share a chunk or its contents add its salt
  // once.
  const WrittenSetup w = ReadWritten(o);
  const std::string slice = ReadWholeFile(AddPathSeparator(o.OutputDir) + "setup-1.bin");
  std::vector<TChunkSalt> salts;
  std::set<uint32_t> starts;
  for (const auto& location : w.data.FileLocations) {
    if (starts.insert(location.StartOffset).second) salts.push_back(SaltAt(slice, location));
  }
  return salts;
}

// Writes the package twice from one tree and once from a copy, for each layout and chunking, and
// compares whole folders. A password is set so that the salts are part of the comparison.
TEST(SetupPackageBytes, TheSameInputGivesTheSameBytesFromACopyOfTheFilesToo) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  // The same files at another path: the paths are not part of the setup.
  const Package copy = MakePackage(dir.file("copy"));
  for (const TPackageLayout layout : {TPackageLayout::OneFile, TPackageLayout::Separate}) {
    for (const bool solid : {true, false}) {
      SCOPED_TRACE(std::string(layout == TPackageLayout::OneFile ? "one file" : "separate") +
                   (solid ? ", solid" : ", per file"));
      // FolderContents names files relative to their folder, so the maps of out0, out1 and out2
      // can be compared directly.
      std::map<std::string, std::string> outputs[3];
      int run = 0;
      for (const Package* p : {&package, &package, &copy}) {
        const std::string out = dir.file("out" + std::to_string(run));
        // The three folders are used again for each layout and chunking. Without clearing them,
        // files of the previous round would stay in the maps.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        TPackageOptions o = Options(out, layout, kCompressLzma);
        o.Solid = solid;
        o.Password = u"secret";
        WriteSetupPackage(p->data, p->files, o);
        outputs[run++] = FolderContents(out);
      }
      EXPECT_GE(outputs[0].size(), layout == TPackageLayout::OneFile ? 3u : 2u);
      EXPECT_TRUE(outputs[0] == outputs[1]) << "twice";
      EXPECT_TRUE(outputs[0] == outputs[2]) << "from the copy";
    }
  }
}

TEST(SetupPackageBytes, ChunksOfOtherContentsMethodOrPasswordGetOtherSalts) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  // Returns the options because ChunkSalts and ReadWritten find the written setup through their
  // output folder, layout and base name. Each name must be new, since it becomes the folder.
  auto write = [&](const std::string& name, int method, const std::u16string& password) {
    const std::string out = dir.file(name);
    std::filesystem::create_directories(out);
    TPackageOptions o = Options(out, TPackageLayout::Separate, method);
    o.Solid = false;
    o.Password = password;
    WriteSetupPackage(package.data, package.files, o);
    return o;
  };
  const TPackageOptions first = write("a", kCompressLzma, u"secret");
  const std::vector<TChunkSalt> salts = ChunkSalts(first);
  // Seven sources hold five distinct contents: readme, data, empty, program and other. The copy
  // and the older readme reuse the readme's chunk, and the empty file still gets one.
  ASSERT_EQ(salts.size(), 5u);
  std::set<TChunkSalt> all(salts.begin(), salts.end());
  EXPECT_EQ(all.size(), salts.size()) << "each chunk its own salt";
  const auto headerSalt = ReadWritten(first).data.Header.PasswordSalt;
  EXPECT_EQ(all.count(headerSalt), 0u);
  // A salt that was never filled in would also be absent from the set above, so zeros are ruled
  // out separately.
  EXPECT_NE(headerSalt, (std::array<uint8_t, 8>{}));
  // Each case changes one thing from the first setup: the password, by the case of one letter, or
  // the method. A salt that stays equal therefore shows which input it ignores.
  for (const auto& [name, method, password] :
       {std::tuple{"another password", kCompressLzma, std::u16string(u"Secret")},
        std::tuple{"another method", kCompressZlib, std::u16string(u"secret")}}) {
    SCOPED_TRACE(name);
    const TPackageOptions other = write(name, method, password);
    const std::vector<TChunkSalt> otherSalts = ChunkSalts(other);
    ASSERT_EQ(otherSalts.size(), salts.size());
    // The same package gives the same chunk order, so index i is the same contents in both setups.
    for (size_t i = 0; i < salts.size(); i++) EXPECT_NE(otherSalts[i], salts[i]) << "chunk " << i;
    EXPECT_NE(ReadWritten(other).data.Header.PasswordSalt, headerSalt);
  }
}

// Two runs differ in nothing but their output folder, so different salts can only come from the
// random source. Both are then read back, as a reader has only the salts stored in the setup to
// work with.
TEST(SetupPackageBytes, RandomSaltsDifferEachRunAndStillRead) {
  ScratchDir dir;
  const Package package = MakePackage(dir.file("tree"));
  std::vector<TChunkSalt> salts[2];
  std::array<uint8_t, 8> headerSalts[2];
  for (int run = 0; run < 2; run++) {
    const std::string out = dir.file("out" + std::to_string(run));
    std::filesystem::create_directories(out);
    TPackageOptions o = Options(out, TPackageLayout::Separate, kCompressStored);
    o.Solid = false;
    o.Password = u"secret";
    o.Salts = TSaltSource::Random;
    WriteSetupPackage(package.data, package.files, o);
    salts[run] = ChunkSalts(o);
    const WrittenSetup w = ReadWritten(o);
    headerSalts[run] = w.data.Header.PasswordSalt;
    EXPECT_TRUE(TestSetupPassword(w.data.Header, u"secret"));
    // Decrypts each chunk with the salt found in it; extraction checks every file's MD5 as well.
    const std::vector<std::string> contents = ExtractAll(w, dir.file("extracted"), u"secret");
    for (size_t i = 0; i < contents.size(); i++) EXPECT_EQ(contents[i], package.sources[i].contents);
  }
  for (size_t i = 0; i < salts[0].size(); i++) EXPECT_NE(salts[0][i], salts[1][i]) << "chunk " << i;
  EXPECT_NE(headerSalts[0], headerSalts[1]);
}

}  // namespace
