// Internals of the VM shared by its source files and the host interface.
#pragma once

#include <string>

#include "setup/script/language/script_vm.h"
#include "setup/script/language/values.h"

// Longest string and dynamic array a script may make.
inline constexpr int64_t kMaxStringLength = 256 * 1024 * 1024;
inline constexpr int64_t kMaxArrayLength = 4 * 1024 * 1024;

// Raised inside the VM and by host bodies: an ordinary script exception with
// this message, positioned by the VM where it is caught.
struct VmError {
  std::string message;
};

[[noreturn]] inline void VmRaise(const std::string& message) { throw VmError{message}; }

// A var parameter's target: a slot of the VM's stack or globals (by index, so
// a stale reference reads a wrong value at worst), an element or field of a
// kept container (index checked at each use), or a box of its own (arguments
// from the host).
struct RefObject : HeapObject {
  enum Where : uint8_t { Stack, Global, Element, Box };
  explicit RefObject(Where w) : HeapObject(HeapKind::Ref), where(w) {}
  ~RefObject() override { Release(container); }
  Where where;
  uint32_t index = 0;
  HeapObject* container = nullptr;  // Element: the ArrayObject, retained
  Value box;
};

// A new array listed with the VM's live arrays.
ArrayObject* NewVmArray(ScriptVm& vm, ArrayObject::Shape shape);

// The slot a var-parameter reference designates (checked).
Value* DerefSlot(ScriptVm& vm, const Value& ref);
