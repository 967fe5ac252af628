// The fault sweep driver.
#include "tests/common/fault_sweep.h"

#include <gtest/gtest.h>

namespace {
// A null pointer has to be caught first, because rethrowing one is undefined; rethrowing is how
// the stored exception's type and text are reached.
std::string describeException(const std::exception_ptr& thrown) {
  if (!thrown) return "nothing";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}
}  // namespace

// For an operation that makes three calls, attempts 1 to 3 each hit the fault, attempt 4 runs
// clean and the result is 3.
uint64_t RunFaultSweep(const FaultSource& source, const FaultSweep& sweep, uint64_t maxCalls) {
  for (uint64_t call = 1; call <= maxCalls; ++call) {
    if (sweep.setUp) sweep.setUp();
    // Armed after setUp, so that the calls setUp makes do not use up the count.
    source.arm(call);
    std::exception_ptr thrown;
    try {
      sweep.operation();
    } catch (...) {
      thrown = std::current_exception();
    }
    // Both answers are taken before disarming, and the checks run after it, so their own calls
    // cannot meet the fault.
    const bool fired = source.fired();
    const std::string failedCall = fired && source.describe ? source.describe() : std::string();
    source.disarm();
    if (!fired) {
      SCOPED_TRACE("no fault: the operation made fewer than " + std::to_string(call) + " calls");
      if (thrown) {
        ADD_FAILURE() << "the operation failed without a fault: " << describeException(thrown);
      } else if (sweep.afterSuccess) {
        sweep.afterSuccess();
      }
      return call - 1;
    }
    SCOPED_TRACE("fault at call " + std::to_string(call) + (failedCall.empty() ? "" : ", " + failedCall) +
                 "; the operation raised " + describeException(thrown));
    if (sweep.afterFailure) sweep.afterFailure(FaultAttempt{call, failedCall, thrown});
    // Only a fatal failure (ASSERT_*) ends the sweep early; after an EXPECT_* failure it goes on
    // to the next call.
    if (::testing::Test::HasFatalFailure()) return call;
  }
  ADD_FAILURE() << "the operation still reached a fault after " << maxCalls << " calls";
  return maxCalls;
}

// Each function asks system() anew instead of keeping a reference, which would dangle once setUp
// replaced the fake.
FaultSource FakeSystemFaults(std::function<FakeSystemApi&()> system, uint32_t code, std::optional<FakeFacet> facet,
                             FaultRepeat repeat) {
  return FaultSource{
      [system, code, facet, repeat](uint64_t call) {
        if (facet) {
          system().FailCall(*facet, call, code, repeat);
        } else {
          system().FailAnyCall(call, code, repeat);
        }
      },
      [system] { system().ClearFault(); },
      [system] { return system().FaultsInjected() != 0; },
      [system] { return system().FirstFailedCall(); },
  };
}
