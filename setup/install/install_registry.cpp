// The registry entries. Each entry is tried again while the user picks
// Retry. What the value and the key were before the entry is remembered: a
// failed installation brings the old value back and deletes only keys the
// installation created, and the records never make it delete a key or a
// value that existed before.
#include "setup/install/install_registry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_entry_run.h"
#include "setup/install/permission_sets.h"
#include "setup/install/retry_box.h"

namespace {

constexpr uint32_t kErrorInvalidData = 13;

enum class TKnown { No, Yes, Unknown };

bool hasNonBackslash(const std::string& subkey) { return subkey.find_first_not_of('\\') != std::string::npos; }

// A value as it was: its type and bytes, or that it was not there.
struct TOldValue {
  TKnown existed = TKnown::Unknown;
  int32_t status = kRegSuccess;  // of the failed read, when Unknown
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

TKnown keyExists(SystemRegistry& registry, TRegView view, uint32_t root, const std::string& subkey) {
  RegKey key = 0;
  const int32_t status = registry.OpenKey(view, root, subkey, kKeyQueryValue, key);
  if (status == kRegSuccess) {
    registry.CloseKey(key);
    return TKnown::Yes;
  }
  return status == kRegFileNotFound ? TKnown::No : TKnown::Unknown;
}

TOldValue queryValue(SystemRegistry& registry, RegKey key, const std::string& name) {
  TOldValue value;
  value.status = registry.QueryValue(key, name, value.type, value.data);
  value.existed = value.status == kRegSuccess       ? TKnown::Yes
                  : value.status == kRegFileNotFound ? TKnown::No
                                                     : TKnown::Unknown;
  return value;
}

TOldValue readOldValue(SystemRegistry& registry, TRegView view, uint32_t root, const std::string& subkey,
                       const std::string& name, TKnown keyExisted) {
  TOldValue old;
  if (keyExisted != TKnown::Yes) {
    old.existed = keyExisted;
    return old;
  }
  RegKey key = 0;
  old.status = registry.OpenKey(view, root, subkey, kKeyQueryValue, key);
  if (old.status != kRegSuccess) return old;
  TRegKeyCloser closer(registry, key);
  return queryValue(registry, key, name);
}

// The keys on the way to subkey that are missing, deepest first: those that
// creating subkey makes. Empty when subkey exists or that cannot be told.
std::vector<std::string> missingKeys(SystemRegistry& registry, TRegView view, uint32_t root, const std::string& subkey) {
  std::vector<std::string> missing;
  std::string path = subkey;
  for (;;) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) return missing;
    const TKnown known = keyExists(registry, view, root, path);
    if (known == TKnown::Unknown) return {};
    if (known == TKnown::Yes) return missing;
    missing.push_back(path);
    const size_t separator = path.find_last_of('\\');
    if (separator == std::string::npos) return missing;
    path.resize(separator);
  }
}

// The data of a string value for "{olddata}": REG_SZ and REG_EXPAND_SZ
// only, anything else reads as empty.
std::string oldString(const TOldValue& old) {
  if (old.existed != TKnown::Yes || (old.type != kRegSz && old.type != kRegExpandSz)) return {};
  return RegStringOf(old.data);
}

// The strings of a REG_MULTI_SZ value joined by NUL, without the trailing
// NULs that end them.
std::string oldMultiString(const TOldValue& old) {
  if (old.existed != TKnown::Yes || old.type != kRegMultiSz) return {};
  std::string text(old.data.begin(), old.data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// A key and everything below it as it was, keys before their subkeys.
struct TKeyCopy {
  std::string path;
  std::vector<std::pair<std::string, TOldValue>> values;
};

// False when any part of it cannot be read: then nothing can be promised.
bool copyTree(SystemRegistry& registry, TRegView view, uint32_t root, const std::string& path,
              std::vector<TKeyCopy>& into) {
  RegKey key = 0;
  if (registry.OpenKey(view, root, path, kKeyRead, key) != kRegSuccess) return false;
  TRegKeyCloser closer(registry, key);
  TKeyCopy copy{path, {}};
  std::vector<std::string> subkeys;
  std::string name;
  int32_t status = kRegSuccess;
  for (uint32_t i = 0; (status = registry.EnumValue(key, i, name)) == kRegSuccess; ++i) {
    TOldValue value = queryValue(registry, key, name);
    if (value.existed != TKnown::Yes) return false;
    copy.values.emplace_back(name, std::move(value));
  }
  if (status != int32_t(kErrorNoMoreItems)) return false;
  for (uint32_t i = 0; (status = registry.EnumKey(key, i, name)) == kRegSuccess; ++i) subkeys.push_back(name);
  if (status != int32_t(kErrorNoMoreItems)) return false;
  into.push_back(std::move(copy));
  for (const std::string& subkey : subkeys) {
    if (!copyTree(registry, view, root, path + "\\" + subkey, into)) return false;
  }
  return true;
}

struct TRegFailure {
  int message;
  const char* function;
  int32_t code;
};

class TRegistryEntryWriter {
 public:
  TRegistryEntryWriter(TInstallContext& context, const TSetupRegistryEntry& entry, TRegView view,
                       std::string subkey, std::string valueName)
      : context_(context), registry_(context.system.registry), entry_(entry), view_(view),
        subkey_(std::move(subkey)), valueName_(std::move(valueName)) {}

  void run();

 private:
  bool has(TSetupRegistryOption option) const { return entry_.Options.Has(option); }
  // One attempt; the failure to show, if any.
  std::optional<TRegFailure> attempt();
  std::optional<TRegFailure> writeValue(RegKey key, const TOldValue& current);
  void applyPermissions();
  void appendRecords();
  void rememberForRollback();
  void rememberTree();

  TInstallContext& context_;
  SystemRegistry& registry_;
  const TSetupRegistryEntry& entry_;
  const TRegView view_;
  const std::string subkey_;
  const std::string valueName_;
  TKnown keyExisted_ = TKnown::Unknown;
  TOldValue old_;
  std::vector<std::string> missingKeys_;  // what this entry may create, deepest first
};

void TRegistryEntryWriter::run() {
  const uint32_t root = entry_.RootKey;
  keyExisted_ = keyExists(registry_, view_, root, subkey_);
  old_ = readOldValue(registry_, view_, root, subkey_, valueName_, keyExisted_);
  if (keyExisted_ == TKnown::No) missingKeys_ = missingKeys(registry_, view_, root, subkey_);
  // Before any change: an abort in the retry box below must find it.
  rememberForRollback();
  if (has(TSetupRegistryOption::DeleteKey) && hasNonBackslash(subkey_) && keyExisted_ == TKnown::Yes) {
    rememberTree();
  }

  for (;;) {
    const std::optional<TRegFailure> failure = attempt();
    if (!failure) break;
    const Messages& messages = ActiveMessages();
    const std::u16string text = messages.FormatMessageText(failure->message, {RegistryRootName(root), subkey_}) +
                                u"\r\n\r\n" + FunctionFailedMessage(failure->function, uint32_t(failure->code));
    if (RetryIgnoreAbortBox(text, Msg::EntryAbortRetryIgnore) == TRetryAnswer::Ignore) break;
  }
  appendRecords();
}

std::optional<TRegFailure> TRegistryEntryWriter::attempt() {
  const uint32_t root = entry_.RootKey;
  const bool noValue = entry_.ValueType == TSetupRegistryValueType::None;
  if (has(TSetupRegistryOption::DeleteKey) && hasNonBackslash(subkey_)) registry_.DeleteKeyTree(view_, root, subkey_);

  if (!has(TSetupRegistryOption::DeleteKey) || !noValue) {
    if (!has(TSetupRegistryOption::DeleteValue) || !noValue) {
      applyPermissions();
      RegKey key = 0;
      bool open = false;
      if (has(TSetupRegistryOption::DontCreateKey)) {
        if (!noValue) {
          const int32_t status = registry_.OpenKey(view_, root, subkey_, kKeyQueryValue | kKeySetValue, key);
          open = status == kRegSuccess;
          if (!open && status != kRegFileNotFound && !has(TSetupRegistryOption::NoError)) {
            return TRegFailure{Msg::ErrorRegOpenKey, "RegOpenKeyEx", status};
          }
        }
      } else {
        const bool existed = keyExists(registry_, view_, root, subkey_) == TKnown::Yes;
        const int32_t status = registry_.CreateKey(view_, root, subkey_, kKeyQueryValue | kKeySetValue, key);
        open = status == kRegSuccess;
        if (!open) {
          if (!has(TSetupRegistryOption::NoError)) return TRegFailure{Msg::ErrorRegCreateKey, "RegCreateKeyEx", status};
        } else if (!existed) {
          applyPermissions();
        }
      }
      if (open) {
        TRegKeyCloser closer(registry_, key);
        if (has(TSetupRegistryOption::DeleteValue)) registry_.DeleteValue(key, valueName_);
        if (!noValue) {
          const TOldValue current = queryValue(registry_, key, valueName_);
          if (!(has(TSetupRegistryOption::CreateValueIfMissing) && current.existed == TKnown::Yes)) {
            if (std::optional<TRegFailure> failure = writeValue(key, current)) return failure;
          }
        }
      }
    }
  }

  if (has(TSetupRegistryOption::DeleteValue) && noValue) {
    RegKey key = 0;
    if (registry_.OpenKey(view_, root, subkey_, kKeySetValue, key) == kRegSuccess) {
      TRegKeyCloser closer(registry_, key);
      registry_.DeleteValue(key, valueName_);
    }
  }
  return std::nullopt;
}

// What the value holds now, through the entry's open key: the old data
// that {olddata} stands for and the type PreserveStringType keeps.
std::optional<TRegFailure> TRegistryEntryWriter::writeValue(RegKey key, const TOldValue& current) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const bool readsOld = entry_.ValueData.find("{olddata}") != std::string::npos;
  switch (entry_.ValueType) {
    case TSetupRegistryValueType::None:
      return std::nullopt;
    case TSetupRegistryValueType::DWord: {
      const std::string text = context_.expand(entry_.ValueData);
      const std::optional<uint32_t> number = ParseRegistryDword(text);
      // A mistyped number never becomes 0: the value is not written.
      if (!number) return TRegFailure{Msg::ErrorRegWriteKey, "RegSetValueEx", int32_t(kErrorInvalidData)};
      type = kRegDword;
      data = {uint8_t(*number), uint8_t(*number >> 8), uint8_t(*number >> 16), uint8_t(*number >> 24)};
      break;
    }
    case TSetupRegistryValueType::Binary:
      type = kRegBinary;
      data.assign(entry_.ValueData.begin(), entry_.ValueData.end());
      break;
    case TSetupRegistryValueType::String:
    case TSetupRegistryValueType::ExpandString: {
      // Writing without the old data would lose it.
      if (readsOld && current.existed == TKnown::Unknown) {
        return TRegFailure{Msg::ErrorRegOpenKey, "RegQueryValueEx", current.status};
      }
      const std::string olddata = readsOld ? oldString(current) : std::string();
      const TCustomConstant extra[] = {{"olddata", olddata}};
      const std::string text = context_.constants.ExpandConstEx(entry_.ValueData, extra);
      type = entry_.ValueType == TSetupRegistryValueType::String ? kRegSz : kRegExpandSz;
      if (has(TSetupRegistryOption::PreserveStringType) && current.existed == TKnown::Yes &&
          (current.type == kRegSz || current.type == kRegExpandSz)) {
        type = current.type;
      }
      data = RegSzData(text);
      break;
    }
    case TSetupRegistryValueType::MultiString: {
      if (readsOld && current.existed == TKnown::Unknown) {
        return TRegFailure{Msg::ErrorRegOpenKey, "RegQueryValueEx", current.status};
      }
      const std::string olddata = readsOld ? oldMultiString(current) : std::string();
      const std::string breakChar(1, '\0');
      const TCustomConstant extra[] = {{"olddata", olddata}, {"break", breakChar}};
      std::string text = context_.constants.ExpandConstEx(entry_.ValueData, extra);
      // "{olddata}{break}X" over nothing would start with an empty string,
      // which ends the list before X.
      if (readsOld && olddata.empty() && !text.empty() && text.front() == '\0') text.erase(0, 1);
      if (text.empty() || text.back() != '\0') text.push_back('\0');
      text.push_back('\0');
      type = kRegMultiSz;
      data.assign(text.begin(), text.end());
      break;
    }
  }
  const int32_t status = registry_.SetValue(key, valueName_, type, data);
  if (status == kRegSuccess || has(TSetupRegistryOption::NoError)) return std::nullopt;
  return TRegFailure{Msg::ErrorRegWriteKey, "RegSetValueEx", status};
}

void TRegistryEntryWriter::applyPermissions() {
  if (entry_.PermissionsEntry == -1) return;
  LogLineFmt("Setting permissions on registry key: %s\\%s", RegistryRootName(entry_.RootKey).c_str(), subkey_.c_str());
  const std::vector<TPermissionEntry> permissions = PermissionSetEntries(context_.data, entry_.PermissionsEntry);
  if (!context_.services.GrantPermissionOnKey(view_, entry_.RootKey, subkey_, permissions)) {
    LogLine("Failed to set permissions on registry key.");
  }
}

void TRegistryEntryWriter::appendRecords() {
  TUninstallLog& log = *context_.log;
  const auto append = [&](uint16_t typ, std::initializer_list<std::string> strings, TKnown existedBefore) {
    const int32_t before = log.Count();
    log.AppendRegRecord(typ, view_, entry_.RootKey, strings);
    // What was there before the entry is the uninstaller's to remove, never
    // the rollback's.
    if (log.Count() != before && existedBefore != TKnown::No) context_.rollback.SkipInRollback(log.Records().back());
  };
  const bool namesKey = hasNonBackslash(subkey_);
  if (has(TSetupRegistryOption::UninsDeleteKey) && namesKey) append(utRegDeleteTree, {subkey_}, keyExisted_);
  if (has(TSetupRegistryOption::UninsDeleteKeyIfEmpty) && namesKey) {
    append(utRegDeleteEmptyKey, {subkey_}, keyExisted_);
  }
  if (has(TSetupRegistryOption::UninsDeleteValue)) append(utRegRemoveValue, {subkey_, valueName_}, old_.existed);
  if (has(TSetupRegistryOption::UninsClearValue)) append(utRegBlankValue, {subkey_, valueName_}, old_.existed);
}

// Runs after the records' rollback, newest entry first: the value as it
// was, then the keys that were missing. Only what the entry may touch is restored, and
// nothing that could not be read before.
void TRegistryEntryWriter::rememberForRollback() {
  SystemRegistry& registry = registry_;
  const TRegView view = view_;
  const uint32_t root = entry_.RootKey;
  if (!missingKeys_.empty()) {
    // One key at a time and only while each is empty of keys: whatever got
    // below them from elsewhere stays, and so do they.
    context_.rollback.AddRestore([&registry, view, root, keys = missingKeys_] {
      for (const std::string& key : keys) {
        const int32_t status = registry.DeleteKey(view, root, key);
        if (status != kRegSuccess && status != kRegFileNotFound) break;
      }
    });
  }
  const bool touchesValue = entry_.ValueType != TSetupRegistryValueType::None ||
                            entry_.Options.Has(TSetupRegistryOption::DeleteValue);
  if (touchesValue && old_.existed != TKnown::Unknown) {
    context_.rollback.AddRestore([&registry, view, root, subkey = subkey_, name = valueName_, old = old_] {
      RegKey key = 0;
      if (old.existed == TKnown::Yes) {
        if (registry.CreateKey(view, root, subkey, kKeySetValue, key) != kRegSuccess) return;
        TRegKeyCloser closer(registry, key);
        registry.SetValue(key, name, old.type, old.data);
      } else {
        if (registry.OpenKey(view, root, subkey, kKeySetValue, key) != kRegSuccess) return;
        TRegKeyCloser closer(registry, key);
        registry.DeleteValue(key, name);
      }
    });
  }
}

// The key tree the entry deletes comes back whole in a rollback, before the
// value restore registered earlier runs over it.
void TRegistryEntryWriter::rememberTree() {
  std::vector<TKeyCopy> tree;
  if (!copyTree(registry_, view_, entry_.RootKey, subkey_, tree)) {
    LogLineFmt("Cannot read the registry key %s\\%s; a rollback will not bring it back.",
               RegistryRootName(entry_.RootKey).c_str(), subkey_.c_str());
    return;
  }
  SystemRegistry& registry = registry_;
  const TRegView view = view_;
  const uint32_t root = entry_.RootKey;
  context_.rollback.AddRestore([&registry, view, root, tree = std::move(tree)] {
    registry.DeleteKeyTree(view, root, tree.front().path);
    for (const TKeyCopy& copy : tree) {
      RegKey key = 0;
      if (registry.CreateKey(view, root, copy.path, kKeySetValue, key) != kRegSuccess) continue;
      TRegKeyCloser closer(registry, key);
      for (const auto& [name, value] : copy.values) registry.SetValue(key, name, value.type, value.data);
    }
  });
}

TRegView entryView(TInstallContext& context, const TSetupRegistryEntry& entry) {
  if (entry.Options.Has(TSetupRegistryOption::Force32Bit)) return TRegView::View32;
  if (entry.Options.Has(TSetupRegistryOption::Force64Bit)) {
    if (!context.values().IsWin64) {
      RaiseMessage(Msg::ErrorInternal, {"Cannot access 64-bit registry keys on this version of Windows"});
    }
    return TRegView::View64;
  }
  return context.values().Is64BitInstallMode ? TRegView::View64 : TRegView::View32;
}

}  // namespace

std::string RegistryRootName(uint32_t rootKey) {
  switch (rootKey) {
    case kHKeyClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case kHKeyCurrentUser:
      return "HKEY_CURRENT_USER";
    case kHKeyLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case kHKeyUsers:
      return "HKEY_USERS";
    case kHKeyCurrentConfig:
      return "HKEY_CURRENT_CONFIG";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(rootKey));
      return text;
    }
  }
}

std::optional<uint32_t> ParseRegistryDword(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  if (text.front() == '$') {
    text.remove_prefix(1);
    if (text.empty() || text.size() > 8) return std::nullopt;
    for (char c : text) {
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + uint64_t(digit);
    }
    return uint32_t(value);
  }
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
  }
  if (negative) {
    if (value > 0x80000000u) return std::nullopt;
    return uint32_t(-int64_t(value));
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return uint32_t(value);
}

void WriteRegistryEntries(TInstallContext& context) {
  const std::vector<TSetupRegistryEntry>& entries = context.data.RegistryEntries;
  if (entries.empty()) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSetupRegistryEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    RunInstallEntry(context, TInstallEntryKind::Registry, context.data.StoredIndices.RegistryEntries, i, entry, [&] {
      const TRegView view = entryView(context, entry);
      TRegistryEntryWriter(context, entry, view, context.expand(entry.Subkey), context.expand(entry.ValueName)).run();
    });
  }
  context.progress.Add(1000);
}
