// Binding the zlib and bzip2 entry points from a module's exports, and
// decompressors working through a table that is not the linked-in one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "codec_test_support.h"
#include "setup/data/decompressor_module.h"

namespace {

using namespace codec_test;

int inflateCalls = 0;
int ZELK_MODULE_CALL CountingInflate(z_streamp stream, int flush) {
  inflateCalls++;
  return LinkedZlibFunctions().inflate(stream, flush);
}

// A module that exports the linked-in functions, minus the names in missing.
TExportLookup ModuleExports(const std::set<std::string>& missing) {
  return [missing](const char* name) -> void* {
    const std::map<std::string, void*> exports = {
        {"inflateInit_", reinterpret_cast<void*>(LinkedZlibFunctions().inflateInit_)},
        {"inflate", reinterpret_cast<void*>(&CountingInflate)},
        {"inflateEnd", reinterpret_cast<void*>(LinkedZlibFunctions().inflateEnd)},
        {"inflateReset", reinterpret_cast<void*>(LinkedZlibFunctions().inflateReset)},
        {"BZ2_bzDecompressInit", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompressInit)},
        {"BZ2_bzDecompress", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompress)},
        {"BZ2_bzDecompressEnd", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompressEnd)},
    };
    if (missing.count(name)) return nullptr;
    auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
  };
}

TEST(DecompressorModule, BindsAllOrNothing) {
  TZlibFunctions zlib;
  ASSERT_TRUE(BindZlibFunctions(zlib, ModuleExports({})));
  EXPECT_TRUE(zlib.Complete());
  TBZip2Functions bzip2;
  ASSERT_TRUE(BindBZip2Functions(bzip2, ModuleExports({})));
  EXPECT_TRUE(bzip2.Complete());

  for (const char* name : {"inflateInit_", "inflate", "inflateEnd", "inflateReset"}) {
    SCOPED_TRACE(name);
    TZlibFunctions partial = LinkedZlibFunctions();
    EXPECT_FALSE(BindZlibFunctions(partial, ModuleExports({name})));
    EXPECT_FALSE(partial.inflateInit_ || partial.inflate || partial.inflateEnd || partial.inflateReset);
  }
  for (const char* name : {"BZ2_bzDecompressInit", "BZ2_bzDecompress", "BZ2_bzDecompressEnd"}) {
    SCOPED_TRACE(name);
    TBZip2Functions partial = LinkedBZip2Functions();
    EXPECT_FALSE(BindBZip2Functions(partial, ModuleExports({name})));
    EXPECT_FALSE(partial.BZ2_bzDecompressInit || partial.BZ2_bzDecompress || partial.BZ2_bzDecompressEnd);
  }
}

TEST(DecompressorModule, DecompressorsUseTheActiveTable) {
  const std::string data = SampleData(5000);
  TZlibFunctions zlib;
  ASSERT_TRUE(BindZlibFunctions(zlib, ModuleExports({})));
  SetActiveZlibFunctions(&zlib);
  inflateCalls = 0;
  {
    MemorySource source{CompressStream(kCompressZlib, data)};
    auto decompressor = MakeDecompressor(kCompressZlib, source);
    EXPECT_TRUE(DecompressAll(*decompressor, data.size()) == data);
  }
  SetActiveZlibFunctions(nullptr);
  EXPECT_GT(inflateCalls, 0);

  // An unbound table is refused before any call goes through it.
  TZlibFunctions unbound;
  MemorySource source;
  EXPECT_THROW(TZDecompressor(&MemorySource::Read, &source, unbound), ECompressInternalError);
  TBZip2Functions unboundBZip2;
  EXPECT_THROW(TBZDecompressor(&MemorySource::Read, &source, unboundBZip2), ECompressInternalError);
}

}  // namespace
