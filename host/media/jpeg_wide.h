// Whether the JPEG encoder's SSE2 block arithmetic is built, and how it is
// chosen. Where the compiler targets SSE2 (always on x86-64) the wide code is
// the only code the encoder calls. A 32-bit x86 build targets processors
// without it, so there the wide functions are compiled for SSE2 alone and
// picked once, when the processor first turns out to have it; the plain ones
// serve any other.
#pragma once

#if defined(__SSE2__)
#define JPEG_WIDE_BUILT 1
#define JPEG_WIDE_FUNCTION
#define JPEG_WIDE_HELPER inline
#elif defined(__i386__) && defined(__GNUC__)
#define JPEG_WIDE_BUILT 1
#define JPEG_WIDE_AT_RUN_TIME 1
// 32-bit Windows promises callers only 4-byte stack alignment, and the
// register spills of SSE2 code need 16: every entry point aligns its own
// frame. The helpers are folded into those, so they need not.
#define JPEG_WIDE_FUNCTION __attribute__((target("sse2"), force_align_arg_pointer))
#define JPEG_WIDE_HELPER __attribute__((target("sse2"), always_inline)) inline
#endif

#if defined(JPEG_WIDE_BUILT) && !defined(JPEG_WIDE_AT_RUN_TIME)
namespace jpeg {
// Whether the processor runs the wide code: here the build's baseline.
inline bool ProcessorHasSse2() { return true; }
}  // namespace jpeg
#endif

#if defined(JPEG_WIDE_AT_RUN_TIME)
#include <atomic>

namespace jpeg {

namespace wide_choice {
// 0 until the processor has been asked, then 1 for the wide code, -1 for
// the plain.
extern std::atomic<int> chosen;
bool Choose();
}  // namespace wide_choice

inline bool WideArithmeticInUse() {
  const int chosen = wide_choice::chosen.load(std::memory_order_relaxed);
  return chosen ? chosen > 0 : wide_choice::Choose();
}

// Tests run the encoder on either path with this; asking for the wide one
// on a processor without SSE2 keeps the plain. Returns whether the wide
// code is now in use.
bool UseWideArithmetic(bool wide);

// Whether the processor runs the wide code.
bool ProcessorHasSse2();

}  // namespace jpeg
#endif
