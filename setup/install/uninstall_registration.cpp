// The Uninstall key. The old key is read whole before it is deleted: the
// rollback's restore action writes it back, after the log's own
// utRegDeleteTree has removed what this run made. A key that cannot be read
// is not deleted, so nothing is lost that could not be brought back.
#include "setup/install/uninstall_registration.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_registry.h"
#include "setup/install/name_list.h"
#include "setup/install/uninstall_key.h"

namespace {

constexpr char kSetupVersion[] = "5.1.6";
constexpr size_t kMaxDisplayNameLength = 63;

[[noreturn]] void RaiseKeyError(int message, uint32_t root, const std::string& subkey, const char* function,
                                int32_t code) {
  const std::u16string text = ActiveMessages().FormatMessageText(message, {RegistryRootName(root), subkey}) + u"\r\n\r\n" +
                              FunctionFailedMessage(function, static_cast<uint32_t>(code));
  throw ESetupError(Utf16ToUtf8(text));
}

struct TSavedValue {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
struct TSavedKey {
  std::string name;  // of a subkey; the top key's is its path
  std::vector<TSavedValue> values;
  std::vector<TSavedKey> subkeys;
};

// kRegSuccess with the whole tree, kRegFileNotFound when there is no key, or
// the failing call's code.
int32_t ReadKeyTree(SystemRegistry& registry, TRegView view, RegKey parent, const std::string& subkey,
                    TSavedKey& saved) {
  RegKey key = 0;
  int32_t result = registry.OpenKey(view, parent, subkey, kKeyRead, key);
  if (result != kRegSuccess) return result;
  TRegKeyCloser closer(registry, key);
  for (uint32_t index = 0;; ++index) {
    TSavedValue value;
    result = registry.EnumValue(key, index, value.name);
    if (result == static_cast<int32_t>(kErrorNoMoreItems)) break;
    if (result != kRegSuccess) return result;
    result = registry.QueryValue(key, value.name, value.type, value.data);
    if (result != kRegSuccess) return result;
    saved.values.push_back(std::move(value));
  }
  for (uint32_t index = 0;; ++index) {
    std::string name;
    result = registry.EnumKey(key, index, name);
    if (result == static_cast<int32_t>(kErrorNoMoreItems)) break;
    if (result != kRegSuccess) return result;
    TSavedKey child;
    child.name = name;
    result = ReadKeyTree(registry, view, key, name, child);
    // A subkey that went between listing and opening had nothing to keep.
    if (result == kRegFileNotFound) continue;
    if (result != kRegSuccess) return result;
    saved.subkeys.push_back(std::move(child));
  }
  return kRegSuccess;
}

// Best effort: a restore runs after a failure and has no one to report to
// but the log.
bool WriteKeyTree(SystemRegistry& registry, TRegView view, RegKey parent, const std::string& subkey,
                  const TSavedKey& saved) {
  RegKey key = 0;
  if (registry.CreateKey(view, parent, subkey, kKeyWrite | kKeyQueryValue, key) != kRegSuccess) return false;
  TRegKeyCloser closer(registry, key);
  bool complete = true;
  for (const TSavedValue& value : saved.values)
    complete &= registry.SetValue(key, value.name, value.type, value.data) == kRegSuccess;
  for (const TSavedKey& child : saved.subkeys) complete &= WriteKeyTree(registry, view, key, child.name, child);
  return complete;
}

void AddRestore(TInstallContext& context, TRegView view, uint32_t root, const std::string& path,
                std::shared_ptr<const TSavedKey> saved) {
  SystemRegistry& registry = context.system.registry;
  context.rollback.AddRestore([&registry, view, root, path, saved] {
    const int32_t removed = registry.DeleteKeyTree(view, root, path);
    if (removed != kRegSuccess && removed != kRegFileNotFound)
      LogLineFmt("Failed to remove the new uninstall key (%d).", static_cast<int>(removed));
    if (saved && !WriteKeyTree(registry, view, root, path, *saved))
      LogLine("Failed to restore the previous uninstall key.");
  });
}

class TKeyWriter {
 public:
  TKeyWriter(SystemRegistry& registry, RegKey key, uint32_t root, const std::string& path)
      : registry_(registry), key_(key), root_(root), path_(path) {}

  void String(const char* name, const std::string& text) { set(name, kRegSz, RegSzData(text)); }
  void Dword(const char* name, uint32_t number) {
    const std::vector<uint8_t> data{uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16),
                                    uint8_t(number >> 24)};
    set(name, kRegDword, data);
  }
  void StringIfNotEmpty(const char* name, const std::string& text) {
    if (!text.empty()) String(name, text);
  }

 private:
  void set(const char* name, uint32_t type, const std::vector<uint8_t>& data) {
    const int32_t result = registry_.SetValue(key_, name, type, data);
    if (result != kRegSuccess) RaiseKeyError(Msg::ErrorRegWriteKey, root_, path_, "RegSetValueEx", result);
  }

  SystemRegistry& registry_;
  RegKey key_;
  uint32_t root_;
  const std::string& path_;
};

void WriteValues(TInstallContext& context, TKeyWriter& key) {
  const TSetupHeader& header = context.data.Header;
  const TConstantValues& values = context.values();
  const TLeadBytes& leadBytes = values.LeadBytes;
  const bool createAppFolder = header.Options.Has(TSetupHeaderOption::CreateAppFolder);
  const std::string appPath = createAppFolder ? values.AppDir : std::string();

  key.String("Zelk Setup: Setup Version", kSetupVersion);
  key.String("Zelk Setup: App Path", appPath);
  if (!appPath.empty()) key.String("InstallLocation", AddBackslash(appPath, leadBytes));
  key.String("Zelk Setup: Icon Group", values.GroupName);
  if (context.choices.NoShortcuts) key.Dword("Zelk Setup: No Icons", 1);
  key.String("Zelk Setup: User", context.system.processes.UserName());
  // The component choice means something only against the setup type it was
  // made with.
  const TInstallChoices& choices = context.choices;
  if (!context.data.Types.empty() && choices.SetupType >= 0 &&
      static_cast<size_t>(choices.SetupType) < context.data.Types.size()) {
    key.String("Zelk Setup: Setup Type", context.data.Types[choices.SetupType].Name);
    key.String("Zelk Setup: Selected Components", JoinNameList(choices.SelectedComponents));
    key.String("Zelk Setup: Deselected Components", JoinNameList(choices.DeselectedComponents));
  }
  if (!context.data.Tasks.empty()) {
    key.String("Zelk Setup: Selected Tasks", JoinNameList(choices.SelectedTasks));
    key.String("Zelk Setup: Deselected Tasks", JoinNameList(choices.DeselectedTasks));
  }
  if (choices.UserInfoPageShown) {
    key.String("Zelk Setup: User Info: Name", values.UserInfoName);
    key.String("Zelk Setup: User Info: Organization", values.UserInfoOrg);
  }

  std::string displayName = context.expand(header.UninstallDisplayName);
  if (displayName.empty()) displayName = context.expand(header.AppVersionedName);
  if (displayName.size() > kMaxDisplayNameLength) {
    // Cut before a character, never inside one.
    size_t end = 0;
    for (size_t next; (next = NextCharIndex(displayName, end, leadBytes)) <= kMaxDisplayNameLength;) end = next;
    displayName.resize(end);
  }
  key.String("DisplayName", displayName);
  key.StringIfNotEmpty("DisplayIcon", context.expand(header.UninstallDisplayIcon));
  const std::string& uninstaller = context.uninstaller.Exe;
  key.String("UninstallString", "\"" + uninstaller + "\"");
  key.String("QuietUninstallString", "\"" + uninstaller + "\" /SILENT");
  key.StringIfNotEmpty("DisplayVersion", context.expand(header.AppVersion));
  key.StringIfNotEmpty("Publisher", context.expand(header.AppPublisher));
  key.StringIfNotEmpty("URLInfoAbout", context.expand(header.AppPublisherURL));
  key.StringIfNotEmpty("HelpLink", context.expand(header.AppSupportURL));
  key.StringIfNotEmpty("URLUpdateInfo", context.expand(header.AppUpdatesURL));
  key.StringIfNotEmpty("Readme", context.expand(header.AppReadmeFile));
  key.StringIfNotEmpty("Contact", context.expand(header.AppContact));
  key.StringIfNotEmpty("Comments", context.expand(header.AppComments));
  const std::string modifyPath = context.expand(header.AppModifyPath);
  if (!modifyPath.empty())
    key.String("ModifyPath", modifyPath);
  else
    key.Dword("NoModify", 1);
  key.Dword("NoRepair", 1);
}

void CallRegisterPreviousData(TInstallContext& context, RegKey key) {
  if (context.script == nullptr || !context.script->FunctionExists("RegisterPreviousData")) return;
  try {
    const TScriptValue params[] = {static_cast<int32_t>(key)};
    context.script->RunProcedure("RegisterPreviousData", params, false);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& error) {
    LogLine("RegisterPreviousData raised an exception.");
    context.ui.ShowError(error);
  }
}

}  // namespace

void RegisterUninstallInfo(TInstallContext& context) {
  SystemRegistry& registry = context.system.registry;
  const TConstantValues& values = context.values();
  const TRegView view = values.Is64BitInstallMode ? TRegView::View64 : TRegView::View32;
  const std::string path = UninstallKeyPath(context.log->AppId);
  const uint32_t usedRoot = values.IsAdmin ? kHKeyLocalMachine : kHKeyCurrentUser;

  std::vector<uint32_t> roots{kHKeyCurrentUser};
  if (values.IsAdmin) roots.push_back(kHKeyLocalMachine);
  for (uint32_t root : roots) {
    auto saved = std::make_shared<TSavedKey>();
    const int32_t read = ReadKeyTree(registry, view, root, path, *saved);
    if (read == kRegFileNotFound) {
      saved.reset();
    } else if (read != kRegSuccess) {
      RaiseKeyError(Msg::ErrorRegOpenKey, root, path, "RegOpenKeyEx", read);
    }
    // Where the new key goes, the restore removes it even when there was
    // none before; elsewhere it has only the old key to bring back.
    if (saved || root == usedRoot) AddRestore(context, view, root, path, saved);
    if (saved) registry.DeleteKeyTree(view, root, path);
  }

  RegKey key = 0;
  const int32_t created = registry.CreateKey(view, usedRoot, path, kKeyWrite | kKeyQueryValue, key);
  if (created != kRegSuccess) RaiseKeyError(Msg::ErrorRegCreateKey, usedRoot, path, "RegCreateKeyEx", created);
  {
    TRegKeyCloser closer(registry, key);
    TKeyWriter writer(registry, key, usedRoot, path);
    WriteValues(context, writer);
    CallRegisterPreviousData(context, key);
  }
  context.log->AppendRegRecord(utRegDeleteTree, view, usedRoot, {path});
}
