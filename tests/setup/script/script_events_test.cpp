// Every installer and uninstaller event through a test host: arguments, the
// answer without a runner or routine, the rule and log line for a script
// exception, then the special answers of single events.
#include "setup/script/script_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/script/script_runner.h"
#include "tests/setup/script/fake_script_engine.h"

namespace {

// Drives each installer and uninstaller event from one table, so the same rows are checked without
// a runner, with no routine, with a routine that answers and with one that throws. A row's call
// turns the event's outcome into text, and Render does the same for the arguments the fake engine
// recorded, so both can be compared as strings. The fixture captures log lines and displayed
// exceptions, and Reset must run before each row that uses the runner. Later tests cover answers
// that the table cannot express.
std::string Render(const std::vector<TScriptArgument>& args) {
  std::string text;
  for (const TScriptArgument& a : args) {
    if (!text.empty()) text += " ";
    switch (a.kind) {
      case TScriptArgument::Kind::Integer: text += "I:" + std::to_string(a.integer); break;
      case TScriptArgument::Kind::Boolean: text += std::string("B:") + (a.boolean ? "1" : "0"); break;
      case TScriptArgument::Kind::VarBoolean: text += std::string("VB:") + (a.boolean ? "1" : "0"); break;
      case TScriptArgument::Kind::String: text += "S:" + a.text; break;
    }
  }
  return text;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// What a script exception does to the caller. Fatal logs a line and raises, Shown displays the
// error and carries on, and Passes raises without logging. Fatal and Passes raise the same text,
// so in these tests the log line is what tells them apart.
enum class Rule { Fatal, Shown, Passes };

// One row for each event, or for each step value where the rule depends on it: CurStepChanged is
// fatal for 1 and shown for 2 and 3, and CurUninstallStepChanged is fatal for 0 and 1 and shown
// for 2 and 3.
struct EventCase {
  const char* routine;
  // Must accept a null runner, since one test calls each row that way.
  std::function<std::string(TScriptRunner*)> call;  // the event's outcome as text
  // The expected Render text, with the values as they were before the routine ran.
  const char* arguments;
  const char* missingOutcome;  // without runner and without the routine
  const char* definedOutcome;  // the routine answers the result below
  Rule rule;
  const char* line;  // logged on an exception, or nullptr
  // Needed when a routine that exists but throws leaves a different outcome from one that is
  // missing.
  const char* shownOutcome = nullptr;  // after a shown exception, when not the missing outcome
};

TScriptResult DefinedResult() {
  TScriptResult r;
  r.boolean = true;  // differs from the missing default where it matters, see the cases
  r.integer = 7;
  r.text = "memo";
  return r;
}

// These eight strings reach UpdateReadyMemo as eight string arguments in this order. The first is
// a single space, so its rendering is S: followed by that space and then the separator, which
// explains the double blank in the expected text.
const TReadyMemoSections kSections{" ", "\r\n", "user", "dir", "type", "comps", "group", "tasks"};

// The table is built on the first call and shared by reference afterwards, so tests must not
// expect per-test state in it.
const std::vector<EventCase>& Cases() {
  static const std::vector<EventCase> cases = {
      {"InitializeSetup", [](TScriptRunner* r) { CallInitializeSetup(r); return std::string(); }, "", "", "",
       Rule::Fatal, "InitializeSetup raised an exception (fatal)."},
      {"CheckPassword", [](TScriptRunner* r) { return Bool(CallCheckPassword(r, "secret")); }, "S:secret", "false",
       "true", Rule::Passes, nullptr},
      {"InitializeWizard", [](TScriptRunner* r) { CallInitializeWizard(r); return std::string(); }, "", "", "",
       Rule::Fatal, "InitializeWizard raised an exception (fatal)."},
      {"CurPageChanged", [](TScriptRunner* r) { CallCurPageChanged(r, 6); return std::string(); }, "I:6", "", "",
       Rule::Shown, nullptr},
      {"ShouldSkipPage", [](TScriptRunner* r) { return Bool(CallShouldSkipPage(r, 4)); }, "I:4", "false", "true",
       Rule::Shown, nullptr},
      {"NextButtonClick", [](TScriptRunner* r) { return Bool(CallNextButtonClick(r, 2)); }, "I:2", "true", "true",
       Rule::Passes, nullptr},
      {"BackButtonClick", [](TScriptRunner* r) { return Bool(CallBackButtonClick(r, 3)); }, "I:3", "true", "true",
       Rule::Passes, nullptr},
      {"CancelButtonClick",
       [](TScriptRunner* r) {
         // The starting values differ so that a swap of the two would show. They render as VB:1
         // VB:0, and the test routine flips both, giving false/true; without a routine they stay
         // true/false.
         bool cancel = true, confirm = false;
         CallCancelButtonClick(r, 11, cancel, confirm);
         return Bool(cancel) + "/" + Bool(confirm);
       },
       "I:11 VB:1 VB:0", "true/false", "false/true", Rule::Passes, nullptr},
      {"UpdateReadyMemo",
       [](TScriptRunner* r) {
         // The return value tells whether the routine exists, and the memo is replaced only by an
         // answer. Missing gives false/before, an answer gives true/memo, and an exception gives
         // true/before because the routine exists but delivered no text.
         std::string memo = "before";
         bool defined = CallUpdateReadyMemo(r, kSections, memo);
         return Bool(defined) + "/" + memo;
       },
       "S:  S:\r\n S:user S:dir S:type S:comps S:group S:tasks", "false/before", "true/memo", Rule::Shown, nullptr, "true/before"},
      {"CurStepChanged", [](TScriptRunner* r) { CallCurStepChanged(r, 1); return std::string(); }, "I:1", "", "",
       Rule::Fatal, "CurStepChanged raised an exception (fatal)."},
      {"CurStepChanged", [](TScriptRunner* r) { CallCurStepChanged(r, 2); return std::string(); }, "I:2", "", "",
       Rule::Shown, "CurStepChanged raised an exception."},
      {"CurStepChanged", [](TScriptRunner* r) { CallCurStepChanged(r, 3); return std::string(); }, "I:3", "", "",
       Rule::Shown, "CurStepChanged raised an exception."},
      {"RegisterPreviousData",
       [](TScriptRunner* r) { CallRegisterPreviousData(r, 0x1234); return std::string(); }, "I:4660", "", "",
       Rule::Shown, "RegisterPreviousData raised an exception."},
      {"NeedRestart",
       [](TScriptRunner* r) {
         // Has to start as false: with true the event would skip the routine, and the rows for
         // answers and exceptions would find no call.
         bool restart = false;
         CallNeedRestart(r, restart);
         return Bool(restart);
       },
       "", "false", "true", Rule::Shown, "NeedRestart raised an exception."},
      {"GetCustomSetupExitCode",
       [](TScriptRunner* r) { return std::to_string(CallGetCustomSetupExitCode(r, 0)); }, "", "0", "7", Rule::Shown,
       "GetCustomSetupExitCode raised an exception."},
      {"DeinitializeSetup", [](TScriptRunner* r) { CallDeinitializeSetup(r); return std::string(); }, "", "", "",
       Rule::Shown, "DeinitializeSetup raised an exception."},
      {"InitializeUninstall", [](TScriptRunner* r) { CallInitializeUninstall(r); return std::string(); }, "", "", "",
       Rule::Fatal, "InitializeUninstall raised an exception (fatal)."},
      {"CurUninstallStepChanged",
       [](TScriptRunner* r) { CallCurUninstallStepChanged(r, 0); return std::string(); }, "I:0", "", "", Rule::Fatal,
       "CurUninstallStepChanged raised an exception (fatal)."},
      {"CurUninstallStepChanged",
       [](TScriptRunner* r) { CallCurUninstallStepChanged(r, 1); return std::string(); }, "I:1", "", "", Rule::Fatal,
       "CurUninstallStepChanged raised an exception (fatal)."},
      {"CurUninstallStepChanged",
       [](TScriptRunner* r) { CallCurUninstallStepChanged(r, 2); return std::string(); }, "I:2", "", "", Rule::Shown,
       "CurUninstallStepChanged raised an exception."},
      {"CurUninstallStepChanged",
       [](TScriptRunner* r) { CallCurUninstallStepChanged(r, 3); return std::string(); }, "I:3", "", "", Rule::Shown,
       "CurUninstallStepChanged raised an exception."},
      {"UninstallNeedRestart",
       [](TScriptRunner* r) {
         bool restart = false;
         CallUninstallNeedRestart(r, restart);
         return Bool(restart);
       },
       "", "false", "true", Rule::Shown, "UninstallNeedRestart raised an exception."},
      {"DeinitializeUninstall", [](TScriptRunner* r) { CallDeinitializeUninstall(r); return std::string(); }, "", "",
       "", Rule::Shown, "DeinitializeUninstall raised an exception."},
  };
  return cases;
}

// Hooks the log and the exception display for each test and gives each row a new runner over a
// cleared fake engine.
class ScriptEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogDebuggerSink([this](std::string_view line) { logged.emplace_back(line); });
    // The display receives an exception_ptr, so the error has to be rethrown here to read its
    // text.
    SetScriptExceptionDisplay([this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        shown.push_back(e.what());
      }
    });
  }
  // Both callbacks capture this fixture, so they are cleared before it is destroyed; otherwise a
  // later log line would call into a dead object.
  void TearDown() override {
    SetLogDebuggerSink({});
    SetScriptExceptionDisplay({});
  }
  void Reset() {
    // The state is overwritten in place, so the address that the fake engine refers to stays the
    // same, and the routines and recorded calls of the previous row are dropped.
    engine = FakeScriptEngine::State();
    runner = std::make_unique<TScriptRunner>(std::make_unique<FakeScriptEngine>(engine));
    logged.clear();
    shown.clear();
  }

  // Declared before runner so that it is destroyed after it, because the runner's fake engine
  // refers to this state.
  FakeScriptEngine::State engine;
  std::unique_ptr<TScriptRunner> runner;
  std::vector<std::string> logged;
  std::vector<std::string> shown;
};

TEST_F(ScriptEvents, WithoutARunnerEveryEventGivesItsDefault) {
  for (const EventCase& c : Cases()) {
    SCOPED_TRACE(c.routine);
    // No Reset is needed here because the runner is never used.
    EXPECT_EQ(c.call(nullptr), c.missingOutcome);
  }
}

TEST_F(ScriptEvents, AMissingRoutineGivesTheDefaultAndIsNotCalled) {
  for (const EventCase& c : Cases()) {
    SCOPED_TRACE(c.routine);
    Reset();
    EXPECT_EQ(c.call(runner.get()), c.missingOutcome);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(logged.empty());
  }
}

TEST_F(ScriptEvents, ADefinedRoutineGetsItsArgumentsAndDecides) {
  for (const EventCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.routine) + " " + c.arguments);
    Reset();
    TScriptResult result = DefinedResult();
    // The fake engine looks routines up by their upper-case name, so a key in mixed case would
    // count as missing.
    engine.routines[FakeScriptEngine::Upper(c.routine)] = [result](std::vector<TScriptArgument>& args) {
      for (TScriptArgument& a : args) {
        // Flipping the var parameters proves that changes made by the script come back to the
        // caller.
        if (a.kind == TScriptArgument::Kind::VarBoolean) a.boolean = !a.boolean;
      }
      return result;
    };
    EXPECT_EQ(c.call(runner.get()), c.definedOutcome);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].name, c.routine);
    // Still the original values although the routine has flipped the var booleans, so the engine
    // must record the arguments before it runs the routine.
    EXPECT_EQ(Render(engine.calls[0].arguments), c.arguments);
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(ScriptEvents, AScriptExceptionFollowsTheEventsRule) {
  // The throw below supplies just boom; the heading, the position and the blank line are expected
  // around it both in the raised and in the displayed text.
  const std::string text = "Runtime Error (at 3:17):\r\n\r\nboom";
  for (const EventCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.routine) + " " + c.arguments);
    Reset();
    engine.routines[FakeScriptEngine::Upper(c.routine)] = [](std::vector<TScriptArgument>&) -> TScriptResult {
      throw ScriptError("boom");
    };
    std::string raised;
    std::string outcome;
    // Just ESetupError is caught, so an event that let another exception type through would fail
    // the test.
    try {
      outcome = c.call(runner.get());
    } catch (const ESetupError& e) {
      raised = e.what();
    }
    std::vector<std::string> expectedLog;
    // A row without a line expects an empty log, so an unexpected message fails as well.
    if (c.line) expectedLog.push_back(c.line);
    switch (c.rule) {
      case Rule::Fatal:
        EXPECT_EQ(raised, text);
        EXPECT_TRUE(shown.empty());
        break;
      case Rule::Shown:
        EXPECT_EQ(raised, "");
        EXPECT_EQ(shown, std::vector<std::string>{text});
        // The flow goes on with the answer the event had before the call.
        EXPECT_EQ(outcome, c.shownOutcome ? c.shownOutcome : c.missingOutcome);
        break;
      case Rule::Passes:
        EXPECT_EQ(raised, text);
        EXPECT_TRUE(shown.empty());
        break;
    }
    EXPECT_EQ(logged, expectedLog);
  }
}

TEST_F(ScriptEvents, AFalseInitializeAborts) {
  struct Case {
    const char* routine;
    void (*call)(TScriptRunner*);
    const char* line;
  };
  const Case cases[] = {
      {"InitializeSetup", CallInitializeSetup, "InitializeSetup returned False; aborting."},
      {"InitializeUninstall", CallInitializeUninstall, "InitializeUninstall returned False; aborting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    Reset();
    // A default result has boolean false, which is the answer that makes both events log a line
    // and raise EAbort.
    engine.routines[FakeScriptEngine::Upper(c.routine)] = [](std::vector<TScriptArgument>&) { return TScriptResult{}; };
    EXPECT_THROW(c.call(runner.get()), EAbort);
    EXPECT_EQ(logged, std::vector<std::string>{c.line});
  }
}

TEST_F(ScriptEvents, ARestartAlreadyNeededIsNotAskedAbout) {
  struct Case {
    const char* routine;
    void (*call)(TScriptRunner*, bool&);
  };
  const Case cases[] = {{"NeedRestart", CallNeedRestart}, {"UninstallNeedRestart", CallUninstallNeedRestart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    Reset();
    TScriptResult yes;
    yes.boolean = true;
    engine.routines[FakeScriptEngine::Upper(c.routine)] = [yes](std::vector<TScriptArgument>&) { return yes; };
    // The routine is defined and would answer True, so the empty call list shows that it was
    // skipped because restart was already true, not because it was missing.
    bool restart = true;
    c.call(runner.get(), restart);
    EXPECT_TRUE(restart);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(logged, std::vector<std::string>{std::string("Not calling ") + c.routine +
                                               " because a restart has already been deemed necessary."});
    // Asked when no restart is needed yet: a True answer is logged.
    logged.clear();
    restart = false;
    c.call(runner.get(), restart);
    EXPECT_TRUE(restart);
    EXPECT_EQ(logged, std::vector<std::string>{std::string("Will restart because ") + c.routine + " returned True."});
    // A False answer logs nothing.
    logged.clear();
    restart = false;
    engine.routines[FakeScriptEngine::Upper(c.routine)] = [](std::vector<TScriptArgument>&) { return TScriptResult{}; };
    c.call(runner.get(), restart);
    EXPECT_FALSE(restart);
    EXPECT_TRUE(logged.empty());
  }
}

TEST_F(ScriptEvents, CustomExitCodeOnlyAfterSuccess) {
  Reset();
  engine.routines["GETCUSTOMSETUPEXITCODE"] = [](std::vector<TScriptArgument>&) {
    TScriptResult r;
    r.integer = 9;
    return r;
  };
  // A nonzero code such as 3 comes back unchanged and the script is not asked. With 0 the routine
  // runs and its 9 replaces the code.
  EXPECT_EQ(CallGetCustomSetupExitCode(runner.get(), 3), 3);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(CallGetCustomSetupExitCode(runner.get(), 0), 9);
}

TEST_F(ScriptEvents, CheckPasswordIsNeededByItsMereExistence) {
  Reset();
  EXPECT_FALSE(ScriptDefinesCheckPassword(nullptr));
  EXPECT_FALSE(ScriptDefinesCheckPassword(runner.get()));
  // The routine would answer false, yet the query is true and no call is recorded: existence alone
  // decides.
  engine.routines["CHECKPASSWORD"] = [](std::vector<TScriptArgument>&) { return TScriptResult{}; };
  EXPECT_TRUE(ScriptDefinesCheckPassword(runner.get()));
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ScriptEvents, AnAbortInAShownEventShowsNothingByDefault) {
  Reset();
  SetScriptExceptionDisplay({});  // the engine's own report
  engine.routines["CURPAGECHANGED"] = [](std::vector<TScriptArgument>&) -> TScriptResult {
    // The second argument marks the error as an EAbort. The event follows the Shown rule, so the
    // call below must return normally.
    throw ScriptError("", "EAbort");
  };
  CallCurPageChanged(runner.get(), 1);
  EXPECT_TRUE(logged.empty());
}

}  // namespace
