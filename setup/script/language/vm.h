// Internals of the VM shared by its source files and the host interface.
#pragma once

#include <string>

#include "setup/script/language/script_vm.h"
#include "setup/script/language/values.h"

// Longest dynamic array or string a script may make.
inline constexpr int64_t kMaxArrayLength = 64 * 1024 * 1024;

// Raised inside the VM and by host bodies: an ordinary script exception with
// this message, positioned by the VM where it is caught.
struct VmError {
  std::string message;
};

[[noreturn]] inline void VmRaise(const std::string& message) { throw VmError{message}; }

// The slot a var-parameter reference designates (checked).
Value* DerefSlot(ScriptVm& vm, const Value& ref);
