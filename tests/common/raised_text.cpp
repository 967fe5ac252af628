#include "tests/common/raised_text.h"

#include <exception>

std::string RaisedText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}
