// The compiler's declarations: the program, constants, types, variables and routines.
#include <algorithm>

#include "setup/script/language/compiler.h"

std::vector<uint8_t> Compiler::Compile() {
  // The initialisation routine: globals' records and arrays, typed
  // constants, and a main block if the script has one.
  Procedure init;
  init.name = "!INIT";
  program_.procs.push_back(init);
  program_.initProc = 0;
  funcs_.push_back(std::make_unique<Func>());
  fn_ = funcs_.back().get();
  fn_->proc = 0;
  fn_->top = 1;
  program_.hasDebug = options_.debugInfo;
  LoadLibrary();
  SwitchSource(source_);
  ParseProgram();
  fn_ = funcs_[0].get();
  int end = Label();
  for (int j : fn_->exitJumps) Patch(j, end);
  Emit(Op::Return);
  Proc().frameSize = static_cast<uint16_t>(std::max(fn_->maxTop, 1));
  for (const auto& [name, sym] : scopes_[0])
    if (sym.kind == Symbol::Routine && !sym.defined)
      throw CompileError{sym.line, sym.column, "Unsatisfied forward declaration of '" + sym.name + "'"};
  return WriteProgram(program_);
}

void Compiler::ParseProgram() {
  if (Accept(Tok::Program)) {
    ExpectIdent();
    Expect(Tok::Semicolon);
  }
  ParseDeclarations(true);
  if (cur_.kind == Tok::Begin) {
    posLine_ = cur_.line;
    posColumn_ = cur_.column;
    ParseBlock();
    Expect(Tok::Dot);
  }
  if (cur_.kind != Tok::End) {
    std::string found = cur_.kind == Tok::Ident || cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
    Fail("Declaration expected but " + found + " found");
  }
}

void Compiler::ParseDeclarations(bool topLevel) {
  for (;;) {
    switch (cur_.kind) {
      case Tok::Const:
        ParseConstSection();
        break;
      case Tok::Type:
        ParseTypeSection();
        break;
      case Tok::Var:
        ParseVarSection(topLevel);
        break;
      case Tok::Procedure:
      case Tok::Function:
        ParseRoutine(cur_.kind == Tok::Function);
        break;
      default:
        return;
    }
  }
}

void Compiler::ParseConstSection() {
  Expect(Tok::Const);
  while (cur_.kind == Tok::Ident) {
    Token at = cur_;
    std::string name = ExpectIdent();
    if (Accept(Tok::Colon)) {
      // A typed constant: an initialised variable.
      const Type* type = ParseType();
      Expect(Tok::Equal);
      if (libraryMode_) Fail("Typed constants are not supported in host declarations");
      if (IsAggregate(type) || type->kind == TypeKind::DynArray) {
        if (type->kind != TypeKind::StaticArray) FailAt(at, "not supported yet: typed constants of this type");
        DeclareLocalVar(name, at, type);
        Symbol* sym = Lookup(UpperName(name));
        Expect(Tok::LParen);
        int mark = fn_->top;
        int container;
        if (sym->global) {
          container = Temp();
          Emit(Op::GetGlobal, container, sym->slot);
        } else {
          container = sym->slot;
        }
        for (int64_t i = type->low; i <= type->high; ++i) {
          if (i > type->low) Expect(Tok::Comma);
          const Type* vt = nullptr;
          Token vat = cur_;
          ConstantValue v = ParseConstExpr(&vt);
          ExprValue e = Coerce(ConstantExpr(vt, v), type->elem, vat);
          int idx = Temp();
          Emit(Op::LoadConst, idx, ConstIndex([&] {
                 Constant k;
                 k.kind = Constant::Int;
                 k.i = i;
                 return k;
               }()));
          int r = ToAnyReg(e);
          Emit(Op::SetElem, container, idx, r);
        }
        Expect(Tok::RParen);
        fn_->top = mark;
      } else {
        Token vat = cur_;
        const Type* vt = nullptr;
        ConstantValue v = ParseConstExpr(&vt);
        ExprValue e = Coerce(ConstantExpr(vt, v), type, vat);
        DeclareLocalVar(name, at, type);
        Symbol* sym = Lookup(UpperName(name));
        int mark = fn_->top;
        if (sym->global) {
          int r = ToAnyReg(e);
          Emit(Op::SetGlobal, r, sym->slot);
        } else {
          ToReg(e, sym->slot);
        }
        fn_->top = mark;
      }
    } else {
      Expect(Tok::Equal);
      Symbol s;
      s.kind = Symbol::Const;
      s.name = name;
      s.value = ParseConstExpr(&s.type);
      Declare(std::move(s), at);
    }
    Expect(Tok::Semicolon);
  }
}

void Compiler::ParseTypeSection() {
  Expect(Tok::Type);
  while (cur_.kind == Tok::Ident) {
    Token at = cur_;
    std::string name = ExpectIdent();
    Expect(Tok::Equal);
    const Type* t = ParseType();
    if (t->name.empty() || t->kind == TypeKind::Enum || t->kind == TypeKind::Record ||
        t->kind == TypeKind::Procedural) {
      const_cast<Type*>(t)->name = name;
    } else {
      // An alias of a named type keeps that type (TMyInt = Integer).
    }
    Symbol s;
    s.kind = Symbol::TypeName;
    s.name = name;
    s.type = t;
    Declare(std::move(s), at);
    Expect(Tok::Semicolon);
  }
}

void Compiler::DeclareLocalVar(const std::string& name, const Token& at, const Type* type) {
  Symbol s;
  s.kind = Symbol::Var;
  s.name = name;
  s.type = type;
  bool topLevel = scopes_.size() == 1;
  if (topLevel) {
    s.global = true;
    if (program_.globalCount >= 65535) FailAt(at, "Too many global variables");
    s.slot = static_cast<int>(program_.globalCount++);
    if (IsAggregate(type)) {
      int mark = fn_->top;
      int r = Temp();
      InitAggregate(type, r);
      Emit(Op::SetGlobal, r, s.slot);
      fn_->top = mark;
    }
    if (options_.debugInfo) program_.globals.push_back({name, static_cast<uint16_t>(s.slot), DebugTypeFor(type)});
  } else {
    s.slot = Temp();
    s.level = fn_->level;
    InitAggregate(type, s.slot);
    if (options_.debugInfo) Proc().locals.push_back({name, static_cast<uint16_t>(s.slot), DebugTypeFor(type)});
  }
  Declare(std::move(s), at);
}

void Compiler::ParseVarSection(bool) {
  Expect(Tok::Var);
  while (cur_.kind == Tok::Ident) {
    std::vector<Token> names = ParseIdentList();
    Expect(Tok::Colon);
    const Type* type = ParseType();
    if (type->kind == TypeKind::ConstArray) Fail("'array of const' is only allowed for parameters");
    for (const Token& n : names) DeclareLocalVar(n.text, n, type);
    Expect(Tok::Semicolon);
  }
}

void Compiler::ParseParams(Signature& sig, std::vector<Token>* names) {
  if (!Accept(Tok::LParen)) return;
  if (Accept(Tok::RParen)) return;
  for (;;) {
    ParamMode mode = ParamMode::Value;
    if (Accept(Tok::Var) || Accept(Tok::Out))
      mode = ParamMode::Var;
    else if (Accept(Tok::Const))
      mode = ParamMode::Const;
    std::vector<Token> group = ParseIdentList();
    if (!Accept(Tok::Colon)) Fail("not supported yet: untyped parameters");
    const Type* type = ParseType();
    for (const Token& n : group) {
      sig.params.push_back({n.text, type, mode});
      if (names) names->push_back(n);
    }
    if (Accept(Tok::Semicolon)) continue;
    Expect(Tok::RParen);
    return;
  }
}

const Type* Compiler::ParseType() {
  DepthGuard guard(*this);
  Token at = cur_;
  switch (cur_.kind) {
    case Tok::Ident: {
      std::string upper = cur_.upper;
      Symbol* s = Lookup(upper);
      if (!s || s->kind != Symbol::TypeName) {
        // A subrange of constants (0..9) or an unknown name.
        if (s && s->kind == Symbol::Const) break;
        Fail("Unknown type '" + cur_.text + "'");
      }
      Next();
      return s->type;
    }
    case Tok::LParen: {
      Next();
      Type t;
      t.kind = TypeKind::Enum;
      std::vector<Token> names;
      do {
        names.push_back(cur_);
        t.enumNames.push_back(ExpectIdent());
      } while (Accept(Tok::Comma));
      Expect(Tok::RParen);
      if (t.enumNames.size() > 256) FailAt(at, "Too many enumeration values");
      const Type* type = NewType(t);
      for (size_t i = 0; i < names.size(); ++i) {
        Symbol s;
        s.kind = Symbol::Const;
        s.name = names[i].text;
        s.type = type;
        s.value.i = static_cast<int64_t>(i);
        Declare(std::move(s), names[i]);
      }
      return type;
    }
    case Tok::Set: {
      Next();
      Expect(Tok::Of);
      const Type* elem = nullptr;
      Symbol* named = cur_.kind == Tok::Ident ? Lookup(cur_.upper) : nullptr;
      if (cur_.kind != Tok::LParen && !(named && named->kind == Symbol::TypeName)) {
        // A subrange (set of 0..31): its values have the base type, which
        // for an integer subrange inside a byte's range is a byte.
        const Type* lt = nullptr;
        const Type* ht = nullptr;
        ConstantValue lo = ParseConstExpr(&lt);
        Expect(Tok::DotDot);
        ConstantValue hi = ParseConstExpr(&ht);
        if (!IsOrdinal(lt) || !IsOrdinal(ht)) FailAt(at, "Ordinal bounds expected");
        if (lo.i < 0 || hi.i > 255 || hi.i < lo.i) FailAt(at, "Set base type out of range");
        elem = IsInteger(lt) ? tByte_ : lt;
      } else {
        elem = ParseType();
      }
      if (!IsOrdinal(elem) || OrdLow(elem) < 0 || OrdHigh(elem) > 255) FailAt(at, "Set base type out of range");
      Type t;
      t.kind = TypeKind::Set;
      t.elem = elem;
      return NewType(t);
    }
    case Tok::Array: {
      Next();
      if (Accept(Tok::Of)) {
        if (Accept(Tok::Const)) return tConstArray_;
        Type t;
        t.kind = TypeKind::DynArray;
        t.elem = ParseType();
        return NewType(t);
      }
      Expect(Tok::LBracket);
      std::vector<std::pair<int64_t, int64_t>> ranges;
      do {
        Token rat = cur_;
        // An ordinal type name as the index: array[TEnum] of ...
        Symbol* s = cur_.kind == Tok::Ident ? Lookup(cur_.upper) : nullptr;
        if (s && s->kind == Symbol::TypeName) {
          Next();
          if (!IsOrdinal(s->type) || s->type->kind == TypeKind::Integer || s->type->kind == TypeKind::Cardinal ||
              s->type->kind == TypeKind::Int64)
            FailAt(rat, "Array index type too large");
          ranges.emplace_back(OrdLow(s->type), OrdHigh(s->type));
          continue;
        }
        const Type* lt = nullptr;
        const Type* ht = nullptr;
        ConstantValue lo = ParseConstExpr(&lt);
        Expect(Tok::DotDot);
        ConstantValue hi = ParseConstExpr(&ht);
        if (!IsOrdinal(lt) || !IsOrdinal(ht)) FailAt(rat, "Ordinal bounds expected");
        if (hi.i < lo.i) FailAt(rat, "Array bounds are reversed");
        if (hi.i - lo.i >= (1 << 24)) FailAt(rat, "Array too large");
        ranges.emplace_back(lo.i, hi.i);
      } while (Accept(Tok::Comma));
      Expect(Tok::RBracket);
      Expect(Tok::Of);
      const Type* elem = ParseType();
      if (elem->kind == TypeKind::ConstArray) FailAt(at, "Type mismatch");
      for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        Type t;
        t.kind = TypeKind::StaticArray;
        t.low = it->first;
        t.high = it->second;
        t.elem = elem;
        elem = NewType(t);
      }
      return elem;
    }
    case Tok::Record: {
      Next();
      Type t;
      t.kind = TypeKind::Record;
      while (cur_.kind == Tok::Ident) {
        std::vector<Token> names = ParseIdentList();
        Expect(Tok::Colon);
        const Type* ft = ParseType();
        if (ft->kind == TypeKind::ConstArray) FailAt(at, "Type mismatch");
        for (const Token& n : names) {
          for (const Field& f : t.fields)
            if (f.upper == n.upper) FailAt(n, "Duplicate identifier '" + n.text + "'");
          t.fields.push_back({n.text, n.upper, ft});
        }
        if (!Accept(Tok::Semicolon)) break;
      }
      Expect(Tok::EndKw);
      if (t.fields.size() > 65535) FailAt(at, "Too many fields");
      return NewType(t);
    }
    case Tok::Procedure:
    case Tok::Function: {
      bool isFunction = cur_.kind == Tok::Function;
      Next();
      Type t;
      t.kind = TypeKind::Procedural;
      ParseParams(t.sig, nullptr);
      if (isFunction) {
        Expect(Tok::Colon);
        t.sig.result = ParseType();
      }
      if (Accept(Tok::Of)) {
        if (cur_.kind != Tok::Ident || cur_.upper != "OBJECT") Fail("'object' expected");
        Next();
      }
      return NewType(t);
    }
    case Tok::Caret:
      Fail("not supported yet: pointer types");
    default:
      break;
  }
  // A subrange type: its values have the base type.
  const Type* lt = nullptr;
  const Type* ht = nullptr;
  ParseConstExpr(&lt);
  if (cur_.kind != Tok::DotDot) FailAt(at, "Type expected");
  Next();
  ParseConstExpr(&ht);
  if (!IsOrdinal(lt)) FailAt(at, "Ordinal bounds expected");
  return lt;
}

ConstantValue Compiler::ParseConstExpr(const Type** type) {
  Token at = cur_;
  // Constant expressions are compiled like any other; anything that is not
  // folded into a constant is an error. The code emitted for it is dropped.
  size_t codeSize = Proc().code.size();
  int mark = fn_->top;
  ExprValue e = ParseExpr();
  if (e.kind == ExprValue::Cmp || e.kind != ExprValue::Const) FailAt(at, "Constant expression expected");
  Proc().code.resize(codeSize);
  if (options_.debugInfo) {
    Proc().lines.resize(codeSize);
    Proc().columns.resize(codeSize);
  }
  fn_->top = mark;
  *type = e.type;
  return e.c;
}

void Compiler::ParseRoutine(bool isFunction) {
  DepthGuard guard(*this);
  Next();
  Token at = cur_;
  std::string name = ExpectIdent();
  Signature sig;
  std::vector<Token> paramNames;
  bool hasParams = cur_.kind == Tok::LParen;
  ParseParams(sig, &paramNames);
  if (isFunction) {
    if (Accept(Tok::Colon)) {
      sig.result = ParseType();
    } else if (!hasParams) {
      sig.result = nullptr;  // the body of a forward function may omit it
    } else {
      Expect(Tok::Colon);
    }
  }
  Expect(Tok::Semicolon);
  std::string upper = UpperName(name);
  Symbol* existing = scopes_.back().count(upper) ? &scopes_.back()[upper] : nullptr;

  if (cur_.kind == Tok::External) {
    Next();
    if (cur_.kind != Tok::String) Fail("External declaration text expected");
    std::string spec = cur_.text;
    Token specAt = cur_;
    Next();
    // Further directives in any order: stdcall; delayload; ...
    while (Accept(Tok::Semicolon) && cur_.kind == Tok::Ident &&
           (cur_.upper == "STDCALL" || cur_.upper == "CDECL" || cur_.upper == "REGISTER" || cur_.upper == "PASCAL"))
      Next();
    if (scopes_.size() != 1) FailAt(at, "External routines must be declared at the top level");
    ExternalImport ext;
    ext.routineName = name;
    size_t atSign = spec.find('@');
    if (atSign == std::string::npos) FailAt(specAt, "External declaration must have the form 'function@library'");
    ext.functionName = spec.substr(0, atSign);
    std::string rest = spec.substr(atSign + 1);
    // Options are the trailing words.
    for (;;) {
      while (!rest.empty() && rest.back() == ' ') rest.pop_back();
      size_t space = rest.rfind(' ');
      std::string word = UpperName(space == std::string::npos ? rest : rest.substr(space + 1));
      if (word == "STDCALL") ext.convention = CallingConvention::Stdcall;
      else if (word == "CDECL") ext.convention = CallingConvention::Cdecl;
      else if (word == "PASCAL") ext.convention = CallingConvention::Pascal;
      else if (word == "REGISTER") ext.convention = CallingConvention::Register;
      else if (word == "DELAYLOAD") ext.loadLazily = true;
      else if (word == "LOADWITHALTEREDSEARCHPATH") {}
      else break;
      if (space == std::string::npos) {
        rest.clear();
        break;
      }
      rest.resize(space);
    }
    ext.dllName = rest;
    auto externalType = [&](const Type* t) {
      switch (t->kind) {
        case TypeKind::Integer: return ExternalType::Integer;
        case TypeKind::Cardinal: return ExternalType::Cardinal;
        case TypeKind::Int64: return ExternalType::Int64;
        case TypeKind::Byte: return ExternalType::Byte;
        case TypeKind::Word: return ExternalType::Word;
        case TypeKind::Boolean: return ExternalType::Boolean;
        case TypeKind::Char: return ExternalType::Char;
        case TypeKind::String: return ExternalType::String;
        case TypeKind::Extended: return ExternalType::Double;
        case TypeKind::Enum: return ExternalType::Byte;
        default: return ExternalType::Other;
      }
    };
    for (const Param& p : sig.params) ext.params.push_back({externalType(p.type), p.mode == ParamMode::Var});
    ext.result = sig.result ? externalType(sig.result) : ExternalType::None;
    Symbol s;
    s.kind = Symbol::HostRoutine;
    s.name = name;
    s.sig = sig;
    s.external = true;
    Import im;
    im.kind = Import::External;
    im.name = name;
    im.argCount = static_cast<uint16_t>(sig.params.size());
    im.external = ext;
    program_.imports.push_back(std::move(im));
    s.import = static_cast<int>(program_.imports.size()) - 1;
    Declare(std::move(s), at);
    return;
  }

  int procIndex;
  if (existing && existing->kind == Symbol::Routine && !existing->defined) {
    // The body of a forward declaration; it may repeat the header or omit it.
    if (!sig.params.empty() || sig.result) {
      if (!SameSignature(sig, existing->sig) || (sig.result && existing->sig.result != sig.result &&
                                                 sig.result->kind != existing->sig.result->kind))
        FailAt(at, "Declaration of '" + name + "' differs from its forward declaration");
    } else {
      paramNames.clear();
      for (const Param& p : existing->sig.params) {
        Token t;
        t.text = p.name;
        t.upper = UpperName(p.name);
        paramNames.push_back(t);
      }
    }
    sig = existing->sig;
    procIndex = existing->proc;
  } else {
    if (isFunction && !sig.result) FailAt(at, "Function result type expected");
    Procedure p;
    p.name = name;
    p.isFunction = isFunction;
    p.level = static_cast<uint8_t>(scopes_.size() == 1 ? 0 : fn_->level + 1);
    if (p.level > 30) FailAt(at, "Routines nested too deeply");
    p.parent = scopes_.size() == 1 ? -1 : fn_->proc;
    p.exported = scopes_.size() == 1;
    p.paramCount = static_cast<uint16_t>(sig.params.size());
    for (const Param& prm : sig.params) {
      p.paramModes.push_back(prm.mode);
      p.paramTypes.push_back(VTypeOf(prm.type));
    }
    p.resultType = sig.result ? VTypeOf(sig.result) : VType::Void;
    program_.procs.push_back(std::move(p));
    procIndex = static_cast<int>(program_.procs.size()) - 1;
    Symbol s;
    s.kind = Symbol::Routine;
    s.name = name;
    s.sig = sig;
    s.proc = procIndex;
    s.level = program_.procs.back().level;
    s.line = at.line;
    s.column = at.column;
    if (existing && scopes_.size() == 1 && existing->kind == Symbol::Intrinsic) existing = nullptr;
    if (existing) FailAt(at, "Duplicate identifier '" + name + "'");
    Declare(std::move(s), at);
  }
  if (sig.params.size() > 60000) FailAt(at, "Too many parameters");
  Symbol* self = &scopes_.back()[upper];

  if (cur_.kind == Tok::Forward) {
    Next();
    Expect(Tok::Semicolon);
    if (self->defined) FailAt(at, "Duplicate identifier '" + name + "'");
    return;
  }
  self->defined = true;

  Func* parent = fn_;
  funcs_.push_back(std::make_unique<Func>());
  Func* f = funcs_.back().get();
  f->proc = procIndex;
  f->level = program_.procs[static_cast<size_t>(procIndex)].level;
  f->parent = parent;
  f->result = sig.result;
  f->upperName = upper;
  f->top = 1 + static_cast<int>(sig.params.size());
  f->maxTop = f->top;
  fn_ = f;
  scopes_.emplace_back();
  Procedure& proc = Proc();
  proc.code.clear();
  proc.params.clear();
  proc.locals.clear();
  for (size_t i = 0; i < sig.params.size(); ++i) {
    const Param& p = sig.params[i];
    Symbol s;
    s.kind = Symbol::Var;
    s.name = p.name;
    s.type = p.type;
    s.slot = static_cast<int>(i) + 1;
    s.level = f->level;
    s.byRef = p.mode == ParamMode::Var && !IsAggregate(p.type);
    s.readOnly = p.mode == ParamMode::Const;
    Token pt = i < paramNames.size() ? paramNames[i] : at;
    Declare(std::move(s), pt);
    if (options_.debugInfo) Proc().params.push_back({p.name, static_cast<uint16_t>(i + 1), DebugTypeFor(p.type)});
  }
  if (sig.result) {
    Symbol s;
    s.kind = Symbol::Var;
    s.name = "Result";
    s.type = sig.result;
    s.slot = 0;
    s.level = f->level;
    scopes_.back()["RESULT"] = s;
    posLine_ = at.line;
    posColumn_ = at.column;
    InitAggregate(sig.result, 0);
  }
  ParseDeclarations(false);
  if (cur_.kind != Tok::Begin) Expect(Tok::Begin);
  ParseBlock();
  Expect(Tok::Semicolon);
  int end = Label();
  for (int j : f->exitJumps) Patch(j, end);
  Emit(Op::Return);
  Proc().frameSize = static_cast<uint16_t>(std::max(f->maxTop, 1));
  for (const auto& [symName, sym] : scopes_.back())
    if (sym.kind == Symbol::Routine && !sym.defined)
      throw CompileError{sym.line, sym.column, "Unsatisfied forward declaration of '" + sym.name + "'"};
  scopes_.pop_back();
  fn_ = parent;
}
