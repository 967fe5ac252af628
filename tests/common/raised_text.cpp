/*
 * Runs a test's action and turns what it throws into a plain value, the message or the file error
 * code, to compare.
 */
#include "tests/common/raised_text.h"

#include <exception>

#include "setup/foundation/errors.h"

std::string RaisedText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

uint32_t RaisedFileErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFileError& e) {
    return e.code();
  }
  return 0;
}
