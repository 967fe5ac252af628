// Binding the support modules' tables from a module's exports: the failure
// texts, the version rule, and the tables in force while a binding lives.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "setup/data/compress.h"
#include "setup/data/support_modules.h"

namespace {

int reportedVersion = kZSCryptVersion;
int ZELK_MODULE_CALL FakeGetVersion() { return reportedVersion; }

// A module that exports the linked-in entry points under their names, with
// its own version function, minus the name in missing.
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
        {"ZSCryptGetVersion", reinterpret_cast<void*>(&FakeGetVersion)},
        {"ArcFourInit", reinterpret_cast<void*>(LinkedArcFourFunctions().ArcFourInit)},
        {"ArcFourCrypt", reinterpret_cast<void*>(LinkedArcFourFunctions().ArcFourCrypt)},
    };
    auto found = exports.find(name);
    return name == missing || found == exports.end() ? nullptr : found->second;
  };
}

std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

bool LinkedInForce() {
  return &ActiveZlibFunctions() == &LinkedZlibFunctions() && &ActiveBZip2Functions() == &LinkedBZip2Functions() &&
         &ActiveArcFourFunctions() == &LinkedArcFourFunctions();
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
  {
    TCryptModule crypt(Exports());
    EXPECT_EQ(&ActiveArcFourFunctions(), &crypt.functions());
    EXPECT_EQ(crypt.functions().ZSCryptGetVersion, &FakeGetVersion);
  }
  EXPECT_TRUE(LinkedInForce());
}

TEST(SupportModuleBinding, RefusalsCarryTheirTextAndLeaveTheLinkedInTables) {
  struct Case {
    const char* missing;
    int method;  // kCompressStored: the decryption module
    int version;
    const char* error;
  };
  const Case cases[] = {
      {"inflateInit_", kCompressZlib, 1, "ZlibInitDecompressFunctions failed"},
      {"inflateReset", kCompressZlib, 1, "ZlibInitDecompressFunctions failed"},
      {"BZ2_bzDecompressInit", kCompressBzip2, 1, "BZInitDecompressFunctions failed"},
      {"BZ2_bzDecompressEnd", kCompressBzip2, 1, "BZInitDecompressFunctions failed"},
      {"ZSCryptGetVersion", kCompressStored, 1, "ZSCryptInitFunctions failed"},
      {"ArcFourCrypt", kCompressStored, 1, "ZSCryptInitFunctions failed"},
      {"", kCompressStored, 0, "ZSCryptInitFunctions failed"},
      {"", kCompressStored, 2, "ZSCryptInitFunctions failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "missing '" << c.missing << "', version " << c.version);
    reportedVersion = c.version;
    if (c.method == kCompressStored) {
      EXPECT_EQ(Message([&] { TCryptModule crypt(Exports(c.missing)); }), c.error);
    } else {
      EXPECT_EQ(Message([&] { TDecompressorModule module(Exports(c.missing), c.method); }), c.error);
    }
    EXPECT_TRUE(LinkedInForce());
  }
  reportedVersion = kZSCryptVersion;
}

TEST(SupportModuleBinding, OnlyZlibAndBzip2HaveADecompressorModule) {
  for (int method : {kCompressStored, kCompressLzma, 4}) {
    SCOPED_TRACE(method);
    EXPECT_THROW(TDecompressorModule(Exports(), method), ECompressInternalError);
    EXPECT_TRUE(LinkedInForce());
  }
}

}  // namespace
