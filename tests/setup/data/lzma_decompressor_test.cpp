// The LZMA decompressor's memory: every allocation it makes comes from the
// memory facet it is handed, and one that fails raises std::bad_alloc (shown
// as "Out of memory.") with everything it had given back.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/data/codec_test_support.h"

using namespace codec_test;

namespace {

bool isOutOfMemory(const std::exception_ptr& thrown) {
  if (!thrown) return false;
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

TEST(LzmaDecompressor, EveryFailedAllocationIsOutOfMemoryAndGivesEverythingBack) {
  // Two streams through one decompressor; the second's other dictionary size
  // makes it give back its working area and take a new one.
  const std::string first = SampleData(30000, 3);
  const std::string second = SampleData(20000, 4);
  TCompressorOptions larger = SmallOptions();
  larger.dictionarySize = 1 << 17;
  const std::string firstStream = CompressStream(kCompressLzma, first, SmallOptions());
  const std::string secondStream = CompressStream(kCompressLzma, second, larger);

  std::unique_ptr<FakeSystemApi> system;
  std::string firstOut, secondOut;
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([&]() -> FakeSystemApi& { return *system; }, kErrorNotEnoughMemory, FakeFacet::Memory),
      FaultSweep{
          [&] {
            system = std::make_unique<FakeSystemApi>();
            firstOut.clear();
            secondOut.clear();
          },
          [&] {
            MemorySource source{firstStream};
            TLZMADecompressor decompressor(&MemorySource::Read, &source, system->api().memory);
            firstOut = DecompressAll(decompressor, first.size(), 7000);
            decompressor.Reset();
            source.Restart(secondStream);
            secondOut = DecompressAll(decompressor, second.size(), 7000);
          },
          [&](const FaultAttempt& attempt) {
            EXPECT_TRUE(isOutOfMemory(attempt.thrown));
            EXPECT_EQ(system->OutstandingAllocations(), 0u);
          },
          [&] {
            EXPECT_TRUE(firstOut == first);
            EXPECT_TRUE(secondOut == second);
            EXPECT_EQ(system->OutstandingAllocations(), 0u);
          },
      });
  // The input buffer and the two working areas.
  EXPECT_EQ(failures, 3u);
}

TEST(LzmaDecompressor, AnAreaOfTheSameSizeIsKeptForTheNextStream) {
  const std::string data = SampleData(10000, 5);
  const std::string stream = CompressStream(kCompressLzma, data, SmallOptions());
  FakeSystemApi system;
  MemorySource source{stream};
  TLZMADecompressor decompressor(&MemorySource::Read, &source, system.api().memory);
  EXPECT_TRUE(DecompressAll(decompressor, data.size()) == data);
  const uint64_t allocations = system.CallCount(FakeFacet::Memory);
  decompressor.Reset();
  source.Restart(stream);
  EXPECT_TRUE(DecompressAll(decompressor, data.size()) == data);
  EXPECT_EQ(system.CallCount(FakeFacet::Memory), allocations);
  EXPECT_EQ(system.OutstandingAllocations(), 2u);
}

}  // namespace
