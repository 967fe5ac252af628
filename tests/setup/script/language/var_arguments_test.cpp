// Var and out arguments leave nothing behind: after a call that took a
// variable by reference, the registers it used are reused for plain values,
// and those must read as the values they are - through host routines,
// methods, script routines, nested routines, fields and elements.
#include <gtest/gtest.h>

#include "setup/foundation/real_system_api.h"
#include "setup/script/language/bytecode.h"
#include "setup/script/language/system_functions.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

struct Counter : ScriptObject {
  explicit Counter(const HostClass& cls) : ScriptObject(cls) {}
};

// The system functions, Log, and probes that show what a host routine reads
// in the argument registers a var argument used before.
struct VarHost {
  HostLibrary lib;
  std::string log;

  VarHost() {
    AddSystemFunctions(lib);
    lib.AddProcedure("procedure Log(const S: String);", [this](HostCall& c) { log += c.String(0) + "\n"; });
    lib.AddFunction("function Probe(A, B, C: Integer): String;", [](HostCall& c) {
      c.SetResultString(std::to_string(c.Integer(0)) + " " + std::to_string(c.Integer(1)) + " " +
                        std::to_string(c.Integer(2)));
    });
    lib.AddProcedure("procedure ProbeFirst(N: Integer);",
                     [this](HostCall& c) { log += std::to_string(c.Integer(0)) + "\n"; });
    lib.AddProcedure("procedure Bump(Step: Integer; var N: Integer; out Done: Boolean);", [](HostCall& c) {
      c.Arg(1).SetInteger(c.Integer(1) + c.Integer(0));
      c.Arg(2).SetBoolean(true);
    });
    HostClass& counter = lib.AddClass("TCounter");
    counter.AddConstructor("constructor Create;",
                           [this](HostCall& c) { c.SetResultObject(new Counter(*lib.FindClass("TCounter"))); });
    counter.AddMethod("procedure Twice(const Tag: String; var N: Integer);",
                      [](HostCall& c) { c.Arg(1).SetInteger(c.Integer(1) * 2); });
  }

  std::string Run(const std::string& source) {
    log.clear();
    ScriptCompileResult r = CompileScript(source, lib, {.debugInfo = true});
    if (!r.ok) return "compile error: " + r.diagnostics.at(0).message;
    try {
      ScriptVm vm(r.code, lib, RealSystemApi().memory);
      vm.Call("Main", {});
    } catch (const ScriptException& e) {
      return log + "error: " + e.Message();
    }
    return log;
  }
};

// Reads plain values through every argument register a statement's first
// calls use.
const char kProbe[] =
    " ProbeFirst(1); Log(Probe(2, 3, 4)); Log(IntToStr(Length('hello'))); Log('[' + StringOfChar('-', 3) + ']');";
const char kProbeOutput[] = "1\n2 3 4\n5\n[---]\n";

struct Case {
  const char* what;
  const char* declarations;  // before Main
  const char* call;          // Main's statements up to the call with the var argument
  const char* check;         // after the probe: the variable's text
  const char* expected;      // its value
};

const Case kCases[] = {
    {"Insert into a local", "", "S := 'abc'; Insert('X', S, 2);", "S", "aXbc"},
    {"Delete from a local", "", "S := 'abc'; Delete(S, 1, 1);", "S", "bc"},
    {"a host routine with var and out parameters", "", "N := 1; Bump(2, N, Done);",
     "IntToStr(N) + IntToStr(Ord(Done))", "31"},
    {"a host method with a var parameter", "", "N := 5; C := TCounter.Create; C.Twice('x', N);", "IntToStr(N)", "10"},
    {"a global", "var G: String;", "G := 'abc'; Insert('X', G, 2);", "G", "aXbc"},
    {"a record field", "", "R.S := 'abc'; Insert('X', R.S, 2);", "R.S", "aXbc"},
    {"a dynamic array element", "", "SetArrayLength(A, 2); A[1] := 'abc'; Delete(A[1], 1, 1);", "A[1]", "bc"},
    {"a static array element", "", "M[2] := 'abc'; Delete(M[2], 1, 1);", "M[2]", "bc"},
    {"a script routine's var parameter",
     "procedure Put(const T: String; var S: String; K: Integer); begin S := S + T + IntToStr(K); end;",
     "S := 'a'; Put('b', S, 1);", "S", "ab1"},
    {"a script routine that passes on its own var parameter",
     "procedure Put(const T: String; var S: String); begin Insert(T, S, 1); end;", "S := 'a'; Put('b', S);", "S",
     "ba"},
    {"a script routine whose own calls took var arguments",
     "var G: String; procedure Work(K: Integer); begin Insert('X', G, K); end;", "G := 'q'; Work(1);", "G", "Xq"},
    {"a nested routine changing the outer var parameter",
     "procedure Outer(const T: String; var S: String); procedure Inner; begin S := S + T; Insert('<', S, 1); end;"
     " begin Inner; end;",
     "S := 'a'; Outer('b', S);", "S", "<ab"},
    {"a var parameter left by an exception",
     "procedure Fail(const T: String; var S: String); begin S := S + T; RaiseException('no'); end;",
     "S := 'a'; try Fail('b', S); except end;", "S", "ab"},
};

TEST(VarArguments, LeaveNoReferenceInTheRegistersTheyUsed) {
  VarHost host;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string source = std::string("type TR = record S: String; N: Integer; end;\n") + c.declarations +
                         "\nprocedure Main; var S: String; N: Integer; Done: Boolean; R: TR; A: array of String;"
                         " M: array[1..3] of String; C: TCounter; begin " +
                         c.call + kProbe + " Log(" + c.check + "); end;";
    EXPECT_EQ(host.Run(source), std::string(kProbeOutput) + c.expected + "\n");
  }
}

// The same inside the routine that got the var parameter: its registers
// above the parameters are reused the same way.
TEST(VarArguments, InsideTheRoutineThatGotThem) {
  VarHost host;
  EXPECT_EQ(host.Run("procedure Work(var S: String; var N: Integer); var Done: Boolean;"
                     " begin Insert('X', S, 2); Bump(1, N, Done); N := Length('abcdef'); S := S + StringOfChar('-', 2);"
                     " Log(Probe(1, 2, 3)); end;\n"
                     "procedure Main; var S: String; N: Integer; begin S := 'ab'; Work(S, N);"
                     " Log(S + ' ' + IntToStr(N)); end;"),
            "1 2 3\naXb-- 6\n");
}

// A scalar computed into a register that held a reference is stored through
// a var parameter as its value, not refused as a bad reference.
TEST(VarArguments, StoringAScalarWhoseRegisterHeldAReference) {
  HostLibrary lib;
  Program p;
  Procedure f;
  f.name = "F";
  f.exported = true;
  f.isFunction = true;
  f.resultType = VType::Integer;
  f.frameSize = 4;
  Instr seven = MakeInstr(Op::LoadInt, 3);
  seven.setBc(7);
  f.code = {
      MakeInstr(Op::RefLocal, 3, 2),  // R3 = reference to R2, as for a var argument
      seven,                    // R3 = 7: a scalar written over it
      MakeInstr(Op::RefLocal, 1, 2),  // R1 = reference to R2
      MakeInstr(Op::StoreRef, 1, 3),  // R2 := R3 through R1
      MakeInstr(Op::Move, 0, 2),
      MakeInstr(Op::Return),
  };
  p.procs.push_back(f);
  ScriptVm vm(WriteProgram(p), lib, RealSystemApi().memory);
  EXPECT_EQ(vm.Call("F", {}).integer, 7);
}

// The debugger shows a var parameter's target, and a local as its own value
// even when its register still carries a reference.
TEST(VarArguments, DebuggerReadsVariablesByTheirDeclaration) {
  HostLibrary lib;
  Program p;
  p.hasDebug = true;
  p.debugTypes.push_back(DebugType{VType::Integer, {}, {}, {}});
  Procedure f;
  f.name = "F";
  f.exported = true;
  f.frameSize = 4;
  f.paramCount = 1;
  f.paramTypes = {VType::Integer};
  f.paramModes = {ParamMode::Var};
  f.params = {DebugVar{"N", 1, 0}};
  f.locals = {DebugVar{"L", 2, 0}};
  Instr nine = MakeInstr(Op::LoadInt, 2);
  nine.setBc(9);
  f.code = {
      MakeInstr(Op::RefLocal, 2, 3),  // L's register carries a reference...
      nine,                     // ...under the value 9
      MakeInstr(Op::Statement),
      MakeInstr(Op::Return),
  };
  f.lines = {1, 2, 3, 4};
  f.columns = {1, 1, 1, 1};
  p.procs.push_back(f);
  ScriptVm vm(WriteProgram(p), lib, RealSystemApi().memory);
  std::vector<std::string> seen;
  ScriptVmHooks hooks;
  hooks.sourcePosition = [&](const SourcePosition& pos, bool) {
    if (pos.line == 3) seen = {vm.EvaluateVariable(2, 0, 0, ""), vm.EvaluateVariable(1, 0, 0, "")};
    return DebugAction::Continue;
  };
  vm.SetHooks(hooks);
  int64_t n = 4;
  ScriptArg var;
  var.kind = ScriptArg::VarInteger;
  var.varInteger = &n;
  std::vector<ScriptArg> args{var};
  vm.Call("F", args);
  EXPECT_EQ(seen, (std::vector<std::string>{"N = 4", "L = 9"}));
}

// The VM learns which parameters are var from the library's scan of the
// declaration, so that scan must agree with the compiler's reading.
TEST(VarArguments, DeclarationScanFindsVarAndOutParameters) {
  struct Scan {
    const char* declaration;
    std::vector<bool> varParams;
  };
  const Scan kScans[] = {
      {"procedure Insert(const Source: String; var S: String; Index: Integer);", {false, true, false}},
      {"function Exec(const F, P: String; Wait: Boolean; var Code: Integer): Boolean;", {false, false, false, true}},
      {"procedure Get(out A, B: Integer; C: array of const);", {true, true, false}},
      {"function Now: Integer;", {}},
      {"procedure Run(Work: procedure(var X: Integer); var Done: Boolean);", {false, true}},
      {"property Values[Index: Integer]: String;", {}},
  };
  for (const Scan& s : kScans) {
    SCOPED_TRACE(s.declaration);
    EXPECT_EQ(VarParamsOf(s.declaration), s.varParams);
  }
}

}  // namespace
