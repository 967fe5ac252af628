// What an action raised, for tests that compare error texts.
#pragma once

#include <functional>
#include <string>

// The what() of the exception the action raised, or "(nothing raised)".
std::string RaisedText(const std::function<void()>& action);
