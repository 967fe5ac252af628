// The sections of a description: [Setup] and the entry sections hold lines of
// "Key: value" pairs separated by ';', [Code] holds the script as written.
// Lines whose first non-blank is ';' are comments (not in [Code]).
#pragma once

#include <string>
#include <vector>

#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupbuild/description_text.h"

enum class TSectionKind {
  Setup, Languages, CustomMessages, Permissions, Types, Components, Tasks, Dirs, Files, Icons, INI, Registry,
  InstallDelete, UninstallDelete, Run, UninstallRun, Code,
};

// Section names as they are written, in the order of TSectionKind.
const std::vector<std::string>& SectionNames();
inline const std::string& SectionName(TSectionKind kind) { return SectionNames()[size_t(kind)]; }

struct TPair {
  std::string key;
  std::string value;
  TSourcePos keyPos;
  TSourcePos valuePos;  // of the value's first character (inside the quotes)
};

struct TEntryLine {
  TSourcePos pos;
  std::string folder;  // of the file the line is in
  std::vector<TPair> pairs;
};

struct TParsedDescription {
  // Per section kind, its lines in the order written (a section may be
  // opened more than once; its lines add up).
  std::vector<std::vector<TEntryLine>> sections = std::vector<std::vector<TEntryLine>>(size_t(TSectionKind::Code));
  std::vector<TDescriptionLine> code;
  const std::vector<TEntryLine>& Of(TSectionKind kind) const { return sections[size_t(kind)]; }
};

TParsedDescription ParseDescription(const std::vector<TDescriptionLine>& lines, TDiagnostics& diagnostics);

// One line's pairs; errors are reported and the line's good pairs kept.
std::vector<TPair> ParsePairs(const TDescriptionLine& line, TDiagnostics& diagnostics);
