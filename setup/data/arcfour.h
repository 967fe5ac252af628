// ArcFour (RC4) entry points as a table, like the decompressor tables: bound
// from the decryption support module's exports, or the engine's own linked-in
// implementation, which is in force until a module's table is set.
#pragma once

#include <cstdint>

#include "setup/data/decompressor_module.h"

// The context is a block the caller owns; a module may keep up to this many
// bytes of state in it.
inline constexpr uint32_t kArcFourContextSize = 1024;
struct alignas(8) TArcFourContext {
  uint8_t opaque[kArcFourContextSize];
};

// The version a decryption module must report.
inline constexpr int kZSCryptVersion = 1;

struct TArcFourFunctions {
  int(ZELK_MODULE_CALL* ZSCryptGetVersion)() = nullptr;
  void(ZELK_MODULE_CALL* ArcFourInit)(TArcFourContext* context, const void* key, uint32_t keyLength) = nullptr;
  // Source and destination may be the same; both null only advances the key
  // stream by count bytes.
  void(ZELK_MODULE_CALL* ArcFourCrypt)(TArcFourContext* context, const void* source, void* destination,
                                       uint32_t count) = nullptr;
  bool Complete() const { return ZSCryptGetVersion && ArcFourInit && ArcFourCrypt; }
};

const TArcFourFunctions& LinkedArcFourFunctions();

// Binds the three exports and checks the version. A missing export or another
// version leaves the table all empty and returns false.
bool BindArcFourFunctions(TArcFourFunctions& functions, const TExportLookup& lookup);

// The table the extractor uses; the caller keeps a table it sets alive.
const TArcFourFunctions& ActiveArcFourFunctions();
void SetActiveArcFourFunctions(const TArcFourFunctions* functions);  // nullptr: linked-in

inline constexpr char kZSCryptBindFailedText[] = "ZSCryptInitFunctions failed";

// The decryption module's entry points, in force from construction until
// destruction, which puts the linked-in ones back.
class TDecryptionModule {
 public:
  // Raises ESetupError with kZSCryptBindFailedText when the bind fails.
  explicit TDecryptionModule(const TExportLookup& exports);
  ~TDecryptionModule();
  TDecryptionModule(const TDecryptionModule&) = delete;
  TDecryptionModule& operator=(const TDecryptionModule&) = delete;

 private:
  TArcFourFunctions functions_;
};
