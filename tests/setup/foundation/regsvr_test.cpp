// The restart registration list: its lines, and the registration program's
// walk through them (which entries, in which form, which failures are shown).
#include "setup/foundation/regsvr.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "setup/foundation/system_text.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {

TEST(RestartRegList, WrittenWithHeaderEmptyLineAndEntries) {
  std::vector<std::string> lines;
  WriteRestartRegList([&](std::string_view l) { lines.emplace_back(l); },
                      {{'s', true, "C:\\a.dll"}, {'T', false, "C:\\b c.tlb"}});
  const std::vector<std::string> expected = {
      "* List of files to be registered on the next reboot. DO NOT EDIT! *", "", "[sq]C:\\a.dll", "[T.]C:\\b c.tlb"};
  EXPECT_EQ(lines, expected);
}

TEST(RestartRegList, OnlyBracketedLinesLongerThanFourAreEntries) {
  struct Case {
    const char* line;
    bool entry;
    char kind = 0;
    bool noErrors = false;
    const char* file = "";
  } cases[] = {
      {"[sq]C:\\a.dll", true, 's', true, "C:\\a.dll"},
      {"[S.]C:\\b.dll", true, 'S', false, "C:\\b.dll"},
      {"[tQ]x", true, 't', false, "x"},  // only a lower-case q means quiet
      {"[x.] lead", true, 'x', false, " lead"},
      {"[s.]", false},
      {"", false},
      {"* List of files to be registered on the next reboot. DO NOT EDIT! *", false},
      {" [s.]C:\\a.dll", false},
      {"[s.)C:\\a.dll", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto entry = ParseRestartRegListLine(c.line);
    ASSERT_EQ(entry.has_value(), c.entry);
    if (!entry) continue;
    EXPECT_EQ(entry->kind, c.kind);
    EXPECT_EQ(entry->noErrorMessages, c.noErrors);
    EXPECT_EQ(entry->fileName, c.file);
  }
}

struct Recorder {
  std::vector<std::string> calls;
  std::vector<std::string> warnings;
  std::string failing;  // this file's registration raises

  TRestartRegActions actions() {
    return {[this](bool is64, const std::string& f, bool quiet) {
              calls.push_back(std::string(is64 ? "server64 " : "server32 ") + (quiet ? "quiet " : "") + f);
              if (f == failing) throw ESetupError("boom");
            },
            [this](bool is64, const std::string& f) {
              calls.push_back(std::string(is64 ? "typelib64 " : "typelib32 ") + f);
              if (f == failing) throw ESetupError("boom");
            },
            [this](const std::string& f, const std::string& text) { warnings.push_back(f + ": " + text); }};
  }
};

void runList(const std::vector<std::string>& lines, bool adminEntry, bool userIsAdmin, Recorder& recorder) {
  size_t next = 0;
  ProcessRestartRegList(
      [&](std::string& line) {
        if (next == lines.size()) return false;
        line = lines[next++];
        return true;
      },
      adminEntry, userIsAdmin, recorder.actions());
}

const std::vector<std::string> kList = {kRestartRegListHeader, "",           "[s.]C:\\s32.dll", "[S.]C:\\s64.dll",
                                        "[t.]C:\\t32.tlb",     "[T.]C:\\t64.tlb", "[X.]C:\\unknown", "[sq]C:\\quiet.dll"};

TEST(RestartRegProgram, EachKindGoesToItsRegistrationInOrder) {
  Recorder r;
  runList(kList, true, true, r);
  const std::vector<std::string> expected = {"server32 C:\\s32.dll", "server64 C:\\s64.dll", "typelib32 C:\\t32.tlb",
                                             "typelib64 C:\\t64.tlb", "server32 quiet C:\\quiet.dll"};
  EXPECT_EQ(r.calls, expected);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(RestartRegProgram, AdministratorsListRunByAnotherUserIsQuietThroughout) {
  Recorder r;
  runList(kList, true, false, r);
  EXPECT_EQ(r.calls[0], "server32 quiet C:\\s32.dll");
  EXPECT_EQ(r.calls[1], "server64 quiet C:\\s64.dll");
  // "/REGU" lists are the user's own: their failures are shown to them.
  Recorder u;
  runList(kList, false, false, u);
  EXPECT_EQ(u.calls[0], "server32 C:\\s32.dll");
}

TEST(RestartRegProgram, FailureIsWarnedUnlessQuietAndTheWalkGoesOn) {
  struct Case {
    std::string line;
    bool adminEntry, userIsAdmin;
    bool warned;
  } cases[] = {
      {"[s.]C:\\bad.dll", true, true, true},   {"[sq]C:\\bad.dll", true, true, false},
      {"[t.]C:\\bad.dll", false, false, true}, {"[tq]C:\\bad.dll", false, true, false},
      {"[S.]C:\\bad.dll", true, false, false}, {"[T.]C:\\bad.dll", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Recorder r;
    r.failing = "C:\\bad.dll";
    runList({c.line, "[s.]C:\\after.dll"}, c.adminEntry, c.userIsAdmin, r);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].substr(r.calls[1].size() - 9), "after.dll");
    EXPECT_EQ(r.warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(r.warnings[0], "C:\\bad.dll: boom");
    }
  }
}

TEST(RestartRegProgram, WarningNamesTheFileThenTheRegisterServerError) {
  LoadMarkedMessages();
  EXPECT_EQ(Utf16ToUtf8(RestartRegWarningText("C:\\x.dll", "ErrorFunctionFailed LoadLibrary|126|gone")),
            "C:\\x.dll\r\n\r\nErrorRegisterServer ErrorFunctionFailed LoadLibrary|126|gone|%2|%3");
}

TEST(RestartRegProgram, RenamedNamesAndWhichLeftoversAreItsOwn) {
  EXPECT_EQ(RestartRegRenamedName(0), "zsRS-000.tmp");
  EXPECT_EQ(RestartRegRenamedName(42), "zsRS-042.tmp");
  for (const char* own : {"zsRS-000.tmp", "ZSRS-123.TMP", "zsrs-abc.Tmp"}) EXPECT_TRUE(IsRestartRegRenamedName(own)) << own;
  for (const char* other : {"zsRS-0000.tmp", "zsRS-00.tmp", "zsRS-important.tmp", "xsRS-000.tmp", "zsRS-000.tmpx"}) {
    EXPECT_FALSE(IsRestartRegRenamedName(other)) << other;
  }
}

}  // namespace
