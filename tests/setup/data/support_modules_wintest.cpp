// The engine's use of the built support modules: written into a folder and
// loaded as a setup's header asks for them, unloaded again, modules that lack
// an export or report another version refused with nothing kept in force,
// and encrypted and compressed files extracted through them.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_test_support.h"
#include "extract_test_support.h"
#include "setup/data/setup_data.h"
#include "setup/data/support_modules.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tests/common/raised_text.h"

namespace {

using namespace codec_test;

std::string BuiltModule(const std::string& name) { return BuildDir() + "\\support\\" + name; }
std::string Fixture(const std::string& name) { return BuildDir() + "\\tests\\setup\\data\\support_fixtures\\" + name; }

// Writes the module's image into a scratch folder under the name the engine
// gives it and loads it from there, as the setup driver does.
std::unique_ptr<TSupportModule> LoadCopy(const ScratchDir& dir, const std::string& source, const std::string& name) {
  return WriteSupportModule(dir.file(name), ReadWholeFile(source));
}

bool InsideModule(const void* address, HMODULE module) {
  HMODULE owner = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &owner);
  return owner == module;
}

template <class F>
const void* Address(F function) {
  return reinterpret_cast<const void*>(function);
}

TEST(SupportModules, ModulesWithoutEveryExportOrTheRightVersionAreRefused) {
  struct Case {
    const char* what;
    std::string file;
    int method;  // kCompressStored: bound as the decryption module
    const char* error;
  };
  const Case cases[] = {
      {"no inflateReset", Fixture("partial_decmp.dll"), kCompressZlib, "ZlibInitDecompressFunctions failed"},
      {"no BZ2_bzDecompressEnd", Fixture("partial_decmp.dll"), kCompressBzip2, "BZInitDecompressFunctions failed"},
      {"no ArcFourCrypt", Fixture("crypt_partial.dll"), kCompressStored, "ZSCryptInitFunctions failed"},
      {"version 2", Fixture("crypt_v2.dll"), kCompressStored, "ZSCryptInitFunctions failed"},
      {"decryption module as decompressor", BuiltModule("zscrypt.dll"), kCompressZlib,
       "ZlibInitDecompressFunctions failed"},
      {"decompressor module as decryption", BuiltModule("zsdecmp.dll"), kCompressStored, "ZSCryptInitFunctions failed"},
  };
  ScratchDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto module = LoadCopy(dir, c.file, "module" + std::to_string(n++) + ".dll");
    if (c.method == kCompressStored) {
      EXPECT_EQ(RaisedText([&] { TDecryptionModule bound(module->Exports()); }), c.error);
    } else {
      EXPECT_EQ(RaisedText([&] { TDecompressorModule bound(module->Exports(), c.method); }), c.error);
    }
    // Nothing of a refused module stays in force.
    EXPECT_EQ(ActiveZlibFunctions().inflate, LinkedZlibFunctions().inflate);
    EXPECT_EQ(ActiveBZip2Functions().BZ2_bzDecompress, LinkedBZip2Functions().BZ2_bzDecompress);
    EXPECT_EQ(ActiveArcFourFunctions().ArcFourInit, LinkedArcFourFunctions().ArcFourInit);
  }
}

TEST(SupportModules, AnImageThatIsNoModuleFailsToLoad) {
  ScratchDir dir;
  const std::string truncated = ReadWholeFile(BuiltModule("zsdecmp.dll")).substr(0, 4096);
  for (const std::string& image : {std::string(), std::string("MZ not a module"), truncated}) {
    SCOPED_TRACE(image.size());
    const std::string path = dir.file("_zsdecmp.dll");
    EXPECT_EQ(RaisedText([&] { WriteSupportModule(path, image); }), "Failed to load DLL \"" + path + "\"");
  }
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool NothingBound() {
  return ActiveZlibFunctions().inflate == LinkedZlibFunctions().inflate &&
         ActiveBZip2Functions().BZ2_bzDecompress == LinkedBZip2Functions().BZ2_bzDecompress &&
         ActiveArcFourFunctions().ArcFourCrypt == LinkedArcFourFunctions().ArcFourCrypt;
}

TEST(SupportModules, ASetupLoadsTheModulesItsHeaderAsksFor) {
  const std::string decompressorImage = ReadWholeFile(BuiltModule("zsdecmp.dll"));
  const std::string cryptImage = ReadWholeFile(BuiltModule("zscrypt.dll"));
  struct Case {
    int method;
    bool encrypted;
  };
  const Case cases[] = {
      {kCompressZlib, false}, {kCompressBzip2, true}, {kCompressLzma, true}, {kCompressStored, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << MethodName(c.method) << (c.encrypted ? ", encrypted" : ""));
    ScratchDir dir;
    TSetupData data;
    data.Header.CompressMethod = uint8_t(c.method);
    if (c.encrypted) data.Header.Options.Include(TSetupHeaderOption::EncryptionUsed);
    const bool needsDecompressor = c.method == kCompressZlib || c.method == kCompressBzip2;
    if (needsDecompressor) data.DecompressorModule = decompressorImage;
    if (c.encrypted) data.DecryptionModule = cryptImage;
    const std::string decompressorPath = dir.file("_zsdecmp.dll");
    const std::string cryptPath = dir.file("_zscrypt.dll");
    {
      TSetupSupportModules modules(dir.path(), data);
      EXPECT_EQ(FileExists(decompressorPath), needsDecompressor);
      EXPECT_EQ(FileExists(cryptPath), c.encrypted);
      const HMODULE decompressor = GetModuleHandleA(decompressorPath.c_str());
      const HMODULE crypt = GetModuleHandleA(cryptPath.c_str());
      EXPECT_EQ(decompressor != nullptr, needsDecompressor);
      EXPECT_EQ(crypt != nullptr, c.encrypted);
      if (c.method == kCompressZlib) {
        EXPECT_TRUE(InsideModule(Address(ActiveZlibFunctions().inflate), decompressor));
      }
      if (c.method == kCompressBzip2) {
        EXPECT_TRUE(InsideModule(Address(ActiveBZip2Functions().BZ2_bzDecompress), decompressor));
      }
      if (c.encrypted) {
        EXPECT_TRUE(InsideModule(Address(ActiveArcFourFunctions().ArcFourCrypt), crypt));
      }
      if (!needsDecompressor && !c.encrypted) {
        EXPECT_TRUE(NothingBound());
      }
    }
    EXPECT_TRUE(NothingBound());
    // Unloaded, so the working folder can go.
    EXPECT_EQ(GetModuleHandleA(decompressorPath.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleA(cryptPath.c_str()), nullptr);
  }
}

TEST(SupportModules, ASetupWhoseDecryptionModuleIsRefusedKeepsNothingLoaded) {
  ScratchDir dir;
  TSetupData data;
  data.Header.CompressMethod = kCompressZlib;
  data.Header.Options.Include(TSetupHeaderOption::EncryptionUsed);
  data.DecompressorModule = ReadWholeFile(BuiltModule("zsdecmp.dll"));
  data.DecryptionModule = ReadWholeFile(Fixture("crypt_v2.dll"));
  EXPECT_EQ(RaisedText([&] { TSetupSupportModules modules(dir.path(), data); }), "ZSCryptInitFunctions failed");
  EXPECT_TRUE(NothingBound());
  EXPECT_EQ(GetModuleHandleA(dir.file("_zsdecmp.dll").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA(dir.file("_zscrypt.dll").c_str()), nullptr);
}

TEST(SupportModules, EncryptedFilesExtractThroughTheModulesOfTheirSetup) {
  LoadMarkedMessages();
  for (int method : {kCompressZlib, kCompressBzip2}) {
    SCOPED_TRACE(MethodName(method));
    ScratchDir dir;
    extract_test::Layout layout;
    layout.method = method;
    layout.password = u"module \u00E4";
    const extract_test::FileSet set = extract_test::WriteFileSet(dir.path(), layout);

    TSetupData data;
    data.Header.CompressMethod = uint8_t(method);
    data.Header.Options.Include(TSetupHeaderOption::EncryptionUsed);
    data.DecompressorModule = ReadWholeFile(BuiltModule("zsdecmp.dll"));
    data.DecryptionModule = ReadWholeFile(BuiltModule("zscrypt.dll"));
    TSetupSupportModules modules(dir.path(), data);
    ASSERT_TRUE(InsideModule(Address(ActiveArcFourFunctions().ArcFourCrypt),
                             GetModuleHandleA(dir.file("_zscrypt.dll").c_str())));
    {
      TFileExtractor extractor(extract_test::SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
      extractor.SetCryptKey(layout.password);
      for (size_t i = 0; i < set.locations.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(extract_test::Extract(extractor, set.locations[i], dir.file("out.bin")) == set.contents[i]);
      }
      // A wrong key fails the MD5 check through the module's key stream too.
      TFileExtractor wrongKey(extract_test::SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
      wrongKey.SetCryptKey(u"module a");
      EXPECT_EQ(RaisedText([&] { extract_test::Extract(wrongKey, set.locations[0], dir.file("out.bin")); }),
                extract_test::CorruptedText());
    }
  }
}

// The extractor reads a chunk's end through the module too: a last file
// shorter than its stream, unverified, is found damaged.
TEST(SupportModules, TheExtractorReadsTheChunksEndThroughTheModule) {
  LoadMarkedMessages();
  ScratchDir dir;
  auto module = LoadCopy(dir, BuiltModule("zsdecmp.dll"), "_zsdecmp.dll");
  for (int method : {kCompressZlib, kCompressBzip2}) {
    SCOPED_TRACE(MethodName(method));
    TDecompressorModule bound(module->Exports(), method);
    ScratchDir media;
    extract_test::Layout layout;
    layout.method = method;
    extract_test::FileSet set = extract_test::WriteFileSet(media.path(), layout);
    TFileExtractor intact(extract_test::SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    EXPECT_TRUE(extract_test::Extract(intact, set.locations[3], dir.file("out.bin"), false) == set.contents[3]);
    set.locations[3].FileSize -= 1;
    TFileExtractor shortened(extract_test::SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    EXPECT_EQ(RaisedText([&] { extract_test::Extract(shortened, set.locations[3], dir.file("out.bin"), false); }),
              extract_test::CorruptedText());
  }
}

}  // namespace
