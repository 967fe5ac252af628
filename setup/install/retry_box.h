// The install step's question after a failed entry: Abort, Retry or Ignore.
#pragma once

#include <string>

enum class TRetryAnswer { Retry, Ignore };

// Shows text, an empty line and the trailing message (EntryAbortRetryIgnore,
// FileAbortRetryIgnore, ...) in an error box. Abort, a suppressed box and
// any answer the box should not give raise EAbort; the last is logged.
TRetryAnswer RetryIgnoreAbortBox(const std::u16string& text, int trailingMessage);
