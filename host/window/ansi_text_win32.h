// The control's texts are BSTRs; the host's are 8-bit text in the system's
// ANSI code page. Both directions keep embedded NULs and any length.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string AnsiFromWide(const wchar_t* text, size_t size) {
  if (size == 0) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

inline std::string AnsiFromBstr(BSTR text) {
  return text == nullptr ? std::string() : AnsiFromWide(text, SysStringLen(text));
}

// A BSTR that frees itself.
class OwnedBstr {
 public:
  explicit OwnedBstr(const std::string& ansi) {
    std::wstring wide = WideFromAnsi(ansi);
    bstr_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~OwnedBstr() { SysFreeString(bstr_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_;
};
