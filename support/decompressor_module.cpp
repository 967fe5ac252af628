// The decompressor support module (_zsdecmp.dll): the zlib inflate and bzip2
// decompression entry points, exported under their library names with the
// standard calling convention that the engine binds them with.
#include <bzlib.h>
#include <zlib.h>

// zlib is built with the C convention and bzip2's Windows build already uses
// the standard one; these wrappers give every export the same convention
// whatever the libraries were built with.
extern "C" {

int __stdcall ModuleInflateInit(z_streamp stream, const char* version, int streamSize) {
  return inflateInit_(stream, version, streamSize);
}
int __stdcall ModuleInflate(z_streamp stream, int flush) { return inflate(stream, flush); }
int __stdcall ModuleInflateEnd(z_streamp stream) { return inflateEnd(stream); }
int __stdcall ModuleInflateReset(z_streamp stream) { return inflateReset(stream); }

int __stdcall ModuleBZDecompressInit(bz_stream* stream, int verbosity, int smallMode) {
  return BZ2_bzDecompressInit(stream, verbosity, smallMode);
}
int __stdcall ModuleBZDecompress(bz_stream* stream) { return BZ2_bzDecompress(stream); }
int __stdcall ModuleBZDecompressEnd(bz_stream* stream) { return BZ2_bzDecompressEnd(stream); }

}  // extern "C"
