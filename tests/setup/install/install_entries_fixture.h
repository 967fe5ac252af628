// A fixture for the tests of the install step's entry parts: an install
// context over the fake system, services and installing page, an uninstall
// log to append to, the log lines the parts write and the message boxes they
// show, answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/system_text.h"
#include "setup/install/constants.h"
#include "setup/install/install_context.h"
#include "tests/common/fake_install_services.h"
#include "setup/uninstall/undo.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/uninstall/fake_undo_services.h"

class TTestUninstallLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// What the boxes showed, and the answers they give in turn; an empty queue
// answers Abort.
struct TBoxAnswers {
  std::deque<int> answers;
  std::vector<std::string> texts;
};
inline TBoxAnswers& Boxes() {
  static TBoxAnswers boxes;
  return boxes;
}
inline int AnswerBox(const std::u16string& text, const std::u16string&, uint32_t) {
  Boxes().texts.push_back(Utf16ToUtf8(text));
  if (Boxes().answers.empty()) return MsgBox::kIdAbort;
  const int answer = Boxes().answers.front();
  Boxes().answers.pop_front();
  return answer;
}

class InstallEntriesTest : public ::testing::Test {
 protected:
  InstallEntriesTest() {
    LoadEnglishMessages();
    Boxes() = {};
    SetMessageBoxShower(&AnswerBox);
    SetLogDebuggerSink([this](std::string_view line) { logLines.emplace_back(line); });
    system.windowsFolder = "C:\\Windows";
    system.systemFolder = "C:\\Windows\\System32";
    system.addDir("C:\\");
    system.addDir("C:\\Windows");
    system.addDir("C:\\Windows\\System32");
    values.AppDir = "C:\\App";
    values.GroupName = "My App";
    values.Folders.WinDir = "C:\\Windows";
    values.Folders.SystemDir = "C:\\Windows\\System32";
    values.Folders.ProgramFiles32Dir = "C:\\Program Files";
    values.Folders.SystemDrive = "C:";
  }
  ~InstallEntriesTest() override {
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
  }

  // The context as the step would hand it over, made once the test has set
  // up the data and the values.
  TInstallContext& context() {
    if (!context_) {
      constants_ = std::make_unique<TConstants>(values, lookups);
      context_ = std::make_unique<TInstallContext>(data, *constants_, system.api(), services, ui);
      context_->log = &log;
      context_->conditions.SelectedComponents = &selectedComponents;
      context_->conditions.SelectedTasks = &selectedTasks;
    }
    return *context_;
  }
  // Each record as "type extradata-in-hex string|string|...".
  std::vector<std::string> records() const {
    std::vector<std::string> lines;
    for (const TUninstallRecord& r : log.Records()) {
      char head[32];
      std::snprintf(head, sizeof head, "%u %X", unsigned(r.Typ), unsigned(r.ExtraData));
      std::string line = head;
      for (const std::string& s : r.Strings()) line += " " + s;
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> skippedRecords() {
    std::vector<std::string> lines;
    size_t i = 0;
    for (const TUninstallRecord& r : log.Records()) {
      if (context().rollback.SkippedInRollback(r)) lines.push_back(records()[i]);
      ++i;
    }
    return lines;
  }
  // As the step rolls back: the log's records newest first, less the ones
  // kept in a rollback, then what the rollback memory brings back.
  void rollBack() {
    TInstallContext& c = context();
    FakeUndoServices undo(system);
    RollBackUninstallRecords(log, system.api(), undo, [&c](const TUninstallRecord& r) { return c.rollback.SkippedInRollback(r); });
    c.rollback.Restore();
  }
  // A new context and log for another run over the same system.
  void freshContext() {
    context_.reset();
    constants_.reset();
    log.Clear();
    logLines.clear();
    Boxes() = {};
  }
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }

  FakeSystemApi system;
  SystemLookups lookups{system.api()};
  TConstantValues values;
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TSetupData data;
  TTestUninstallLog log;
  std::vector<std::string> selectedComponents;
  std::vector<std::string> selectedTasks;
  std::vector<std::string> logLines;

 private:
  std::unique_ptr<TConstants> constants_;
  std::unique_ptr<TInstallContext> context_;
};
