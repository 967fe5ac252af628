// The settings a dialog template stores for an ActiveX control, handed to the
// control as it is created: through its property-bag persistence when it has
// one (the way a container loads a control's stored properties), else as
// text properties put through its dispatch interface by name.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <span>
#include <string_view>

struct StoredSetting {
  std::wstring_view bagName;       // the name the control reads from a property bag
  std::wstring_view propertyName;  // the text property of its dispatch interface
  std::wstring_view value;
};

enum class SettingsRoute {
  kPropertyBag,  // IPersistPropertyBag::Load took them
  kDispatch,     // initialised new, then at least one property put by name
  kNotTaken,     // initialised new; the control knows none of the names
};

// Initialises a control that has its client site but is not yet activated.
// It is initialised exactly once: by loading the bag, or when that is not
// offered or fails, by IPersistStreamInit::InitNew before the puts.
SettingsRoute InitialiseControl(IUnknown* control, std::span<const StoredSetting> settings);

// A read-only property bag over settings. Names match ignoring ASCII case, as
// parameter names of a page do; a value is given in the type the reader asks
// for, as text when it asks for none; an absent name is E_INVALIDARG.
class SettingsBag final : public IPropertyBag {
 public:
  explicit SettingsBag(std::span<const StoredSetting> settings) : settings_(settings) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* errors) override;
  STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

 private:
  ~SettingsBag() = default;
  std::span<const StoredSetting> settings_;
  LONG references_ = 1;
};
