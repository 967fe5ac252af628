// movie_control_registration register|unregister: makes the test movie
// control beside this program the Shockwave Flash class in the test Wine
// prefix, and takes it away again. Windows finds a class of the current user
// (no rights needed); Wine's COM only looks at the machine's classes, so the
// class goes under both.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kClassKey[] = "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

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

const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

int Register() {
  std::string control = ControlPath();
  if (GetFileAttributesA(control.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "no test movie control at %s\n", control.c_str());
    return 1;
  }
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  for (HKEY root : kRoots) {
    HKEY key;
    if (RegCreateKeyExA(root, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      std::fprintf(stderr, "cannot create %s\n", server.c_str());
      return 1;
    }
    bool written = SetText(key, nullptr, control) && SetText(key, "ThreadingModel", "Apartment");
    RegCloseKey(key);
    if (!written) return 1;
  }
  std::printf("registered %s\n", control.c_str());
  return 0;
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
    if (RegDeleteTreeA(root, kClassKey) != ERROR_SUCCESS) status = 1;
    else std::printf("unregistered %s\n", value);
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
