// The run-time choice of the JPEG block arithmetic in builds that do not
// target SSE2. The processor is asked once; a race between two first
// encoders only asks it twice and stores the same answer.
#include "host/media/jpeg_wide.h"

#if defined(JPEG_WIDE_AT_RUN_TIME)

namespace jpeg {

std::atomic<int> wide_choice::chosen{0};

bool ProcessorHasSse2() {
  // Without this the answer would depend on whether the library's own
  // constructor has run yet.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}

bool wide_choice::Choose() {
  const bool wide = ProcessorHasSse2();
  chosen.store(wide ? 1 : -1, std::memory_order_relaxed);
  return wide;
}

bool UseWideArithmetic(bool wide) {
  const bool inUse = wide && ProcessorHasSse2();
  wide_choice::chosen.store(inUse ? 1 : -1, std::memory_order_relaxed);
  return inUse;
}

}  // namespace jpeg

#endif
