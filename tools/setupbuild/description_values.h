// The value syntaxes of a description's keys: numbers, Windows versions,
// names from a list and words that name set elements. Each reports a bad
// value at its position with what to write instead, and gives nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "setup/data/setup_version.h"
#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupbuild/description_parser.h"

struct TNamedValue {
  const char* name;
  uint64_t value;
};
using TNameTable = std::vector<TNamedValue>;

std::vector<std::string> NamesOf(const TNameTable& table);

// Decimal, or "$" and hexadecimal digits; a '-' only when min is negative.
std::optional<int64_t> ParseNumberValue(const TPair& pair, int64_t min, uint64_t max, TDiagnostics& diagnostics);

// "WIN, NT": each "0" (not on that family) or "MAJOR.MINOR[.BUILD]", the NT
// part optionally followed by "sp" and "MAJOR[.MINOR]" of a service pack.
std::optional<TSetupVersionData> ParseVersionValue(const TPair& pair, TDiagnostics& diagnostics);

// One name of the table, without regard to case.
std::optional<uint64_t> ParseNameValue(const TPair& pair, const TNameTable& table, TDiagnostics& diagnostics);

// The words of a value, separated by blanks or tabs, each with where it
// starts in the value (for the column of an error).
struct TValueWord {
  std::string text;
  size_t offset;
};
std::vector<TValueWord> ValueWords(const std::string& value);

// Words separated by blanks, each a name of the table; the values are or-ed
// (element numbers are given as 1 << n). An unknown word is reported as
// "unknown WHAT 'word' WHERE".
std::optional<uint64_t> ParseWordsValue(const TPair& pair, const TNameTable& table, const std::string& what,
                                        const std::string& where, TDiagnostics& diagnostics);

// A word that names a record's option the builder sets from another key,
// and that key.
struct TDerivedWord {
  const char* word;
  const char* fromKey;
};
// The same, reporting a derived word as "'word' follows from 'key'".
std::optional<uint64_t> ParseWordsValue(const TPair& pair, const TNameTable& table, const std::string& what,
                                        const std::string& where, const std::vector<TDerivedWord>& derived,
                                        TDiagnostics& diagnostics);

// A text of the description (UTF-8) as the setup stores its texts: in
// Windows-1252, the code page of the built-in English. Bytes that are no
// UTF-8 are taken as already in that code page; a character it cannot hold
// is reported.
std::optional<std::string> ParseTextValue(const TPair& pair, TDiagnostics& diagnostics);

// "yes" or "no".
std::optional<bool> ParseYesNoValue(const TPair& pair, TDiagnostics& diagnostics);
