// The VM's memory: its registers and its arrays come from the memory facet it
// is handed. A failed allocation is the script's "Out of memory", which its
// own handlers can catch (the registers, taken when the VM is made, raise
// std::bad_alloc), and nothing the VM took is kept once it is gone.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

std::vector<uint8_t> compiled(TestHost& host, const std::string& source) {
  ScriptCompileResult r = CompileScript(source, host.lib, {});
  EXPECT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].message);
  return r.code;
}

// "bad_alloc", the message of a script exception, or what else it was.
std::string failureOf(const std::exception_ptr& thrown) {
  if (!thrown) return "nothing";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (ScriptException& e) {
    return e.Message();
  } catch (...) {
    return "something else";
  }
}

TEST(VmMemory, EveryFailedAllocationIsOutOfMemoryAndNothingIsKept) {
  TestHost host;
  // Dynamic arrays grown and shrunk, an array of records, a static array in a
  // record, and an array of const for a call.
  const std::vector<uint8_t> code = compiled(host, R"(
type TPoint = record X, Y: Integer; Tags: array[0..2] of String; end;
procedure Main;
var A: array of Integer; P: array of TPoint; I: Integer; S: String;
begin
  SetLength(A, 50);
  for I := 0 to 49 do A[I] := I * 2;
  SetLength(A, 200);
  SetLength(P, 3);
  P[2].Tags[1] := 'tag';
  P[1] := P[2];
  SetLength(A, 10);
  S := P[1].Tags[1];
  Log(IntToStr(A[9]) + ' ' + S + ' ' + IntToStr(Length(P)));
end;
)");
  std::unique_ptr<FakeSystemApi> system;
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([&]() -> FakeSystemApi& { return *system; }, kErrorNotEnoughMemory, FakeFacet::Memory),
      FaultSweep{
          [&] {
            system = std::make_unique<FakeSystemApi>();
            host.log.clear();
          },
          [&] {
            ScriptVm vm(code, host.lib, system->api().memory);
            vm.Call("Main", {});
          },
          [&](const FaultAttempt& attempt) {
            const std::string failure = failureOf(attempt.thrown);
            EXPECT_TRUE(failure == (attempt.call == 1 ? "bad_alloc" : "Out of memory")) << failure;
            EXPECT_EQ(system->OutstandingAllocations(), 0u);
            EXPECT_EQ(host.log, "");
          },
          [&] {
            EXPECT_EQ(host.log, "18 tag 3\n");
            EXPECT_EQ(system->OutstandingAllocations(), 0u);
          },
      });
  // The registers, then at least one allocation for each array made or grown.
  EXPECT_GE(failures, 6u);
}

TEST(VmMemory, TheScriptsOwnHandlerCatchesOutOfMemory) {
  TestHost host;
  const std::vector<uint8_t> code = compiled(host, R"(
procedure Main;
var A: array of Integer;
begin
  try
    SetLength(A, 1000);
    Log('grown');
  except
    Log('caught');
  end;
  SetLength(A, 5);
  A[4] := 7;
  Log(IntToStr(A[4]));
end;
)");
  FakeSystemApi system;
  // The registers are the first allocation, the array's items the second.
  system.FailCall(FakeFacet::Memory, 2, kErrorNotEnoughMemory);
  {
    ScriptVm vm(code, host.lib, system.api().memory);
    vm.Call("Main", {});
    EXPECT_EQ(system.FaultsInjected(), 1u);
  }
  EXPECT_EQ(host.log, "caught\n7\n");
  EXPECT_EQ(system.OutstandingAllocations(), 0u);
}

}  // namespace
