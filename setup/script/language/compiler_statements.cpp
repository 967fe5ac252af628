// The compiler's statements.
#include "setup/script/language/compiler.h"

namespace {

bool IsFinallyOrExcept(Tok t) { return t == Tok::Except || t == Tok::Finally; }

}  // namespace

void Compiler::ParseBlock() {
  Expect(Tok::Begin);
  ParseStatementList(Tok::EndKw);
  Expect(Tok::EndKw);
}

// Parses statements separated by semicolons up to one of the closing tokens, which is left for the
// caller to consume. A semicolon before the closing token is fine, because ParseStatement accepts
// an empty statement.
void Compiler::ParseStatementList(Tok end1, Tok end2, Tok end3) {
  for (;;) {
    ParseStatement();
    if (Accept(Tok::Semicolon)) continue;
    if (cur_.kind == end1 || cur_.kind == end2 || cur_.kind == end3) return;
    // Identifiers and the tokens from Tok::And on are quoted as written in the script; the others
    // go by TokenName. This relies on the order of the Tok values.
    std::string found = cur_.kind == Tok::Ident || cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
    Fail("';' expected but " + found + " found");
  }
}

void Compiler::ParseStatement() {
  DepthGuard guard(*this);
  // Temporaries taken by the statement are released at its end by going back to this mark. A
  // nested statement goes back only to its own, higher mark, so registers held by an enclosing
  // case, for or with stay reserved during the body.
  int mark = fn_->top;
  posLine_ = cur_.line;
  posColumn_ = cur_.column;
  // These tokens can follow a statement, so meeting one at the start means the statement is empty.
  // It gets no Statement instruction and the token stays for the caller.
  bool empty = cur_.kind == Tok::Semicolon || cur_.kind == Tok::EndKw || cur_.kind == Tok::Else ||
               cur_.kind == Tok::Until || IsFinallyOrExcept(cur_.kind) || cur_.kind == Tok::End;
  if (!empty && options_.debugInfo) Emit(Op::Statement);
  switch (cur_.kind) {
    case Tok::Begin: ParseBlock(); break;
    case Tok::If: ParseIf(); break;
    case Tok::Case: ParseCase(); break;
    case Tok::For: ParseFor(); break;
    case Tok::While: ParseWhile(); break;
    case Tok::Repeat: ParseRepeat(); break;
    case Tok::With: ParseWith(); break;
    case Tok::Try: ParseTry(); break;
    case Tok::Raise: ParseRaise(); break;
    case Tok::Ident: ParseAssignmentOrCall(); break;
    default:
      if (!empty) {
        std::string found = cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
        Fail("Statement expected but " + found + " found");
      }
      break;
  }
  fn_->top = mark;
}

void Compiler::ParseIf() {
  Next();
  Token at = cur_;
  ExprValue cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
  int skip = CondJump(cond, false);
  Expect(Tok::Then);
  ParseStatement();
  if (Accept(Tok::Else)) {
    // The jump over the else part is emitted before skip is patched, so a false condition lands
    // behind it, on the first instruction of the else part.
    int over = EmitJump(Op::Jump);
    PatchHere(skip);
    ParseStatement();
    PatchHere(over);
  } else {
    PatchHere(skip);
  }
}

void Compiler::ParseCase() {
  Next();
  Token at = cur_;
  ExprValue sel = ParseExpr();
  bool isString = sel.type->kind == TypeKind::String || sel.type->kind == TypeKind::Char;
  // Char selectors are compared as ordinals, which also permits ranges, so isString stays true for
  // String alone.
  if (sel.type->kind == TypeKind::Char) isString = false;
  if (!IsOrdinal(sel.type) && sel.type->kind != TypeKind::String) FailAt(at, "Ordinal or string expression expected");
  // The selector is evaluated once, and its register serves the tests of all labels.
  int selReg = ToAnyReg(sel);
  Expect(Tok::Of);
  std::vector<int> ends;
  while (cur_.kind != Tok::Else && cur_.kind != Tok::EndKw) {
    std::vector<int> matches;
    for (;;) {
      Token lat = cur_;
      const Type* lt = nullptr;
      ConstantValue lo = ParseConstExpr(&lt);
      ExprValue loEx = Coerce(ConstantExpr(lt, lo), sel.type, lat, "case label");
      if (Accept(Tok::DotDot)) {
        const Type* ht = nullptr;
        ConstantValue hi = ParseConstExpr(&ht);
        ExprValue hiEx = Coerce(ConstantExpr(ht, hi), sel.type, lat, "case label");
        if (isString) FailAt(lat, "Ranges of strings are not allowed");
        int lr = ToAnyReg(loEx);
        // A range takes two tests. For 3..7, a selector of 2 jumps past the second test, 5 fails
        // the first and matches the second, and 9 fails both and falls through to the next label.
        int below = Emit(Op::JumpIntCmp, selReg, lr, 0, CmpLt);
        int hr = ToAnyReg(hiEx);
        matches.push_back(Emit(Op::JumpIntCmp, selReg, hr, 0, CmpLe));
        PatchHere(below);
      } else if (isString) {
        int lr = ToAnyReg(loEx);
        int t = Temp();
        Emit(Op::StrCmp, t, selReg, lr, CmpEq);
        matches.push_back(EmitJump(Op::JumpIf, t));
      } else if (loEx.c.i >= -32768 && loEx.c.i <= 32767) {
        // A label that fits 16 signed bits goes into the instruction itself; a larger one needs a
        // register.
        matches.push_back(Emit(Op::JumpIntCmpImm, selReg, static_cast<uint16_t>(static_cast<int16_t>(loEx.c.i)), 0, CmpEq));
      } else {
        int lr = ToAnyReg(loEx);
        matches.push_back(Emit(Op::JumpIntCmp, selReg, lr, 0, CmpEq));
      }
      if (!Accept(Tok::Comma)) break;
    }
    Expect(Tok::Colon);
    // Reached when no label matched, this jump goes to the next branch's tests. The body starts
    // right behind it, and that is where the matches are sent.
    int next = EmitJump(Op::Jump);
    int body = Label();
    for (int m : matches) Patch(m, body);
    ParseStatement();
    ends.push_back(EmitJump(Op::Jump));
    PatchHere(next);
    if (!Accept(Tok::Semicolon)) break;
  }
  // The last branch's failed tests lead here, so the else part runs when nothing matched; without
  // one, control simply goes on past the case.
  if (Accept(Tok::Else)) ParseStatementList(Tok::EndKw);
  Expect(Tok::EndKw);
  int end = Label();
  for (int e : ends) Patch(e, end);
}

void Compiler::ParseFor() {
  Next();
  Token at = cur_;
  Place var = ParseDesignator();
  if (var.kind != Place::Local && var.kind != Place::Global && var.kind != Place::Up && var.kind != Place::Ref)
    FailAt(at, "For loop control variable must be a simple variable");
  if (!IsOrdinal(var.type)) FailAt(at, "For loop control variable must have an ordinal type");
  if (var.readOnly) FailAt(at, "Cannot assign to a constant parameter");
  Expect(Tok::Assign);
  Token sat = cur_;
  ExprValue start = Coerce(ParseExpr(), var.type, sat);
  Write(var, start, sat);
  bool down = false;
  if (Accept(Tok::Downto))
    down = true;
  else
    Expect(Tok::To);
  Token lat = cur_;
  ExprValue limit = Coerce(ParseExpr(), var.type, lat);
  int limitReg;
  // A limit that is not constant is copied to a temporary of its own, so assignments in the body
  // to variables it was computed from do not change the number of rounds.
  if (limit.kind == ExprValue::Const) {
    limitReg = ToAnyReg(limit);
  } else {
    limitReg = Temp();
    ToReg(limit, limitReg);
  }
  Expect(Tok::Do);
  // Gives a register holding the counter: a local's own, or a fresh read for a variable kept
  // elsewhere, since the body may have changed it.
  auto counter = [&]() -> int {
    if (var.kind == Place::Local) return var.reg;
    ExprValue e = Read(var);
    return ToAnyReg(e);
  };
  int mark = fn_->top;
  // Skips the loop when the start is already past the limit, as in 5 to 3.
  int skip = Emit(Op::JumpIntCmp, counter(), limitReg, 0, down ? CmpLt : CmpGt);
  fn_->top = mark;
  int top = Label();
  fn_->loops.push_back({});
  fn_->loops.back().handlerDepth = fn_->handlerDepth;
  ParseStatement();
  int cont = Label();
  Loop loop = std::move(fn_->loops.back());
  fn_->loops.pop_back();
  for (int c : loop.continues) Patch(c, cont);
  int c = counter();
  // The limit is tested before the step, so the counter is not moved past it. Stepping first would
  // let a loop up to the type's highest value wrap round and go on. From 1 to 3, the body runs
  // with 1, 2 and 3, then this jump leaves.
  int done = Emit(Op::JumpIntCmp, c, limitReg, 0, CmpEq);
  if (var.kind == Place::Local) {
    Emit(Op::AddImm, var.reg, var.reg, static_cast<uint16_t>(down ? -1 : 1), NormOf(var.type));
  } else {
    Emit(Op::AddImm, c, c, static_cast<uint16_t>(down ? -1 : 1), NormOf(var.type));
    Write(var, RegisterExpr(var.type, c, true), at);
  }
  fn_->top = mark;
  Patch(EmitJump(Op::Jump), top);
  int end = Label();
  Patch(skip, end);
  Patch(done, end);
  for (int b : loop.breaks) Patch(b, end);
}

void Compiler::ParseWhile() {
  Next();
  // The condition is compiled twice: before the loop, and after the body
  // for the jump back, so each round costs one conditional jump.
  Lexer savedLexer = *lexer_;
  // The lexer has already moved past cur_, so both must be saved to read the condition again.
  Token savedToken = cur_;
  Token at = cur_;
  ExprValue cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
  int skip = CondJump(cond, false);
  Expect(Tok::Do);
  int top = Label();
  fn_->loops.push_back({});
  fn_->loops.back().handlerDepth = fn_->handlerDepth;
  ParseStatement();
  Loop loop = std::move(fn_->loops.back());
  fn_->loops.pop_back();
  // Continue lands on the second copy of the condition, so it is tested before another round.
  int cont = Label();
  for (int c : loop.continues) Patch(c, cont);
  // Remembers where the body ended. Once the condition has been replayed, parsing must resume
  // here, or the body would be read a second time.
  Lexer afterLexer = *lexer_;
  Token afterToken = cur_;
  *lexer_ = savedLexer;
  cur_ = savedToken;
  int savedLine = posLine_, savedColumn = posColumn_;
  posLine_ = at.line;
  posColumn_ = at.column;
  ExprValue again = Coerce(ParseExpr(), tBoolean_, at, "condition");
  int back = CondJump(again, true);
  Patch(back, top);
  *lexer_ = afterLexer;
  cur_ = afterToken;
  posLine_ = savedLine;
  posColumn_ = savedColumn;
  int end = Label();
  Patch(skip, end);
  for (int b : loop.breaks) Patch(b, end);
}

void Compiler::ParseRepeat() {
  Next();
  int top = Label();
  fn_->loops.push_back({});
  fn_->loops.back().handlerDepth = fn_->handlerDepth;
  // The body needs no begin and end, since until closes the list.
  ParseStatementList(Tok::Until);
  Expect(Tok::Until);
  Loop loop = std::move(fn_->loops.back());
  fn_->loops.pop_back();
  int cont = Label();
  for (int c : loop.continues) Patch(c, cont);
  Token at = cur_;
  posLine_ = at.line;
  posColumn_ = at.column;
  ExprValue cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
  // The jump back is taken while the condition is false. Continue also leads to this test, so it
  // can end the loop.
  int back = CondJump(cond, false);
  Patch(back, top);
  int end = Label();
  for (int b : loop.breaks) Patch(b, end);
}

void Compiler::ParseWith() {
  Next();
  size_t count = 0;
  do {
    Token at = cur_;
    ExprValue e = ParseExpr();
    if (e.type->kind != TypeKind::Record && e.type->kind != TypeKind::Class && e.type->kind != TypeKind::Exception)
      FailAt(at, "Record or object expected");
    int reg = ToAnyReg(e);
    // Each item is added before the next is parsed, so in "with a, b do" the second can be found
    // as a member of the first.
    fn_->withs.push_back({e.type, reg});
    ++count;
  } while (Accept(Tok::Comma));
  Expect(Tok::Do);
  ParseStatement();
  // Removes just the items this statement added; those of enclosing with statements stay in force.
  fn_->withs.resize(fn_->withs.size() - count);
}

void Compiler::ParseTry() {
  Next();
  int modeReg = Temp();
  int tryAt = Emit(Op::Try, modeReg);
  // While the body is compiled the handler counts as open, so an Exit, Break or Continue in it
  // that leaves the try is emitted as Leave and not as a plain jump.
  ++fn_->handlerDepth;
  ParseStatementList(Tok::Except, Tok::Finally);
  --fn_->handlerDepth;
  if (Accept(Tok::Except)) {
    Emit(Op::EndTry);
    int over = EmitJump(Op::Jump);
    Patch(tryAt, Label());
    // The except part counts as a handler too until EndExcept closes it, so jumping out of it also
    // needs Leave.
    ++fn_->handlerDepth;
    if (cur_.kind == Tok::Ident && cur_.upper == "ON") {
      std::vector<int> done;
      bool caught = false;
      while (cur_.kind == Tok::Ident && cur_.upper == "ON") {
        Next();
        Token nameAt = cur_;
        std::string name = ExpectIdent();
        // Without a colon the single name is the class, as in "on Exception do"; with one, the
        // first name is the variable and the class follows.
        std::string className = name;
        bool named = false;
        if (Accept(Tok::Colon)) {
          className = cur_.text;
          ExpectIdent();
          named = true;
        }
        Symbol* cls = Lookup(UpperName(className));
        if (!cls || cls->kind != Symbol::TypeName || cls->type->kind != TypeKind::Exception)
          FailAt(nameAt, "not supported yet: exception class '" + className + "'");
        Expect(Tok::Do);
        int mark = fn_->top;
        // Each handler has its own scope, so several can use the same variable name.
        scopes_.emplace_back();
        if (named) {
          int reg = Temp();
          Emit(Op::CurrentException, reg);
          Symbol s;
          s.kind = Symbol::Var;
          s.name = name;
          s.type = tException_;
          s.slot = reg;
          s.level = fn_->level;
          Declare(std::move(s), nameAt);
        }
        // Every exception is an Exception, so only the first handler runs.
        int skip = caught ? EmitJump(Op::Jump) : -1;
        ParseStatement();
        if (skip >= 0) PatchHere(skip);
        caught = true;
        // A finished handler goes to the common end in front of EndExcept, so the exception is
        // closed on this path as well.
        done.push_back(EmitJump(Op::Jump));
        scopes_.pop_back();
        fn_->top = mark;
        if (!Accept(Tok::Semicolon)) break;
      }
      if (Accept(Tok::Else)) {
        int skip = EmitJump(Op::Jump);
        ParseStatementList(Tok::EndKw);
        PatchHere(skip);
      }
      int end = Label();
      for (int d : done) Patch(d, end);
    } else {
      ParseStatementList(Tok::EndKw);
    }
    --fn_->handlerDepth;
    Emit(Op::EndExcept);
    // The path without an exception lands behind EndExcept, because it never entered the except
    // part.
    PatchHere(over);
    Expect(Tok::EndKw);
  } else {
    Expect(Tok::Finally);
    // Marks the Try instruction emitted earlier as belonging to a finally; only here is it known
    // which kind of part follows the body.
    Proc().code[static_cast<size_t>(tryAt)].x = 1;
    Emit(Op::EndTry);
    // A body that ends normally sets the mode to 0 and falls into the finally part. The handler's
    // entry is the label after this load, so arriving there does not reset the mode.
    Emit(Op::LoadInt, modeReg, 0);
    Patch(tryAt, Label());
    ParseStatementList(Tok::EndKw);
    Emit(Op::EndFinally, modeReg);
    Expect(Tok::EndKw);
  }
}

void Compiler::ParseRaise() {
  Next();
  // A raise with nothing after it passes on the current exception, and it is recognized by a token
  // that can end a statement.
  if (cur_.kind == Tok::Semicolon || cur_.kind == Tok::EndKw || cur_.kind == Tok::Else || cur_.kind == Tok::Until ||
      IsFinallyOrExcept(cur_.kind)) {
    Emit(Op::Reraise);
    return;
  }
  Token at = cur_;
  ExprValue e = ParseExpr();
  if (e.type->kind != TypeKind::Exception) FailAt(at, "Exception object expected");
  Emit(Op::Raise, ToAnyReg(e));
}

// Both forms are recorded in the same list, so whoever patches the targets need not know which was
// emitted. A Break inside one try within its loop gives Leave with a count of 1.
void Compiler::EmitLeave(int handlers, std::vector<int>& jumps) {
  if (handlers == 0)
    jumps.push_back(EmitJump(Op::Jump));
  else
    jumps.push_back(Emit(Op::Leave, handlers));
}

void Compiler::ParseAssignmentOrCall() {
  Token at = cur_;
  Place p = ParseDesignator();
  if (cur_.kind == Tok::Assign) {
    Next();
    // Parsing the target may have moved the position, so it goes back to the start of the
    // statement before the value is compiled.
    posLine_ = at.line;
    posColumn_ = at.column;
    Token vat = cur_;
    ExprValue value = ParseExpr();
    Write(p, value, vat);
    return;
  }
  if (p.kind == Place::Value && p.value.kind == ExprValue::Reg && p.value.proc == -2) return;  // a call
  // A procedural variable standing alone is called, even without parentheses, and its result is
  // not used.
  if (p.type && p.type->kind == TypeKind::Procedural && p.kind != Place::Value) {
    ExprValue routine = Read(p);
    CallIndirect(routine, at);
    return;
  }
  // This must come before the general error, so that "a = 5" gets the message about the missing
  // colon.
  if (cur_.kind == Tok::Equal) FailAt(cur_, "':=' expected but '=' found");
  FailAt(at, "Statement expected, but expression found");
}
