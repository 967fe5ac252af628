// Fakes for the install engine's tests: system lookups over the fake system, a script
// that records its calls, and the English messages the errors are built from.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/install/script_calls.h"
#include "setup/install/system_lookups.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"

// Lets install code run against tables a test fills in: real SystemLookups over a fake system, and
// a script whose results are looked up by function name. The script's three Run methods pass
// through one private recorder, which settles whether the name exists, keeps the call and raises,
// before a result is chosen. Tests compare whole error texts, so the English messages must be
// compiled and made active before the code under test builds one; the template at the end turns
// the raised exception into a string for that comparison.
inline void LoadEnglishMessages() {
  const std::string sep(1, PathSeparator());
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(
      CompileMessagesSource(ReadWholeFile(BuildDir() + sep + "languages" + sep + "English.msgtxt"))));
}

inline std::string Internal(const std::string& text) { return "Internal error: " + text; }

// The lookups over a fake system whose folders are those the tests' tables
// expect.
struct FakeLookupSystem {
  FakeLookupSystem() {
    system.windowsFolder = "C:\\WINDOWS";
    system.systemFolder = "C:\\WINDOWS\\system32";
  }
  void setIni(const std::string& file, const std::string& section, const std::string& key, const std::string& value) {
    system.ini[FakeSystemApi::IniName(file)][section][key] = value;
  }
  void eraseValue(TRegView view, uint32_t root, const std::string& key, const std::string& name) {
    system.keys[FakeSystemApi::RegName(view, root, key)].values.erase(name);
  }

  FakeSystemApi system;
  // Must stay declared after system: members are built in declaration order, and this one takes
  // system.api() while it is being built.
  SystemLookups lookups{system.api()};
};

struct ScriptCall {
  std::string kind;  // "procedure", "boolean", "string"
  std::string name;
  std::vector<TScriptValue> params;
};

class FakeScript : public ScriptCalls {
 public:
  std::set<std::string> functions;       // names that exist
  // A name listed in functions but absent here gives the caller's default, not false.
  std::map<std::string, bool> booleans;  // results of Boolean functions
  std::map<std::string, std::string> strings;
  // Has an effect just for names that are also in functions; any other name is treated as not
  // existing.
  std::set<std::string> failing;  // names that raise when called
  std::vector<ScriptCall> calls;

  bool FunctionExists(const std::string& name) override { return functions.count(name) != 0; }
  void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) override {
    record("procedure", name, params, mustExist);
  }
  bool RunBooleanFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                          bool defaultResult) override {
    if (!record("boolean", name, params, mustExist)) return defaultResult;
    auto it = booleans.find(name);
    return it == booleans.end() ? defaultResult : it->second;
  }
  std::string RunStringFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                                const std::string& defaultResult) override {
    if (!record("string", name, params, mustExist)) return defaultResult;
    auto it = strings.find(name);
    return it == strings.end() ? defaultResult : it->second;
  }
  std::vector<std::string> calledNames() const {
    std::vector<std::string> names;
    for (const ScriptCall& c : calls) names.push_back(c.name);
    return names;
  }

 private:
  bool record(const char* kind, const std::string& name, std::span<const TScriptValue> params, bool mustExist) {
    // An absent name leaves no trace in calls, whether it raises or returns false to make the
    // caller use its default.
    if (!FunctionExists(name)) {
      if (mustExist) throw ESetupError("Script error: could not call proc");
      return false;
    }
    // Stored before the failing check, so calls also shows the call that raised. The parameters
    // are copied because the span merely views the caller's storage.
    calls.push_back({kind, name, {params.begin(), params.end()}});
    if (failing.count(name) != 0) throw ESetupError("Runtime Error (at 1:2):\r\n\r\n" + name + " failed");
    return true;
  }
};

// The exception text of a call that must raise ESetupError.
template <class F>
std::string SetupErrorText(F&& f) {
  try {
    f();
  } catch (const ESetupError& e) {
    return e.what();
  } catch (const std::exception& e) {
    // A wrong exception type comes back as text, so the comparison fails with its message in view.
    return std::string("unexpected exception kind: ") + e.what();
  }
  return "no exception";
}
