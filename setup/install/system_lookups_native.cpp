// The native stand-in for the system lookups: the environment and plain INI
// files; no registry and no Windows folders, so the core builds and runs
// anywhere while tests hand in their own lookups.
#include <unistd.h>

#include <cstdlib>

#include "setup/foundation/file_class.h"
#include "setup/foundation/path_text.h"
#include "setup/install/system_lookups.h"

namespace {
std::string trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

class NativeLookups : public SystemLookups {
 public:
  std::string ShellFolderPath(int) override { return EnvironmentVariable("HOME"); }

  bool ReadRegistryString(TRegView, uint32_t, const std::string&, const std::string&, std::string&) override {
    return false;
  }

  // The first "key=value" of the first matching "[section]", read line by
  // line; names compare without regard to case, as Windows compares them.
  bool ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                     std::string& value) override {
    try {
      TTextFileReader reader(fileName);
      bool inSection = false;
      while (!reader.Eof()) {
        const std::string line = trimmed(reader.ReadLine());
        if (!line.empty() && line.front() == '[') {
          const size_t close = line.find(']');
          inSection = close != std::string::npos && SameTextAscii(trimmed(line.substr(1, close - 1)), trimmed(section));
          continue;
        }
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && SameTextAscii(trimmed(line.substr(0, equals)), trimmed(key))) {
          value = trimmed(line.substr(equals + 1));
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

  std::string EnvironmentVariable(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
  }

  std::string ComputerName() override {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
  }

  std::string UserName() override { return EnvironmentVariable("USER"); }
  std::string WindowsDir() override { return {}; }
  std::string SystemDir() override { return {}; }
  std::string SysWow64Dir() override { return {}; }
};
}  // namespace

SystemLookups& PlatformLookups() {
  static NativeLookups lookups;
  return lookups;
}
