// The debugger's view of a running script: a variable found from its debug
// entry, and a value printed as a Pascal source would write it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/script/language/vm_state.h"

namespace {

std::string RealText(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

std::string ScriptVm::Impl::ValueText(const Value& raw, int32_t type, int depth) const {
  const Value* v = &raw;
  if (type < 0 || static_cast<size_t>(type) >= prog.debugTypes.size() || depth > 8) return "?";
  const DebugType& t = prog.debugTypes[type];
  switch (t.kind) {
    case VType::Integer: case VType::Int64: case VType::Cardinal: case VType::Byte: case VType::Word:
    case VType::ShortInt: case VType::SmallInt:
      return std::to_string(v->Int());
    case VType::Boolean:
      return v->bits ? "True" : "False";
    case VType::Char:
      return "'" + std::string(1, static_cast<char>(v->bits)) + "'";
    case VType::Extended:
      return RealText(v->Real());
    case VType::String: {
      std::string s = "'";
      for (char c : StrOf(*v)) {
        s += c;
        if (c == '\'') s += c;
      }
      return s + "'";
    }
    case VType::Enum:
      if (v->bits < t.enumNames.size()) return t.enumNames[v->bits];
      return std::to_string(v->Int());
    case VType::Set: {
      std::string s = "[";
      const auto& m = SetOf(*v);
      bool first = true;
      for (size_t i = 0; i < 256; ++i) {
        if (!m.test(i)) continue;
        if (!first) s += ", ";
        first = false;
        s += std::to_string(i);
      }
      return s + "]";
    }
    case VType::Record: {
      ArrayObject* a = ArrOf(*v);
      std::string s = "(";
      for (size_t i = 0; a && i < a->items.size(); ++i) {
        if (i) s += ", ";
        s += ValueText(a->items[i], i < t.fieldTypes.size() ? t.fieldTypes[i] : -1, depth + 1);
      }
      return s + ")";
    }
    case VType::StaticArray:
    case VType::DynArray: {
      ArrayObject* a = ArrOf(*v);
      std::string s = "[";
      for (size_t i = 0; a && i < a->items.size(); ++i) {
        if (i) s += ", ";
        if (i >= 100) {
          s += "...";
          break;
        }
        s += ValueText(a->items[i], t.fieldTypes.empty() ? -1 : t.fieldTypes[0], depth + 1);
      }
      return s + "]";
    }
    case VType::Object:
      if (v->ref && v->ref->kind == HeapKind::Object) return "(" + static_cast<ScriptObject*>(v->ref)->Class().Name() + ")";
      return "nil";
    case VType::Procedural:
      if (v->bits && v->bits <= prog.procs.size()) return prog.procs[v->bits - 1].name;
      return "nil";
    default:
      return "?";
  }
}

std::string ScriptVm::EvaluateVariable(int kind, int procedure, int index, std::string_view subName) const {
  const Impl& m = *impl_;
  const DebugVar* var = nullptr;
  const Value* value = nullptr;
  if (kind == 0) {
    if (index < 0 || static_cast<size_t>(index) >= m.prog.globals.size()) return {};
    var = &m.prog.globals[static_cast<size_t>(index)];
    value = &m.globals[var->slot];
  } else if (kind == 1 || kind == 2) {
    if (m.frames.empty() || m.frames.back().proc != procedure) return {};
    const Procedure& proc = m.prog.procs[static_cast<size_t>(procedure)];
    const auto& list = kind == 1 ? proc.locals : proc.params;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return {};
    var = &list[static_cast<size_t>(index)];
    value = &m.stack[m.frames.back().base + var->slot];
    // A var parameter shows its target (a record or static array is the
    // shared object itself); any other variable its own value, whatever
    // reference a scalar's register still carries.
    const size_t param = var->slot - 1u;
    if (kind == 2 && var->slot > 0 && param < proc.paramModes.size() && proc.paramModes[param] == ParamMode::Var &&
        value->ref && value->ref->kind == HeapKind::Ref) {
      try {
        value = const_cast<Impl&>(m).Deref(*value);
      } catch (const VmError&) {
        return {};
      }
    }
  } else {
    return {};
  }
  std::string name = var->name;
  int32_t type = var->type;
  if (!subName.empty()) {
    name += ".";
    name += subName;
    ArrayObject* a = ArrOf(*value);
    const DebugType* t = type >= 0 ? &m.prog.debugTypes[static_cast<size_t>(type)] : nullptr;
    const Value* element = nullptr;
    int32_t elementType = -1;
    if (a && t && t->kind == VType::Record) {
      for (size_t i = 0; i < t->fieldNames.size() && i < a->items.size(); ++i)
        if (UpperName(t->fieldNames[i]) == UpperName(subName)) {
          element = &a->items[i];
          elementType = i < t->fieldTypes.size() ? t->fieldTypes[i] : -1;
        }
    } else if (a && t && (t->kind == VType::StaticArray || t->kind == VType::DynArray)) {
      char* end = nullptr;
      std::string text(subName);
      long long i = std::strtoll(text.c_str(), &end, 10);
      i -= a->low;
      if (end && *end == 0 && i >= 0 && static_cast<size_t>(i) < a->items.size()) {
        element = &a->items[static_cast<size_t>(i)];
        elementType = t->fieldTypes.empty() ? -1 : t->fieldTypes[0];
      }
    }
    if (!element) return name + " = (unknown)";
    return name + " = " + m.ValueText(*element, elementType, 0);
  }
  return name + " = " + m.ValueText(*value, type, 0);
}
