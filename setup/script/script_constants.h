// What the script host needs from the installer's constants: expanding a text
// ("files:" and other DLL names) and evaluating one for the debugger, where
// constants with side effects refuse. The install module provides it.
#pragma once

#include <string>

class TScriptConstants {
 public:
  virtual ~TScriptConstants() = default;
  // Raises the expansion's error for a bad constant.
  virtual std::string ExpandConstant(const std::string& text) = 0;
  // Evaluation mode: "code" constants and other side effects are refused.
  virtual std::string EvaluateForDebugger(const std::string& text) = 0;
};
