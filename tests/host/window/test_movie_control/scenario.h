// The test movie's script: what it sets up, raises and waits for, read from
// the file the test names in ZELK_MOVIE_SCENARIO. One step a line:
//   variable NAME=VALUE   the movie's own variable, as GetVariable answers it
//   command NAME|ARGUMENT raise FSCommand(NAME, ARGUMENT)
//   wait NAME=VALUE       go on once the host has set NAME to VALUE (each
//                         wait uses up one such SetVariable)
//   sleep MILLISECONDS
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

// Throws std::runtime_error naming the line of a step it cannot read.
std::vector<ScenarioStep> ParseScenario(const std::string& text);
std::string Unescape(const std::string& text);
// The trace's form of a text: one line, escaped as Unescape reads it.
std::string Escape(const std::string& text);
