// A control is initialised once, by whichever persistence it offers; the
// property bag comes first because only it carries the settings themselves,
// where InitNew leaves the control at its defaults until the puts arrive.
#include "host/window/control_settings_win32.h"

#include <string>

namespace {

bool SameNameIgnoringCase(std::wstring_view a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (y == 0) return false;
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y) return false;
  }
  return b[i] == 0;
}

// A control that refuses a setting still works at its default; the reason
// goes to the debugger so that a missing setting can be traced.
void Note(std::wstring_view what, std::wstring_view name, HRESULT result) {
  wchar_t code[16];
  wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(result));
  std::wstring text = L"Tesvel: the movie control ";
  text.append(what).append(name).append(L" (").append(code).append(L")\n");
  OutputDebugStringW(text.c_str());
}

bool LoadFromBag(IUnknown* control, std::span<const StoredSetting> settings) {
  IPersistPropertyBag* persist = nullptr;
  if (FAILED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)))) return false;
  auto* bag = new SettingsBag(settings);
  HRESULT result = persist->Load(bag, nullptr);
  bag->Release();
  persist->Release();
  if (FAILED(result)) Note(L"refused its stored settings as a property bag", L"", result);
  return SUCCEEDED(result);
}

bool PutByName(IDispatch* control, const StoredSetting& setting) {
  std::wstring name(setting.propertyName);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT result = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(result)) {
    Note(L"has no property ", setting.propertyName, result);
    return false;
  }
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(setting.value.data(), static_cast<UINT>(setting.value.size()));
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{&value, &named, 1, 1};
  result = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr,
                           nullptr);
  VariantClear(&value);
  if (FAILED(result)) Note(L"refused the value of ", setting.propertyName, result);
  return SUCCEEDED(result);
}

}  // namespace

SettingsRoute InitialiseControl(IUnknown* control, std::span<const StoredSetting> settings) {
  if (LoadFromBag(control, settings)) return SettingsRoute::kPropertyBag;

  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
    persist->InitNew();
    persist->Release();
  }
  IDispatch* dispatch = nullptr;
  if (FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return SettingsRoute::kNotTaken;
  bool taken = false;
  for (const StoredSetting& setting : settings) taken = PutByName(dispatch, setting) || taken;
  dispatch->Release();
  return taken ? SettingsRoute::kDispatch : SettingsRoute::kNotTaken;
}

STDMETHODIMP SettingsBag::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
    *object = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SettingsBag::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) SettingsBag::Release() {
  LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP SettingsBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog* errors) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  const StoredSetting* found = nullptr;
  for (const StoredSetting& setting : settings_) {
    if (SameNameIgnoringCase(setting.bagName, name)) {
      found = &setting;
      break;
    }
  }
  // On entry the reader's variant only names the type it wants; whatever
  // else it holds is not a value to keep, and a reader that clears it after
  // a failure must find it empty.
  VARTYPE wanted = value->vt;
  VariantInit(value);
  if (found == nullptr) return E_INVALIDARG;

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(found->value.data(), static_cast<UINT>(found->value.size()));
  if (wanted == VT_EMPTY || wanted == VT_BSTR) {
    *value = text;
    return S_OK;
  }
  HRESULT result = VariantChangeType(value, &text, 0, wanted);
  VariantClear(&text);
  if (FAILED(result)) {
    VariantInit(value);
    if (errors != nullptr) {
      EXCEPINFO error{};
      error.scode = result;
      errors->AddError(name, &error);
    }
  }
  return result;
}

// The settings belong to the template; a control does not write them back.
STDMETHODIMP SettingsBag::Write(LPCOLESTR, VARIANT*) { return E_NOTIMPL; }
