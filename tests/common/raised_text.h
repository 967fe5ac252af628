// What an action raised, for tests that compare error texts and codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The what() of the exception the action raised, or "(nothing raised)".
std::string RaisedText(const std::function<void()>& action);
// The code of the EFileError the action raised; 0 when it raised none.
uint32_t RaisedFileErrorCode(const std::function<void()>& action);
