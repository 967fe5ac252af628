// Restart-time renames over the facets, on the fake system: the WININIT.INI
// rewrite and every failure of its calls, the listing, the session manager's
// multi-strings and digest, the delayed moves and the system-folder mapping.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "setup/foundation/pending_renames.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {
const char kWindows[] = "C:\\WIN";
const char kWininit[] = "C:\\WIN\\WININIT.INI";
// The destination stands left of the equals sign and the source right of it. The constant carries
// no line break, so the expected texts show the rewrite adding its own.
const char kLine[] = "C:\\DEST.TXT=C:\\SOURCE.TXT";

// The names in the Windows folder.
std::vector<std::string> namesIn(FakeSystemApi& system) {
  // Entries are listed through the files facet, and the dot entries are dropped so that a test can
  // compare the result with exactly the files it expects. Names come back in the fake's normalised
  // spelling: the tests add WININIT.INI and expect "wininit.ini".
  std::vector<std::string> names;
  system.api().files.FindFiles(false, std::string(kWindows) + "\\*", [&](const FoundFile& f) {
    if (f.name != "." && f.name != "..") names.push_back(f.name);
    return true;
  });
  return names;
}

// Reads the fake's node map directly, not through the files facet. The map is keyed by normalised
// names, hence Norm on the lookup. A file that is gone yields "(missing)", which cannot be
// mistaken for a file that exists with no contents.
std::string contents(const FakeSystemApi& system, const std::string& name) {
  const auto it = system.nodes.find(FakeSystemApi::Norm(name));
  return it == system.nodes.end() ? std::string("(missing)") : it->second.contents;
}

// A system with the Windows folder, and WININIT.INI when text is given.
std::unique_ptr<FakeSystemApi> windowsWith(const char* wininit) {
  auto system = std::make_unique<FakeSystemApi>();
  system->addDir(kWindows);
  // Only a null pointer leaves the file out; an empty string still creates it, with no contents.
  // The "empty file" case and MissingFileIsCreated depend on that difference.
  if (wininit != nullptr) system->addFile(kWininit, wininit);
  return system;
}

// Runs the listing on a fake system of its own and keeps the paths in the order reported, so
// expectations check order as well as content.
std::vector<std::string> wininitRenames(const std::string& text) {
  FakeSystemApi system;
  system.addFile("C:\\WININIT.INI", text);
  std::vector<std::string> paths;
  EnumPendingRenamesInWininitFile(system.api().files, "C:\\WININIT.INI",
                                  [&](const std::string& p) { paths.push_back(p); });
  return paths;
}

std::vector<std::string> multiSzRenames(const std::string& value) {
  std::vector<std::string> paths;
  // The span's length comes from size(), so NULs inside the value count as data. The terminator
  // that std::string keeps behind its text lies outside the span, which lets a case end in a
  // string that really has no NUL.
  EnumPendingRenamesInMultiSz(std::span(reinterpret_cast<const uint8_t*>(value.data()), value.size()),
                              [&](const std::string& p) { paths.push_back(p); });
  return paths;
}

// The isNT flag picks the mechanism under test: delayed moves and the session manager's registry
// values when true, WININIT.INI when false. The two paths are the system folder and the folder
// that replaces it in delayed moves.
TRestartRenameSystem restartSystem(FakeSystemApi& system, bool isNT) {
  return TRestartRenameSystem{system.api().files, system.api().registry, isNT, "C:\\Windows\\system32",
                              "C:\\Windows\\SysWOW64"};
}
}  // namespace

TEST(WininitRewrite, AddsTheLineToTheRenameSection) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  };
  // The new line goes to the end of the rename section, before the next header. In "[rename] x=y
  // [other] k=v" it lands between x=y and [other]. Without such a section, one is appended at the
  // end of the file. A lone CR or LF also ends a line on reading, and every line is written back
  // with CR LF, so "[boot]\na=b\r" becomes "[boot]\r\na=b\r\n".
  const Case cases[] = {
      {"rename section last", "[boot]\r\na=b\r\n[rename]\r\nNUL=C:\\OLD.TXT\r\n",
       "[boot]\r\na=b\r\n[rename]\r\nNUL=C:\\OLD.TXT\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"no rename section", "[boot]\r\na=b\r\n", "[boot]\r\na=b\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"rename section followed by another", "[rename]\r\nx=y\r\n[other]\r\nk=v\r\n[last]\r\n",
       "[rename]\r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n[other]\r\nk=v\r\n[last]\r\n"},
      {"header in another case and padded", "[boot]\r\n  [ReNaMe]  \r\nx=y\r\n [boot2]\r\n",
       "[boot]\r\n  [ReNaMe]  \r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n [boot2]\r\n"},
      {"no final line break", "[rename]\r\nx=y", "[rename]\r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"other line ends", "[boot]\na=b\r[rename]\n", "[boot]\r\na=b\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"empty file", "", "[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"lines before any section", "junk\r\n[rename]\r\n", "junk\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto system = windowsWith(c.before);
    ScheduleRestartRenameInWininit(system->api().files, kWindows, kLine);
    EXPECT_EQ(contents(*system, kWininit), c.after);
    EXPECT_EQ(namesIn(*system), std::vector<std::string>{"wininit.ini"});  // no temporary file left
    // Checked apart from the contents, since a leaked handle would not show in them. On Windows an
    // open handle can also keep a file from being deleted or renamed.
    EXPECT_EQ(system->OpenFiles(), 0u);
  }
}

TEST(WininitRewrite, MissingFileIsCreated) {
  auto system = windowsWith(nullptr);
  // A null destination stands for a deletion: WininitRenameLine then puts NUL on the left, giving
  // "NUL=C:\GONE.DLL".
  ScheduleRestartRenameInWininit(system->api().files, kWindows, WininitRenameLine(nullptr, "C:\\GONE.DLL"));
  EXPECT_EQ(contents(*system, kWininit), "[rename]\r\nNUL=C:\\GONE.DLL\r\n");
}

TEST(WininitRewrite, FailedDeleteRaisesFunctionFailedAndRemovesTheNewFile) {
  LoadMarkedMessages();
  auto system = windowsWith("[rename]\r\n");
  // The set holds normalised names, so the path goes through Norm first. The denial shows up at
  // the delete: the error checked below names DeleteFile, so the earlier steps of the rewrite got
  // through.
  system->deniedFiles.insert(FakeSystemApi::Norm(kWininit));
  const std::string text = RaisedText([&] { ScheduleRestartRenameInWininit(system->api().files, kWindows, kLine); });
  // Calling rfind with position 0 tests for a prefix only. The marked messages make the text start
  // with the message's name, then the function and error code 5, access denied; whatever follows
  // the last bar is left open.
  EXPECT_EQ(text.rfind("ErrorFunctionFailed DeleteFile|5|", 0), 0u) << text;
  EXPECT_EQ(contents(*system, kWininit), "[rename]\r\n");
  EXPECT_EQ(namesIn(*system), std::vector<std::string>{"wininit.ini"});
  // The messages are shared by the whole test program, so what LoadMarkedMessages put there is
  // removed again before other tests run.
  ActiveMessages().Clear();
}

// Every call of the rewrite failing in turn. Until WININIT.INI is deleted a
// failure leaves it as it was and no new file; a failed rename after the
// deletion keeps the new file, the only copy of the pending renames. The
// error raised is the failed call's.
TEST(WininitRewrite, EveryFailingCallLosesNoPendingRename) {
  LoadMarkedMessages();
  const std::string before = "[boot]\r\na=b\r\n[rename]\r\nNUL=C:\\OLD\r\n";
  // The rename section is the last one in this text, so the expected result is simply the old text
  // with the line appended.
  const std::string after = before + kLine + "\r\n";
  std::unique_ptr<FakeSystemApi> system;
  std::set<std::string> failuresSeen;
  FaultSweep sweep;
  // Each attempt gets a new system, so files left behind by one failed run cannot affect the next.
  sweep.setUp = [&] { system = windowsWith(before.c_str()); };
  sweep.operation = [&] { ScheduleRestartRenameInWininit(system->api().files, kWindows, kLine); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    EXPECT_EQ(system->OpenFiles(), 0u);
    // Cuts the call's name off at the first space, so "files.Move (call 9)" would give
    // "files.Move". A text without a space is kept whole, because substr takes npos as everything
    // up to the end.
    const std::string failed = attempt.failedCall.substr(0, attempt.failedCall.find(' '));
    failuresSeen.insert(failed);
    std::string raised;
    try {
      // Turns the stored exception into text that the checks below can compare: a file error
      // becomes its code, a setup error its message. With no exception the string stays empty. An
      // exception of neither type passes on out of this callback.
      if (attempt.thrown) std::rethrow_exception(attempt.thrown);
    } catch (const EFileError& e) {
      raised = "file error " + std::to_string(e.code());
    } catch (const ESetupError& e) {
      raised = e.what();
    }
    // The rewrite finished although a call failed. That is accepted for the two attribute calls
    // only, and the result must then be the same as without a failure.
    if (!attempt.thrown) {
      // The archive attribute is a courtesy, and a failed look for a free
      // name only lets the creation decide.
      EXPECT_TRUE(failed == "files.SetAttributes" || failed == "files.GetAttributes") << failed;
      EXPECT_EQ(contents(*system, kWininit), after);
      EXPECT_EQ(namesIn(*system), std::vector<std::string>{"wininit.ini"});
      return;
    }
    if (failed == "files.Move") {
      EXPECT_EQ(raised.rfind("ErrorFunctionFailed MoveFile|5|", 0), 0u) << raised;
      const auto names = namesIn(*system);
      // An assertion that stops, not just an expectation, because names[0] is read next and would
      // be out of range on an empty list. It returns from this lambda only, so the sweep itself
      // goes on.
      ASSERT_EQ(names.size(), 1u);
      // The old file is already deleted here, so the one remaining file must be the new one, still
      // under its temporary name and holding both the old renames and the added line.
      EXPECT_NE(names[0], "wininit.ini");
      EXPECT_EQ(contents(*system, std::string(kWindows) + "\\" + names[0]), after);
      return;
    }
    // Deletion and renaming raise ErrorFunctionFailed with the Windows function's name; the other
    // calls that raise surface as a plain file error with the code.
    if (failed == "files.Delete") {
      EXPECT_EQ(raised.rfind("ErrorFunctionFailed DeleteFile|5|", 0), 0u) << raised;
    } else {
      EXPECT_EQ(raised, "file error 5");
    }
    EXPECT_EQ(contents(*system, kWininit), before);
    EXPECT_EQ(namesIn(*system), std::vector<std::string>{"wininit.ini"});
  };
  sweep.afterSuccess = [&] {
    EXPECT_EQ(contents(*system, kWininit), after);
    EXPECT_EQ(namesIn(*system), std::vector<std::string>{"wininit.ini"});
  };
  // The system is passed as a function that fetches it anew, because setUp replaces the object for
  // each attempt; a reference taken here would be to nothing, as the pointer is still null.
  RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return *system; }, kErrorAccessDenied, FakeFacet::Files),
                sweep);
  // Guards against a sweep that passes because it never reached the calls that matter. Each of
  // these must have been the failing call at least once.
  for (const char* call : {"files.Open", "files.Read", "files.Write", "files.Delete", "files.Move"}) {
    EXPECT_EQ(failuresSeen.count(call), 1u) << call << " never failed";
  }
  ActiveMessages().Clear();
}

TEST(WininitRenames, ListsBothSidesOfTheRenameSectionOnly) {
  // Within a line the left side is reported before the right, and spaces around the equals sign
  // are trimmed. NUL in any case and empty sides are left out, so "nul=" gives nothing and
  // "=C:\RIGHT.ONLY" gives one path. Comments, blank lines and lines without an equals sign are
  // skipped. A second rename section counts too, and the last line needs no line break.
  EXPECT_EQ(wininitRenames("[boot]\r\nA=B\r\n"
                           "[Rename]\r\n"
                           "; C:\\COMMENT=C:\\X\r\n"
                           "\r\n"
                           "NUL=C:\\DELETED.DLL\r\n"
                           "C:\\NEW.DLL = C:\\OLD.DLL\r\n"
                           "no equals sign\r\n"
                           "nul=\r\n"
                           "=C:\\RIGHT.ONLY\r\n"
                           "[other]\r\nC:\\NOT=C:\\THIS\r\n"
                           "[RENAME]\r\nC:\\AGAIN=NuL"),
            (std::vector<std::string>{"C:\\DELETED.DLL", "C:\\NEW.DLL", "C:\\OLD.DLL", "C:\\RIGHT.ONLY",
                                      "C:\\AGAIN"}));
  EXPECT_TRUE(wininitRenames("").empty());
  FakeSystemApi system;
  std::vector<std::string> none;
  // A missing file lists nothing and raises nothing; an exception here would fail the test.
  EnumPendingRenamesInWininitFile(system.api().files, "C:\\missing.ini",
                                  [&](const std::string& p) { none.push_back(p); });
  EXPECT_TRUE(none.empty());
}

TEST(MultiSzRenames, SkipsOneBangAndNeedsThePrefix) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string value;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"rename and deletion", "\\??\\C:\\a\0!\\??\\C:\\b\0\\??\\C:\\c\0\0\0"s, {"C:\\a", "C:\\b", "C:\\c"}},
      {"empty destination does not end the list", "\\??\\C:\\c\0\0\\??\\C:\\d\0\0\0"s, {"C:\\c", "C:\\d"}},
      {"two bangs", "!!\\??\\C:\\x\0\0"s, {}},
      {"prefix alone", "\\??\\\0\0"s, {}},
      {"no prefix", "C:\\plain\0\\?\\C:\\short\0\0"s, {}},
      {"last string unterminated", "\\??\\C:\\e\0\\??\\C:\\f"s, {"C:\\e", "C:\\f"}},
      {"empty value", ""s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(multiSzRenames(c.value), c.paths);
  }
}

TEST(WininitDigest, IsTheMD5OfTheWholeFile) {
  FakeSystemApi system;
  // A missing file gives the digest of zero bytes, the same as an empty file would.
  EXPECT_EQ(PendingRenamesDigestOfWininitFile(system.api().files, "C:\\WININIT.INI"), MD5Buf(""));
  std::string text;
  // The 700 lines come to 11090 bytes: 13 fixed characters each, plus 1990 digits. That is two
  // full pieces of 4096 and a rest of 2898, so both the joining of pieces and a short last one are
  // covered.
  for (int i = 0; i < 700; ++i) text += "NUL=C:\\FILE" + std::to_string(i) + "\r\n";  // beyond one 4096-byte piece
  system.addFile("C:\\WININIT.INI", text);
  EXPECT_EQ(PendingRenamesDigestOfWininitFile(system.api().files, "C:\\WININIT.INI"), MD5Buf(text));
}

TEST(RestartRename, NTDelaysTheMoveWithTheSystemFolderAsTheSystemSeesIt) {
  struct Case {
    const char* what;
    bool redirectionOff;
    const char* source;
    const char* destination;  // null: a deletion
    std::pair<std::string, std::string> move;
  };
  // On 64-bit Windows a 32-bit process that names system32 reaches SysWOW64, but the delayed move
  // is carried out at restart without that redirection. The path must therefore name the real
  // folder, unless redirection was off when the path was meant. The expected pairs are in lower
  // case because the fake records them so, and an empty second half means deletion.
  const Case cases[] = {
      {"a deletion in the system folder",
       false,
       "C:\\Windows\\System32\\a.dll",
       nullptr,
       {"c:\\windows\\syswow64\\a.dll", ""}},
      {"a rename in the system folder",
       false,
       "C:\\Windows\\system32\\new.dll",
       "C:\\Windows\\system32\\a.dll",
       {"c:\\windows\\syswow64\\new.dll", "c:\\windows\\syswow64\\a.dll"}},
      {"redirection off: the path as given",
       true,
       "C:\\Windows\\system32\\a.dll",
       nullptr,
       {"c:\\windows\\system32\\a.dll", ""}},
      {"elsewhere", false, "D:\\App\\a.dll", "D:\\App\\b.dll", {"d:\\app\\a.dll", "d:\\app\\b.dll"}},
      {"a relative name is expanded", false, "a.dll", nullptr, {"c:\\work\\a.dll", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi system;
    system.currentFolder = "C:\\Work";
    // The string is a local of the loop body so that the pointer passed below stays valid during
    // the call. A deletion is told by the null pointer, not by an empty text.
    const std::string destination = c.destination != nullptr ? c.destination : "";
    ScheduleRestartRename(restartSystem(system, true), c.redirectionOff, c.source,
                          c.destination != nullptr ? &destination : nullptr);
    EXPECT_EQ(system.restartMoves, (std::vector<std::pair<std::string, std::string>>{c.move}));
  }
}

TEST(RestartRename, FailedDelayedMoveRaisesFunctionFailed) {
  LoadMarkedMessages();
  FakeSystemApi system;
  // The expansion of the source path is the first files call, so the second is the delayed move
  // itself. A further files call before the move would shift this number; the check of
  // FirstFailedCall shows that the intended call failed.
  system.FailCall(FakeFacet::Files, 2, kErrorAccessDenied);  // after the expansion
  const std::string text =
      RaisedText([&] { ScheduleRestartRename(restartSystem(system, true), false, "C:\\a", nullptr); });
  EXPECT_EQ(system.FirstFailedCall(), "files.MoveWithFlags (call 2)");
  EXPECT_EQ(text.rfind("ErrorFunctionFailed MoveFileEx|5|", 0), 0u) << text;
  EXPECT_TRUE(system.restartMoves.empty());
  ActiveMessages().Clear();
}

TEST(RestartRename, BeforeNTALineGoesIntoWininitOfTheWindowsFolder) {
  FakeSystemApi system;
  system.addFile(system.windowsFolder + "\\WININIT.INI", "[rename]\r\nNUL=C:\\OLD\r\n");
  const std::string destination = "C:\\App\\b.dll";
  ScheduleRestartRename(restartSystem(system, false), false, "C:\\App\\a.dll", &destination);
  // The second call reads back what the first one wrote and adds its line after it. The system32
  // path is written as given although redirection is on: the folder mapping applies to the delayed
  // moves of NT only.
  ScheduleRestartRename(restartSystem(system, false), false, "C:\\Windows\\system32\\c.dll", nullptr);
  EXPECT_EQ(contents(system, system.windowsFolder + "\\WININIT.INI"),
            "[rename]\r\nNUL=C:\\OLD\r\nC:\\App\\b.dll=C:\\App\\a.dll\r\nNUL=C:\\Windows\\system32\\c.dll\r\n");
  EXPECT_TRUE(system.restartMoves.empty());
  std::vector<std::string> listed;
  EnumPendingRenames(restartSystem(system, false), [&](const std::string& p) { listed.push_back(p); });
  EXPECT_EQ(listed,
            (std::vector<std::string>{"C:\\OLD", "C:\\App\\b.dll", "C:\\App\\a.dll", "C:\\Windows\\system32\\c.dll"}));
  EXPECT_EQ(PendingRenamesDigest(restartSystem(system, false)),
            MD5Buf(contents(system, system.windowsFolder + "\\WININIT.INI")));
}

TEST(SessionManagerRenames, BothValuesAreListedAndDigested) {
  using namespace std::string_literals;
  FakeSystemApi system;
  EXPECT_EQ(PendingRenamesDigest(restartSystem(system, true)), MD5Buf("")) << "no key";
  const std::string first = "\\??\\C:\\a\0!\\??\\C:\\b\0\0"s;
  const std::string second = "\\??\\C:\\c\0\0\0"s;
  system.setRawValue(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue, kRegMultiSz, first);
  system.setRawValue(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue2, kRegMultiSz,
                     second);
  // A decoy in the 64-bit view. Neither the listing nor the digest below may include it, which
  // shows that only the 32-bit view is read.
  system.setRawValue(TRegView::View64, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue, kRegMultiSz,
                     "\\??\\C:\\other view\0\0"s);
  std::vector<std::string> listed;
  EnumPendingRenames(restartSystem(system, true), [&](const std::string& p) { listed.push_back(p); });
  EXPECT_EQ(listed, (std::vector<std::string>{"C:\\a", "C:\\b", "C:\\c"}));
  // The digest runs over the raw data of both values, first then second, with their NULs included
  // and nothing put between them.
  EXPECT_EQ(PendingRenamesDigest(restartSystem(system, true)), MD5Buf(first + second));
  // A value of another type is digested but lists nothing.
  system.setRawValue(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue2, kRegBinary,
                     second);
  // The callback only appends, so the earlier paths have to go before the second listing.
  listed.clear();
  EnumPendingRenames(restartSystem(system, true), [&](const std::string& p) { listed.push_back(p); });
  EXPECT_EQ(listed, (std::vector<std::string>{"C:\\a", "C:\\b"}));
  EXPECT_EQ(PendingRenamesDigest(restartSystem(system, true)), MD5Buf(first + second));
  EXPECT_EQ(system.OpenKeys(), 0u);
}

TEST(SystemFolderMapping, ReplacesOnlyTheWholeFolderPrefix) {
  const std::string sys = "C:\\Windows\\system32";
  const std::string wow = "C:\\Windows\\SysWOW64";
  struct Case {
    const char* in;
    const char* out;
  };
  // The folder matches in any case, but only if the path ends there or a separator follows:
  // "system32x" stays as it is. The matched part is replaced by the new folder in its own spelling
  // and the rest is kept, so "c:\WINDOWS\SYSTEM32\x.dll" becomes "C:\Windows\SysWOW64\x.dll".
  const Case cases[] = {
      {"C:\\Windows\\system32", "C:\\Windows\\SysWOW64"},
      {"C:\\Windows\\system32\\drivers\\x.sys", "C:\\Windows\\SysWOW64\\drivers\\x.sys"},
      {"c:\\WINDOWS\\SYSTEM32\\x.dll", "C:\\Windows\\SysWOW64\\x.dll"},
      {"C:\\Windows\\system32x\\y.dll", "C:\\Windows\\system32x\\y.dll"},
      {"C:\\Windows\\system", "C:\\Windows\\system"},
      {"D:\\Windows\\system32\\x.dll", "D:\\Windows\\system32\\x.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(MapSystemFolderPath(c.in, sys, wow), c.out);
  }
  EXPECT_EQ(MapSystemFolderPath("C:\\Windows\\system32\\x.dll", sys, ""), "C:\\Windows\\system32\\x.dll");
}
