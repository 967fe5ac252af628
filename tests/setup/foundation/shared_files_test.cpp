// Shared-file counts as stored values: the three value kinds, negative and
// unreadable counts, the error text of the SharedDLLs key, and adding and
// releasing uses in a registry, failing at every call.
#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/shared_files.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {
// Tests shared-file counting in two layers. The value tests call the decoding, adding and encoding
// functions on plain data; the registry tests run AddSharedFileUse and ReleaseSharedFileUse on a
// FakeSystemApi, whose stored keys can be inspected, removed or made unopenable. The last test
// repeats each operation while registry calls fail one after another, and checks that the count is
// either the old or the finished one. Tests that expect raised errors load the marked messages
// first and clear them at the end, since those are shared state.
std::optional<TSharedCount> decode(uint32_t type, const std::string& bytes) {
  return DecodeSharedCount(type, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
}  // namespace

TEST(SharedCountValue, DecodesTheThreeKinds) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    uint32_t type;
    std::string bytes;
    std::optional<int32_t> count;  // nullopt: unreadable
  };
  // Negative counts become 0 and 2147483648 is held at 2147483647, but a number of twenty digits
  // is unreadable rather than limited. Binary values may have one to four bytes, lowest first, so
  // 01 02 03 gives 0x030201. A dword must have exactly four bytes.
  const Case cases[] = {
      {"text with its NUL", kRegSz, "3\0"s, 3},
      {"text without NUL", kRegSz, "12"s, 12},
      {"text with blanks", kRegSz, " 7 \0"s, 7},
      {"negative text", kRegSz, "-4\0"s, 0},
      {"text past the limit", kRegSz, "2147483648\0"s, 2147483647},
      {"far past the limit", kRegSz, "99999999999999999999\0"s, std::nullopt},
      {"not a number", kRegSz, "two\0"s, std::nullopt},
      {"empty text", kRegSz, "\0"s, std::nullopt},
      {"one byte binary", kRegBinary, "\x05"s, 5},
      {"three byte binary", kRegBinary, "\x01\x02\x03"s, 0x030201},
      {"four byte binary, negative", kRegBinary, "\xFF\xFF\xFF\xFF"s, 0},
      {"empty binary", kRegBinary, ""s, std::nullopt},
      {"five byte binary", kRegBinary, "\x01\x00\x00\x00\x00"s, std::nullopt},
      {"dword", kRegDword, "\x02\x01\x00\x00"s, 0x102},
      {"negative dword", kRegDword, "\xFE\xFF\xFF\xFF"s, 0},
      {"short dword", kRegDword, "\x02\x01"s, std::nullopt},
      {"other type", 2 /* REG_EXPAND_SZ */, "3\0"s, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decode(c.type, c.bytes);
    // Stops this case when only one side has a count, so the dereferences below are valid on both.
    ASSERT_EQ(decoded.has_value(), c.count.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->count, *c.count);
      // The kind travels with the count, so that a later write can store it in the same form.
      EXPECT_EQ(decoded->type, c.type);
    }
  }
}

TEST(SharedCountValue, EncodesInTheTypeItWasRead) {
  EXPECT_EQ(EncodeSharedCount({2, kRegSz}), (std::vector<uint8_t>{'2', 0}));
  EXPECT_EQ(EncodeSharedCount({1234, kRegSz}), (std::vector<uint8_t>{'1', '2', '3', '4', 0}));
  // A binary count is written as four bytes, lowest first, however few it was read from.
  EXPECT_EQ(EncodeSharedCount({0x010203, kRegBinary}), (std::vector<uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(EncodeSharedCount({7, kRegDword}), (std::vector<uint8_t>{7, 0, 0, 0}));
}

TEST(SharedCountValue, AddingAUse) {
  struct Case {
    const char* what;
    std::optional<TSharedCount> current;
    bool existedBefore;
    int32_t count;
    uint32_t type;
  };
  // A file that was there before without being counted stands for one earlier use, so no value or
  // a zero count gives 0 + 1 + 1 = 2. A count of 3 already includes earlier uses and becomes 4. At
  // the largest 32-bit value the count stays put instead of overflowing to a negative one.
  const Case cases[] = {
      {"no value", std::nullopt, false, 1, kRegDword},
      {"no value, file existed before", std::nullopt, true, 2, kRegDword},
      {"zero count, file existed before", TSharedCount{0, kRegSz}, true, 2, kRegSz},
      {"counted file existed before", TSharedCount{3, kRegSz}, true, 4, kRegSz},
      {"binary", TSharedCount{1, kRegBinary}, false, 2, kRegBinary},
      {"at the limit", TSharedCount{2147483647, kRegDword}, false, 2147483647, kRegDword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TSharedCount next = SharedCountAfterAdd(c.current, c.existedBefore);
    EXPECT_EQ(next.count, c.count);
    EXPECT_EQ(next.type, c.type);
  }
}

TEST(SharedCountValue, KeyErrorNamesTheKeyThenTheFailedFunction) {
  LoadMarkedMessages();
  const std::string text = SharedKeyErrorText("RegCreateKeyEx", 5);
  const std::string head =
      "ErrorRegOpenKey HKEY_LOCAL_MACHINE|Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs|%3\r\n\r\n"
      "ErrorFunctionFailed RegCreateKeyEx|5|";
  // Only the head is compared, because the system's own text for error 5 follows it.
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  ActiveMessages().Clear();
}

namespace {
// The full path is the name of the registry value that holds the count.
constexpr char kFile[] = "C:\\App\\shared.dll";
using namespace std::string_literals;
}  // namespace

TEST(SharedCountRegistry, ReleaseKeepsTheStoredKindAndDeletesTheLastUse) {
  struct Case {
    const char* what;
    uint32_t type;
    std::string stored;
    bool reachedZero;
    std::optional<std::string> after;  // nullopt: the value is gone
  };
  // A single binary byte 02 comes back as the four bytes 01 00 00 00. A stored zero is treated
  // like the last use: the value is deleted and true is returned. Text that gives no count is left
  // byte for byte as it was, and the release reports false, so the caller does not take the file
  // for unused.
  const Case cases[] = {
      {"text", kRegSz, "3\0"s, false, "2\0"s},
      {"dword", kRegDword, "\x05\0\0\0"s, false, "\x04\0\0\0"s},
      {"one binary byte", kRegBinary, "\x02"s, false, "\x01\0\0\0"s},
      {"last use", kRegDword, "\x01\0\0\0"s, true, std::nullopt},
      {"zero left by another installer", kRegSz, "0\0"s, true, std::nullopt},
      {"unreadable", kRegSz, "two\0"s, false, "two\0"s},
      {"not one of ours", kRegSz, std::string(100, '7'), false, std::string(100, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi sys;
    sys.setRawValue(TRegView::View64, kHKeyLocalMachine, kSharedDllsKey, kFile, c.type, c.stored);
    EXPECT_EQ(ReleaseSharedFileUse(sys.api().registry, TRegView::View64, kFile), c.reachedZero);
    const auto& values = sys.keys[FakeSystemApi::SharedDllsKeyName(TRegView::View64)].values;
    const auto value = values.find(kFile);
    if (!c.after) {
      EXPECT_TRUE(value == values.end());
    } else {
      ASSERT_TRUE(value != values.end());
      EXPECT_EQ(value->second.data, *c.after);
      EXPECT_EQ(value->second.type, c.type);
    }
    // The other view is not touched.
    EXPECT_TRUE(sys.keys[FakeSystemApi::SharedDllsKeyName(TRegView::View32)].values.empty());
    // The key must be closed on every path through the cases, including those that change nothing.
    EXPECT_EQ(sys.OpenKeys(), 0u);
  }
}

TEST(SharedCountRegistry, AMissingKeyIsNoUseAndAKeyThatWillNotOpenRaises) {
  LoadMarkedMessages();
  FakeSystemApi sys;
  sys.keys.erase(FakeSystemApi::SharedDllsKeyName(TRegView::View32));
  // Here the 32-bit key itself is missing, while in the next call the 64-bit key exists but has no
  // value for the file. Both mean that no last use was released.
  EXPECT_FALSE(ReleaseSharedFileUse(sys.api().registry, TRegView::View32, kFile));
  EXPECT_FALSE(ReleaseSharedFileUse(sys.api().registry, TRegView::View64, kFile));

  sys.setSharedCount(TRegView::View64, kFile, 1);
  // A key that exists but cannot be opened must not pass for a missing one, or a real count would
  // be ignored.
  sys.unopenableKeys = {FakeSystemApi::SharedDllsKeyName(TRegView::View64)};
  EXPECT_THROW(ReleaseSharedFileUse(sys.api().registry, TRegView::View64, kFile), ESetupError);
  EXPECT_THROW(AddSharedFileUse(sys.api().registry, TRegView::View64, kFile, false), ESetupError);
  // Neither the failed release nor the failed addition may have altered the stored count.
  EXPECT_EQ(sys.sharedCount(TRegView::View64, kFile), 1);
  ActiveMessages().Clear();
}

TEST(SharedCountRegistry, AddMakesTheKeyAndCountsFromWhatIsThere) {
  FakeSystemApi sys;
  sys.keys.erase(FakeSystemApi::SharedDllsKeyName(TRegView::View32));
  AddSharedFileUse(sys.api().registry, TRegView::View32, kFile, true);
  EXPECT_EQ(sys.sharedCount(TRegView::View32, kFile), 2) << "a file that was there had one use already";
  // The same existed-before flag adds nothing this time, because the value now holds a count: 2
  // becomes 3, not 4.
  AddSharedFileUse(sys.api().registry, TRegView::View32, kFile, true);
  EXPECT_EQ(sys.sharedCount(TRegView::View32, kFile), 3);
  EXPECT_FALSE(sys.sharedCount(TRegView::View64, kFile));
  EXPECT_EQ(sys.OpenKeys(), 0u);
}

// Whichever registry call fails, a release takes away one use or none, and
// an addition adds one or none; no count is lost or doubled.
TEST(SharedCountRegistry, EveryFailingCallChangesTheCountByOneOrNotAtAll) {
  LoadMarkedMessages();
  std::unique_ptr<FakeSystemApi> sys;
  // The fault source is given this function instead of an object, because setUp replaces the fake
  // for each attempt and a reference kept from before would dangle.
  const auto current = [&]() -> FakeSystemApi& { return *sys; };
  struct Operation {
    const char* what;
    int32_t before;
    std::function<void(FakeSystemApi&)> run;
    int32_t done;  // the count after success; 0 when the value goes
  };
  const Operation operations[] = {
      {"release", 2, [](FakeSystemApi& s) { ReleaseSharedFileUse(s.api().registry, TRegView::View32, kFile); }, 1},
      {"last release", 1, [](FakeSystemApi& s) { ReleaseSharedFileUse(s.api().registry, TRegView::View32, kFile); },
       0},
      {"add", 4, [](FakeSystemApi& s) { AddSharedFileUse(s.api().registry, TRegView::View32, kFile, false); }, 5},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.what);
    // A deleted value reads as 0, which lets the last release be checked by number like the
    // others: 1 before, 0 after.
    const auto countNow = [&] { return sys->sharedCount(TRegView::View32, kFile).value_or(0); };
    FaultSweep sweep;
    sweep.setUp = [&] {
      sys = std::make_unique<FakeSystemApi>();
      sys->setSharedCount(TRegView::View32, kFile, op.before);
    };
    sweep.operation = [&] { op.run(*sys); };
    sweep.afterFailure = [&](const FaultAttempt&) {
      // Any other number would mean a half-finished change, such as a release from 2 that leaves
      // 0.
      EXPECT_TRUE(countNow() == op.before || countNow() == op.done) << countNow();
      EXPECT_EQ(sys->OpenKeys(), 0u);
    };
    sweep.afterSuccess = [&] { EXPECT_EQ(countNow(), op.done); };
    const uint64_t failures = RunFaultSweep(FakeSystemFaults(current, kErrorAccessDenied, FakeFacet::Registry), sweep);
    // Makes sure the sweep really injected failures; with none, the checks in afterFailure would
    // never have run.
    EXPECT_GE(failures, 3u) << "open, read, and the change";
  }
  ActiveMessages().Clear();
}
