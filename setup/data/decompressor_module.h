// Entry points of the zlib and bzip2 decoders as tables of function pointers,
// so that they can come from the decompressor support module's exports as well
// as from the copies linked into the engine. The decompressors use the active
// tables, which start out as the linked-in ones.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <functional>

// Support modules export their entry points with the standard convention: a
// convention of its own on 32-bit x86, the only one everywhere else.
#if defined(__i386__)
#define ZELK_MODULE_CALL __attribute__((__stdcall__))
#else
#define ZELK_MODULE_CALL
#endif

struct TZlibFunctions {
  int(ZELK_MODULE_CALL* inflateInit_)(z_streamp stream, const char* version, int streamSize) = nullptr;
  int(ZELK_MODULE_CALL* inflate)(z_streamp stream, int flush) = nullptr;
  int(ZELK_MODULE_CALL* inflateEnd)(z_streamp stream) = nullptr;
  int(ZELK_MODULE_CALL* inflateReset)(z_streamp stream) = nullptr;
  bool Complete() const { return inflateInit_ && inflate && inflateEnd && inflateReset; }
};

struct TBZip2Functions {
  int(ZELK_MODULE_CALL* BZ2_bzDecompressInit)(bz_stream* stream, int verbosity, int smallMode) = nullptr;
  int(ZELK_MODULE_CALL* BZ2_bzDecompress)(bz_stream* stream) = nullptr;
  int(ZELK_MODULE_CALL* BZ2_bzDecompressEnd)(bz_stream* stream) = nullptr;
  bool Complete() const { return BZ2_bzDecompressInit && BZ2_bzDecompress && BZ2_bzDecompressEnd; }
};

const TZlibFunctions& LinkedZlibFunctions();
const TBZip2Functions& LinkedBZip2Functions();

// Finds an export by name, nullptr when the module lacks it.
using TExportLookup = std::function<void*(const char* name)>;

// Binds every entry point by its export name. When one is missing the table
// is left all empty and false comes back.
bool BindZlibFunctions(TZlibFunctions& functions, const TExportLookup& lookup);
bool BindBZip2Functions(TBZip2Functions& functions, const TExportLookup& lookup);

// The tables new decompressors use; the caller keeps a table it sets alive.
const TZlibFunctions& ActiveZlibFunctions();
const TBZip2Functions& ActiveBZip2Functions();
void SetActiveZlibFunctions(const TZlibFunctions* functions);  // nullptr: linked-in
void SetActiveBZip2Functions(const TBZip2Functions* functions);
