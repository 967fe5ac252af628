// Command-line tokenising. A NUL ends the line as it would in the system's
// string, so a line handed in with one embedded is never read past it.
#include "setup/foundation/command_line.h"

#include <utility>

#include "setup/foundation/path_text.h"

namespace {

bool IsBlank(char c) {
  auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

std::string_view UpToNul(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Takes the parameter that starts at or after pos and moves pos past it.
std::string TakeParam(std::string_view tail, size_t& pos) {
  for (;;) {
    while (pos < tail.size() && IsBlank(tail[pos])) ++pos;
    // An empty quoted argument is no parameter at all.
    if (pos + 1 < tail.size() && tail[pos] == '"' && tail[pos + 1] == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::string param;
  bool quoted = false;
  while (pos < tail.size() && (quoted || !IsBlank(tail[pos]))) {
    if (tail[pos] == '"') {
      quoted = !quoted;
    } else {
      param += tail[pos];
    }
    ++pos;
  }
  return param;
}

TCommandLine& ProcessInstance() {
  static TCommandLine instance;
  return instance;
}

}  // namespace

std::string_view CommandTail(std::string_view fullCommandLine) {
  std::string_view line = UpToNul(fullCommandLine);
  size_t pos = 0;
  bool quoted = false;
  while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
    if (line[pos] == '"') quoted = !quoted;
    ++pos;
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return line.substr(pos);
}

TCommandLine::TCommandLine(std::string fullCommandLine, std::string programPath)
    : fullLine_(std::move(fullCommandLine)), programPath_(std::move(programPath)) {}

int TCommandLine::ParamCount() const {
  std::string_view tail = Tail();
  size_t pos = 0;
  int count = 0;
  while (!TakeParam(tail, pos).empty()) ++count;
  return count;
}

std::string TCommandLine::Param(int index) const {
  if (index == 0) return programPath_;
  std::string_view tail = Tail();
  size_t pos = 0;
  std::string param;
  for (int i = 0; i < index; ++i) {
    param = TakeParam(tail, pos);
    if (param.empty()) break;
  }
  return param;
}

void SetProcessCommandLine(TCommandLine commandLine) { ProcessInstance() = std::move(commandLine); }

const TCommandLine& ProcessCommandLine() { return ProcessInstance(); }

std::string_view CommandTail() { return ProcessInstance().Tail(); }

int ParamCountFromTail() { return ProcessInstance().ParamCount(); }

std::string ParamFromTail(int index) { return ProcessInstance().Param(index); }

bool IsSwitch(std::string_view param, std::string_view name) { return SameTextAscii(param, name); }

std::optional<std::string> SwitchValue(std::string_view param, std::string_view nameWithEquals) {
  if (!StartsWithTextAscii(param, nameWithEquals)) return std::nullopt;
  return std::string(param.substr(nameWithEquals.size()));
}
