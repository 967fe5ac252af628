// Facts about the compiler's types.
#include "setup/script/language/types.h"

#include "setup/script/language/host_library.h"

// Answers questions about a Type by switching on its kind: how its integers are normalised, which
// VType stands for it, where its ordinals begin and end, how it reads in a message, and whether
// two signatures agree. Nothing is cached or changed, so the calls can come in any order. Each
// switch ends in a default, so a new TypeKind quietly gets that answer until a case is added.
// TypeText accepts a null type; the other functions that take a Type read it without a check.
Norm NormOf(const Type* t) {
  switch (t->kind) {
    case TypeKind::Int64: return NormInt64;
    case TypeKind::Cardinal: return NormUInt32;
    case TypeKind::Byte: case TypeKind::Char: case TypeKind::Boolean: return NormUInt8;
    case TypeKind::Word: return NormUInt16;
    case TypeKind::ShortInt: return NormInt8;
    case TypeKind::SmallInt: return NormInt16;
    default: return NormInt32;
  }
}

// Class turns into VType::Object. Nil and Variant have no case, so they come out as Void, and a
// caller cannot tell them from a real Void by the result.
VType VTypeOf(const Type* t) {
  switch (t->kind) {
    case TypeKind::Void: return VType::Void;
    case TypeKind::Integer: return VType::Integer;
    case TypeKind::Cardinal: return VType::Cardinal;
    case TypeKind::Int64: return VType::Int64;
    case TypeKind::Byte: return VType::Byte;
    case TypeKind::Word: return VType::Word;
    case TypeKind::ShortInt: return VType::ShortInt;
    case TypeKind::SmallInt: return VType::SmallInt;
    case TypeKind::Boolean: return VType::Boolean;
    case TypeKind::Char: return VType::Char;
    case TypeKind::String: return VType::String;
    case TypeKind::Extended: return VType::Extended;
    case TypeKind::Enum: return VType::Enum;
    case TypeKind::Set: return VType::Set;
    case TypeKind::Record: return VType::Record;
    case TypeKind::StaticArray: return VType::StaticArray;
    case TypeKind::DynArray: return VType::DynArray;
    case TypeKind::ConstArray: return VType::ConstArray;
    case TypeKind::Procedural: return VType::Procedural;
    case TypeKind::Class: return VType::Object;
    case TypeKind::Exception: return VType::Exception;
    default: return VType::Void;
  }
}

// Zero is the true low bound of the unsigned kinds, Boolean, Char and Enum, but also the answer
// for kinds that are no ordinals. Ask IsOrdinal first where that matters.
int64_t OrdLow(const Type* t) {
  switch (t->kind) {
    case TypeKind::Integer: return INT32_MIN;
    case TypeKind::Int64: return INT64_MIN;
    case TypeKind::ShortInt: return -128;
    case TypeKind::SmallInt: return -32768;
    default: return 0;
  }
}

int64_t OrdHigh(const Type* t) {
  switch (t->kind) {
    case TypeKind::Integer: return INT32_MAX;
    case TypeKind::Int64: return INT64_MAX;
    case TypeKind::Cardinal: return UINT32_MAX;
    case TypeKind::Byte: case TypeKind::Char: return 255;
    case TypeKind::Word: return 65535;
    case TypeKind::ShortInt: return 127;
    case TypeKind::SmallInt: return 32767;
    case TypeKind::Boolean: return 1;
    // Three names give 2. The cast comes before the subtraction, so an empty list gives -1, an
    // empty range below OrdLow, instead of a wrapped unsigned number.
    case TypeKind::Enum: return static_cast<int64_t>(t->enumNames.size()) - 1;
    default: return 0;
  }
}

// A type's own name wins; an unnamed one is spelled out through its elements. An unnamed dynamic
// array of an unnamed array with bounds 0 and 3 begins "array of array[0..3] of ".
std::string TypeText(const Type* t) {
  if (!t) return "(none)";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case TypeKind::DynArray: return "array of " + TypeText(t->elem);
    case TypeKind::StaticArray: return "array[" + std::to_string(t->low) + ".." + std::to_string(t->high) + "] of " + TypeText(t->elem);
    case TypeKind::Set: return "set of " + TypeText(t->elem);
    case TypeKind::ConstArray: return "array of const";
    case TypeKind::Nil: return "nil";
    case TypeKind::Record: return "record";
    case TypeKind::Enum: return "enumeration";
    case TypeKind::Procedural: return t->sig.result ? "function" : "procedure";
    case TypeKind::Class: return t->cls ? t->cls->Name() : "class";
    default: return "?";
  }
}

bool SameSignature(const Signature& a, const Signature& b) {
  // Comparing the two null tests keeps a procedure from matching a function, and lets the next
  // line read b.result once a.result is known to be set.
  if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr)) return false;
  if (a.result && a.result != b.result && a.result->kind != b.result->kind) return false;
  for (size_t i = 0; i < a.params.size(); ++i) {
    if (a.params[i].mode != b.params[i].mode) return false;
    const Type* x = a.params[i].type;
    const Type* y = b.params[i].type;
    // Records and enumerations match by identity alone: two records declared apart differ even if
    // their fields agree.
    if (x != y && (x->kind != y->kind || x->kind == TypeKind::Record || x->kind == TypeKind::Enum)) return false;
  }
  return true;
}
