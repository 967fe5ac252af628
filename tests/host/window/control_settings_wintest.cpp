// The property bag the window hands the movie control: what a control reading
// its stored settings gets back for the names and types it asks for.
#include "host/window/control_settings_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a settings bag over three stored settings as a control would, and checks the result code,
// the variant type handed back and the value itself. The first test runs a table of names and
// asked types with no error log. The second asks for a number where the stored text is none, and
// checks what reached the recording log. That log lives on the test's stack, so its reference
// counts are fixed numbers and releasing it frees nothing.
class RecordingErrorLog final : public IErrorLog {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IErrorLog) {
      *object = static_cast<IErrorLog*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP AddError(LPCOLESTR name, EXCEPINFO* error) override {
    names.emplace_back(name);
    codes.push_back(error->scode);
    return S_OK;
  }
  std::vector<std::wstring> names;
  std::vector<HRESULT> codes;
};

constexpr StoredSetting kSettings[] = {
    {L"WMode", L"WMode", L"Window"},
    {L"Count", L"Count", L"12"},
    {L"Empty", L"Empty", L""},
};

struct ReadCase {
  const wchar_t* name;
  VARTYPE asked;
  HRESULT result;
  // The type left in the variant after the read: VT_EMPTY for a refused name, even when the caller
  // asked for VT_BSTR.
  VARTYPE given;
  const wchar_t* text;  // the value as text, when there is one
};

TEST(SettingsBag, GivesTheValueInTheAskedTypeAndRefusesOtherNames) {
  const ReadCase cases[] = {
      {L"WMode", VT_BSTR, S_OK, VT_BSTR, L"Window"},
      {L"wmode", VT_EMPTY, S_OK, VT_BSTR, L"Window"},  // a page's parameter names in any case
      {L"WMODE", VT_BSTR, S_OK, VT_BSTR, L"Window"},
      {L"Count", VT_I4, S_OK, VT_I4, L"12"},
      {L"Count", VT_EMPTY, S_OK, VT_BSTR, L"12"},
      {L"Empty", VT_BSTR, S_OK, VT_BSTR, L""},
      {L"Movie", VT_BSTR, E_INVALIDARG, VT_EMPTY, nullptr},  // not stored: the control keeps its own
      {L"WMod", VT_BSTR, E_INVALIDARG, VT_EMPTY, nullptr},
      {L"WModes", VT_BSTR, E_INVALIDARG, VT_EMPTY, nullptr},
      {L"", VT_BSTR, E_INVALIDARG, VT_EMPTY, nullptr},
  };
  auto* bag = new SettingsBag(kSettings);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)) + " as type " + std::to_string(c.asked));
    VARIANT value;
    VariantInit(&value);
    // The asked type travels in through vt, so one variant is both the request and the answer.
    value.vt = c.asked;
    EXPECT_EQ(bag->Read(c.name, &value, nullptr), c.result);
    EXPECT_EQ(value.vt, c.given);
    if (c.text != nullptr) {
      VARIANT text;
      VariantInit(&text);
      // Converting to text first lets one column check every type: the VT_I4 row holds the number
      // 12 and is compared as "12".
      ASSERT_EQ(VariantChangeType(&text, &value, 0, VT_BSTR), S_OK);
      EXPECT_EQ(std::wstring(text.bstrVal, SysStringLen(text.bstrVal)), c.text);
      VariantClear(&text);
    }
    VariantClear(&value);
  }
  bag->Release();
}

TEST(SettingsBag, AValueThatIsNotOfTheAskedTypeIsAnErrorInTheLog) {
  auto* bag = new SettingsBag(kSettings);
  RecordingErrorLog errors;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  HRESULT result = bag->Read(L"WMode", &value, &errors);
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(errors.names, std::vector<std::wstring>{L"WMode"});
  // The log must carry the very code the read returned, and just one entry.
  EXPECT_EQ(errors.codes, std::vector<HRESULT>{result});
  bag->Release();
}

}  // namespace
