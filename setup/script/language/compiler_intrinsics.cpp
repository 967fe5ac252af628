// The compiler's intrinsics, the routines it compiles into code of its own.
#include <cmath>

#include "setup/script/language/compiler.h"

// A call used as a statement: no value, and not a routine to take the address of.
ExprValue Compiler::NoValue() {
  ExprValue none = RegisterExpr(tVoid_, 0, false);
  // ParseAssignmentOrCall looks for this -2 on a register value to accept a finished call as a
  // whole statement; without the mark it would report an expression where a statement belongs.
  none.proc = -2;
  return none;
}

// The variable an intrinsic changes, such as Inc's or SetLength's.
Place Compiler::ParseVariableArgument() {
  Token pat = cur_;
  if (cur_.kind != Tok::Ident) FailAt(pat, "Variable required");
  Place p = ParseDesignator();
  // A computed value has nowhere to store a result, and a single character of a string is refused
  // as well. Callers therefore need to tell a local register from other storage and nothing more.
  if (p.kind == Place::Value || p.kind == Place::StrChar) FailAt(pat, "Variable required");
  if (p.readOnly) FailAt(pat, "Cannot assign to a constant parameter");
  return p;
}

// The name is already consumed here, so each handler starts at the opening parenthesis or at
// whatever follows the name. Intrinsics that share a handler either behave alike, as Length and
// GetArrayLength do, or are told apart by the value passed on.
ExprValue Compiler::CallIntrinsic(const Symbol& sym, const Token& at) {
  switch (sym.intrinsic) {
    case Intrinsic::Exit:
      return IntrinsicExit(at);
    case Intrinsic::Break:
    case Intrinsic::Continue:
      return IntrinsicLeaveLoop(sym.intrinsic, at);
    case Intrinsic::GetExceptionMessage:
      return IntrinsicExceptionMessage();
    case Intrinsic::RaiseException:
      return IntrinsicRaise(at);
    case Intrinsic::Length:
    case Intrinsic::GetArrayLength:
      return IntrinsicLength();
    case Intrinsic::SetLength:
    case Intrinsic::SetArrayLength:
      return IntrinsicSetLength(at);
    case Intrinsic::High:
    case Intrinsic::Low:
      return IntrinsicBound(sym.intrinsic);
    case Intrinsic::Inc:
    case Intrinsic::Dec:
      return IntrinsicStep(sym.intrinsic);
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred:
      return IntrinsicOrdinal(sym.intrinsic);
    case Intrinsic::Abs:
      return IntrinsicAbs();
    case Intrinsic::Assigned:
      return IntrinsicAssigned();
    case Intrinsic::Include:
    case Intrinsic::Exclude:
      return IntrinsicSetMember(sym.intrinsic);
  }
  FailAt(at, "Unknown intrinsic");
}

// Takes Exit, Exit() and Exit(value). A value is stored as an ordinary assignment to the result,
// with the same type checks, before the jump out is emitted.
ExprValue Compiler::IntrinsicExit(const Token& at) {
  if (Accept(Tok::LParen)) {
    if (cur_.kind != Tok::RParen) {
      if (!fn_->result) FailAt(at, "Exit with a value outside a function");
      Token vat = cur_;
      Place result;
      result.kind = Place::Local;
      // A function's result lives in register 0, so writing there is all that is needed before
      // leaving.
      result.reg = 0;
      result.type = fn_->result;
      Write(result, ParseExpr(), vat);
    }
    Expect(Tok::RParen);
  }
  // Leaves every handler open in the routine, hence the full depth. The jump's target is not known
  // yet, so it is collected in exitJumps.
  EmitLeave(fn_->handlerDepth, fn_->exitJumps);
  return NoValue();
}

ExprValue Compiler::IntrinsicLeaveLoop(::Intrinsic which, const Token& at) {
  if (fn_->loops.empty()) FailAt(at, std::string(which == Intrinsic::Break ? "Break" : "Continue") + " outside a loop");
  if (Accept(Tok::LParen)) Expect(Tok::RParen);
  Loop& loop = fn_->loops.back();
  // Only the handlers entered since the loop began are left. With the loop opened at depth 1 and a
  // try inside it making the depth 2, the count is 2 - 1 = 1; without such a try it is 0 and a
  // plain jump does.
  EmitLeave(fn_->handlerDepth - loop.handlerDepth, which == Intrinsic::Break ? loop.breaks : loop.continues);
  return NoValue();
}

ExprValue Compiler::IntrinsicExceptionMessage() {
  if (Accept(Tok::LParen)) Expect(Tok::RParen);
  int t = Temp();
  Emit(Op::CurrentMessage, t);
  return RegisterExpr(tString_, t, true);
}

ExprValue Compiler::IntrinsicRaise(const Token& at) {
  Expect(Tok::LParen);
  Token vat = cur_;
  ExprValue msg = Coerce(ParseExpr(), tString_, vat);
  Expect(Tok::RParen);
  int r = ToAnyReg(msg);
  int t = Temp();
  // Puts the position back on the call before the exception is created and raised, since parsing
  // the argument may have moved it.
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::NewException, t, r);
  Emit(Op::Raise, t);
  return NoValue();
}

ExprValue Compiler::IntrinsicLength() {
  Expect(Tok::LParen);
  Token vat = cur_;
  ExprValue e = ParseExpr();
  Expect(Tok::RParen);
  if (e.type->kind == TypeKind::String || e.type->kind == TypeKind::Char) {
    // A Char counts as a string of length one, so no instruction is needed to measure it.
    if (e.type->kind == TypeKind::Char) return ConstantExpr(tInteger_, ConstantValue{1, 0, {}, {}});
    if (e.kind == ExprValue::Const)
      return ConstantExpr(tInteger_, ConstantValue{static_cast<int64_t>(e.c.s.size()), 0, {}, {}});
    int r = ToAnyReg(e);
    // A temporary operand is overwritten with the length, but a variable's own register must keep
    // its value, so that case gets a fresh temporary.
    int t = e.temp ? r : Temp();
    Emit(Op::StrLen, t, r);
    return RegisterExpr(tInteger_, t, true);
  }
  // The bounds in the type settle the length at compile time: 3..7 gives 7 - 3 + 1 = 5.
  if (e.type->kind == TypeKind::StaticArray)
    return ConstantExpr(tInteger_, ConstantValue{e.type->high - e.type->low + 1, 0, {}, {}});
  if (e.type->kind != TypeKind::DynArray && e.type->kind != TypeKind::ConstArray)
    FailAt(vat, "String or array expected");
  int r = ToAnyReg(e);
  int t = e.temp ? r : Temp();
  Emit(Op::ArrLen, t, r);
  return RegisterExpr(tInteger_, t, true);
}

// Resizes a string or dynamic array. A local variable is changed in its register; any other place
// is read into a temporary, resized there and written back, because the instructions work on
// registers only.
ExprValue Compiler::IntrinsicSetLength(const Token& at) {
  Expect(Tok::LParen);
  Token pat = cur_;
  Place p = ParseVariableArgument();
  Expect(Tok::Comma);
  Token nat = cur_;
  ExprValue n = Coerce(ParseExpr(), tInteger_, nat);
  Expect(Tok::RParen);
  int nr = ToAnyReg(n);
  if (p.type->kind == TypeKind::String) {
    if (p.kind == Place::Local) {
      Emit(Op::StrSetLength, p.reg, nr);
    } else {
      ExprValue s = Read(p);
      int t = ToTemp(s);
      Emit(Op::StrSetLength, t, nr);
      Write(p, RegisterExpr(tString_, t, true), pat);
    }
    return NoValue();
  }
  if (p.type->kind != TypeKind::DynArray) FailAt(pat, "String or dynamic array expected");
  // The template number is shifted by one so that 0 can mean that the elements are not aggregates;
  // template 0 is passed as 1.
  int templ = IsAggregate(p.type->elem) ? TemplateFor(p.type->elem) + 1 : 0;
  posLine_ = at.line;
  posColumn_ = at.column;
  if (p.kind == Place::Local) {
    Emit(Op::ArrSetLength, p.reg, nr, templ);
  } else {
    ExprValue s = Read(p);
    int t = ToTemp(s);
    Emit(Op::ArrSetLength, t, nr, templ);
    Write(p, RegisterExpr(p.type, t, true), pat);
  }
  return NoValue();
}

ExprValue Compiler::IntrinsicBound(::Intrinsic which) {
  bool high = which == Intrinsic::High;
  Expect(Tok::LParen);
  Token vat = cur_;
  const Type* t = nullptr;
  ExprValue e;
  // The argument may name a type instead of a value, which ParseExpr is not asked to handle, so an
  // identifier is looked up first and consumed here if it is a type.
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
  Expect(Tok::RParen);
  if (IsOrdinal(t)) {
    ConstantValue v;
    v.i = high ? OrdHigh(t) : OrdLow(t);
    // Int64 bounds stay Int64 and those of the other integer types become Integer, while a type
    // such as Boolean or Char keeps its own type, so the result can be assigned to a variable of
    // it.
    return ConstantExpr(t->kind == TypeKind::Int64 ? tInt64_ : IsInteger(t) ? tInteger_ : t, v);
  }
  if (t->kind == TypeKind::StaticArray)
    return ConstantExpr(tInteger_, ConstantValue{high ? t->high : t->low, 0, {}, {}});
  // These lengths are known only at run time, so a value is required; for a bare type name e is
  // still None and the call is refused below.
  if ((t->kind == TypeKind::DynArray || t->kind == TypeKind::String || t->kind == TypeKind::ConstArray) &&
      e.kind != ExprValue::None) {
    // Strings count from 1 and these arrays from 0, so Low needs no look at the value.
    if (!high) return ConstantExpr(tInteger_, ConstantValue{t->kind == TypeKind::String ? 1 : 0, 0, {}, {}});
    int r = ToAnyReg(e);
    int d = e.temp ? r : Temp();
    Emit(t->kind == TypeKind::String ? Op::StrLen : Op::ArrLen, d, r);
    // A string's High is its length, but an array's is one less: five elements give 4 and an empty
    // array gives -1.
    if (t->kind != TypeKind::String) Emit(Op::AddImm, d, d, static_cast<uint16_t>(-1), NormInt32);
    return RegisterExpr(tInteger_, d, true);
  }
  FailAt(vat, "Ordinal type, array or string expected");
}

ExprValue Compiler::IntrinsicStep(::Intrinsic which) {
  Expect(Tok::LParen);
  Token pat = cur_;
  Place p = ParseVariableArgument();
  if (!IsOrdinal(p.type) || p.type->kind == TypeKind::Boolean) FailAt(pat, "Ordinal variable expected");
  ExprValue amount = ConstantExpr(tInteger_, ConstantValue{1, 0, {}, {}});
  if (Accept(Tok::Comma)) {
    Token aat = cur_;
    amount = ParseExpr();
    if (!IsInteger(amount.type)) FailAt(aat, "Integer expected");
  }
  Expect(Tok::RParen);
  bool dec = which == Intrinsic::Dec;
  Norm norm = NormOf(p.type);
  // The range stops at -32767 because Dec negates the amount: -32768 would become 32768, which
  // does not fit the signed 16-bit immediate. Dec(x, 5) is emitted as adding -5.
  if (amount.kind == ExprValue::Const && amount.c.i >= -32767 && amount.c.i <= 32767) {
    int16_t imm = static_cast<int16_t>(dec ? -amount.c.i : amount.c.i);
    if (p.kind == Place::Local) {
      Emit(Op::AddImm, p.reg, p.reg, static_cast<uint16_t>(imm), norm);
    } else {
      ExprValue v = Read(p);
      int t = ToTemp(v);
      Emit(Op::AddImm, t, t, static_cast<uint16_t>(imm), norm);
      Write(p, RegisterExpr(p.type, t, true), pat);
    }
    return NoValue();
  }
  // The amount is complete before the variable is read, so if a function called in it changes that
  // variable, the step applies to the changed value.
  int ar = ToAnyReg(amount);
  if (p.kind == Place::Local) {
    Emit(dec ? Op::Sub : Op::Add, p.reg, p.reg, ar, norm);
  } else {
    ExprValue v = Read(p);
    int t = ToTemp(v);
    Emit(dec ? Op::Sub : Op::Add, t, t, ar, norm);
    Write(p, RegisterExpr(p.type, t, true), pat);
  }
  return NoValue();
}

ExprValue Compiler::IntrinsicOrdinal(::Intrinsic which) {
  Expect(Tok::LParen);
  Token vat = cur_;
  ExprValue e = ParseExpr();
  Expect(Tok::RParen);
  // A comparison may still be pending as a condition, so it is turned into a register value before
  // its type is changed or it is stepped.
  if (e.kind == ExprValue::Cmp) ToAnyReg(e);
  if (!IsOrdinal(e.type)) FailAt(vat, "Ordinal expression expected");
  if (which == Intrinsic::Ord) {
    const Type* t =
        e.type->kind == TypeKind::Int64 ? tInt64_ : e.type->kind == TypeKind::Cardinal ? tCardinal_ : tInteger_;
    // Ord emits no conversion: the same constant or register is handed back under an integer type,
    // with Int64 and Cardinal kept apart so their ranges survive.
    e.type = t;
    return e;
  }
  if (which == Intrinsic::Chr) {
    if (!IsInteger(e.type)) FailAt(vat, "Integer expected");
    // Only the low eight bits count, here as in the Norm instruction below: Chr(321) gives 321 -
    // 256 = 65, the letter A.
    if (e.kind == ExprValue::Const)
      return ConstantExpr(tChar_, ConstantValue{static_cast<uint8_t>(e.c.i), 0, {}, {}});
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::Norm, t, r, 0, NormUInt8);
    return RegisterExpr(tChar_, t, true);
  }
  int16_t step = which == Intrinsic::Succ ? 1 : -1;
  if (e.kind == ExprValue::Const) {
    // Constants are normalized to their type just as AddImm does at run time, so folding does not
    // change the result.
    e.c.i = Normalize(e.c.i + step, NormOf(e.type));
    return e;
  }
  int r = ToAnyReg(e);
  int t = e.temp ? r : Temp();
  Emit(Op::AddImm, t, r, static_cast<uint16_t>(step), NormOf(e.type));
  return RegisterExpr(e.type, t, true);
}

ExprValue Compiler::IntrinsicAbs() {
  Expect(Tok::LParen);
  Token vat = cur_;
  ExprValue e = ParseExpr();
  Expect(Tok::RParen);
  if (e.type->kind == TypeKind::Extended) {
    if (e.kind == ExprValue::Const) {
      e.c.r = std::fabs(e.c.r);
      return e;
    }
    int r = ToAnyReg(e);
    int t = e.temp ? r : Temp();
    Emit(Op::RealAbs, t, r);
    return RegisterExpr(tExtended_, t, true);
  }
  if (!IsInteger(e.type)) FailAt(vat, "Number expected");
  if (e.kind == ExprValue::Const) {
    // Negation goes through unsigned arithmetic because negating the smallest 64-bit integer
    // directly would be a signed overflow, undefined in C++. An ordinary value such as -5 becomes
    // 5.
    e.c.i = Normalize(e.c.i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(e.c.i)) : e.c.i, NormOf(e.type));
    return e;
  }
  int r = ToAnyReg(e);
  int t = e.temp ? r : Temp();
  Emit(Op::Abs, t, r, 0, NormOf(e.type));
  return RegisterExpr(e.type, t, true);
}

ExprValue Compiler::IntrinsicAssigned() {
  Expect(Tok::LParen);
  Token vat = cur_;
  ExprValue e = ParseExpr();
  Expect(Tok::RParen);
  if (e.type->kind != TypeKind::Class && e.type->kind != TypeKind::Procedural &&
      e.type->kind != TypeKind::DynArray && e.type->kind != TypeKind::Exception && e.type->kind != TypeKind::Nil)
    FailAt(vat, "Object, routine or array expected");
  // A routine named without being called is first made into a register value, so that its number
  // can be tested like that of a procedural variable.
  if (e.kind == ExprValue::Routine) ToAnyReg(e);
  int r = ToAnyReg(e);
  int t = e.temp ? r : Temp();
  if (e.type->kind == TypeKind::Procedural) {
    // By the routine's number alone, as in a comparison with nil.
    Emit(Op::BoolNot, t, r);
  } else {
    Emit(Op::IsNil, t, r);
  }
  // Both branches leave "is nil" in t and this turns it round. For a routine number 7 the first
  // BoolNot gives 0 and this one 1; for number 0 they give 1 and then 0.
  Emit(Op::BoolNot, t, t);
  return RegisterExpr(tBoolean_, t, true);
}

ExprValue Compiler::IntrinsicSetMember(::Intrinsic which) {
  Expect(Tok::LParen);
  Token pat = cur_;
  Place p = ParseVariableArgument();
  if (p.type->kind != TypeKind::Set) FailAt(pat, "Set variable expected");
  Expect(Tok::Comma);
  Token vat = cur_;
  // The member is converted to the set's element type, so a value of an unrelated type is reported
  // at the second argument.
  ExprValue e = Coerce(ParseExpr(), p.type->elem, vat);
  Expect(Tok::RParen);
  int v = ToAnyReg(e);
  Op op = which == Intrinsic::Include ? Op::SetInclude : Op::SetExclude;
  if (p.kind == Place::Local) {
    Emit(op, p.reg, p.reg, v);
  } else {
    // A set outside the local registers is changed in a temporary copy and has no effect on the
    // variable until it is written back.
    ExprValue s = Read(p);
    int t = ToTemp(s);
    Emit(op, t, t, v);
    Write(p, RegisterExpr(p.type, t, true), pat);
  }
  return NoValue();
}
