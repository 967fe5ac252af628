// Script benchmark: the same small programs (recursive fib, string building,
// an array sort, a loop of host calls) in our VM and in lua5.4, side by side
// in one run, best of several runs each, with the time ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/system_functions.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kAim = 1.5;  // our time over Lua's

struct Program {
  const char* name;
  const char* what;  // what each side does, for the reader of the numbers
};

const Program kPrograms[] = {
    {"fib", "recursive Fib(32); both sides plain script calls"},
    {"strings", "200000 appends, a scan by index, 20000 Copy+Pos; Lua builds through table.concat"},
    {"sort", "quicksort of 200000 integers written in each language (not Lua's C table.sort)"},
    {"hostcalls", "4000000 calls: ours a C++ host routine HostLength, Lua the C function string.len"},
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Timing {
  double seconds = 1e300;
  long long result = 0;
};

Timing runOurs(const fs::path& source, const HostLibrary& library) {
  const ScriptCompileResult compiled = CompileScript(readFile(source), library);
  if (!compiled.ok) {
    std::string text = source.string() + " does not compile:";
    for (const auto& d : compiled.diagnostics) {
      text += " " + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
    }
    throw std::runtime_error(text);
  }
  ScriptVm vm(compiled.code, library);
  Timing best;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<ScriptArg> none;
    const auto start = std::chrono::steady_clock::now();
    const ScriptResult result = vm.Call("Run", none);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.seconds = std::min(best.seconds, seconds);
    best.result = result.integer;
  }
  return best;
}

// Each Lua run times its own work with os.clock, so process start and
// parsing stay out of the figure as compiling stays out of ours.
Timing runLua(const fs::path& source) {
  Timing best;
  for (int run = 0; run < kRuns; ++run) {
    const std::string command = "lua5.4 '" + source.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start lua5.4");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    long long result = 0;
    double seconds = 0;
    if (!read || status != 0 || std::sscanf(line, "result %lld time %lf", &result, &seconds) != 2) {
      throw std::runtime_error("lua5.4 " + source.string() + " failed: " + line);
    }
    best.seconds = std::min(best.seconds, seconds);
    best.result = result;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The scratch folder is accepted for the common bench command line; these
  // programs need no files of their own.
  if (argc > 2) {
    std::fprintf(stderr, "usage: script_bench [SCRATCH-FOLDER]\n");
    return 2;
  }
  const fs::path scripts = ZELK_BENCH_SCRIPTS;
  HostLibrary library;
  AddSystemFunctions(library);
  library.AddFunction("function HostLength(const S: String): Integer;",
                      [](HostCall& call) { call.SetResultInteger(int64_t(call.String(0).size())); });

  std::printf("Script VM against lua5.4, best of %d runs each (compile and process start not timed)\n\n", kRuns);
  std::printf("%-10s %10s %10s %8s  %s\n", "program", "ours s", "lua s", "ratio", "what runs");
  bool allOk = true;
  double product = 1;
  int counted = 0;
  for (const Program& p : kPrograms) {
    try {
      const Timing ours = runOurs(scripts / (std::string(p.name) + ".pas"), library);
      const Timing lua = runLua(scripts / (std::string(p.name) + ".lua"));
      const double ratio = ours.seconds / lua.seconds;
      const bool same = ours.result == lua.result;
      std::printf("%-10s %10.4f %10.4f %7.2fx  %s%s\n", p.name, ours.seconds, lua.seconds, ratio, p.what,
                  same ? "" : "  RESULTS DIFFER");
      if (!same) {
        std::printf("%-10s results: ours %lld, lua %lld\n", "", ours.result, lua.result);
        allOk = false;
      }
      product *= ratio;
      ++counted;
    } catch (const std::exception& e) {
      std::printf("%-10s failed: %s\n", p.name, e.what());
      allOk = false;
    }
  }
  if (counted > 0) {
    const double geomean = std::pow(product, 1.0 / counted);
    std::printf("\ngeometric mean ratio %.2fx (aim: within %.1fx of Lua)\n", geomean, kAim);
  }
  return allOk ? 0 : 1;
}
