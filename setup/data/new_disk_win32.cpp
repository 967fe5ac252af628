// The new-disk dialog on Win32: an in-memory dialog template whose controls
// are made at WM_INITDIALOG, sized for 96 dpi and scaled to the screen's.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "setup/data/new_disk_win32.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr int kWidth = 377, kHeight = 169;  // client area at 96 dpi

struct DialogState {
  int disk = 0;
  std::string fileName;
  std::string suggestedDir;
  const TNewDiskDialogOptions* options = nullptr;
  std::string chosenFolder;
  HFONT font = nullptr;
  HBITMAP picture = nullptr;
  int dpi = 96;
};

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string MessageText(int index) { return ActiveMessages().Text(index); }

int Scale(const DialogState& state, int pixels) { return MulDiv(pixels, state.dpi, 96); }

HWND AddControl(HWND dialog, DialogState& state, const wchar_t* className, const std::u16string& text, DWORD style,
                int id, int x, int y, int width, int height, DWORD exStyle = 0) {
  HWND control = CreateWindowExW(exStyle, className, Wide(text), WS_CHILD | WS_VISIBLE | style, Scale(state, x),
                                 Scale(state, y), Scale(state, width), Scale(state, height), dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  return control;
}

// The disk picture with its pure blue pixels in the dialog's colour; none when
// the program carries no such bitmap.
HBITMAP LoadDiskPicture() {
  HBITMAP loaded = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), L"DISKIMAGE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!loaded) return nullptr;
  DIBSECTION dib;
  if (GetObjectW(loaded, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBitsPixel == 24 && dib.dsBm.bmBits) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < dib.dsBm.bmHeight; y++) {
      auto* row = static_cast<uint8_t*>(dib.dsBm.bmBits) + size_t(y) * dib.dsBm.bmWidthBytes;
      for (int x = 0; x < dib.dsBm.bmWidth; x++) {
        uint8_t* pixel = row + x * 3;  // blue, green, red
        if (pixel[0] == 0xFF && pixel[1] == 0 && pixel[2] == 0) {
          pixel[0] = GetBValue(face);
          pixel[1] = GetGValue(face);
          pixel[2] = GetRValue(face);
        }
      }
    }
  }
  return loaded;
}

void CentreOnOwner(HWND dialog, HWND owner) {
  RECT box, area;
  GetWindowRect(dialog, &box);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT around = area;
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  const int width = box.right - box.left, height = box.bottom - box.top;
  int x = (around.left + around.right - width) / 2;
  int y = (around.top + around.bottom - height) / 2;
  if (x + width > area.right) x = area.right - width;
  if (y + height > area.bottom) y = area.bottom - height;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitDialog(HWND dialog, DialogState& state) {
  HDC screen = GetDC(nullptr);
  state.dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  state.font = CreateFontIndirectW(&metrics.lfMessageFont);

  SetWindowTextW(dialog, Wide(MessageText(Msg::NewDiskTitle)));
  RECT frame{0, 0, Scale(state, kWidth), Scale(state, kHeight)};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongW(dialog, GWL_EXSTYLE)));
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);

  HWND picture = AddControl(dialog, state, L"STATIC", u"", SS_BITMAP, kNewDiskPictureId, 8, 8, 48, 48);
  state.picture = LoadDiskPicture();
  if (state.picture) SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(state.picture));
  AddControl(dialog, state, L"STATIC",
             ActiveMessages().FormatMessageText(Msg::NewDiskSelectDisk, {std::to_string(state.disk)}), SS_LEFT,
             kNewDiskSelectDiskLabelId, 64, 8, 305, 72);
  AddControl(dialog, state, L"STATIC", MessageText(Msg::NewDiskPathLabel), SS_LEFT, kNewDiskPathLabelId, 8, 88, 361,
             16);
  HWND edit = AddControl(dialog, state, L"EDIT", AnsiToUtf16(state.suggestedDir), WS_TABSTOP | ES_AUTOHSCROLL,
                         kNewDiskPathEditId, 8, 106, 265, 22, WS_EX_CLIENTEDGE);
  AddControl(dialog, state, L"BUTTON", MessageText(Msg::ButtonBrowse), WS_TABSTOP | BS_PUSHBUTTON,
             kNewDiskBrowseButtonId, 281, 105, 88, 25);
  AddControl(dialog, state, L"BUTTON", MessageText(Msg::ButtonOK), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 200, 136, 80,
             25);
  AddControl(dialog, state, L"BUTTON", MessageText(Msg::ButtonCancel), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 289, 136,
             80, 25);
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  CentreOnOwner(dialog, static_cast<HWND>(state.options->OwnerWindow));
  SetFocus(edit);
  MessageBeep(0);
}

std::u16string ControlText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::u16string text(size_t(length) + 1, u'\0');
  GetWindowTextW(control, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(size_t(length));
  return text;
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

void Browse(HWND dialog) {
  HWND edit = GetDlgItem(dialog, kNewDiskPathEditId);
  const std::u16string start = AnsiToUtf16(NormalizeDiskFolder(Utf16ToAnsi(ControlText(edit))));
  const std::u16string title = MessageText(Msg::NewDiskBrowseTitle);
  const HRESULT com = CoInitialize(nullptr);
  BROWSEINFOW info{};
  info.hwndOwner = dialog;
  info.lpszTitle = Wide(title);
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(Wide(start));
  if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(chosen, path)) SetWindowTextW(edit, path);
    CoTaskMemFree(chosen);
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

void Accept(HWND dialog, DialogState& state) {
  const std::string folder = NormalizeDiskFolder(Utf16ToAnsi(ControlText(GetDlgItem(dialog, kNewDiskPathEditId))));
  if (!folder.empty() && FileExistsRedir(false, AddPathSeparator(folder) + state.fileName)) {
    state.chosenFolder = folder;
    EndDialog(dialog, IDOK);
    return;
  }
  LoggedMessageBox(ActiveMessages().FormatMessageText(Msg::NewDiskFileNotInDir, {state.fileName, folder}),
                   MessageText(Msg::ErrorTitle), MsgBox::kOk | MsgBox::kIconError, MsgBox::kIdOk, true);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitDialog(dialog, *reinterpret_cast<DialogState*>(lParam));
      return FALSE;  // the focus is set already
    case WM_COMMAND:
      if (!state) break;
      switch (LOWORD(wParam)) {
        case kNewDiskBrowseButtonId:
          Browse(dialog);
          return TRUE;
        case IDOK:
          Accept(dialog, *state);
          return TRUE;
        case IDCANCEL:  // also the close box and Escape
          if (!state->options->ConfirmExit || state->options->ConfirmExit()) EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<std::string> SelectDisk(int disk, const std::string& fileName, const std::string& suggestedDir,
                                      const TNewDiskDialogOptions& options) {
  DialogState state;
  state.disk = disk;
  state.fileName = fileName;
  state.suggestedDir = suggestedDir;
  state.options = &options;
  // A template without controls: they are made at WM_INITDIALOG. The menu,
  // class and title arrays follow the header, each one empty word.
  alignas(4) WORD buffer[sizeof(DLGTEMPLATE) / sizeof(WORD) + 4] = {};
  DLGTEMPLATE dialogTemplate{};
  dialogTemplate.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::memcpy(buffer, &dialogTemplate, sizeof dialogTemplate);
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(buffer),
                              static_cast<HWND>(options.OwnerWindow), &DialogProc, reinterpret_cast<LPARAM>(&state));
  // Taken before the clean-up, whose calls may set their own.
  const DWORD dialogError = GetLastError();
  if (state.font) DeleteObject(state.font);
  if (state.picture) DeleteObject(state.picture);
  if (result == -1) RaiseFunctionFailed("DialogBoxIndirectParam", dialogError);
  if (result != IDOK) return std::nullopt;
  return state.chosenFolder;
}

TNewDiskPrompt NewDiskDialogPrompt(TNewDiskDialogOptions options) {
  return [options = std::move(options)](int disk, const std::string& fileName, const std::string& suggestedDir) {
    return SelectDisk(disk, fileName, suggestedDir, options);
  };
}
