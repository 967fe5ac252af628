// The decryption support module (_zscrypt.dll): the engine's own ArcFour
// (RC4), exported with the standard calling convention on a context block
// that the caller owns.
#include "setup/data/arcfour.h"

extern "C" {

int __stdcall ModuleGetVersion() { return LinkedArcFourFunctions().ZSCryptGetVersion(); }

void __stdcall ModuleArcFourInit(TArcFourContext* context, const void* key, uint32_t keyLength) {
  LinkedArcFourFunctions().ArcFourInit(context, key, keyLength);
}

void __stdcall ModuleArcFourCrypt(TArcFourContext* context, const void* source, void* destination, uint32_t count) {
  LinkedArcFourFunctions().ArcFourCrypt(context, source, destination, count);
}

}  // extern "C"
