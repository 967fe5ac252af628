// The test driver's window operations. Everything goes through messages to a
// given window where it can, because focus and foreground are unreliable for a
// program driven from outside (and differ under Wine, whose windows here are
// not managed by any window manager).
#include "tools/testdriver/gui_driver_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>

namespace testdriver {
namespace {

// A control whose thread is stuck must not hang the test that asks it.
constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kPollMs = 20;
constexpr int kMessageBoxTextId = 0xFFFF;

// The tick count moves in steps (15.6 ms on most machines), so a wait timed
// by it could end that much before its timeout; the steady clock is the one a
// caller measures the wait with.
using Clock = std::chrono::steady_clock;
Clock::time_point DeadlineAfter(DWORD timeoutMs) { return Clock::now() + std::chrono::milliseconds(timeoutMs); }

std::string ClassOf(HWND hwnd) {
  wchar_t name[256];
  const int n = GetClassNameW(hwnd, name, 256);
  return Narrow(std::wstring(name, n > 0 ? n : 0));
}

// The caption as the system keeps it; for top-level windows of other
// processes this needs no message, so a busy window still answers.
std::wstring CaptionOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int n = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

bool SameClass(const std::string& a, const std::string& b) {
  const std::wstring wa = Widen(a), wb = Widen(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// "&&" stands for one ampersand, a single "&" only marks the mnemonic.
std::string StripMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

void RequireWindow(HWND hwnd) {
  if (hwnd == nullptr || !IsWindow(hwnd)) throw GuiDriverError("no window " + FormatHwnd(hwnd));
}

struct FindState {
  const WindowQuery* query;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTopWindow(HWND hwnd, LPARAM param) {
  auto& state = *reinterpret_cast<FindState*>(param);
  const WindowQuery& q = *state.query;
  if (q.visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
  if (q.processId != 0) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != q.processId) return TRUE;
  }
  if (!q.className.empty() && !SameClass(ClassOf(hwnd), q.className)) return TRUE;
  if (!q.title.empty()) {
    const std::wstring caption = CaptionOf(hwnd);
    const bool match = q.titleSubstring ? caption.find(state.title) != std::wstring::npos
                                        : caption == state.title;
    if (!match) return TRUE;
  }
  state.found = hwnd;
  return FALSE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> all;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&all));
  return all;
}

void SendChar(HWND hwnd, wchar_t c) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    throw GuiDriverError("window " + FormatHwnd(hwnd) + " did not take a typed character");
}

// The moving keys share their scan codes with the number pad's; only the
// extended flag tells a program (and TranslateMessage, which would type a
// digit) that they are the keys of their own block.
bool IsExtendedKey(WORD vk) {
  switch (vk) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
      return true;
  }
  return false;
}

// The scan code and flags of a key's messages, one press.
LPARAM KeyData(WORD vk) {
  const LPARAM data = (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | 1;
  return IsExtendedKey(vk) ? data | (LPARAM{1} << 24) : data;
}

void PostVirtualKey(HWND hwnd, WORD vk) {
  const LPARAM scan = KeyData(vk);
  const LPARAM up = scan | (LPARAM{1} << 30) | static_cast<LPARAM>(0x80000000u);
  if (!PostMessageW(hwnd, WM_KEYDOWN, vk, scan))
    throw GuiDriverError("cannot post a key to window " + FormatHwnd(hwnd));
  // The press may be what ends the window (Esc, or Enter on a last step), and
  // its thread may run it before the release is posted: a window gone by then
  // has had the key, and its release has nobody left to reach.
  if (!PostMessageW(hwnd, WM_KEYUP, vk, up) && IsWindow(hwnd))
    throw GuiDriverError("cannot post a key to window " + FormatHwnd(hwnd));
}

// The key a character is typed with; Alt with a character is that key with
// Alt, as a mnemonic is pressed (Shift is not needed: mnemonics ignore case).
WORD KeyOf(const KeyStroke& k) {
  if (k.virtualKey != 0) return k.virtualKey;
  const SHORT scan = VkKeyScanW(k.character);
  if (scan == -1) throw GuiDriverError("no key types the character after {ALT}");
  return static_cast<WORD>(LOBYTE(scan));
}

// Alt itself is not posted: a lone Alt press and release would enter the
// window's menu mode. The context bit (29) is what says Alt is held, and it
// makes the target's TranslateMessage produce the WM_SYSCHAR that mnemonics
// are found by.
void PostAltKey(HWND hwnd, WORD vk) {
  const LPARAM down = KeyData(vk) | (LPARAM{1} << 29);
  const LPARAM up = down | (LPARAM{1} << 30) | static_cast<LPARAM>(0x80000000u);
  if (!PostMessageW(hwnd, WM_SYSKEYDOWN, vk, down))
    throw GuiDriverError("cannot post a key to window " + FormatHwnd(hwnd));
  if (!PostMessageW(hwnd, WM_SYSKEYUP, vk, up) && IsWindow(hwnd))
    throw GuiDriverError("cannot post a key to window " + FormatHwnd(hwnd));
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string FormatHwnd(HWND hwnd) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
  return text;
}

HWND ParseHwnd(const std::string& text) {
  std::string digits = text;
  while (!digits.empty() && (digits.back() == '\r' || digits.back() == '\n' || digits.back() == ' '))
    digits.pop_back();
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
  if (digits.empty() || digits.size() > 16 ||
      digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw GuiDriverError("not a window handle: \"" + text + "\"");
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(digits, nullptr, 16)));
}

HWND FindTopWindow(const WindowQuery& query, DWORD timeoutMs) {
  FindState state{&query, Widen(query.title)};
  const Clock::time_point deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    state.found = nullptr;
    EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&state));
    if (state.found != nullptr) return state.found;
    if (Clock::now() >= deadline) return nullptr;
    Sleep(kPollMs);
  }
}

std::vector<ControlInfo> ListControls(HWND window) {
  RequireWindow(window);
  std::vector<ControlInfo> controls;
  for (HWND child : Descendants(window)) {
    if (!IsWindow(child)) continue;  // went away while we looked
    ControlInfo info;
    info.hwnd = child;
    info.parent = GetParent(child);
    info.className = ClassOf(child);
    info.id = GetDlgCtrlID(child);
    info.text = GetText(child);
    info.visible = IsWindowVisible(child) != FALSE;
    info.enabled = IsWindowEnabled(child) != FALSE;
    controls.push_back(std::move(info));
  }
  return controls;
}

HWND FindControlById(HWND window, int id) {
  RequireWindow(window);
  for (HWND child : Descendants(window))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

HWND FindControl(HWND window, const std::string& className, const std::string& text) {
  RequireWindow(window);
  const std::string wanted = StripMnemonic(text);
  for (HWND child : Descendants(window)) {
    if (!className.empty() && !SameClass(ClassOf(child), className)) continue;
    if (StripMnemonic(GetText(child)) == wanted) return child;
  }
  return nullptr;
}

std::string GetText(HWND hwnd) {
  RequireWindow(hwnd);
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
    throw GuiDriverError("window " + FormatHwnd(hwnd) + " does not answer WM_GETTEXTLENGTH");
  // The text may grow between the two messages; WM_GETTEXT cuts it to the buffer.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
    throw GuiDriverError("window " + FormatHwnd(hwnd) + " does not answer WM_GETTEXT");
  text.resize(std::min<size_t>(copied, length));
  return Narrow(text);
}

void SetText(HWND hwnd, const std::string& text) {
  RequireWindow(hwnd);
  const std::wstring wide = Widen(text);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &result))
    throw GuiDriverError("window " + FormatHwnd(hwnd) + " does not answer WM_SETTEXT");
  if (result == FALSE) throw GuiDriverError("window " + FormatHwnd(hwnd) + " refused the text");
}

std::string MessageBoxText(HWND box) {
  RequireWindow(box);
  HWND text = GetDlgItem(box, kMessageBoxTextId);
  if (text == nullptr) throw GuiDriverError("window " + FormatHwnd(box) + " is not a message box");
  return GetText(text);
}

void ClickButtonHandle(HWND button) {
  RequireWindow(button);
  const std::string what = "button \"" + GetText(button) + "\" (" + FormatHwnd(button) + ")";
  if (!IsWindowVisible(button)) throw GuiDriverError(what + " is hidden");
  if (!IsWindowEnabled(button)) throw GuiDriverError(what + " is disabled");
  // Posted, not sent: a handler that opens a modal box would otherwise keep
  // the caller waiting until someone closes that box.
  if (!PostMessageW(button, BM_CLICK, 0, 0)) throw GuiDriverError("cannot post a click to " + what);
}

void ClickButton(HWND window, const std::string& caption) {
  HWND button = FindControl(window, "Button", caption);
  if (button == nullptr) {
    std::string present;
    for (HWND child : Descendants(window))
      if (SameClass(ClassOf(child), "Button")) present += " \"" + GetText(child) + "\"";
    throw GuiDriverError("no button \"" + caption + "\" in window " + FormatHwnd(window) +
                         " (buttons:" + (present.empty() ? " none" : present) + ")");
  }
  ClickButtonHandle(button);
}

void ClickButtonById(HWND window, int id) {
  HWND button = FindControlById(window, id);
  if (button == nullptr)
    throw GuiDriverError("no control with id " + std::to_string(id) + " in window " + FormatHwnd(window));
  ClickButtonHandle(button);
}

void ClickDefaultButton(HWND dialog) {
  RequireWindow(dialog);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer))
    throw GuiDriverError("window " + FormatHwnd(dialog) + " does not answer DM_GETDEFID");
  if (HIWORD(answer) != DC_HASDEFID)
    throw GuiDriverError("window " + FormatHwnd(dialog) + " has no default button");
  ClickButtonById(dialog, LOWORD(answer));
}

std::vector<KeyStroke> ParseKeys(const std::string& keys) {
  struct Named {
    const char* name;
    KeyStroke key;
  };
  // A backspace is a character to an edit control; sending it as one keeps it
  // in order with the characters around it.
  static const Named kNamed[] = {
      {"ENTER", {0, VK_RETURN}}, {"ESC", {0, VK_ESCAPE}}, {"TAB", {0, VK_TAB}},
      {"BACKSPACE", {L'\b', 0}}, {"BS", {L'\b', 0}},      {"{", {L'{', 0}},
      {"}", {L'}', 0}},          {"UP", {0, VK_UP}},       {"DOWN", {0, VK_DOWN}},
      {"LEFT", {0, VK_LEFT}},    {"RIGHT", {0, VK_RIGHT}}, {"HOME", {0, VK_HOME}},
      {"END", {0, VK_END}},      {"SPACE", {0, VK_SPACE}},
  };
  std::vector<KeyStroke> strokes;
  bool alt = false;
  auto add = [&](KeyStroke key) {
    key.alt = alt;
    alt = false;
    strokes.push_back(key);
  };
  const std::wstring wide = Widen(keys);
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] != L'{') {
      add({wide[i], 0});
      continue;
    }
    // "{}}" names the closing brace, so the name ends at the first '}' after
    // at least one character.
    const size_t close = wide.find(L'}', i + 2);
    if (close == std::wstring::npos) throw GuiDriverError("unclosed key name in \"" + keys + "\"");
    const std::string name = Narrow(wide.substr(i + 1, close - i - 1));
    i = close;
    if (name == "ALT") {
      if (alt) throw GuiDriverError("{ALT}{ALT} in \"" + keys + "\"");
      alt = true;
      continue;
    }
    const Named* hit = nullptr;
    for (const auto& n : kNamed)
      if (name == n.name) hit = &n;
    if (hit == nullptr) throw GuiDriverError("unknown key {" + name + "}");
    add(hit->key);
  }
  if (alt) throw GuiDriverError("no key after {ALT} in \"" + keys + "\"");
  return strokes;
}

void SendKeysTo(HWND hwnd, const std::string& keys) {
  RequireWindow(hwnd);
  // Characters are sent, so they have arrived when this returns; the named
  // keys are posted because only the target's message loop turns them into
  // dialog navigation and default-button presses.
  for (const KeyStroke& k : ParseKeys(keys)) {
    if (k.alt)
      PostAltKey(hwnd, KeyOf(k));
    else if (k.virtualKey != 0)
      PostVirtualKey(hwnd, k.virtualKey);
    else
      SendChar(hwnd, k.character);
  }
}

void SendKeysToForeground(const std::string& keys) {
  std::vector<INPUT> inputs;
  auto altKey = [&](bool release) {
    INPUT alt{};
    alt.type = INPUT_KEYBOARD;
    alt.ki.wVk = VK_MENU;
    alt.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(alt);
  };
  for (const KeyStroke& k : ParseKeys(keys)) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    if (k.alt) {
      altKey(false);
      down.ki.wVk = KeyOf(k);
      if (IsExtendedKey(down.ki.wVk)) down.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
      INPUT up = down;
      up.ki.dwFlags |= KEYEVENTF_KEYUP;
      inputs.push_back(down);
      inputs.push_back(up);
      altKey(true);
      continue;
    }
    if (k.virtualKey != 0) {
      if (IsExtendedKey(k.virtualKey)) down.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
      down.ki.wVk = k.virtualKey;
    } else {
      down.ki.wScan = k.character;
      down.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  if (inputs.empty()) return;
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) throw GuiDriverError("the system took only part of the keys");
}

bool WaitWindowClosed(HWND hwnd, DWORD timeoutMs) {
  const Clock::time_point deadline = DeadlineAfter(timeoutMs);
  while (IsWindow(hwnd)) {
    if (Clock::now() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::optional<DWORD> WaitProcessExit(HANDLE process, DWORD timeoutMs) {
  const DWORD wait = WaitForSingleObject(process, timeoutMs);
  if (wait == WAIT_TIMEOUT) return std::nullopt;
  if (wait != WAIT_OBJECT_0) throw GuiDriverError("cannot wait for the process");
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) throw GuiDriverError("cannot read the process's exit code");
  return code;
}

std::optional<DWORD> WaitProcessExit(DWORD processId, DWORD timeoutMs) {
  UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) throw GuiDriverError("no process " + std::to_string(processId));
  return WaitProcessExit(process.get(), timeoutMs);
}

SIZE SaveScreenshot(const std::string& path) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) throw GuiDriverError("the screen has no size");
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  // The picture goes to the file a band of rows at a time; a BMP is stored
  // bottom row first, so the bands are taken from the bottom of the screen up.
  constexpr int kBandRows = 64;

  UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    throw GuiDriverError("cannot create " + path + " (error " + std::to_string(GetLastError()) + ")");
  }
  auto write = [&](const void* data, DWORD size) {
    DWORD written = 0;
    if (!WriteFile(file.get(), data, size, &written, nullptr) || written != size)
      throw GuiDriverError("cannot write " + path + " (error " + std::to_string(GetLastError()) + ")");
  };

  // A half-written picture would pass for a screenshot; remove it on failure.
  struct RemoveUnlessKept {
    const std::wstring path;
    UniqueHandle& file;
    bool keep = false;
    ~RemoveUnlessKept() {
      if (keep) return;
      file.reset();
      DeleteFileW(path.c_str());
    }
  } partial{Widen(path), file};

  BITMAPFILEHEADER fileHeader{};
  BITMAPINFOHEADER info{};
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfOffBits = sizeof fileHeader + sizeof info;
  fileHeader.bfSize = fileHeader.bfOffBits + stride * static_cast<DWORD>(height);
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // positive: bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = stride * static_cast<DWORD>(height);
  write(&fileHeader, sizeof fileHeader);
  write(&info, sizeof info);

  struct ScreenCopy {
    HDC screen = GetDC(nullptr);
    HDC memory = screen != nullptr ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    ~ScreenCopy() {
      if (old != nullptr) SelectObject(memory, old);
      if (dib != nullptr) DeleteObject(dib);
      if (memory != nullptr) DeleteDC(memory);
      if (screen != nullptr) ReleaseDC(nullptr, screen);
    }
  } copy;
  if (copy.memory == nullptr) throw GuiDriverError("cannot open the screen");
  BITMAPINFO band{};
  band.bmiHeader = info;
  band.bmiHeader.biHeight = std::min(kBandRows, height);
  band.bmiHeader.biSizeImage = 0;
  void* bits = nullptr;
  copy.dib = CreateDIBSection(copy.screen, &band, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (copy.dib == nullptr) throw GuiDriverError("cannot make a bitmap for the screenshot");
  copy.old = SelectObject(copy.memory, copy.dib);
  for (int bottom = height; bottom > 0; bottom -= kBandRows) {
    const int rows = std::min(kBandRows, bottom);
    // A bottom-up bitmap keeps its bottom row first in memory, so a short
    // last band is drawn into the bottom of the band bitmap and its rows are
    // the first ones in memory.
    if (!BitBlt(copy.memory, 0, band.bmiHeader.biHeight - rows, width, rows, copy.screen, left,
                top + bottom - rows, SRCCOPY | CAPTUREBLT))
      throw GuiDriverError("cannot copy the screen");
    GdiFlush();
    write(bits, stride * static_cast<DWORD>(rows));
  }
  partial.keep = true;
  return SIZE{width, height};
}

}  // namespace testdriver
