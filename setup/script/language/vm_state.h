// The VM's state, shared by the code that runs a script and the debugger
// that looks into it.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "setup/script/language/bytecode.h"
#include "setup/script/language/vm.h"

inline const std::string kEmpty;

inline const std::string& StrOf(const Value& v) {
  if (v.ref && v.ref->kind == HeapKind::String) return static_cast<StringObject*>(v.ref)->text;
  return kEmpty;
}

inline ArrayObject* ArrOf(const Value& v) {
  if (v.ref && v.ref->kind == HeapKind::Array) return static_cast<ArrayObject*>(v.ref);
  return nullptr;
}

inline const std::bitset<256>& SetOf(const Value& v) {
  static const std::bitset<256> empty;
  if (v.ref && v.ref->kind == HeapKind::Set) return static_cast<SetObject*>(v.ref)->members;
  return empty;
}

// The VM's registers: one block that never moves, so references into it stay
// valid. It comes zeroed from the memory facet (an all-zero Value is an empty
// one), so only the part a program reaches is ever touched.
class FixedStack {
 public:
  explicit FixedStack(SystemMemory& memory) : memory_(memory) {}
  FixedStack(const FixedStack&) = delete;
  FixedStack& operator=(const FixedStack&) = delete;
  ~FixedStack() { clear(); }
  void Allocate(size_t n) {
    data_ = static_cast<Value*>(memory_.AllocZeroed(n * sizeof(Value)));
    if (!data_) throw std::bad_alloc();
    size_ = n;
  }
  void clear() {
    for (size_t i = 0; i < used_; ++i) data_[i].Clear();
    memory_.Free(data_);
    data_ = nullptr;
    size_ = used_ = 0;
  }
  void Reach(size_t n) {
    if (n > used_) used_ = n;
  }
  Value* data() { return data_; }
  const Value* data() const { return data_; }
  size_t size() const { return size_; }
  Value& operator[](size_t i) { return data_[i]; }
  const Value& operator[](size_t i) const { return data_[i]; }

 private:
  SystemMemory& memory_;
  Value* data_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
};

struct ScriptVm::Impl {
  struct Frame {
    int32_t proc;
    uint32_t base;
    uint32_t pc;
    int32_t staticLink;
  };
  enum HandlerKind : uint8_t { Except, Finally, InExcept };
  struct Handler {
    HandlerKind kind;
    uint32_t frame;
    uint32_t pc;
    uint16_t modeReg;
    HeapRef<ExceptionObject> exc;
  };

  Impl(ScriptVm& vm, const HostLibrary& library, SystemMemory& m, ScriptVmHooks h)
      : self(vm), lib(library), memory(m), hooks(std::move(h)), stack(m), arrays(m) {}

  ScriptVm& self;
  const HostLibrary& lib;
  SystemMemory& memory;
  ScriptVmHooks hooks;
  Program prog;
  std::vector<Value> constValues;
  FixedStack stack;
  ArrayRegistry arrays;
  std::vector<Value> globals;
  std::vector<Frame> frames;
  std::vector<Handler> handlers;
  std::unordered_map<std::string, int> exported;
  bool stepping = false;
  uint64_t budget = UINT64_MAX;
  // Spends one step; true once the limit is reached, and from then on, so
  // the script's own handlers cannot keep it going.
  bool Spend() {
    if (budget > 1) {
      --budget;
      return false;
    }
    budget = 0;
    return true;
  }

  void Prepare();
  ArrayObject* MakeInstance(uint32_t templ);
  uint32_t TopOfStack() const {
    if (frames.empty()) return 0;
    const Frame& f = frames.back();
    return f.base + prog.procs[f.proc].frameSize;
  }
  void PushFrame(uint32_t procIndex, uint32_t base, int32_t staticLink);
  int32_t StaticLinkFor(const Procedure& callee) const;
  Value& Outer(uint16_t slot, uint16_t hops);
  Value* Deref(const Value& ref);
  HeapRef<ExceptionObject> NewError(const std::string& message, std::exception_ptr original = nullptr);
  void Position(ExceptionObject& e) const;
  bool Unwind(const HeapRef<ExceptionObject>& exc, size_t stopDepth);
  void Run(size_t stopDepth);
  ScriptResult Invoke(int procIndex, std::span<ScriptArg> args);
  const ExceptionObject* Current() const {
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
      if (it->kind == InExcept) return it->exc.get();
    return nullptr;
  }
  void CallHost(const Import& im, Value* R, const Instr& in);
  std::string ValueText(const Value& v, int32_t type, int depth) const;
};

inline Value* ScriptVm::Impl::Deref(const Value& ref) {
  if (!ref.ref || ref.ref->kind != HeapKind::Ref) [[unlikely]]
    VmRaise("Bad variable reference");
  auto* r = static_cast<RefObject*>(ref.ref);
  if (r->where == RefObject::Stack && r->index < stack.size()) [[likely]] {
    stack.Reach(r->index + 1u);
    return &stack[r->index];
  }
  switch (r->where) {
    case RefObject::Stack:
      if (r->index >= stack.size()) VmRaise("Bad variable reference");
      stack.Reach(r->index + 1u);
      return &stack[r->index];
    case RefObject::Global:
      if (r->index >= globals.size()) VmRaise("Bad variable reference");
      return &globals[r->index];
    case RefObject::Element: {
      auto* a = static_cast<ArrayObject*>(r->container);
      if (!a || r->index >= a->items.size()) VmRaise("Out of range");
      return &a->items[r->index];
    }
    case RefObject::Box:
      return &r->box;
  }
  VmRaise("Bad variable reference");
}
