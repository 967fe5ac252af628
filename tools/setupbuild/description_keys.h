// The keys of each section: the field names of its record as `setuptool data
// list` prints them, each parsed by the field's type (numbers, version
// ranges, names of an enumeration, option words), and the builder's own keys.
#pragma once

#include <string>
#include <vector>

#include "setup/data/setup_struct.h"
#include "setup/foundation/system_codes.h"
#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupbuild/description_parser.h"

// Every key a section takes, in the record's field order, then the
// builder's own keys. [Code] has none.
std::vector<std::string> SectionKeys(TSectionKind kind);
// The words of the section's Options key (empty when it has none).
std::vector<std::string> SectionOptionWords(TSectionKind kind);
// The builder's own word of [Files]' Options: the entry is copied from the
// target system or the source medium. It stands as this bit while the
// words are read; no record keeps it.
inline constexpr char kExternalFileWord[] = "External";
inline constexpr uint64_t kExternalFileBit = uint64_t(1) << 31;
// Whether the key is a text field of the section's record.
bool IsTextKey(TSectionKind kind, const std::string& key);

// Sets the record's field that the pair names; false when the record has no
// such key. A bad value is reported (and true returned).
template <class R>
bool ApplyFieldPair(R& record, TSectionKind kind, const TPair& pair, TDiagnostics& diagnostics);

// The values of entries that have no default in their record: the version
// range of every Windows (a window is shown normally: kShowNormal).
inline constexpr TSetupVersionData kEveryWindows{PackWindowsVersion(4, 0), PackWindowsVersion(4, 0), 0};

