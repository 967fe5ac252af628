// The program's command line: "/demo TIME", then "/pack TYPE \"FOLDER\"",
// then the document, switches in that order only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct StartupArguments {
  std::optional<std::string> demoTime;  // set when the line began with /demo
  bool pack = false;                    // /pack was given
  std::optional<std::string> packageType;    // "1", "2" or "3"; unset for other types
  std::optional<std::string> scormVersion;   // with type "3" only
  std::string packagePath;
  std::string document;  // as written, quotes removed; empty when none
};

StartupArguments ParseStartupArguments(std::string_view commandLine);

// The document title that "Set Title" derives: the file name without folder
// and without the text from its last ".".
std::string DocumentTitleOf(std::string_view path);
