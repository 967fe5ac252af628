// The top-level exception report shared by every personality.
#include "setup/foundation/exception_report.h"

#include <string>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"

namespace {

void ShowError(const std::string& utf8Text) {
  LogLine("Exception message:");
  LoggedMessageBox(Utf8ToUtf16(utf8Text), ActiveMessages().Text(Msg::ErrorTitle), MsgBox::kOk | MsgBox::kIconError,
                   MsgBox::kIdOk, true);
}

}  // namespace

void ReportException(std::exception_ptr error, bool logAbort) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    if (logAbort) LogLine("Got EAbort exception.");
  } catch (const std::bad_alloc&) {
    ShowError("Out of memory.");
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    ShowError("Unknown exception.");
  }
}
