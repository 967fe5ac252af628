// Scripts compiled and run through the VM engine: events with arguments and
// results, exceptions and aborts, damaged code, the debugger's positions and
// variables, and (on Windows) external routines of a test DLL.
#include "setup/foundation/real_system_api.h"
#include "setup/script/vm_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/script/dll_import.h"
#include "setup/script/script_constants.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/system_functions.h"
#include "setup/script/script_events.h"
#include "setup/script/script_runner.h"
#include "tests/common/test_paths.h"

namespace {

// Takes Pascal source through the whole chain: CompileScript turns it into code, a TScriptRunner
// loads that into the VM engine, and the tests call its routines by name or through the event
// helpers. The same HostLibrary serves the compiler and the engine, so the host routines added in
// the constructor must be there before a script is compiled. Those routines feed the log or raise
// errors in different ways, which lets the tests follow results, exceptions and aborts back to the
// host. The Windows part adds external routines, whose DLL names pass through the runner's import
// hook during loading.
class VmScriptEngine : public ::testing::Test {
 protected:
  VmScriptEngine() {
    AddSystemFunctions(library);
    library.AddProcedure("procedure Log(const S: String);", [this](HostCall& call) { logged.push_back(call.String(0)); });
    // Raises through the call object, as a script exception, whereas the next two routines throw
    // C++ exceptions out of the host code.
    library.AddProcedure("procedure RaiseException(const Msg: String);",
                         [](HostCall& call) { call.Raise(call.String(0)); });
    library.AddProcedure("procedure Abort;", [](HostCall&) { throw EAbort(); });
    library.AddProcedure("procedure FailInHost;", [](HostCall&) { throw ESetupError("caf\xC3\xA9 failed"); });
  }

  // A failed compilation is reported as a test failure with its diagnostics, but the function
  // still returns whatever code there is, because EXPECT does not stop the test.
  std::string Compile(const std::string& source, bool debugInfo = false) {
    ScriptCompileResult result = CompileScript(source, library, {debugInfo});
    std::string errors;
    for (const ScriptDiagnostic& d : result.diagnostics)
      errors += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message + "\n";
    EXPECT_TRUE(result.ok) << errors;
    return std::string(result.code.begin(), result.code.end());
  }

  std::unique_ptr<TScriptRunner> Load(const std::string& source, bool debugInfo = false) {
    auto runner = std::make_unique<TScriptRunner>(CreateVmScriptEngine(library, RealSystemApi().memory));
    std::string code = Compile(source);
    // With debugInfo the source is compiled twice: the plain output is loaded as the code and the
    // output with debug information is passed as the debug data.
    runner->LoadScript(code, debugInfo ? Compile(source, true) : std::string());
    return runner;
  }

  HostLibrary library;
  std::vector<std::string> logged;
};

const char kEvents[] = R"(
var Pages: Integer;

function InitializeSetup(): Boolean;
begin
  Log('init');
  Result := False;
end;

function NextButtonClick(CurPageID: Integer): Boolean;
begin
  Pages := Pages + 1;
  Result := CurPageID <> 7;
end;

procedure CancelButtonClick(CurPageID: Integer; var Cancel, Confirm: Boolean);
begin
  Cancel := CurPageID = 1;
  Confirm := not Confirm;
end;

function UpdateReadyMemo(Space, NewLine, MemoUserInfoInfo, MemoDirInfo, MemoTypeInfo,
  MemoComponentsInfo, MemoGroupInfo, MemoTasksInfo: String): String;
begin
  Result := MemoDirInfo + NewLine + Space + MemoTasksInfo;
end;

function GetCustomSetupExitCode(): Integer;
begin
  Result := 40 + Pages;
end;

procedure CurStepChanged(CurStep: Integer);
begin
  if CurStep = 2 then RaiseException('step ' + IntToStr(CurStep) + ' failed');
end;

procedure DeinitializeSetup();
begin
  Abort;
end;

procedure DeinitializeUninstall();
begin
  FailInHost;
end;

procedure CurPageChanged();
begin
end;
)";

TEST_F(VmScriptEngine, CallsTheEventsOfAScript) {
  auto runner = Load(kEvents);
  EXPECT_TRUE(runner->FunctionExists("nextbuttonclick"));
  EXPECT_FALSE(runner->FunctionExists("ShouldSkipPage"));
  // The script returns False here, which the helper turns into EAbort. The log entry checked next
  // shows that the script ran first.
  EXPECT_THROW(CallInitializeSetup(runner.get()), EAbort);
  EXPECT_EQ(logged, std::vector<std::string>{"init"});
  // Each of these two calls also adds 1 to Pages, whatever it returns, and the exit code below
  // counts on that.
  EXPECT_TRUE(CallNextButtonClick(runner.get(), 1));
  EXPECT_FALSE(CallNextButtonClick(runner.get(), 7));
  // The script has no ShouldSkipPage, so this is the helper's default answer.
  EXPECT_FALSE(CallShouldSkipPage(runner.get(), 1));
  bool cancel = false, confirm = true;
  // Page 1 makes Cancel true, and Confirm is inverted from true to false. This shows that a var
  // boolean is passed in as well as out.
  CallCancelButtonClick(runner.get(), 1, cancel, confirm);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(confirm);
  std::string memo;
  EXPECT_TRUE(CallUpdateReadyMemo(runner.get(), {" ", "\r\n", "u", "C:\\App", "t", "c", "g", "tasks"}, memo));
  // The script joins the folder, the line break, the space and the tasks in that order and leaves
  // the other parameters out.
  EXPECT_EQ(memo, "C:\\App\r\n tasks");
  // Two clicks were counted, so the result is 40 + 2.
  EXPECT_EQ(CallGetCustomSetupExitCode(runner.get(), 0), 42);
}

TEST_F(VmScriptEngine, ScriptExceptionsAndAbortsReachTheHost) {
  auto runner = Load(kEvents);
  try {
    runner->RunProcedure("CurStepChanged", {int32_t{2}}, true);
    FAIL() << "no exception";
  } catch (const ESetupError& e) {
    std::string text = e.what();
    // The position depends on the compiled code, so the fixed text before and after it is checked
    // instead of the whole message.
    EXPECT_EQ(text.rfind("Runtime Error (at ", 0), 0u) << text;
    EXPECT_NE(text.find("):\r\n\r\nstep 2 failed"), std::string::npos) << text;
  }
  // The same runner goes on working after a script exception; step 1 does not raise.
  runner->RunProcedure("CurStepChanged", {int32_t{1}}, true);
  EXPECT_THROW(runner->RunProcedure("DeinitializeSetup", {}, true), EAbort);
  // An event declared with other parameters than the engine passes.
  try {
    // The script declares this procedure without parameters, so passing one must be refused with a
    // "Script error: " text.
    runner->RunProcedure("CurPageChanged", {int32_t{1}}, true);
    FAIL() << "called";
  } catch (const ESetupError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Script error: ", 0), 0u) << e.what();
  }
  // A host routine's UTF-8 text comes out as it went in.
  try {
    runner->RunProcedure("DeinitializeUninstall", {}, true);
    FAIL() << "no exception";
  } catch (const ESetupError& e) {
    std::string text = e.what();
    // The bytes C3 A9 must not be converted a second time on their way through the script
    // exception.
    EXPECT_NE(text.find("):\r\n\r\ncaf\xC3\xA9 failed"), std::string::npos) << text;
  }
  EXPECT_THROW(runner->RunProcedure("Missing", {}, true), ESetupError);
}

TEST_F(VmScriptEngine, DamagedCodeIsRefusedWithAText) {
  std::string code = Compile(kEvents);
  // The variants are no code at all, text that is not code, code cut off in the middle, and
  // full-length code with one byte replaced.
  const std::vector<std::string> damaged = {"", "junk", code.substr(0, code.size() / 2),
                                            std::string(code).replace(code.size() / 2, 1, "\x7f")};
  for (const std::string& bad : damaged) {
    // The size tells the variants apart in a failure message.
    SCOPED_TRACE(bad.size());
    TScriptRunner runner(CreateVmScriptEngine(library, RealSystemApi().memory));
    try {
      runner.LoadScript(bad, "");
      FAIL() << "loaded";
    } catch (const ESetupError& e) {
      EXPECT_STRNE(e.what(), "");
    }
    // After a failed load the runner can still be asked, and it knows no routine of the script.
    EXPECT_FALSE(runner.FunctionExists("NextButtonClick"));
  }
}

TEST_F(VmScriptEngine, TheDebuggerFollowsLinesAndReadsVariables) {
  auto runner = Load(kEvents, true);
  std::vector<int32_t> lines;
  // Parameters are readable only for the procedure that runs: one number
  // among all gives the value.
  auto parameters = [&] {
    std::vector<std::string> found;
    for (int32_t procedure = 0; procedure < 10; ++procedure) {
      // Asks for the first parameter of the procedure with this number. An empty text means that
      // nothing can be read there.
      std::string text = runner->EvaluateVariable(2, procedure, 0, "");
      if (!text.empty()) found.push_back(text);
    }
    return found;
  };
  std::vector<std::string> whileRunning;
  runner->OnDebugIntermediate = [&](int32_t line) {
    lines.push_back(line);
    // The parameters are sampled while the script is inside the handler; after the first find they
    // are not read again.
    if (whileRunning.empty()) whileRunning = parameters();
    return TDebugAnswer{};
  };
  EXPECT_TRUE(CallNextButtonClick(runner.get(), 3));
  ASSERT_FALSE(lines.empty());
  EXPECT_GE(lines.front(), 10);
  EXPECT_LE(lines.back(), 14);
  EXPECT_EQ(whileRunning, std::vector<std::string>{"CurPageID = 3"});
  // The call has returned, so its parameter is gone, while the global variable checked below can
  // still be read.
  EXPECT_TRUE(parameters().empty());
  EXPECT_EQ(runner->EvaluateVariable(0, 0, 0, ""), "Pages = 1");
}

#ifdef _WIN32
// The test DLL already lies in the build folder, so files are reported as present and extraction
// does nothing.
class Temporary : public TTemporaryFiles {
 public:
  std::string TemporaryFolder() override { return BuildDir() + "\\tests\\setup\\script\\"; }
  bool FileExists(const std::string&) override { return true; }
  void ExtractTemporaryFile(const std::string&) override {}
};

// Returns text unchanged, since the import names in these scripts contain no constants.
class NoConstants : public TScriptConstants {
 public:
  std::string ExpandConstant(const std::string& text) override { return text; }
  std::string EvaluateForDebugger(const std::string& text) override { return text; }
};

// ForUninstall names the same exported function as AddInts, so its failure comes from the
// "uninstall:" prefix and not from the function. NotExported is marked delayload so that its
// missing function does not already stop the load.
const char kImports[] = R"(
function AddInts(A, B: Integer): Integer; external 'AddInts@files:scripttest.dll stdcall';
function Sum10(A, B, C, D, E, F, G, H, I, J: Integer): Integer; external 'Sum10@files:scripttest.dll stdcall';
function MulInt64(A: Int64; B: Integer): Int64; external 'MulInt64@files:scripttest.dll stdcall';
// Script floats reach DLLs as C doubles.
function HalfOf(X: Extended): Extended; external 'HalfOf@files:scripttest.dll stdcall';
function TextLength(const S: String): Integer; external 'TextLength@files:scripttest.dll stdcall';
function Greeting(): String; external 'Greeting@files:scripttest.dll stdcall';
procedure StoreTwice(var Target: Integer; Value: Integer); external 'StoreTwice@files:scripttest.dll stdcall';
function SubtractCdecl(A, B: Integer): Integer; external 'SubtractCdecl@files:scripttest.dll cdecl';
function ForUninstall(A, B: Integer): Integer; external 'AddInts@uninstall:scripttest.dll stdcall';
function NotExported(): Integer; external 'NoSuchFunction@files:scripttest.dll stdcall delayload';

function Run(): String;
var V: Integer;
begin
  StoreTwice(V, 21);
  Result := IntToStr(AddInts(2, 3)) + ' ' + IntToStr(Sum10(1, 1, 1, 1, 1, 1, 1, 1, 1, 1)) + ' ' +
    Int64ToStr(MulInt64(4000000000, 3)) + ' ' + FloatToStr(HalfOf(5)) + ' ' +
    IntToStr(TextLength('four')) + ' ' + Greeting() + ' ' + IntToStr(V) + ' ' + IntToStr(SubtractCdecl(10, 3));
end;

procedure CallForUninstall();
begin
  ForUninstall(1, 2);
end;

procedure CallNotExported();
begin
  NotExported();
end;
)";

TEST_F(VmScriptEngine, ExternalRoutinesCallTheDll) {
  Temporary files;
  NoConstants constants;
  TDllImportContext context{false, &constants, &files};
  TScriptRunner runner(CreateVmScriptEngine(library, RealSystemApi().memory));
  std::vector<std::string> imports;
  // Has to be set before LoadScript, because the imports are reported while the script loads.
  runner.OnDllImport = [&](std::string& name, bool& lazily) {
    // Records the name before RewriteDllImport changes it in place.
    imports.push_back(name);
    RewriteDllImport(context, name, lazily);
  };
  runner.LoadScript(Compile(kImports), "");
  EXPECT_EQ(imports.size(), 10u);
  // Sum10 weights its arguments 1 to 10, so ones add up to 55 when each arrives. 4000000000 * 3
  // needs more than 32 bits, 42 is 2 * 21 stored through the var parameter, and 7 is 10 - 3 over
  // cdecl.
  EXPECT_EQ(runner.RunStringFunction("Run", {}, true, ""), "5 55 12000000000 2.5 4 hello from the DLL 42 7");
  // An uninstall-only DLL is not there during installation; a function the
  // DLL lacks fails on its first call when loaded lazily.
  EXPECT_THROW(runner.RunProcedure("CallForUninstall", {}, true), ESetupError);
  try {
    runner.RunProcedure("CallNotExported", {}, true);
    FAIL() << "called";
  } catch (const ESetupError& e) {
    // The message has to name the function that could not be found.
    EXPECT_NE(std::string(e.what()).find("NoSuchFunction"), std::string::npos) << e.what();
  }
}

TEST_F(VmScriptEngine, AMissingDllFailsTheLoadUnlessLazy) {
  TScriptRunner runner(CreateVmScriptEngine(library, RealSystemApi().memory));
  EXPECT_THROW(runner.LoadScript(Compile("function F(): Integer; external 'F@nosuchlibrary.dll stdcall';\n"), ""),
               ESetupError);
  TScriptRunner lazy(CreateVmScriptEngine(library, RealSystemApi().memory));
  // With delayload the same missing DLL lets the load succeed, and the error moves to the first
  // call.
  lazy.LoadScript(Compile("function F(): Integer; external 'F@nosuchlibrary.dll stdcall delayload';\n"
                          "procedure G(); begin F(); end;\n"),
                  "");
  EXPECT_THROW(lazy.RunProcedure("G", {}, true), ESetupError);
}
#endif

}  // namespace
