// What the registration and run-entry tests share: an install context over
// the fake system, services and page, the log lines the step writes, and
// message boxes answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/uninstall/uninstall_log.h"
#include "tests/common/fake_install_services.h"
#include "tests/setup/install/install_fakes.h"

class RecordingUninstallLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// Boxes are answered in order from `answers`; an empty queue answers 0, as a
// box that could not be shown does.
struct QueuedMessageBoxes {
  static inline std::deque<int> answers;
  static inline std::vector<std::string> texts;  // UTF-8
  static int Show(const std::u16string& text, const std::u16string&, uint32_t) {
    texts.push_back(Utf16ToUtf8(text));
    if (answers.empty()) return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class InstallContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    QueuedMessageBoxes::answers.clear();
    QueuedMessageBoxes::texts.clear();
    SetMessageBoxShower(&QueuedMessageBoxes::Show);
    SetLogDebuggerSink([this](std::string_view text) { logLines.emplace_back(text); });
    values.IsAdmin = true;
    values.AppDir = "C:\\App";
  }
  void TearDown() override {
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
  }

  // The context over the values as the test left them.
  TInstallContext& context() {
    if (!context_) {
      constants_ = std::make_unique<TConstants>(values, fake.lookups);
      context_ = std::make_unique<TInstallContext>(data, *constants_, api ? *api : system.api(), services, ui);
      context_->log = &log;
      context_->conditions.SelectedComponents = &selectedComponents;
      context_->conditions.SelectedTasks = &selectedTasks;
      context_->conditions.Script = script;
      context_->conditions.ShowError = [this](const std::exception& e) { ui.ShowError(e); };
    }
    return *context_;
  }

  // The next context() is a new one, over the values as they are then.
  void resetContext() {
    context_.reset();
    constants_.reset();
  }

  // The log lines from the first one equal to `from` on (all when empty).
  std::vector<std::string> linesFrom(const std::string& from = "") const {
    auto it = from.empty() ? logLines.begin() : std::find(logLines.begin(), logLines.end(), from);
    return {it, logLines.end()};
  }

  FakeLookupSystem fake;
  FakeSystemApi& system = fake.system;
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TSetupData data;
  TConstantValues values;
  RecordingUninstallLog log;
  std::vector<std::string> selectedComponents, selectedTasks;
  ScriptCalls* script = nullptr;
  const SystemApi* api = nullptr;  // null: the fake's own facets
  std::vector<std::string> logLines;

 private:
  std::unique_ptr<TConstants> constants_;
  std::unique_ptr<TInstallContext> context_;
};
