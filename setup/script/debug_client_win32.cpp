// The debugger's window messages: the hidden window's handler, synchronous
// notifications, and the pause, during which only the engine's own message
// loop runs and every other window of the engine is disabled.
#include "setup/script/debug_client_win32.h"

#include <windows.h>

#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/debug_connection_win32.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/task_windows_win32.h"
#include "setup/script/script_constants.h"
#include "setup/script/script_events.h"

namespace {

constexpr UINT kNotifyStep = 0x0B02;
constexpr UINT kNotifyReached = 0x0B03;
constexpr UINT kNotifyException = 0x0B04;
constexpr UINT kNotifySetForeground = 0x0B05;
constexpr UINT kDetach = 0x0C00;
constexpr UINT kContinue = 0x0C01;
constexpr UINT kSetForeground = 0x0C03;

constexpr ULONG_PTR kReplyEvaluation = 0x700;
constexpr ULONG_PTR kExceptionMessage = 0x701;
constexpr ULONG_PTR kUninstallExe = 0x702;
constexpr ULONG_PTR kTempDir = 0x704;
constexpr ULONG_PTR kEvaluateConstant = 0x800;
constexpr ULONG_PTR kEvaluateVariable = 0x801;
constexpr ULONG_PTR kCompiledCode = 0x802;
constexpr ULONG_PTR kDebugData = 0x803;

// The 0x801 request: where the variable stands in the source (unused here),
// then the three numbers EvaluateVariable takes and the sub-name.
#pragma pack(push, 1)
struct TVariableRequest {
  int32_t line, column;
  int32_t kind, procedureNumber, index;
  char subName[128];
};
#pragma pack(pop)
static_assert(sizeof(TVariableRequest) == 148);

HWND g_window = nullptr;
HWND g_debugger = nullptr;
bool g_active = false;
bool g_paused = false;
bool g_stepRequested = false;
TScriptConstants* g_constants = nullptr;
std::string g_compiledCode;
std::string g_debugData;

std::string ToAnsi(const std::string& utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

void SendText(ULONG_PTR id, const std::string& text) {
  COPYDATASTRUCT data{};
  data.dwData = id;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  SendMessageW(g_debugger, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window), reinterpret_cast<LPARAM>(&data));
}

void Detach() {
  g_active = false;
  g_paused = false;
  g_stepRequested = false;
  SetLogDebuggerSink({});
}

BOOL CALLBACK FindVisible(HWND window, LPARAM found) {
  if (!IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Runs the engine's own message loop until the debugger resumes or detaches.
void Pause() {
  HWND application = ApplicationWindow();
  std::wstring title;
  if (application) {
    int length = GetWindowTextLengthW(application);
    title.resize(length + 1);
    title.resize(GetWindowTextW(application, title.data(), length + 1));
    SetWindowTextW(application, (L"[Paused] " + title).c_str());
  }
  bool quit = false;
  WPARAM quitCode = 0;
  {
    TTaskWindowsDisabled disabled;
    g_paused = true;
    g_stepRequested = false;
    while (g_paused && !quit) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit = true;
          quitCode = message.wParam;
          break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (!g_paused || quit) break;
      // A debugger that went away without detaching must not leave the
      // engine paused for good.
      if (!IsWindow(g_debugger)) {
        Detach();
        break;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
    }
    g_paused = false;
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (application) SetWindowTextW(application, title.c_str());
  if (!g_active) return;
  HWND visible = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindVisible, reinterpret_cast<LPARAM>(&visible));
  if (visible) {
    SendMessageW(g_debugger, kNotifySetForeground, reinterpret_cast<WPARAM>(visible), 0);
    SetForegroundWindow(visible);
  }
}

// Sends a notification; a nonzero answer pauses the engine until resumed.
TDebugAnswer Notify(UINT message, int32_t kind, int32_t position) {
  TDebugAnswer answer;
  // A script run from a message handled inside a pause does not pause again:
  // its resume would end the outer pause too.
  if (!g_active || g_paused) return answer;
  if (SendMessageW(g_debugger, message, static_cast<WPARAM>(kind), static_cast<LPARAM>(position)) == 0) {
    return answer;
  }
  answer.paused = true;
  Pause();
  answer.stepRequested = g_stepRequested;
  return answer;
}

// The answer of an evaluation request: 1 with the result, 2 with the error.
LRESULT Reply(const std::function<std::string()>& evaluate) {
  std::string text;
  LRESULT result = 1;
  try {
    text = evaluate();
  } catch (const std::exception& e) {
    text = ToAnsi(e.what());
    result = 2;
  }
  SendText(kReplyEvaluation, text);
  return result;
}

LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT& data) {
  // Only the debugger that was given on the command line may drive the
  // engine; another program's data gets no answer and has no effect.
  if (sender != g_debugger || !g_active) return 0;
  const char* bytes = static_cast<const char*>(data.lpData);
  std::string text = bytes ? std::string(bytes, data.cbData) : std::string();
  switch (data.dwData) {
    case kEvaluateConstant: {
      if (!text.empty() && text.back() == '\0') text.pop_back();
      return Reply([&] {
        if (!g_constants) throw std::runtime_error("Cannot evaluate constant because Setup isn't running yet");
        return g_constants->EvaluateForDebugger(text);
      });
    }
    case kEvaluateVariable: {
      if (data.cbData != sizeof(TVariableRequest) || !bytes) return 0;
      TVariableRequest request;
      std::memcpy(&request, bytes, sizeof request);
      std::string subName(request.subName, strnlen(request.subName, sizeof request.subName));
      return Reply([&] {
        if (!CodeRunner) throw std::runtime_error("Cannot evaluate variable because [Code] isn't running yet");
        return CodeRunner->EvaluateVariable(request.kind, request.procedureNumber, request.index, subName);
      });
    }
    case kCompiledCode:
      g_compiledCode = text;
      return 1;
    case kDebugData:
      g_debugData = text;
      return 1;
    default:
      return -1;
  }
}

// The connection's hidden window hands its messages here first.
bool OnDebuggerMessage(void* handle, unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* answer) {
  HWND window = static_cast<HWND>(handle);
  if (message == WM_NCCREATE && !g_window) g_window = window;
  if (window == g_window) {
    try {
      switch (message) {
        case kDetach:
          Detach();
          *answer = 0;
          return true;
        case kContinue:
          if (g_paused) {
            g_paused = false;
            g_stepRequested = wParam == 1;
          }
          *answer = 0;
          return true;
        case kSetForeground:
          if (IsWindow(reinterpret_cast<HWND>(wParam))) SetForegroundWindow(reinterpret_cast<HWND>(wParam));
          *answer = 0;
          return true;
        case WM_COPYDATA: {
          if (!lParam) {
            *answer = 0;
            return true;
          }
          LRESULT result = OnCopyData(reinterpret_cast<HWND>(wParam), *reinterpret_cast<COPYDATASTRUCT*>(lParam));
          if (result >= 0) {
            *answer = result;
            return true;
          }
          break;
        }
        case WM_NCDESTROY:
          g_window = nullptr;
          g_active = false;
          break;
        default:
          break;
      }
    } catch (...) {
      ShowScriptException(std::current_exception());
      *answer = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

void StartDebugClient(uint32_t debuggerWindow, bool uninstaller) {
  if (DebuggerConnected()) return;
  SetDebuggerMessageHandler(OnDebuggerMessage);
  g_debugger = reinterpret_cast<HWND>(static_cast<uintptr_t>(debuggerWindow));
  g_window = nullptr;
  g_active = true;
  ConnectDebugger(debuggerWindow, uninstaller);
  if (!DebuggerConnected() || !g_window) {
    g_active = false;
    g_debugger = nullptr;
  }
}

bool DebugClientActive() { return g_active && DebuggerConnected(); }

void SetDebugClientConstants(TScriptConstants* constants) { g_constants = constants; }

void DebugNotifyEntry(TDebugEntryKind kind, int32_t index) { Notify(kNotifyStep, static_cast<int32_t>(kind), index); }

TDebugAnswer DebugNotifyStep(int32_t position) {
  return Notify(kNotifyStep, static_cast<int32_t>(TDebugEntryKind::Code), position);
}

TDebugAnswer DebugNotifyReached(int32_t position) {
  return Notify(kNotifyReached, static_cast<int32_t>(TDebugEntryKind::Code), position);
}

TDebugAnswer DebugNotifyException(const std::string& text, int32_t position) {
  if (!g_active) return {};
  SendText(kExceptionMessage, text);
  return Notify(kNotifyException, static_cast<int32_t>(TDebugEntryKind::Code), position);
}

void DebugNotifyUninstallExe(const std::string& path) {
  if (g_active) SendText(kUninstallExe, path);
}

void DebugNotifyTempDir(const std::string& path) {
  if (g_active) SendText(kTempDir, path);
}

void ConnectRunnerToDebugClient(TScriptRunner& runner) {
  runner.OnDebug = DebugNotifyStep;
  runner.OnDebugIntermediate = DebugNotifyReached;
  runner.OnException = [](const std::string& text, int32_t position) { DebugNotifyException(text, position); };
}

const std::string& DebuggerCompiledCode() { return g_compiledCode; }
const std::string& DebuggerDebugData() { return g_debugData; }
