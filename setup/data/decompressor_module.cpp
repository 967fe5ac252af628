// The linked-in zlib and bzip2 entry-point tables, binding a table from a
// module's exports, and the tables in force.
#include "setup/data/decompressor_module.h"

namespace {

// The linked-in libraries use the C convention; the tables use the modules'.
int ZELK_MODULE_CALL LinkedInflateInit(z_streamp stream, const char* version, int streamSize) {
  // The caller's version and stream size pass through untouched, because zlib compares them with
  // its own and refuses a mismatch with Z_VERSION_ERROR.
  return inflateInit_(stream, version, streamSize);
}
int ZELK_MODULE_CALL LinkedInflate(z_streamp stream, int flush) { return inflate(stream, flush); }
int ZELK_MODULE_CALL LinkedInflateEnd(z_streamp stream) { return inflateEnd(stream); }
int ZELK_MODULE_CALL LinkedInflateReset(z_streamp stream) { return inflateReset(stream); }

int ZELK_MODULE_CALL LinkedBZDecompressInit(bz_stream* stream, int verbosity, int smallMode) {
  return BZ2_bzDecompressInit(stream, verbosity, smallMode);
}
int ZELK_MODULE_CALL LinkedBZDecompress(bz_stream* stream) { return BZ2_bzDecompress(stream); }
int ZELK_MODULE_CALL LinkedBZDecompressEnd(bz_stream* stream) { return BZ2_bzDecompressEnd(stream); }

// Null stands for the linked-in table, so nothing has to be set up before the first use. Both
// pointers only borrow the table they refer to.
const TZlibFunctions* activeZlib = nullptr;
const TBZip2Functions* activeBZip2 = nullptr;

template <class Pointer>
bool Bind(Pointer& pointer, const TExportLookup& lookup, const char* name) {
  // The lookup yields an untyped address and the cast checks nothing but the name's presence. The
  // export must really have the pointer's signature and the ZELK_MODULE_CALL convention, or the
  // call through it goes wrong.
  pointer = reinterpret_cast<Pointer>(lookup(name));
  return pointer != nullptr;
}

}  // namespace

const TZlibFunctions& LinkedZlibFunctions() {
  // Built at the first call and kept until the program ends, so the returned reference can be
  // stored.
  static const TZlibFunctions functions{&LinkedInflateInit, &LinkedInflate, &LinkedInflateEnd, &LinkedInflateReset};
  return functions;
}

const TBZip2Functions& LinkedBZip2Functions() {
  static const TBZip2Functions functions{&LinkedBZDecompressInit, &LinkedBZDecompress, &LinkedBZDecompressEnd};
  return functions;
}

bool BindZlibFunctions(TZlibFunctions& functions, const TExportLookup& lookup) {
  // The && chain stops at the first missing export, with the earlier members already filled in.
  // Clearing the table afterwards keeps a half-bound one from being used.
  const bool bound = Bind(functions.inflateInit_, lookup, "inflateInit_") && Bind(functions.inflate, lookup, "inflate") &&
                     Bind(functions.inflateEnd, lookup, "inflateEnd") &&
                     Bind(functions.inflateReset, lookup, "inflateReset");
  if (!bound) functions = TZlibFunctions{};
  return bound;
}

bool BindBZip2Functions(TBZip2Functions& functions, const TExportLookup& lookup) {
  const bool bound = Bind(functions.BZ2_bzDecompressInit, lookup, "BZ2_bzDecompressInit") &&
                     Bind(functions.BZ2_bzDecompress, lookup, "BZ2_bzDecompress") &&
                     Bind(functions.BZ2_bzDecompressEnd, lookup, "BZ2_bzDecompressEnd");
  if (!bound) functions = TBZip2Functions{};
  return bound;
}

// The choice is made anew at each call, so a table set later shows up only for callers that ask
// again; references handed out earlier still mean the former table.
const TZlibFunctions& ActiveZlibFunctions() { return activeZlib ? *activeZlib : LinkedZlibFunctions(); }
const TBZip2Functions& ActiveBZip2Functions() { return activeBZip2 ? *activeBZip2 : LinkedBZip2Functions(); }
void SetActiveZlibFunctions(const TZlibFunctions* functions) { activeZlib = functions; }
void SetActiveBZip2Functions(const TBZip2Functions* functions) { activeBZip2 = functions; }
