// The report of a failure that ends a run: logged, and shown in an error box
// captioned with the active language's "Error" message.
#pragma once

#include <exception>

// An abort shows nothing; it is logged as "Got EAbort exception." when
// logAbort is set. Anything else logs "Exception message:" and shows its text
// in a suppressible LoggedMessageBox.
void ReportException(std::exception_ptr error, bool logAbort);
