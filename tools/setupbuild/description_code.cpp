// Compiling the [Code] section and listing what it exports.
#include "tools/setupbuild/description_code.h"

#include "setup/foundation/path_text.h"
#include "setup/script/engine_script_library.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"

const TScriptRoutine* TCompiledCode::Find(const std::string& name) const {
  for (const TScriptRoutine& routine : routines) {
    if (SameTextAscii(routine.name, name)) return &routine;
  }
  return nullptr;
}

TCompiledCode CompileDescriptionCode(const std::vector<TDescriptionLine>& code, TDiagnostics& diagnostics) {
  TCompiledCode compiled;
  std::string source;
  for (const TDescriptionLine& line : code) {
    source += line.text;
    source += '\n';
    if (line.text.find_first_not_of(" \t") != std::string::npos) compiled.present = true;
  }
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
    if (result.diagnostics.empty()) diagnostics.Error(code.front().pos, "the [Code] section does not compile");
    return compiled;
  }
  compiled.bytes.assign(result.code.begin(), result.code.end());
  const Program program = LoadProgram(result.code, library, nullptr);
  for (const Procedure& proc : program.procs) {
    if (!proc.exported) continue;
    compiled.routines.push_back({proc.name, proc.isFunction, proc.resultType, proc.paramTypes, proc.paramModes});
  }
  return compiled;
}
