// The compiler's expressions, designators and calls: constants are folded,
// integer comparisons stay pending until they become a value or a jump, and
// a temporary register is reused by the operation that consumes it.
#include <cmath>

#include "setup/script/language/parser.h"

namespace {

uint8_t Invert(uint8_t cmp) {
  switch (cmp) {
    case CmpEq: return CmpNe;
    case CmpNe: return CmpEq;
    case CmpLt: return CmpGe;
    case CmpLe: return CmpGt;
    case CmpGt: return CmpLe;
    default: return CmpLt;
  }
}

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

bool IsUnsigned(const Type* t) { return t->kind == TK::Cardinal || t->kind == TK::Byte || t->kind == TK::Word; }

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

Ex Compiler::ConstEx(const Type* type, ConstVal v) {
  Ex e;
  e.kind = Ex::Const;
  e.type = type;
  e.c = std::move(v);
  return e;
}

Ex Compiler::RegEx(const Type* type, int reg, bool temp) {
  Ex e;
  e.kind = Ex::Reg;
  e.type = type;
  e.reg = reg;
  e.temp = temp;
  return e;
}

void Compiler::ToReg(Ex& e, int reg) {
  switch (e.kind) {
    case Ex::Reg:
      if (e.reg != reg) Emit(Op::Move, reg, e.reg);
      break;
    case Ex::Const: {
      const Type* t = e.type;
      if (t->kind == TK::Extended) {
        Constant k;
        k.kind = Constant::Real;
        k.r = e.c.r;
        Emit(Op::LoadConst, reg, ConstIndex(k));
      } else if (t->kind == TK::String) {
        if (e.c.s.empty())
          Emit(Op::LoadNil, reg);
        else
          Emit(Op::LoadConst, reg, StringConst(e.c.s));
      } else if (t->kind == TK::Set) {
        if (e.c.set.none()) {
          Emit(Op::LoadNil, reg);
        } else {
          Constant k;
          k.kind = Constant::Set;
          k.s.assign(32, '\0');
          for (size_t i = 0; i < 256; ++i)
            if (e.c.set.test(i)) k.s[i / 8] = static_cast<char>(static_cast<uint8_t>(k.s[i / 8]) | (1u << (i % 8)));
          Emit(Op::LoadConst, reg, ConstIndex(k));
        }
      } else if (t->kind == TK::Nil) {
        Emit(Op::LoadNil, reg);
      } else if (e.c.i >= INT32_MIN && e.c.i <= INT32_MAX) {
        Emit(Op::LoadNil, reg);
        Proc().code.back().op = static_cast<uint8_t>(Op::LoadInt);
        Proc().code.back().setBc(static_cast<uint32_t>(static_cast<int32_t>(e.c.i)));
      } else {
        Constant k;
        k.kind = Constant::Int;
        k.i = e.c.i;
        Emit(Op::LoadConst, reg, ConstIndex(k));
      }
      break;
    }
    case Ex::Cmp:
      if (e.imm) {
        int t = Temp();
        int at = Emit(Op::LoadInt, t);
        Proc().code[static_cast<size_t>(at)].setBc(static_cast<uint32_t>(static_cast<int32_t>(e.immValue)));
        Emit(Op::IntCmp, reg, e.ra, t, e.cmp);
      } else {
        Emit(Op::IntCmp, reg, e.ra, e.rb, e.cmp);
      }
      break;
    case Ex::Routine: {
      int at = Emit(Op::LoadInt, reg);
      Proc().code[static_cast<size_t>(at)].setBc(static_cast<uint32_t>(e.proc + 1));
      break;
    }
    case Ex::None:
      Fail("Expression has no value");
  }
  bool temp = e.kind == Ex::Reg ? (e.reg == reg && e.temp) : true;
  e = RegEx(e.type, reg, temp);
}

int Compiler::ToAnyReg(Ex& e) {
  if (e.kind == Ex::Reg) return e.reg;
  if (e.kind == Ex::None) Fail("Expression has no value");
  int t = Temp();
  ToReg(e, t);
  e.temp = true;
  return t;
}

int Compiler::ToTemp(Ex& e) {
  if (e.kind == Ex::Reg && e.temp) return e.reg;
  int t = Temp();
  ToReg(e, t);
  e.temp = true;
  return t;
}

void Compiler::Retarget(Ex& e, int reg) {
  Procedure& p = Proc();
  if (e.kind == Ex::Reg && e.temp && e.reg != reg && !p.code.empty() && fn_->lastLabel < static_cast<int>(p.code.size())) {
    Instr& last = p.code.back();
    if (last.a == e.reg && PureDestination(static_cast<Op>(last.op)) &&
        !(static_cast<Op>(last.op) == Op::Move && last.b == reg)) {
      last.a = static_cast<uint16_t>(reg);
      e = RegEx(e.type, reg, false);
      return;
    }
  }
  ToReg(e, reg);
}

int Compiler::CondJump(Ex e, bool jumpIfTrue) {
  if (e.kind == Ex::Const) {
    if ((e.c.i != 0) == jumpIfTrue) return EmitJump(Op::Jump);
    return -1;
  }
  if (e.kind == Ex::Cmp) {
    uint8_t cmp = jumpIfTrue ? e.cmp : Invert(e.cmp);
    if (e.imm) return Emit(Op::JumpIntCmpImm, e.ra, static_cast<uint16_t>(e.immValue), 0, cmp);
    return Emit(Op::JumpIntCmp, e.ra, e.rb, 0, cmp);
  }
  int r = ToAnyReg(e);
  return EmitJump(jumpIfTrue ? Op::JumpIf : Op::JumpIfNot, r);
}

bool Compiler::Assignable(const Type* from, const Type* to) const {
  if (from == to) return true;
  if (IsInteger(from) && IsInteger(to)) return true;
  if (IsInteger(from) && to->kind == TK::Extended) return true;
  if (from->kind == TK::Char && to->kind == TK::String) return true;
  if (from->kind == TK::Nil &&
      (to->kind == TK::Class || to->kind == TK::Exception || to->kind == TK::Procedural || to->kind == TK::DynArray))
    return true;
  if (from->kind == TK::Class && to->kind == TK::Class) return from->cls->InheritsFrom(*to->cls);
  if (from->kind == to->kind) {
    switch (from->kind) {
      case TK::Boolean: case TK::Char: case TK::String: case TK::Extended: case TK::Exception: case TK::ConstArray:
        return true;
      case TK::Set:
        return from == tEmptySet_ || to == tEmptySet_ || from->elem == to->elem ||
               (from->elem->kind == to->elem->kind && from->elem->kind != TK::Enum) ||
               (IsInteger(from->elem) && IsInteger(to->elem));
      case TK::DynArray:
        return Assignable(from->elem, to->elem) && (from->elem == to->elem || from->elem->kind == to->elem->kind) &&
               !IsAggregate(from->elem);
      case TK::Procedural:
        return SameSignature(from->sig, to->sig);
      default:
        return false;
    }
  }
  return false;
}

Ex Compiler::Coerce(Ex e, const Type* to, const Token& at, const char* what) {
  const Type* from = e.type;
  auto mismatch = [&] {
    std::string m = "Type mismatch";
    if (what) m += std::string(" in ") + what;
    FailAt(at, m + ": " + TypeText(to) + " expected but " + TypeText(from) + " found");
  };
  if (e.kind == Ex::None || !from || from->kind == TK::Void) FailAt(at, "Expression has no value");
  if (from == to) return e;
  if (e.kind == Ex::Routine) {
    if (to->kind != TK::Procedural) mismatch();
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
    if (e.kind == Ex::Const) {
      int64_t v = e.c.i;
      bool fits = (v >= OrdLow(to) && v <= OrdHigh(to));
      // 32-bit constants written in hex (or above MaxInt) wrap, as the
      // registry root keys do.
      if (!fits && (to->kind == TK::Integer || to->kind == TK::Cardinal) && v >= INT32_MIN && v <= UINT32_MAX) fits = true;
      if (!fits) FailAt(at, "Constant expression violates subrange bounds");
      e.c.i = Normalize(v, NormOf(to));
      e.type = to;
      return e;
    }
    bool widening = OrdLow(from) >= OrdLow(to) && OrdHigh(from) <= OrdHigh(to);
    if (widening) {
      if (e.kind == Ex::Cmp) ToAnyReg(e);
      e.type = to;
      return e;
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::Norm, t, r, 0, NormOf(to));
    return RegEx(to, t, true);
  }
  if (IsInteger(from) && to->kind == TK::Extended) {
    if (e.kind == Ex::Const) {
      ConstVal v;
      v.r = static_cast<double>(e.c.i);
      return ConstEx(to, v);
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::IntToReal, t, r);
    return RegEx(to, t, true);
  }
  if (from->kind == TK::Char && to->kind == TK::String) {
    if (e.kind == Ex::Const) {
      ConstVal v;
      v.s = std::string(1, static_cast<char>(e.c.i));
      return ConstEx(to, v);
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::CharToStr, t, r);
    return RegEx(to, t, true);
  }
  if (from->kind == TK::String && to->kind == TK::Char && e.kind == Ex::Const && e.c.s.size() == 1) {
    ConstVal v;
    v.i = static_cast<unsigned char>(e.c.s[0]);
    return ConstEx(to, v);
  }
  if (from->kind == TK::Enum && to->kind == TK::Enum && from->enumNames == to->enumNames) {
    // Library and script may both spell out the same enumeration.
    e.type = to;
    return e;
  }
  if (!Assignable(from, to)) mismatch();
  if (e.kind == Ex::Cmp) ToAnyReg(e);
  e.type = to;
  return e;
}

// --- expressions ---

Ex Compiler::ParseExpr() {
  DepthGuard guard(*this);
  Ex l = ParseSimple();
  for (;;) {
    Tok op = cur_.kind;
    if (op != Tok::Equal && op != Tok::NotEqual && op != Tok::Less && op != Tok::LessEqual && op != Tok::Greater &&
        op != Tok::GreaterEqual && op != Tok::In && op != Tok::Is)
      return l;
    Token at = cur_;
    Next();
    if (op == Tok::Is) {
      Token cat = cur_;
      std::string name = ExpectIdent();
      Symbol* s = Lookup(UpperName(name));
      if (!s || s->kind != Symbol::TypeName || s->type->kind != TK::Class) FailAt(cat, "Class type expected");
      if (l.type->kind != TK::Class) FailAt(at, "Object expected before 'is'");
      int r = ToAnyReg(l);
      int t = l.temp ? r : Temp();
      Emit(Op::IsClass, t, r, ClassIndex(s->type->cls));
      l = RegEx(tBoolean_, t, true);
      continue;
    }
    Ex r = ParseSimple();
    l = Compare(op, l, r, at);
  }
}

Ex Compiler::Compare(Tok op, Ex l, Ex r, const Token& at) {
  const Type* lt = l.type;
  const Type* rt = r.type;
  if (!lt || !rt || lt->kind == TK::Void || rt->kind == TK::Void) FailAt(at, "Expression has no value");
  auto result = [&](Op code, int x, int a, int b) {
    int dest = l.kind == Ex::Reg && l.temp ? l.reg : (r.kind == Ex::Reg && r.temp ? r.reg : Temp());
    Emit(code, dest, a, b, x);
    fn_->top = dest + 1;
    return RegEx(tBoolean_, dest, true);
  };
  if (op == Tok::In) {
    if (rt->kind != TK::Set || !IsOrdinal(lt)) FailAt(at, "Type mismatch in 'in'");
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.i = l.c.i >= 0 && l.c.i <= 255 && r.c.set.test(static_cast<size_t>(l.c.i));
      return ConstEx(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::SetIn, 0, a, b);
  }
  uint8_t cmp = CmpOf(op);
  bool numeric = (IsInteger(lt) || lt->kind == TK::Extended) && (IsInteger(rt) || rt->kind == TK::Extended);
  if (numeric && (lt->kind == TK::Extended || rt->kind == TK::Extended)) {
    l = Coerce(l, tExtended_, at);
    r = Coerce(r, tExtended_, at);
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.i = CompareHolds(l.c.r, r.c.r, cmp);
      return ConstEx(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::RealCmp, cmp, a, b);
  }
  bool stringy = (lt->kind == TK::String || lt->kind == TK::Char) && (rt->kind == TK::String || rt->kind == TK::Char) &&
                 !(lt->kind == TK::Char && rt->kind == TK::Char);
  if (stringy) {
    l = Coerce(l, tString_, at);
    r = Coerce(r, tString_, at);
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.i = CompareHolds(l.c.s, r.c.s, cmp);
      return ConstEx(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::StrCmp, cmp, a, b);
  }
  bool ordinal = IsOrdinal(lt) && IsOrdinal(rt) &&
                 ((IsInteger(lt) && IsInteger(rt)) || (lt->kind == rt->kind && lt->kind != TK::Enum) ||
                  (lt->kind == TK::Enum && rt->kind == TK::Enum && lt->enumNames == rt->enumNames));
  if (ordinal) {
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.i = CompareHolds(l.c.i, r.c.i, cmp);
      return ConstEx(tBoolean_, v);
    }
    Ex e;
    e.kind = Ex::Cmp;
    e.type = tBoolean_;
    e.cmp = cmp;
    if (l.kind == Ex::Const) {
      // Constant on the left: swap so it can be an immediate.
      std::swap(l, r);
      switch (cmp) {
        case CmpLt: cmp = CmpGt; break;
        case CmpLe: cmp = CmpGe; break;
        case CmpGt: cmp = CmpLt; break;
        case CmpGe: cmp = CmpLe; break;
        default: break;
      }
      e.cmp = cmp;
    }
    if (l.kind == Ex::Cmp) ToAnyReg(l);
    e.ra = ToAnyReg(l);
    if (r.kind == Ex::Const && r.c.i >= -32768 && r.c.i <= 32767) {
      e.imm = true;
      e.immValue = static_cast<int16_t>(r.c.i);
    } else {
      if (r.kind == Ex::Cmp) ToAnyReg(r);
      e.rb = ToAnyReg(r);
    }
    return e;
  }
  if (lt->kind == TK::Set && rt->kind == TK::Set) {
    if (cmp == CmpLt || cmp == CmpGt) FailAt(at, "Sets cannot be compared with '<' or '>'");
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::SetCmp, cmp, a, b);
  }
  // A routine value is its routine's number alone (0 for nil), so it is
  // compared as an integer: its register may still carry a reference that
  // an earlier value left there, which is no part of it.
  auto routineKind = [](const Type* t) { return t->kind == TK::Procedural || t->kind == TK::Nil; };
  if ((lt->kind == TK::Procedural || rt->kind == TK::Procedural) && routineKind(lt) && routineKind(rt) &&
      (cmp == CmpEq || cmp == CmpNe)) {
    if (l.kind == Ex::Routine) ToAnyReg(l);
    if (r.kind == Ex::Routine) ToAnyReg(r);
    Ex e;
    e.kind = Ex::Cmp;
    e.type = tBoolean_;
    e.cmp = cmp;
    e.ra = ToAnyReg(l);
    e.rb = ToAnyReg(r);
    return e;
  }
  auto referenceKind = [](const Type* t) {
    return t->kind == TK::Class || t->kind == TK::Nil || t->kind == TK::Exception || t->kind == TK::Procedural ||
           t->kind == TK::DynArray;
  };
  if (referenceKind(lt) && referenceKind(rt) && (cmp == CmpEq || cmp == CmpNe) &&
      (lt->kind == rt->kind || lt->kind == TK::Nil || rt->kind == TK::Nil)) {
    if (l.kind == Ex::Routine) ToAnyReg(l);
    if (r.kind == Ex::Routine) ToAnyReg(r);
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    return result(Op::RefEq, cmp == CmpNe ? 1 : 0, a, b);
  }
  FailAt(at, "Type mismatch: " + TypeText(lt) + " and " + TypeText(rt) + " cannot be compared");
}

// "or" (decidedOn true) and "and" (false) on Booleans: the right operand runs
// only when the left one has not decided the result. A constant left operand
// that decides it drops the right operand's code again.
Ex Compiler::ShortCircuit(Ex l, bool decidedOn, Ex (Compiler::*operand)(), const Token& at) {
  if (l.kind == Ex::Const) {
    size_t size = Proc().code.size();
    int mark = fn_->top;
    Ex r = Coerce((this->*operand)(), tBoolean_, at);
    if ((l.c.i != 0) == decidedOn) {
      Proc().code.resize(size);
      if (options_.debugInfo) {
        Proc().lines.resize(size);
        Proc().columns.resize(size);
      }
      fn_->top = mark;
      return l;
    }
    return r;
  }
  int t = ToTemp(l);
  int j = CondJump(RegEx(tBoolean_, t, true), decidedOn);
  Ex r = Coerce((this->*operand)(), tBoolean_, at);
  ToReg(r, t);
  PatchHere(j);
  fn_->top = t + 1;
  return RegEx(tBoolean_, t, true);
}

Ex Compiler::ParseSimple() {
  Ex l = ParseTerm();
  for (;;) {
    Tok op = cur_.kind;
    if (op != Tok::Plus && op != Tok::Minus && op != Tok::Or && op != Tok::Xor) return l;
    Token at = cur_;
    Next();
    if (op == Tok::Or && l.type && l.type->kind == TK::Boolean) {
      l = ShortCircuit(l, true, &Compiler::ParseTerm, at);
      continue;
    }
    if (op == Tok::Plus && l.type && (l.type->kind == TK::String || l.type->kind == TK::Char) && l.kind != Ex::Const) {
      l = ConcatChain(l, at);
      continue;
    }
    Ex r = ParseTerm();
    l = Binary(op, l, r, at);
  }
}

// a + b + c + ...: every part is evaluated into consecutive registers first,
// then one instruction joins them, appending in place when the result goes
// back into the first part's variable.
Ex Compiler::ConcatChain(Ex first, const Token& at) {
  Ex head = Coerce(first, tString_, at);
  int headReg = ToAnyReg(head);
  int base = fn_->top;
  int count = 0;
  for (;;) {
    Token pat = cur_;
    fn_->top = base + count;
    Ex part = ParseTerm();
    if (part.type->kind != TK::String && part.type->kind != TK::Char) {
      if (count == 0) return Binary(Tok::Plus, head, part, at);
      FailAt(pat, "Type mismatch: String expected but " + TypeText(part.type) + " found");
    }
    part = Coerce(part, tString_, pat);
    fn_->top = base + count;
    int slot = Temp();
    ToReg(part, slot);
    fn_->top = slot + 1;
    ++count;
    if (cur_.kind != Tok::Plus || count == 255) break;
    Next();
  }
  posLine_ = at.line;
  posColumn_ = at.column;
  int dest = head.kind == Ex::Reg && head.temp ? headReg : base;
  Emit(Op::ConcatList, dest, headReg, base, count);
  fn_->top = dest + 1;
  return RegEx(tString_, dest, true);
}

Ex Compiler::ParseTerm() {
  Ex l = ParseFactor();
  for (;;) {
    Tok op = cur_.kind;
    if (op != Tok::Star && op != Tok::Slash && op != Tok::Div && op != Tok::Mod && op != Tok::And && op != Tok::Shl &&
        op != Tok::Shr && op != Tok::As)
      return l;
    Token at = cur_;
    Next();
    if (op == Tok::As) {
      Token cat = cur_;
      std::string name = ExpectIdent();
      Symbol* s = Lookup(UpperName(name));
      if (!s || s->kind != Symbol::TypeName || s->type->kind != TK::Class) FailAt(cat, "Class type expected");
      if (l.type->kind != TK::Class && l.type->kind != TK::Nil) FailAt(at, "Object expected before 'as'");
      int r = ToAnyReg(l);
      int t = l.temp ? r : Temp();
      Emit(Op::CastClass, t, r, ClassIndex(s->type->cls));
      l = RegEx(s->type, t, true);
      continue;
    }
    if (op == Tok::And && l.type && l.type->kind == TK::Boolean) {
      l = ShortCircuit(l, false, &Compiler::ParseFactor, at);
      continue;
    }
    Ex r = ParseFactor();
    l = Binary(op, l, r, at);
  }
}

Ex Compiler::Binary(Tok op, Ex l, Ex r, const Token& at) {
  const Type* lt = l.type;
  const Type* rt = r.type;
  if (!lt || !rt || lt->kind == TK::Void || rt->kind == TK::Void) FailAt(at, "Expression has no value");
  if (l.kind == Ex::Cmp) ToAnyReg(l);
  if (r.kind == Ex::Cmp) ToAnyReg(r);
  posLine_ = at.line;
  posColumn_ = at.column;
  auto dest = [&]() {
    int d = l.kind == Ex::Reg && l.temp ? l.reg : (r.kind == Ex::Reg && r.temp ? r.reg : -1);
    if (d < 0) return Temp();
    fn_->top = d + 1;
    return d;
  };
  auto mismatch = [&]() -> Ex {
    FailAt(at, "Type mismatch: " + TypeText(lt) + " and " + TypeText(rt) + " cannot be combined with this operator");
  };
  bool lString = lt->kind == TK::String || lt->kind == TK::Char;
  bool rString = rt->kind == TK::String || rt->kind == TK::Char;
  // Strings.
  if (op == Tok::Plus && lString && rString) {
    l = Coerce(l, tString_, at);
    r = Coerce(r, tString_, at);
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.s = l.c.s + r.c.s;
      return ConstEx(tString_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(Op::Concat, d, a, b);
    return RegEx(tString_, d, true);
  }
  // Sets.
  if (lt->kind == TK::Set && rt->kind == TK::Set && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star)) {
    const Type* type = lt == tEmptySet_ ? rt : lt;
    if (!Assignable(rt, lt)) mismatch();
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.set = op == Tok::Plus ? (l.c.set | r.c.set) : op == Tok::Minus ? (l.c.set & ~r.c.set) : (l.c.set & r.c.set);
      return ConstEx(type, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Plus ? Op::SetUnion : op == Tok::Minus ? Op::SetDiff : Op::SetIntersect, d, a, b);
    return RegEx(type, d, true);
  }
  // Booleans.
  if (lt->kind == TK::Boolean && rt->kind == TK::Boolean && (op == Tok::Xor || op == Tok::And || op == Tok::Or)) {
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      v.i = op == Tok::Xor ? (l.c.i ^ r.c.i) : op == Tok::And ? (l.c.i & r.c.i) : (l.c.i | r.c.i);
      return ConstEx(tBoolean_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Xor ? Op::Xor : op == Tok::And ? Op::And : Op::Or, d, a, b);
    return RegEx(tBoolean_, d, true);
  }
  bool lNum = IsInteger(lt) || lt->kind == TK::Extended;
  bool rNum = IsInteger(rt) || rt->kind == TK::Extended;
  if (!lNum || !rNum) mismatch();
  bool real = lt->kind == TK::Extended || rt->kind == TK::Extended || op == Tok::Slash;
  if (real) {
    if (op != Tok::Plus && op != Tok::Minus && op != Tok::Star && op != Tok::Slash) mismatch();
    l = Coerce(l, tExtended_, at);
    r = Coerce(r, tExtended_, at);
    if (l.kind == Ex::Const && r.kind == Ex::Const) {
      ConstVal v;
      if (op == Tok::Slash && r.c.r == 0) FailAt(at, "Division by zero");
      v.r = op == Tok::Plus ? l.c.r + r.c.r : op == Tok::Minus ? l.c.r - r.c.r : op == Tok::Star ? l.c.r * r.c.r : l.c.r / r.c.r;
      return ConstEx(tExtended_, v);
    }
    int a = ToAnyReg(l);
    int b = ToAnyReg(r);
    int d = dest();
    Emit(op == Tok::Plus ? Op::RealAdd : op == Tok::Minus ? Op::RealSub : op == Tok::Star ? Op::RealMul : Op::RealDiv, d, a, b);
    return RegEx(tExtended_, d, true);
  }
  // Integers.
  const Type* type;
  if (lt->kind == TK::Int64 || rt->kind == TK::Int64)
    type = tInt64_;
  else if (lt->kind == TK::Cardinal || rt->kind == TK::Cardinal)
    type = IsUnsigned(lt) && IsUnsigned(rt) ? tCardinal_ : tInt64_;
  else
    type = tInteger_;
  if (op == Tok::Shl || op == Tok::Shr) type = lt->kind == TK::Int64 ? tInt64_ : lt->kind == TK::Cardinal ? tCardinal_ : tInteger_;
  Norm norm = NormOf(type);
  if (l.kind == Ex::Const && r.kind == Ex::Const) {
    uint64_t a = static_cast<uint64_t>(l.c.i), b = static_cast<uint64_t>(r.c.i);
    int64_t v = 0;
    switch (op) {
      case Tok::Plus: v = static_cast<int64_t>(a + b); break;
      case Tok::Minus: v = static_cast<int64_t>(a - b); break;
      case Tok::Star: v = static_cast<int64_t>(a * b); break;
      case Tok::Div:
      case Tok::Mod:
        if (r.c.i == 0) FailAt(at, "Division by zero");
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
        v = static_cast<int64_t>((norm == NormInt32 || norm == NormUInt32 ? static_cast<uint32_t>(a) : a) >> (b & 63));
        break;
      default: mismatch();
    }
    ConstVal c;
    c.i = Normalize(v, norm);
    return ConstEx(type, c);
  }
  if ((op == Tok::Plus || op == Tok::Minus) && r.kind == Ex::Const) {
    int64_t imm = op == Tok::Plus ? r.c.i : -r.c.i;
    if (imm >= -32768 && imm <= 32767) {
      int a = ToAnyReg(l);
      int d = l.kind == Ex::Reg && l.temp ? l.reg : Temp();
      fn_->top = d + 1;
      Emit(Op::AddImm, d, a, static_cast<uint16_t>(static_cast<int16_t>(imm)), norm);
      return RegEx(type, d, true);
    }
  }
  if (op == Tok::Plus && l.kind == Ex::Const && l.c.i >= -32768 && l.c.i <= 32767) {
    int b = ToAnyReg(r);
    int d = r.kind == Ex::Reg && r.temp ? r.reg : Temp();
    fn_->top = d + 1;
    Emit(Op::AddImm, d, b, static_cast<uint16_t>(static_cast<int16_t>(l.c.i)), norm);
    return RegEx(type, d, true);
  }
  if ((op == Tok::Div || op == Tok::Mod) && r.kind == Ex::Const && r.c.i == 0) FailAt(at, "Division by zero");
  int a = ToAnyReg(l);
  int b = ToAnyReg(r);
  int d = dest();
  Op code;
  switch (op) {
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
  return RegEx(type, d, true);
}

Ex Compiler::SetConstructor(const Type* want) {
  Token at = cur_;
  Expect(Tok::LBracket);
  const Type* elem = want ? want->elem : nullptr;
  ConstVal constant;
  struct Item {
    Ex lo, hi;
    bool range;
  };
  std::vector<Item> dynamic;
  if (cur_.kind != Tok::RBracket) {
    for (;;) {
      Token iat = cur_;
      Ex lo = ParseExpr();
      if (!IsOrdinal(lo.type)) FailAt(iat, "Ordinal expression expected in a set");
      if (lo.type->kind == TK::String) FailAt(iat, "Ordinal expression expected in a set");
      if (!elem) elem = lo.type;
      lo = Coerce(lo, IsInteger(elem) && IsInteger(lo.type) ? lo.type : elem, iat, "set element");
      Item item{lo, {}, false};
      if (Accept(Tok::DotDot)) {
        item.hi = Coerce(ParseExpr(), item.lo.type, iat, "set element");
        item.range = true;
      }
      bool isConst = item.lo.kind == Ex::Const && (!item.range || item.hi.kind == Ex::Const);
      if (isConst) {
        int64_t lo64 = item.lo.c.i, hi64 = item.range ? item.hi.c.i : item.lo.c.i;
        if (lo64 < 0 || hi64 > 255) FailAt(iat, "Set element out of range");
        for (int64_t v = lo64; v <= hi64; ++v) constant.set.set(static_cast<size_t>(v));
      } else {
        if (item.lo.kind != Ex::Const) ToTemp(item.lo);
        if (item.range && item.hi.kind != Ex::Const) ToTemp(item.hi);
        dynamic.push_back(item);
      }
      if (!Accept(Tok::Comma)) break;
    }
  }
  Expect(Tok::RBracket);
  const Type* type = tEmptySet_;
  if (elem) {
    if (IsInteger(elem)) elem = tByte_;
    if (want && want->elem) {
      type = want;
    } else {
      Type t;
      t.kind = TK::Set;
      t.elem = elem;
      type = NewType(t);
    }
  }
  if (dynamic.empty()) return ConstEx(type, constant);
  Ex base = ConstEx(type, constant);
  int d = ToTemp(base);
  for (Item& item : dynamic) {
    int lo = ToAnyReg(item.lo);
    if (item.range) {
      int hi = ToAnyReg(item.hi);
      Emit(Op::SetRange, d, lo, hi);
    } else {
      Emit(Op::SetInclude, d, d, lo);
    }
  }
  (void)at;
  return RegEx(type, d, true);
}

Ex Compiler::ParseFactor() {
  DepthGuard guard(*this);
  Token at = cur_;
  switch (cur_.kind) {
    case Tok::Int: {
      ConstVal v;
      if (cur_.intValue > static_cast<uint64_t>(INT64_MAX)) Fail("Number too large");
      v.i = static_cast<int64_t>(cur_.intValue);
      Next();
      return ConstEx(v.i <= INT32_MAX ? tInteger_ : tInt64_, v);
    }
    case Tok::Real: {
      ConstVal v;
      v.r = cur_.realValue;
      Next();
      return ConstEx(tExtended_, v);
    }
    case Tok::String: {
      ConstVal v;
      const Type* t = tString_;
      if (cur_.text.size() == 1) {
        t = tChar_;
        v.i = static_cast<unsigned char>(cur_.text[0]);
      } else {
        v.s = cur_.text;
      }
      Next();
      return ConstEx(t, v);
    }
    case Tok::Nil:
      Next();
      return ConstEx(tNil_, {});
    case Tok::LParen: {
      Next();
      Ex e = ParseExpr();
      Expect(Tok::RParen);
      if (cur_.kind == Tok::Dot || cur_.kind == Tok::LBracket) {
        Place p;
        p.kind = Place::Value;
        p.type = e.type;
        p.value = e;
        p = Postfix(p);
        return Read(p);
      }
      return e;
    }
    case Tok::Not: {
      Next();
      Ex e = ParseFactor();
      if (e.type->kind == TK::Boolean) {
        if (e.kind == Ex::Const) {
          e.c.i = !e.c.i;
          return e;
        }
        if (e.kind == Ex::Cmp) {
          e.cmp = Invert(e.cmp);
          return e;
        }
        int r = ToAnyReg(e);
        int t = e.temp ? r : Temp();
        Emit(Op::BoolNot, t, r);
        return RegEx(tBoolean_, t, true);
      }
      if (!IsInteger(e.type)) FailAt(at, "Type mismatch in 'not'");
      if (e.kind == Ex::Const) {
        e.c.i = Normalize(~e.c.i, NormOf(e.type));
        return e;
      }
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      Emit(Op::BitNot, t, r, 0, NormOf(e.type));
      return RegEx(e.type, t, true);
    }
    case Tok::Minus:
    case Tok::Plus: {
      bool minus = cur_.kind == Tok::Minus;
      Next();
      Ex e = ParseFactor();
      if (!IsInteger(e.type) && e.type->kind != TK::Extended) FailAt(at, "Type mismatch in sign");
      if (!minus) return e;
      if (e.kind == Ex::Const) {
        if (e.type->kind == TK::Extended)
          e.c.r = -e.c.r;
        else
          e.c.i = static_cast<int64_t>(0 - static_cast<uint64_t>(e.c.i));
        if (e.type->kind == TK::Cardinal) e.type = tInt64_;
        if (e.type->kind == TK::Int64 && e.c.i >= INT32_MIN && e.c.i <= INT32_MAX) e.type = tInteger_;
        return e;
      }
      if (e.kind == Ex::Cmp) ToAnyReg(e);
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      if (e.type->kind == TK::Extended) {
        Emit(Op::RealNeg, t, r);
        return RegEx(tExtended_, t, true);
      }
      const Type* type = e.type->kind == TK::Int64 || e.type->kind == TK::Cardinal ? tInt64_ : tInteger_;
      Emit(Op::Neg, t, r, 0, NormOf(type));
      return RegEx(type, t, true);
    }
    case Tok::At: {
      Next();
      Token nat = cur_;
      std::string name = ExpectIdent();
      Symbol* s = Lookup(UpperName(name));
      if (!s) FailAt(nat, "Unknown identifier '" + name + "'");
      if (s->kind != Symbol::Routine) FailAt(nat, "'@' needs a routine of the script");
      if (s->level != 0) FailAt(nat, "Nested routines cannot be used as values");
      Ex e;
      e.kind = Ex::Routine;
      e.type = tRoutineRef_;
      e.proc = s->proc;
      return e;
    }
    case Tok::LBracket:
      return SetConstructor(nullptr);
    case Tok::Ident: {
      Place p = ParseDesignator();
      return Read(p);
    }
    default: {
      std::string found = cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
      Fail("Expression expected but " + found + " found");
    }
  }
}

// --- designators ---

Place Compiler::ParseDesignator() {
  Token at = cur_;
  if (cur_.kind != Tok::Ident) ExpectIdent();
  Place p = NamePlace(at);
  return Postfix(p);
}

Place Compiler::NamePlace(const Token& at) {
  std::string upper = cur_.upper;
  Next();
  posLine_ = at.line;
  posColumn_ = at.column;
  for (auto it = fn_->withs.rbegin(); it != fn_->withs.rend(); ++it) {
    const Type* t = it->type;
    if (t->kind == TK::Record) {
      for (size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i].upper == upper) {
          Place p;
          p.kind = Place::Field;
          p.type = t->fields[i].type;
          p.reg = it->reg;
          p.slot = static_cast<int>(i);
          return p;
        }
    } else if (t->kind == TK::Class) {
      if (Member(t->cls, upper)) return MemberPlace(RegEx(t, it->reg, false), at);
    } else if (t->kind == TK::Exception && upper == "MESSAGE") {
      int d = Temp();
      Emit(Op::ExceptionMessage, d, it->reg);
      Place p;
      p.kind = Place::Value;
      p.type = tString_;
      p.value = RegEx(tString_, d, true);
      return p;
    }
  }
  Symbol* found = Lookup(upper);
  if (!found) FailAt(at, "Unknown identifier '" + at.text + "'");
  Symbol s = *found;
  Place p;
  p.type = s.type;
  switch (s.kind) {
    case Symbol::Var:
      p.readOnly = s.readOnly;
      if (s.global) {
        p.kind = Place::Global;
        p.slot = s.slot;
      } else if (s.level == fn_->level) {
        p.kind = s.byRef ? Place::Ref : Place::Local;
        p.reg = s.slot;
      } else {
        p.kind = Place::Up;
        p.slot = s.slot;
        p.hops = fn_->level - s.level;
        p.upRef = s.byRef;
      }
      return p;
    case Symbol::Const:
      p.kind = Place::Value;
      p.value = ConstEx(s.type, s.value);
      return p;
    case Symbol::TypeName: {
      const Type* t = s.type;
      if (cur_.kind == Tok::LParen) {
        Next();
        Token eat = cur_;
        Ex e = ParseExpr();
        Expect(Tok::RParen);
        p.kind = Place::Value;
        p.type = t;
        if (e.kind == Ex::Cmp) ToAnyReg(e);
        if (IsOrdinal(t) && IsOrdinal(e.type) && t->kind != TK::Enum && e.type->kind != TK::Enum) {
          if (e.kind == Ex::Const) {
            e.c.i = Normalize(e.c.i, NormOf(t));
            e.type = t;
            p.value = e;
          } else {
            int r = ToAnyReg(e);
            int d = e.temp ? r : Temp();
            Emit(Op::Norm, d, r, 0, NormOf(t));
            p.value = RegEx(t, d, true);
          }
        } else if (IsOrdinal(t) && IsOrdinal(e.type)) {
          if (e.kind == Ex::Const) {
            if (t->kind == TK::Enum && (e.c.i < 0 || e.c.i > OrdHigh(t))) FailAt(eat, "Constant expression violates subrange bounds");
            e.type = t;
            p.value = e;
          } else {
            p.value = e;
            p.value.type = t;
          }
        } else if (t->kind == TK::Class && (e.type->kind == TK::Class || e.type->kind == TK::Nil)) {
          int r = ToAnyReg(e);
          int d = e.temp ? r : Temp();
          Emit(Op::CastClass, d, r, ClassIndex(t->cls));
          p.value = RegEx(t, d, true);
        } else {
          p.value = Coerce(e, t, eat, "type cast");
        }
        return p;
      }
      if (cur_.kind == Tok::Dot && (t->kind == TK::Class || t->kind == TK::Exception)) {
        Next();
        Token mat = cur_;
        std::string member = ExpectIdent();
        if (t->kind == TK::Exception) {
          if (UpperName(member) != "CREATE") FailAt(mat, "Unknown identifier '" + member + "'");
          Expect(Tok::LParen);
          Token eat = cur_;
          Ex msg = Coerce(ParseExpr(), tString_, eat);
          Expect(Tok::RParen);
          int r = ToAnyReg(msg);
          int d = msg.temp ? r : Temp();
          Emit(Op::NewException, d, r);
          p.kind = Place::Value;
          p.type = tException_;
          p.value = RegEx(tException_, d, true);
          return p;
        }
        const MemberInfo* m = Member(t->cls, UpperName(member));
        if (!m || !m->constructor) FailAt(mat, "Unknown constructor '" + member + "' of " + t->cls->Name());
        int a = Temp();
        ParseArgs(m->sig, a + 1, mat, cur_.kind == Tok::LParen);
        int n = static_cast<int>(m->sig.params.size());
        posLine_ = mat.line;
        posColumn_ = mat.column;
        Emit(Op::HostCall, a, ImportIndex(Import::Constructor, m->cls->Name() + "." + m->member->name, n), n);
        fn_->top = a + 1;
        p.kind = Place::Value;
        p.type = t;
        p.value = RegEx(t, a, true);
        return p;
      }
      FailAt(at, "'" + at.text + "' is a type, not a value");
    }
    case Symbol::Routine:
      if (cur_.kind == Tok::Assign) {
        // Assigning to the function's own name sets its result.
        int hops = 0;
        for (Func* f = fn_; f; f = f->parent, ++hops) {
          if (f->upperName == upper && f->result) {
            p.type = f->result;
            if (hops == 0) {
              p.kind = Place::Local;
              p.reg = 0;
            } else {
              p.kind = Place::Up;
              p.slot = 0;
              p.hops = hops;
            }
            return p;
          }
          if (!f->parent || f->level == 0) break;
        }
        FailAt(at, "Cannot assign to the routine '" + at.text + "'");
      }
      p.kind = Place::Value;
      p.value = CallScript(s, at);
      p.type = p.value.type;
      return p;
    case Symbol::HostRoutine:
      p.kind = Place::Value;
      p.value = CallHost(s, at);
      p.type = p.value.type;
      return p;
    case Symbol::Intrinsic:
      p.kind = Place::Value;
      p.value = CallIntrinsic(s, at);
      p.type = p.value.type;
      return p;
  }
  FailAt(at, "Unknown identifier '" + at.text + "'");
}

Place Compiler::MemberPlace(Ex object, const Token& name) {
  const HostClass* cls = object.type->cls;
  const MemberInfo* m = Member(cls, name.upper.empty() ? UpperName(name.text) : name.upper);
  if (!m) FailAt(name, "Unknown identifier '" + name.text + "' of " + cls->Name());
  if (m->constructor) FailAt(name, "Constructors are called on the class, not on an object");
  if (!m->property) {
    Place p;
    p.kind = Place::Value;
    p.value = CallMember(object, *m, name);
    p.type = p.value.type;
    return p;
  }
  Place p;
  p.kind = Place::Prop;
  p.type = m->sig.result;
  p.member = m;
  p.reg = ToAnyReg(object);
  if (!m->sig.params.empty()) {
    Expect(Tok::LBracket);
    for (size_t i = 0; i < m->sig.params.size(); ++i) {
      if (i) Expect(Tok::Comma);
      Token iat = cur_;
      Ex e = Coerce(ParseExpr(), m->sig.params[i].type, iat, "property index");
      p.indexRegs.push_back(ToTemp(e));
    }
    Expect(Tok::RBracket);
  }
  return p;
}

Place Compiler::Postfix(Place p) {
  for (;;) {
    Token at = cur_;
    if (cur_.kind == Tok::LBracket) {
      if (!p.type) FailAt(at, "Array type required");
      if (p.type->kind == TK::String) {
        Next();
        Token iat = cur_;
        Ex idx = Coerce(ParseExpr(), tInteger_, iat, "string index");
        Expect(Tok::RBracket);
        Place sc;
        sc.kind = Place::StrChar;
        sc.type = tChar_;
        sc.index = ToAnyReg(idx);
        sc.readOnly = p.readOnly;
        sc.base = std::make_shared<Place>(p);
        p = sc;
        continue;
      }
      if (p.type->kind != TK::StaticArray && p.type->kind != TK::DynArray) FailAt(at, "Array type required");
      Next();
      for (;;) {
        if (p.type->kind != TK::StaticArray && p.type->kind != TK::DynArray) FailAt(cur_, "Array type required");
        // Elements of a var-parameter array are reached through the reference.
        bool viaRef = p.kind == Place::Ref && p.type->kind == TK::DynArray;
        int container = viaRef ? p.reg : BaseReg(p);
        Token iat = cur_;
        Ex idx = ParseExpr();
        if (!IsOrdinal(idx.type)) FailAt(iat, "Ordinal index expected");
        if (p.type->kind == TK::DynArray) idx = Coerce(idx, tInteger_, iat, "array index");
        if (idx.kind == Ex::Const && p.type->kind == TK::StaticArray && (idx.c.i < p.type->low || idx.c.i > p.type->high))
          FailAt(iat, "Constant index out of range");
        if (idx.kind == Ex::Cmp) ToAnyReg(idx);
        Place e;
        e.kind = Place::Elem;
        e.type = p.type->elem;
        e.reg = container;
        e.index = ToAnyReg(idx);
        e.readOnly = p.readOnly;
        e.viaRef = viaRef;
        p = e;
        if (!Accept(Tok::Comma)) break;
      }
      Expect(Tok::RBracket);
      continue;
    }
    if (cur_.kind == Tok::Dot) {
      Next();
      Token nat = cur_;
      std::string name = ExpectIdent();
      if (!p.type) FailAt(nat, "Record or object expected");
      if (p.type->kind == TK::Record) {
        const Type* t = p.type;
        size_t i = 0;
        for (; i < t->fields.size(); ++i)
          if (t->fields[i].upper == nat.upper) break;
        if (i == t->fields.size()) FailAt(nat, "Unknown field '" + name + "'");
        Place f;
        f.kind = Place::Field;
        f.type = t->fields[i].type;
        f.reg = BaseReg(p);
        f.slot = static_cast<int>(i);
        f.readOnly = p.readOnly;
        p = f;
        continue;
      }
      if (p.type->kind == TK::Class) {
        Ex obj = Read(p);
        p = MemberPlace(obj, nat);
        continue;
      }
      if (p.type->kind == TK::Exception && nat.upper == "MESSAGE") {
        Ex obj = Read(p);
        int r = ToAnyReg(obj);
        int d = obj.temp ? r : Temp();
        Emit(Op::ExceptionMessage, d, r);
        Place v;
        v.kind = Place::Value;
        v.type = tString_;
        v.value = RegEx(tString_, d, true);
        p = v;
        continue;
      }
      FailAt(nat, "Record or object expected before '.'");
    }
    if (cur_.kind == Tok::LParen && p.type && p.type->kind == TK::Procedural && !(p.kind == Place::Value && p.value.proc == -2)) {
      Ex routine = Read(p);
      Place v;
      v.kind = Place::Value;
      v.value = CallIndirect(routine, at);
      v.type = v.value.type;
      p = v;
      continue;
    }
    return p;
  }
}

int Compiler::BaseReg(Place& p) {
  Ex e = Read(p);
  return ToAnyReg(e);
}

Ex Compiler::Read(Place& p) {
  switch (p.kind) {
    case Place::Value:
      return p.value;
    case Place::Local:
      return RegEx(p.type, p.reg, false);
    case Place::Global: {
      int t = Temp();
      Emit(Op::GetGlobal, t, p.slot);
      return RegEx(p.type, t, true);
    }
    case Place::Up: {
      int t = Temp();
      Emit(Op::GetUp, t, p.slot, p.hops);
      if (p.upRef) Emit(Op::LoadRef, t, t);
      return RegEx(p.type, t, true);
    }
    case Place::Ref: {
      int t = Temp();
      Emit(Op::LoadRef, t, p.reg);
      return RegEx(p.type, t, true);
    }
    case Place::Elem: {
      int t = Temp();
      Emit(p.viaRef ? Op::GetElemRef : Op::GetElem, t, p.reg, p.index);
      return RegEx(p.type, t, true);
    }
    case Place::Field: {
      int t = Temp();
      Emit(Op::GetField, t, p.reg, p.slot);
      return RegEx(p.type, t, true);
    }
    case Place::StrChar: {
      Ex base = Read(*p.base);
      int b = ToAnyReg(base);
      int t = Temp();
      Emit(Op::StrGetChar, t, b, p.index);
      return RegEx(tChar_, t, true);
    }
    case Place::Prop: {
      const MemberInfo& m = *p.member;
      if (!m.readable) Fail("The property '" + m.member->name + "' cannot be read");
      int a = Temp();
      int self = Temp();
      Emit(Op::Move, self, p.reg);
      for (int r : p.indexRegs) Emit(Op::Move, Temp(), r);
      int n = 1 + static_cast<int>(p.indexRegs.size());
      Emit(Op::HostCall, a, ImportIndex(Import::Getter, m.cls->Name() + "." + m.member->name, n), n);
      fn_->top = a + 1;
      return RegEx(p.type, a, true);
    }
  }
  Fail("Bad designator");
}

void Compiler::Write(Place& p, Ex value, const Token& at) {
  if (p.readOnly) FailAt(at, "Cannot assign to a constant parameter");
  if (p.kind == Place::Value) FailAt(at, "Left side cannot be assigned to");
  if (p.kind == Place::Prop && !p.member->writable)
    FailAt(at, "The property '" + p.member->member->name + "' cannot be written");
  if (p.kind == Place::StrChar) {
    Ex c = Coerce(value, tChar_, at);
    int v = ToAnyReg(c);
    Place& base = *p.base;
    if (base.readOnly) FailAt(at, "Cannot assign to a constant parameter");
    if (base.kind == Place::Local) {
      Emit(Op::StrSetChar, base.reg, p.index, v);
      return;
    }
    Ex s = Read(base);
    int t = ToTemp(s);
    Emit(Op::StrSetChar, t, p.index, v);
    Write(base, RegEx(tString_, t, true), at);
    return;
  }
  value = Coerce(value, p.type, at);
  bool aggregate = IsAggregate(p.type);
  if (aggregate) {
    int v = ToAnyReg(value);
    int target;
    switch (p.kind) {
      case Place::Local:
        target = p.reg;
        break;
      default: {
        Ex t = Read(p);
        target = ToAnyReg(t);
        break;
      }
    }
    Emit(Op::AssignInto, target, v);
    return;
  }
  switch (p.kind) {
    case Place::Local:
      Retarget(value, p.reg);
      return;
    case Place::Global:
      Emit(Op::SetGlobal, ToAnyReg(value), p.slot);
      return;
    case Place::Up:
      if (p.upRef) {
        int v = ToAnyReg(value);
        int t = Temp();
        Emit(Op::GetUp, t, p.slot, p.hops);
        Emit(Op::StoreRef, t, v);
      } else {
        Emit(Op::SetUp, ToAnyReg(value), p.slot, p.hops);
      }
      return;
    case Place::Ref:
      Emit(Op::StoreRef, p.reg, ToAnyReg(value));
      return;
    case Place::Elem:
      Emit(p.viaRef ? Op::SetElemRef : Op::SetElem, p.reg, p.index, ToAnyReg(value));
      return;
    case Place::Field:
      Emit(Op::SetField, p.reg, p.slot, ToAnyReg(value));
      return;
    case Place::Prop: {
      const MemberInfo& m = *p.member;
      int v = ToAnyReg(value);
      int a = Temp();
      Emit(Op::Move, Temp(), p.reg);
      for (int r : p.indexRegs) Emit(Op::Move, Temp(), r);
      Emit(Op::Move, Temp(), v);
      int n = 2 + static_cast<int>(p.indexRegs.size());
      posLine_ = at.line;
      posColumn_ = at.column;
      Emit(Op::HostCall, a, ImportIndex(Import::Setter, m.cls->Name() + "." + m.member->name, n), n);
      fn_->top = a + 1;
      return;
    }
    default:
      FailAt(at, "Left side cannot be assigned to");
  }
}

void Compiler::MakeRef(Place& p, int slot, const Token& at) {
  if (p.readOnly) FailAt(at, "Cannot pass a constant parameter as a var parameter");
  bool aggregate = IsAggregate(p.type);
  switch (p.kind) {
    case Place::Local:
      if (aggregate)
        Emit(Op::Move, slot, p.reg);
      else
        Emit(Op::RefLocal, slot, p.reg);
      return;
    case Place::Global:
      Emit(aggregate ? Op::GetGlobal : Op::RefGlobal, slot, p.slot);
      return;
    case Place::Up:
      if (aggregate || p.upRef)
        Emit(Op::GetUp, slot, p.slot, p.hops);
      else
        Emit(Op::RefUp, slot, p.slot, p.hops);
      return;
    case Place::Ref:
      Emit(Op::Move, slot, p.reg);
      return;
    case Place::Elem: {
      int container = p.reg;
      if (p.viaRef) {
        container = Temp();
        Emit(Op::LoadRef, container, p.reg);
      }
      Emit(aggregate ? Op::GetElem : Op::RefElem, slot, container, p.index);
      return;
    }
    case Place::Field:
      Emit(aggregate ? Op::GetField : Op::RefField, slot, p.reg, p.slot);
      return;
    default:
      FailAt(at, "Variable required");
  }
}

// --- calls ---

void Compiler::ParseArg(const Param& param, int slot, const Token& at) {
  fn_->top = slot;
  Token aat = cur_;
  const Type* pt = param.type;
  if (param.mode == ParamMode::Var) {
    if (cur_.kind != Tok::Ident) FailAt(aat, "Variable required");
    Place p = ParseDesignator();
    if (p.kind == Place::Value || p.kind == Place::Prop || p.kind == Place::StrChar) FailAt(aat, "Variable required");
    bool same = p.type == pt || (IsInteger(p.type) && IsInteger(pt) && NormOf(p.type) == NormOf(pt)) ||
                (p.type->kind == pt->kind && (pt->kind == TK::String || pt->kind == TK::Boolean || pt->kind == TK::Char ||
                                              pt->kind == TK::Extended || pt->kind == TK::Exception)) ||
                (p.type->kind == TK::DynArray && pt->kind == TK::DynArray && Assignable(p.type, pt)) ||
                (p.type->kind == TK::Enum && pt->kind == TK::Enum && p.type->enumNames == pt->enumNames) ||
                (p.type->kind == TK::Set && pt->kind == TK::Set && Assignable(p.type, pt)) ||
                (p.type->kind == TK::Class && pt->kind == TK::Class && p.type->cls == pt->cls) ||
                (p.type->kind == TK::Procedural && pt->kind == TK::Procedural && SameSignature(p.type->sig, pt->sig));
    if (!same)
      FailAt(aat, "Types of actual and formal var parameters must be identical: " + TypeText(pt) + " expected but " +
                      TypeText(p.type) + " found");
    fn_->top = std::max(fn_->top, slot + 1);
    Temp();
    fn_->top = std::max(fn_->top - 1, slot + 1);
    MakeRef(p, slot, aat);
    fn_->top = slot + 1;
    return;
  }
  if ((pt->kind == TK::ConstArray || pt->kind == TK::DynArray) && cur_.kind == Tok::LBracket) {
    fn_->top = slot + 1;
    fn_->maxTop = std::max(fn_->maxTop, fn_->top);
    Next();
    std::vector<std::pair<int, ConstItemKind>> items;
    if (cur_.kind != Tok::RBracket) {
      for (;;) {
        Token iat = cur_;
        Ex e = ParseExpr();
        if (e.kind == Ex::Cmp) ToAnyReg(e);
        ConstItemKind kind = ConstItemKind::Integer;
        if (pt->kind == TK::DynArray) {
          e = Coerce(e, pt->elem, iat, "array element");
          if (IsAggregate(pt->elem)) FailAt(iat, "not supported yet: open arrays of records");
        } else {
          switch (e.type->kind) {
            case TK::Int64: kind = ConstItemKind::Int64; break;
            case TK::Cardinal: kind = ConstItemKind::Cardinal; break;
            case TK::Boolean: kind = ConstItemKind::Boolean; break;
            case TK::Char: kind = ConstItemKind::Char; break;
            case TK::String: kind = ConstItemKind::String; break;
            case TK::Extended: kind = ConstItemKind::Extended; break;
            case TK::Class: kind = ConstItemKind::Object; break;
            case TK::Nil: kind = ConstItemKind::Nil; break;
            default:
              if (IsOrdinal(e.type)) break;
              FailAt(iat, "Type not allowed in an array of const: " + TypeText(e.type));
          }
        }
        items.emplace_back(ToTemp(e), kind);
        if (!Accept(Tok::Comma)) break;
      }
    }
    Expect(Tok::RBracket);
    if (items.size() > 65535) FailAt(aat, "Too many items");
    if (pt->kind == TK::ConstArray) {
      Emit(Op::NewConstArray, slot, static_cast<int>(items.size()));
      for (size_t i = 0; i < items.size(); ++i)
        Emit(Op::ConstArrayPut, slot, static_cast<int>(i), items[i].first, static_cast<int>(items[i].second));
    } else {
      Emit(Op::LoadNil, slot);
      int n = Temp();
      Ex count = ConstEx(tInteger_, ConstVal{static_cast<int64_t>(items.size()), 0, {}, {}});
      ToReg(count, n);
      Emit(Op::ArrSetLength, slot, n, 0);
      for (size_t i = 0; i < items.size(); ++i) {
        Ex idx = ConstEx(tInteger_, ConstVal{static_cast<int64_t>(i), 0, {}, {}});
        ToReg(idx, n);
        Emit(Op::SetElem, slot, n, items[i].first);
      }
    }
    fn_->top = slot + 1;
    return;
  }
  Ex e = Coerce(ParseExpr(), pt, aat, "argument");
  if (IsAggregate(pt) && param.mode == ParamMode::Value) {
    int r = ToAnyReg(e);
    fn_->top = std::max(fn_->top, slot + 1);
    fn_->maxTop = std::max(fn_->maxTop, fn_->top);
    Emit(Op::CopyValue, slot, r);
  } else {
    ToReg(e, slot);
  }
  fn_->top = slot + 1;
  fn_->maxTop = std::max(fn_->maxTop, fn_->top);
  (void)at;
}

void Compiler::ParseArgs(const Signature& sig, int first, const Token& at, bool parens) {
  size_t n = sig.params.size();
  if (!parens) {
    if (n > 0) FailAt(at, "Not enough actual parameters");
    return;
  }
  Expect(Tok::LParen);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && !Accept(Tok::Comma)) FailAt(cur_, "Not enough actual parameters");
    if (cur_.kind == Tok::RParen) FailAt(cur_, "Not enough actual parameters");
    ParseArg(sig.params[i], first + static_cast<int>(i), at);
  }
  if (cur_.kind == Tok::Comma || (n == 0 && cur_.kind != Tok::RParen)) FailAt(cur_, "Too many actual parameters");
  Expect(Tok::RParen);
  fn_->top = first + static_cast<int>(n);
  fn_->maxTop = std::max(fn_->maxTop, fn_->top);
}

Ex Compiler::CallScript(const Symbol& sym, const Token& at) {
  int a = Temp();
  ParseArgs(sym.sig, a + 1, at, cur_.kind == Tok::LParen);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::Call, a, sym.proc);
  fn_->top = a + 1;
  Ex e = RegEx(sym.sig.result ? sym.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

Ex Compiler::CallHost(const Symbol& sym, const Token& at) {
  int a = Temp();
  ParseArgs(sym.sig, a + 1, at, cur_.kind == Tok::LParen);
  int n = static_cast<int>(sym.sig.params.size());
  int import = sym.external ? sym.import : ImportIndex(Import::Routine, sym.name, n);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::HostCall, a, import, n);
  fn_->top = a + 1;
  Ex e = RegEx(sym.sig.result ? sym.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

Ex Compiler::CallMember(Ex self, const MemberInfo& m, const Token& at) {
  if (self.kind == Ex::Cmp) ToAnyReg(self);
  int a = Temp();
  int s = Temp();
  ToReg(self, s);
  ParseArgs(m.sig, a + 2, at, cur_.kind == Tok::LParen);
  int n = 1 + static_cast<int>(m.sig.params.size());
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::HostCall, a, ImportIndex(Import::Method, m.cls->Name() + "." + m.member->name, n), n);
  fn_->top = a + 1;
  Ex e = RegEx(m.sig.result ? m.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

Ex Compiler::CallIndirect(Ex routine, const Token& at) {
  const Signature& sig = routine.type->sig;
  int r = ToAnyReg(routine);
  int a = Temp();
  ParseArgs(sig, a + 1, at, cur_.kind == Tok::LParen);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::CallIndirect, a, r);
  fn_->top = a + 1;
  Ex e = RegEx(sig.result ? sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

Ex Compiler::CallIntrinsic(const Symbol& sym, const Token& at) {
  Ex none = RegEx(tVoid_, 0, false);
  none.proc = -2;
  auto open = [&] { Expect(Tok::LParen); };
  auto close = [&] { Expect(Tok::RParen); };
  auto place = [&]() {
    Token pat = cur_;
    if (cur_.kind != Tok::Ident) FailAt(pat, "Variable required");
    Place p = ParseDesignator();
    if (p.kind == Place::Value || p.kind == Place::StrChar) FailAt(pat, "Variable required");
    if (p.readOnly) FailAt(pat, "Cannot assign to a constant parameter");
    return p;
  };
  switch (sym.intrinsic) {
    case Intrinsic::Exit: {
      if (Accept(Tok::LParen)) {
        if (cur_.kind != Tok::RParen) {
          if (!fn_->result) FailAt(at, "Exit with a value outside a function");
          Token vat = cur_;
          Place result;
          result.kind = Place::Local;
          result.reg = 0;
          result.type = fn_->result;
          Write(result, ParseExpr(), vat);
        }
        close();
      }
      EmitLeave(fn_->handlerDepth, fn_->exitJumps);
      return none;
    }
    case Intrinsic::Break:
    case Intrinsic::Continue: {
      if (fn_->loops.empty()) FailAt(at, std::string(sym.intrinsic == Intrinsic::Break ? "Break" : "Continue") + " outside a loop");
      if (Accept(Tok::LParen)) close();
      Loop& loop = fn_->loops.back();
      EmitLeave(fn_->handlerDepth - loop.handlerDepth, sym.intrinsic == Intrinsic::Break ? loop.breaks : loop.continues);
      return none;
    }
    case Intrinsic::GetExceptionMessage: {
      if (Accept(Tok::LParen)) close();
      int t = Temp();
      Emit(Op::CurrentMessage, t);
      return RegEx(tString_, t, true);
    }
    case Intrinsic::RaiseException: {
      open();
      Token vat = cur_;
      Ex msg = Coerce(ParseExpr(), tString_, vat);
      close();
      int r = ToAnyReg(msg);
      int t = Temp();
      posLine_ = at.line;
      posColumn_ = at.column;
      Emit(Op::NewException, t, r);
      Emit(Op::Raise, t);
      return none;
    }
    case Intrinsic::Length:
    case Intrinsic::GetArrayLength: {
      open();
      Token vat = cur_;
      Ex e = ParseExpr();
      close();
      if (e.type->kind == TK::String || e.type->kind == TK::Char) {
        if (e.type->kind == TK::Char) return ConstEx(tInteger_, ConstVal{1, 0, {}, {}});
        if (e.kind == Ex::Const) return ConstEx(tInteger_, ConstVal{static_cast<int64_t>(e.c.s.size()), 0, {}, {}});
        int r = ToAnyReg(e);
        int t = e.temp ? r : Temp();
        Emit(Op::StrLen, t, r);
        return RegEx(tInteger_, t, true);
      }
      if (e.type->kind == TK::StaticArray)
        return ConstEx(tInteger_, ConstVal{e.type->high - e.type->low + 1, 0, {}, {}});
      if (e.type->kind != TK::DynArray && e.type->kind != TK::ConstArray) FailAt(vat, "String or array expected");
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      Emit(Op::ArrLen, t, r);
      return RegEx(tInteger_, t, true);
    }
    case Intrinsic::SetLength:
    case Intrinsic::SetArrayLength: {
      open();
      Token pat = cur_;
      Place p = place();
      Expect(Tok::Comma);
      Token nat = cur_;
      Ex n = Coerce(ParseExpr(), tInteger_, nat);
      close();
      int nr = ToAnyReg(n);
      if (p.type->kind == TK::String) {
        if (p.kind == Place::Local) {
          Emit(Op::StrSetLength, p.reg, nr);
        } else {
          Ex s = Read(p);
          int t = ToTemp(s);
          Emit(Op::StrSetLength, t, nr);
          Write(p, RegEx(tString_, t, true), pat);
        }
        return none;
      }
      if (p.type->kind != TK::DynArray) FailAt(pat, "String or dynamic array expected");
      int templ = IsAggregate(p.type->elem) ? TemplateFor(p.type->elem) + 1 : 0;
      posLine_ = at.line;
      posColumn_ = at.column;
      if (p.kind == Place::Local) {
        Emit(Op::ArrSetLength, p.reg, nr, templ);
      } else {
        Ex s = Read(p);
        int t = ToTemp(s);
        Emit(Op::ArrSetLength, t, nr, templ);
        Write(p, RegEx(p.type, t, true), pat);
      }
      return none;
    }
    case Intrinsic::High:
    case Intrinsic::Low: {
      bool high = sym.intrinsic == Intrinsic::High;
      open();
      Token vat = cur_;
      const Type* t = nullptr;
      Ex e;
      if (cur_.kind == Tok::Ident) {
        Symbol* s = Lookup(cur_.upper);
        if (s && s->kind == Symbol::TypeName) {
          t = s->type;
          Next();
        }
      }
      if (!t) {
        e = ParseExpr();
        t = e.type;
      }
      close();
      if (IsOrdinal(t)) {
        ConstVal v;
        v.i = high ? OrdHigh(t) : OrdLow(t);
        return ConstEx(t->kind == TK::Int64 ? tInt64_ : IsInteger(t) ? tInteger_ : t, v);
      }
      if (t->kind == TK::StaticArray) return ConstEx(tInteger_, ConstVal{high ? t->high : t->low, 0, {}, {}});
      if ((t->kind == TK::DynArray || t->kind == TK::String || t->kind == TK::ConstArray) && e.kind != Ex::None) {
        if (!high) return ConstEx(tInteger_, ConstVal{t->kind == TK::String ? 1 : 0, 0, {}, {}});
        int r = ToAnyReg(e);
        int d = e.temp ? r : Temp();
        Emit(t->kind == TK::String ? Op::StrLen : Op::ArrLen, d, r);
        if (t->kind != TK::String) Emit(Op::AddImm, d, d, static_cast<uint16_t>(-1), NormInt32);
        return RegEx(tInteger_, d, true);
      }
      FailAt(vat, "Ordinal type, array or string expected");
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
      open();
      Token pat = cur_;
      Place p = place();
      if (!IsOrdinal(p.type) || p.type->kind == TK::Boolean) FailAt(pat, "Ordinal variable expected");
      Ex amount = ConstEx(tInteger_, ConstVal{1, 0, {}, {}});
      if (Accept(Tok::Comma)) {
        Token aat = cur_;
        amount = ParseExpr();
        if (!IsInteger(amount.type)) FailAt(aat, "Integer expected");
      }
      close();
      bool dec = sym.intrinsic == Intrinsic::Dec;
      Norm norm = NormOf(p.type);
      if (amount.kind == Ex::Const && amount.c.i >= -32767 && amount.c.i <= 32767) {
        int16_t imm = static_cast<int16_t>(dec ? -amount.c.i : amount.c.i);
        if (p.kind == Place::Local) {
          Emit(Op::AddImm, p.reg, p.reg, static_cast<uint16_t>(imm), norm);
        } else {
          Ex v = Read(p);
          int t = ToTemp(v);
          Emit(Op::AddImm, t, t, static_cast<uint16_t>(imm), norm);
          Write(p, RegEx(p.type, t, true), pat);
        }
        return none;
      }
      int ar = ToAnyReg(amount);
      if (p.kind == Place::Local) {
        Emit(dec ? Op::Sub : Op::Add, p.reg, p.reg, ar, norm);
      } else {
        Ex v = Read(p);
        int t = ToTemp(v);
        Emit(dec ? Op::Sub : Op::Add, t, t, ar, norm);
        Write(p, RegEx(p.type, t, true), pat);
      }
      return none;
    }
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
      open();
      Token vat = cur_;
      Ex e = ParseExpr();
      close();
      if (e.kind == Ex::Cmp) ToAnyReg(e);
      if (!IsOrdinal(e.type)) FailAt(vat, "Ordinal expression expected");
      if (sym.intrinsic == Intrinsic::Ord) {
        const Type* t = e.type->kind == TK::Int64 ? tInt64_ : e.type->kind == TK::Cardinal ? tCardinal_ : tInteger_;
        e.type = t;
        return e;
      }
      if (sym.intrinsic == Intrinsic::Chr) {
        if (!IsInteger(e.type)) FailAt(vat, "Integer expected");
        if (e.kind == Ex::Const) return ConstEx(tChar_, ConstVal{static_cast<uint8_t>(e.c.i), 0, {}, {}});
        int r = ToAnyReg(e);
        int t = e.temp ? r : Temp();
        Emit(Op::Norm, t, r, 0, NormUInt8);
        return RegEx(tChar_, t, true);
      }
      int16_t step = sym.intrinsic == Intrinsic::Succ ? 1 : -1;
      if (e.kind == Ex::Const) {
        e.c.i = Normalize(e.c.i + step, NormOf(e.type));
        return e;
      }
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      Emit(Op::AddImm, t, r, static_cast<uint16_t>(step), NormOf(e.type));
      return RegEx(e.type, t, true);
    }
    case Intrinsic::Abs: {
      open();
      Token vat = cur_;
      Ex e = ParseExpr();
      close();
      if (e.type->kind == TK::Extended) {
        if (e.kind == Ex::Const) {
          e.c.r = std::fabs(e.c.r);
          return e;
        }
        int r = ToAnyReg(e);
        int t = e.temp ? r : Temp();
        Emit(Op::RealAbs, t, r);
        return RegEx(tExtended_, t, true);
      }
      if (!IsInteger(e.type)) FailAt(vat, "Number expected");
      if (e.kind == Ex::Const) {
        e.c.i = Normalize(e.c.i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(e.c.i)) : e.c.i, NormOf(e.type));
        return e;
      }
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      Emit(Op::Abs, t, r, 0, NormOf(e.type));
      return RegEx(e.type, t, true);
    }
    case Intrinsic::Assigned: {
      open();
      Token vat = cur_;
      Ex e = ParseExpr();
      close();
      if (e.type->kind != TK::Class && e.type->kind != TK::Procedural && e.type->kind != TK::DynArray &&
          e.type->kind != TK::Exception && e.type->kind != TK::Nil)
        FailAt(vat, "Object, routine or array expected");
      if (e.kind == Ex::Routine) ToAnyReg(e);
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      if (e.type->kind == TK::Procedural) {
        // By the routine's number alone, as in a comparison with nil.
        Emit(Op::BoolNot, t, r);
      } else {
        Emit(Op::IsNil, t, r);
      }
      Emit(Op::BoolNot, t, t);
      return RegEx(tBoolean_, t, true);
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
      open();
      Token pat = cur_;
      Place p = place();
      if (p.type->kind != TK::Set) FailAt(pat, "Set variable expected");
      Expect(Tok::Comma);
      Token vat = cur_;
      Ex e = Coerce(ParseExpr(), p.type->elem, vat);
      close();
      int v = ToAnyReg(e);
      Op op = sym.intrinsic == Intrinsic::Include ? Op::SetInclude : Op::SetExclude;
      if (p.kind == Place::Local) {
        Emit(op, p.reg, p.reg, v);
      } else {
        Ex s = Read(p);
        int t = ToTemp(s);
        Emit(op, t, t, v);
        Write(p, RegEx(p.type, t, true), pat);
      }
      return none;
    }
  }
  FailAt(at, "Unknown intrinsic");
}
