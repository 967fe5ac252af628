// Compiling a script's source into byte code for the VM. Platform-free: the
// builder tool compiles, the engine only loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HostLibrary;

struct ScriptDiagnostic {
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  std::string message;
};

struct ScriptCompileOptions {
  bool debugInfo = false;  // source positions and variable names in the byte code
};

struct ScriptCompileResult {
  bool ok = false;
  std::vector<uint8_t> code;  // empty unless ok
  std::vector<ScriptDiagnostic> diagnostics;
};

// Never throws for bad source; a bad host library declaration is reported as
// a diagnostic at line 0. A leading UTF-8 byte order mark is no part of the
// source.
ScriptCompileResult CompileScript(std::string_view source, const HostLibrary& library,
                                  const ScriptCompileOptions& options = {});
