// TScriptRunner over a fake engine: the four parameter kinds and the refusal
// of the others, var booleans written back, missing routines, result kinds,
// the texts of script exceptions and load failures, and the debugger hooks.
#include "setup/script/script_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "setup/foundation/errors.h"
#include "tests/setup/script/fake_script_engine.h"

namespace {

// Drives a TScriptRunner over a fake engine, with no compiler or virtual machine involved. A test
// first fills the shared State with routines, failure settings or a stepping mode. It then calls
// the runner, or fires the engine's hooks as a running script would, and compares what the runner
// returned or raised with what the State recorded. The runner owns the fake engine, but that
// engine works on the fixture's State, so a test can still steer and inspect it after ownership
// has passed. Routines are stored under upper-cased names, which makes lookups independent of
// case.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  ScriptRunnerTest() : runner(std::make_unique<FakeScriptEngine>(engine)) {}

  // A routine that returns a fixed result and records its arguments.
  void Define(const std::string& name, TScriptResult result = {}) {
    // The lambda keeps its own copy of the result, so the caller may change or drop its object
    // afterwards.
    engine.routines[FakeScriptEngine::Upper(name)] = [result](std::vector<TScriptArgument>&) { return result; };
  }
  void DefineThrowing(const std::string& name, EScriptRuntimeError error) {
    // The return type is spelled out because a body that just throws would be deduced as void and
    // would not fit the routine's signature.
    engine.routines[FakeScriptEngine::Upper(name)] = [error](std::vector<TScriptArgument>&) -> TScriptResult {
      throw error;
    };
  }

  // Declared before the runner, so it is constructed first and destroyed last; the engine inside
  // the runner works on it.
  FakeScriptEngine::State engine;
  TScriptRunner runner;
};

// Turns an expected failure into comparable text. A call that raises nothing yields the marker
// text, so a missing exception shows up as a mismatch instead of passing. Exceptions of unrelated
// types are not caught and fail the test themselves.
std::string ErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const ESetupError& e) {
    return e.what();
  }
  return "(no ESetupError)";
}

TEST_F(ScriptRunnerTest, PassesTheFourKindsInOrder) {
  Define("Event");
  bool flag = true;
  // The C++ type picks the kind: a plain bool becomes Boolean, while a pointer to bool becomes
  // VarBoolean and carries the value it points to.
  runner.RunProcedure("Event", {int32_t{-7}, false, &flag, "text"}, true);
  // A fatal check, because the next line indexes the first call.
  ASSERT_EQ(engine.calls.size(), 1u);
  const auto& args = engine.calls[0].arguments;
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].kind, TScriptArgument::Kind::Integer);
  EXPECT_EQ(args[0].integer, -7);
  EXPECT_EQ(args[1].kind, TScriptArgument::Kind::Boolean);
  EXPECT_FALSE(args[1].boolean);
  EXPECT_EQ(args[2].kind, TScriptArgument::Kind::VarBoolean);
  EXPECT_TRUE(args[2].boolean);
  EXPECT_EQ(args[3].kind, TScriptArgument::Kind::String);
  EXPECT_EQ(args[3].text, "text");
  EXPECT_EQ(engine.calls[0].resultKind, TScriptResultKind::None);
}

TEST_F(ScriptRunnerTest, RefusesEveryOtherKindBeforeCalling) {
  Define("Event");
  // A null pointer to bool is refused together with the unsupported types; it offers no variable
  // to write back to.
  const TScriptParam refused[] = {int64_t{1}, 2.5, 'c', static_cast<bool*>(nullptr)};
  for (const TScriptParam& param : refused) {
    SCOPED_TRACE(static_cast<int>(param.kind()));
    // The valid integer stands before the refused parameter, so the empty call log below also
    // shows that the list is checked before the engine is called.
    EXPECT_EQ(ErrorText([&] { runner.RunProcedure("Event", {int32_t{1}, param}, true); }),
              "TScriptRunner.SetPSExecParameters: Invalid type");
  }
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ScriptRunnerTest, WritesVarBooleansBack) {
  // Stored directly under its upper-case key, because a routine made by Define never changes its
  // arguments.
  engine.routines["CANCELBUTTONCLICK"] = [](std::vector<TScriptArgument>& args) {
    // Index 0 holds the page number, so 1 and 2 are the two var booleans. Each gets the opposite
    // of its starting value, which makes a missed write visible.
    args[1].boolean = false;
    args[2].boolean = true;
    return TScriptResult{};
  };
  bool cancel = true, confirm = false, untouched = true;
  runner.RunProcedure("CancelButtonClick", {int32_t{1}, &cancel, &confirm}, true);
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(confirm);
  EXPECT_TRUE(untouched);
}

TEST_F(ScriptRunnerTest, MissingRoutineRaisesOnlyWhenItMustExist) {
  const std::string expected = "Script error: Could not call proc";
  EXPECT_EQ(ErrorText([&] { runner.RunProcedure("Nope", {}, true); }), expected);
  EXPECT_EQ(ErrorText([&] { runner.RunBooleanFunction("Nope", {}, true, true); }), expected);
  EXPECT_EQ(ErrorText([&] { runner.RunIntegerFunction("Nope", {}, true, 1); }), expected);
  EXPECT_EQ(ErrorText([&] { runner.RunStringFunction("Nope", {}, true, "d"); }), expected);

  runner.RunProcedure("Nope", {}, false);
  // Both defaults are tried, since a runner that returned a constant would pass with one of them.
  EXPECT_TRUE(runner.RunBooleanFunction("Nope", {}, false, true));
  EXPECT_FALSE(runner.RunBooleanFunction("Nope", {}, false, false));
  EXPECT_EQ(runner.RunIntegerFunction("Nope", {}, false, 42), 42);
  EXPECT_EQ(runner.RunStringFunction("Nope", {}, false, "default"), "default");
  // Parameters are not even looked at for a routine that is not there.
  EXPECT_TRUE(runner.RunBooleanFunction("Nope", {2.5}, false, true));
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ScriptRunnerTest, ReturnsEachResultKind) {
  TScriptResult result;
  result.boolean = false;
  result.integer = -123456;
  result.text = "answer";
  // One result carries a value for each kind, and each Run method has to pick the field that
  // belongs to it.
  Define("F", result);
  // The default is the opposite of the stored false, so returning the default by mistake would be
  // noticed.
  EXPECT_FALSE(runner.RunBooleanFunction("f", {}, true, true));
  EXPECT_EQ(runner.RunIntegerFunction("F", {}, true, 0), -123456);
  EXPECT_EQ(runner.RunStringFunction("F", {}, true, ""), "answer");
  ASSERT_EQ(engine.calls.size(), 3u);
  EXPECT_EQ(engine.calls[0].resultKind, TScriptResultKind::Boolean);
  EXPECT_EQ(engine.calls[1].resultKind, TScriptResultKind::Integer);
  EXPECT_EQ(engine.calls[2].resultKind, TScriptResultKind::String);
  EXPECT_TRUE(runner.FunctionExists("f"));
  EXPECT_FALSE(runner.FunctionExists("g"));
}

TEST_F(ScriptRunnerTest, ScriptExceptionsCarryTheirPosition) {
  DefineThrowing("Ordinary", ScriptError("Division by zero"));
  // The script's texts are ANSI; the engine's exception texts are UTF-8.
  DefineThrowing("Accented", ScriptError("caf\xE9"));
  // With this class name and the last argument false, the message is dropped and the text is built
  // from the class name and the address instead.
  DefineThrowing("Foreign", ScriptError("ignored", "EAccessViolation", false));
  EXPECT_EQ(ErrorText([&] { runner.RunProcedure("Ordinary", {}, true); }),
            "Runtime Error (at 3:17):\r\n\r\nDivision by zero");
  // The single byte E9 has to come out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(ErrorText([&] { runner.RunBooleanFunction("Accented", {}, true, true); }),
            "Runtime Error (at 3:17):\r\n\r\ncaf\xC3\xA9");
  EXPECT_EQ(ErrorText([&] { runner.RunStringFunction("Foreign", {}, true, ""); }),
            "Runtime Error (at 3:17):\r\n\r\nException \"EAccessViolation\" at address 0040A1B2");
}

TEST_F(ScriptRunnerTest, ScriptAbortStaysSilent) {
  DefineThrowing("Aborts", ScriptError("Operation aborted", "EAbort"));
  // An exception of class EAbort becomes the host's own EAbort and not a "Runtime Error" text.
  EXPECT_THROW(runner.RunProcedure("Aborts", {}, true), EAbort);
}

TEST_F(ScriptRunnerTest, VarBooleansKeepTheirValueWhenTheScriptRaises) {
  engine.routines["F"] = [](std::vector<TScriptArgument>& args) -> TScriptResult {
    // Changes the argument list and then raises. Values are copied to the caller's variables after
    // a successful call, so cancel must stay true.
    args[0].boolean = false;
    throw ScriptError("x");
  };
  bool cancel = true;
  EXPECT_THROW(runner.RunProcedure("F", {&cancel}, true), ESetupError);
  EXPECT_TRUE(cancel);
}

TEST_F(ScriptRunnerTest, LoadFailureGivesTheEngineTextOrTheRunnerText) {
  engine.loadFails = true;
  engine.loadError = "Invalid header";
  EXPECT_EQ(ErrorText([&] { runner.LoadScript("code", ""); }), "Invalid header");
  // An empty engine text makes the runner fall back to its own message.
  engine.loadError = "";
  EXPECT_EQ(ErrorText([&] { runner.LoadScript("code", ""); }), "TScriptRunner.LoadScript failed");
}

TEST_F(ScriptRunnerTest, LoadLeavesTheEngineInRunMode) {
  runner.LoadScript("code", "debug");
  EXPECT_EQ(engine.loadedCode, "code");
  EXPECT_EQ(engine.loadedDebugData, "debug");
  EXPECT_FALSE(engine.stepping);
}

TEST_F(ScriptRunnerTest, DllImportsReachTheHook) {
  std::string name = "files:x.dll";
  bool lazily = false;
  // The engine's hook works before a script is loaded. It consults OnDllImport at the time of the
  // call, so the handler assigned below takes effect on the next one.
  engine.dllImportHook(name, lazily);  // without a hook nothing changes
  EXPECT_EQ(name, "files:x.dll");
  runner.OnDllImport = [](std::string& dll, bool& lazy) {
    dll = "C:\\tmp\\" + dll;
    lazy = true;
  };
  engine.dllImportHook(name, lazily);
  EXPECT_EQ(name, "C:\\tmp\\files:x.dll");
  EXPECT_TRUE(lazily);
}

TEST_F(ScriptRunnerTest, SourcePositionsAskTheHookOfTheMode) {
  std::vector<std::string> asked;
  TDebugAnswer answer;
  // Both handlers capture the answer by reference, so the loop can change it for each case without
  // installing them again.
  runner.OnDebug = [&](int32_t position) {
    asked.push_back("step " + std::to_string(position));
    return answer;
  };
  runner.OnDebugIntermediate = [&](int32_t position) {
    asked.push_back("run " + std::to_string(position));
    return answer;
  };
  struct Case {
    bool stepping;
    TDebugAnswer answer;
    const char* asked;
    bool steppingAfter;
  };
  const Case cases[] = {
      {true, {false, false}, "step 5", true},   // not paused: the mode stays
      {false, {false, true}, "run 5", false},
      {false, {true, true}, "run 5", true},     // paused, step requested
      {true, {true, false}, "step 5", false},   // paused, resumed to run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    asked.clear();
    engine.stepping = c.stepping;
    answer = c.answer;
    // The second number, 5, is the one that reaches the handler as the position.
    engine.observer->SourcePosition(2, 5);
    // Exactly one of the two handlers may be asked for a position.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.asked);
    EXPECT_EQ(engine.stepping, c.steppingAfter);
  }
}

TEST_F(ScriptRunnerTest, ExceptionsTellTheHookAndReturnToRunMode) {
  std::string told;
  runner.OnException = [&](const std::string& text, int32_t position) {
    told = text + "@" + std::to_string(position);
  };
  // Starts in stepping mode so that the return to run mode can be seen.
  engine.stepping = true;
  engine.observer->ExceptionRaised("Out of range", 1, 9);
  EXPECT_EQ(told, "Out of range@9");
  EXPECT_FALSE(engine.stepping);
  // Without hooks nothing is asked and nothing breaks.
  TScriptRunner quiet(std::make_unique<FakeScriptEngine>(engine));
  engine.stepping = true;
  engine.observer->SourcePosition(1, 1);
  // No handler answered, so the mode stays as it was set.
  EXPECT_TRUE(engine.stepping);
}

TEST_F(ScriptRunnerTest, EvaluateVariableAsksTheEngine) {
  // The fake engine echoes its arguments, so swapped or dropped ones would change the text.
  EXPECT_EQ(runner.EvaluateVariable(1, 4, 2, "Field"), "V = 1/4/2/Field");
}

}  // namespace
