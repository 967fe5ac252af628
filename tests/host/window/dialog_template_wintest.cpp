// The main window's dialog template as Tesvel.exe carries it, and the
// splitting that lets the window create the movie control item itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window/dialog_template_win32.h"
#include "tests/host/window/tesvel_session_win32.h"

namespace {

// Loads the dialog template out of the built program and checks how the movie item is split from
// it. One test compares the item's fields with expected values, then has the dialog manager build
// a real dialog from the rest and inspects its caption, styles and client size. The other feeds
// shortened or altered copies of the same bytes and expects an error for each. Both stop early
// when the template cannot be read, which shows as an empty vector.
std::vector<uint8_t> BuiltTemplate() {
  HMODULE program = LoadLibraryExA(BuiltTesvelExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (program == nullptr) return {};
  std::vector<uint8_t> bytes;
  HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(5));
  if (resource != nullptr) {
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(program, resource)));
    // Copied before FreeLibrary, which takes the mapped resource away.
    bytes.assign(data, data + SizeofResource(program, resource));
  }
  FreeLibrary(program);
  return bytes;
}

INT_PTR CALLBACK IgnoreEverything(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(DialogTemplate, MovieItemComesOutWithItsPlaceAndClassId) {
  std::vector<uint8_t> bytes = BuiltTemplate();
  ASSERT_FALSE(bytes.empty()) << "no dialog template 102 in Tesvel.exe";
  SplitTemplate split = TakeItemOut(bytes.data(), bytes.size(), 1000);
  EXPECT_EQ(split.item.id, 1000u);
  EXPECT_EQ(split.item.x, 7);
  EXPECT_EQ(split.item.y, 7);
  EXPECT_EQ(split.item.cx, 60);
  EXPECT_EQ(split.item.cy, 25);
  EXPECT_EQ(split.item.className, u"{D27CDB6E-AE6D-11CF-96B8-444553540000}");
  EXPECT_EQ(split.item.style & (WS_VISIBLE | WS_TABSTOP), static_cast<uint32_t>(WS_VISIBLE | WS_TABSTOP));

  // What is left is a template the dialog manager builds: caption, size, style.
  const auto* rest = reinterpret_cast<const uint16_t*>(split.rest.data());
  // In an extended template two words (version, signature) and three doublewords (help id,
  // extended style, style) come first, 16 bytes, so the item count is word 8.
  EXPECT_EQ(rest[8], 0) << "no items left";
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                           reinterpret_cast<LPCDLGTEMPLATEW>(split.rest.data()), nullptr,
                                           IgnoreEverything, 0);
  ASSERT_NE(dialog, nullptr);
  wchar_t caption[32] = {};
  GetWindowTextW(dialog, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"TeSVEL");
  LONG style = GetWindowLongW(dialog, GWL_STYLE);
  const LONG wanted = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  // Dialog units scale with the dialog's font, so the expected pixels are worked out by the dialog
  // itself rather than written down.
  RECT units{0, 0, 320, 201};
  MapDialogRect(dialog, &units);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  DestroyWindow(dialog);
}

TEST(DialogTemplate, EveryCutShortTemplateAndAMissingItemAreRefused) {
  std::vector<uint8_t> bytes = BuiltTemplate();
  ASSERT_FALSE(bytes.empty());
  // The resource may carry padding after the last item; only cuts into the
  // fields themselves must fail.
  size_t needed = 0;
  // Walks down from the full size to the first cut that fails. If 200 bytes pass and 199 throw,
  // needed becomes 200.
  for (size_t size = bytes.size(); size-- > 0;) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);  // a copy, so reading past it shows
    try {
      TakeItemOut(cut.data(), cut.size(), 1000);
    } catch (const DialogTemplateError&) {
      needed = size + 1;
      break;
    }
  }
  ASSERT_GT(needed, 0u);
  for (size_t size = 0; size < needed; ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
    EXPECT_THROW(TakeItemOut(cut.data(), cut.size(), 1000), DialogTemplateError) << size << " bytes";
  }
  EXPECT_THROW(TakeItemOut(bytes.data(), bytes.size(), 1001), DialogTemplateError);
  // The signature word fills bytes 2 and 3 and must be 0xFFFF; clearing one byte is enough to
  // spoil it.
  std::vector<uint8_t> plain = bytes;
  plain[2] = 0;  // not the extended signature
  EXPECT_THROW(TakeItemOut(plain.data(), plain.size(), 1000), DialogTemplateError);
}

}  // namespace
