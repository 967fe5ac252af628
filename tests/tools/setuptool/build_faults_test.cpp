// Reading a description through a files facet that fails: each failing
// call, in turn, ends in an error of the build, never in a setup that
// differs from the one the same files give when nothing fails.
#include "tools/setupbuild/setup_description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "setup/foundation/messages.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tools/setupwriter/setup_defaults.h"

namespace {

// The two halves of a description, a file the setup carries in a subfolder
// and one beside it, and a license text.
void putTree(FakeSystemApi& fake) {
  auto file = [&](const std::string& name, const std::string& contents) {
    FakeSystemApi::Node node;
    node.contents = contents;
    node.lastWrite = 133000000000000000ull + contents.size();
    fake.nodes[FakeSystemApi::Norm(name)] = node;
  };
  auto folder = [&](const std::string& name) {
    FakeSystemApi::Node node;
    node.isDir = true;
    node.attributes = kFileAttributeDirectory;
    fake.nodes[FakeSystemApi::Norm(name)] = node;
  };
  folder("C:\\src");
  folder("C:\\src\\app");
  folder("C:\\src\\app\\docs");
  file("C:\\src\\setup.txt",
       "[Setup]\nAppName: Demo\nLicenseText: license.txt\n#include \"files.txt\"\n");
  file("C:\\src\\files.txt",
       "[Files]\nSourceFilename: app\\*; DestName: {app}; Options: RecurseSubdirs\n");
  file("C:\\src\\license.txt", "Use it well.");
  file("C:\\src\\app\\demo.txt", "demo");
  file("C:\\src\\app\\docs\\readme.txt", "read me");
}

bool sameSetup(const TDescribedSetup& a, const TDescribedSetup& b) {
  if (!(a.data.Header == b.data.Header) || a.data.Languages != b.data.Languages || a.data.Files != b.data.Files ||
      a.data.Dirs != b.data.Dirs || a.files.size() != b.files.size()) {
    return false;
  }
  for (size_t i = 0; i < a.files.size(); i++) {
    if (a.files[i].SourcePath != b.files[i].SourcePath || !(a.files[i].Entry == b.files[i].Entry) ||
        a.files[i].CallFilter != b.files[i].CallFilter) {
      return false;
    }
  }
  return true;
}

TEST(BuildFaults, EveryFailingFileCallIsAnErrorOfTheBuild) {
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
  std::unique_ptr<FakeSystemApi> fake;
  TDiagnostics diagnostics;
  std::optional<TDescribedSetup> setup;
  auto read = [&] {
    diagnostics = TDiagnostics();
    setup = ReadSetupDescription(fake->api().files, "C:\\src\\setup.txt", diagnostics);
  };
  fake = std::make_unique<FakeSystemApi>();
  putTree(*fake);
  read();
  ASSERT_TRUE(setup) << diagnostics.Lines()[0];
  const TDescribedSetup clean = *setup;
  ASSERT_EQ(clean.files.size(), 2u);
  ASSERT_EQ(clean.data.Header.LicenseText, "Use it well.");

  FaultSweep sweep;
  sweep.setUp = [&] {
    fake = std::make_unique<FakeSystemApi>();
    putTree(*fake);
  };
  sweep.operation = read;
  sweep.afterFailure = [&](const FaultAttempt&) {
    if (setup) {
      // A call whose failure the reading recovers from gives the same setup.
      EXPECT_TRUE(sameSetup(*setup, clean));
    } else {
      EXPECT_TRUE(diagnostics.Any());
    }
  };
  sweep.afterSuccess = [&] {
    ASSERT_TRUE(setup);
    EXPECT_TRUE(sameSetup(*setup, clean));
  };
  const uint64_t failed =
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return *fake; }, 5, FakeFacet::Files), sweep);
  EXPECT_GT(failed, 5u);
}

}  // namespace
