// The linked-in ArcFour against the known key stream, and binding a
// decryption module's exports: every one of them and version 1, or nothing.
#include "setup/data/arcfour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/setup/foundation/marked_messages.h"

namespace {

TEST(ArcFour, LinkedImplementationGivesTheKnownKeyStream) {
  // The classic test vector: key "Key", plaintext "Plaintext".
  const TArcFourFunctions& arcFour = LinkedArcFourFunctions();
  TArcFourContext context;
  arcFour.ArcFourInit(&context, "Key", 3);
  uint8_t text[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  arcFour.ArcFourCrypt(&context, text, text, sizeof text);
  const uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0);
  // Advancing without buffers equals encrypting and throwing away.
  TArcFourContext a, b;
  arcFour.ArcFourInit(&a, "Key", 3);
  arcFour.ArcFourInit(&b, "Key", 3);
  uint8_t dropped[1000] = {};
  arcFour.ArcFourCrypt(&a, nullptr, nullptr, 1000);
  arcFour.ArcFourCrypt(&b, dropped, dropped, 1000);
  uint8_t x = 0, y = 0;
  arcFour.ArcFourCrypt(&a, &x, &x, 1);
  arcFour.ArcFourCrypt(&b, &y, &y, 1);
  EXPECT_EQ(x, y);
}

TEST(ArcFour, BindNeedsEveryExportAndVersionOne) {
  static int version = 1;
  struct Exports {
    static int ZELK_MODULE_CALL GetVersion() { return version; }
  };
  const TArcFourFunctions& linked = LinkedArcFourFunctions();
  auto lookup = [&](bool withCrypt) {
    return [&linked, withCrypt](const char* name) -> void* {
      const std::string n = name;
      if (n == "ZSCryptGetVersion") return reinterpret_cast<void*>(&Exports::GetVersion);
      if (n == "ArcFourInit") return reinterpret_cast<void*>(linked.ArcFourInit);
      if (n == "ArcFourCrypt" && withCrypt) return reinterpret_cast<void*>(linked.ArcFourCrypt);
      return nullptr;
    };
  };
  TArcFourFunctions functions;
  EXPECT_TRUE(BindArcFourFunctions(functions, lookup(true)));
  EXPECT_TRUE(functions.Complete());
  EXPECT_FALSE(BindArcFourFunctions(functions, lookup(false)));
  EXPECT_EQ(functions.ArcFourInit, nullptr);
  version = 2;
  EXPECT_FALSE(BindArcFourFunctions(functions, lookup(true)));
  EXPECT_EQ(functions.ZSCryptGetVersion, nullptr);
  EXPECT_EQ(RaisedText([&] { TDecryptionModule module(lookup(true)); }), kZSCryptBindFailedText);
  version = 1;
  {
    TDecryptionModule module(lookup(true));
    EXPECT_NE(&ActiveArcFourFunctions(), &linked);
  }
  EXPECT_EQ(&ActiveArcFourFunctions(), &linked);
}

}  // namespace
