// A DLL that loads but is no COM server: it has no registration entry points.
#include <windows.h>

extern "C" __declspec(dllexport) int ZelkPlainLibrary() { return 1; }
