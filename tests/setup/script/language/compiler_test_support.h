// A small host for the compiler and VM tests: Log collects lines, and a few
// conversions, so the tests need nothing from the system function library.
#pragma once

#include <cstdio>
#include <string>

#include "setup/foundation/real_system_api.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"

struct TestHost {
  HostLibrary lib;
  std::string log;

  TestHost() {
    lib.AddProcedure("procedure Log(const S: String);", [this](HostCall& c) { log += c.String(0) + "\n"; });
    lib.AddFunction("function IntToStr(I: Int64): String;",
                    [](HostCall& c) { c.SetResultString(std::to_string(c.Int64(0))); });
    lib.AddFunction("function FloatToStr(E: Extended): String;", [](HostCall& c) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g", c.Extended(0));
      c.SetResultString(buf);
    });
  }

  // Compiles and calls `entry`; returns the log, then "error: ..." for a
  // compile error or an uncaught exception with its position.
  std::string Run(const std::string& source, const std::string& entry = "Main", bool debug = true) {
    log.clear();
    ScriptCompileOptions options;
    options.debugInfo = debug;
    ScriptCompileResult r = CompileScript(source, lib, options);
    if (!r.ok) {
      const ScriptDiagnostic& d = r.diagnostics.at(0);
      return "compile error " + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
    }
    try {
      ScriptVm vm(r.code, lib, RealSystemApi().memory);
      vm.Call(entry, {});
    } catch (ScriptException& e) {
      return log + "error at " + std::to_string(e.Line()) + ":" + std::to_string(e.Column()) + ": " + e.Message();
    }
    return log;
  }
};
