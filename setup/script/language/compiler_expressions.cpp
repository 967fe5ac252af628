// The compiler's expressions: operators by precedence, short-circuit
// Booleans, concatenation chains, set constructors and factors.
#include "setup/script/language/compiler.h"

// Parses expressions by recursive descent, one method for each level of precedence: ParseExpr
// takes comparisons, ParseSimple the additive operators, ParseTerm the multiplicative ones and
// ParseFactor the operands. Each returns an ExprValue that may still be a constant, a pending
// comparison or a routine, and it gets a register only when an instruction needs one. Temporaries
// are handed out in stack order through fn_->top, which ShortCircuit and ConcatChain set back once
// their operands are used up. Operators of one level group from the left.
ExprValue Compiler::ParseExpr() {
  DepthGuard guard(*this);
  ExprValue l = ParseSimple();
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
      if (!s || s->kind != Symbol::TypeName || s->type->kind != TypeKind::Class) FailAt(cat, "Class type expected");
      if (l.type->kind != TypeKind::Class) FailAt(at, "Object expected before 'is'");
      int r = ToAnyReg(l);
      // The object's register can take the Boolean result if it is a temporary; a variable must
      // keep its object.
      int t = l.temp ? r : Temp();
      Emit(Op::IsClass, t, r, ClassIndex(s->type->cls));
      l = RegisterExpr(tBoolean_, t, true);
      continue;
    }
    ExprValue r = ParseSimple();
    l = Compare(op, l, r, at);
  }
}


// "or" (decidedOn true) and "and" (false) on Booleans: the right operand runs
// only when the left one has not decided the result. A constant left operand
// that decides it drops the right operand's code again.
ExprValue Compiler::ShortCircuit(ExprValue l, bool decidedOn, ExprValue (Compiler::*operand)(), const Token& at) {
  if (l.kind == ExprValue::Const) {
    // The right operand is parsed even when it will be dropped, so its syntax and type are still
    // checked. For "False and F(x)" the left side decides, and the code is cut back to the size
    // noted here.
    size_t size = Proc().code.size();
    int mark = fn_->top;
    ExprValue r = Coerce((this->*operand)(), tBoolean_, at);
    if ((l.c.i != 0) == decidedOn) {
      Proc().code.resize(size);
      // The line and column tables run parallel to the code, one entry for each instruction, so
      // they must be cut to the same size.
      if (options_.debugInfo) {
        Proc().lines.resize(size);
        Proc().columns.resize(size);
      }
      fn_->top = mark;
      return l;
    }
    // A constant left side that does not decide leaves the right operand as the whole result:
    // "True and x" is just x, with no jump.
    return r;
  }
  // Both paths must end with the result in t. In "a or b" a true a jumps past the right operand
  // with t already correct; otherwise b overwrites t. The copy into a temporary keeps the variable
  // a itself from being changed.
  int t = ToTemp(l);
  int j = CondJump(RegisterExpr(tBoolean_, t, true), decidedOn);
  ExprValue r = Coerce((this->*operand)(), tBoolean_, at);
  ToReg(r, t);
  PatchHere(j);
  fn_->top = t + 1;
  return RegisterExpr(tBoolean_, t, true);
}

ExprValue Compiler::ParseSimple() {
  ExprValue l = ParseTerm();
  for (;;) {
    Tok op = cur_.kind;
    if (op != Tok::Plus && op != Tok::Minus && op != Tok::Or && op != Tok::Xor) return l;
    Token at = cur_;
    Next();
    // Only a Boolean left side short-circuits. With integers "or" works on bits, so both operands
    // are evaluated and go to Binary.
    if (op == Tok::Or && l.type && l.type->kind == TypeKind::Boolean) {
      l = ShortCircuit(l, true, &Compiler::ParseTerm, at);
      continue;
    }
    // A chain starts only from a left side that is not constant. Constant beginnings go through
    // Binary instead.
    if (op == Tok::Plus && l.type && (l.type->kind == TypeKind::String || l.type->kind == TypeKind::Char) &&
        l.kind != ExprValue::Const) {
      l = ConcatChain(l, at);
      continue;
    }
    ExprValue r = ParseTerm();
    l = Binary(op, l, r, at);
  }
}

// a + b + c + ...: every part is evaluated into consecutive registers first,
// then one instruction joins them, appending in place when the result goes
// back into the first part's variable.
ExprValue Compiler::ConcatChain(ExprValue first, const Token& at) {
  ExprValue head = Coerce(first, tString_, at);
  int headReg = ToAnyReg(head);
  int base = fn_->top;
  int count = 0;
  for (;;) {
    Token pat = cur_;
    // Gives back the registers used for the previous part, so that part number count, starting
    // from 0, ends up in exactly base + count.
    fn_->top = base + count;
    ExprValue part = ParseTerm();
    if (part.type->kind != TypeKind::String && part.type->kind != TypeKind::Char) {
      if (count == 0) return Binary(Tok::Plus, head, part, at);
      FailAt(pat, "Type mismatch: String expected but " + TypeText(part.type) + " found");
    }
    part = Coerce(part, tString_, pat);
    fn_->top = base + count;
    int slot = Temp();
    ToReg(part, slot);
    fn_->top = slot + 1;
    ++count;
    // A longer chain is split: ParseSimple sees the remaining plus and starts a new chain with
    // this result as its head. With 300 parts after the first, one instruction joins 255 and the
    // next 45.
    if (cur_.kind != Tok::Plus || count == 255) break;
    Next();
  }
  posLine_ = at.line;
  posColumn_ = at.column;
  // A temporary head is extended in its own register, while a variable must stay unchanged, so the
  // result then goes to base. That is also the first part's register, so the parts must be taken
  // in before the result is stored. With base 7 the top becomes 8.
  int dest = head.kind == ExprValue::Reg && head.temp ? headReg : base;
  Emit(Op::ConcatList, dest, headReg, base, count);
  fn_->top = dest + 1;
  return RegisterExpr(tString_, dest, true);
}

// "and" binds as tightly as multiplication and tighter than comparisons, so "a = 1 and b = 2"
// groups as a = (1 and b) = 2 unless parentheses are used.
ExprValue Compiler::ParseTerm() {
  ExprValue l = ParseFactor();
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
      if (!s || s->kind != Symbol::TypeName || s->type->kind != TypeKind::Class) FailAt(cat, "Class type expected");
      // Unlike "is", a cast with "as" also accepts nil.
      if (l.type->kind != TypeKind::Class && l.type->kind != TypeKind::Nil) FailAt(at, "Object expected before 'as'");
      int r = ToAnyReg(l);
      int t = l.temp ? r : Temp();
      Emit(Op::CastClass, t, r, ClassIndex(s->type->cls));
      l = RegisterExpr(s->type, t, true);
      continue;
    }
    if (op == Tok::And && l.type && l.type->kind == TypeKind::Boolean) {
      l = ShortCircuit(l, false, &Compiler::ParseFactor, at);
      continue;
    }
    ExprValue r = ParseFactor();
    l = Binary(op, l, r, at);
  }
}

// Gathers the constant elements into one set while parsing and adds the others at run time. For
// [1, n, 3..5] the constant holds 1, 3, 4 and 5, and a single SetInclude adds n. If want is null,
// the first element determines the element type.
ExprValue Compiler::SetConstructor(const Type* want) {
  Token at = cur_;
  Expect(Tok::LBracket);
  const Type* elem = want ? want->elem : nullptr;
  ConstantValue constant;
  struct Item {
    ExprValue lo, hi;
    bool range;
  };
  std::vector<Item> dynamic;
  if (cur_.kind != Tok::RBracket) {
    for (;;) {
      Token iat = cur_;
      ExprValue lo = ParseExpr();
      if (!IsOrdinal(lo.type)) FailAt(iat, "Ordinal expression expected in a set");
      if (lo.type->kind == TypeKind::String) FailAt(iat, "Ordinal expression expected in a set");
      if (!elem) elem = lo.type;
      // An integer keeps its own integer type instead of being converted to the set's element
      // type, so that 300 reaches the range check below as 300.
      lo = Coerce(lo, IsInteger(elem) && IsInteger(lo.type) ? lo.type : elem, iat, "set element");
      Item item{lo, {}, false};
      if (Accept(Tok::DotDot)) {
        item.hi = Coerce(ParseExpr(), item.lo.type, iat, "set element");
        item.range = true;
      }
      bool isConst = item.lo.kind == ExprValue::Const && (!item.range || item.hi.kind == ExprValue::Const);
      if (isConst) {
        int64_t lo64 = item.lo.c.i, hi64 = item.range ? item.hi.c.i : item.lo.c.i;
        if (lo64 < 0 || hi64 > 255) FailAt(iat, "Set element out of range");
        // A reversed constant range such as 5..3 adds nothing, because the loop never runs.
        for (int64_t v = lo64; v <= hi64; ++v) constant.set.set(static_cast<size_t>(v));
      } else {
        // Fixes the value now: in [i, F(x)] the call could change i before the set is built
        // further down.
        if (item.lo.kind != ExprValue::Const) ToTemp(item.lo);
        if (item.range && item.hi.kind != ExprValue::Const) ToTemp(item.hi);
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
      t.kind = TypeKind::Set;
      t.elem = elem;
      type = NewType(t);
    }
  }
  if (dynamic.empty()) return ConstantExpr(type, constant);
  ExprValue base = ConstantExpr(type, constant);
  // The constant part is loaded into a temporary that the following instructions extend in place.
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
  return RegisterExpr(type, d, true);
}

ExprValue Compiler::ParseFactor() {
  // "not" and the signs call ParseFactor directly without passing through ParseExpr, so this
  // recursion needs its own guard.
  DepthGuard guard(*this);
  Token at = cur_;
  switch (cur_.kind) {
    case Tok::Int: {
      ConstantValue v;
      if (cur_.intValue > static_cast<uint64_t>(INT64_MAX)) Fail("Number too large");
      v.i = static_cast<int64_t>(cur_.intValue);
      Next();
      // The value selects the type: 2147483647 is still an Integer, 2147483648 becomes an Int64.
      return ConstantExpr(v.i <= INT32_MAX ? tInteger_ : tInt64_, v);
    }
    case Tok::Real: {
      ConstantValue v;
      v.r = cur_.realValue;
      Next();
      return ConstantExpr(tExtended_, v);
    }
    case Tok::String: {
      ConstantValue v;
      const Type* t = tString_;
      // A literal of exactly one character is a Char; an empty or longer one is a String. Going
      // through unsigned char keeps codes above 127 positive.
      if (cur_.text.size() == 1) {
        t = tChar_;
        v.i = static_cast<unsigned char>(cur_.text[0]);
      } else {
        v.s = cur_.text;
      }
      Next();
      return ConstantExpr(t, v);
    }
    case Tok::Nil:
      Next();
      return ConstantExpr(tNil_, {});
    case Tok::LParen: {
      Next();
      ExprValue e = ParseExpr();
      Expect(Tok::RParen);
      if (cur_.kind == Tok::Dot || cur_.kind == Tok::LBracket) {
        // The parenthesized value is wrapped in a place so that Postfix can apply indexes and
        // members to it as it does to a name.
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
      ExprValue e = ParseFactor();
      if (e.type->kind == TypeKind::Boolean) {
        if (e.kind == ExprValue::Const) {
          e.c.i = !e.c.i;
          return e;
        }
        if (e.kind == ExprValue::Cmp) {
          // A pending comparison is negated by inverting its condition, which needs no
          // instruction.
          e.cmp = Invert(e.cmp);
          return e;
        }
        int r = ToAnyReg(e);
        int t = e.temp ? r : Temp();
        Emit(Op::BoolNot, t, r);
        return RegisterExpr(tBoolean_, t, true);
      }
      if (!IsInteger(e.type)) FailAt(at, "Type mismatch in 'not'");
      if (e.kind == ExprValue::Const) {
        e.c.i = Normalize(~e.c.i, NormOf(e.type));
        return e;
      }
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      Emit(Op::BitNot, t, r, 0, NormOf(e.type));
      return RegisterExpr(e.type, t, true);
    }
    case Tok::Minus:
    case Tok::Plus: {
      bool minus = cur_.kind == Tok::Minus;
      Next();
      ExprValue e = ParseFactor();
      if (!IsInteger(e.type) && e.type->kind != TypeKind::Extended) FailAt(at, "Type mismatch in sign");
      if (!minus) return e;
      if (e.kind == ExprValue::Const) {
        if (e.type->kind == TypeKind::Extended)
          e.c.r = -e.c.r;
        else
          e.c.i = static_cast<int64_t>(0 - static_cast<uint64_t>(e.c.i));
        if (e.type->kind == TypeKind::Cardinal) e.type = tInt64_;
        // The literal 2147483648 is an Int64, but negated it fits again, so -2147483648 ends up as
        // an Integer.
        if (e.type->kind == TypeKind::Int64 && e.c.i >= INT32_MIN && e.c.i <= INT32_MAX) e.type = tInteger_;
        return e;
      }
      if (e.kind == ExprValue::Cmp) ToAnyReg(e);
      int r = ToAnyReg(e);
      int t = e.temp ? r : Temp();
      if (e.type->kind == TypeKind::Extended) {
        Emit(Op::RealNeg, t, r);
        return RegisterExpr(tExtended_, t, true);
      }
      // The result type must have room for negative values: Cardinal widens to Int64, and the
      // smaller integer types to Integer.
      const Type* type = e.type->kind == TypeKind::Int64 || e.type->kind == TypeKind::Cardinal ? tInt64_ : tInteger_;
      Emit(Op::Neg, t, r, 0, NormOf(type));
      return RegisterExpr(type, t, true);
    }
    case Tok::At: {
      Next();
      Token nat = cur_;
      std::string name = ExpectIdent();
      Symbol* s = Lookup(UpperName(name));
      if (!s) FailAt(nat, "Unknown identifier '" + name + "'");
      if (s->kind != Symbol::Routine) FailAt(nat, "'@' needs a routine of the script");
      // The value carries only the routine's number and no link to an enclosing call, which a
      // nested routine needs to reach outer variables.
      if (s->level != 0) FailAt(nat, "Nested routines cannot be used as values");
      ExprValue e;
      e.kind = ExprValue::Routine;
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
      // Tokens from Tok::And onwards are shown by their own text and earlier ones by TokenName, so
      // this message depends on the order of the Tok enumeration.
      std::string found = cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
      Fail("Expression expected but " + found + " found");
    }
  }
}
