// 32-bit type libraries, registered in the engine's own process: a type
// library is data, not code, so loading it here is safe.
#include <windows.h>
#include <oleauto.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/system_text.h"

namespace {

// Registers or unregisters a type library inside the calling process and raises an error naming
// the call that failed. RegisterTypeLibrary32 expands the path, converts it to UTF-16 and loads
// the library through TTypeLib, which holds the interface pointer for the scope. It then registers
// the library, or reads its attributes to tell the system which registration to remove.
[[noreturn]] void raiseHresult(const char* function, HRESULT result) {
  RaiseFunctionFailed(function, static_cast<uint32_t>(result), ErrorCodeForm::Hresult);
}

class TTypeLib {
 public:
  explicit TTypeLib(const std::u16string& fileName) {
    const HRESULT result = LoadTypeLib(reinterpret_cast<const wchar_t*>(fileName.c_str()), &lib_);
    if (FAILED(result)) raiseHresult("LoadTypeLib", result);
  }
  // lib_ is set here: when loading fails the constructor throws, and the destructor of an
  // unfinished object does not run.
  ~TTypeLib() { lib_->Release(); }
  TTypeLib(const TTypeLib&) = delete;
  TTypeLib& operator=(const TTypeLib&) = delete;
  ITypeLib* get() const { return lib_; }

 private:
  ITypeLib* lib_ = nullptr;
};

}  // namespace

void RegisterTypeLibrary32(bool unregister, const std::string& fileName) {
  std::u16string path = AnsiToUtf16(ExpandFileName(fileName));
  if (!unregister) {
    TTypeLib lib(path);
    const HRESULT result = RegisterTypeLib(lib.get(), reinterpret_cast<wchar_t*>(path.data()), nullptr);
    if (FAILED(result)) raiseHresult("RegisterTypeLib", result);
    return;
  }
  // Looked up rather than linked: old systems' OLEAUT32 lacks it.
  using UnRegisterFunc = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
  HMODULE oleaut = GetModuleHandleA("OLEAUT32.DLL");
  if (!oleaut) oleaut = LoadLibraryA("OLEAUT32.DLL");
  auto unregisterTypeLib = oleaut ? reinterpret_cast<UnRegisterFunc>(reinterpret_cast<void*>(
                                        GetProcAddress(oleaut, "UnRegisterTypeLib")))
                                  : nullptr;
  if (!unregisterTypeLib) RaiseFunctionFailed("GetProcAddress", GetLastError());
  TTypeLib lib(path);
  TLIBATTR* attributes = nullptr;
  HRESULT result = lib.get()->GetLibAttr(&attributes);
  if (FAILED(result)) raiseHresult("ITypeLib::GetLibAttr", result);
  // The registration is identified by GUID, version, locale and platform, not by path, so the file
  // must still be loadable to supply them.
  result = unregisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
  // Released before the result is checked, because raiseHresult does not return and the attributes
  // would leak.
  lib.get()->ReleaseTLibAttr(attributes);
  if (FAILED(result)) raiseHresult("UnRegisterTypeLib", result);
}
