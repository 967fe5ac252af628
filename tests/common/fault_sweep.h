// The fault sweep: run an operation with its first call failing, then its
// second, and so on until it runs without reaching the fault; after every
// failed attempt a check that nothing was lost, after the clean one a check
// that all was done. Each check runs under a trace naming the call that
// failed, so a failure says which call number broke what.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "tests/common/fake_system_api.h"

// Where the faults come from: arm(n) makes the n-th call from now fail;
// fired() tells whether it did; describe() names the failed call.
struct FaultSource {
  std::function<void(uint64_t call)> arm;
  std::function<void()> disarm;
  std::function<bool()> fired;
  std::function<std::string()> describe;
};

// What failed in one attempt.
struct FaultAttempt {
  uint64_t call;             // the number of the failed call
  std::string failedCall;    // the source's name for it
  std::exception_ptr thrown;  // what the operation raised, if it raised
};

struct FaultSweep {
  std::function<void()> setUp;  // before every attempt (optional)
  std::function<void()> operation;
  std::function<void(const FaultAttempt&)> afterFailure;
  std::function<void()> afterSuccess;
};

// Returns the number of attempts that failed. An exception from an attempt
// whose fault never fired is a test failure, as is an operation that still
// reaches a fault after maxCalls attempts.
uint64_t RunFaultSweep(const FaultSource& source, const FaultSweep& sweep, uint64_t maxCalls = 100000);

// The fake's counted faults: the n-th call of one facet, or of any facet
// when facet is empty, fails with code. system gives the fake of the current
// attempt, so setUp may make a new one each time.
FaultSource FakeSystemFaults(std::function<FakeSystemApi&()> system, uint32_t code,
                             std::optional<FakeFacet> facet = std::nullopt, FaultRepeat repeat = FaultRepeat::Once);
