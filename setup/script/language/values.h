// The values a script works with: a register is a 64-bit scalar plus an
// optional reference to a counted heap object (text, array, record, set,
// host object). Every operation on a reference checks the object's kind, so a
// damaged program can produce a wrong value but never touch foreign memory.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "setup/foundation/system_memory.h"

enum class HeapKind : uint8_t { String, Array, Set, Object, Ref, Exception };

struct HeapObject {
  explicit HeapObject(HeapKind k) : kind(k) {}
  HeapObject(const HeapObject&) = delete;
  HeapObject& operator=(const HeapObject&) = delete;
  virtual ~HeapObject() = default;

  uint32_t refs = 0;
  HeapKind kind;
};

inline void Retain(HeapObject* o) {
  if (o) ++o->refs;
}
// Deletes without recursing: an object freed while another is being freed
// waits in a list, so a long chain of nested arrays cannot exhaust the stack.
void DestroyHeapObject(HeapObject* o);

inline void Release(HeapObject* o) {
  if (o && --o->refs == 0) DestroyHeapObject(o);
}

// Intrusive counted pointer for code outside the VM that keeps a heap object.
template <class T>
class HeapRef {
 public:
  HeapRef() = default;
  HeapRef(T* p) : p_(p) { Retain(p_); }  // NOLINT: implicit on purpose
  HeapRef(const HeapRef& o) : p_(o.p_) { Retain(p_); }
  HeapRef(HeapRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  HeapRef& operator=(HeapRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~HeapRef() { Release(p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

struct Value {
  uint64_t bits = 0;
  HeapObject* ref = nullptr;

  Value() = default;
  Value(const Value& o) : bits(o.bits), ref(o.ref) { Retain(ref); }
  Value(Value&& o) noexcept : bits(o.bits), ref(std::exchange(o.ref, nullptr)) {}
  // The source may live inside the object this value releases (an element
  // of the array it held), so it is read before anything is released.
  Value& operator=(const Value& o) {
    uint64_t b = o.bits;
    HeapObject* r = o.ref;
    Retain(r);
    HeapObject* old = ref;
    bits = b;
    ref = r;
    Release(old);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      uint64_t b = o.bits;
      HeapObject* r = std::exchange(o.ref, nullptr);
      HeapObject* old = ref;
      bits = b;
      ref = r;
      Release(old);
    }
    return *this;
  }
  ~Value() { Release(ref); }

  int64_t Int() const { return static_cast<int64_t>(bits); }
  void SetInt(int64_t v) { bits = static_cast<uint64_t>(v); }
  double Real() const {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  void SetReal(double d) { std::memcpy(&bits, &d, sizeof d); }
  void SetRef(HeapObject* o) {
    Retain(o);
    HeapObject* old = ref;
    ref = o;
    Release(old);
  }
  void Clear() {
    bits = 0;
    if (ref) {
      HeapObject* old = ref;
      ref = nullptr;
      Release(old);
    }
  }
};

// Texts are shared and copied on the first write while shared.
struct StringObject : HeapObject {
  StringObject() : HeapObject(HeapKind::String) {}
  explicit StringObject(std::string s) : HeapObject(HeapKind::String), text(std::move(s)) {}
  std::string text;
};

// Records and static arrays are values: assignment copies them, with their
// nested records and static arrays (flag valueType). Dynamic arrays are shared
// by reference. An `array of const` holds pairs (item kind, item value).
// The storage of a VM's arrays, from the memory the VM was handed; an
// allocation it cannot have raises std::bad_alloc, which the VM turns into
// the script's "Out of memory".
template <class T>
struct VmAllocator {
  using value_type = T;
  explicit VmAllocator(SystemMemory& m) : memory(&m) {}
  template <class U>
  VmAllocator(const VmAllocator<U>& other) : memory(other.memory) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = memory->Alloc(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { memory->Free(block); }
  friend bool operator==(const VmAllocator& a, const VmAllocator& b) { return a.memory == b.memory; }
  SystemMemory* memory;
};
using ArrayItems = std::vector<Value, VmAllocator<Value>>;

struct ArrayRegistry;
struct ArrayObject : HeapObject {
  enum Shape : uint8_t { Dynamic, Static, Record, ConstArray };
  ArrayObject(Shape s, SystemMemory& memory)
      : HeapObject(HeapKind::Array), shape(s), items(VmAllocator<Value>(memory)) {}
  ~ArrayObject() override;
  Shape shape;
  int64_t low = 0;  // first index of a static array
  // The template a record or static array was made from, which tells its
  // nested records and arrays from plain values; -1 when made otherwise.
  int32_t layout = -1;
  ArrayItems items;
  bool valueType() const { return shape == Static || shape == Record; }
  // Membership of the VM's list of live arrays.
  ArrayRegistry* registry = nullptr;
  ArrayObject* prev = nullptr;
  ArrayObject* next = nullptr;
};

// The arrays a VM made. Scripts cannot build reference cycles, but damaged
// byte code can (an array stored into itself); the VM breaks them all when it
// ends, so nothing it made outlives it.
struct ArrayRegistry {
  explicit ArrayRegistry(SystemMemory& m) : memory(m) {}
  // A new array of this VM, listed.
  ArrayObject* New(ArrayObject::Shape shape) {
    auto* a = new ArrayObject(shape, memory);
    Add(a);
    return a;
  }
  SystemMemory& memory;
  ArrayObject* head = nullptr;
  void Add(ArrayObject* a) {
    a->registry = this;
    a->next = head;
    if (head) head->prev = a;
    head = a;
  }
  void Remove(ArrayObject* a) {
    if (a->prev) a->prev->next = a->next;
    else head = a->next;
    if (a->next) a->next->prev = a->prev;
    a->registry = nullptr;
    a->prev = a->next = nullptr;
  }
  void BreakAll() {
    while (head) {
      ArrayObject* a = head;
      Retain(a);
      Remove(a);
      ArrayItems items(std::move(a->items));
      a->items.clear();
      items.clear();
      Release(a);
    }
  }
};

inline ArrayObject::~ArrayObject() {
  if (registry) registry->Remove(this);
}

// Sets are immutable once made; every set operation makes a new one.
struct SetObject : HeapObject {
  SetObject() : HeapObject(HeapKind::Set) {}
  std::bitset<256> members;
};

// A script exception in flight or being handled.
struct ExceptionObject : HeapObject {
  ExceptionObject() : HeapObject(HeapKind::Exception) {}
  std::string className = "Exception";
  std::string message;
  bool ordinary = true;  // an Exception (or runtime error), not a foreign object
  int procedure = -1;
  uint32_t position = 0;
  int line = 0, column = 0;
  std::exception_ptr original;  // a host routine's own C++ exception, if any
};

// Value kinds of the items of an `array of const`.
enum class ConstItemKind : uint8_t { Integer, Int64, Cardinal, Boolean, Char, String, Extended, Object, Nil };
