// Host routines, classes with properties, methods and event properties,
// `array of const`, externals through the import hook, and calls into the
// script from the host.
#include <gtest/gtest.h>

#include <map>

#include "setup/foundation/real_system_api.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

// Registers a small class tree and a few routines with the script library, then runs scripts
// against them and compares the log, the compile error or the returned value. Script objects of
// these classes are TestObject instances, and the property and method bodies reach their state
// through AsTest. Control also goes the other way: Click calls back into the running script, and
// later tests call script routines by name or supply the bodies of external functions when the VM
// is constructed.
struct TestObject : ScriptObject {
  explicit TestObject(const HostClass& cls) : ScriptObject(cls) {}
  std::string caption;
  std::map<int, std::string> items;
  ScriptRoutine onClick;
};

// The cast is unchecked. It holds because both constructors registered below create a TestObject,
// so a new class whose members use AsTest must do the same.
TestObject* AsTest(ScriptObject* o) { return static_cast<TestObject*>(o); }

struct ClassHost : TestHost {
  ClassHost() {
    HostClass& object = lib.AddClass("TObject");
    // Answers the class the object was constructed with, not the one that declares the method, so
    // a TButton reports TButton through this inherited TObject method.
    object.AddMethod("function ClassName: String;", [](HostCall& c) { c.SetResultString(c.Self()->Class().Name()); });
    HostClass& control = lib.AddClass("TControl", "TObject");
    // The class is looked up when the script calls Create, through the captured this, so the host
    // has to outlive any VM that runs these bodies.
    control.AddConstructor("constructor Create(AOwner: TObject);",
                           [this](HostCall& c) { c.SetResultObject(new TestObject(*lib.FindClass("TControl"))); });
    control.AddProperty(
        "property Caption: String;", [](HostCall& c) { c.SetResultString(AsTest(c.Self())->caption); },
        [](HostCall& c) { AsTest(c.Self())->caption = c.String(0); });
    // For an indexed property the index comes first: the getter finds it in argument 0, and the
    // setter finds the index in 0 and the new value in 1.
    control.AddProperty(
        "property Items[Index: Integer]: String;",
        [](HostCall& c) { c.SetResultString(AsTest(c.Self())->items[c.Integer(0)]); },
        [](HostCall& c) { AsTest(c.Self())->items[c.Integer(0)] = c.String(1); });
    // The empty setter makes Count read-only. The compile error for B.Count := 1 further down
    // depends on it.
    control.AddProperty("property Count: Integer;",
                        [](HostCall& c) { c.SetResultInteger(static_cast<int>(AsTest(c.Self())->items.size())); }, {});
    HostClass& button = lib.AddClass("TButton", "TControl");
    // TButton needs its own constructor so that the object carries the TButton class; the is test
    // and ClassName in the table both rely on that.
    button.AddConstructor("constructor Create(AOwner: TObject);",
                          [this](HostCall& c) { c.SetResultObject(new TestObject(*lib.FindClass("TButton"))); });
    button.AddProperty(
        "property OnClick: TNotifyEvent;", [](HostCall& c) { c.Result().SetRoutine(AsTest(c.Self())->onClick); },
        [](HostCall& c) { AsTest(c.Self())->onClick = c.Arg(0).AsRoutine(); });
    // Re-enters the VM that is already running the script, passing the button as Sender. With no
    // handler assigned the click does nothing.
    button.AddMethod("procedure Click;", [](HostCall& c) {
      ScriptRoutine r = AsTest(c.Self())->onClick;
      if (!r) return;
      std::vector<ScriptArg> args{ScriptArg::Obj(c.Self())};
      c.Vm().Call(r, args);
    });
    // OnClick above already names TNotifyEvent before it is declared here, so the order relies on
    // type names being resolved after registration. TArrayOfString gives Split a named type for
    // its var parameter.
    lib.AddDeclarations("type TNotifyEvent = procedure(Sender: TObject); TArrayOfString = array of String;");
    lib.AddDeclarations("const MB_OK = $80000002; Greeting = 'hello';");
    lib.AddFunction("function Format(const Fmt: String; const Args: array of const): String;", [](HostCall& c) {
      std::string out = c.String(0) + ":";
      HostValue args = c.Arg(1);
      for (int64_t i = 0; i < args.Length(); ++i) {
        HostValue item = args.Element(i);
        switch (item.ItemKind()) {
          case ConstItemKind::Integer: out += " i" + std::to_string(item.AsInteger()); break;
          case ConstItemKind::String: out += " s" + item.AsString(); break;
          case ConstItemKind::Char: out += " c" + item.AsString(); break;
          case ConstItemKind::Boolean: out += item.AsBoolean() ? " true" : " false"; break;
          case ConstItemKind::Extended: out += " e" + std::to_string(static_cast<int>(item.AsExtended())); break;
          default: out += " ?"; break;
        }
      }
      c.SetResultString(out);
    });
    lib.AddFunction("function Join(const Parts: array of String): String;", [](HostCall& c) {
      std::string out;
      HostValue a = c.Arg(0);
      for (int64_t i = 0; i < a.Length(); ++i) out += (i ? "," : "") + a.Element(i).AsString();
      c.SetResultString(out);
    });
    lib.AddFunction("function Split(const S: String; var Parts: TArrayOfString): Integer;", [](HostCall& c) {
      std::string s = c.String(0);
      HostValue parts = c.Arg(1);
      // The script's own array is resized through the var parameter before its elements are
      // written. For 'xyz' the length becomes 3 and P[2] is 'z', which the table logs as 3z.
      parts.SetLength(static_cast<int64_t>(s.size()));
      for (size_t i = 0; i < s.size(); ++i) parts.Element(static_cast<int64_t>(i)).SetString(std::string(1, s[i]));
      c.SetResultInteger(static_cast<int64_t>(s.size()));
    });
    lib.AddProcedure("procedure Twice(var S: String; var N: Integer);", [](HostCall& c) {
      c.Arg(0).SetString(c.String(0) + c.String(0));
      c.Arg(1).SetInteger(c.Integer(1) * 2);
    });
  }
};

// The source must define Main. The expected text is the whole log, one line per Log call.
struct Case {
  const char* what;
  const char* source;
  const char* expected;
};

// In the last case $80000002 is 2147483650, above the signed 32-bit range, so it wraps to
// 2147483650 - 4294967296 = -2147483646.
const Case kCases[] = {
    {"constructor, properties and inherited methods",
     "procedure Main; var B: TButton; begin B := TButton.Create(nil); B.Caption := 'Go'; B.Items[3] := 'x';"
     " Log(B.Caption + B.Items[3] + IntToStr(B.Count) + B.ClassName); end;",
     "Gox1TButton\n"},
    {"event property holds a script routine the host calls",
     "var Clicks: Integer;\nprocedure Clicked(Sender: TObject); begin Inc(Clicks); Log('clicked ' + TControl(Sender).Caption); end;\n"
     "procedure Main; var B: TButton; begin B := TButton.Create(nil); B.Caption := 'b1'; B.OnClick := @Clicked;"
     " B.Click; B.Click; Log(IntToStr(Clicks)); if Assigned(B.OnClick) then Log('set'); end;",
     "clicked b1\nclicked b1\n2\nset\n"},
    {"is, as and with on objects",
     "procedure Main; var C: TControl; O: TObject; begin C := TButton.Create(nil); O := C;"
     " if O is TButton then Log('button'); if not (TControl.Create(nil) is TButton) then Log('plain');"
     " with O as TControl do Caption := 'w'; Log(C.Caption); end;",
     "button\nplain\nw\n"},
    {"nil object access is a script exception",
     "procedure Main; var C: TControl; begin C := nil; try C.Caption := 'x'; except Log(GetExceptionMessage); end; end;",
     "Could not call TControl.Caption: the object is nil\n"},
    {"invalid class cast is a script exception",
     "procedure Main; var O: TObject; B: TButton; begin O := TControl.Create(nil);"
     " try B := TButton(O); except Log(GetExceptionMessage); end; end;",
     "Invalid class typecast\n"},
    {"array of const items carry their kinds",
     "procedure Main; var I: Integer; begin I := 7; Log(Format('f', [I, 'str', 'c', True, 2.5])); end;", "f: i7 sstr cc true e2\n"},
    {"open array literal and var dynamic array from the host",
     "procedure Main; var P: TArrayOfString; N: Integer; begin Log(Join(['a', 'b', 'c'])); N := Split('xyz', P);"
     " Log(IntToStr(N) + P[2]); end;",
     "a,b,c\n3z\n"},
    {"host var parameters",
     "procedure Main; var S: String; N: Integer; begin S := 'ab'; N := 4; Twice(S, N); Log(S + IntToStr(N)); end;",
     "abab8\n"},
    {"host constants wrap as 32-bit values",
     "procedure Main; var K: Integer; begin K := MB_OK; Log(IntToStr(K) + Greeting); end;", "-2147483646hello\n"},
};

TEST(VmHost, RunsTheTableOfPrograms) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh host for each program keeps log lines from one case out of the next.
    ClassHost host;
    EXPECT_EQ(host.Run(c.source), c.expected);
  }
}

TEST(VmHost, UnknownMemberIsACompileError) {
  ClassHost host;
  // Column 41 is where the member name starts, just after the B at 39 and the dot at 40.
  EXPECT_EQ(host.Run("procedure Main; var B: TButton; begin B.Nothing := 1; end;"),
            "compile error 1:41: Unknown identifier 'Nothing' of TButton");
  // Here the reported column is that of the assigned value, the 1 after the assignment sign,
  // rather than of the property name.
  EXPECT_EQ(host.Run("procedure Main; var B: TButton; begin B.Count := 1; end;"),
            "compile error 1:50: The property 'Count' cannot be written");
}

TEST(VmHost, CallsByNameWithTheHostArgumentKinds) {
  ClassHost host;
  auto r = CompileScript(
      "function Check(Page: Integer; const Name: String; Flag: Boolean): Boolean; begin Result := (Page = 3) and (Name = 'n') and Flag; end;\n"
      "procedure Cancel(Page: Integer; var Cancel, Confirm: Boolean); begin Cancel := Page > 1; Confirm := False; end;\n"
      "function Code(const S: String): String; begin Result := S + '!'; end;\n"
      "function Num: Integer; begin Result := -12; end;",
      host.lib);
  ASSERT_TRUE(r.ok);
  ScriptVm vm(r.code, host.lib, RealSystemApi().memory);
  EXPECT_TRUE(vm.FunctionExists("check"));
  EXPECT_TRUE(vm.FunctionExists("CANCEL"));
  EXPECT_FALSE(vm.FunctionExists("Missing"));
  std::vector<ScriptArg> args{ScriptArg::Int(3), ScriptArg::Str("n"), ScriptArg::Bool(true)};
  EXPECT_TRUE(vm.Call("Check", args).boolean());
  args[1] = ScriptArg::Str("m");
  EXPECT_FALSE(vm.Call("Check", args).boolean());
  // Both start opposite to what the script will store, so each must really be written back: Page
  // is 2, hence Cancel becomes 2 > 1 = True, and Confirm becomes False.
  bool cancel = false, confirm = true;
  std::vector<ScriptArg> cargs{ScriptArg::Int(2), ScriptArg::VarBool(&cancel), ScriptArg::VarBool(&confirm)};
  vm.Call("Cancel", cargs);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(confirm);
  std::vector<ScriptArg> sargs{ScriptArg::Str("x")};
  EXPECT_EQ(vm.Call("Code", sargs).string, "x!");
  EXPECT_EQ(vm.Call("Num", {}).integer, -12);
  // Arguments that do not fit are refused before anything runs.
  std::vector<ScriptArg> wrong{ScriptArg::Str("x")};
  // Num takes no parameters, so one argument is too many; Check takes three, so one is too few.
  EXPECT_THROW(vm.Call("Num", wrong), std::invalid_argument);
  EXPECT_THROW(vm.Call("Check", wrong), std::invalid_argument);
  EXPECT_THROW(vm.Call("Missing", {}), std::invalid_argument);
}

struct RecordingHook : ExternalImportHook {
  std::vector<ExternalImport> seen;
  HostRoutineBody Bind(ExternalImport& import) override {
    // The copy is taken before dllName is changed below, which is why the test still finds the
    // original files: name in seen.
    seen.push_back(import);
    if (import.dllName.rfind("files:", 0) == 0) {
      import.dllName = "rewritten";
      // An empty body does not stop the program from loading. Calling the routine then raises a
      // script exception that says it is not available.
      return {};
    }
    return [](HostCall& c) { c.SetResultInteger(c.Integer(0) + 1000); };
  }
};

TEST(VmHost, ExternalsAreBoundThroughTheHook) {
  ClassHost host;
  auto r = CompileScript(
      "function MessageBox(hWnd: Integer; lpText, lpCaption: String; uType: Cardinal): Integer;"
      " external 'MessageBoxA@user32.dll stdcall';\n"
      "function Later(X: Integer): Integer; external 'Later@files:my helper.dll cdecl delayload';\n"
      "procedure Main; begin Log(IntToStr(MessageBox(5, 'a', 'b', 0))); try Later(1); except Log(GetExceptionMessage); end; end;",
      host.lib);
  ASSERT_TRUE(r.ok) << r.diagnostics[0].message;
  RecordingHook hook;
  ScriptVmHooks hooks;
  // The hook is passed to the constructor because externals are bound while the VM is being made;
  // both imports are recorded before Main is called.
  hooks.externalImports = &hook;
  ScriptVm vm(r.code, host.lib, RealSystemApi().memory, hooks);
  ASSERT_EQ(hook.seen.size(), 2u);
  EXPECT_EQ(hook.seen[0].functionName, "MessageBoxA");
  EXPECT_EQ(hook.seen[0].dllName, "user32.dll");
  EXPECT_EQ(hook.seen[0].convention, CallingConvention::Stdcall);
  EXPECT_FALSE(hook.seen[0].loadLazily);
  ASSERT_EQ(hook.seen[0].params.size(), 4u);
  EXPECT_EQ(hook.seen[0].params[1].type, ExternalType::String);
  EXPECT_EQ(hook.seen[0].result, ExternalType::Integer);
  // The library name may contain a space, so the trailing words cdecl and delayload have to be
  // told apart from it.
  EXPECT_EQ(hook.seen[1].dllName, "files:my helper.dll");
  EXPECT_EQ(hook.seen[1].convention, CallingConvention::Cdecl);
  EXPECT_TRUE(hook.seen[1].loadLazily);
  host.log.clear();
  vm.Call("Main", {});
  // The bound body adds 1000 to its first argument, 5, giving 1005.
  EXPECT_EQ(host.log, "1005\nCould not call Later: it is not available\n");
}

TEST(VmHost, LoadRefusesAProgramForAnotherLibrary) {
  ClassHost host;
  auto r = CompileScript("procedure Main; begin Log('x'); end;", host.lib);
  ASSERT_TRUE(r.ok);
  // This library has none of the routines the program was compiled against, so construction itself
  // must throw.
  HostLibrary other;
  EXPECT_THROW(ScriptVm(r.code, other, RealSystemApi().memory), ScriptLoadError);
}

}  // namespace
