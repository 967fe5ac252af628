// A DLL for the tests of scripts' external routines: stdcall and cdecl
// functions over every argument kind the host passes.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __declspec(dllexport)

EXPORT int __stdcall AddInts(int a, int b) { return a + b; }
EXPORT int __stdcall Sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}
EXPORT int64_t __stdcall MulInt64(int64_t a, int b) { return a * b; }
EXPORT double __stdcall HalfOf(double x) { return x / 2; }
EXPORT int __stdcall TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : -1; }
EXPORT const char* __stdcall Greeting() { return "hello from the DLL"; }
EXPORT void __stdcall StoreTwice(int* target, int value) { *target = 2 * value; }
EXPORT int __stdcall Negate(int8_t flag) { return flag ? 0 : 1; }
EXPORT int __cdecl SubtractCdecl(int a, int b) { return a - b; }
EXPORT long double __stdcall HalfOfExtended(long double x) { return x / 2; }
EXPORT int __stdcall SubtractStdcall(int a, int b) { return a - b; }
