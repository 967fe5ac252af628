// The fake system's counted faults and the sweep that walks them: which call
// fails, for how long, and that the sweep stops exactly when the operation no
// longer reaches its fault.
#include "tests/common/fault_sweep.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Three folder creations with a registry open and calls that cannot fail
// between them; each result as "ok" or the error.
std::string mixedCalls(const SystemApi& api) {
  std::string results;
  const auto note = [&](bool ok, uint32_t error) { results += ok ? "ok " : "e" + std::to_string(error) + " "; };
  const auto makeFolder = [&](const char* dir) {
    const bool made = api.files.CreateFolder(false, dir);
    note(made, api.files.LastError());
  };
  RegKey key = 0;
  makeFolder("C:\\a");
  api.shell.NotifyFolderChanged("C:\\");
  api.clock.TickCount();
  const int32_t status = api.registry.OpenKey(TRegView::View32, kHKeyCurrentUser, "", kKeyRead, key);
  note(status == kRegSuccess, static_cast<uint32_t>(status));
  api.registry.CloseKey(key);
  makeFolder("C:\\b");
  makeFolder("C:\\c");
  return results;
}

TEST(FakeSystemFaults, FailTheChosenCallOnceOrFromThenOn) {
  struct Case {
    const char* what;
    std::optional<FakeFacet> facet;  // empty: any facet
    uint64_t n;
    FaultRepeat repeat;
    const char* results;
  };
  const Case cases[] = {
      {"second files call", FakeFacet::Files, 2, FaultRepeat::Once, "ok ok e112 ok "},
      {"first registry call", FakeFacet::Registry, 1, FaultRepeat::Once, "ok e112 ok ok "},
      {"second call of any facet", std::nullopt, 2, FaultRepeat::Once, "ok e112 ok ok "},
      {"third call of any facet", std::nullopt, 3, FaultRepeat::Once, "ok ok e112 ok "},
      {"second files call and later", FakeFacet::Files, 2, FaultRepeat::FromThenOn, "ok ok e112 e112 "},
      {"past the last call", std::nullopt, 5, FaultRepeat::Once, "ok ok ok ok "},
      {"a facet never called", FakeFacet::Ini, 1, FaultRepeat::FromThenOn, "ok ok ok ok "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi sys;
    if (c.facet) {
      sys.FailCall(*c.facet, c.n, kErrorDiskFull, c.repeat);
    } else {
      sys.FailAnyCall(c.n, kErrorDiskFull, c.repeat);
    }
    const std::string results = mixedCalls(sys.api());
    EXPECT_EQ(results, c.results);
    size_t failed = 0;
    for (size_t at = results.find('e'); at != std::string::npos; at = results.find('e', at + 1)) ++failed;
    EXPECT_EQ(sys.FaultsInjected(), c.repeat == FaultRepeat::Once ? std::min<size_t>(failed, 1) : failed);
    // A failed call changes nothing: exactly the folders whose creation worked are there.
    std::istringstream tokens(results);
    std::string a, key, b, last;
    tokens >> a >> key >> b >> last;
    EXPECT_EQ(sys.exists("C:\\a"), a == "ok");
    EXPECT_EQ(sys.exists("C:\\b"), b == "ok");
    EXPECT_EQ(sys.exists("C:\\c"), last == "ok");
  }
}

TEST(FakeSystemFaults, NamesTheFirstFailedCallAndCountsEveryCall) {
  FakeSystemApi sys;
  sys.FailAnyCall(3, kErrorAccessDenied, FaultRepeat::FromThenOn);
  mixedCalls(sys.api());
  EXPECT_EQ(sys.FirstFailedCall(), "files.CreateFolder (call 3)");
  EXPECT_EQ(sys.FaultsInjected(), 2u);
  EXPECT_EQ(sys.CallCount(FakeFacet::Files), 3u);
  EXPECT_EQ(sys.CallCount(FakeFacet::Registry), 2u);  // the open and the close
  EXPECT_EQ(sys.CallCount(FakeFacet::Shell), 1u);
  EXPECT_EQ(sys.CallCount(FakeFacet::Clock), 1u);
  EXPECT_EQ(sys.CallCount(), 7u);
  EXPECT_TRUE(sys.exists("C:\\a"));
  EXPECT_FALSE(sys.exists("C:\\b"));
  EXPECT_FALSE(sys.exists("C:\\c"));
}

TEST(FakeSystemFaults, AFailedAllocationGivesNothingAndTheOthersAreTracked) {
  FakeSystemApi sys;
  SystemMemory& memory = sys.api().memory;
  sys.FailCall(FakeFacet::Memory, 2, kErrorNotEnoughMemory);
  void* first = memory.Alloc(16);
  void* second = memory.Alloc(16);
  void* third = memory.Alloc(0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr) << "an empty block is still a block";
  EXPECT_EQ(sys.OutstandingAllocations(), 2u);
  memory.Free(first);
  memory.Free(nullptr);
  EXPECT_EQ(sys.OutstandingAllocations(), 1u);
  memory.Free(third);
  EXPECT_EQ(sys.OutstandingAllocations(), 0u);
  EXPECT_EQ(sys.CallCount(FakeFacet::Memory), 6u);
}

// Makes the folders in turn; stops at the first that fails, as a careful
// caller would, and leaves no folder of a failed attempt.
void makeFolders(SystemFiles& files) {
  for (const char* dir : {"C:\\x", "C:\\x\\y", "C:\\x\\y\\z"}) {
    if (!files.CreateFolder(false, dir)) {
      for (const char* made : {"C:\\x\\y", "C:\\x"}) files.RemoveFolder(false, made);
      return;
    }
  }
}

TEST(FaultSweepDriver, FailsEveryCallInTurnUntilNoneIsReached) {
  std::unique_ptr<FakeSystemApi> sys;
  std::vector<std::string> failed;
  int successes = 0;
  FaultSweep sweep;
  sweep.setUp = [&] { sys = std::make_unique<FakeSystemApi>(); };
  sweep.operation = [&] { makeFolders(sys->api().files); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    failed.push_back(std::to_string(attempt.call) + " " + attempt.failedCall);
    EXPECT_FALSE(attempt.thrown);
    EXPECT_FALSE(sys->exists("C:\\x")) << "call " << attempt.call;
  };
  sweep.afterSuccess = [&] {
    ++successes;
    EXPECT_TRUE(sys->exists("C:\\x\\y\\z"));
  };
  const uint64_t failures =
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return *sys; }, kErrorAccessDenied, FakeFacet::Files),
                    sweep);
  const std::vector<std::string> expected = {
      "1 files.CreateFolder (call 1)",
      "2 files.CreateFolder (call 2)",
      "3 files.CreateFolder (call 3)",
  };
  EXPECT_EQ(failed, expected);
  EXPECT_EQ(failures, 3u);
  EXPECT_EQ(successes, 1);
}

TEST(FaultSweepDriver, AFailureWithoutAFaultAndAFaultThatIsAlwaysReachedAreReported) {
  FakeSystemApi sys;
  const auto current = [&]() -> FakeSystemApi& { return sys; };
  FaultSweep broken;
  broken.operation = [] { throw std::runtime_error("broken"); };
  EXPECT_NONFATAL_FAILURE(RunFaultSweep(FakeSystemFaults(current, kErrorAccessDenied), broken),
                          "the operation failed without a fault: broken");
  FaultSweep endless;
  endless.operation = [&] {
    for (int i = 0; i < 1000; ++i) sys.api().files.GetAttributes(false, "C:\\");
  };
  EXPECT_NONFATAL_FAILURE(RunFaultSweep(FakeSystemFaults(current, kErrorAccessDenied), endless, 20),
                          "still reached a fault after 20 calls");
}

}  // namespace
