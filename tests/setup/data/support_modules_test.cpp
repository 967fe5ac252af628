// Binding the decompressor module's tables from a module's exports: the
// failure texts and the tables in force while a binding lives.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "setup/data/compress.h"
#include "setup/data/support_modules.h"
#include "tests/common/raised_text.h"

namespace {

// A module that exports the linked-in entry points under their names, minus
// the name in missing.
TExportLookup Exports(const std::string& missing = "") {
  return [missing](const char* name) -> void* {
    const std::map<std::string, void*> exports = {
        {"inflateInit_", reinterpret_cast<void*>(LinkedZlibFunctions().inflateInit_)},
        {"inflate", reinterpret_cast<void*>(LinkedZlibFunctions().inflate)},
        {"inflateEnd", reinterpret_cast<void*>(LinkedZlibFunctions().inflateEnd)},
        {"inflateReset", reinterpret_cast<void*>(LinkedZlibFunctions().inflateReset)},
        {"BZ2_bzDecompressInit", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompressInit)},
        {"BZ2_bzDecompress", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompress)},
        {"BZ2_bzDecompressEnd", reinterpret_cast<void*>(LinkedBZip2Functions().BZ2_bzDecompressEnd)},
    };
    auto found = exports.find(name);
    return name == missing || found == exports.end() ? nullptr : found->second;
  };
}

bool LinkedInForce() {
  return &ActiveZlibFunctions() == &LinkedZlibFunctions() && &ActiveBZip2Functions() == &LinkedBZip2Functions();
}

TEST(SupportModuleBinding, TablesAreInForceWhileTheBindingLives) {
  {
    TDecompressorModule zlib(Exports(), kCompressZlib);
    EXPECT_EQ(&ActiveZlibFunctions(), &zlib.zlib());
    EXPECT_EQ(&ActiveBZip2Functions(), &LinkedBZip2Functions());
  }
  EXPECT_TRUE(LinkedInForce());
  {
    TDecompressorModule bzip2(Exports(), kCompressBzip2);
    EXPECT_EQ(&ActiveBZip2Functions(), &bzip2.bzip2());
    EXPECT_EQ(&ActiveZlibFunctions(), &LinkedZlibFunctions());
  }
  EXPECT_TRUE(LinkedInForce());
}

TEST(SupportModuleBinding, RefusalsCarryTheirTextAndLeaveTheLinkedInTables) {
  struct Case {
    const char* missing;
    int method;
    const char* error;
  };
  const Case cases[] = {
      {"inflateInit_", kCompressZlib, "ZlibInitDecompressFunctions failed"},
      {"inflateReset", kCompressZlib, "ZlibInitDecompressFunctions failed"},
      {"BZ2_bzDecompressInit", kCompressBzip2, "BZInitDecompressFunctions failed"},
      {"BZ2_bzDecompressEnd", kCompressBzip2, "BZInitDecompressFunctions failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    EXPECT_EQ(RaisedText([&] { TDecompressorModule module(Exports(c.missing), c.method); }), c.error);
    EXPECT_TRUE(LinkedInForce());
  }
}

TEST(SupportModuleBinding, OnlyZlibAndBzip2HaveADecompressorModule) {
  for (int method : {kCompressStored, kCompressLzma, 4}) {
    SCOPED_TRACE(method);
    EXPECT_THROW(TDecompressorModule(Exports(), method), ECompressInternalError);
    EXPECT_TRUE(LinkedInForce());
  }
}

}  // namespace
