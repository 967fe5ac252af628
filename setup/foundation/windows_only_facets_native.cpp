// The facets that only Windows has, natively: there is no registry, no
// profile, no shell and no way to start a Windows program here, so every
// call fails with error 1 (ERROR_INVALID_FUNCTION), as the file operations do
// for restart-time moves. An INI file is still read as plain text; the
// current folder, the environment and the names are the process's own.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/ini_text.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/posix_errors.h"
#include "setup/foundation/real_system_api.h"

namespace {

// Supplies the registry, INI, shell and process facets for a host that is not Windows. Operations
// without a counterpart report failure, or do nothing where there is no result to give, so callers
// need no platform checks of their own. INI reading goes through the line reader, and the process
// facet maps the current folder, environment and names to POSIX calls. The four accessors at the
// end each return one object that lives for the rest of the run, so a last error kept in it is
// shared by its callers.
std::string trimmed(std::string_view text) { return std::string(TrimmedIniText(text)); }

// Signed, because the registry facet returns its codes directly instead of keeping a last error.
constexpr int32_t kNoSuchFunction = static_cast<int32_t>(kErrorInvalidFunction);

// Holds no state and leaves the output arguments untouched, so a caller must look at the returned
// code before using them.
class AbsentRegistry final : public SystemRegistry {
 public:
  int32_t OpenKey(TRegView, RegKey, const std::string&, uint32_t, RegKey&) override { return kNoSuchFunction; }
  int32_t CreateKey(TRegView, RegKey, const std::string&, uint32_t, RegKey&) override { return kNoSuchFunction; }
  void CloseKey(RegKey) override {}
  int32_t QueryValue(RegKey, const std::string&, uint32_t&, std::vector<uint8_t>&) override {
    return kNoSuchFunction;
  }
  int32_t SetValue(RegKey, const std::string&, uint32_t, std::span<const uint8_t>) override {
    return kNoSuchFunction;
  }
  int32_t DeleteValue(RegKey, const std::string&) override { return kNoSuchFunction; }
  int32_t EnumKey(RegKey, uint32_t, std::string&) override { return kNoSuchFunction; }
  int32_t EnumValue(RegKey, uint32_t, std::string&) override { return kNoSuchFunction; }
  int32_t QueryKeyInfo(RegKey, uint32_t&, uint32_t&) override { return kNoSuchFunction; }
  int32_t DeleteKey(TRegView, RegKey, const std::string&) override { return kNoSuchFunction; }
  int32_t DeleteKeyTree(TRegView, RegKey, const std::string&) override { return kNoSuchFunction; }
};

class PlainTextIni final : public SystemIni {
 public:
  uint32_t LastError() override { return lastError_; }
  // The first "key=value" of the first matching "[section]", read line by
  // line; names compare without regard to case, as Windows compares them.
  bool ReadString(const std::string& fileName, const std::string& section, const std::string& key,
                  std::string& value) override {
    // Set up front so that every way out without a value reports it: no file, no section or no
    // key. A successful read leaves it set too, so it means something only after false.
    lastError_ = kErrorFileNotFound;
    // The reader raises EFileError when the file cannot be opened or read; both end as a plain
    // "not found" result.
    try {
      TTextFileReader reader(RealSystemFiles(), fileName);
      bool inSection = false;
      while (!reader.Eof()) {
        const std::string line = trimmed(reader.ReadLine());
        if (!line.empty() && line.front() == '[') {
          const size_t close = line.find(']');
          // For "[Setup] x" the bracket closes at 6, so 5 characters from index 1 give "Setup" and
          // the rest of the line is ignored. A header without "]" matches nothing and also ends
          // the section before it.
          inSection = close != std::string::npos && SameTextAscii(trimmed(line.substr(1, close - 1)), trimmed(section));
          continue;
        }
        // Only the first "=" separates, so "a=b=c" is key "a" with value "b=c".
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && SameTextAscii(trimmed(line.substr(0, equals)), trimmed(key))) {
          value = trimmed(line.substr(equals + 1));
          // Strips one pair of equal quotes: "'a b'" becomes "a b", while a value with differing
          // ends stays as it is. The size check keeps a lone quote character from counting as both
          // ends.
          if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
            value = value.substr(1, value.size() - 2);
          }
          return true;
        }
      }
    } catch (const EFileError&) {
    }
    return false;
  }
  bool WriteString(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return absent();
  }
  bool DeleteKey(const std::string&, const std::string&, const std::string&) override { return absent(); }
  bool SectionHasKeys(const std::string&, const std::string&, bool&) override { return absent(); }
  bool RemoveSection(const std::string&, const std::string&) override { return absent(); }

 private:
  // The common answer of the operations not offered here; it replaces whatever code an earlier
  // read left.
  bool absent() {
    lastError_ = kErrorInvalidFunction;
    return false;
  }
  uint32_t lastError_ = kErrorInvalidFunction;
};

// Queries answer empty or false, and the notifications are silent no-ops because there is no shell
// to tell.
class AbsentShell final : public SystemShell {
 public:
  uint32_t LastError() override { return kErrorInvalidFunction; }
  std::string FolderPath(int) override { return {}; }
  bool CreateShortcut(const std::string&, const TShortcutSpec&) override { return false; }
  bool AddFont(const std::string&) override { return false; }
  bool RemoveFont(const std::string&) override { return false; }
  void BroadcastFontChange() override {}
  void BroadcastEnvironmentChange() override {}
  void NotifyFileCreated(const std::string&) override {}
  void NotifyFolderCreated(const std::string&) override {}
  void NotifyFileDeleted(const std::string&) override {}
  void NotifyFolderRemoved(const std::string&) override {}
  void NotifyFolderChanged(const std::string&) override {}
  void NotifyAssociationsChanged() override {}
};

// lastError_ changes only through fail, so a successful call leaves an older code standing; read
// it only after a false result.
class PosixProcesses final : public SystemProcesses {
 public:
  uint32_t LastError() override { return lastError_; }
  bool ShellExecuteOpen(const TProcessStart&, uint32_t&) override { return fail(kErrorInvalidFunction); }
  bool CreateProcessRun(bool, const TProcessStart&, uint32_t&) override { return fail(kErrorInvalidFunction); }
  std::string CurrentFolder() override {
    std::vector<char> buffer(4096);
    // A path that does not fit in 4096 bytes with its terminator makes getcwd fail, and the result
    // is then empty.
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
  }
  bool SetCurrentFolder(const std::string& dir) override {
    if (chdir(dir.c_str()) != 0) return fail(WindowsErrorFromErrno(errno));
    return true;
  }
  std::string EnvironmentVariable(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    // An unset variable and an empty one look the same to the caller.
    return value ? value : "";
  }
  std::string ComputerName() override {
    // The buffer starts zeroed and its last byte is withheld from gethostname, so a name cut short
    // there still ends in a terminator.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
  }
  std::string UserName() override { return EnvironmentVariable("USER"); }
  bool EnableShutdownPrivilege() override { return fail(kErrorInvalidFunction); }
  bool RequestRestart() override { return fail(kErrorInvalidFunction); }

 private:
  bool fail(uint32_t code) {
    lastError_ = code;
    return false;
  }
  uint32_t lastError_ = 0;
};

}  // namespace

SystemRegistry& RealSystemRegistry() {
  static AbsentRegistry registry;
  return registry;
}

SystemIni& RealSystemIni() {
  static PlainTextIni ini;
  return ini;
}

SystemShell& RealSystemShell() {
  static AbsentShell shell;
  return shell;
}

SystemProcesses& RealSystemProcesses() {
  static PosixProcesses processes;
  return processes;
}
