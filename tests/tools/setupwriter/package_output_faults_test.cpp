// Putting a new setup in place of an earlier one, with each call of the files
// facet failing in turn: the output folder holds the earlier setup or the new
// one, never a mix; and with every move failing from one on, the moves back
// included, no earlier file is lost.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>

#include "setup/foundation/errors.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/forwarding_system_files.h"
#include "tools/setupwriter/package_output.h"

namespace {

const std::map<std::string, std::string> kEarlier = {
    {"setup-0.bin", "earlier 0"}, {"setup-1.bin", "earlier 1"}, {"setup-2.bin", "earlier 2"}};
const std::map<std::string, std::string> kNew = {{"setup-0.bin", "new 0"}, {"setup-1.bin", "new 1"}};
const std::string kOut = "c:\\out\\";

// The files right in the output folder, by name, and every file below it.
std::map<std::string, std::string> InPlace(const FakeSystemApi& system) {
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : system.nodes) {
    if (node.isDir || path.rfind(kOut, 0) != 0) continue;
    const std::string name = path.substr(kOut.size());
    if (name.find('\\') == std::string::npos) files[name] = node.contents;
  }
  return files;
}
std::multiset<std::string> AllContents(const FakeSystemApi& system) {
  std::multiset<std::string> contents;
  for (const auto& [path, node] : system.nodes) {
    if (!node.isDir && path.rfind(kOut, 0) == 0) contents.insert(node.contents);
  }
  return contents;
}
size_t FoldersBelow(const FakeSystemApi& system) {
  size_t folders = 0;
  for (const auto& [path, node] : system.nodes) folders += node.isDir && path.rfind(kOut, 0) == 0 ? 1 : 0;
  return folders;
}

struct Replacement {
  std::unique_ptr<FakeSystemApi> system;
  void SetUp() {
    system = std::make_unique<FakeSystemApi>();
    system->addDir("C:\\out");
    for (const auto& [name, contents] : kEarlier) system->addFile(kOut + name, contents);
  }
  void Run() {
    TPackageOutput output(system->api().files, "C:\\out");
    for (const auto& [name, contents] : kNew) system->addFile(output.Stage(name), contents);
    output.Commit({"setup-2.bin"});
  }
};

TEST(PackageOutputFaults, EachFailingCallLeavesTheEarlierSetupWhole) {
  Replacement r;
  FaultSweep sweep;
  sweep.setUp = [&] { r.SetUp(); };
  sweep.operation = [&] { r.Run(); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    if (attempt.thrown) {
      EXPECT_EQ(InPlace(*r.system), kEarlier);
      EXPECT_EQ(FoldersBelow(*r.system), 0u) << "the temporary folder is gone";
    } else {
      // Only the clean-up after a complete replacement failed.
      EXPECT_EQ(InPlace(*r.system), kNew);
    }
  };
  sweep.afterSuccess = [&] {
    EXPECT_EQ(InPlace(*r.system), kNew);
    EXPECT_EQ(FoldersBelow(*r.system), 0u);
  };
  EXPECT_GT(RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return *r.system; }, 5, FakeFacet::Files),
                          sweep),
            5u);
}

// From its n-th move on, every move fails with 5, the moves back included;
// every other call does what the system does.
class MovesFailFrom : public ForwardingSystemFiles {
 public:
  MovesFailFrom(SystemFiles& inner, int n) : ForwardingSystemFiles(inner), n_(n) {}
  uint32_t LastError() override { return failed_ ? kErrorAccessDenied : ForwardingSystemFiles::LastError(); }
  bool Move(bool r, const std::string& a, const std::string& b) override {
    failed_ = ++moves_ >= n_;
    return !failed_ && ForwardingSystemFiles::Move(r, a, b);
  }
  bool Failed() const { return moves_ >= n_; }

 private:
  int n_;
  int moves_ = 0;
  bool failed_ = false;
};

TEST(PackageOutputFaults, WhenTheMovesBackFailTooNoEarlierFileIsLost) {
  std::multiset<std::string> earlier;
  for (const auto& [name, contents] : kEarlier) earlier.insert(contents);
  for (int n = 1;; n++) {
    SCOPED_TRACE("moves fail from move " + std::to_string(n));
    Replacement r;
    r.SetUp();
    MovesFailFrom files(r.system->api().files, n);
    bool thrown = false;
    try {
      TPackageOutput output(files, "C:\\out");
      for (const auto& [name, contents] : kNew) r.system->addFile(output.Stage(name), contents);
      output.Commit({"setup-2.bin"});
    } catch (const EFileError&) {
      thrown = true;
    }
    if (!files.Failed()) {
      EXPECT_FALSE(thrown);
      EXPECT_EQ(InPlace(*r.system), kNew);
      break;
    }
    EXPECT_TRUE(thrown);
    const std::multiset<std::string> all = AllContents(*r.system);
    for (const std::string& contents : earlier) EXPECT_EQ(all.count(contents), 1u) << contents;
    // What is in place and is no earlier file is a new one.
    for (const auto& [name, contents] : InPlace(*r.system)) {
      if (contents != kEarlier.at(name)) {
        EXPECT_EQ(contents, kNew.at(name)) << name;
      }
    }
  }
}

}  // namespace
