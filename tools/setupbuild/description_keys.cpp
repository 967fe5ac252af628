// The key tables of the description: generated from the records' field
// tables, with a name table for each enumeration and option set.
#include "tools/setupbuild/description_keys.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "setup/data/compress.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "tools/setupbuild/description_values.h"

namespace {

// Makes a row whose number is a mask with one bit set at the element's ordinal: an element with
// ordinal 3 gives 1 << 3 = 8. parseField hands the combined mask to SetBits, so the ordinal must
// stay below 64 and a row must name the element it stands for.
template <class E>
TNamedValue bit(const char* name, E element) {
  return {name, uint64_t(1) << unsigned(element)};
}
// Makes a row whose number is the enumerator's own value. parseField casts that number straight
// back to the enumeration, so the order of rows in a table has no effect on what is stored.
template <class E>
TNamedValue value(const char* name, E element) {
  return {name, uint64_t(element)};
}

// ---- the option words, by the option names of the records

const TNameTable kHeaderOptionWords = [] {
  using O = TSetupHeaderOption;
  // PasswordRequired and EncryptionUsed follow from the Password key.
  return TNameTable{
      bit("Uninstallable", O::Uninstallable), bit("CreateAppFolder", O::CreateAppFolder),
      bit("NoDirPage", O::NoDirPage), bit("NoGroupPage", O::NoGroupPage),
      bit("AllowNoShortcuts", O::AllowNoShortcuts), bit("RestartAlways", O::RestartAlways),
      bit("PersonalGroupAlways", O::PersonalGroupAlways), bit("MainWindowVisible", O::MainWindowVisible),
      bit("MainWindowCaption", O::MainWindowCaption), bit("MainWindowResizable", O::MainWindowResizable),
      bit("MainWindowMaximized", O::MainWindowMaximized), bit("WarnIfDirMissing", O::WarnIfDirMissing),
      bit("RootDirAllowed", O::RootDirAllowed), bit("NoFinishedPage", O::NoFinishedPage),
      bit("AssociationsChanged", O::AssociationsChanged), bit("UninstallRegKey", O::UninstallRegKey),
      bit("ReusePrevDir", O::ReusePrevDir), bit("GradientHorizontal", O::GradientHorizontal),
      bit("ReusePrevGroup", O::ReusePrevGroup), bit("UpdateLogAppName", O::UpdateLogAppName),
      bit("ReusePrevSetupType", O::ReusePrevSetupType), bit("NoReadyMemo", O::NoReadyMemo),
      bit("ComponentsListAlwaysShown", O::ComponentsListAlwaysShown),
      bit("FlatComponentsList", O::FlatComponentsList), bit("ComponentSizesShown", O::ComponentSizesShown),
      bit("ReusePrevTasks", O::ReusePrevTasks), bit("NoReadyPage", O::NoReadyPage),
      bit("DirAlwaysOnReadyPage", O::DirAlwaysOnReadyPage), bit("GroupAlwaysOnReadyPage", O::GroupAlwaysOnReadyPage),
      bit("UncPathAllowed", O::UncPathAllowed), bit("UserInfoPageShown", O::UserInfoPageShown),
      bit("ReusePrevUserInfo", O::ReusePrevUserInfo), bit("UninstallRestart", O::UninstallRestart),
      bit("RestartIfRunNeeds", O::RestartIfRunNeeds), bit("TaskTreeLines", O::TaskTreeLines),
      bit("CancelDuringInstall", O::CancelDuringInstall), bit("StretchWizardImages", O::StretchWizardImages),
      bit("AppendDirNameOnBrowse", O::AppendDirNameOnBrowse),
      bit("AppendGroupNameOnBrowse", O::AppendGroupNameOnBrowse), bit("EnvironmentChanged", O::EnvironmentChanged),
  };
}();

const TNameTable kTypeOptionWords = {bit("CustomSetupType", TSetupTypeOption::CustomSetupType)};

const TNameTable kComponentOptionWords = [] {
  using O = TSetupComponentOption;
  return TNameTable{bit("Fixed", O::Fixed), bit("Restart", O::Restart), bit("NoUninstallWarning", O::NoUninstallWarning),
                    bit("Exclusive", O::Exclusive), bit("DontInheritCheck", O::DontInheritCheck)};
}();

const TNameTable kTaskOptionWords = [] {
  using O = TSetupTaskOption;
  return TNameTable{bit("Exclusive", O::Exclusive), bit("Unchecked", O::Unchecked), bit("Restart", O::Restart),
                    bit("CheckedOnce", O::CheckedOnce), bit("DontInheritCheck", O::DontInheritCheck)};
}();

const TNameTable kDirOptionWords = [] {
  using O = TSetupDirOption;
  return TNameTable{bit("UninsNeverUninstall", O::UninsNeverUninstall), bit("DeleteAfterInstall", O::DeleteAfterInstall),
                    bit("UninsAlwaysUninstall", O::UninsAlwaysUninstall)};
}();

const TNameTable kFileOptionWords = [] {
  using O = TSetupFileOption;
  // The last row is no element of the enumeration. It borrows bit 31, so no element listed here
  // may have the ordinal 31, or the two words could not be told apart once they are combined.
  return TNameTable{
      bit("ConfirmOverwrite", O::ConfirmOverwrite), bit("UninsNeverUninstall", O::UninsNeverUninstall),
      bit("RestartReplace", O::RestartReplace), bit("DeleteAfterInstall", O::DeleteAfterInstall),
      bit("RegisterServer", O::RegisterServer), bit("RegisterTypeLib", O::RegisterTypeLib),
      bit("SharedFile", O::SharedFile), bit("CompareTimeStamp", O::CompareTimeStamp),
      bit("SkipIfSourceMissing", O::SkipIfSourceMissing), bit("OverwriteReadOnly", O::OverwriteReadOnly),
      bit("SameVersionReplace", O::SameVersionReplace), bit("CustomDestName", O::CustomDestName),
      bit("OnlyIfDestExists", O::OnlyIfDestExists), bit("NoRegError", O::NoRegError),
      bit("UninsRestartDelete", O::UninsRestartDelete), bit("OnlyIfDestMissing", O::OnlyIfDestMissing),
      bit("IgnoreVersion", O::IgnoreVersion), bit("PromptIfOlder", O::PromptIfOlder),
      bit("NeverInstall", O::NeverInstall), bit("UninsRemoveReadOnly", O::UninsRemoveReadOnly),
      bit("RecurseSubdirs", O::RecurseSubdirs), bit("SameVersionCompareContents", O::SameVersionCompareContents),
      bit("NoVerify", O::NoVerify), bit("UninsNoSharedFilePrompt", O::UninsNoSharedFilePrompt),
      bit("CreateAllSubdirs", O::CreateAllSubdirs), bit("Force32Bit", O::Force32Bit),
      bit("Force64Bit", O::Force64Bit), {kExternalFileWord, kExternalFileBit},
  };
}();

const TNameTable kShortcutOptionWords = [] {
  using O = TSetupShortcutOption;
  return TNameTable{bit("UninsNeverUninstall", O::UninsNeverUninstall),
                    bit("CreateOnlyIfFileExists", O::CreateOnlyIfFileExists), bit("UseAppPaths", O::UseAppPaths),
                    bit("FolderShortcut", O::FolderShortcut)};
}();

// HasValue follows from the Entry key.
const TNameTable kIniOptionWords = [] {
  using O = TSetupIniOption;
  return TNameTable{bit("CreateKeyIfMissing", O::CreateKeyIfMissing), bit("UninsDeleteEntry", O::UninsDeleteEntry),
                    bit("UninsDeleteSection", O::UninsDeleteSection),
                    bit("UninsDeleteSectionIfEmpty", O::UninsDeleteSectionIfEmpty)};
}();

const TNameTable kRegistryOptionWords = [] {
  using O = TSetupRegistryOption;
  return TNameTable{
      bit("CreateValueIfMissing", O::CreateValueIfMissing), bit("UninsDeleteValue", O::UninsDeleteValue),
      bit("UninsClearValue", O::UninsClearValue), bit("UninsDeleteKey", O::UninsDeleteKey),
      bit("UninsDeleteKeyIfEmpty", O::UninsDeleteKeyIfEmpty), bit("PreserveStringType", O::PreserveStringType),
      bit("DeleteKey", O::DeleteKey), bit("DeleteValue", O::DeleteValue), bit("NoError", O::NoError),
      bit("DontCreateKey", O::DontCreateKey), bit("Force32Bit", O::Force32Bit), bit("Force64Bit", O::Force64Bit),
  };
}();

const TNameTable kRunOptionWords = [] {
  using O = TSetupRunOption;
  return TNameTable{bit("ShellExec", O::ShellExec), bit("SkipIfMissing", O::SkipIfMissing),
                    bit("PostInstall", O::PostInstall), bit("Unchecked", O::Unchecked),
                    bit("SkipIfSilent", O::SkipIfSilent), bit("SkipIfNotSilent", O::SkipIfNotSilent),
                    bit("HideWizard", O::HideWizard)};
}();

const TNameTable kArchitectureWords = [] {
  using A = TSetupProcessorArchitecture;
  return TNameTable{bit("x86", A::X86), bit("x64", A::X64), bit("Itanium", A::Itanium)};
}();

// File attributes as Windows numbers them.
const TNameTable kAttributeWords = {{"ReadOnly", 0x01}, {"Hidden", 0x02}, {"System", 0x04}, {"Archive", 0x20},
                                    {"NotContentIndexed", 0x2000}};

// ---- the values of the enumerations and of the numbers with names

template <class E>
const TNameTable& enumNames();
// The general template is only declared, so an enumeration that becomes the type of a record field
// needs its own specialisation before the code builds. The table is a local static, built on the
// first call and then shared, which makes the returned reference good for the rest of the run.
template <>
const TNameTable& enumNames<TSetupUninstallLogMode>() {
  using E = TSetupUninstallLogMode;
  static const TNameTable t = {value("Append", E::Append), value("NewLog", E::NewLog), value("Overwrite", E::Overwrite)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupDirExistsWarning>() {
  using E = TSetupDirExistsWarning;
  static const TNameTable t = {value("Auto", E::Auto), value("No", E::No), value("Yes", E::Yes)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupPrivileges>() {
  using E = TSetupPrivileges;
  static const TNameTable t = {value("None", E::None), value("PowerUser", E::PowerUser), value("Admin", E::Admin)};
  return t;
}
// Takes the same three words as TSetupDirExistsWarning, but each table draws its numbers from its
// own enumeration. One table for both would be right only while the ordinals agree.
template <>
const TNameTable& enumNames<TSetupShowLanguageDialog>() {
  using E = TSetupShowLanguageDialog;
  static const TNameTable t = {value("Yes", E::Yes), value("No", E::No), value("Auto", E::Auto)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupLanguageDetection>() {
  using E = TSetupLanguageDetection;
  static const TNameTable t = {value("UILanguage", E::UILanguage), value("Locale", E::Locale), value("None", E::None)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupTypeKind>() {
  using E = TSetupTypeKind;
  static const TNameTable t = {value("User", E::User), value("Full", E::Full), value("Compact", E::Compact),
                               value("Custom", E::Custom)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupCloseOnExit>() {
  using E = TSetupCloseOnExit;
  static const TNameTable t = {value("Default", E::Default), value("Yes", E::Yes), value("No", E::No)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupRegistryValueType>() {
  using E = TSetupRegistryValueType;
  static const TNameTable t = {value("None", E::None),     value("String", E::String),
                               value("ExpandString", E::ExpandString), value("DWord", E::DWord),
                               value("Binary", E::Binary), value("MultiString", E::MultiString)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupDeleteKind>() {
  using E = TSetupDeleteKind;
  static const TNameTable t = {value("Files", E::Files), value("FilesAndOrSubdirs", E::FilesAndOrSubdirs),
                               value("DirIfEmpty", E::DirIfEmpty)};
  return t;
}
template <>
const TNameTable& enumNames<TSetupRunWait>() {
  using E = TSetupRunWait;
  static const TNameTable t = {value("UntilTerminated", E::UntilTerminated), value("NoWait", E::NoWait),
                               value("UntilIdle", E::UntilIdle)};
  return t;
}

// Never keys of a description (the builder sets them), but the tables are
// generated for every record.
template <>
const TNameTable& enumNames<TSetupFileType>() {
  static const TNameTable t = {value("UserFile", TSetupFileType::UserFile), value("UninstExe", TSetupFileType::UninstExe)};
  return t;
}

// A shortcut's hot key: modifiers in the high byte as the shell's hot key
// control has them, the virtual key in the low one.
const TNameTable kHotKeyModifiers = {{"Shift", 0x0100}, {"Ctrl", 0x0200}, {"Alt", 0x0400}};
// Splits the value at '+'. Every word but the last must be a modifier, and the last must be the
// key. "Ctrl+Alt+D" gives 0x200 | 0x400 | 0x44 = 0x644, and "Shift+F5" gives 0x100 | 0x74 = 0x174.
// Any failure ends in one error for the whole value and no result, so parseField leaves the
// record's field as it was.
std::optional<int64_t> parseHotKey(const TPair& pair, TDiagnostics& diagnostics) {
  uint64_t modifiers = 0;
  std::optional<uint32_t> key;
  size_t start = 0;
  bool ok = !pair.value.empty();
  // The comparison is <= so that a trailing '+' still yields a last, empty word. In "Ctrl+" the
  // second round starts at 5, the size of the value, and the empty word is refused below. After a
  // real last word, start is size + 1 and the loop ends.
  while (ok && start <= pair.value.size()) {
    size_t end = pair.value.find('+', start);
    if (end == std::string::npos) end = pair.value.size();
    const std::string word = pair.value.substr(start, end - start);
    const bool last = end == pair.value.size();
    if (!last) {
      bool found = false;
      for (const TNamedValue& m : kHotKeyModifiers) {
        // Modifiers may come in any order, and one given twice changes nothing, because its bit is
        // merely set again.
        if (SameTextAscii(m.name, word)) {
          modifiers |= m.value;
          found = true;
        }
      }
      // A word before the last that is no modifier stops the loop, so "D+Ctrl" fails at its first
      // word.
      ok = found;
    } else if (word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z') ||
                                    (word[0] >= '0' && word[0] <= '9'))) {
      // The virtual key codes of letters and digits equal their ASCII codes in upper case, so 'd'
      // and 'D' both become 0x44. A lone "F" also ends here as the letter, since the function key
      // branch needs at least two characters.
      key = uint32_t(AsciiUpper(word[0]));
    } else if (word.size() >= 2 && (word[0] == 'F' || word[0] == 'f')) {
      const auto n = ParseDigits(word.substr(1), 10, 24);
      // 0x70 is the virtual key code of F1, so F1 gives 0x70 and F24 gives 0x87. F0 has to be
      // refused, as the sum would give 0x6F, the code of a different key.
      if (n && *n >= 1) key = uint32_t(0x70 + *n - 1);
      ok = key.has_value();
    } else {
      ok = false;
    }
    start = end + 1;
  }
  // A key without a modifier is refused too: "F5" alone parses as a key but leaves modifiers at 0.
  if (!ok || !key || modifiers == 0) {
    diagnostics.Error(pair.valuePos, "'" + pair.value + "' is no hot key; write modifiers and a key joined by '+', "
                                     "such as 'Ctrl+Alt+D' or 'Shift+F5' (modifiers Shift, Ctrl and Alt)");
    return std::nullopt;
  }
  // The key fits in the low byte and the modifiers lie above it, so the two cannot overlap.
  return int64_t(modifiers | *key);
}

const TNameTable kCompressMethods = {{"none", kCompressStored}, {"zlib", kCompressZlib}, {"bzip2", kCompressBzip2},
                                     {"lzma", kCompressLzma}};
// SW_ values of a window's show state.
const TNameTable kShowCommands = {{"Normal", 1}, {"Minimized", 7}, {"Maximized", 3}, {"Hidden", 0}};
// These are the numbers of the predefined registry handles of Windows. They exceed the largest
// signed 32-bit number, which is one reason parseField carries its result as int64_t before the
// cast to the field's type.
const TNameTable kRootKeys = {{"HKCR", 0x80000000}, {"HKCU", 0x80000001}, {"HKLM", 0x80000002},
                              {"HKU", 0x80000003},  {"HKCC", 0x80000005}};

// Picks the word table by the element type of an option set. The tables returned here are globals
// filled during start-up, unlike those of enumNames, so code in another source file must not ask
// for them from its own global initialisers.
template <class E>
const TNameTable& optionWords();
template <>
const TNameTable& optionWords<TSetupHeaderOption>() { return kHeaderOptionWords; }
template <>
const TNameTable& optionWords<TSetupTypeOption>() { return kTypeOptionWords; }
template <>
const TNameTable& optionWords<TSetupComponentOption>() { return kComponentOptionWords; }
template <>
const TNameTable& optionWords<TSetupTaskOption>() { return kTaskOptionWords; }
template <>
const TNameTable& optionWords<TSetupDirOption>() { return kDirOptionWords; }
template <>
const TNameTable& optionWords<TSetupFileOption>() { return kFileOptionWords; }
template <>
const TNameTable& optionWords<TSetupShortcutOption>() { return kShortcutOptionWords; }
template <>
const TNameTable& optionWords<TSetupIniOption>() { return kIniOptionWords; }
template <>
const TNameTable& optionWords<TSetupRegistryOption>() { return kRegistryOptionWords; }
template <>
const TNameTable& optionWords<TSetupRunOption>() { return kRunOptionWords; }
template <>
const TNameTable& optionWords<TSetupProcessorArchitecture>() { return kArchitectureWords; }
// An empty table: no word names an element of this set, yet parseField needs a specialisation for
// every set type it is instantiated with.
template <>
const TNameTable& optionWords<TSetupFileLocationFlag>() {
  static const TNameTable none;
  return none;
}

// Fields the builder fills itself, which a description does not name.
bool isKey(std::string_view record, std::string_view field) {
  // Record and field names are compared exactly, case included, so a row has to be spelt as the
  // record's layout spells it. A field listed here disappears from SectionKeys and is also refused
  // by ApplyFieldPair.
  static const std::vector<std::pair<std::string_view, std::string_view>> kComputed = {
      {"setup header", "UnusedString11"}, {"setup header", "UnusedString21"}, {"setup header", "CompiledCodeText"},
      {"setup header", "LeadBytes"}, {"setup header", "PasswordHash"}, {"setup header", "PasswordSalt"},
      {"setup type", "Size"}, {"component", "Size"}, {"file", "LocationEntry"}, {"file", "FileType"},
  };
  // This holds for every record, so a new field whose name ends in "EntryCount" is withheld from
  // descriptions without a row above.
  if (EndsWithTextAscii(field, "EntryCount")) return false;
  return std::find(kComputed.begin(), kComputed.end(), std::make_pair(record, field)) == kComputed.end();
}

// The builder's own keys of each section.
std::vector<std::string> builderKeys(TSectionKind kind) {
  // ApplyFieldPair looks only at record fields and knows nothing of this list. A key added here is
  // offered by SectionKeys, but its value has to be read elsewhere.
  switch (kind) {
    case TSectionKind::Setup:
      return {"Password", "OutputBaseName", "Layout", "SliceSize", "SolidCompression", "WizardImage",
              "WizardSmallImage"};
    case TSectionKind::Permissions:
      return {"Name"};
    case TSectionKind::Files:
      return {"Excludes"};
    default:
      return {};
  }
}

// Collects the names in the order of the layout's kFields. The lambda is generic because each
// field descriptor can have a type of its own.
template <class R>
std::vector<std::string> recordKeys() {
  std::vector<std::string> keys;
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    if (isKey(TRecordLayout<R>::kName, field.name)) keys.emplace_back(field.name);
  });
  return keys;
}

// Turns a section kind known only at run time into a record type known at compile time, by calling
// f with a freshly made record. The callers here use that record for its type, not its contents. f
// must return the same type for every record, since the function has a single deduced return type.
template <class F>
auto withRecordOf(TSectionKind kind, F&& f) {
  switch (kind) {
    case TSectionKind::Setup: return f(TSetupHeader{});
    case TSectionKind::Languages: return f(TSetupLanguageEntry{});
    case TSectionKind::CustomMessages: return f(TSetupCustomMessageEntry{});
    case TSectionKind::Permissions: return f(TSetupPermissionEntry{});
    case TSectionKind::Types: return f(TSetupTypeEntry{});
    case TSectionKind::Components: return f(TSetupComponentEntry{});
    case TSectionKind::Tasks: return f(TSetupTaskEntry{});
    case TSectionKind::Dirs: return f(TSetupDirEntry{});
    case TSectionKind::Files: return f(TSetupFileEntry{});
    case TSectionKind::Icons: return f(TSetupShortcutEntry{});
    case TSectionKind::INI: return f(TSetupIniEntry{});
    case TSectionKind::Registry: return f(TSetupRegistryEntry{});
    // Two kinds share one record here, as do the two below, so their keys are the same and only
    // the kind tells the sections apart.
    case TSectionKind::InstallDelete:
    case TSectionKind::UninstallDelete: return f(TSetupDeleteEntry{});
    case TSectionKind::Run:
    case TSectionKind::UninstallRun: return f(TSetupRunEntry{});
    case TSectionKind::Code: break;
  }
  // Reached for [Code], which has no record. The result is a value-initialised one: an empty list
  // for SectionKeys and SectionOptionWords, false for IsTextKey.
  return decltype(f(TSetupHeader{})){};
}

// Recovers the enumeration from a set type, so that a field's type alone is enough to choose its
// optionWords table. The general form has no body, so any type other than TSetFlags is a compile
// error.
template <class T>
struct FlagsEnum;
template <class E, size_t B>
struct FlagsEnum<TSetFlags<E, B>> {
  using type = E;
};

// Chooses the parser by the member's type, and for integers by the field's name as well. The
// result tells whether the type can be set from a description at all, not whether the value was
// good. When a parser gives no value, the member keeps what it had and the result is still true.
template <class T>
bool parseField(T& member, std::string_view name, TSectionKind kind, const TPair& pair, TDiagnostics& diagnostics) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (auto text = ParseTextValue(pair, diagnostics)) member = std::move(*text);
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    // The text is converted as it stands, without the diagnostics that the other branches pass on.
    member = Utf8ToUtf16(pair.value);
  } else if constexpr (std::is_same_v<T, TSetupVersionData>) {
    if (auto v = ParseVersionValue(pair, diagnostics)) member = *v;
  } else if constexpr (IsSetFlags<T>::value) {
    // Only the field named exactly "Options" is described by its section, as in "in [Files]". Any
    // other set field is described by the key the user wrote.
    const bool options = name == "Options";
    // Options the builder sets from other keys.
    std::vector<TDerivedWord> derived;
    // These words are absent from the option tables, because another key decides them. Each is
    // passed on together with that key, and only for the section it belongs to.
    if (options && kind == TSectionKind::Setup) derived = {{"PasswordRequired", "Password"}, {"EncryptionUsed", "Password"}};
    if (options && kind == TSectionKind::INI) derived = {{"HasValue", "Entry"}};
    if (auto v = ParseWordsValue(pair, optionWords<typename FlagsEnum<T>::type>(), options ? "flag" : "name",
                                 options ? "in [" + SectionName(kind) + "]" : "in '" + pair.key + "'", derived,
                                 diagnostics)) {
      member.SetBits(*v);
    }
  } else if constexpr (std::is_enum_v<T>) {
    if (auto v = ParseNameValue(pair, enumNames<T>(), diagnostics)) member = T(*v);
  } else if constexpr (std::is_integral_v<T>) {
    std::optional<int64_t> v;
    // These integer fields take words, so they must be caught before the general number parser.
    // The test is on the field name alone and therefore applies to every record that has an
    // integer field so named.
    if (name == "Attribs") {
      v = ParseWordsValue(pair, kAttributeWords, "attribute", "in '" + pair.key + "'", diagnostics);
    } else if (name == "ShowCmd") {
      v = ParseNameValue(pair, kShowCommands, diagnostics);
    } else if (name == "RootKey") {
      v = ParseNameValue(pair, kRootKeys, diagnostics);
    } else if (name == "HotKey") {
      v = parseHotKey(pair, diagnostics);
    } else if (name == "CompressMethod") {
      v = ParseNameValue(pair, kCompressMethods, diagnostics);
    } else {
      // The limits come from the field's own type: an unsigned 8-bit field takes 0 to 255, a
      // signed 16-bit one -32768 to 32767. The upper limit travels as uint64_t so that the maximum
      // of an unsigned 64-bit field is not lost.
      v = ParseNumberValue(pair, std::is_signed_v<T> ? int64_t(std::numeric_limits<T>::min()) : 0,
                           uint64_t(std::numeric_limits<T>::max()), diagnostics);
    }
    // The named values were not checked against T, so the numbers in those tables must fit the
    // fields they serve.
    if (v) member = T(*v);
  } else {
    // A field of any other type cannot be written in a description. ApplyFieldPair then answers as
    // if the record had no such key.
    return false;
  }
  return true;
}

}  // namespace

// The record passed to the lambda is const, so decay_t strips it to the plain type that
// TRecordLayout is specialised for.
std::vector<std::string> SectionKeys(TSectionKind kind) {
  std::vector<std::string> keys = withRecordOf(kind, [](const auto& r) { return recordKeys<std::decay_t<decltype(r)>>(); });
  for (std::string& key : builderKeys(kind)) keys.push_back(std::move(key));
  return keys;
}

std::vector<std::string> SectionOptionWords(TSectionKind kind) {
  return withRecordOf(kind, [](const auto& r) {
    std::vector<std::string> words;
    // The requires test lets records without an Options member compile and return an empty list.
    // decltype(r.Options) gives the member's declared type, without the const of r, and so matches
    // FlagsEnum. For [Files] the list includes the builder's word "External".
    if constexpr (requires { r.Options; }) words = NamesOf(optionWords<typename FlagsEnum<decltype(r.Options)>::type>());
    return words;
  });
}

// Compares without regard to case and looks at the record's fields only. isKey is not asked, so
// fields that the builder computes are matched as well, while a key of the builder's own counts
// only if the record has a text field of that name.
bool IsTextKey(TSectionKind kind, const std::string& key) {
  return withRecordOf(kind, [&](const auto& r) {
    using R = std::decay_t<decltype(r)>;
    bool text = false;
    ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
      using T = typename std::remove_cvref_t<decltype(field)>::Type;
      if (kIsStringField<T> && SameTextAscii(field.name, key)) text = true;
    });
    return text;
  });
}

// Visits every field, since ForEachField has no early exit; once a field has been applied, the
// flag makes the remaining visits do nothing. False means that no field matched, that the match is
// withheld by isKey, or that its type cannot be parsed, so the caller can go on to try the
// builder's own keys.
template <class R>
bool ApplyFieldPair(R& record, TSectionKind kind, const TPair& pair, TDiagnostics& diagnostics) {
  bool applied = false;
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    if (applied || !SameTextAscii(field.name, pair.key) || !isKey(TRecordLayout<R>::kName, field.name)) return;
    // The layout's spelling is passed on rather than the user's. A pair written "hotkey:
    // Ctrl+Alt+D" thus still meets the exact comparison with "HotKey" in parseField.
    applied = parseField(record.*(field.member), field.name, kind, pair, diagnostics);
  });
  return applied;
}

// The header only declares the template, and its body is in this source file. Other files can
// therefore link only against the record types listed in ZELK_SETUP_RECORD_TYPES.
#define ZELK_INSTANTIATE(R) template bool ApplyFieldPair<R>(R&, TSectionKind, const TPair&, TDiagnostics&);
ZELK_SETUP_RECORD_TYPES(ZELK_INSTANTIATE)
#undef ZELK_INSTANTIATE
