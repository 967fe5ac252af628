// An install step's context over the fake system, services and page, with
// an uninstall log that keeps its records, the log lines caught as they are
// written and the message boxes answered from a queue.
#pragma once

#include <gtest/gtest.h>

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
#include "tests/common/fake_system_api.h"
#include "tests/setup/install/install_fakes.h"

namespace install_test {

class RecordingUninstallLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// One record as the tests compare them: type, strings and ExtraData.
struct Record {
  uint16_t typ;
  std::vector<std::string> strings;
  int32_t extra;
  bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << "{" << r.typ << ",";
  for (const std::string& s : r.strings) out << " \"" << s << "\"";
  return out << ", 0x" << std::hex << r.extra << std::dec << "}";
}

// The boxes shown, and the answers the next ones give (an empty queue
// answers with the box's default, as a suppressed box does).
struct MessageBoxes {
  std::vector<std::string> shown;  // UTF-8 texts
  std::deque<int> answers;
};
inline MessageBoxes*& ActiveBoxes() {
  static MessageBoxes* boxes = nullptr;
  return boxes;
}
inline int AnswerBox(const std::u16string& text, const std::u16string&, uint32_t type) {
  MessageBoxes& boxes = *ActiveBoxes();
  boxes.shown.push_back(Utf16ToUtf8(text));
  if (!boxes.answers.empty()) {
    const int answer = boxes.answers.front();
    boxes.answers.pop_front();
    return answer;
  }
  switch (type & 0x0F) {
    case MsgBox::kYesNo:
      return (type & MsgBox::kDefButton2) != 0 ? MsgBox::kIdNo : MsgBox::kIdYes;
    case MsgBox::kAbortRetryIgnore:
      return MsgBox::kIdAbort;
    default:
      return MsgBox::kIdOk;
  }
}

struct InstallFixture {
  InstallFixture() {
    LoadEnglishMessages();
    system.addDir("C:\\");
    system.addDir("C:\\Windows");
    system.addDir("C:\\Windows\\System32");
    system.addDir("C:\\Windows\\Fonts");
    context = std::make_unique<TInstallContext>(data, constants, system.api(), services, ui);
    context->log = &log;
    ActiveBoxes() = &boxes;
    SetMessageBoxShower(AnswerBox);
    SetMessageBoxesSuppressed(false);
    SetLogDebuggerSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~InstallFixture() {
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
    ActiveBoxes() = nullptr;
  }

  std::vector<Record> records() const {
    std::vector<Record> out;
    for (const TUninstallRecord& r : log.Records()) out.push_back({r.Typ, r.Strings(), r.ExtraData});
    return out;
  }

  FakeSystemApi system;
  SystemLookups lookups{system.api()};
  TConstants constants{TConstantValues{}, lookups};
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TSetupData data;
  RecordingUninstallLog log;
  MessageBoxes boxes;
  std::vector<std::string> lines;
  std::unique_ptr<TInstallContext> context;
};

}  // namespace install_test
