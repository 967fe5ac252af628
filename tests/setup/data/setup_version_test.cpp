// The version range test against given Windows versions, and the filtering
// of entry lists that it drives.
#include <gtest/gtest.h>

#include "setup_data_test_support.h"
#include "setup/data/byte_source.h"
#include "setup/data/setup_records.h"
#include "tools/setupwriter/record_writer.h"

namespace {

using R = TInstallOnThisVersionResult;

constexpr uint32_t V(uint32_t major, uint32_t minor, uint32_t build = 0) {
  return PackWindowsVersion(major, minor, build);
}

struct Case {
  const char* what;
  TSetupVersionData min, onlyBelow;
  TWindowsVersion running;
  R expected;
};

const TWindowsVersion kNT(uint32_t version, uint16_t sp) { return {version, sp, true}; }
const TWindowsVersion k9x(uint32_t version) { return {version, 0, false}; }

const Case kCases[] = {
    {"no minimum for NT", {V(4, 0), 0, 0}, {}, kNT(V(5, 0, 2195), 0), R::NotOnThisPlatform},
    {"no minimum for 95, whatever only-below says", {0, V(4, 0), 0}, {V(5, 0), 0, 0}, k9x(V(4, 10)),
     R::NotOnThisPlatform},
    {"95 family reads its own fields", {V(4, 0), V(6, 0), 0}, {}, k9x(V(4, 10, 1998)), R::Install},
    {"below the minimum", {0, V(5, 1), 0}, {}, kNT(V(5, 0, 2195), 4), R::VersionTooLow},
    {"minimum met exactly", {0, V(5, 0, 2195), 0}, {}, kNT(V(5, 0, 2195), 0), R::Install},
    {"minimum service pack missing", {0, V(5, 0), 0x0300}, {}, kNT(V(5, 0, 2195), 0x0200), R::VersionTooLow},
    {"minimum service pack present", {0, V(5, 0), 0x0300}, {}, kNT(V(5, 0, 2195), 0x0300), R::Install},
    {"minimum service pack only within its major.minor", {0, V(5, 0), 0x0300}, {}, kNT(V(5, 1, 2600), 0),
     R::Install},
    {"service pack is ignored on 95", {V(4, 0), 0, 0x0500}, {}, k9x(V(4, 0, 950)), R::Install},
    {"only-below 5.0 build 0 stops every 5.0 build", {0, V(4, 0), 0}, {0, V(5, 0), 0}, kNT(V(5, 0, 2195), 0),
     R::VersionTooHigh},
    {"... also with a service pack", {0, V(4, 0), 0}, {0, V(5, 0), 0}, kNT(V(5, 0, 2195), 0x0400),
     R::VersionTooHigh},
    {"... and lets 4.0 pass", {0, V(4, 0), 0}, {0, V(5, 0), 0}, kNT(V(4, 0, 1381), 0x0600), R::Install},
    {"only-below 5.0 sp4 lets sp3 pass", {0, V(4, 0), 0}, {0, V(5, 0), 0x0400}, kNT(V(5, 0, 2195), 0x0300),
     R::Install},
    {"only-below 5.0 sp4 stops sp4", {0, V(4, 0), 0}, {0, V(5, 0), 0x0400}, kNT(V(5, 0, 2195), 0x0400),
     R::VersionTooHigh},
    {"only-below 5.0 sp4 stops 5.1", {0, V(4, 0), 0}, {0, V(5, 0), 0x0400}, kNT(V(5, 1, 2600), 0),
     R::VersionTooHigh},
    {"only-below with a build: a lower build of the same version passes", {0, V(4, 0), 0},
     {0, V(5, 1, 2600), 0}, kNT(V(5, 1, 2500), 0), R::Install},
    {"only-below with a build: that build stops", {0, V(4, 0), 0}, {0, V(5, 1, 2600), 0},
     kNT(V(5, 1, 2600), 0), R::VersionTooHigh},
    {"only-below with a build and sp2: that build with sp1 passes", {0, V(4, 0), 0}, {0, V(5, 1, 2600), 0x0200},
     kNT(V(5, 1, 2600), 0x0100), R::Install},
    {"only-below on 95 is strict", {V(4, 0), 0, 0}, {V(4, 10), 0, 0}, k9x(V(4, 10, 1998)), R::VersionTooHigh},
    {"only-below on 95 with a build", {V(4, 0), 0, 0}, {V(4, 10, 2222), 0, 0}, k9x(V(4, 10, 1998)), R::Install},
    {"versions compare unsigned", {0, V(5, 0), 0}, {}, kNT(V(200, 0), 0), R::Install},
};

TEST(VersionRange, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(InstallOnThisVersion(c.min, c.onlyBelow, c.running), c.expected) << c.what;
  }
}

TEST(VersionFilter, KeepsOnlyEntriesForThisWindowsAndTheirStoredIndices) {
  std::vector<TSetupRunEntry> stored(5);
  for (size_t i = 0; i < stored.size(); i++) stored[i].Filename = "run" + std::to_string(i);
  stored[0].MinVersion = {V(4, 0), V(4, 0), 0};
  stored[1].MinVersion = {V(4, 0), 0, 0};  // 95 only
  stored[2].MinVersion = {0, V(6, 0), 0};  // too old a system
  stored[3].MinVersion = {0, V(4, 0), 0};
  stored[3].OnlyBelowVersion = {0, V(5, 1), 0};  // too new a system
  stored[4].MinVersion = {0, V(5, 1), 0x0200};
  TStringByteSink sink;
  WriteEntryList(sink, stored);

  struct Filter {
    TWindowsVersion running;
    std::vector<uint32_t> kept;
  };
  const Filter filters[] = {
      {setup_data_test::kWindowsXPSP2, {0, 4}},
      {setup_data_test::kWindows98, {0, 1}},
      {{V(5, 1, 2600), 0x0100, true}, {0}},
  };
  for (const Filter& f : filters) {
    TMemoryByteSource source(sink.bytes.data(), sink.bytes.size());
    std::vector<TSetupRunEntry> list;
    std::vector<uint32_t> indices;
    ReadFilteredEntryList(source, uint32_t(stored.size()), f.running, list, &indices);
    EXPECT_EQ(indices, f.kept);
    ASSERT_EQ(list.size(), f.kept.size());
    for (size_t i = 0; i < list.size(); i++) EXPECT_EQ(list[i], stored[f.kept[i]]);
    EXPECT_EQ(source.Remaining(), 0u) << "dropped records are still read past";
  }
}

}  // namespace
