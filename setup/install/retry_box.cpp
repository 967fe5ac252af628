#include "setup/install/retry_box.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/message_names.h"
#include "setup/foundation/messages.h"

TRetryAnswer RetryIgnoreAbortBox(const std::u16string& text, int trailingMessage) {
  const Messages& messages = ActiveMessages();
  const int answer = LoggedMessageBox(text + u"\r\n\r\n" + messages.Text(trailingMessage),
                                      messages.Text(Msg::ErrorTitle),
                                      MsgBox::kAbortRetryIgnore | MsgBox::kIconError, MsgBox::kIdAbort, true);
  switch (answer) {
    case MsgBox::kIdRetry:
      return TRetryAnswer::Retry;
    case MsgBox::kIdIgnore:
      return TRetryAnswer::Ignore;
    case MsgBox::kIdAbort:
      throw EAbort();
    default:
      LogLine("LoggedMsgBox returned an unexpected value. Assuming Abort.");
      throw EAbort();
  }
}
