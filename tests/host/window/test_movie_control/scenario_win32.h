// The test movie's script: what it sets up, raises and waits for, read from
// the file the test names in ZELK_MOVIE_SCENARIO. One step a line:
//   variable NAME=VALUE   the movie's own variable, as GetVariable answers it
//   command NAME|ARGUMENT raise FSCommand(NAME, ARGUMENT)
//   wait NAME=VALUE       go on once the host has set NAME to VALUE (each
//                         wait uses up one such SetVariable)
//   sleep MILLISECONDS
// and one line that is no step but says how the control takes its stored
// settings (the last such line counts):
//   settings bag          IPersistPropertyBag and the properties by name, as
//                         the real control (the default)
//   settings dispatch     only the properties by name
//   settings failing bag  a property bag it refuses to load, and the names
//   settings none         neither: InitNew only
// Blank lines and lines starting with # are skipped. In names and values
// {LF}, {CR} and {TAB} stand for those characters; backslashes are plain, so
// Windows paths are written as they are.
#pragma once

#include <string>
#include <vector>

struct ScenarioStep {
  enum class Kind { kVariable, kCommand, kWait, kSleep };
  Kind kind;
  std::string name;
  std::string value;
};

enum class SettingsSupport { kPropertyBag, kDispatchOnly, kFailingBag, kNeither };

struct Scenario {
  std::vector<ScenarioStep> steps;
  SettingsSupport settings = SettingsSupport::kPropertyBag;
};

// Throws std::runtime_error naming the line of a step it cannot read.
Scenario ParseScenario(const std::string& text);
std::string Unescape(const std::string& text);
// The trace's form of a text: one line, escaped as Unescape reads it.
std::string Escape(const std::string& text);
