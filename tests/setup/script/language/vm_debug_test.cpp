// The debugger's view: a hook at each statement with its position, stepping,
// the exception hook, and variables evaluated by kind and index.
#include <gtest/gtest.h>

#include "setup/foundation/real_system_api.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

// Compiles one small script with debug data and runs its Main under different hooks, comparing
// what the VM reports at each statement with fixed expectations. The numbers in the trailing
// comments are the script's own line numbers, and the tests compare positions against them, so
// adding or moving a script line means changing the expected lists. Main calls Work once and then
// raises and swallows an exception, which gives a nested call and a handled error in a single run.
const char kSource[] =
    "type TR = record Name: String; Count: Integer; end;\n"   // 1
    "var Total: Integer; Rec: TR; Flags: array of Boolean;\n"  // 2
    "procedure Work(N: Integer; var S: String);\n"            // 3
    "var I: Integer;\n"                                        // 4
    "begin\n"                                                  // 5
    "  I := N * 2;\n"                                          // 6
    "  S := S + 'x';\n"                                        // 7
    "  Total := Total + I;\n"                                  // 8
    "end;\n"                                                   // 9
    "procedure Main;\n"                                        // 10
    "var T: String;\n"                                         // 11
    "begin\n"                                                  // 12
    "  Rec.Name := 'it''s'; Rec.Count := 2; SetLength(Flags, 2); Flags[1] := True;\n"  // 13
    "  T := 'a';\n"                                            // 14
    "  Work(21, T);\n"                                         // 15
    "  try RaiseException('bang'); except end;\n"             // 16
    "end;\n";

// Compiles kSource against its own lib for each test. The constructor uses EXPECT_TRUE because
// gtest's fatal ASSERT macros cannot be used in a constructor.
struct DebugHost : TestHost {
  std::vector<uint8_t> code;
  DebugHost() {
    ScriptCompileOptions options;
    options.debugInfo = true;
    auto r = CompileScript(kSource, lib, options);
    EXPECT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].message);
    code = r.code;
  }
};

TEST(VmDebug, HookSeesEveryStatementInOrder) {
  DebugHost host;
  ScriptVm vm(host.code, host.lib, RealSystemApi().memory);
  std::vector<int> lines;
  ScriptVmHooks hooks;
  hooks.sourcePosition = [&](const SourcePosition& pos, bool) {
    lines.push_back(pos.line);
    return DebugAction::Continue;
  };
  vm.SetHooks(hooks);
  vm.Call("Main", {});
  std::vector<int> expected{13, 13, 13, 13, 14, 15, 6, 7, 8, 16, 16};
  EXPECT_EQ(lines, expected);
}

TEST(VmDebug, StepModeFollowsTheDebuggersAnswers) {
  DebugHost host;
  ScriptVm vm(host.code, host.lib, RealSystemApi().memory);
  std::vector<bool> stepping;
  ScriptVmHooks hooks;
  hooks.sourcePosition = [&](const SourcePosition& pos, bool step) {
    stepping.push_back(step);
    if (pos.line == 14) return DebugAction::Step;
    if (pos.line == 7) return DebugAction::Run;
    return DebugAction::Continue;
  };
  vm.SetHooks(hooks);
  vm.Call("Main", {});
  // Lines 13 x4, 14: not stepping; 15, 6, 7: stepping; 8, 16 x2: running again.
  std::vector<bool> expected{false, false, false, false, false, true, true, true, false, false, false};
  EXPECT_EQ(stepping, expected);
}

TEST(VmDebug, ExceptionHookGetsMessageAndPosition) {
  DebugHost host;
  ScriptVm vm(host.code, host.lib, RealSystemApi().memory);
  std::string seen;
  ScriptVmHooks hooks;
  hooks.exception = [&](const std::string& message, const SourcePosition& pos) {
    seen = message + " at " + std::to_string(pos.line) + ":" + std::to_string(pos.column);
  };
  vm.SetHooks(hooks);
  vm.Call("Main", {});
  // The hook runs although the script's empty except swallows the error. Column 7 is where
  // RaiseException starts: two spaces, try, one space.
  EXPECT_EQ(seen, "bang at 16:7");
}

TEST(VmDebug, EvaluatesGlobalsLocalsAndParameters) {
  DebugHost host;
  ScriptVm vm(host.code, host.lib, RealSystemApi().memory);
  EXPECT_EQ(vm.EvaluateVariable(0, 0, 0, ""), "Total = 0");
  std::map<int, std::vector<std::string>> seen;
  ScriptVmHooks hooks;
  int work = vm.FindRoutine("Work");
  hooks.sourcePosition = [&](const SourcePosition& pos, bool) {
    if (pos.line == 8) {
      seen[8] = {vm.EvaluateVariable(2, work, 0, ""), vm.EvaluateVariable(2, work, 1, ""),
                 vm.EvaluateVariable(1, work, 0, ""), vm.EvaluateVariable(1, work + 1, 0, ""),
                 vm.EvaluateVariable(0, 0, 1, ""), vm.EvaluateVariable(0, 0, 1, "Name"),
                 vm.EvaluateVariable(0, 0, 2, "1"), vm.EvaluateVariable(0, 0, 1, "Nothing"),
                 vm.EvaluateVariable(1, work, 9, "")};
    }
    return DebugAction::Continue;
  };
  vm.SetHooks(hooks);
  vm.Call("Main", {});
  // An unknown field still gives the variable's path with (unknown), while an index with no
  // variable, such as local 9, gives an empty string.
  std::vector<std::string> expected{"N = 21",
                                    "S = 'ax'",
                                    "I = 42",
                                    "",
                                    "Rec = ('it''s', 2)",
                                    "Rec.Name = 'it''s'",
                                    "Flags.1 = True",
                                    "Rec.Nothing = (unknown)",
                                    ""};
  EXPECT_EQ(seen[8], expected);
  EXPECT_EQ(vm.EvaluateVariable(0, 0, 0, ""), "Total = 42");
  EXPECT_EQ(vm.EvaluateVariable(1, work, 0, ""), "");  // not running
}

TEST(VmDebug, WithoutDebugDataNoPositionsAndNoNames) {
  TestHost host;
  auto r = CompileScript(kSource, host.lib);
  ASSERT_TRUE(r.ok);
  ScriptVm vm(r.code, host.lib, RealSystemApi().memory);
  EXPECT_FALSE(vm.HasDebugData());
  int calls = 0;
  ScriptVmHooks hooks;
  hooks.sourcePosition = [&](const SourcePosition&, bool) {
    ++calls;
    return DebugAction::Continue;
  };
  vm.SetHooks(hooks);
  vm.Call("Main", {});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(vm.EvaluateVariable(0, 0, 0, ""), "");
}

}  // namespace
