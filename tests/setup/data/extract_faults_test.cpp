// The extractor on a system whose every file call fails in turn: whichever
// call fails, extraction raises that failure (a read that failed is not
// damage of the setup), leaves the slices as they were and no file open.
#include <gtest/gtest.h>

#include "extract_test_support.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"

using namespace extract_test;

namespace {

const char kSource[] = "C:\\Src";

std::string fakeContents(const FakeSystemApi& system, const std::string& name) {
  const auto it = system.nodes.find(FakeSystemApi::Norm(name));
  return it == system.nodes.end() ? std::string("(missing)") : it->second.contents;
}

}  // namespace

TEST(ExtractFaults, EveryFailingFileCallRaisesItsErrorAndKeepsTheSlices) {
  LoadMarkedMessages();
  LastDiskFolder().clear();
  ScratchDir scratch;
  Layout layout;
  layout.password = u"pw";
  layout.sliceSize = 3000;
  const FileSet written = WriteFileSet(scratch.path(), layout, DefaultChunks(20000));
  ASSERT_GE(written.sliceCount, 3u);

  // The same slices in the fake's source folder.
  FakeSystemApi system;
  system.addDir(kSource);
  system.addDir("C:\\Out");
  FileSet set = written;
  set.dir = kSource;
  set.setupProgram = std::string(kSource) + "\\setup.exe";
  for (uint32_t i = 0; i < written.sliceCount; i++) {
    system.addFile(std::string(kSource) + "\\" + SliceFileName("setup", i, 1), ReadWholeFile(SliceFile(written, i)));
  }
  const FakeSystemApi::Snapshot slices = system.snapshot();

  std::vector<std::string> extracted;
  FaultSweep sweep;
  sweep.setUp = [&] {
    extracted.clear();
    system.nodes.erase(FakeSystemApi::Norm("C:\\Out\\f.bin"));
  };
  sweep.operation = [&] {
    TFileExtractor extractor(SettingsFor(set, layout), system.api().files, RealSystemApi().memory);
    extractor.SetCryptKey(layout.password);
    for (const auto& location : set.locations) {
      {
        TFile out(system.api().files, "C:\\Out\\f.bin", FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                  FileSharing::None);
        extractor.SeekTo(location, {});
        extractor.DecompressFile(location, out, true, {});
      }
      extracted.push_back(fakeContents(system, "C:\\Out\\f.bin"));
    }
  };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    EXPECT_EQ(system.OpenFiles(), 0u);
    system.nodes.erase(FakeSystemApi::Norm("C:\\Out\\f.bin"));
    EXPECT_TRUE(system.snapshot() == slices) << "the slices changed";
    for (size_t i = 0; i < extracted.size(); i++) EXPECT_EQ(extracted[i], set.contents[i]) << "file " << i;
    try {
      if (attempt.thrown) std::rethrow_exception(attempt.thrown);
      ADD_FAILURE() << "the failure raised nothing";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.code(), kErrorAccessDenied);
    } catch (const EAbort&) {
      // A slice whose lookup failed is a slice not found: without a disk
      // prompt that ends setup.
      EXPECT_EQ(attempt.failedCall.rfind("files.GetAttributes", 0), 0u) << attempt.failedCall;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised " << e.what();
    }
  };
  sweep.afterSuccess = [&] { EXPECT_EQ(extracted, set.contents); };
  EXPECT_GE(
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return system; }, kErrorAccessDenied, FakeFacet::Files),
                    sweep),
      10u);
  LastDiskFolder().clear();
}
