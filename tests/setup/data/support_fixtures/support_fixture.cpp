// Stand-ins for the support modules' entry points, for fixture modules that
// lack some exports or report another version. The engine must refuse these
// before calling anything, so every entry point fails loudly if it is called.
#include <cstdlib>

#ifndef FIXTURE_CRYPT_VERSION
#define FIXTURE_CRYPT_VERSION 1
#endif

extern "C" {

int __stdcall FixtureThreeArgs(void*, void*, int) { std::abort(); }
int __stdcall FixtureTwoArgs(void*, int) { std::abort(); }
int __stdcall FixtureOneArg(void*) { std::abort(); }
void __stdcall FixtureFourArgs(void*, const void*, void*, unsigned) { std::abort(); }
int __stdcall FixtureGetVersion() { return FIXTURE_CRYPT_VERSION; }

}  // extern "C"
