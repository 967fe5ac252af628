// The debugger protocol against a fake debugger window in the same thread:
// hello and its data, pauses (title, disabled windows, step, run, detach,
// quit), exceptions, evaluation requests, and data from other windows.
#include "setup/foundation/real_system_api.h"
#include "setup/script/debug_client_win32.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/debug_connection_win32.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/system_functions.h"
#include "setup/script/script_constants.h"
#include "setup/script/script_events.h"
#include "setup/script/vm_script_engine.h"
#include "tests/setup/script/fake_script_engine.h"

namespace {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  ULONG_PTR dataId;
  std::string text;
};

// The fake debugger: records what it gets; answers notifications with
// `pauseAnswer` and, once paused, runs `whilePaused` from its own queue.
struct FakeDebugger {
  HWND window = nullptr;
  HWND engine = nullptr;
  std::vector<Received> received;
  LRESULT pauseAnswer = 0;
  std::function<void()> onHello;
  std::function<void()> whilePaused;
};
FakeDebugger* g_fake = nullptr;
constexpr UINT kRunWhilePaused = WM_APP + 1;

LRESULT CALLBACK FakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_fake) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_COPYDATA) {
    auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
    if (data->dwData == 0x703) return 1;  // log lines
    g_fake->received.push_back(
        {message, wParam, 0, data->dwData, std::string(static_cast<const char*>(data->lpData), data->cbData)});
    return 1;
  }
  if (message >= 0x0B00 && message <= 0x0B05) {
    g_fake->received.push_back({message, wParam, lParam, 0, {}});
    if (message == 0x0B00) {
      g_fake->engine = reinterpret_cast<HWND>(wParam);
      if (g_fake->onHello) g_fake->onHello();
      return 0;
    }
    if (message >= 0x0B02 && message <= 0x0B04 && g_fake->pauseAnswer) {
      PostMessageW(window, kRunWhilePaused, 0, 0);
      return g_fake->pauseAnswer;
    }
    return 0;
  }
  if (message == kRunWhilePaused) {
    if (g_fake->whilePaused) g_fake->whilePaused();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeMessageWindow(const wchar_t* className) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = FakeProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

LRESULT SendData(HWND to, HWND from, ULONG_PTR id, const void* bytes, size_t size) {
  COPYDATASTRUCT data{};
  data.dwData = id;
  data.cbData = static_cast<DWORD>(size);
  data.lpData = const_cast<void*>(bytes);
  return SendMessageW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data));
}
LRESULT SendText(HWND to, HWND from, ULONG_PTR id, const std::string& text) {
  return SendData(to, from, id, text.data(), text.size());
}

std::vector<uint8_t> VariableRequest(int32_t kind, int32_t procedure, int32_t index, const std::string& subName) {
  std::vector<uint8_t> request(148, 0);
  int32_t numbers[5] = {12, 3, kind, procedure, index};
  std::memcpy(request.data(), numbers, sizeof numbers);
  std::memcpy(request.data() + 20, subName.data(), subName.size());
  return request;
}

class EchoConstants : public TScriptConstants {
 public:
  std::string ExpandConstant(const std::string& text) override { return text; }
  std::string EvaluateForDebugger(const std::string& text) override {
    if (text == "{code:X}") throw std::runtime_error("Cannot evaluate \"code\" constant because of possible side effects");
    return "value of " + text;
  }
};

class DebugClient : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake;
    fake.window = MakeMessageWindow(L"FakeScriptDebugger");
    ASSERT_TRUE(fake.window);
  }
  void TearDown() override {
    DisconnectDebugger();
    SetDebugClientConstants(nullptr);
    CodeRunner.reset();
    DestroyWindow(fake.window);
    g_fake = nullptr;
  }
  void Start() {
    StartDebugClient(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fake.window)), false);
    ASSERT_TRUE(DebugClientActive());
    ASSERT_TRUE(fake.engine);
  }
  // The last text received with that identifier.
  std::string Text(ULONG_PTR id) {
    for (auto it = fake.received.rbegin(); it != fake.received.rend(); ++it) {
      if (it->message == WM_COPYDATA && it->dataId == id) return it->text;
    }
    return "(none)";
  }

  FakeDebugger fake;
};

TEST_F(DebugClient, KeepsTheDataSentWhileTheHelloIsHandled) {
  LRESULT codeResult = 0, debugResult = 0;
  fake.onHello = [&] {
    codeResult = SendText(fake.engine, fake.window, 0x802, "compiled");
    debugResult = SendText(fake.engine, fake.window, 0x803, std::string("dbg\0x", 5));
  };
  Start();
  EXPECT_EQ(fake.received[0].message, 0x0B00u);
  EXPECT_EQ(fake.received[0].lParam, 0);
  EXPECT_EQ(codeResult, 1);
  EXPECT_EQ(debugResult, 1);
  EXPECT_EQ(DebuggerCompiledCode(), "compiled");
  EXPECT_EQ(DebuggerDebugData(), std::string("dbg\0x", 5));
}

TEST_F(DebugClient, TakesOverAfterAPlainConnection) {
  // As in a process whose first connection was a plain one.
  UnregisterClassW(L"ZelkSetupDebugClient", GetModuleHandleW(nullptr));
  ConnectDebugger(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fake.window)), true);
  DisconnectDebugger();
  fake.onHello = [&] { SendText(fake.engine, fake.window, 0x802, "after a plain connection"); };
  Start();
  EXPECT_EQ(DebuggerCompiledCode(), "after a plain connection");
}

TEST_F(DebugClient, IgnoresDataFromAnyOtherWindow) {
  Start();
  HWND stranger = MakeMessageWindow(L"StrangerWindow");
  EXPECT_EQ(SendText(fake.engine, stranger, 0x802, "evil"), 0);
  EXPECT_NE(DebuggerCompiledCode(), "evil");
  EXPECT_EQ(SendText(fake.engine, stranger, 0x800, "{app}"), 0);
  EXPECT_EQ(SendText(fake.engine, nullptr, 0x800, "{app}"), 0);
  EXPECT_EQ(Text(0x700), "(none)");
  DestroyWindow(stranger);
}

TEST_F(DebugClient, PausesWithTitleAndDisabledWindowsThenSteps) {
  HWND application = CreateApplicationWindow();
  SetApplicationTitle(u"My Setup");
  HWND wizard = CreateWindowExW(0, L"STATIC", L"wizard", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(wizard);
  Start();
  std::wstring titleWhilePaused;
  bool wizardEnabledWhilePaused = true;
  fake.pauseAnswer = 1;
  fake.whilePaused = [&] {
    wchar_t title[64] = {};
    GetWindowTextW(application, title, 64);
    titleWhilePaused = title;
    wizardEnabledWhilePaused = IsWindowEnabled(wizard);
    PostMessageW(fake.engine, 0x0C01, 1, 0);
  };
  TDebugAnswer answer = DebugNotifyStep(42);
  EXPECT_TRUE(answer.paused);
  EXPECT_TRUE(answer.stepRequested);
  EXPECT_EQ(titleWhilePaused, L"[Paused] My Setup");
  EXPECT_FALSE(wizardEnabledWhilePaused);
  wchar_t title[64] = {};
  GetWindowTextW(application, title, 64);
  EXPECT_STREQ(title, L"My Setup");
  EXPECT_TRUE(IsWindowEnabled(wizard));
  ASSERT_GE(fake.received.size(), 3u);
  const Received& notify = fake.received[fake.received.size() - 2];
  EXPECT_EQ(notify.message, 0x0B02u);
  EXPECT_EQ(notify.wParam, 9u);
  EXPECT_EQ(notify.lParam, 42);
  EXPECT_EQ(fake.received.back().message, 0x0B05u);
  EXPECT_EQ(reinterpret_cast<HWND>(fake.received.back().wParam), wizard);
  DestroyWindow(wizard);
  DestroyApplicationWindow();
}

TEST_F(DebugClient, ResumeWithRunAndNotificationsOfEachKind) {
  Start();
  fake.pauseAnswer = 1;
  fake.whilePaused = [&] { PostMessageW(fake.engine, 0x0C01, 0, 0); };
  TDebugAnswer answer = DebugNotifyReached(7);
  EXPECT_TRUE(answer.paused);
  EXPECT_FALSE(answer.stepRequested);
  EXPECT_EQ(fake.received.back().message, 0x0B03u);

  fake.pauseAnswer = 0;
  answer = DebugNotifyException("Division by zero", 8);
  EXPECT_FALSE(answer.paused);
  EXPECT_EQ(fake.received[fake.received.size() - 2].dataId, 0x701u);
  EXPECT_EQ(fake.received[fake.received.size() - 2].text, "Division by zero");
  EXPECT_EQ(fake.received.back().message, 0x0B04u);
  EXPECT_EQ(fake.received.back().lParam, 8);

  DebugNotifyEntry(TDebugEntryKind::Registry, 5);
  EXPECT_EQ(fake.received.back().message, 0x0B02u);
  EXPECT_EQ(fake.received.back().wParam, 4u);
  EXPECT_EQ(fake.received.back().lParam, 5);

  DebugNotifyUninstallExe("C:\\App\\unins000.exe");
  EXPECT_EQ(Text(0x702), "C:\\App\\unins000.exe");
  DebugNotifyTempDir("");
  EXPECT_EQ(Text(0x704), "");
}

TEST_F(DebugClient, DetachEndsThePauseAndTheNotifications) {
  Start();
  fake.pauseAnswer = 1;
  fake.whilePaused = [&] { PostMessageW(fake.engine, 0x0C00, 0, 0); };
  TDebugAnswer answer = DebugNotifyStep(1);
  EXPECT_TRUE(answer.paused);
  EXPECT_FALSE(answer.stepRequested);
  EXPECT_FALSE(DebugClientActive());
  size_t count = fake.received.size();
  DebugNotifyStep(2);
  DebugNotifyEntry(TDebugEntryKind::File, 0);
  EXPECT_EQ(fake.received.size(), count);
}

TEST_F(DebugClient, NotificationsDuringAPauseDoNotPauseAgain) {
  Start();
  fake.pauseAnswer = 1;
  TDebugAnswer inner{true, true};
  size_t before = 0, after = 0;
  fake.whilePaused = [&] {
    before = fake.received.size();
    inner = DebugNotifyStep(2);
    after = fake.received.size();
    PostMessageW(fake.engine, 0x0C01, 0, 0);
  };
  EXPECT_TRUE(DebugNotifyStep(1).paused);
  EXPECT_FALSE(inner.paused);
  EXPECT_EQ(after, before);
}

TEST_F(DebugClient, AQuitDuringThePauseEndsItAndIsPostedAgain) {
  Start();
  fake.pauseAnswer = 1;
  fake.whilePaused = [&] { PostQuitMessage(3); };
  TDebugAnswer answer = DebugNotifyStep(1);
  EXPECT_TRUE(answer.paused);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(DebugClient, EvaluatesVariablesThroughTheRunner) {
  Start();
  std::vector<uint8_t> request = VariableRequest(1, 4, 2, "Field");
  EXPECT_EQ(SendData(fake.engine, fake.window, 0x801, request.data(), request.size()), 2);
  EXPECT_EQ(Text(0x700), "Cannot evaluate variable because [Code] isn't running yet");

  FakeScriptEngine::State engine;
  CodeRunner = std::make_unique<TScriptRunner>(std::make_unique<FakeScriptEngine>(engine));
  EXPECT_EQ(SendData(fake.engine, fake.window, 0x801, request.data(), request.size()), 1);
  EXPECT_EQ(Text(0x700), "V = 1/4/2/Field");
  // A sub-name that fills the whole field is taken without reading past it.
  std::vector<uint8_t> full = VariableRequest(0, 0, 1, std::string(128, 'N'));
  EXPECT_EQ(SendData(fake.engine, fake.window, 0x801, full.data(), full.size()), 1);
  EXPECT_EQ(Text(0x700), "V = 0/0/1/" + std::string(128, 'N'));
  // A request of another size is not one.
  size_t replies = fake.received.size();
  EXPECT_EQ(SendData(fake.engine, fake.window, 0x801, request.data(), 140), 0);
  EXPECT_EQ(fake.received.size(), replies);
}

TEST_F(DebugClient, EvaluatesConstantsInEvaluationMode) {
  Start();
  EXPECT_EQ(SendText(fake.engine, fake.window, 0x800, "{app}"), 2);
  EchoConstants constants;
  SetDebugClientConstants(&constants);
  EXPECT_EQ(SendText(fake.engine, fake.window, 0x800, std::string("{app}\0", 6)), 1);
  EXPECT_EQ(Text(0x700), "value of {app}");
  EXPECT_EQ(SendText(fake.engine, fake.window, 0x800, "{code:X}"), 2);
  EXPECT_EQ(Text(0x700), "Cannot evaluate \"code\" constant because of possible side effects");
}

TEST_F(DebugClient, RunnerHooksReachTheDebugger) {
  Start();
  FakeScriptEngine::State engine;
  TScriptRunner runner(std::make_unique<FakeScriptEngine>(engine));
  ConnectRunnerToDebugClient(runner);
  engine.stepping = false;
  engine.observer->SourcePosition(1, 12);
  EXPECT_EQ(fake.received.back().message, 0x0B03u);
  EXPECT_EQ(fake.received.back().lParam, 12);
  engine.stepping = true;
  engine.observer->SourcePosition(1, 13);
  EXPECT_EQ(fake.received.back().message, 0x0B02u);
  engine.observer->ExceptionRaised("Out of range", 1, 14);
  EXPECT_EQ(fake.received.back().message, 0x0B04u);
  EXPECT_EQ(Text(0x701), "Out of range");
}

// A real script with debug data: the debugger pauses at the first line it
// reaches, reads the parameter while paused, asks for a step and then runs on.
TEST_F(DebugClient, StepsThroughARealScriptAndReadsItsVariables) {
  HostLibrary library;
  AddSystemFunctions(library);
  const char source[] =
      "function NextButtonClick(CurPageID: Integer): Boolean;\n"
      "var Doubled: Integer;\n"
      "begin\n"
      "  Doubled := CurPageID * 2;\n"
      "  Doubled := Doubled + 1;\n"
      "  Result := Doubled = 15;\n"
      "end;\n";
  ScriptCompileResult plain = CompileScript(source, library);
  ScriptCompileResult debug = CompileScript(source, library, {true});
  ASSERT_TRUE(plain.ok && debug.ok);
  Start();
  CodeRunner = std::make_unique<TScriptRunner>(CreateVmScriptEngine(library, RealSystemApi().memory));
  ConnectRunnerToDebugClient(*CodeRunner);
  CodeRunner->LoadScript(std::string(plain.code.begin(), plain.code.end()),
                         std::string(debug.code.begin(), debug.code.end()));

  std::vector<std::string> answers;
  int pauses = 0;
  fake.pauseAnswer = 1;
  fake.whilePaused = [&] {
    ++pauses;
    for (int32_t procedure = 0; procedure < 4; ++procedure) {
      std::vector<uint8_t> request = VariableRequest(2, procedure, 0, "");
      if (SendData(fake.engine, fake.window, 0x801, request.data(), request.size()) == 1 && !Text(0x700).empty())
        answers.push_back(Text(0x700));
    }
    // Step once, then let the script run without pausing again.
    if (pauses == 2) fake.pauseAnswer = 0;
    PostMessageW(fake.engine, 0x0C01, pauses == 1 ? 1 : 0, 0);
  };
  EXPECT_TRUE(CallNextButtonClick(CodeRunner.get(), 7));
  EXPECT_EQ(pauses, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "CurPageID = 7");
  std::vector<UINT> notifications;
  std::vector<LPARAM> lines;
  for (const Received& r : fake.received) {
    if (r.message == 0x0B02 || r.message == 0x0B03) {
      notifications.push_back(r.message);
      lines.push_back(r.lParam);
    }
  }
  // Reached (0x0B03) first, then stepped (0x0B02) after the step request,
  // then reached again once running.
  ASSERT_GE(notifications.size(), 3u);
  EXPECT_EQ(notifications[0], 0x0B03u);
  EXPECT_EQ(notifications[1], 0x0B02u);
  EXPECT_EQ(notifications[2], 0x0B03u);
  EXPECT_GT(lines[1], lines[0]);
  for (LPARAM line : lines) {
    EXPECT_GE(line, 3);
    EXPECT_LE(line, 7);
  }
}

}  // namespace
