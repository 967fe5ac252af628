// Code emission: registers, jumps and their patches, and the pools of
// constants and imports. Constants are folded, integer comparisons stay
// pending until they become a value or a jump, and a temporary register is
// reused by the operation that consumes it.
#include <algorithm>
#include <cmath>

#include "setup/script/language/compiler.h"

namespace {

// Maps a comparison token to its code. Tokens other than the six comparisons would come out as
// CmpGe, so the caller must rule them out first, as Compare does with 'in'.
uint8_t CmpOf(Tok t) {
  switch (t) {
    case Tok::Equal: return CmpEq;
    case Tok::NotEqual: return CmpNe;
    case Tok::Less: return CmpLt;
    case Tok::LessEqual: return CmpLe;
    case Tok::Greater: return CmpGt;
    default: return CmpGe;
  }
}

// Tells Binary whether arithmetic with a Cardinal can stay in Cardinal: Byte plus Cardinal does,
// while Integer plus Cardinal goes to Int64 because the Integer may be negative.
bool IsUnsigned(const Type* t) {
  return t->kind == TypeKind::Cardinal || t->kind == TypeKind::Byte || t->kind == TypeKind::Word;
}

// Lists operations whose field a is purely an output, so that Retarget may rename it after the
// instruction has been emitted. An operation that reads register a, such as SetElem with its
// container, or that ties other registers to it, as calls do with their arguments, must stay out:
// renaming would change its inputs.
bool PureDestination(Op op) {
  switch (op) {
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod: case Op::AddImm: case Op::AddI32:
    case Op::SubI32: case Op::And: case Op::Or: case Op::Xor: case Op::Shl: case Op::Shr: case Op::Neg:
    case Op::BitNot: case Op::Norm: case Op::BoolNot: case Op::Abs: case Op::IntCmp: case Op::RealAdd:
    case Op::RealSub: case Op::RealMul: case Op::RealDiv: case Op::RealNeg: case Op::RealAbs: case Op::RealCmp:
    case Op::IntToReal: case Op::Trunc: case Op::Round: case Op::StrCmp: case Op::Concat: case Op::CharToStr:
    case Op::StrLen: case Op::StrGetChar: case Op::GetElem: case Op::GetField: case Op::ArrLen: case Op::LoadConst:
    case Op::LoadInt: case Op::GetGlobal: case Op::GetUp: case Op::SetUnion: case Op::SetDiff:
    case Op::SetIntersect: case Op::SetIn: case Op::RefEq: case Op::IsNil: case Op::ExceptionMessage:
    case Op::CurrentMessage: case Op::LoadRef: case Op::Move: case Op::ConcatList: case Op::GetElemRef:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Appends an instruction to the current routine and returns its index, which Patch takes later.
// The limit keeps indexes within the 16 bits that a compare-and-jump has for its target. With
// debug information on, lines and columns grow in step with code, entry for entry, from posLine_
// and posColumn_, so a caller that wants a certain position must set them before emitting.
int Compiler::Emit(Op op, int a, int b, int c, int x) {
  Procedure& p = Proc();
  if (p.code.size() >= 65000) Fail("Routine too large");
  p.code.push_back(MakeInstr(op, a, b, c, x));
  if (options_.debugInfo) {
    p.lines.push_back(static_cast<uint32_t>(posLine_));
    p.columns.push_back(static_cast<uint32_t>(posColumn_));
  }
  return static_cast<int>(p.code.size()) - 1;
}

int Compiler::EmitJump(Op op, int a) { return Emit(op, a); }

// Fills in a jump's target once it is known. A negative index stands for a jump that CondJump left
// out, so its result can be passed on without a check. Compare-and-jump instructions keep the
// target in c, since a and b hold what is compared; other jumps use the wide field made of b and
// c.
void Compiler::Patch(int at, int target) {
  if (at < 0) return;
  Instr& in = Proc().code[static_cast<size_t>(at)];
  switch (static_cast<Op>(in.op)) {
    case Op::JumpIntCmp:
    case Op::JumpIntCmpImm:
      in.c = static_cast<uint16_t>(target);
      break;
    default:
      in.setBc(static_cast<uint32_t>(target));
      break;
  }
}

// Marks the next instruction's index as a place that jumps may reach. Recording it in lastLabel
// stops Retarget from renaming the instruction just before it, because another path can arrive
// here with its value in the old register.
int Compiler::Label() {
  int here = static_cast<int>(Proc().code.size());
  fn_->lastLabel = here;
  return here;
}

// Registers are handed out as a stack: top is the next free one, and callers free registers by
// lowering it. maxTop keeps the highest level reached, which lowering top does not undo. The limit
// keeps register numbers within 16-bit operand fields.
int Compiler::Temp() {
  int r = fn_->top++;
  if (fn_->top > 65000) Fail("Routine too complex");
  fn_->maxTop = std::max(fn_->maxTop, fn_->top);
  return r;
}

// Adds the constant without looking for an equal one; sharing is left to callers such as
// StringConst and TemplateFor.
int Compiler::ConstIndex(Constant k) {
  if (program_.constants.size() >= 65535) Fail("Too many constants");
  program_.constants.push_back(std::move(k));
  return static_cast<int>(program_.constants.size()) - 1;
}

int Compiler::StringConst(const std::string& s) {
  auto it = stringConsts_.find(s);
  if (it != stringConsts_.end()) return it->second;
  Constant k;
  k.kind = Constant::String;
  k.s = s;
  int index = ConstIndex(std::move(k));
  stringConsts_[s] = index;
  return index;
}

// Describes the shape that Init builds a record or static array from, as a constant whose children
// are the templates of nested aggregates, or -1 for other values. A record has one child per
// field, an array a single one for its element type. The index is cached on the type, so a type
// met twice gets one template, and nested templates are added first.
int Compiler::TemplateFor(const Type* type) {
  if (type->templateConst >= 0) return type->templateConst;
  Constant k;
  k.kind = Constant::Template;
  if (type->kind == TypeKind::Record) {
    k.shape = ArrayObject::Record;
    k.count = static_cast<uint32_t>(type->fields.size());
    for (const Field& f : type->fields) k.children.push_back(IsAggregate(f.type) ? TemplateFor(f.type) : -1);
  } else {
    k.shape = ArrayObject::Static;
    k.low = type->low;
    // Both bounds belong to the array, so 1..10 gives 10 elements; the largest count accepted is
    // 16777216.
    int64_t count = type->high - type->low + 1;
    if (count < 0 || count > (1 << 24)) Fail("Array too large");
    k.count = static_cast<uint32_t>(count);
    k.children.push_back(IsAggregate(type->elem) ? TemplateFor(type->elem) : -1);
  }
  type->templateConst = ConstIndex(std::move(k));
  return type->templateConst;
}

int Compiler::DebugTypeFor(const Type* type) {
  if (!options_.debugInfo) return -1;
  if (type->debugType >= 0) return type->debugType;
  DebugType d;
  d.kind = VTypeOf(type);
  d.enumNames = type->enumNames;
  type->debugType = static_cast<int>(program_.debugTypes.size());
  // An unfinished entry takes its place in the table, with its index already on the type, before
  // the fields are visited. A record that reaches itself through a dynamic array then finds that
  // index and the recursion ends. The full entry is stored by index because nested calls may have
  // made the vector reallocate.
  program_.debugTypes.push_back(d);
  DebugType filled = d;
  if (type->kind == TypeKind::Record)
    for (const Field& f : type->fields) {
      filled.fieldNames.push_back(f.name);
      filled.fieldTypes.push_back(DebugTypeFor(f.type));
    }
  if (type->kind == TypeKind::StaticArray || type->kind == TypeKind::DynArray) filled.fieldTypes.push_back(DebugTypeFor(type->elem));
  program_.debugTypes[static_cast<size_t>(type->debugType)] = std::move(filled);
  return type->debugType;
}

void Compiler::InitAggregate(const Type* type, int reg) {
  if (IsAggregate(type)) Emit(Op::Init, reg, TemplateFor(type));
}

int Compiler::ClassIndex(const HostClass* cls) {
  auto it = classIndex_.find(cls);
  if (it != classIndex_.end()) return it->second;
  int index = static_cast<int>(program_.classes.size());
  program_.classes.push_back(cls->Name());
  classIndex_[cls] = index;
  return index;
}

// Looks an import up by kind and upper-case name, so spellings that differ in case share one
// entry. The argument count is not part of the key; the one given at first use stays with the
// entry.
int Compiler::ImportIndex(Import::Kind kind, const std::string& name, int argCount) {
  auto key = std::make_pair(static_cast<int>(kind), UpperName(name));
  auto it = importIndex_.find(key);
  if (it != importIndex_.end()) return it->second;
  Import im;
  im.kind = kind;
  im.name = name;
  im.argCount = static_cast<uint16_t>(argCount);
  program_.imports.push_back(std::move(im));
  int index = static_cast<int>(program_.imports.size()) - 1;
  importIndex_[key] = index;
  return index;
}

ExprValue Compiler::ConstantExpr(const Type* type, ConstantValue v) {
  ExprValue e;
  e.kind = ExprValue::Const;
  e.type = type;
  e.c = std::move(v);
  return e;
}

ExprValue Compiler::RegisterExpr(const Type* type, int reg, bool temp) {
  ExprValue e;
  e.kind = ExprValue::Reg;
  e.type = type;
  e.reg = reg;
  e.temp = temp;
  return e;
}

// Puts a value into the given register and rewrites e as a register expression. A value moved from
// another register comes out marked as not temporary, while a constant, comparison or routine
// loaded here is marked temporary; ToTemp sets the mark itself afterwards.
void Compiler::ToReg(ExprValue& e, int reg) {
  switch (e.kind) {
    case ExprValue::Reg:
      if (e.reg != reg) Emit(Op::Move, reg, e.reg);
      break;
    case ExprValue::Const: {
      const Type* t = e.type;
      if (t->kind == TypeKind::Extended) {
        Constant k;
        k.kind = Constant::Real;
        k.r = e.c.r;
        Emit(Op::LoadConst, reg, ConstIndex(k));
      } else if (t->kind == TypeKind::String) {
        // An empty string is loaded as nil, as is an empty set below, and takes no place in the
        // constant pool.
        if (e.c.s.empty())
          Emit(Op::LoadNil, reg);
        else
          Emit(Op::LoadConst, reg, StringConst(e.c.s));
      } else if (t->kind == TypeKind::Set) {
        if (e.c.set.none()) {
          Emit(Op::LoadNil, reg);
        } else {
          Constant k;
          k.kind = Constant::Set;
          // A set becomes 32 bytes with one bit per possible member, lowest bit first: member 10
          // goes into byte 1 as bit 2, which has the value 4.
          k.s.assign(32, '\0');
          for (size_t i = 0; i < 256; ++i)
            if (e.c.set.test(i)) k.s[i / 8] = static_cast<char>(static_cast<uint8_t>(k.s[i / 8]) | (1u << (i % 8)));
          Emit(Op::LoadConst, reg, ConstIndex(k));
        }
      } else if (t->kind == TypeKind::Nil) {
        Emit(Op::LoadNil, reg);
      } else if (e.c.i >= INT32_MIN && e.c.i <= INT32_MAX) {
        // The 32-bit value spans the b and c fields, which Emit takes as two operands, so a
        // placeholder is emitted and then turned into LoadInt with its value.
        Emit(Op::LoadNil, reg);
        Proc().code.back().op = static_cast<uint8_t>(Op::LoadInt);
        Proc().code.back().setBc(static_cast<uint32_t>(static_cast<int32_t>(e.c.i)));
      } else {
        // Values outside the signed 32-bit range, such as the Cardinal 3000000000, do not fit in
        // the instruction and go to the pool.
        Constant k;
        k.kind = Constant::Int;
        k.i = e.c.i;
        Emit(Op::LoadConst, reg, ConstIndex(k));
      }
      break;
    }
    case ExprValue::Cmp:
      if (e.imm) {
        // IntCmp compares two registers, so an immediate right side has to be loaded into one
        // first.
        int t = Temp();
        int at = Emit(Op::LoadInt, t);
        Proc().code[static_cast<size_t>(at)].setBc(static_cast<uint32_t>(static_cast<int32_t>(e.immValue)));
        Emit(Op::IntCmp, reg, e.cmpLeft, t, e.cmp);
      } else {
        Emit(Op::IntCmp, reg, e.cmpLeft, e.cmpRight, e.cmp);
      }
      break;
    case ExprValue::Routine: {
      int at = Emit(Op::LoadInt, reg);
      // A routine value is one higher than its procedure number, which leaves 0 for nil: procedure
      // 0 is loaded as 1.
      Proc().code[static_cast<size_t>(at)].setBc(static_cast<uint32_t>(e.proc + 1));
      break;
    }
    case ExprValue::None:
      Fail("Expression has no value");
  }
  bool temp = e.kind == ExprValue::Reg ? (e.reg == reg && e.temp) : true;
  e = RegisterExpr(e.type, reg, temp);
}

// Returns the register a value already has, which may belong to a variable, so a caller must look
// at e.temp before writing to it. Other kinds of value are loaded into a new temporary.
int Compiler::ToAnyReg(ExprValue& e) {
  if (e.kind == ExprValue::Reg) return e.reg;
  if (e.kind == ExprValue::None) Fail("Expression has no value");
  int t = Temp();
  ToReg(e, t);
  e.temp = true;
  return t;
}

// Differs from ToAnyReg in copying a value that sits in a variable's register, so the result can
// be kept while the variable changes.
int Compiler::ToTemp(ExprValue& e) {
  if (e.kind == ExprValue::Reg && e.temp) return e.reg;
  int t = Temp();
  ToReg(e, t);
  e.temp = true;
  return t;
}

// Delivers a value to a chosen register, if possible by renaming the destination of the
// instruction that produced it instead of adding a move. If a sum was just written to temporary 7
// and is wanted in register 2, the add itself is changed to write 2. This needs a temporary value
// that the last instruction wrote.
void Compiler::Retarget(ExprValue& e, int reg) {
  Procedure& p = Proc();
  // A label equal to the code size lies right after the last instruction, so another path may join
  // there with its own value in the old register. Then a move is emitted instead, which both paths
  // run.
  if (e.kind == ExprValue::Reg && e.temp && e.reg != reg && !p.code.empty() && fn_->lastLabel < static_cast<int>(p.code.size())) {
    Instr& last = p.code.back();
    if (last.a == e.reg && PureDestination(static_cast<Op>(last.op)) &&
        !(static_cast<Op>(last.op) == Op::Move && last.b == reg)) {
      last.a = static_cast<uint16_t>(reg);
      e = RegisterExpr(e.type, reg, false);
      return;
    }
  }
  ToReg(e, reg);
}

// Emits a jump on a condition and returns its index for Patch. A constant condition gives a plain
// jump or, when that would not be taken, no code and -1. A pending comparison becomes one
// instruction: for x < 10 with a jump on false, Invert turns it into x >= 10, with 10 as the
// immediate.
int Compiler::CondJump(ExprValue e, bool jumpIfTrue) {
  if (e.kind == ExprValue::Const) {
    if ((e.c.i != 0) == jumpIfTrue) return EmitJump(Op::Jump);
    return -1;
  }
  if (e.kind == ExprValue::Cmp) {
    uint8_t cmp = jumpIfTrue ? e.cmp : Invert(e.cmp);
    if (e.imm) return Emit(Op::JumpIntCmpImm, e.cmpLeft, static_cast<uint16_t>(e.immValue), 0, cmp);
    return Emit(Op::JumpIntCmp, e.cmpLeft, e.cmpRight, 0, cmp);
  }
  int r = ToAnyReg(e);
  return EmitJump(jumpIfTrue ? Op::JumpIf : Op::JumpIfNot, r);
}

// Decides whether a value of one type may stand where another is wanted, and emits nothing.
// Integer types accept each other here; Coerce then checks a constant's range or emits the
// narrowing. Classes go from descendant to ancestor and not back.
bool Compiler::Assignable(const Type* from, const Type* to) const {
  if (from == to) return true;
  if (IsInteger(from) && IsInteger(to)) return true;
  if (IsInteger(from) && to->kind == TypeKind::Extended) return true;
  if (from->kind == TypeKind::Char && to->kind == TypeKind::String) return true;
  if (from->kind == TypeKind::Nil && (to->kind == TypeKind::Class || to->kind == TypeKind::Exception ||
                                      to->kind == TypeKind::Procedural || to->kind == TypeKind::DynArray))
    return true;
  if (from->kind == TypeKind::Class && to->kind == TypeKind::Class) return from->cls->InheritsFrom(*to->cls);
  if (from->kind == to->kind) {
    switch (from->kind) {
      case TypeKind::Boolean: case TypeKind::Char: case TypeKind::String: case TypeKind::Extended:
      case TypeKind::Exception: case TypeKind::ConstArray:
        return true;
      case TypeKind::Set:
        // Sets of two different enumeration types do not match here even though both are sets of
        // small numbers; other element types need the same kind or both be integers.
        return from == tEmptySet_ || to == tEmptySet_ || from->elem == to->elem ||
               (from->elem->kind == to->elem->kind && from->elem->kind != TypeKind::Enum) ||
               (IsInteger(from->elem) && IsInteger(to->elem));
      case TypeKind::DynArray:
        // No code converts the elements of an existing array, so their kinds must match: an array
        // of Integer is refused for an array of Extended, although a single Integer would be
        // accepted.
        return Assignable(from->elem, to->elem) && (from->elem == to->elem || from->elem->kind == to->elem->kind) &&
               !IsAggregate(from->elem);
      case TypeKind::Procedural:
        return SameSignature(from->sig, to->sig);
      default:
        return false;
    }
  }
  return false;
}

// Converts an expression to the wanted type or fails at the given token. Constants are converted
// at compile time. A register value is converted by an instruction that reuses its register if
// temporary and takes a new one otherwise, so that a variable is not overwritten by its own
// converted value. What gets as far as Assignable needs no conversion code, just a new type.
ExprValue Compiler::Coerce(ExprValue e, const Type* to, const Token& at, const char* what) {
  const Type* from = e.type;
  auto mismatch = [&] {
    std::string m = "Type mismatch";
    if (what) m += std::string(" in ") + what;
    FailAt(at, m + ": " + TypeText(to) + " expected but " + TypeText(from) + " found");
  };
  if (e.kind == ExprValue::None || !from || from->kind == TypeKind::Void) FailAt(at, "Expression has no value");
  if (from == to) return e;
  if (e.kind == ExprValue::Routine) {
    if (to->kind != TypeKind::Procedural) mismatch();
    // The routine's own signature is kept on its symbol; '@' only takes
    // top-level routines, so it is in the outermost scope.
    const Symbol* sym = nullptr;
    for (const auto& [name, s] : scopes_[0])
      if (s.kind == Symbol::Routine && s.proc == e.proc) sym = &s;
    if (!sym || !SameSignature(sym->sig, to->sig))
      FailAt(at, "Type mismatch: the routine's parameters differ from " + TypeText(to));
    e.type = to;
    return e;
  }
  if (IsInteger(from) && IsInteger(to)) {
    if (e.kind == ExprValue::Const) {
      int64_t v = e.c.i;
      // A constant has to lie within the target's range, so 300 fails for Byte. The 32-bit types
      // also take a value that fits 32 bits under the other sign: 4294967295 becomes -1 as an
      // Integer.
      bool fits = (v >= OrdLow(to) && v <= OrdHigh(to));
      // 32-bit constants written in hex (or above MaxInt) wrap, as the
      // registry root keys do.
      if (!fits && (to->kind == TypeKind::Integer || to->kind == TypeKind::Cardinal) && v >= INT32_MIN && v <= UINT32_MAX) fits = true;
      if (!fits) FailAt(at, "Constant expression violates subrange bounds");
      e.c.i = Normalize(v, NormOf(to));
      e.type = to;
      return e;
    }
    // If the source range lies inside the target's, as 0..255 of Byte does in Integer, the
    // register already holds a valid value and just the type changes. In the other direction Norm
    // has to bring the value into range at run time.
    bool widening = OrdLow(from) >= OrdLow(to) && OrdHigh(from) <= OrdHigh(to);
    if (widening) {
      if (e.kind == ExprValue::Cmp) ToAnyReg(e);
      e.type = to;
      return e;
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::Norm, t, r, 0, NormOf(to));
    return RegisterExpr(to, t, true);
  }
  if (IsInteger(from) && to->kind == TypeKind::Extended) {
    if (e.kind == ExprValue::Const) {
      ConstantValue v;
      v.r = static_cast<double>(e.c.i);
      return ConstantExpr(to, v);
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::IntToReal, t, r);
    return RegisterExpr(to, t, true);
  }
  if (from->kind == TypeKind::Char && to->kind == TypeKind::String) {
    if (e.kind == ExprValue::Const) {
      ConstantValue v;
      v.s = std::string(1, static_cast<char>(e.c.i));
      return ConstantExpr(to, v);
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::CharToStr, t, r);
    return RegisterExpr(to, t, true);
  }
  // A string constant of exactly one character can serve as a Char. The unsigned cast keeps codes
  // from 128 up positive.
  if (from->kind == TypeKind::String && to->kind == TypeKind::Char && e.kind == ExprValue::Const && e.c.s.size() == 1) {
    ConstantValue v;
    v.i = static_cast<unsigned char>(e.c.s[0]);
    return ConstantExpr(to, v);
  }
  if (from->kind == TypeKind::Enum && to->kind == TypeKind::Enum && from->enumNames == to->enumNames) {
    // Library and script may both spell out the same enumeration.
    e.type = to;
    return e;
  }
  if (!Assignable(from, to)) mismatch();
  if (e.kind == ExprValue::Cmp) ToAnyReg(e);
  e.type = to;
  return e;
}


// Compiles a comparison by trying operand families in turn: 'in', reals, strings, ordinals, sets,
// routine values, other references. Two constants are folded in the first four. Ordinals and
// routine values yield a pending Cmp, which CondJump can fuse into a jump; the other families
// write a Boolean into a register at once.
ExprValue Compiler::Compare(Tok op, ExprValue l, ExprValue r, const Token& at) {
  const Type* lt = l.type;
  const Type* rt = r.type;
  if (!lt || !rt || lt->kind == TypeKind::Void || rt->kind == TypeKind::Void) FailAt(at, "Expression has no value");
  auto result = [&](Op code, int x, int a, int b) {
    // The result takes over an operand's temporary if there is one, the left one first, and the
    // registers above it are freed. The operands are not needed after this instruction, so
    // overwriting one loses nothing.
    int dest = l.kind == ExprValue::Reg && l.temp ? l.reg : (r.kind == ExprValue::Reg && r.temp ? r.reg : Temp());
    Emit(code, dest, a, b, x);
    fn_->top = dest + 1;
    return RegisterExpr(tBoolean_, dest, true);
  };
  if (op == Tok::In) {
    if (rt->kind != TypeKind::Set || !IsOrdinal(lt)) FailAt(at, "Type mismatch in 'in'");
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      // The range test has to come first, because bitset::test throws for a position beyond 255. A
      // value outside 0..255 cannot be a member, so 300 gives False.
      v.i = l.c.i >= 0 && l.c.i <= 255 && r.c.set.test(static_cast<size_t>(l.c.i));
      return ConstantExpr(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::SetIn, 0, a, b);
  }
  uint8_t cmp = CmpOf(op);
  bool numeric = (IsInteger(lt) || lt->kind == TypeKind::Extended) && (IsInteger(rt) || rt->kind == TypeKind::Extended);
  if (numeric && (lt->kind == TypeKind::Extended || rt->kind == TypeKind::Extended)) {
    l = Coerce(l, tExtended_, at);
    r = Coerce(r, tExtended_, at);
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.i = CompareHolds(l.c.r, r.c.r, cmp);
      return ConstantExpr(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::RealCmp, cmp, a, b);
  }
  // Two Chars are left out and compared as ordinals further down, which spares turning them into
  // strings; a Char beside a String is converted.
  bool stringy = (lt->kind == TypeKind::String || lt->kind == TypeKind::Char) &&
                 (rt->kind == TypeKind::String || rt->kind == TypeKind::Char) &&
                 !(lt->kind == TypeKind::Char && rt->kind == TypeKind::Char);
  if (stringy) {
    l = Coerce(l, tString_, at);
    r = Coerce(r, tString_, at);
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.i = CompareHolds(l.c.s, r.c.s, cmp);
      return ConstantExpr(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::StrCmp, cmp, a, b);
  }
  bool ordinal = IsOrdinal(lt) && IsOrdinal(rt) &&
                 ((IsInteger(lt) && IsInteger(rt)) || (lt->kind == rt->kind && lt->kind != TypeKind::Enum) ||
                  (lt->kind == TypeKind::Enum && rt->kind == TypeKind::Enum && lt->enumNames == rt->enumNames));
  if (ordinal) {
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.i = CompareHolds(l.c.i, r.c.i, cmp);
      return ConstantExpr(tBoolean_, v);
    }
    ExprValue e;
    e.kind = ExprValue::Cmp;
    e.type = tBoolean_;
    e.cmp = cmp;
    if (l.kind == ExprValue::Const) {
      // Constant on the left: swap so it can be an immediate.
      std::swap(l, r);
      // Swapping the sides mirrors the relation rather than negating it: 5 < x becomes x > 5,
      // while = and <> stay as they are.
      switch (cmp) {
        case CmpLt: cmp = CmpGt; break;
        case CmpLe: cmp = CmpGe; break;
        case CmpGt: cmp = CmpLt; break;
        case CmpGe: cmp = CmpLe; break;
        default: break;
      }
      e.cmp = cmp;
    }
    if (l.kind == ExprValue::Cmp) ToAnyReg(l);
    e.cmpLeft = ToAnyReg(l);
    // The immediate is a signed 16-bit number, so x = 32767 takes the short form, while x = 32768
    // needs its constant in a register.
    if (r.kind == ExprValue::Const && r.c.i >= -32768 && r.c.i <= 32767) {
      e.imm = true;
      e.immValue = static_cast<int16_t>(r.c.i);
    } else {
      if (r.kind == ExprValue::Cmp) ToAnyReg(r);
      e.cmpRight = ToAnyReg(r);
    }
    return e;
  }
  if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set) {
    if (cmp == CmpLt || cmp == CmpGt) FailAt(at, "Sets cannot be compared with '<' or '>'");
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::SetCmp, cmp, a, b);
  }
  // A routine value is its routine's number alone (0 for nil), so it is
  // compared as an integer: its register may still carry a reference that
  // an earlier value left there, which is no part of it.
  auto routineKind = [](const Type* t) { return t->kind == TypeKind::Procedural || t->kind == TypeKind::Nil; };
  if ((lt->kind == TypeKind::Procedural || rt->kind == TypeKind::Procedural) && routineKind(lt) && routineKind(rt) &&
      (cmp == CmpEq || cmp == CmpNe)) {
    if (l.kind == ExprValue::Routine) ToAnyReg(l);
    if (r.kind == ExprValue::Routine) ToAnyReg(r);
    ExprValue e;
    e.kind = ExprValue::Cmp;
    e.type = tBoolean_;
    e.cmp = cmp;
    e.cmpLeft = ToAnyReg(l);
    e.cmpRight = ToAnyReg(r);
    return e;
  }
  auto referenceKind = [](const Type* t) {
    return t->kind == TypeKind::Class || t->kind == TypeKind::Nil || t->kind == TypeKind::Exception ||
           t->kind == TypeKind::Procedural || t->kind == TypeKind::DynArray;
  };
  // References have no order, so = and <> are the relations accepted, and both sides must be of
  // one kind unless one is nil. The extra operand is 1 for <> and 0 for =.
  if (referenceKind(lt) && referenceKind(rt) && (cmp == CmpEq || cmp == CmpNe) &&
      (lt->kind == rt->kind || lt->kind == TypeKind::Nil || rt->kind == TypeKind::Nil)) {
    if (l.kind == ExprValue::Routine) ToAnyReg(l);
    if (r.kind == ExprValue::Routine) ToAnyReg(r);
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::RefEq, cmp == CmpNe ? 1 : 0, a, b);
  }
  FailAt(at, "Type mismatch: " + TypeText(lt) + " and " + TypeText(rt) + " cannot be compared");
}
// Compiles an operator on two operands that are already parsed, choosing by their types: strings,
// sets, Booleans, reals, then integers. In each family two constants are folded, and otherwise one
// instruction combines the operands. Pending comparisons are turned into register values first,
// and the position is moved to the operator so that the instruction is recorded there.
ExprValue Compiler::Binary(Tok op, ExprValue l, ExprValue r, const Token& at) {
  const Type* lt = l.type;
  const Type* rt = r.type;
  if (!lt || !rt || lt->kind == TypeKind::Void || rt->kind == TypeKind::Void) FailAt(at, "Expression has no value");
  if (l.kind == ExprValue::Cmp) ToAnyReg(l);
  if (r.kind == ExprValue::Cmp) ToAnyReg(r);
  posLine_ = at.line;
  posColumn_ = at.column;
  // Must run after both operands are in registers, since it chooses by their temporary marks and
  // then lowers top to just above its choice. With operands in temporaries 4 and 5 the result goes
  // to 4, and 5 is free again.
  auto dest = [&]() {
    int d = l.kind == ExprValue::Reg && l.temp ? l.reg : (r.kind == ExprValue::Reg && r.temp ? r.reg : -1);
    if (d < 0) return Temp();
    fn_->top = d + 1;
    return d;
  };
  auto mismatch = [&]() -> ExprValue {
    FailAt(at, "Type mismatch: " + TypeText(lt) + " and " + TypeText(rt) + " cannot be combined with this operator");
  };
  bool lString = lt->kind == TypeKind::String || lt->kind == TypeKind::Char;
  bool rString = rt->kind == TypeKind::String || rt->kind == TypeKind::Char;
  // Strings.
  if (op == Tok::Plus && lString && rString) {
    l = Coerce(l, tString_, at);
    r = Coerce(r, tString_, at);
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.s = l.c.s + r.c.s;
      return ConstantExpr(tString_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(Op::Concat, d, a, b);
    return RegisterExpr(tString_, d, true);
  }
  // Sets.
  if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set &&
      (op == Tok::Plus || op == Tok::Minus || op == Tok::Star)) {
    // The empty set has no element type of interest, so the result takes the other side's type: []
    // + S has the type of S.
    const Type* type = lt == tEmptySet_ ? rt : lt;
    if (!Assignable(rt, lt)) mismatch();
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.set = op == Tok::Plus ? (l.c.set | r.c.set) : op == Tok::Minus ? (l.c.set & ~r.c.set) : (l.c.set & r.c.set);
      return ConstantExpr(type, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Plus ? Op::SetUnion : op == Tok::Minus ? Op::SetDiff : Op::SetIntersect, d, a, b);
    return RegisterExpr(type, d, true);
  }
  // Booleans.
  if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean &&
      (op == Tok::Xor || op == Tok::And || op == Tok::Or)) {
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      v.i = op == Tok::Xor ? (l.c.i ^ r.c.i) : op == Tok::And ? (l.c.i & r.c.i) : (l.c.i | r.c.i);
      return ConstantExpr(tBoolean_, v);
    }
    // Both operands have been evaluated by now, so this form does not skip the right one when the
    // left already decides.
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Xor ? Op::Xor : op == Tok::And ? Op::And : Op::Or, d, a, b);
    return RegisterExpr(tBoolean_, d, true);
  }
  bool lNum = IsInteger(lt) || lt->kind == TypeKind::Extended;
  bool rNum = IsInteger(rt) || rt->kind == TypeKind::Extended;
  if (!lNum || !rNum) mismatch();
  // The '/' operator is real even between integers, so 5 / 2 folds to 2.5. Operators such as div
  // and mod are refused below once an Extended is involved.
  bool real = lt->kind == TypeKind::Extended || rt->kind == TypeKind::Extended || op == Tok::Slash;
  if (real) {
    if (op != Tok::Plus && op != Tok::Minus && op != Tok::Star && op != Tok::Slash) mismatch();
    l = Coerce(l, tExtended_, at);
    r = Coerce(r, tExtended_, at);
    if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
      ConstantValue v;
      if (op == Tok::Slash && r.c.r == 0) FailAt(at, "Division by zero");
      v.r = op == Tok::Plus ? l.c.r + r.c.r : op == Tok::Minus ? l.c.r - r.c.r : op == Tok::Star ? l.c.r * r.c.r : l.c.r / r.c.r;
      return ConstantExpr(tExtended_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Plus ? Op::RealAdd : op == Tok::Minus ? Op::RealSub : op == Tok::Star ? Op::RealMul : Op::RealDiv, d, a, b);
    return RegisterExpr(tExtended_, d, true);
  }
  // Integers.
  const Type* type;
  // Integer with Cardinal is computed in Int64, since neither 32-bit type covers the range of
  // both. Two operands narrower than 32 bits are computed as Integer, so Byte values 200 and 200
  // add up to 400.
  if (lt->kind == TypeKind::Int64 || rt->kind == TypeKind::Int64)
    type = tInt64_;
  else if (lt->kind == TypeKind::Cardinal || rt->kind == TypeKind::Cardinal)
    type = IsUnsigned(lt) && IsUnsigned(rt) ? tCardinal_ : tInt64_;
  else
    type = tInteger_;
  // A shift takes its type from the left operand, so the type of the count does not widen the
  // result.
  if (op == Tok::Shl || op == Tok::Shr) type = lt->kind == TypeKind::Int64 ? tInt64_ : lt->kind == TypeKind::Cardinal ? tCardinal_ : tInteger_;
  Norm norm = NormOf(type);
  if (l.kind == ExprValue::Const && r.kind == ExprValue::Const) {
    // Addition, subtraction and multiplication are folded on unsigned copies, because unsigned
    // overflow wraps in C++ while signed overflow is undefined; Normalize then fits the result to
    // its type.
    uint64_t a = static_cast<uint64_t>(l.c.i), b = static_cast<uint64_t>(r.c.i);
    int64_t v = 0;
    switch (op) {
      case Tok::Plus: v = static_cast<int64_t>(a + b); break;
      case Tok::Minus: v = static_cast<int64_t>(a - b); break;
      case Tok::Star: v = static_cast<int64_t>(a * b); break;
      case Tok::Div:
      case Tok::Mod:
        if (r.c.i == 0) FailAt(at, "Division by zero");
        // The lowest Int64 divided by -1 overflows in C++, so the quotient is formed by unsigned
        // negation, and the remainder of a division by -1 is 0.
        if (r.c.i == -1)
          v = op == Tok::Div ? static_cast<int64_t>(0 - a) : 0;
        else
          v = op == Tok::Div ? l.c.i / r.c.i : l.c.i % r.c.i;
        break;
      case Tok::And: v = static_cast<int64_t>(a & b); break;
      case Tok::Or: v = static_cast<int64_t>(a | b); break;
      case Tok::Xor: v = static_cast<int64_t>(a ^ b); break;
      case Tok::Shl: v = static_cast<int64_t>(a << (b & 63)); break;
      case Tok::Shr:
        // A 32-bit value is cut to 32 bits before the shift, or the sign bits above would move
        // down into it: -1 shr 4 gives 268435455 for an Integer.
        v = static_cast<int64_t>((norm == NormInt32 || norm == NormUInt32 ? static_cast<uint32_t>(a) : a) >> (b & 63));
        break;
      default: mismatch();
    }
    ConstantValue c;
    c.i = Normalize(v, norm);
    return ConstantExpr(type, c);
  }
  if ((op == Tok::Plus || op == Tok::Minus) && r.kind == ExprValue::Const) {
    // Subtracting a small constant becomes adding its negative, so x - 5 adds -5. The range is
    // tested after the negation: x - 32768 fits as -32768, whereas x + 32768 does not.
    int64_t imm = op == Tok::Plus ? r.c.i : -r.c.i;
    if (imm >= -32768 && imm <= 32767) {
      int a = ToAnyReg(l);
      int d = l.kind == ExprValue::Reg && l.temp ? l.reg : Temp();
      fn_->top = d + 1;
      Emit(Op::AddImm, d, a, static_cast<uint16_t>(static_cast<int16_t>(imm)), norm);
      return RegisterExpr(type, d, true);
    }
  }
  // A sum may swap its operands, so a constant on the left can be the immediate too. 5 - x cannot
  // be turned round like this and takes the general path below.
  if (op == Tok::Plus && l.kind == ExprValue::Const && l.c.i >= -32768 && l.c.i <= 32767) {
    int b = ToAnyReg(r);
    int d = r.kind == ExprValue::Reg && r.temp ? r.reg : Temp();
    fn_->top = d + 1;
    Emit(Op::AddImm, d, b, static_cast<uint16_t>(static_cast<int16_t>(l.c.i)), norm);
    return RegisterExpr(type, d, true);
  }
  if ((op == Tok::Div || op == Tok::Mod) && r.kind == ExprValue::Const && r.c.i == 0) FailAt(at, "Division by zero");
  int a = ToAnyReg(l);
  int b = ToAnyReg(r);
  int d = dest();
  Op code;
  switch (op) {
    // Addition and subtraction have a variant of their own for Integer results. The general form
    // relies on norm, passed with the instruction, for the result's type.
    case Tok::Plus: code = norm == NormInt32 ? Op::AddI32 : Op::Add; break;
    case Tok::Minus: code = norm == NormInt32 ? Op::SubI32 : Op::Sub; break;
    case Tok::Star: code = Op::Mul; break;
    case Tok::Div: code = Op::Div; break;
    case Tok::Mod: code = Op::Mod; break;
    case Tok::And: code = Op::And; break;
    case Tok::Or: code = Op::Or; break;
    case Tok::Xor: code = Op::Xor; break;
    case Tok::Shl: code = Op::Shl; break;
    case Tok::Shr: code = Op::Shr; break;
    default: code = Op::Nop; mismatch();
  }
  Emit(code, d, a, b, norm);
  return RegisterExpr(type, d, true);
}
