// setuptool script check FILE: compiles a script and lists its errors as
// FILE:LINE:COL: message.
// setuptool script compile FILE OUT [--debug]: writes the byte code, with
// source positions and variable names when asked.
// setuptool script run FILE [--call NAME]: compiles it and calls the routine
// NAME (Main by default) with the system functions and Log(S), which prints S
// as a line; an uncaught script exception prints its message and position.
// A program written the classic way, with a main block and no Main, runs as
// it loads.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/system_functions.h"
#include "tools/setuptool/setuptool_commands.h"

namespace {

// A script is compiled from its whole text, so it is read whole.
std::string readSource(const std::string& fileName) {
  TFile file(RealSystemFiles(), fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const uint64_t size = file.Size();
  if (size > 0x7FFFFFF) throw ESetupError(fileName + ": too large for a script");
  std::string bytes(static_cast<size_t>(size), '\0');
  file.ReadBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

void addToolRoutines(HostLibrary& library) {
  AddSystemFunctions(library);
  library.AddProcedure("procedure Log(const S: String);", [](HostCall& call) {
    const std::string line = call.String(0);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  library.AddFunction("function GetExceptionMessage: String;",
                      [](HostCall& call) { call.SetResultString(call.CurrentExceptionMessage()); });
}

// Compiles FILE; prints the diagnostics and returns false when it fails.
bool compile(const std::string& fileName, const HostLibrary& library, bool debugInfo, std::vector<uint8_t>& code) {
  std::string source;
  try {
    source = readSource(fileName);
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "setuptool: %s: %s\n", fileName.c_str(), e.what());
    return false;
  }
  ScriptCompileResult result = CompileScript(source, library, {.debugInfo = debugInfo});
  for (const ScriptDiagnostic& d : result.diagnostics) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", fileName.c_str(), d.line, d.column, d.message.c_str());
  }
  if (!result.ok) {
    if (result.diagnostics.empty()) std::fprintf(stderr, "%s: the script does not compile\n", fileName.c_str());
    return false;
  }
  code = std::move(result.code);
  return true;
}

int check(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError(kScriptCommand);
  HostLibrary library;
  addToolRoutines(library);
  std::vector<uint8_t> code;
  return compile(args[1], library, false, code) ? kExitOk : kExitFailed;
}

int compileToFile(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool debugInfo = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--debug") debugInfo = true;
    else if (!args[i].empty() && args[i][0] != '-') files.push_back(args[i]);
    else return UsageError(kScriptCommand);
  }
  if (files.size() != 2) return UsageError(kScriptCommand);
  HostLibrary library;
  addToolRoutines(library);
  std::vector<uint8_t> code;
  if (!compile(files[0], library, debugInfo, code)) return kExitFailed;
  try {
    TFile out(RealSystemFiles(), files[1], FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::None);
    out.WriteBuffer(code.data(), static_cast<uint32_t>(code.size()));
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "setuptool: %s: %s\n", files[1].c_str(), e.what());
    return kExitFailed;
  }
  return kExitOk;
}

int run(const std::vector<std::string>& args) {
  std::string fileName, routine = "Main";
  bool routineNamed = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--call" && i + 1 < args.size()) {
      routine = args[++i];
      routineNamed = true;
    } else if (fileName.empty() && !args[i].empty() && args[i][0] != '-') {
      fileName = args[i];
    } else {
      return UsageError(kScriptCommand);
    }
  }
  if (fileName.empty()) return UsageError(kScriptCommand);
  HostLibrary library;
  addToolRoutines(library);
  std::vector<uint8_t> code;
  if (!compile(fileName, library, true, code)) return kExitFailed;
  try {
    ScriptVm vm(code, library, RealSystemApi().memory);
    // The main block has run by now, as part of the load.
    if (!routineNamed && !vm.FunctionExists(routine)) return kExitOk;
    if (!vm.FunctionExists(routine)) {
      std::fprintf(stderr, "setuptool: %s: no procedure or function named %s\n", fileName.c_str(), routine.c_str());
      return kExitFailed;
    }
    std::vector<ScriptArg> none;
    vm.Call(routine, none);
  } catch (const ScriptException& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d:%d: runtime error: %s: %s\n", fileName.c_str(), e.Line(), e.Column(),
                 e.ClassName().c_str(), e.what());
    return kExitFailed;
  } catch (const std::exception& e) {
    // The loader's refusal, or a routine that wants arguments.
    std::fflush(stdout);
    std::fprintf(stderr, "setuptool: %s: %s\n", fileName.c_str(), e.what());
    return kExitFailed;
  }
  return kExitOk;
}

int runScript(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError(kScriptCommand);
  if (args[0] == "check") return check(args);
  if (args[0] == "compile") return compileToFile(args);
  if (args[0] == "run") return run(args);
  return UsageError(kScriptCommand);
}

}  // namespace

const SetuptoolCommand kScriptCommand = {
    "script",
    "script check FILE\nscript compile FILE OUT [--debug]\nscript run FILE [--call NAME]",
    runScript,
};
