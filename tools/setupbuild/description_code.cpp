// Compiling the [Code] section and listing what it exports.
#include "tools/setupbuild/description_code.h"

#include <cctype>
#include <cstring>

#include "setup/foundation/path_text.h"
#include "setup/script/engine_script_library.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"

namespace {

// The events the engine calls by name, as it calls them: a routine of one of
// these names that takes other parameters or gives another result would
// fail only when the setup runs.
struct TEventParam {
  VType type;
  bool var;
};
// The declaration is only shown in the error message, while fits compares the other fields. The
// two must be kept in step by hand, or the advice given would itself be refused.
struct TEventSignature {
  const char* name;
  const char* declaration;
  bool isFunction;
  VType result;
  std::vector<TEventParam> params;
};

const TEventParam kInteger{VType::Integer, false};
const TEventParam kString{VType::String, false};
const TEventParam kVarBoolean{VType::Boolean, true};

const std::vector<TEventSignature>& events() {
  // Built on the first call and kept until the program ends. An entry does not make the event
  // required: CompileDescriptionCode passes over those the code does not export. The eight strings
  // of UpdateReadyMemo match the eight names in its declaration.
  static const std::vector<TEventSignature> all = {
      {"InitializeSetup", "function InitializeSetup: Boolean;", true, VType::Boolean, {}},
      {"CheckPassword", "function CheckPassword(Password: String): Boolean;", true, VType::Boolean, {kString}},
      {"InitializeWizard", "procedure InitializeWizard;", false, VType::Void, {}},
      {"CurPageChanged", "procedure CurPageChanged(CurPageID: Integer);", false, VType::Void, {kInteger}},
      {"ShouldSkipPage", "function ShouldSkipPage(PageID: Integer): Boolean;", true, VType::Boolean, {kInteger}},
      {"NextButtonClick", "function NextButtonClick(CurPageID: Integer): Boolean;", true, VType::Boolean,
       {kInteger}},
      {"BackButtonClick", "function BackButtonClick(CurPageID: Integer): Boolean;", true, VType::Boolean,
       {kInteger}},
      {"CancelButtonClick", "procedure CancelButtonClick(CurPageID: Integer; var Cancel, Confirm: Boolean);", false,
       VType::Void, {kInteger, kVarBoolean, kVarBoolean}},
      {"UpdateReadyMemo",
       "function UpdateReadyMemo(Space, NewLine, MemoUserInfoInfo, MemoDirInfo, MemoTypeInfo, MemoComponentsInfo, "
       "MemoGroupInfo, MemoTasksInfo: String): String;",
       true, VType::String, std::vector<TEventParam>(8, kString)},
      {"CurStepChanged", "procedure CurStepChanged(CurStep: Integer);", false, VType::Void, {kInteger}},
      {"RegisterPreviousData", "procedure RegisterPreviousData(PreviousDataKey: Integer);", false, VType::Void,
       {kInteger}},
      {"NeedRestart", "function NeedRestart: Boolean;", true, VType::Boolean, {}},
      {"GetCustomSetupExitCode", "function GetCustomSetupExitCode: Integer;", true, VType::Integer, {}},
      {"DeinitializeSetup", "procedure DeinitializeSetup;", false, VType::Void, {}},
      {"InitializeUninstall", "function InitializeUninstall: Boolean;", true, VType::Boolean, {}},
      {"CurUninstallStepChanged", "procedure CurUninstallStepChanged(CurUninstallStep: Integer);", false,
       VType::Void, {kInteger}},
      {"UninstallNeedRestart", "function UninstallNeedRestart: Boolean;", true, VType::Boolean, {}},
      {"DeinitializeUninstall", "procedure DeinitializeUninstall;", false, VType::Void, {}},
  };
  return all;
}

// Types must be identical here, unlike in the Check calls, where any integer type will do:
// CurPageChanged with a Word parameter is refused. The counts are compared before the loop, which
// indexes both lists. CancelButtonClick declared without var fails at i = 1, since its second
// parameter must be writable.
bool fits(const TEventSignature& event, const TScriptRoutine& routine) {
  if (event.isFunction != routine.isFunction || (event.isFunction && event.result != routine.result)) return false;
  if (routine.params.size() != event.params.size()) return false;
  for (size_t i = 0; i < event.params.size(); i++) {
    const bool var = i < routine.modes.size() && routine.modes[i] == ParamMode::Var;
    if (routine.params[i] != event.params[i].type || var != event.params[i].var) return false;
  }
  return true;
}

// The line that declares the routine: "procedure NAME" or "function NAME"
// at a line's start, as code is written; the first code line otherwise.
TSourcePos declarationPos(const std::vector<TDescriptionLine>& code, const std::string& name) {
  // Works on lowered text, so keyword and name match in any case. For "  function NeedRestart:
  // Boolean;" first is 2 and the name is found at 11, and the position returned is that of the
  // keyword, two columns in.
  for (const TDescriptionLine& line : code) {
    const std::string lower = AsciiLowerCase(line.text);
    const size_t first = lower.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    for (const char* keyword : {"procedure ", "function "}) {
      if (lower.compare(first, std::strlen(keyword), keyword) != 0) continue;
      const size_t at = lower.find_first_not_of(" \t", first + std::strlen(keyword));
      const std::string lowerName = AsciiLowerCase(name);
      if (at != std::string::npos && lower.compare(at, lowerName.size(), lowerName) == 0 &&
          (at + lowerName.size() == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[at + lowerName.size()])))) {
        return Advanced(line.pos, first);
      }
    }
  }
  // Needs at least one line in code, which holds for a caller that has found a compiled routine.
  return code.front().pos;
}

}  // namespace

// The first match wins, compared without regard to case. The pointer leads into routines, so it is
// good only while that vector is neither changed nor destroyed; null means no exported routine has
// the name.
const TScriptRoutine* TCompiledCode::Find(const std::string& name) const {
  for (const TScriptRoutine& routine : routines) {
    if (SameTextAscii(routine.name, name)) return &routine;
  }
  return nullptr;
}

// Joins the lines, compiles them, then loads the result again to learn what it exports. Problems
// go to diagnostics and never to the return value, so the caller has to look there to know whether
// the compilation succeeded.
TCompiledCode CompileDescriptionCode(const std::vector<TDescriptionLine>& code, TDiagnostics& diagnostics) {
  TCompiledCode compiled;
  std::string source;
  for (const TDescriptionLine& line : code) {
    // Each description line becomes exactly one source line, blank ones included. The mapping of
    // compiler line numbers back to code depends on this.
    source += line.text;
    source += '\n';
    if (line.text.find_first_not_of(" \t") != std::string::npos) compiled.present = true;
  }
  // A section of blank lines counts as no code, so it is not compiled and yields no error.
  if (!compiled.present) return compiled;
  HostLibrary library;
  AddEngineScriptLibrary(library);
  const ScriptCompileResult result = CompileScript(source, library);
  for (const ScriptDiagnostic& d : result.diagnostics) {
    if (d.line >= 1 && size_t(d.line) <= code.size()) {
      diagnostics.Error(Advanced(code[size_t(d.line) - 1].pos, size_t(d.column > 0 ? d.column - 1 : 0)), d.message);
    } else if (!code.empty()) {
      // Past the last line: the code ends too early.
      TSourcePos end = code.back().pos;
      end.column = int(code.back().text.size()) + 1;
      diagnostics.Error(end, d.message);
    }
  }
  if (!result.ok) {
    // A failure without any message must still leave an error, or the build would carry on with no
    // compiled code. Taking the first line is valid because present is set only when there is one.
    if (result.diagnostics.empty()) diagnostics.Error(code.front().pos, "the [Code] section does not compile");
    // At this point present is true while bytes and routines are empty, so later checks of calls
    // say that the routine is not found, not that there is no [Code].
    return compiled;
  }
  compiled.bytes.assign(result.code.begin(), result.code.end());
  // The list of routines is read from the compiled bytes, with the same library they were compiled
  // against, so it reflects what the engine will load.
  const Program program = LoadProgram(result.code, library, nullptr);
  for (const Procedure& proc : program.procs) {
    if (!proc.exported) continue;
    // The values are matched to the fields of TScriptRoutine by position, so their order here must
    // follow the struct.
    compiled.routines.push_back({proc.name, proc.isFunction, proc.resultType, proc.paramTypes, proc.paramModes});
  }
  for (const TEventSignature& event : events()) {
    const TScriptRoutine* routine = compiled.Find(event.name);
    if (routine && !fits(event, *routine)) {
      diagnostics.Error(declarationPos(code, event.name), std::string("the engine calls '") + event.name +
                                                              "' as an event; declare it '" + event.declaration + "'");
    }
  }
  return compiled;
}
