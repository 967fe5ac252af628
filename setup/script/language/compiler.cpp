// Compiler entry point.
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"

ScriptCompileResult CompileScript(std::string_view, const HostLibrary&, const ScriptCompileOptions&) {
  ScriptCompileResult r;
  r.diagnostics.push_back({1, 1, "not supported yet: compiling"});
  return r;
}

void HostLibrary::Check() const {}
