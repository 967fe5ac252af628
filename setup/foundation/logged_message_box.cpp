// Logging and suppression around message boxes; the box itself comes from
// the platform (or a test's shower).
#include "setup/foundation/logged_message_box.h"

#include "setup/foundation/log_file.h"
#include "setup/foundation/system_text.h"

namespace {

bool g_suppressed = false;
MessageBoxShower g_shower = nullptr;

}  // namespace

std::string MessageBoxButtonName(int answer) {
  switch (answer) {
    case MsgBox::kIdOk: return "OK";
    case MsgBox::kIdCancel: return "Cancel";
    case MsgBox::kIdAbort: return "Abort";
    case MsgBox::kIdRetry: return "Retry";
    case MsgBox::kIdIgnore: return "Ignore";
    case MsgBox::kIdYes: return "Yes";
    case MsgBox::kIdNo: return "No";
    case MsgBox::kIdTryAgain: return "Try Again";
    case MsgBox::kIdContinue: return "Continue";
    default: return std::to_string(answer);
  }
}

std::string MessageBoxKindName(uint32_t type) {
  uint32_t buttons = type & 0xF;
  switch (buttons) {
    case MsgBox::kOk: return "OK";
    case MsgBox::kOkCancel: return "OK/Cancel";
    case MsgBox::kAbortRetryIgnore: return "Abort/Retry/Ignore";
    case MsgBox::kYesNoCancel: return "Yes/No/Cancel";
    case MsgBox::kYesNo: return "Yes/No";
    case MsgBox::kRetryCancel: return "Retry/Cancel";
    case MsgBox::kCancelTryContinue: return "Cancel/Try Again/Continue";
    default: return std::to_string(buttons);
  }
}

std::string SuppressedMessageBoxLogText(int defaultAnswer, uint32_t type, std::string_view ansiText) {
  return "Defaulting to " + MessageBoxButtonName(defaultAnswer) + " for suppressed message box (" +
         MessageBoxKindName(type) + "):\r\n" + std::string(ansiText);
}

std::string ShownMessageBoxLogText(uint32_t type, std::string_view ansiText) {
  return "Message box (" + MessageBoxKindName(type) + "):\r\n" + std::string(ansiText);
}

std::string UserChoseLogText(int answer) { return "User chose " + MessageBoxButtonName(answer) + "."; }

void SetMessageBoxesSuppressed(bool suppressed) { g_suppressed = suppressed; }

bool MessageBoxesSuppressed() { return g_suppressed; }

void SetMessageBoxShower(MessageBoxShower shower) { g_shower = shower; }

int LoggedMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t type, int defaultAnswer,
                     bool suppressible) {
  std::string ansiText = Utf16ToAnsi(text);
  if (suppressible && g_suppressed) {
    LogLine(SuppressedMessageBoxLogText(defaultAnswer, type, ansiText));
    return defaultAnswer;
  }
  LogLine(ShownMessageBoxLogText(type, ansiText));
  int answer = g_shower ? g_shower(text, caption, type) : PlatformShowMessageBox(text, caption, type);
  if (answer == 0) {
    LogLine(kMessageBoxFailedLogText);
  } else {
    LogLine(UserChoseLogText(answer));
  }
  return answer;
}
