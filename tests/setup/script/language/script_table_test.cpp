// The script table: every scripts/*.pas is compiled and run through the
// public compiler and VM, natively and under Wine, and must give what its
// opening comment states - output lines ("| text"), a compile error or a
// runtime error at a line and column, the exception class, the routine to
// call with its arguments and result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "setup/foundation/path_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/text_reader.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/system_functions.h"
#include "tests/common/test_paths.h"

namespace fs = std::filesystem;

namespace {

// The scripts sit beside this source file.
fs::path scriptsFolder() { return fs::path(SourceDir()) / "tests" / "setup" / "script" / "language" / "scripts"; }

// readExpectation fills this from a script's opening comment. With no "call" line the script's
// Main runs without arguments. Compile and runtime errors share line, column and message, so a
// script can state one position only.
struct Expectation {
  std::vector<std::string> output;
  bool compileError = false;
  bool runtimeError = false;
  int line = 0, column = 0;
  std::string message;    // a part of the error's message, compared ignoring case
  std::string className;  // of the runtime error, when given
  std::string call = "Main";
  std::vector<ScriptArg> args;
  bool checkResult = false;
  std::string result;  // as text: a number, True/False or the string
  std::vector<std::string> problems;  // lines of the comment that did not parse
};

// The casts matter: isspace is undefined for negative values, which the bytes of UTF-8 text become
// where char is signed. A string of nothing but blanks comes back empty.
std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

std::string lower(const std::string& s) { return AsciiLowerCase(s); }

// compare clips its range to the length of s, so a line shorter than the prefix gives false
// instead of throwing.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "L:C: text"
bool parsePosition(const std::string& rest, Expectation& e) {
  std::istringstream in(rest);
  char colon1 = 0, colon2 = 0;
  if (!(in >> e.line >> colon1 >> e.column >> colon2) || colon1 != ':' || colon2 != ':') return false;
  std::string text;
  std::getline(in, text);
  // With nothing after the second colon the message is empty, and since an empty text is found in
  // every message, only the position is then checked.
  e.message = trim(text);
  return true;
}

// "Name(1, 'text', True) = result"
bool parseCall(const std::string& rest, Expectation& e) {
  std::string spec = rest;
  // The last " = " splits off the result, so in "F('a = b') = 3" the one inside the argument stays
  // with the call.
  const size_t equals = spec.rfind(" = ");
  if (equals != std::string::npos) {
    e.checkResult = true;
    e.result = trim(spec.substr(equals + 3));
    // The quotes let a script state an empty result or one with blanks at its ends, which trim
    // would otherwise remove. The size test keeps a lone quote from counting as both ends.
    if (e.result.size() >= 2 && e.result.front() == '\'' && e.result.back() == '\'') {
      e.result = e.result.substr(1, e.result.size() - 2);
    }
    spec = trim(spec.substr(0, equals));
  }
  const size_t open = spec.find('(');
  // When there is no parenthesis, open is npos and substr takes the whole text as the name.
  e.call = trim(spec.substr(0, open));
  if (open == std::string::npos) return !e.call.empty();
  // From here spec holds at least the "(", so back() is valid. This check also makes sure that the
  // length computed next cannot go below zero.
  if (spec.back() != ')') return false;
  // Takes what lies between the parentheses: "Add(1, 2)" has size 9 and open 3, so 4 characters,
  // "1, 2", are taken. "Main()" gives an empty list and no arguments.
  const std::string list = spec.substr(open + 1, spec.size() - open - 2);
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == ' ') ++i;
    if (i >= list.size()) break;
    if (list[i] == '\'') {
      // The text ends at the very next quote. A doubled quote is no escape: after 'it' in 'it''s'
      // the comma check below finds a quote and refuses the line.
      const size_t close = list.find('\'', i + 1);
      if (close == std::string::npos) return false;
      e.args.push_back(ScriptArg::Str(list.substr(i + 1, close - i - 1)));
      i = close + 1;
    } else {
      // For the last argument find returns npos, which min turns into the end of the list.
      const size_t comma = std::min(list.find(',', i), list.size());
      const std::string word = trim(list.substr(i, comma - i));
      if (lower(word) == "true" || lower(word) == "false") e.args.push_back(ScriptArg::Bool(lower(word) == "true"));
      else e.args.push_back(ScriptArg::Int(std::stoll(word)));
      i = comma;
    }
    while (i < list.size() && list[i] == ' ') ++i;
    if (i < list.size() && list[i] != ',') return false;
    // Steps over the comma. After the last argument this leaves i one past the size, which is why
    // the loops test with < and not with !=.
    ++i;
  }
  return true;
}

// A script may start with a UTF-8 byte order mark, as the compiler takes it.
Expectation readExpectation(const std::string& text) {
  const std::string source(SkipByteOrderMark(text));
  Expectation e;
  // A script without the comment is reported through problems, so the test fails with a reason
  // instead of running with nothing to compare.
  if (source.empty() || source[0] != '{') {
    e.problems.push_back("the script does not open with a { comment }");
    return e;
  }
  const size_t close = source.find('}');
  // The first } ends the comment, so no expectation line can contain one. The count close - 1
  // leaves out both braces, and text on the same line as the { is read too.
  std::istringstream lines(source.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = trim(raw);
    if (startsWith(line, "|")) {
      // Drops the bar and one blank, so further indentation counts as output. A bare "|" expects
      // an empty line. Blanks at the end of a line are already trimmed and cannot be stated here.
      e.output.push_back(line.size() > 2 ? line.substr(2) : "");
    } else if (startsWith(line, "compile error ")) {
      e.compileError = true;
      // 14 is the length of "compile error " and also of "runtime error " below; each number here
      // must change along with its prefix. Lines that match no prefix are ignored, which leaves
      // room for prose in the comment.
      if (!parsePosition(line.substr(14), e)) e.problems.push_back(line);
    } else if (startsWith(line, "runtime error ")) {
      e.runtimeError = true;
      if (!parsePosition(line.substr(14), e)) e.problems.push_back(line);
    } else if (startsWith(line, "exception ")) {
      e.className = trim(line.substr(10));
    } else if (startsWith(line, "call ")) {
      if (!parseCall(line.substr(5), e)) e.problems.push_back(line);
    }
  }
  return e;
}

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception while gtest is still collecting the tests. The ScriptTableFolder test then reports
  // it.
  for (const auto& entry : fs::directory_iterator(scriptsFolder(), ec)) {
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified; sorting gives the tests the same order on every system.
  std::sort(names.begin(), names.end());
  return names;
}

// A host class with what the engine's controls have: a constructor,
// properties, a method and an event property the host calls back.
class TestButton : public ScriptObject {
 public:
  TestButton(const HostClass& cls, std::string caption) : ScriptObject(cls), caption(std::move(caption)) {}
  std::string caption;
  int clicks = 0;
  ScriptRoutine onClick;
};

// The unchecked cast holds because only members of TTestButton use it, and that class's
// constructor creates a TestButton.
TestButton& button(const HostCall& call) { return *static_cast<TestButton*>(call.Self()); }

// The host routines the table's scripts use besides the system functions.
struct TableHost {
  // The Log handler registered in this library keeps a pointer to its TableHost. A copied host
  // would still log into the first one, and the host must outlive each VM that runs with its
  // library.
  HostLibrary library;
  std::vector<std::string> log;

  TableHost() {
    AddSystemFunctions(library);
    library.AddProcedure("procedure Log(const S: String);", [this](HostCall& call) { log.push_back(call.String(0)); });
    library.AddFunction("function GetExceptionMessage: String;",
                        [](HostCall& call) { call.SetResultString(call.CurrentExceptionMessage()); });
    // Declarations come after those they name: TObject before TNotifyEvent and TTestButton, and
    // TNotifyEvent before the OnClick property.
    library.AddClass("TObject");
    library.AddType("type TNotifyEvent = procedure(Sender: TObject);");
    HostClass& cls = library.AddClass("TTestButton", "TObject");
    // The constructor's handler runs long after this function has returned, so it captures a
    // pointer by value. That relies on the library keeping the HostClass at its address.
    const HostClass* buttonClass = &cls;
    cls.AddConstructor("constructor Create(const ACaption: String);", [buttonClass](HostCall& call) {
      call.SetResultObject(new TestButton(*buttonClass, call.String(0)));
    });
    cls.AddProperty(
        "property Caption: String;", [](HostCall& call) { call.SetResultString(button(call).caption); },
        [](HostCall& call) { button(call).caption = call.String(0); });
    // No setter is given; the count changes only through Click.
    cls.AddProperty("property Clicks: Integer;", [](HostCall& call) { call.SetResultInteger(button(call).clicks); },
                    {});
    cls.AddProperty(
        "property OnClick: TNotifyEvent;", [](HostCall& call) { call.Result().SetRoutine(button(call).onClick); },
        [](HostCall& call) { button(call).onClick = call.Arg(0).AsRoutine(); });
    cls.AddMethod("procedure Click;", [](HostCall& call) {
      TestButton& b = button(call);
      // Counted before the handler is called, so an OnClick handler that reads Sender's Clicks
      // sees the current click included: 1 on the first.
      ++b.clicks;
      if (b.onClick) {
        std::vector<ScriptArg> args{ScriptArg::Obj(&b)};
        // Calls back into the VM that is still executing the script's own call of Click, so this
        // also exercises nested calls.
        call.Vm().Call(b.onClick, args);
      }
    });
  }
};

std::string diagnosticsText(const ScriptCompileResult& result) {
  std::string text;
  for (const auto& d : result.diagnostics) {
    text += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message + "\n";
  }
  return text;
}

// Expected "-5" reads the integer, "True" the boolean, and other text the string. runCode then
// compares exactly, so a boolean must be written "True" or "False" even though its form is
// recognised in any case.
std::string resultText(const ScriptResult& result, const std::string& expected) {
  // The expectation's own form says which field the routine fills.
  if (lower(expected) == "true" || lower(expected) == "false") return result.boolean() ? "True" : "False";
  if (!expected.empty() && (std::isdigit(static_cast<unsigned char>(expected[0])) || expected[0] == '-')) {
    return std::to_string(result.integer);
  }
  return result.string;
}

class ScriptTable : public testing::TestWithParam<std::string> {};

// One run of compiled code; the output and the exception, if any.
struct RunOutcome {
  std::vector<std::string> output;
  bool raised = false;
  std::string message, className;
  int line = 0, column = 0;
  // Stays true when no result is stated or when the call raises, so an exception is not reported a
  // second time as a wrong result.
  bool resultMatches = true;
  std::string resultSeen;
};

// Runs the stated call in a fresh VM. Only script exceptions become part of the outcome; any other
// exception leaves this function and fails the test.
RunOutcome runCode(TableHost& host, const std::vector<uint8_t>& code, const Expectation& e) {
  RunOutcome outcome;
  // The same host serves both runs of a script, so lines from the first must not count in the
  // second.
  host.log.clear();
  ScriptVm vm(code, host.library, RealSystemApi().memory);
  // Call gets its own copy, so both runs start from the same arguments.
  std::vector<ScriptArg> args = e.args;
  try {
    const ScriptResult result = vm.Call(e.call, args);
    if (e.checkResult) {
      outcome.resultSeen = resultText(result, e.result);
      outcome.resultMatches = outcome.resultSeen == e.result;
    }
  } catch (const ScriptException& x) {
    outcome.raised = true;
    outcome.message = x.Message();
    outcome.className = x.ClassName();
    outcome.line = x.Line();
    outcome.column = x.Column();
  }
  // Copied after the handler, so lines logged before an exception are kept and compared as well.
  outcome.output = host.log;
  return outcome;
}

TEST_P(ScriptTable, GivesTheStatedResult) {
  const fs::path file = scriptsFolder() / (GetParam() + ".pas");
  const std::string source = ReadWholeFile(file.string());
  ASSERT_FALSE(source.empty()) << file;
  const Expectation e = readExpectation(source);
  // The message is built only when the check fails, so problems[0] exists whenever it is read.
  ASSERT_TRUE(e.problems.empty()) << "unreadable expectation: " << e.problems[0];
  // Without this a script whose comment has a misspelt keyword would pass just by running. An
  // "exception" line or a "call" without a result is not enough by itself.
  ASSERT_TRUE(e.compileError || e.runtimeError || !e.output.empty() || e.checkResult)
      << "the script states nothing to check";

  TableHost host;
  // The positions of runtime errors come from the debug data, so the run that checks line and
  // column needs it.
  const ScriptCompileResult compiled = CompileScript(source, host.library, {.debugInfo = true});
  if (e.compileError) {
    ASSERT_FALSE(compiled.ok) << "compiled, but should fail at " << e.line << ":" << e.column;
    ASSERT_FALSE(compiled.diagnostics.empty());
    // Only the first diagnostic is compared; later ones may follow from it and are not part of the
    // expectation.
    const ScriptDiagnostic& d = compiled.diagnostics[0];
    EXPECT_EQ(d.line, e.line) << diagnosticsText(compiled);
    EXPECT_EQ(d.column, e.column) << diagnosticsText(compiled);
    EXPECT_NE(lower(d.message).find(lower(e.message)), std::string::npos)
        << "message \"" << d.message << "\" lacks \"" << e.message << "\"";
    EXPECT_TRUE(compiled.code.empty());
    return;
  }
  ASSERT_TRUE(compiled.ok) << diagnosticsText(compiled);

  const RunOutcome run = runCode(host, compiled.code, e);
  // Checked before the error branch, so a script that ends in a runtime error must still print its
  // stated lines first.
  EXPECT_EQ(run.output, e.output);
  EXPECT_TRUE(run.resultMatches) << "result " << run.resultSeen << ", expected " << e.result;
  if (e.runtimeError) {
    ASSERT_TRUE(run.raised) << "no exception, expected one at " << e.line << ":" << e.column;
    EXPECT_EQ(run.line, e.line) << run.message;
    EXPECT_EQ(run.column, e.column) << run.message;
    EXPECT_NE(lower(run.message).find(lower(e.message)), std::string::npos)
        << "message \"" << run.message << "\" lacks \"" << e.message << "\"";
    if (!e.className.empty()) {
      EXPECT_EQ(run.className, e.className);
    }
  } else {
    EXPECT_FALSE(run.raised) << "unexpected exception at " << run.line << ":" << run.column << ": " << run.message;
  }

  // Without debug data the program behaves the same; only the positions go.
  const ScriptCompileResult plain = CompileScript(source, host.library, {.debugInfo = false});
  ASSERT_TRUE(plain.ok) << diagnosticsText(plain);
  EXPECT_LE(plain.code.size(), compiled.code.size());
  const RunOutcome plainRun = runCode(host, plain.code, e);
  // Compared with the first run rather than with the expectation, so a difference here points at
  // the debug data alone.
  EXPECT_EQ(plainRun.output, run.output);
  EXPECT_EQ(plainRun.raised, run.raised);
  EXPECT_EQ(plainRun.message, run.message);
  EXPECT_EQ(plainRun.line, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTable, testing::ValuesIn(scriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "for-loop" becomes "for_loop". Two scripts whose names differ only in
                           // replaced characters would clash.
                           for (char& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Entry points are found by name whatever its case; a name the script lacks
// is refused before anything runs.
TEST(ScriptTableCalls, FindsEntryPointsByNameAndRefusesMissingOnes) {
  TableHost host;
  const std::string source = ReadWholeFile((scriptsFolder() / "hello.pas").string());
  const ScriptCompileResult compiled = CompileScript(source, host.library);
  ASSERT_TRUE(compiled.ok) << diagnosticsText(compiled);
  ScriptVm vm(compiled.code, host.library, RealSystemApi().memory);
  EXPECT_TRUE(vm.FunctionExists("main"));
  EXPECT_TRUE(vm.FunctionExists("MAIN"));
  EXPECT_FALSE(vm.FunctionExists("Greeting"));
  EXPECT_FALSE(vm.FunctionExists("NoSuchRoutine"));
  std::vector<ScriptArg> none;
  EXPECT_THROW(vm.Call("NoSuchRoutine", none), std::invalid_argument);
  // Shows that the refused call ran nothing, and makes the count below belong to the "mAiN" call
  // alone.
  EXPECT_TRUE(host.log.empty());
  vm.Call("mAiN", none);
  EXPECT_EQ(host.log.size(), 2u);
}

// The step limit that lets the engine's tests and fuzzers run untrusted code
// must end the call even when the script catches the exception it raises.
TEST(ScriptTableCalls, StepLimitEndsTheCallThroughTheScriptsOwnHandlers) {
  TableHost host;
  const char source[] =
      "procedure Main;\n"
      "var\n"
      "  I: Integer;\n"
      "begin\n"
      "  while True do\n"
      "    try\n"
      "      while True do I := I + 1;\n"
      "    except\n"
      "      I := 0;\n"
      "    end;\n"
      "end;\n";
  const ScriptCompileResult compiled = CompileScript(source, host.library, {.debugInfo = true});
  ASSERT_TRUE(compiled.ok) << diagnosticsText(compiled);
  ScriptVmHooks hooks;
  hooks.stepLimit = 1000;
  bool limitReached = false;
  int statementsAfter = 0;
  hooks.exception = [&limitReached](const std::string& message, const SourcePosition&) {
    // Must match the engine's text exactly: the flag arms the guard in the next hook.
    if (message == "Script step limit reached") limitReached = true;
  };
  // A VM that lets the handler go on would loop for ever: stop it here.
  hooks.sourcePosition = [&](const SourcePosition&, bool) {
    // Counts only after the limit was hit. The large allowance ends a runaway script, while the
    // checks below decide whether the test passes.
    if (limitReached && ++statementsAfter > 100000) throw std::runtime_error("handler went on");
    return DebugAction::Continue;
  };
  ScriptVm vm(compiled.code, host.library, RealSystemApi().memory, hooks);
  std::vector<ScriptArg> none;
  try {
    vm.Call("Main", none);
    ADD_FAILURE() << "the endless loop returned";
  } catch (const ScriptException& e) {
    // The hook's own exception comes back as a script exception.
    EXPECT_NE(e.Message(), "handler went on") << "the script caught the step limit and ran on without one";
    EXPECT_EQ(e.Message(), "Script step limit reached");
  }
  // Shows that the exception hook saw the limit too, and so that the guard above was armed.
  EXPECT_TRUE(limitReached);
}

// A missing folder must not pass as an empty table.
TEST(ScriptTableFolder, HoldsTheScripts) { EXPECT_GE(scriptNames().size(), 40u) << scriptsFolder(); }

}  // namespace
