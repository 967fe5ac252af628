// The differential test: random programs run through our compiler and VM and
// through Free Pascal, and the two must print the same lines.
//   script_differential [--count N] [--seed S] [--work DIR]
//     checks N programs (300) from seed S (1): programs S, S+1, ...
//   script_differential --seconds T [--seed S] [--work DIR]
//     keeps checking from seed S (default: from the clock) until T seconds
//     have passed.
// Free Pascal compiles a batch of programs at once, each as a unit of its
// own, so one compiler start serves many programs and they stay independent.
// A mismatch prints the program's seed, its text and the first differing
// line, and keeps the program as DIR/mismatch-SEED.pas. Without Free Pascal
// the test fails: a check that silently does nothing is worse than none.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "setup/foundation/real_system_api.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/system_functions.h"
#include "tests/setup/script/language/differential/program_generator.h"

namespace fs = std::filesystem;

namespace {

const char kShimFolder[] = ZELK_DIFFERENTIAL_SHIM_FOLDER;
const char kEndMarker[] = "#end";

struct Options {
  int count = 300;
  uint64_t seed = 1;
  bool seedGiven = false;
  int seconds = 0;
  int batch = 100;
  fs::path work = "differential-work";
};

std::string Quote(const fs::path& p) {
  std::string s = "'";
  for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Our side: the library a script gets, as the shim unit gives it to Free
// Pascal.
class OurSide {
 public:
  OurSide() {
    AddSystemFunctions(library_);
    library_.AddProcedure("procedure Log(const S: String);", [this](HostCall& c) { lines_.push_back(c.String(0)); });
    library_.AddType("type TIntArray = array of Integer; TStrArray = array of String;");
  }

  std::vector<std::string> Run(const std::string& source) {
    lines_.clear();
    ScriptCompileResult r = CompileScript(source, library_);
    if (!r.ok) {
      const ScriptDiagnostic& d = r.diagnostics.at(0);
      lines_.push_back("compile error " + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message);
      return lines_;
    }
    try {
      ScriptVmHooks hooks;
      hooks.stepLimit = 20'000'000;  // the programs end far sooner; a hang is a fault
      ScriptVm vm(r.code, library_, RealSystemApi().memory, hooks);
      vm.Call("Main", {});
    } catch (const ScriptException& e) {
      lines_.push_back("uncaught: " + e.Message());
    } catch (const std::exception& e) {
      lines_.push_back("load error: " + std::string(e.what()));
    }
    return lines_;
  }

 private:
  HostLibrary library_;
  std::vector<std::string> lines_;
};

bool FreePascalPresent() { return std::system("fpc -iV >/dev/null 2>&1") == 0; }

struct Batch {
  std::vector<uint64_t> seeds;
  std::vector<std::string> sources;
};

// Runs the batch through Free Pascal; false when it could not compile it.
bool RunFreePascal(const Batch& batch, const fs::path& work, std::vector<std::vector<std::string>>& outputs,
                   std::string& problem) {
  fs::remove_all(work / "units");
  fs::create_directories(work / "units");
  std::string uses, calls;
  for (size_t i = 0; i < batch.sources.size(); ++i) {
    std::string unit = "zp" + std::to_string(i);
    WriteFile(work / (unit + ".pas"), "unit " + unit + ";\n{$mode delphi}\ninterface\nprocedure Main;\n"
                                          "implementation\nuses SysUtils, zelkshim;\n" +
                                          batch.sources[i] + "end.\n");
    uses += ", " + unit;
    calls += "  try " + unit + ".Main; except on E: Exception do Log('uncaught: ' + E.Message); end;\n  Log('" +
             kEndMarker + "');\n";
  }
  WriteFile(work / "zrun.pas", "program zrun;\n{$mode delphi}\nuses SysUtils, zelkshim" + uses + ";\nbegin\n" + calls +
                                   "end.\n");
  std::string compile = "fpc -Mdelphi -l- -v0e -Fu" + Quote(kShimFolder) + " -Fu" + Quote(work) + " -FU" +
                        Quote(work / "units") + " -o" + Quote(work / "zrun") + " " + Quote(work / "zrun.pas") + " >" +
                        Quote(work / "fpc.log") + " 2>&1";
  if (std::system(compile.c_str()) != 0) {
    problem = "Free Pascal did not compile the batch:\n" + ReadFile(work / "fpc.log");
    return false;
  }
  std::string run = "cd " + Quote(work) + " && timeout 300 ./zrun >zrun.out 2>zrun.err";
  int status = std::system(run.c_str());
  outputs.assign(batch.sources.size(), {});
  size_t program = 0;
  for (const std::string& line : Lines(ReadFile(work / "zrun.out"))) {
    if (line == kEndMarker) {
      ++program;
      continue;
    }
    if (program < outputs.size()) outputs[program].push_back(line);
  }
  if (program < outputs.size()) {
    outputs[program].push_back("(Free Pascal's program stopped here, status " + std::to_string(status) + ": " +
                               ReadFile(work / "zrun.err") + ")");
  }
  return true;
}

// Prints a mismatch and keeps the program; the seed reproduces it alone.
void Report(uint64_t seed, const std::string& source, const std::vector<std::string>& ours,
            const std::vector<std::string>& theirs, const fs::path& work) {
  size_t i = 0;
  while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
  fs::path kept = work / ("mismatch-" + std::to_string(seed) + ".pas");
  WriteFile(kept, source);
  std::printf("MISMATCH seed %llu (kept as %s)\n%s", static_cast<unsigned long long>(seed), kept.c_str(),
              source.c_str());
  std::printf("first difference at output line %zu:\n  ours:        %s\n  Free Pascal: %s\n", i + 1,
              i < ours.size() ? ours[i].c_str() : "(no more lines)",
              i < theirs.size() ? theirs[i].c_str() : "(no more lines)");
}

int Check(const Options& o) {
  if (!FreePascalPresent()) {
    std::printf("Free Pascal (fpc, Debian package fp-compiler) is not installed: the differential test needs it\n");
    return 1;
  }
  fs::create_directories(o.work);
  const fs::path work = fs::absolute(o.work);
  OurSide ours;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  };
  uint64_t next = o.seed;
  int checked = 0, mismatches = 0;
  for (;;) {
    if (o.seconds > 0 ? elapsed() >= o.seconds : checked >= o.count) break;
    Batch batch;
    int size = o.seconds > 0 ? o.batch : std::min(o.batch, o.count - checked);
    for (int i = 0; i < size; ++i, ++next) {
      batch.seeds.push_back(next);
      batch.sources.push_back(GenerateProgram(next));
    }
    std::vector<std::vector<std::string>> theirs;
    std::string problem;
    if (!RunFreePascal(batch, work, theirs, problem)) {
      std::printf("%s\nbatch of seeds %llu..%llu, sources in %s\n", problem.c_str(),
                  static_cast<unsigned long long>(batch.seeds.front()),
                  static_cast<unsigned long long>(batch.seeds.back()), work.c_str());
      return 1;
    }
    for (size_t i = 0; i < batch.sources.size(); ++i) {
      std::vector<std::string> mine = ours.Run(batch.sources[i]);
      if (mine != theirs[i]) {
        ++mismatches;
        if (mismatches <= 5) Report(batch.seeds[i], batch.sources[i], mine, theirs[i], work);
      }
    }
    checked += size;
  }
  std::printf("%d programs from seed %llu checked against Free Pascal in %lld s: %d mismatches\n", checked,
              static_cast<unsigned long long>(o.seed), static_cast<long long>(elapsed()), mismatches);
  if (mismatches == 0) {
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("mismatch-", 0) != 0) fs::remove_all(entry.path());
    }
  }
  return mismatches == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--count" && hasValue) {
      o.count = std::atoi(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
      o.seedGiven = true;
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atoi(argv[++i]);
    } else if (a == "--batch" && hasValue) {
      o.batch = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--work" && hasValue) {
      o.work = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: script_differential [--count N] [--seed S] [--batch B] [--work DIR]\n"
                   "       script_differential --seconds T [--seed S] [--batch B] [--work DIR]\n");
      return 2;
    }
  }
  if (o.seconds > 0 && !o.seedGiven) {
    o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000000000ull;
  }
  return Check(o);
}
