// A small COM server for the registration tests: its DllRegisterServer writes
// HKCR\CLSID\{...} with its InprocServer32 key, DllUnregisterServer removes
// it. ZELK_TEST_SERVER_MODE makes it fail ("fail") or end the process in the
// middle of the call ("exit"), as a broken server would.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kClassKey[] = "CLSID\\{6A1D2C3B-5E4F-4A8B-9C0D-1E2F3A4B5C6D}";
constexpr HRESULT kSelfRegClassError = static_cast<HRESULT>(0x80040201);  // SELFREG_E_CLASS
HMODULE g_module = nullptr;

bool modeIs(const char* mode) {
  const char* value = std::getenv("ZELK_TEST_SERVER_MODE");
  return value && std::strcmp(value, mode) == 0;
}

LONG setString(HKEY key, const char* name, const char* value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  if (modeIs("fail")) return kSelfRegClassError;
  if (modeIs("exit")) ExitProcess(3);
  char path[MAX_PATH];
  GetModuleFileNameA(g_module, path, sizeof path);
  char currentDir[MAX_PATH];
  GetCurrentDirectoryA(sizeof currentDir, currentDir);

  HKEY classKey, serverKey;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &classKey, nullptr) != 0) {
    return kSelfRegClassError;
  }
  setString(classKey, nullptr, "Zelk test server");
  LONG result = RegCreateKeyExA(classKey, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
  RegCloseKey(classKey);
  if (result != 0) return kSelfRegClassError;
  setString(serverKey, nullptr, path);
  setString(serverKey, "ThreadingModel", "Apartment");
  // Where the registering process had its current folder during the call.
  setString(serverKey, "RegisteredFrom", currentDir);
  RegCloseKey(serverKey);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  if (modeIs("fail")) return kSelfRegClassError;
  if (modeIs("exit")) ExitProcess(3);
  const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? S_OK : kSelfRegClassError;
}
