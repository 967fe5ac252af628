// From a description's sections to the setup's records: the keys each
// section takes beyond its record's plain fields (files named by a path,
// languages and permission sets named by name), the defaults a description
// need not spell out, the [Files] sources, and the checks once every name is
// known.
#include "tools/setupbuild/setup_description.h"

#include <algorithm>
#include <map>

#include "setup/data/compress.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "tools/setupbuild/description_checks.h"
#include "tools/setupbuild/description_code.h"
#include "tools/setupbuild/description_keys.h"
#include "tools/setupbuild/description_parser.h"
#include "tools/setupbuild/description_sources.h"
#include "tools/setupbuild/description_text.h"
#include "tools/setupbuild/description_values.h"
#include "tools/setupbuild/pe_version.h"
#include "tools/setupwriter/setup_defaults.h"

namespace {

// Texts that a description names by file: license and information texts.
constexpr uint64_t kMaxTextFileSize = 16u << 20;

// Joins the section's keys with commas for an error text, used when no key is near enough to
// suggest.
std::string keyList(TSectionKind kind) {
  std::string list;
  for (const std::string& key : SectionKeys(kind)) list += (list.empty() ? "" : ", ") + key;
  return list;
}

// The first pair with this key, ASCII case ignored, or null. The pointer leads into the line
// itself, so it holds only while the parsed description stays unchanged.
const TPair* findPair(const TEntryLine& line, const char* key) {
  for (const TPair& pair : line.pairs) {
    if (SameTextAscii(pair.key, key)) return &pair;
  }
  return nullptr;
}

// True for an empty name and for one that has a separator or another of the listed characters
// anywhere in it: "out\setup" and "a:b" are caught, "my setup" is not.
bool startsWithBlankOrSeparator(const std::string& name) {
  return name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

// Permission words: WHO-ACCESS, who a well-known group, access a right
// of files and folders or registry keys.
struct TWellKnownSid {
  const char* name;
  // Only the last of the six bytes of a SID's authority, which is enough for the small authorities
  // used here.
  uint8_t authority;
  // How many of sub0 and sub1 count; with 1, sub1 stays 0 and is still written to the record.
  uint8_t subCount;
  uint32_t sub0, sub1;
};
// Each row spells a SID: admins is S-1-5-32-544, so authority 5 and two sub-authorities, 32 and
// 544, while system is S-1-5-18 with one.
const TWellKnownSid kWellKnownSids[] = {
    {"everyone", 1, 1, 0, 0},       {"creatorowner", 3, 1, 0, 0},   {"system", 5, 1, 18, 0},
    {"authusers", 5, 1, 11, 0},     {"service", 5, 1, 6, 0},        {"networkservice", 5, 1, 20, 0},
    {"localservice", 5, 1, 19, 0},  {"admins", 5, 2, 32, 544},      {"users", 5, 2, 32, 545},
    {"guests", 5, 2, 32, 546},      {"powerusers", 5, 2, 32, 547},
};
// Windows access masks by the word after the dash. They go into the permission record unchanged,
// as the low 32 bits in little-endian order.
const TNameTable kAccessRights = {
    {"full", 0x001F01FF}, {"modify", 0x001301BF}, {"readexec", 0x001200A9}, {"read", 0x00120089},
    {"keyfull", 0x000F003F}, {"keyread", 0x00020019},
};

// Reads one description once. The read methods fill out_ section by section, and a later one looks
// names up in what an earlier one stored, so their order in Read matters. Mistakes in the
// description go to the diagnostics and reading goes on, so that one run can report many of them;
// Read gives no result if there were any.
class TReader {
 public:
  TReader(SystemFiles& files, const std::string& path, TDiagnostics& diagnostics)
      : files_(files), path_(path), d_(diagnostics) {}

  std::optional<TDescribedSetup> Read();

 private:
  SystemFiles& files_;
  // A reference, like files_ and d_: the caller's objects have to outlive the reader.
  const std::string& path_;
  TDiagnostics& d_;
  TParsedDescription parsed_;
  TDescribedSetup out_;
  // The set names by position, in step with out_.data.Permissions. PermissionsEntry keys are
  // resolved to an index into this list, so the two must grow together.
  std::vector<std::string> permissionNames_;
  // Without a value when the key was not given, which is what decides whether the setup is marked
  // as needing a password.
  std::optional<std::u16string> password_;
  std::vector<bool> externalFiles_;  // per [Files] line

  // Cleared by apply and read by require, so require has to follow the apply of the same line
  // before another line is applied.
  bool unknownKeySeen_ = false;  // in the entry being read

  void unknownKey(TSectionKind kind, const TPair& pair) {
    unknownKeySeen_ = true;
    const std::string nearest = NearestName(pair.key, SectionKeys(kind));
    d_.Error(pair.keyPos, "unknown key '" + pair.key + "' in [" + SectionName(kind) + "]" +
                              (nearest.empty() ? "; its keys are " + keyList(kind)
                                               : "; did you mean '" + nearest + "'?"));
  }

  // After apply: an entry with a misspelt key has the error of that key only.
  void require(TSectionKind kind, const TEntryLine& line, std::initializer_list<const char*> keys) {
    // A misspelt key is likely the missing one: for "Nmae: x" the error on Nmae is enough, and a
    // second one about a missing Name would only distract.
    if (unknownKeySeen_) return;
    for (const char* key : keys) {
      const TPair* pair = findPair(line, key);
      // A key given with an empty value counts as missing.
      if (!pair || pair->value.empty()) {
        d_.Error(line.pos, "this [" + SectionName(kind) + "] entry has no '" + key + "'; write '" + key + ": ...'");
      }
    }
  }

  // Applies the plain field pairs; special returns true for the pairs it took.
  template <class R, class Special>
  void apply(R& record, TSectionKind kind, const TEntryLine& line, Special&& special) {
    unknownKeySeen_ = false;
    for (const TPair& pair : line.pairs) {
      // The special keys go first, so a key taken there never reaches the plain fields. A callback
      // may also just take note of a pair and return false, which lets the pair be applied as
      // usual.
      if (special(pair)) continue;
      if (!ApplyFieldPair(record, kind, pair, d_)) unknownKey(kind, pair);
    }
  }

  // The path is resolved against the folder of the line, not the current one. Any failure becomes
  // an error at the value and no result, so callers need only skip the assignment.
  std::optional<std::string> readTextFile(const TEntryLine& line, const TPair& pair) {
    const std::string path = DescriptionPath(line.folder, pair.value);
    try {
      TFile file(files_, path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
      const uint64_t size = file.Size();
      // Caught below like a failed read, so it ends up as the reason in the same error. The limit
      // also keeps the size well within the 32 bits that ReadBuffer is given.
      if (size > kMaxTextFileSize) throw ESetupError("too large for a text of the setup");
      std::string bytes(size_t(size), '\0');
      if (!bytes.empty()) file.ReadBuffer(bytes.data(), uint32_t(bytes.size()));
      return bytes;
    } catch (const std::exception& e) {
      d_.Error(pair.valuePos, "cannot read '" + pair.value + "' for '" + pair.key + "': " + e.what());
      return std::nullopt;
    }
  }

  // Returns true once the key is one of the three, even if its file could not be read; target then
  // keeps its old value. Returning false there would add a wrong "unknown key" error to the one
  // already given.
  bool textFileKey(const TEntryLine& line, const TPair& pair, std::string& target) {
    for (const char* key : {"LicenseText", "InfoBeforeText", "InfoAfterText"}) {
      if (!SameTextAscii(pair.key, key)) continue;
      if (auto text = readTextFile(line, pair)) target = std::move(*text);
      return true;
    }
    return false;
  }

  // Turns the name of a permission set into its index. readPermissions must have run before, or no
  // name would be found. An unknown name is reported but the key still counts as taken, and target
  // keeps its default.
  bool permissionsEntryKey(const TPair& pair, int16_t& target) {
    if (!SameTextAscii(pair.key, "PermissionsEntry")) return false;
    for (size_t i = 0; i < permissionNames_.size(); i++) {
      if (SameTextAscii(permissionNames_[i], pair.value)) {
        target = int16_t(i);
        return true;
      }
    }
    d_.Error(pair.valuePos, "unknown permission set '" + pair.value + "' in 'PermissionsEntry'" +
                                DidYouMeanOrDefined(pair.value, permissionNames_, "[Permissions]"));
    return true;
  }

  void readSetup();
  void readLanguages();
  void readCustomMessages();
  void readPermissions();
  template <class R>
  void readList(TSectionKind kind, std::vector<R>& list, std::initializer_list<const char*> required);
  void readFiles();
  void readRegistry();
  void readIni();
  void check(const TCompiledCode& code);
  std::vector<std::string> languageNames() const {
    std::vector<std::string> names;
    for (const TSetupLanguageEntry& language : out_.data.Languages) names.push_back(language.Name);
    return names;
  }
};

// Works in three steps: defaults that do not depend on the description, then its pairs, which
// overwrite them, then the defaults and checks that need the final values, such as a folder named
// after the program.
void TReader::readSetup() {
  TSetupHeader& h = out_.data.Header;
  h.MinVersion = DefaultMinVersion();
  h.SlicesPerDisk = 1;
  h.CompressMethod = kCompressLzma;
  h.PrivilegesRequired = TSetupPrivileges::Admin;
  h.ShowLanguageDialog = TSetupShowLanguageDialog::Auto;
  h.LanguageDetectionMethod = TSetupLanguageDetection::UILanguage;
  h.BackColor = 0xFF0000;
  h.WizardImageBackColor = 0x400000;
  // Options set before the pairs are applied, so that the description can still switch them off.
  for (TSetupHeaderOption option : {TSetupHeaderOption::Uninstallable, TSetupHeaderOption::CreateAppFolder,
                                    TSetupHeaderOption::UninstallRegKey, TSetupHeaderOption::AllowNoShortcuts}) {
    h.Options.Include(option);
  }
  TPackageOptions& p = out_.package;
  p.Compressor = {9, 32u << 20};
  std::map<std::string, TSourcePos> seen;
  bool showLanguageDialogGiven = false;
  const TPair* appName = nullptr;
  for (const TEntryLine& line : parsed_.Of(TSectionKind::Setup)) {
    for (const TPair& pair : line.pairs) {
      const std::string lower = AsciiLowerCase(pair.key);
      // The map spans the lines of the section and uses lower-case keys, so "AppName" and
      // "appname" on different lines count as the same key. It keeps the first position for the
      // error text.
      if (auto [at, fresh] = seen.emplace(lower, pair.keyPos); !fresh) {
        d_.Error(pair.keyPos, "'" + pair.key + "' is given twice in [Setup] (first at " + PosText(at->second) +
                                  "); give it once");
      }
    }
    apply(h, TSectionKind::Setup, line, [&](const TPair& pair) {
      // The target is picked before the key is known to be a text file key. For any other key it
      // falls to InfoAfterText, which is harmless as textFileKey then returns false without
      // touching it.
      if (textFileKey(line, pair, SameTextAscii(pair.key, "LicenseText")      ? h.LicenseText
                                  : SameTextAscii(pair.key, "InfoBeforeText") ? h.InfoBeforeText
                                                                              : h.InfoAfterText)) {
        return true;
      }
      // This and the next test only take note; the pair goes on to the plain fields through the
      // final return false.
      if (SameTextAscii(pair.key, "AppName")) appName = &pair;
      if (SameTextAscii(pair.key, "ShowLanguageDialog")) showLanguageDialogGiven = true;
      if (SameTextAscii(pair.key, "Password")) {
        if (pair.value.empty()) d_.Error(pair.valuePos, "'Password' is empty; leave it out for a setup without one");
        password_ = Utf8ToUtf16(pair.value);
        return true;
      }
      if (SameTextAscii(pair.key, "OutputBaseName")) {
        if (startsWithBlankOrSeparator(pair.value)) {
          d_.Error(pair.valuePos, "'" + pair.value + "' is no file name for 'OutputBaseName'; write a name without "
                                  "folder, such as 'mysetup'");
        }
        p.BaseName = pair.value;
        return true;
      }
      if (SameTextAscii(pair.key, "Layout")) {
        static const TNameTable kLayouts = {{"OneFile", uint64_t(TPackageLayout::OneFile)},
                                            {"Separate", uint64_t(TPackageLayout::Separate)}};
        // A value that does not parse has been reported by the parse function, and the option
        // keeps its default; the keys below follow the same pattern.
        if (auto v = ParseNameValue(pair, kLayouts, d_)) p.Layout = TPackageLayout(*v);
        return true;
      }
      if (SameTextAscii(pair.key, "SliceSize")) {
        if (auto v = ParseNumberValue(pair, 0, UINT32_MAX, d_)) p.SliceSize = uint64_t(*v);
        return true;
      }
      if (SameTextAscii(pair.key, "SolidCompression")) {
        if (auto v = ParseYesNoValue(pair, d_)) p.Solid = *v;
        return true;
      }
      if (SameTextAscii(pair.key, "WizardImage") || SameTextAscii(pair.key, "WizardSmallImage")) {
        if (auto image = readTextFile(line, pair)) {
          // Tests only the two letters a bitmap file starts with. An empty or one-byte file
          // compares unequal and is refused too.
          if (image->compare(0, 2, "BM") != 0) {
            d_.Error(pair.valuePos, "'" + pair.value + "' is no Windows bitmap file; give a .bmp file");
          } else {
            (SameTextAscii(pair.key, "WizardImage") ? out_.data.WizardImage : out_.data.WizardSmallImage) =
                std::move(*image);
          }
        }
        return true;
      }
      return false;
    });
  }
  if (!appName || h.AppName.empty()) {
    TSourcePos top;
    top.file = std::make_shared<const std::string>(path_);
    top.line = top.column = 1;
    d_.Error(parsed_.Of(TSectionKind::Setup).empty() ? top : parsed_.Of(TSectionKind::Setup).front().pos,
             "[Setup] has no 'AppName'; write 'AppName: My Program'");
  }
  // Each text left empty is derived from AppName, so a key given with an empty value gets the
  // default as well. AppName "Foo" with AppVersion "1.2" gives the versioned name "Foo 1.2", the
  // AppId "Foo" and the folder "{pf}\Foo".
  if (h.AppVersionedName.empty()) h.AppVersionedName = h.AppVersion.empty() ? h.AppName : h.AppName + " " + h.AppVersion;
  if (h.AppId.empty()) h.AppId = h.AppName;
  if (h.DefaultDirName.empty()) h.DefaultDirName = "{pf}\\" + h.AppName;
  if (h.DefaultGroupName.empty()) h.DefaultGroupName = h.AppName;
  if (h.UninstallFilesDir.empty()) h.UninstallFilesDir = "{app}";
  // With one language or none there is nothing to choose, so the dialog is turned off, unless the
  // description set the key itself.
  if (!showLanguageDialogGiven && parsed_.Of(TSectionKind::Languages).size() <= 1) {
    h.ShowLanguageDialog = TSetupShowLanguageDialog::No;
  }
  // Runs after the pairs, so a given password sets both options whatever the description's own
  // options say.
  if (password_) {
    h.Options.Include(TSetupHeaderOption::PasswordRequired);
    h.Options.Include(TSetupHeaderOption::EncryptionUsed);
    p.Password = password_;
  }
  // The package options repeat two header fields. They are copied only now, when the pairs have
  // been applied; earlier they would carry the defaults.
  p.CompressMethod = h.CompressMethod;
  p.SlicesPerDisk = h.SlicesPerDisk;
  // A second pass over the lines, because Layout may stand after SliceSize and its final value is
  // known only when the pairs are read.
  for (const TEntryLine& line : parsed_.Of(TSectionKind::Setup)) {
    if (const TPair* size = findPair(line, "SliceSize"); size && p.Layout == TPackageLayout::OneFile) {
      d_.Error(size->keyPos, "'SliceSize' applies to 'Layout: Separate'; a one-file setup has no slices");
    }
    // The engine refuses a longer AppId once expanded; without constants it
    // is known now.
    if (const TPair* id = findPair(line, "AppId");
        id && id->value.find('{') == std::string::npos && id->value.size() > 127) {
      d_.Error(id->valuePos, "'AppId' has " + std::to_string(id->value.size()) +
                                 " characters; the engine takes at most 127");
    }
  }
  // The default is 1, so a smaller number can only come from the description, and the pair to
  // point at is searched for.
  if (h.SlicesPerDisk < 1) {
    for (const TEntryLine& line : parsed_.Of(TSectionKind::Setup)) {
      if (const TPair* pair = findPair(line, "SlicesPerDisk")) d_.Error(pair->valuePos, "'SlicesPerDisk' is at least 1");
    }
  }
}

// Fills the language list, whose order gives the indexes that custom messages refer to. A
// description without [Languages] gets the English entry alone.
void TReader::readLanguages() {
  const TSetupLanguageEntry english = EnglishLanguageEntry();
  const auto& lines = parsed_.Of(TSectionKind::Languages);
  if (lines.empty()) {
    out_.data.Languages.push_back(english);
    return;
  }
  for (const TEntryLine& line : lines) {
    // A language of its own messages starts from the English fonts only; one
    // without takes the English entry whole, its messages being English.
    TSetupLanguageEntry language = english;
    language.Name.clear();
    // Looks ahead for Data, since the English name and ID must be cleared before apply. Clearing
    // them afterwards would wipe a LanguageName or LanguageID that the line gives.
    if (findPair(line, "Data")) {
      language.LanguageName.clear();
      language.LanguageID = 0;
    }
    bool dataGiven = false;
    apply(language, TSectionKind::Languages, line, [&](const TPair& pair) {
      if (textFileKey(line, pair, SameTextAscii(pair.key, "LicenseText")      ? language.LicenseText
                                  : SameTextAscii(pair.key, "InfoBeforeText") ? language.InfoBeforeText
                                                                              : language.InfoAfterText)) {
        return true;
      }
      if (!SameTextAscii(pair.key, "Data")) return false;
      dataGiven = true;
      // The text file is compiled to the binary block the record holds. A mistake in the messages
      // is reported at the file's name in the description.
      if (auto source = readTextFile(line, pair)) {
        try {
          const std::vector<uint8_t> block = BuildMessagesBlock(CompileMessagesSource(*source));
          language.Data.assign(block.begin(), block.end());
        } catch (const std::exception& e) {
          d_.Error(pair.valuePos, "the messages in '" + pair.value + "': " + e.what());
        }
      }
      return true;
    });
    require(TSectionKind::Languages, line, {"Name"});
    if (!dataGiven) language.Data = english.Data;
    // Reached with an empty name when Data was given without a LanguageName: the entry's Name,
    // such as "de", then stands in for it.
    if (language.LanguageName.empty()) language.LanguageName = Utf8ToUtf16(language.Name);
    for (const TSetupLanguageEntry& earlier : out_.data.Languages) {
      if (SameTextAscii(earlier.Name, language.Name)) {
        d_.Error(line.pos, "language '" + language.Name + "' is defined twice; give each language one entry");
      }
    }
    out_.data.Languages.push_back(std::move(language));
  }
}

// Resolves LanguageIndex from a language's name to its position, so readLanguages has to come
// first.
void TReader::readCustomMessages() {
  const std::vector<std::string> languages = languageNames();
  for (const TEntryLine& line : parsed_.Of(TSectionKind::CustomMessages)) {
    TSetupCustomMessageEntry message;
    apply(message, TSectionKind::CustomMessages, line, [&](const TPair& pair) {
      if (!SameTextAscii(pair.key, "LanguageIndex")) return false;
      // The value -2 marks "not found", as found languages give 0 and up. It does not outlast the
      // callback: after the error it becomes -1.
      message.LanguageIndex = -2;
      for (size_t i = 0; i < languages.size(); i++) {
        if (SameTextAscii(languages[i], pair.value)) message.LanguageIndex = int32_t(i);
      }
      if (message.LanguageIndex == -2) {
        const std::string nearest = NearestName(pair.value, languages);
        d_.Error(pair.valuePos, "unknown language '" + pair.value + "' in 'LanguageIndex'" +
                                    (nearest.empty() ? "; leave it out for every language"
                                                     : "; did you mean '" + nearest + "'?"));
        message.LanguageIndex = -1;
      }
      return true;
    });
    require(TSectionKind::CustomMessages, line, {"Name"});
    out_.data.CustomMessages.push_back(std::move(message));
  }
}

// Each word of Permissions, such as "users-modify", becomes one binary record, and the records of
// a set are joined in one string without separators. Words in error add nothing to it.
void TReader::readPermissions() {
  for (const TEntryLine& line : parsed_.Of(TSectionKind::Permissions)) {
    TSetupPermissionEntry set;
    std::string name;
    apply(set, TSectionKind::Permissions, line, [&](const TPair& pair) {
      if (SameTextAscii(pair.key, "Name")) {
        name = pair.value;
        return true;
      }
      if (!SameTextAscii(pair.key, "Permissions")) return false;
      // The second part is the word's offset in the value, which lets errors point at the word and
      // not at the start of the list.
      for (const auto& [word, i] : ValueWords(pair.value)) {
        const size_t dash = word.find('-');
        const TWellKnownSid* sid = nullptr;
        for (const TWellKnownSid& known : kWellKnownSids) {
          // A word without a dash matches no group, even if it is a group's name, and ends in the
          // error below that shows the GROUP-ACCESS form.
          if (dash != std::string::npos && SameTextAscii(known.name, word.substr(0, dash))) sid = &known;
        }
        std::optional<uint64_t> access;
        if (sid) {
          // A copy of the pair cut down to the access word, so that an error of ParseNameValue
          // points there. In "users-modify" at the start of the value, the dash is at 5 and the
          // position moves on by 6.
          TPair right = pair;
          right.value = word.substr(dash + 1);
          right.valuePos = Advanced(pair.valuePos, i + dash + 1);
          access = ParseNameValue(right, kAccessRights, d_);
        } else {
          std::vector<std::string> who;
          for (const TWellKnownSid& known : kWellKnownSids) who.emplace_back(known.name);
          const std::string group = word.substr(0, dash);
          const std::string nearest = NearestName(group, who);
          d_.Error(Advanced(pair.valuePos, i),
                   "unknown group '" + group + "' in 'Permissions'" +
                       (nearest.empty() ? "; write GROUP-ACCESS, such as users-modify" : "; did you mean '" + nearest + "'?"));
        }
        if (sid && access) {
          // Bytes left out here stay 0. The numbers are little-endian: users-modify has 5 at byte
          // 5, 2 at byte 6, then 20 00 00 00 at 8, 21 02 00 00 (545) at 12 and BF 01 13 00
          // (0x001301BF) at 16.
          uint8_t record[kPermissionRecordSize] = {};
          record[5] = sid->authority;  // the identifier authority, big-endian in 6 bytes
          record[6] = sid->subCount;
          for (int b = 0; b < 4; b++) {
            record[8 + b] = uint8_t(sid->sub0 >> (8 * b));
            record[12 + b] = uint8_t(sid->sub1 >> (8 * b));
            record[16 + b] = uint8_t(*access >> (8 * b));
          }
          set.Permissions.append(reinterpret_cast<const char*>(record), sizeof record);
        }
      }
      return true;
    });
    require(TSectionKind::Permissions, line, {"Name", "Permissions"});
    for (const std::string& earlier : permissionNames_) {
      if (SameTextAscii(earlier, name)) d_.Error(line.pos, "permission set '" + name + "' is defined twice");
    }
    // Added even after an error, together with the record below; leaving one of them out would
    // shift the indexes of the sets that follow.
    permissionNames_.push_back(name);
    out_.data.Permissions.push_back(std::move(set));
  }
}

template <class R>
void TReader::readList(TSectionKind kind, std::vector<R>& list, std::initializer_list<const char*> required) {
  for (const TEntryLine& line : parsed_.Of(kind)) {
    R record;
    // Set ahead of apply, so a value in the description wins. The compile-time tests let one
    // template serve record types with and without these fields.
    if constexpr (kIsVersionedRecord<R>) record.MinVersion = kEveryWindows;
    if constexpr (requires { record.ShowCmd; }) record.ShowCmd = kShowNormal;
    apply(record, kind, line, [&](const TPair& pair) {
      if constexpr (requires { record.PermissionsEntry; }) {
        if (permissionsEntryKey(pair, record.PermissionsEntry)) return true;
      }
      return false;
    });
    require(kind, line, required);
    // One record per line, also for a line with errors: readIni, readRegistry and check rely on
    // record i belonging to line i.
    list.push_back(std::move(record));
  }
}

// Adds the option afterwards by line index. Only the presence of the key counts, so an Entry with
// an empty value is still written.
void TReader::readIni() {
  readList(TSectionKind::INI, out_.data.IniEntries, {"Filename", "Section"});
  const auto& lines = parsed_.Of(TSectionKind::INI);
  for (size_t i = 0; i < lines.size(); i++) {
    // An entry is written when the entry's key is named.
    if (findPair(lines[i], "Entry")) out_.data.IniEntries[i].Options.Include(TSetupIniOption::HasValue);
  }
}

// "01 0a ff": the bytes of a REG_BINARY value.
std::optional<std::string> hexBytes(const TPair& pair, TDiagnostics& d) {
  // Stays empty for a value that is empty or all blanks, which is a valid result and differs from
  // the missing one returned on an error.
  std::string bytes;
  const std::string& t = pair.value;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == ' ' || t[i] == '\t') {
      i++;
      continue;
    }
    auto digit = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // A byte is exactly two digits followed by a blank or the end: "1 0a" fails for its single
    // digit and "010a" for the missing blank. The lengths are tested first, so no character past
    // the end is read.
    if (i + 1 >= t.size() || digit(t[i]) < 0 || digit(t[i + 1]) < 0 ||
        (i + 2 < t.size() && t[i + 2] != ' ' && t[i + 2] != '\t')) {
      d.Error(Advanced(pair.valuePos, i), "binary 'ValueData' is bytes in hexadecimal separated by blanks, such as '01 0a ff'");
      return std::nullopt;
    }
    bytes += char(digit(t[i]) * 16 + digit(t[i + 1]));
    i += 2;
  }
  return bytes;
}

// A second pass over the finished records, since ValueType may stand after ValueData in a line and
// decides how the data is to be read.
void TReader::readRegistry() {
  readList(TSectionKind::Registry, out_.data.RegistryEntries, {"RootKey", "Subkey"});
  const auto& lines = parsed_.Of(TSectionKind::Registry);
  for (size_t i = 0; i < lines.size(); i++) {
    TSetupRegistryEntry& entry = out_.data.RegistryEntries[i];
    const TPair* data = findPair(lines[i], "ValueData");
    if (!data) continue;
    // Binary data replaces the text of the field with its raw bytes. A DWord is parsed only for
    // the errors this may raise and the entry keeps its text; one with "{" is left out, as its
    // number is not known until the constant is expanded.
    if (entry.ValueType == TSetupRegistryValueType::Binary) {
      if (auto bytes = hexBytes(*data, d_)) entry.ValueData = *bytes;
    } else if (entry.ValueType == TSetupRegistryValueType::DWord && data->value.find('{') == std::string::npos) {
      // The engine takes decimal or "$" hexadecimal within 32 bits.
      ParseNumberValue(*data, 0, UINT32_MAX, d_);
    } else if (entry.ValueType == TSetupRegistryValueType::None) {
      d_.Error(data->keyPos, "'ValueData' needs a 'ValueType' such as String or DWord");
    }
  }
}

// Expands each [Files] line into one entry per source file found, and lists each distinct source
// path once among the package's files. Entries in the result therefore do not line up with the
// description's lines.
void TReader::readFiles() {
  const auto& lines = parsed_.Of(TSectionKind::Files);
  std::map<std::string, int32_t> locationOf;  // source path -> index into the package's files
  for (const TEntryLine& line : lines) {
    TSetupFileEntry entry;
    entry.MinVersion = kEveryWindows;
    std::vector<std::string> excludes;
    const TPair* excludesPair = nullptr;
    apply(entry, TSectionKind::Files, line, [&](const TPair& pair) {
      if (permissionsEntryKey(pair, entry.PermissionsEntry)) return true;
      if (!SameTextAscii(pair.key, "Excludes")) return false;
      excludes = ParseExcludes(pair.value);
      excludesPair = &pair;
      return true;
    });
    require(TSectionKind::Files, line, {"SourceFilename", "DestName"});
    const bool external = (entry.Options.Bits() & kExternalFileBit) != 0;
    // Stored before any continue below, so the list keeps one element per line for check. The
    // entry itself loses the External bit on the next line, so this is the only place left that
    // knows it.
    externalFiles_.push_back(external);
    entry.Options.SetBits(entry.Options.Bits() & ~kExternalFileBit);
    const TPair* source = findPair(line, "SourceFilename");
    // A missing SourceFilename has been reported by require, and so has a missing DestName;
    // without either there is nothing to search for.
    if (!source || source->value.empty() || entry.DestName.empty()) continue;
    if (external) {
      if (excludesPair) d_.Error(excludesPair->keyPos, "'Excludes' applies to the files the setup carries, not to an External entry");
      // An External entry stays a single entry with its SourceFilename as written; no file is
      // searched for or packed on the build machine.
      out_.data.Files.push_back(std::move(entry));
      continue;
    }
    if (const TPair* size = findPair(line, "ExternalSize")) {
      d_.Error(size->keyPos, "'ExternalSize' is for External entries; the setup counts the size of the files it carries");
    }
    TSourceSearch search;
    search.pattern = DescriptionPath(line.folder, source->value);
    search.recurse = entry.Options.Has(TSetupFileOption::RecurseSubdirs);
    search.excludes = excludes;
    // Only the file name part of the pattern is tested, not the folder.
    const bool wildcards = HasWildcards(PathExtractName(source->value, TLeadBytes{}));
    const bool customName = entry.Options.Has(TSetupFileOption::CustomDestName);
    if (customName && (wildcards || search.recurse)) {
      d_.Error(source->valuePos, "with CustomDestName, 'DestName' names one file; give one source file without "
                                 "wildcards, or leave CustomDestName out so that 'DestName' is the folder");
      continue;
    }
    const TSourceResult found = FindSourceFiles(files_, search);
    if (!found.failedFolder.empty()) {
      d_.Error(source->valuePos, "cannot list the folder '" + found.failedFolder + "': " + found.failure);
      continue;
    }
    // SkipIfSourceMissing silences a missing folder as well as a pattern without matches. In both
    // cases the line adds nothing, not even the empty folders handled further down.
    if (found.files.empty()) {
      if (!entry.Options.Has(TSetupFileOption::SkipIfSourceMissing)) {
        d_.Error(source->valuePos, found.folderMissing
                                       ? "no folder '" + PathExtractPath(source->value, TLeadBytes{}) +
                                             "' for 'SourceFilename' (paths are relative to the description)"
                                       : "no file matches '" + source->value +
                                             "'; give SkipIfSourceMissing in 'Options' if that may be so");
      }
      continue;
    }
    // A trailing backslash is dropped so that the joins below do not double it.
    const std::string folder = RemoveBackslash(entry.DestName, TLeadBytes{});
    for (const TSourceFile& file : found.files) {
      TSetupFileEntry one = entry;
      // The build machine's path must not end up in the setup; a packed file is reached through
      // LocationEntry.
      one.SourceFilename.clear();
      if (!customName) {
        // DestName was the folder and becomes the full name: "{app}" with a.png from subfolder img
        // gives "{app}\img\a.png". The option then marks it as a file's name.
        one.DestName = folder + "\\" + (file.subdir.empty() ? "" : file.subdir + "\\") + file.name;
        one.Options.Include(TSetupFileOption::CustomDestName);
      }
      // The index offered is the one a new file gets by the push_back below. A path met before
      // keeps its old index, so two entries with the same source share one packed file.
      auto [at, fresh] = locationOf.emplace(file.path, int32_t(out_.files.size()));
      if (fresh) {
        TPackageFile packaged;
        packaged.SourcePath = file.path;
        // The system's own time, to 100 ns on every platform.
        if (!files_.LastWriteTime(false, file.path, packaged.Entry.TimeStamp)) {
          d_.Error(source->valuePos,
                   "cannot read the time of '" + file.path + "': " + SystemErrorText(files_.LastError()));
        }
        packaged.Entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
        TPeFacts facts;
        // A failed read is reported and the facts stay empty. The file is still added, because its
        // index is already in the map and later indexes count on it.
        try {
          facts = ReadPeFacts(files_, file.path);
        } catch (const std::exception& e) {
          d_.Error(source->valuePos, "cannot read '" + file.path + "': " + e.what());
        }
        if (facts.hasVersion) {
          packaged.Entry.FileVersionMS = facts.versionMS;
          packaged.Entry.FileVersionLS = facts.versionLS;
          packaged.Entry.Flags.Include(TSetupFileLocationFlag::VersionInfoValid);
        }
        packaged.CallFilter = facts.isProgram;
        out_.files.push_back(std::move(packaged));
      }
      one.LocationEntry = at->second;
      out_.data.Files.push_back(std::move(one));
    }
    // Folders without files would not come from the entries above, so they become [Dirs] records.
    // They take over the entry's conditions, such as its components and tasks, and so are made
    // under the same conditions as its files.
    if (entry.Options.Has(TSetupFileOption::CreateAllSubdirs)) {
      for (const std::string& subdir : found.emptySubdirs) {
        TSetupDirEntry dir;
        dir.DirName = folder + "\\" + subdir;
        dir.Components = entry.Components;
        dir.Tasks = entry.Tasks;
        dir.Languages = entry.Languages;
        dir.Check = entry.Check;
        dir.MinVersion = entry.MinVersion;
        dir.OnlyBelowVersion = entry.OnlyBelowVersion;
        out_.data.Dirs.push_back(std::move(dir));
      }
    }
  }
  // Tests the final option, after the description had its chance to switch it off, so readSetup
  // must have run.
  if (out_.data.Header.Options.Has(TSetupHeaderOption::Uninstallable)) {
    // The uninstaller program: the engine copies itself there.
    TSetupFileEntry uninstaller;
    uninstaller.DestName = "{uninstallexe}";
    uninstaller.MinVersion = kEveryWindows;
    uninstaller.FileType = TSetupFileType::UninstExe;
    out_.data.Files.push_back(std::move(uninstaller));
  }
}

// Texts the engine does not expand: names, fonts, messages and the
// builder's own keys.
bool holdsConstants(TSectionKind kind, const TPair& pair, const TSetupData& data, size_t entryIndex) {
  // Sorts out the exceptions first; whatever is left is decided by whether the key is a text key
  // of its section.
  switch (kind) {
    case TSectionKind::Languages:
    case TSectionKind::CustomMessages:
    case TSectionKind::Permissions:
      return false;
    case TSectionKind::Types:
    case TSectionKind::Components:
    case TSectionKind::Tasks:
      if (SameTextAscii(pair.key, "Name")) return false;
      break;
    case TSectionKind::Files:
      if (SameTextAscii(pair.key, "FontName")) return false;
      break;
    case TSectionKind::Registry:
      // The index finds the record of this pair's line, which works as the registry records are in
      // step with the lines. Binary data is hexadecimal digits, so it has no constants to check.
      if (SameTextAscii(pair.key, "ValueData") && entryIndex < data.RegistryEntries.size() &&
          data.RegistryEntries[entryIndex].ValueType == TSetupRegistryValueType::Binary) {
        return false;
      }
      break;
    default:
      break;
  }
  for (const char* key : {"LicenseText", "InfoBeforeText", "InfoAfterText"}) {
    if (SameTextAscii(pair.key, key)) return false;
  }
  return IsTextKey(kind, pair.key);
}

// Checks expressions and constants against the names that the description defines. It runs after
// the sections are read, so an entry may refer to a name that is defined further down.
void TReader::check(const TCompiledCode& code) {
  TCheckedNames names;
  for (const auto& type : out_.data.Types) names.types.push_back(type.Name);
  for (const auto& component : out_.data.Components) names.components.push_back(component.Name);
  for (const auto& task : out_.data.Tasks) names.tasks.push_back(task.Name);
  names.languages = languageNames();
  names.customMessages = out_.data.CustomMessages;
  TDescriptionChecker checker(std::move(names), code);
  // Walks the section kinds by number and stops at Code, so a new kind whose entries need checking
  // has to stand before Code in the enumeration.
  for (size_t k = 0; k < size_t(TSectionKind::Code); k++) {
    const TSectionKind kind = TSectionKind(k);
    const auto& lines = parsed_.Of(kind);
    for (size_t i = 0; i < lines.size(); i++) {
      // External entries have a source path on the user's machine, where constants are allowed and
      // checked. For the others the path belongs to the build and is left alone by the empty
      // branch below.
      const bool externalFile = kind == TSectionKind::Files && i < externalFiles_.size() && externalFiles_[i];
      for (const TPair& pair : lines[i].pairs) {
        // The order of the branches counts: expression keys are settled first, and the registry's
        // ValueData must come before the general case, which would refuse its two extra constants.
        if (IsExpressionKey(kind, pair.key)) {
          checker.Expression(kind, pair, d_);
        } else if (kind == TSectionKind::Files && SameTextAscii(pair.key, "SourceFilename") && !externalFile) {
          // A path of the build machine.
        } else if (kind == TSectionKind::Registry && SameTextAscii(pair.key, "ValueData")) {
          // The old value and the line break of a multi-string are known to
          // this expansion alone.
          if (holdsConstants(kind, pair, out_.data, i)) checker.Constants(pair, d_, {"olddata", "break"});
        } else if (holdsConstants(kind, pair, out_.data, i)) {
          checker.Constants(pair, d_);
        }
      }
    }
  }
}

std::optional<TDescribedSetup> TReader::Read() {
  const std::vector<TDescriptionLine> lines = ReadDescriptionLines(files_, path_, d_);
  // Nothing could be read, so the run ends here; going on would add a pointless error about the
  // missing AppName.
  if (d_.Any() && lines.empty()) return std::nullopt;
  parsed_ = ParseDescription(lines, d_);
  // Header first, since readFiles asks for its options; languages before custom messages, and
  // permissions before the sections whose entries name a set. Dirs come before files, as readFiles
  // appends its empty folders to them.
  readSetup();
  readLanguages();
  readCustomMessages();
  readPermissions();
  readList(TSectionKind::Types, out_.data.Types, {"Name"});
  readList(TSectionKind::Components, out_.data.Components, {"Name"});
  readList(TSectionKind::Tasks, out_.data.Tasks, {"Name"});
  readList(TSectionKind::Dirs, out_.data.Dirs, {"DirName"});
  readFiles();
  readList(TSectionKind::Icons, out_.data.Shortcuts, {"IconName", "Filename"});
  readIni();
  readRegistry();
  readList(TSectionKind::InstallDelete, out_.data.InstallDeleteEntries, {"Name"});
  readList(TSectionKind::UninstallDelete, out_.data.UninstallDeleteEntries, {"Name"});
  readList(TSectionKind::Run, out_.data.RunEntries, {"Filename"});
  readList(TSectionKind::UninstallRun, out_.data.UninstallRunEntries, {"Filename"});
  // Compiled ahead of check, which hands the result to the checker along with the names.
  const TCompiledCode code = CompileDescriptionCode(parsed_.code, d_);
  out_.data.Header.CompiledCodeText = code.bytes;
  check(code);
  // One error in any step is enough to drop the result, so the records filled in after a mistake
  // never reach the caller.
  if (d_.Any()) return std::nullopt;
  // An empty image means that none was given, as a file that failed to load has already ended the
  // run above.
  if (out_.data.WizardImage.empty()) out_.data.WizardImage = DefaultWizardImage();
  if (out_.data.WizardSmallImage.empty()) out_.data.WizardSmallImage = DefaultWizardSmallImage();
  // As out_ is a member, it would be copied without the move. It is left emptied, so Read can be
  // called only once per reader.
  return std::move(out_);
}

}  // namespace

std::optional<TDescribedSetup> ReadSetupDescription(SystemFiles& files, const std::string& path,
                                                    TDiagnostics& diagnostics) {
  // The reader keeps references to the three arguments and lives only for this call, so they need
  // not last longer.
  TReader reader(files, path, diagnostics);
  return reader.Read();
}
