// The engine's own ArcFour implementation and the table of ArcFour entry
// points in force.
#include "setup/data/arcfour.h"

#include "setup/foundation/errors.h"

namespace {

struct ArcFourState {
  uint8_t i, j;
  uint8_t s[256];
};
static_assert(sizeof(ArcFourState) <= kArcFourContextSize);

ArcFourState& StateOf(TArcFourContext* context) { return *reinterpret_cast<ArcFourState*>(context->opaque); }

int ZELK_MODULE_CALL LinkedGetVersion() { return kZSCryptVersion; }

void ZELK_MODULE_CALL LinkedInit(TArcFourContext* context, const void* key, uint32_t keyLength) {
  ArcFourState& state = StateOf(context);
  const auto* keyBytes = static_cast<const uint8_t*>(key);
  for (int n = 0; n < 256; n++) state.s[n] = uint8_t(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; n++) {
    if (keyLength) j = uint8_t(j + state.s[n] + keyBytes[n % keyLength]);
    const uint8_t t = state.s[n];
    state.s[n] = state.s[j];
    state.s[j] = t;
  }
  state.i = 0;
  state.j = 0;
}

void ZELK_MODULE_CALL LinkedCrypt(TArcFourContext* context, const void* source, void* destination, uint32_t count) {
  ArcFourState& state = StateOf(context);
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  uint8_t i = state.i, j = state.j;
  for (uint32_t n = 0; n < count; n++) {
    i = uint8_t(i + 1);
    j = uint8_t(j + state.s[i]);
    const uint8_t t = state.s[i];
    state.s[i] = state.s[j];
    state.s[j] = t;
    const uint8_t k = state.s[uint8_t(state.s[i] + state.s[j])];
    if (out) out[n] = uint8_t((in ? in[n] : 0) ^ k);
  }
  state.i = i;
  state.j = j;
}

const TArcFourFunctions* activeArcFour = nullptr;

}  // namespace

const TArcFourFunctions& LinkedArcFourFunctions() {
  static const TArcFourFunctions functions{&LinkedGetVersion, &LinkedInit, &LinkedCrypt};
  return functions;
}

bool BindArcFourFunctions(TArcFourFunctions& functions, const TExportLookup& lookup) {
  functions.ZSCryptGetVersion = reinterpret_cast<decltype(functions.ZSCryptGetVersion)>(lookup("ZSCryptGetVersion"));
  functions.ArcFourInit = reinterpret_cast<decltype(functions.ArcFourInit)>(lookup("ArcFourInit"));
  functions.ArcFourCrypt = reinterpret_cast<decltype(functions.ArcFourCrypt)>(lookup("ArcFourCrypt"));
  if (!functions.Complete() || functions.ZSCryptGetVersion() != kZSCryptVersion) {
    functions = TArcFourFunctions{};
    return false;
  }
  return true;
}

const TArcFourFunctions& ActiveArcFourFunctions() { return activeArcFour ? *activeArcFour : LinkedArcFourFunctions(); }
void SetActiveArcFourFunctions(const TArcFourFunctions* functions) { activeArcFour = functions; }

TDecryptionModule::TDecryptionModule(const TExportLookup& exports) {
  if (!BindArcFourFunctions(functions_, exports)) throw ESetupError(kZSCryptBindFailedText);
  SetActiveArcFourFunctions(&functions_);
}

TDecryptionModule::~TDecryptionModule() {
  if (&ActiveArcFourFunctions() == &functions_) SetActiveArcFourFunctions(nullptr);
}
