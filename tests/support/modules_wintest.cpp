// The built support modules themselves: each exports exactly its undecorated
// names with the standard calling convention and needs only system modules,
// the decompressor module decompresses the writer's zlib and bzip2 streams
// and checks their ends, and the decryption module gives the ArcFour key
// stream.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup/data/support_modules.h"
#include "setup/foundation/path_text.h"
#include "tests/common/test_paths.h"
#include "tests/common/raised_text.h"
#include "tests/setup/data/codec_test_support.h"

namespace {

using namespace codec_test;

std::string BuiltModule(const std::string& name) { return BuildDir() + "\\support\\" + name; }

// Writes the module's image into a scratch folder under the name the engine
// gives it and loads it from there, as the setup driver does.
std::unique_ptr<TSupportModule> LoadCopy(const ScratchDir& dir, const std::string& source, const std::string& name) {
  return WriteSupportModule(dir.file(name), ReadWholeFile(source));
}

HMODULE HandleOf(const TSupportModule& module) { return GetModuleHandleA(module.path().c_str()); }

const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int index) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[index];
}

// Every name in the module's export table, decorated or not.
std::set<std::string> ExportNames(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DATA_DIRECTORY& dir = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  std::set<std::string> names;
  if (dir.Size == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD n = 0; n < exports->NumberOfNames; n++) names.insert(reinterpret_cast<const char*>(base + nameTable[n]));
  return names;
}

std::set<std::string> ImportedModules(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DATA_DIRECTORY& dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::set<std::string> names;
  if (dir.Size == 0) return names;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name;
       entry++) {
    names.insert(AsciiLowerCase(reinterpret_cast<const char*>(base + entry->Name)));
  }
  return names;
}

bool InsideModule(const void* address, HMODULE module) {
  HMODULE owner = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &owner);
  return owner == module;
}

// Calls function with 32-bit arguments and tells how many bytes of them the
// callee took off the stack: all for the standard convention, none for the C
// one, whose mismatch a caller that restores its stack from a frame pointer
// would otherwise never notice.
struct CallOutcome {
  int result;
  uint32_t bytesPopped;
};
CallOutcome CallChecked(const void* function, std::initializer_list<uintptr_t> arguments) {
  const uintptr_t* args = arguments.begin();
  const uint32_t count = uint32_t(arguments.size());
  uint32_t pushLeft = count;
  uint32_t espBefore = 0, espAfter = 0;
  int result = 0;
  asm volatile(
      "movl %%esp, %%esi\n"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%[args],%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "call *%[function]\n\t"
      "movl %%esp, %%edx\n\t"
      "movl %%esi, %%esp\n\t"
      "movl %%esi, %[before]\n\t"
      "movl %%edx, %[after]\n\t"
      "movl %%eax, %[result]\n\t"
      : [before] "=m"(espBefore), [after] "=m"(espAfter), [result] "=m"(result), "+c"(pushLeft)
      : [function] "r"(function), [args] "r"(args)
      : "eax", "edx", "esi", "memory", "cc");
  return {result, espAfter - (espBefore - 4 * count)};
}

template <class F>
const void* Address(F function) {
  return reinterpret_cast<const void*>(function);
}

TEST(SupportModules, ExportExactlyTheUndecoratedNamesAndImportOnlySystemModules) {
  struct Case {
    const char* file;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"zsdecmp.dll",
       {"inflateInit_", "inflate", "inflateEnd", "inflateReset", "BZ2_bzDecompressInit", "BZ2_bzDecompress",
        "BZ2_bzDecompressEnd"}},
      {"zscrypt.dll", {"ZSCryptGetVersion", "ArcFourInit", "ArcFourCrypt"}},
  };
  // The CRT of mingw builds is the system's msvcrt; nothing of the compiler's
  // own runtime may be needed beside the module.
  const std::set<std::string> systemModules = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll"};
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto module = LoadCopy(dir, BuiltModule(c.file), c.file);
    EXPECT_EQ(ExportNames(HandleOf(*module)), c.names);
    for (const auto& name : c.names) EXPECT_NE(module->Export(name.c_str()), nullptr) << name;
    for (const auto& imported : ImportedModules(HandleOf(*module)))
      EXPECT_TRUE(systemModules.count(imported)) << imported;
  }
}

TEST(SupportModules, EveryExportUsesTheStandardCallingConvention) {
  ScratchDir dir;
  auto decompressor = LoadCopy(dir, BuiltModule("zsdecmp.dll"), "_zsdecmp.dll");
  auto crypt = LoadCopy(dir, BuiltModule("zscrypt.dll"), "_zscrypt.dll");
  // Calls that the libraries answer without touching memory beyond their
  // arguments: a stream without state, a version the library refuses, no
  // stream at all.
  z_stream stream{};
  TArcFourContext context;
  const uint8_t key = 7;
  const auto p = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  struct Case {
    const TSupportModule& module;
    const char* name;
    std::initializer_list<uintptr_t> arguments;
    int result;
  };
  const Case cases[] = {
      {*decompressor, "inflateInit_", {p(&stream), p("0"), sizeof(z_stream)}, Z_VERSION_ERROR},
      {*decompressor, "inflate", {p(&stream), Z_NO_FLUSH}, Z_STREAM_ERROR},
      {*decompressor, "inflateEnd", {p(&stream)}, Z_STREAM_ERROR},
      {*decompressor, "inflateReset", {p(&stream)}, Z_STREAM_ERROR},
      {*decompressor, "BZ2_bzDecompressInit", {0, 0, 0}, BZ_PARAM_ERROR},
      {*decompressor, "BZ2_bzDecompress", {0}, BZ_PARAM_ERROR},
      {*decompressor, "BZ2_bzDecompressEnd", {0}, BZ_PARAM_ERROR},
      {*crypt, "ZSCryptGetVersion", {}, 1},
      {*crypt, "ArcFourInit", {p(&context), p(&key), 1}, 0},
      {*crypt, "ArcFourCrypt", {p(&context), 0, 0, 10}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const void* function = c.module.Export(c.name);
    ASSERT_NE(function, nullptr);
    const CallOutcome outcome = CallChecked(function, c.arguments);
    EXPECT_EQ(outcome.bytesPopped, 4 * c.arguments.size());
    // The procedures return nothing; what they leave in the register is free.
    if (std::string(c.name).rfind("ArcFour", 0) != 0) {
      EXPECT_EQ(outcome.result, c.result);
    }
  }
}

TEST(SupportModules, WriterStreamsDecompressThroughTheDecompressorModule) {
  ScratchDir dir;
  auto module = LoadCopy(dir, BuiltModule("zsdecmp.dll"), "_zsdecmp.dll");
  const std::string first = SampleData(200000, 1);
  const std::string second = SampleData(70000, 2);
  for (int method : {kCompressZlib, kCompressBzip2}) {
    SCOPED_TRACE(MethodName(method));
    {
      TDecompressorModule bound(module->Exports(), method);
      if (method == kCompressZlib) {
        for (const void* f : {Address(ActiveZlibFunctions().inflateInit_), Address(ActiveZlibFunctions().inflate),
                              Address(ActiveZlibFunctions().inflateEnd), Address(ActiveZlibFunctions().inflateReset)})
          EXPECT_TRUE(InsideModule(f, HandleOf(*module)));
      } else {
        for (const void* f :
             {Address(ActiveBZip2Functions().BZ2_bzDecompressInit), Address(ActiveBZip2Functions().BZ2_bzDecompress),
              Address(ActiveBZip2Functions().BZ2_bzDecompressEnd)})
          EXPECT_TRUE(InsideModule(f, HandleOf(*module)));
      }
      // Two streams through one decompressor also take the module's reset path.
      MemorySource source{CompressStream(method, first)};
      source.maxPiece = 5000;
      auto decompressor = MakeDecompressor(method, source);
      EXPECT_TRUE(DecompressAll(*decompressor, first.size(), 30000) == first);
      decompressor->Reset();
      source.Restart(CompressStream(method, second));
      EXPECT_TRUE(DecompressAll(*decompressor, second.size()) == second);

      // A damaged stream header reaches the engine as the module's data
      // error code.
      std::string damaged = CompressStream(method, first);
      damaged[0] ^= 0x55;
      MemorySource damagedSource{damaged};
      auto failing = MakeDecompressor(method, damagedSource);
      EXPECT_EQ(RaisedText([&] { DecompressAll(*failing, first.size()); }),
                method == kCompressZlib ? "zlib: Compressed data is corrupted" : "bzlib: Compressed data is corrupted");
    }
    // Unbinding puts the linked-in decoders back.
    EXPECT_EQ(ActiveZlibFunctions().inflate, LinkedZlibFunctions().inflate);
    EXPECT_EQ(ActiveBZip2Functions().BZ2_bzDecompress, LinkedBZip2Functions().BZ2_bzDecompress);
  }
}

// The check after a stream's data (Adler-32, bzip2's stream CRC) is read
// through the module's entry points as through the linked-in ones.
TEST(SupportModules, TheStreamEndIsCheckedThroughTheDecompressorModule) {
  ScratchDir dir;
  auto module = LoadCopy(dir, BuiltModule("zsdecmp.dll"), "_zsdecmp.dll");
  const std::string data = SampleData(5000, 2);
  for (int method : {kCompressZlib, kCompressBzip2}) {
    SCOPED_TRACE(MethodName(method));
    TDecompressorModule bound(module->Exports(), method);
    const std::string stream = CompressStream(method, data, SmallOptions());
    MemorySource source{stream};
    auto decompressor = MakeDecompressor(method, source);
    ASSERT_TRUE(DecompressAll(*decompressor, data.size() - 7) == data.substr(0, data.size() - 7));
    EXPECT_FALSE(decompressor->ReadStreamEnd());
    ASSERT_TRUE(DecompressAll(*decompressor, 7) == data.substr(data.size() - 7));
    EXPECT_TRUE(decompressor->ReadStreamEnd());

    std::string damaged = stream;
    damaged[damaged.size() - 2] ^= 0x10;
    // Small pieces, so that the check is still unread when the data is out.
    MemorySource damagedSource{damaged};
    damagedSource.maxPiece = 3;
    auto failing = MakeDecompressor(method, damagedSource);
    ASSERT_TRUE(DecompressAll(*failing, data.size()) == data);
    EXPECT_EQ(RaisedText([&] { failing->ReadStreamEnd(); }),
              method == kCompressZlib ? "zlib: Compressed data is corrupted" : "bzlib: Compressed data is corrupted");
  }
}

// RFC 6229 key streams for the 40-bit key 0102030405 and the 128-bit key
// 0102...10, 16 bytes at each offset.
struct KeyStreamRow {
  uint32_t keyLength;
  uint32_t offset;
  uint8_t bytes[16];
};
const KeyStreamRow kRfc6229[] = {
    {5, 0, {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8}},
    {5, 16, {0x69, 0x82, 0x94, 0x4f, 0x18, 0xfc, 0x82, 0xd5, 0x89, 0xc4, 0x03, 0xa4, 0x7a, 0x0d, 0x09, 0x19}},
    {5, 240, {0x28, 0xcb, 0x11, 0x32, 0xc9, 0x6c, 0xe2, 0x86, 0x42, 0x1d, 0xca, 0xad, 0xb8, 0xb6, 0x9e, 0xae}},
    {5, 1008, {0x45, 0x12, 0x90, 0x48, 0xe6, 0xa0, 0xed, 0x0b, 0x56, 0xb4, 0x90, 0x33, 0x8f, 0x07, 0x8d, 0xa5}},
    {5, 4096, {0xff, 0x25, 0xb5, 0x89, 0x95, 0x99, 0x67, 0x07, 0xe5, 0x1f, 0xbd, 0xf0, 0x8b, 0x34, 0xd8, 0x75}},
    {16, 0, {0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7, 0xb2, 0x93, 0x28, 0x99, 0xcd, 0xe4, 0x1b, 0x97}},
    {16, 256, {0xd3, 0x9d, 0x56, 0x6b, 0xc6, 0xbc, 0xe3, 0x01, 0x07, 0x68, 0x15, 0x15, 0x49, 0xf3, 0x87, 0x3f}},
    {16, 1008, {0xe7, 0xa7, 0x25, 0x74, 0xf8, 0x78, 0x2a, 0xe2, 0x6a, 0xab, 0xcf, 0x9e, 0xbc, 0xd6, 0x60, 0x65}},
    {16, 1024, {0xbd, 0xf0, 0x32, 0x4e, 0x60, 0x83, 0xdc, 0xc6, 0xd3, 0xce, 0xdd, 0x3c, 0xa8, 0xc5, 0x3c, 0x16}},
};
const uint8_t kRfc6229Key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(SupportModules, DecryptionModuleGivesTheArcFourKeyStream) {
  ScratchDir dir;
  auto module = LoadCopy(dir, BuiltModule("zscrypt.dll"), "_zscrypt.dll");
  {
    TDecryptionModule bound(module->Exports());
    const TArcFourFunctions& arcFour = ActiveArcFourFunctions();
    EXPECT_TRUE(InsideModule(Address(arcFour.ArcFourCrypt), HandleOf(*module)));

    for (const auto& row : kRfc6229) {
      SCOPED_TRACE(testing::Message() << row.keyLength * 8 << "-bit key, offset " << row.offset);
      TArcFourContext context;
      arcFour.ArcFourInit(&context, kRfc6229Key, row.keyLength);
      // Skipping without buffers, as the extractor drops the first bytes.
      arcFour.ArcFourCrypt(&context, nullptr, nullptr, row.offset);
      uint8_t block[16] = {};
      arcFour.ArcFourCrypt(&context, block, block, sizeof block);
      EXPECT_EQ(std::vector<uint8_t>(block, block + 16), std::vector<uint8_t>(row.bytes, row.bytes + 16));
    }

    // Encrypting in uneven pieces and decrypting in one gives the text back.
    const std::string plain = SampleData(10000);
    std::string cipher(plain.size(), '\0');
    TArcFourContext encrypt, decrypt;
    arcFour.ArcFourInit(&encrypt, kRfc6229Key, 16);
    for (size_t at = 0, piece = 1; at < plain.size(); at += piece, piece = piece * 3 + 1) {
      const size_t n = std::min(piece, plain.size() - at);
      arcFour.ArcFourCrypt(&encrypt, plain.data() + at, cipher.data() + at, uint32_t(n));
    }
    EXPECT_NE(cipher, plain);
    arcFour.ArcFourInit(&decrypt, kRfc6229Key, 16);
    arcFour.ArcFourCrypt(&decrypt, cipher.data(), cipher.data(), uint32_t(cipher.size()));
    EXPECT_TRUE(cipher == plain);
  }
  EXPECT_EQ(ActiveArcFourFunctions().ArcFourCrypt, LinkedArcFourFunctions().ArcFourCrypt);
}

}  // namespace
