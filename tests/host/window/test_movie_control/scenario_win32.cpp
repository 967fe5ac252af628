// Reading the test movie's scenario file.
#include "tests/host/window/test_movie_control/scenario_win32.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Turns the text of a scenario into an ordered list of steps plus one settings choice, and
// converts text between its real form and the one-line form of scripts and traces. ParseScenario
// goes through the text line by line and passes names and values through Unescape. Escape goes the
// other way with the same table, so a new entry takes effect in both directions.
const std::pair<const char*, char> kEscapes[] = {{"{LF}", '\n'}, {"{CR}", '\r'}, {"{TAB}", '\t'}};

}  // namespace

// One pass from left to right: at each position the table's names are tried, and where none fits,
// one character is copied. Replaced text is not scanned again, so a{TAB}b becomes three
// characters.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [name, character] : kEscapes) {
      if (text.compare(i, std::char_traits<char>::length(name), name) == 0) {
        out += character;
        i += std::char_traits<char>::length(name);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool replaced = false;
    for (const auto& [name, character] : kEscapes) {
      if (c == character) {
        out += name;
        replaced = true;
      }
    }
    if (!replaced) out += c;
  }
  return out;
}

Scenario ParseScenario(const std::string& text) {
  Scenario scenario;
  std::vector<ScenarioStep>& steps = scenario.steps;
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counts blank and comment lines too, so the number in an error matches the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    // Cuts at the first separator and unescapes afterwards, so a value may itself hold the
    // separator: a=b=c gives a and b=c.
    auto split = [&](char separator, ScenarioStep::Kind kind) {
      size_t at = rest.find(separator);
      if (at == std::string::npos)
        throw std::runtime_error("scenario line " + std::to_string(lineNumber) + ": no '" + separator + "'");
      steps.push_back({kind, Unescape(rest.substr(0, at)), Unescape(rest.substr(at + 1))});
    };
    if (word == "variable") {
      split('=', ScenarioStep::Kind::kVariable);
    } else if (word == "command") {
      split('|', ScenarioStep::Kind::kCommand);
    } else if (word == "wait") {
      split('=', ScenarioStep::Kind::kWait);
    } else if (word == "sleep") {
      // The duration is kept as text; it is neither checked nor converted here.
      steps.push_back({ScenarioStep::Kind::kSleep, {}, rest});
    } else if (word == "settings") {
      if (rest == "bag") scenario.settings = SettingsSupport::kPropertyBag;
      else if (rest == "dispatch") scenario.settings = SettingsSupport::kDispatchOnly;
      else if (rest == "failing bag") scenario.settings = SettingsSupport::kFailingBag;
      else if (rest == "none") scenario.settings = SettingsSupport::kNeither;
      else throw std::runtime_error("scenario line " + std::to_string(lineNumber) + ": unknown settings '" + rest + "'");
    } else {
      throw std::runtime_error("scenario line " + std::to_string(lineNumber) + ": unknown step '" + word + "'");
    }
  }
  return scenario;
}
