// Command-line switches of the authoring program, taken apart the way the
// movie's automation (packaging runs, demonstrations) has always written them.
#include "host/bridge/startup_arguments.h"

#include <cctype>

#include "host/core/path_text.h"

namespace {

// Takes the command line apart from left to right: each switch cuts its own text off the front of
// rest, and what remains at the end is the document. The order of the steps is therefore the order
// the switches must have. Also derives a document's title from its path.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

void TakePackageType(std::string_view type, StartupArguments& out) {
  if (type == "exe") {
    out.packageType = "1";
  } else if (type == "html") {
    out.packageType = "2";
  } else if (type.starts_with("scorm")) {
    // "scorm1.2" gives type "3" and version "1.2"; plain "scorm" gives a version that is set but
    // empty.
    out.packageType = "3";
    out.scormVersion = std::string(type.substr(5));
  }
}

}  // namespace

StartupArguments ParseStartupArguments(std::string_view commandLine) {
  StartupArguments out;
  std::string_view rest = Trim(commandLine);
  if (rest.empty()) return out;

  if (StartsWithIgnoringCase(rest, "/demo")) {
    rest = TrimLeft(rest.substr(5));
    size_t space = rest.find(' ');
    if (space == std::string_view::npos) {
      out.demoTime = std::string();
    } else {
      // "/demo 30 a.xml" gives the time "30" and leaves "a.xml" for the steps below.
      out.demoTime = std::string(rest.substr(0, space));
      rest = TrimLeft(rest.substr(space));
    }
  }

  if (StartsWithIgnoringCase(rest, "/pack")) {
    out.pack = true;
    rest = TrimLeft(rest.substr(5));
    size_t space = rest.find(' ');
    std::string_view type;
    if (space != std::string_view::npos) {
      type = rest.substr(0, space);
      rest = TrimLeft(rest.substr(space + 1));
    }
    // With no space after it there is no type: the empty text matches none, and packageType stays
    // unset.
    TakePackageType(type, out);
    // The first character stands for the opening quote, whatever it is.
    size_t closing = rest.size() > 1 ? rest.find('"', 1) : std::string_view::npos;
    if (closing == std::string_view::npos) {
      // Without a closing quote there is no folder and nothing after it.
      rest = {};
    } else {
      // For "C:\out" in quotes, closing is 7, so the 6 characters after the opening quote are
      // taken.
      out.packagePath = std::string(rest.substr(1, closing - 1));
      rest = TrimLeft(rest.substr(closing + 1));
    }
  }

  // Each end is tested by itself, so a quote on one side only is removed as well.
  if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  out.document = std::string(rest);
  return out;
}

std::string DocumentTitleOf(std::string_view path) {
  std::string_view name = NamePart(path);
  size_t dot = LastDot(name);
  // "a.b.xml" gives "a.b"; a name without a dot gives an empty title.
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(0, dot));
}
