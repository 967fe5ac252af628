// The compiler's types: the simple types, enumerations, sets, records,
// arrays, procedural types and the host's classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/script/language/bytecode.h"

class HostClass;

enum class TypeKind : uint8_t {
  Void, Integer, Cardinal, Int64, Byte, Word, ShortInt, SmallInt, Boolean, Char, String, Extended, Enum, Set,
  Record, StaticArray, DynArray, ConstArray, Procedural, Class, Exception, Nil, Variant
};

struct Type;

struct Param {
  std::string name;
  const Type* type = nullptr;
  ParamMode mode = ParamMode::Value;
};

struct Signature {
  std::vector<Param> params;
  const Type* result = nullptr;  // nullptr: a procedure
};

struct Field {
  std::string name;
  std::string upper;
  const Type* type;
};

struct Type {
  TypeKind kind = TypeKind::Void;
  std::string name;
  std::vector<std::string> enumNames;  // Enum
  const Type* elem = nullptr;          // Set, arrays
  int64_t low = 0, high = -1;          // StaticArray; Set: ordinal range
  std::vector<Field> fields;           // Record
  Signature sig;                       // Procedural
  const HostClass* cls = nullptr;      // Class
  mutable int templateConst = -1;      // per compilation
  mutable int debugType = -1;
};

inline bool IsInteger(const Type* t) {
  switch (t->kind) {
    case TypeKind::Integer: case TypeKind::Cardinal: case TypeKind::Int64: case TypeKind::Byte: case TypeKind::Word:
    case TypeKind::ShortInt: case TypeKind::SmallInt:
      return true;
    default:
      return false;
  }
}
inline bool IsOrdinal(const Type* t) {
  return IsInteger(t) || t->kind == TypeKind::Boolean || t->kind == TypeKind::Char || t->kind == TypeKind::Enum;
}
inline bool IsAggregate(const Type* t) { return t->kind == TypeKind::Record || t->kind == TypeKind::StaticArray; }

// The integer normalisation of a type's values.
Norm NormOf(const Type* t);
VType VTypeOf(const Type* t);
// Range of an ordinal type.
int64_t OrdLow(const Type* t);
int64_t OrdHigh(const Type* t);
std::string TypeText(const Type* t);
bool SameSignature(const Signature& a, const Signature& b);
