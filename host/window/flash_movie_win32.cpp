// Calls into the control by the dispatch ids of its type library, so the
// host needs neither the type library nor the control's headers.
#include "host/window/flash_movie_win32.h"

#include "host/window/ansi_text_win32.h"

const CLSID kShockwaveFlashClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kShockwaveFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// A page's parameters and the template's stored properties use the first
// names; on the dispatch interface quality is a number, and its text form is
// the property Quality2.
constexpr StoredSetting kMovieControlSettings[] = {
    {L"WMode", L"WMode", L"Window"},
    {L"Quality", L"Quality2", L"High"},
    {L"AllowScriptAccess", L"AllowScriptAccess", L"always"},
    {L"Scale", L"Scale", L"ExactFit"},
};

constexpr DISPID kMovie = 102;
constexpr DISPID kScaleMode = 120;
constexpr DISPID kSetVariable = 151;
constexpr DISPID kGetVariable = 152;

void PutProperty(IDispatch* control, DISPID id, VARIANT& value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{&value, &named, 1, 1};
  control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr,
                  nullptr);
}

VARIANT TextArgument(const OwnedBstr& text) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = text.get();
  return argument;
}

}  // namespace

std::span<const StoredSetting> MovieControlSettings() { return kMovieControlSettings; }

void FlashMovie::SetMoviePath(const std::string& path) {
  if (control_ == nullptr) return;
  OwnedBstr text(path);
  VARIANT value = TextArgument(text);
  PutProperty(control_, kMovie, value);
}

void FlashMovie::SetScaleMode(int mode) {
  if (control_ == nullptr) return;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = mode;
  PutProperty(control_, kScaleMode, value);
}

void FlashMovie::SetVariable(const std::string& name, const std::string& value) {
  if (control_ == nullptr) return;
  OwnedBstr nameText(name);
  OwnedBstr valueText(value);
  VARIANT arguments[2] = {TextArgument(valueText), TextArgument(nameText)};  // last first
  DISPPARAMS parameters{arguments, nullptr, 2, 0};
  control_->Invoke(kSetVariable, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                   nullptr);
}

std::string FlashMovie::GetVariable(const std::string& name) {
  if (control_ == nullptr) return {};
  OwnedBstr nameText(name);
  VARIANT argument = TextArgument(nameText);
  DISPPARAMS parameters{&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  std::string value;
  if (SUCCEEDED(control_->Invoke(kGetVariable, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                 &result, nullptr, nullptr))) {
    VARIANT text;
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &result, 0, VT_BSTR))) value = AnsiFromBstr(text.bstrVal);
    VariantClear(&text);
  }
  VariantClear(&result);
  return value;
}
