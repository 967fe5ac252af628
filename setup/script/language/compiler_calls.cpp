// The compiler's calls: arguments, and calls of script routines, host
// routines, methods and routine values.
#include <algorithm>

#include "setup/script/language/compiler.h"

// Lays out a call's arguments in consecutive registers and emits the call. A call takes a register
// a for the result, the arguments follow from a + 1 (a method's object comes first, its arguments
// from a + 2), and afterwards the register top falls back to a + 1 so that just the result stays
// reserved. ParseArgs checks count and punctuation and hands each parameter to ParseArg, which
// leaves the value in the given slot and the top right behind it. The source position is set after
// the arguments are parsed, because parsing them can move it.
void Compiler::ParseArg(const Param& param, int slot, const Token& at) {
  fn_->top = slot;
  Token aat = cur_;
  const Type* pt = param.type;
  if (param.mode == ParamMode::Var) {
    if (cur_.kind != Tok::Ident) FailAt(aat, "Variable required");
    Place p = ParseDesignator();
    if (p.kind == Place::Value || p.kind == Place::Prop || p.kind == Place::StrChar) FailAt(aat, "Variable required");
    // A reference lets the routine store into the caller's variable, so types must agree more
    // strictly than for a value. Integer types need the same normalisation, and a class needs the
    // very same host class: a routine given a descendant's variable could store a base class
    // object in it.
    bool same = p.type == pt || (IsInteger(p.type) && IsInteger(pt) && NormOf(p.type) == NormOf(pt)) ||
                (p.type->kind == pt->kind &&
                 (pt->kind == TypeKind::String || pt->kind == TypeKind::Boolean || pt->kind == TypeKind::Char ||
                  pt->kind == TypeKind::Extended || pt->kind == TypeKind::Exception)) ||
                (p.type->kind == TypeKind::DynArray && pt->kind == TypeKind::DynArray && Assignable(p.type, pt)) ||
                (p.type->kind == TypeKind::Enum && pt->kind == TypeKind::Enum && p.type->enumNames == pt->enumNames) ||
                (p.type->kind == TypeKind::Set && pt->kind == TypeKind::Set && Assignable(p.type, pt)) ||
                (p.type->kind == TypeKind::Class && pt->kind == TypeKind::Class && p.type->cls == pt->cls) ||
                (p.type->kind == TypeKind::Procedural && pt->kind == TypeKind::Procedural &&
                 SameSignature(p.type->sig, pt->sig));
    if (!same)
      FailAt(aat, "Types of actual and formal var parameters must be identical: " + TypeText(pt) + " expected but " +
                      TypeText(p.type) + " found");
    // Temp is called for its effect on maxTop, and its register is given straight back: with slot
    // 5 and top 5, top goes to 6, 7 and back to 6, while maxTop reaches at least 7.
    fn_->top = std::max(fn_->top, slot + 1);
    Temp();
    fn_->top = std::max(fn_->top - 1, slot + 1);
    MakeRef(p, slot, aat);
    fn_->top = slot + 1;
    return;
  }
  // A bracketed list for an array parameter is built in place here; for other parameter types,
  // sets among them, the bracket goes to ParseExpr.
  if ((pt->kind == TypeKind::ConstArray || pt->kind == TypeKind::DynArray) && cur_.kind == Tok::LBracket) {
    // The slot is reserved first, so item registers are taken above it and the array can be put
    // there at the end.
    fn_->top = slot + 1;
    fn_->maxTop = std::max(fn_->maxTop, fn_->top);
    Next();
    std::vector<std::pair<int, ConstItemKind>> items;
    if (cur_.kind != Tok::RBracket) {
      for (;;) {
        Token iat = cur_;
        ExprValue e = ParseExpr();
        if (e.kind == ExprValue::Cmp) ToAnyReg(e);
        // Stays Integer for ordinals without a case below, such as Byte or an enumeration.
        ConstItemKind kind = ConstItemKind::Integer;
        if (pt->kind == TypeKind::DynArray) {
          e = Coerce(e, pt->elem, iat, "array element");
          if (IsAggregate(pt->elem)) FailAt(iat, "not supported yet: open arrays of records");
        } else {
          switch (e.type->kind) {
            case TypeKind::Int64: kind = ConstItemKind::Int64; break;
            case TypeKind::Cardinal: kind = ConstItemKind::Cardinal; break;
            case TypeKind::Boolean: kind = ConstItemKind::Boolean; break;
            case TypeKind::Char: kind = ConstItemKind::Char; break;
            case TypeKind::String: kind = ConstItemKind::String; break;
            case TypeKind::Extended: kind = ConstItemKind::Extended; break;
            case TypeKind::Class: kind = ConstItemKind::Object; break;
            case TypeKind::Nil: kind = ConstItemKind::Nil; break;
            default:
              if (IsOrdinal(e.type)) break;
              FailAt(iat, "Type not allowed in an array of const: " + TypeText(e.type));
          }
        }
        // An item must keep its value while later items are parsed, so one living in a variable's
        // register is copied to a temporary. Otherwise a call in a later item could change the
        // variable before the array is filled.
        items.emplace_back(ToTemp(e), kind);
        if (!Accept(Tok::Comma)) break;
      }
    }
    Expect(Tok::RBracket);
    if (items.size() > 65535) FailAt(aat, "Too many items");
    if (pt->kind == TypeKind::ConstArray) {
      Emit(Op::NewConstArray, slot, static_cast<int>(items.size()));
      for (size_t i = 0; i < items.size(); ++i)
        Emit(Op::ConstArrayPut, slot, static_cast<int>(i), items[i].first, static_cast<int>(items[i].second));
    } else {
      // Clears what an earlier value left in the slot, so ArrSetLength starts from nil. Register n
      // holds first the length and then the indexes: for [7, 9] it is 2, then 0 to store 7 and 1
      // to store 9.
      Emit(Op::LoadNil, slot);
      int n = Temp();
      ExprValue count = ConstantExpr(tInteger_, ConstantValue{static_cast<int64_t>(items.size()), 0, {}, {}});
      ToReg(count, n);
      Emit(Op::ArrSetLength, slot, n, 0);
      for (size_t i = 0; i < items.size(); ++i) {
        ExprValue idx = ConstantExpr(tInteger_, ConstantValue{static_cast<int64_t>(i), 0, {}, {}});
        ToReg(idx, n);
        Emit(Op::SetElem, slot, n, items[i].first);
      }
    }
    fn_->top = slot + 1;
    return;
  }
  ExprValue e = Coerce(ParseExpr(), pt, aat, "argument");
  // An aggregate passed by value gets its own copy, so the routine's changes stay out of the
  // caller's variable.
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

// Without parentheses a call is accepted just for a routine that has no parameters; such a routine
// may also be called with an empty pair.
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
  // A comma here means that another argument follows the last parameter. Where there are no
  // parameters, whatever stands before the closing parenthesis is already too much.
  if (cur_.kind == Tok::Comma || (n == 0 && cur_.kind != Tok::RParen)) FailAt(cur_, "Too many actual parameters");
  Expect(Tok::RParen);
  fn_->top = first + static_cast<int>(n);
  fn_->maxTop = std::max(fn_->maxTop, fn_->top);
}

ExprValue Compiler::CallScript(const Symbol& sym, const Token& at) {
  int a = Temp();
  ParseArgs(sym.sig, a + 1, at, cur_.kind == Tok::LParen);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::Call, a, sym.proc);
  fn_->top = a + 1;
  // A routine without a result still yields an expression, typed tVoid_, so that Coerce, Compare
  // and Binary can refuse it as an operand.
  ExprValue e = RegisterExpr(sym.sig.result ? sym.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

ExprValue Compiler::CallHost(const Symbol& sym, const Token& at) {
  int a = Temp();
  ParseArgs(sym.sig, a + 1, at, cur_.kind == Tok::LParen);
  int n = static_cast<int>(sym.sig.params.size());
  // An external routine has its import number on the symbol; others get one by name, which later
  // calls of the same routine share.
  int import = sym.external ? sym.import : ImportIndex(Import::Routine, sym.name, n);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::HostCall, a, import, n);
  fn_->top = a + 1;
  ExprValue e = RegisterExpr(sym.sig.result ? sym.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

ExprValue Compiler::CallMember(ExprValue self, const MemberInfo& m, const Token& at) {
  if (self.kind == ExprValue::Cmp) ToAnyReg(self);
  int a = Temp();
  int s = Temp();
  // The object is put in its slot before the arguments are parsed, so an argument that changes the
  // variable it came from does not change which object is called.
  ToReg(self, s);
  ParseArgs(m.sig, a + 2, at, cur_.kind == Tok::LParen);
  // The object counts as an argument, so a method with two parameters is called with n = 3.
  int n = 1 + static_cast<int>(m.sig.params.size());
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::HostCall, a, ImportIndex(Import::Method, m.cls->Name() + "." + m.member->name, n), n);
  fn_->top = a + 1;
  ExprValue e = RegisterExpr(m.sig.result ? m.sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}

ExprValue Compiler::CallIndirect(ExprValue routine, const Token& at) {
  const Signature& sig = routine.type->sig;
  // The routine value gets its register before the result does, so it lies outside the argument
  // area and is still there when CallIndirect reads it.
  int r = ToAnyReg(routine);
  int a = Temp();
  ParseArgs(sig, a + 1, at, cur_.kind == Tok::LParen);
  posLine_ = at.line;
  posColumn_ = at.column;
  Emit(Op::CallIndirect, a, r);
  fn_->top = a + 1;
  ExprValue e = RegisterExpr(sig.result ? sig.result : tVoid_, a, true);
  e.proc = -2;
  return e;
}
