// Facts about the compiler's types.
#include "setup/script/language/types.h"

#include "setup/script/language/host_library.h"

Norm NormOf(const Type* t) {
  switch (t->kind) {
    case TK::Int64: return NormInt64;
    case TK::Cardinal: return NormUInt32;
    case TK::Byte: case TK::Char: case TK::Boolean: return NormUInt8;
    case TK::Word: return NormUInt16;
    case TK::ShortInt: return NormInt8;
    case TK::SmallInt: return NormInt16;
    default: return NormInt32;
  }
}

VType VTypeOf(const Type* t) {
  switch (t->kind) {
    case TK::Void: return VType::Void;
    case TK::Integer: return VType::Integer;
    case TK::Cardinal: return VType::Cardinal;
    case TK::Int64: return VType::Int64;
    case TK::Byte: return VType::Byte;
    case TK::Word: return VType::Word;
    case TK::ShortInt: return VType::ShortInt;
    case TK::SmallInt: return VType::SmallInt;
    case TK::Boolean: return VType::Boolean;
    case TK::Char: return VType::Char;
    case TK::String: return VType::String;
    case TK::Extended: return VType::Extended;
    case TK::Enum: return VType::Enum;
    case TK::Set: return VType::Set;
    case TK::Record: return VType::Record;
    case TK::StaticArray: return VType::StaticArray;
    case TK::DynArray: return VType::DynArray;
    case TK::ConstArray: return VType::ConstArray;
    case TK::Procedural: return VType::Procedural;
    case TK::Class: return VType::Object;
    case TK::Exception: return VType::Exception;
    default: return VType::Void;
  }
}

int64_t OrdLow(const Type* t) {
  switch (t->kind) {
    case TK::Integer: return INT32_MIN;
    case TK::Int64: return INT64_MIN;
    case TK::ShortInt: return -128;
    case TK::SmallInt: return -32768;
    default: return 0;
  }
}

int64_t OrdHigh(const Type* t) {
  switch (t->kind) {
    case TK::Integer: return INT32_MAX;
    case TK::Int64: return INT64_MAX;
    case TK::Cardinal: return UINT32_MAX;
    case TK::Byte: case TK::Char: return 255;
    case TK::Word: return 65535;
    case TK::ShortInt: return 127;
    case TK::SmallInt: return 32767;
    case TK::Boolean: return 1;
    case TK::Enum: return static_cast<int64_t>(t->enumNames.size()) - 1;
    default: return 0;
  }
}

std::string TypeText(const Type* t) {
  if (!t) return "(none)";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case TK::DynArray: return "array of " + TypeText(t->elem);
    case TK::StaticArray: return "array[" + std::to_string(t->low) + ".." + std::to_string(t->high) + "] of " + TypeText(t->elem);
    case TK::Set: return "set of " + TypeText(t->elem);
    case TK::ConstArray: return "array of const";
    case TK::Nil: return "nil";
    case TK::Record: return "record";
    case TK::Enum: return "enumeration";
    case TK::Procedural: return t->sig.result ? "function" : "procedure";
    case TK::Class: return t->cls ? t->cls->Name() : "class";
    default: return "?";
  }
}

bool SameSignature(const Signature& a, const Signature& b) {
  if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr)) return false;
  if (a.result && a.result != b.result && a.result->kind != b.result->kind) return false;
  for (size_t i = 0; i < a.params.size(); ++i) {
    if (a.params[i].mode != b.params[i].mode) return false;
    const Type* x = a.params[i].type;
    const Type* y = b.params[i].type;
    if (x != y && (x->kind != y->kind || x->kind == TK::Record || x->kind == TK::Enum)) return false;
  }
  return true;
}
