// What the install engine needs from the running script: whether a function
// exists and calls by name with constant arguments. The script host implements
// it; tests hand in a fake.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

// An argument of a call by name: the three kinds a parameter list can hold.
using TScriptValue = std::variant<std::string, int32_t, bool>;

class ScriptCalls {
 public:
  virtual ~ScriptCalls() = default;
  virtual bool FunctionExists(const std::string& name) = 0;
  // A missing name raises when mustExist is set, else does nothing or gives
  // the default.
  virtual void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) = 0;
  virtual bool RunBooleanFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                                  bool defaultResult) = 0;
  virtual std::string RunStringFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                                        const std::string& defaultResult) = 0;
};
