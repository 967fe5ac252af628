// The install engine's calls by name reach the runner with their arguments
// in order and kind, and its rules for missing routines.
#include "setup/script/runner_script_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/script/script_runner.h"
#include "tests/setup/script/fake_script_engine.h"

namespace {

// Runs one fake script routine through the boolean, string and procedure calls and checks that
// each passes the same three values in order and kind. The fake engine shares the state object, so
// routines added after the runner is built are found and calls can be read back.
TEST(RunnerScriptCalls, PassesEachValueKindAndTheResult) {
  FakeScriptEngine::State engine;
  TScriptRunner runner(std::make_unique<FakeScriptEngine>(engine));
  TRunnerScriptCalls calls(runner);
  TScriptResult result;
  result.boolean = true;
  result.text = "C:\\Code";
  engine.routines["CHECK"] = [result](std::vector<TScriptArgument>&) { return result; };
  const std::vector<TScriptValue> values = {std::string("a"), int32_t{5}, false};
  EXPECT_TRUE(calls.FunctionExists("Check"));
  EXPECT_TRUE(calls.RunBooleanFunction("Check", values, true, false));
  EXPECT_EQ(calls.RunStringFunction("Check", values, true, ""), "C:\\Code");
  calls.RunProcedure("Check", values, true);
  // Three calls, not four: asking FunctionExists does not run the routine.
  ASSERT_EQ(engine.calls.size(), 3u);
  for (const auto& call : engine.calls) {
    ASSERT_EQ(call.arguments.size(), 3u);
    EXPECT_EQ(call.arguments[0].kind, TScriptArgument::Kind::String);
    EXPECT_EQ(call.arguments[0].text, "a");
    EXPECT_EQ(call.arguments[1].kind, TScriptArgument::Kind::Integer);
    EXPECT_EQ(call.arguments[1].integer, 5);
    EXPECT_EQ(call.arguments[2].kind, TScriptArgument::Kind::Boolean);
    EXPECT_FALSE(call.arguments[2].boolean);
  }
  // The flag after the values says whether the routine must exist. True turns a missing one into
  // ESetupError; false returns the given default.
  EXPECT_THROW(calls.RunProcedure("Missing", {}, true), ESetupError);
  EXPECT_EQ(calls.RunStringFunction("Missing", {}, false, "default"), "default");
}

}  // namespace
