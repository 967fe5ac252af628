// Test messages that name themselves: each reads its Msg:: name followed by
// its placeholders, so a test sees exactly which message and arguments were
// used.
#pragma once

#include <string>
#include <vector>

#include "setup/foundation/messages.h"

inline void LoadMarkedMessages() {
  std::vector<std::string> texts(kMessageCount);
  for (int i = 0; i < kMessageCount; ++i) texts[i] = std::string(kMessageNames[i]) + " %1|%2|%3";
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(texts));
}

// Runs `body`, which must raise ESetupError, and returns its text.
template <typename Body>
std::string RaisedText(Body body) {
  try {
    body();
  } catch (const ESetupError& e) {
    return e.what();
  }
  return "(nothing raised)";
}
