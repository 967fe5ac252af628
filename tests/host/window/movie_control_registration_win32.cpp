// movie_control_registration register|unregister: makes the test movie
// control beside this program the Shockwave Flash class in the test Wine
// prefix, and takes it away again. The class goes under the machine's classes,
// where Wine's COM looks; only where those cannot be written (Windows without
// administrator rights) under the current user's, which Windows also reads.
// Never under both: while HKCU\Software\Classes\CLSID exists, Wine's shell
// sees none of the machine's classes, and its folder browser, which tests of
// other programs open in parallel, then cannot start at a given folder. Keys
// the registration had to create, up to the first that was there, go again
// with it, for the same reason.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kClassKey[] = "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
// Under the class key: the outermost key the registration created, when it
// created the class key itself.
constexpr char kCreatedValue[] = "ZelkTestCreatedFrom";

std::string ControlPath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own(path, length);
  return own.substr(0, own.rfind('\\') + 1) + "test_movie_control.dll";
}

bool SetText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

const char* RootName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKCU" : "HKLM"; }

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An existing key without subkeys or values.
bool IsEmptyKey(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                  nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return queried == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// The outermost key of the class key's path that is not there yet; empty
// when the class key already is.
std::string FirstMissingKey(HKEY root) {
  const std::string path = kClassKey;
  for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    const std::string key = path.substr(0, end);
    if (!KeyExists(root, key)) return key;
    if (end == std::string::npos) return {};
  }
}

// The keys from `top` down to the class key's parent, innermost first.
std::vector<std::string> CreatedParents(const std::string& top) {
  std::vector<std::string> keys;
  std::string key = kClassKey;
  while (key.size() > top.size()) {
    key.erase(key.rfind('\\'));
    keys.push_back(key);
  }
  return keys;
}

std::string CreatedFrom(HKEY root) {
  HKEY key;
  if (RegOpenKeyExA(root, kClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[MAX_PATH] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG read = RegQueryValueExA(key, kCreatedValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return {};
  // Only a key on the class key's own path is taken for one of ours.
  const std::string from = value;
  const std::string path = kClassKey;
  if (from.empty() || path.compare(0, from.size(), from) != 0 || path[from.size()] != '\\') return {};
  return from;
}

int Register() {
  std::string control = ControlPath();
  if (GetFileAttributesA(control.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "no test movie control at %s\n", control.c_str());
    return 1;
  }
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  for (HKEY root : kRoots) {
    const std::string missing = FirstMissingKey(root);
    HKEY key;
    if (RegCreateKeyExA(root, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      if (root != kRoots[std::size(kRoots) - 1]) continue;  // the user's classes are the last resort
      std::fprintf(stderr, "cannot create %s\\%s\n", RootName(root), server.c_str());
      return 1;
    }
    bool written = SetText(key, nullptr, control) && SetText(key, "ThreadingModel", "Apartment");
    RegCloseKey(key);
    if (!written) return 1;
    if (!missing.empty() && missing != kClassKey) {
      if (RegOpenKeyExA(root, kClassKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return 1;
      written = SetText(key, kCreatedValue, missing);
      RegCloseKey(key);
      if (!written) return 1;
    }
    std::printf("registered %s under %s\n", control.c_str(), RootName(root));
    return 0;
  }
  return 1;
}

int Unregister() {
  // Only our own registration goes; anything else under the class id stays.
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  int status = 0;
  for (HKEY root : kRoots) {
    HKEY key;
    if (RegOpenKeyExA(root, server.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char value[MAX_PATH * 2] = {};
    DWORD size = sizeof value - 1;
    LONG read = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || lstrcmpiA(value, ControlPath().c_str()) != 0) continue;
    const std::string createdFrom = CreatedFrom(root);
    if (RegDeleteTreeA(root, kClassKey) != ERROR_SUCCESS) {
      status = 1;
      continue;
    }
    std::printf("unregistered %s\n", value);
    if (createdFrom.empty()) continue;
    // A key that something else has filled meanwhile stays, and so do the
    // keys above it.
    for (const std::string& parent : CreatedParents(createdFrom)) {
      if (!IsEmptyKey(root, parent)) break;
      RegDeleteKeyA(root, parent.c_str());
      if (KeyExists(root, parent)) {
        std::fprintf(stderr, "left behind %s\\%s\n", RootName(root), parent.c_str());
        status = 1;
        break;
      }
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "register") == 0) return Register();
  if (argc == 2 && std::strcmp(argv[1], "unregister") == 0) return Unregister();
  std::fprintf(stderr, "usage: movie_control_registration register|unregister\n");
  return 2;
}
