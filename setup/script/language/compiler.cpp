// The compiler's declarations and statements, the host library's
// declarations read with the same parser, and the compiler's entry point.
#include <algorithm>
#include <cstring>

#include "setup/foundation/text_reader.h"
#include "setup/script/language/parser.h"

namespace {

bool IsFinallyOrExcept(Tok t) { return t == Tok::Except || t == Tok::Finally; }

}  // namespace

Compiler::Compiler(std::string_view source, const HostLibrary& library, const ScriptCompileOptions& options)
    : library_(library), options_(options), source_(source) {
  scopes_.emplace_back();
  tVoid_ = Builtin(TK::Void, "");
  tInteger_ = Builtin(TK::Integer, "Integer");
  tCardinal_ = Builtin(TK::Cardinal, "Cardinal");
  tInt64_ = Builtin(TK::Int64, "Int64");
  tByte_ = Builtin(TK::Byte, "Byte");
  tWord_ = Builtin(TK::Word, "Word");
  tShortInt_ = Builtin(TK::ShortInt, "ShortInt");
  tSmallInt_ = Builtin(TK::SmallInt, "SmallInt");
  tBoolean_ = Builtin(TK::Boolean, "Boolean");
  tChar_ = Builtin(TK::Char, "Char");
  tString_ = Builtin(TK::String, "String");
  tExtended_ = Builtin(TK::Extended, "Extended");
  tNil_ = Builtin(TK::Nil, "nil");
  tException_ = Builtin(TK::Exception, "Exception");
  tConstArray_ = Builtin(TK::ConstArray, "array of const");
  tRoutineRef_ = Builtin(TK::Procedural, "routine");
  Type emptySet;
  emptySet.kind = TK::Set;
  emptySet.name = "set";
  emptySet.elem = tByte_;
  tEmptySet_ = NewType(emptySet);
  auto alias = [&](const char* name, const Type* t) {
    Symbol s;
    s.kind = Symbol::TypeName;
    s.name = name;
    s.type = t;
    scopes_[0][UpperName(name)] = s;
  };
  alias("Integer", tInteger_);
  alias("LongInt", tInteger_);
  alias("Cardinal", tCardinal_);
  alias("LongWord", tCardinal_);
  alias("DWORD", tCardinal_);
  alias("Int64", tInt64_);
  alias("Byte", tByte_);
  alias("Word", tWord_);
  alias("ShortInt", tShortInt_);
  alias("SmallInt", tSmallInt_);
  alias("Boolean", tBoolean_);
  alias("Char", tChar_);
  alias("AnsiChar", tChar_);
  alias("String", tString_);
  alias("AnsiString", tString_);
  alias("Extended", tExtended_);
  alias("Double", tExtended_);
  alias("Single", tExtended_);
  alias("Real", tExtended_);
  alias("Exception", tException_);
  Symbol t;
  t.kind = Symbol::Const;
  t.type = tBoolean_;
  t.name = "True";
  t.value.i = 1;
  scopes_[0]["TRUE"] = t;
  t.name = "False";
  t.value.i = 0;
  scopes_[0]["FALSE"] = t;
  struct IntrinsicName {
    const char* name;
    ::Intrinsic id;
  };
  const IntrinsicName intrinsics[] = {
      {"Length", Intrinsic::Length}, {"SetLength", Intrinsic::SetLength}, {"High", Intrinsic::High},
      {"Low", Intrinsic::Low}, {"Inc", Intrinsic::Inc}, {"Dec", Intrinsic::Dec}, {"Ord", Intrinsic::Ord},
      {"Chr", Intrinsic::Chr}, {"Succ", Intrinsic::Succ}, {"Pred", Intrinsic::Pred}, {"Abs", Intrinsic::Abs},
      {"SetArrayLength", Intrinsic::SetArrayLength}, {"GetArrayLength", Intrinsic::GetArrayLength},
      {"Assigned", Intrinsic::Assigned}, {"Include", Intrinsic::Include}, {"Exclude", Intrinsic::Exclude},
      {"RaiseException", Intrinsic::RaiseException}, {"GetExceptionMessage", Intrinsic::GetExceptionMessage},
      {"Exit", Intrinsic::Exit}, {"Break", Intrinsic::Break}, {"Continue", Intrinsic::Continue},
  };
  for (const auto& in : intrinsics) {
    Symbol s;
    s.kind = Symbol::Intrinsic;
    s.name = in.name;
    s.intrinsic = in.id;
    scopes_[0][UpperName(in.name)] = s;
  }
}

const Type* Compiler::NewType(Type t) {
  types_.push_back(std::make_unique<Type>(std::move(t)));
  return types_.back().get();
}

const Type* Compiler::Builtin(TK kind, const char* name) {
  Type t;
  t.kind = kind;
  t.name = name;
  return NewType(t);
}

// --- tokens ---

void Compiler::Next() { cur_ = lexer_->Next(); }

bool Compiler::Accept(Tok t) {
  if (cur_.kind != t) return false;
  Next();
  return true;
}

void Compiler::Expect(Tok t) {
  if (cur_.kind != t) {
    std::string found = cur_.kind == Tok::Ident || cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
    Fail(std::string(TokenName(t)) + " expected but " + found + " found");
  }
  Next();
}

std::string Compiler::ExpectIdent() {
  if (cur_.kind != Tok::Ident) {
    std::string found = cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
    Fail("Identifier expected but " + found + " found");
  }
  std::string name = cur_.text;
  Next();
  return name;
}

void Compiler::Fail(const std::string& message) const { FailAt(cur_, message); }

void Compiler::FailAt(const Token& t, const std::string& message) const {
  if (libraryMode_) throw CompileError{0, 0, message};
  throw CompileError{t.line, t.column, message};
}

void Compiler::SwitchSource(std::string_view text) {
  lexer_ = std::make_unique<Lexer>(text);
  Next();
}

// --- symbols ---

Symbol* Compiler::Lookup(const std::string& upper) {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto found = it->find(upper);
    if (found != it->end()) return &found->second;
  }
  return nullptr;
}

void Compiler::Declare(Symbol sym, const Token& at) {
  std::string upper = UpperName(sym.name);
  Scope& scope = scopes_.back();
  auto it = scope.find(upper);
  // The library's names may be redeclared by the script at the top level
  // only if they are not the script's own.
  if (it != scope.end() && !(scopes_.size() == 1 && !libraryMode_ && it->second.kind == Symbol::Intrinsic))
    FailAt(at, "Duplicate identifier '" + sym.name + "'");
  scope[upper] = std::move(sym);
}

// --- code ---

int Compiler::Emit(Op op, int a, int b, int c, int x) {
  Procedure& p = Proc();
  if (p.code.size() >= 65000) Fail("Routine too large");
  Instr in;
  in.op = static_cast<uint8_t>(op);
  in.x = static_cast<uint8_t>(x);
  in.a = static_cast<uint16_t>(a);
  in.b = static_cast<uint16_t>(b);
  in.c = static_cast<uint16_t>(c);
  p.code.push_back(in);
  if (options_.debugInfo) {
    p.lines.push_back(static_cast<uint32_t>(posLine_));
    p.columns.push_back(static_cast<uint32_t>(posColumn_));
  }
  return static_cast<int>(p.code.size()) - 1;
}

int Compiler::EmitJump(Op op, int a) { return Emit(op, a); }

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

int Compiler::Label() {
  int here = static_cast<int>(Proc().code.size());
  fn_->lastLabel = here;
  return here;
}

int Compiler::Temp() {
  int r = fn_->top++;
  if (fn_->top > 65000) Fail("Routine too complex");
  fn_->maxTop = std::max(fn_->maxTop, fn_->top);
  return r;
}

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

int Compiler::TemplateFor(const Type* type) {
  if (type->templateConst >= 0) return type->templateConst;
  Constant k;
  k.kind = Constant::Template;
  if (type->kind == TK::Record) {
    k.shape = ArrayObject::Record;
    k.count = static_cast<uint32_t>(type->fields.size());
    for (const Field& f : type->fields) k.children.push_back(IsAggregate(f.type) ? TemplateFor(f.type) : -1);
  } else {
    k.shape = ArrayObject::Static;
    k.low = type->low;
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
  program_.debugTypes.push_back(d);
  DebugType filled = d;
  if (type->kind == TK::Record)
    for (const Field& f : type->fields) {
      filled.fieldNames.push_back(f.name);
      filled.fieldTypes.push_back(DebugTypeFor(f.type));
    }
  if (type->kind == TK::StaticArray || type->kind == TK::DynArray) filled.fieldTypes.push_back(DebugTypeFor(type->elem));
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

// --- the host library ---

void Compiler::LoadLibrary() {
  libraryMode_ = true;
  for (const auto& cls : library_.Classes()) {
    Type t;
    t.kind = TK::Class;
    t.name = cls->Name();
    t.cls = cls.get();
    Symbol s;
    s.kind = Symbol::TypeName;
    s.name = cls->Name();
    s.type = NewType(t);
    scopes_[0][UpperName(s.name)] = s;
  }
  for (const std::string& text : library_.Declarations()) {
    try {
      SwitchSource(text);
      while (cur_.kind != Tok::End) {
        if (cur_.kind == Tok::Const)
          ParseConstSection();
        else if (cur_.kind == Tok::Type)
          ParseTypeSection();
        else
          Fail("'const' or 'type' expected");
      }
    } catch (CompileError& e) {
      throw CompileError{0, 0, "Bad host declaration '" + text + "': " + e.message};
    }
  }
  for (const HostLibrary::Routine& r : library_.Routines()) {
    try {
      ParseHostRoutine(r);
    } catch (CompileError& e) {
      throw CompileError{0, 0, "Bad host declaration '" + r.declaration + "': " + e.message};
    }
  }
  libraryMode_ = false;
}

// The VM learns a host routine's var parameters from the library's own scan
// of the declaration; a declaration that scans otherwise than it parses would
// have its arguments read the wrong way.
static bool SameVarParams(const Signature& sig, const std::vector<bool>& varParams) {
  if (sig.params.size() != varParams.size()) return false;
  for (size_t i = 0; i < varParams.size(); ++i)
    if ((sig.params[i].mode == ParamMode::Var) != varParams[i]) return false;
  return true;
}

void Compiler::ParseHostRoutine(const HostLibrary::Routine& r) {
  SwitchSource(r.declaration);
  bool isFunction = cur_.kind == Tok::Function;
  if (!isFunction && cur_.kind != Tok::Procedure) Fail("'function' or 'procedure' expected");
  Next();
  Symbol s;
  s.kind = Symbol::HostRoutine;
  s.name = ExpectIdent();
  ParseParams(s.sig, nullptr);
  if (isFunction) {
    Expect(Tok::Colon);
    s.sig.result = ParseType();
  }
  Accept(Tok::Semicolon);
  if (cur_.kind != Tok::End) Fail("Unexpected text after the declaration");
  if (!SameVarParams(s.sig, r.varParams)) Fail("The VM would not see this declaration's var parameters");
  s.import = -1;
  scopes_[0][UpperName(s.name)] = std::move(s);
}

const MemberInfo* Compiler::Member(const HostClass* cls, const std::string& upperName) {
  const HostClass::Member* member = cls->FindMember(upperName);
  if (!member) return nullptr;
  // The declaring class, so a member is imported once whatever class names it.
  const HostClass* owner = cls;
  for (const HostClass* c = cls; c; c = c->Parent()) {
    bool here = false;
    for (const auto& m : c->Members())
      if (&m == member) here = true;
    if (here) {
      owner = c;
      break;
    }
  }
  auto key = std::make_pair(owner, upperName);
  auto it = members_.find(key);
  if (it != members_.end()) return it->second.get();
  auto info = std::make_unique<MemberInfo>();
  info->cls = owner;
  info->member = member;
  // Parse the declaration with the library's rules, then return to the script.
  std::unique_ptr<Lexer> savedLexer = std::move(lexer_);
  Token savedToken = cur_;
  bool savedMode = libraryMode_;
  libraryMode_ = true;
  try {
    SwitchSource(member->declaration);
    Tok head = cur_.kind;
    if (head != Tok::Function && head != Tok::Procedure && head != Tok::Constructor && head != Tok::Property)
      Fail("'function', 'procedure', 'constructor' or 'property' expected");
    Next();
    ExpectIdent();
    if (head == Tok::Property) {
      info->property = true;
      if (Accept(Tok::LBracket)) {
        for (;;) {
          std::vector<std::string> names{ExpectIdent()};
          while (Accept(Tok::Comma)) names.push_back(ExpectIdent());
          Expect(Tok::Colon);
          const Type* t = ParseType();
          for (auto& n : names) info->sig.params.push_back({n, t, ParamMode::Value});
          if (!Accept(Tok::Semicolon)) break;
        }
        Expect(Tok::RBracket);
      }
      Expect(Tok::Colon);
      info->sig.result = ParseType();
      info->readable = static_cast<bool>(member->body);
      info->writable = static_cast<bool>(member->setter);
    } else {
      ParseParams(info->sig, nullptr);
      if (head == Tok::Function) {
        Expect(Tok::Colon);
        info->sig.result = ParseType();
      }
      info->constructor = head == Tok::Constructor;
      if (!SameVarParams(info->sig, member->varParams))
        Fail("The VM would not see this declaration's var parameters");
    }
    Accept(Tok::Semicolon);
  } catch (CompileError& e) {
    lexer_ = std::move(savedLexer);
    cur_ = savedToken;
    libraryMode_ = savedMode;
    Fail("Bad host declaration '" + member->declaration + "': " + e.message);
  }
  lexer_ = std::move(savedLexer);
  cur_ = savedToken;
  libraryMode_ = savedMode;
  const MemberInfo* result = info.get();
  members_[key] = std::move(info);
  return result;
}

// --- declarations ---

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
      if (IsAggregate(type) || type->kind == TK::DynArray) {
        if (type->kind != TK::StaticArray) FailAt(at, "not supported yet: typed constants of this type");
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
          ConstVal v = ParseConstExpr(&vt);
          Ex e = Coerce(ConstEx(vt, v), type->elem, vat);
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
        ConstVal v = ParseConstExpr(&vt);
        Ex e = Coerce(ConstEx(vt, v), type, vat);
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
    if (t->name.empty() || t->kind == TK::Enum || t->kind == TK::Record || t->kind == TK::Procedural) {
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
    std::vector<Token> names{cur_};
    ExpectIdent();
    while (Accept(Tok::Comma)) {
      names.push_back(cur_);
      ExpectIdent();
    }
    Expect(Tok::Colon);
    const Type* type = ParseType();
    if (type->kind == TK::ConstArray) Fail("'array of const' is only allowed for parameters");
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
    std::vector<Token> group{cur_};
    ExpectIdent();
    while (Accept(Tok::Comma)) {
      group.push_back(cur_);
      ExpectIdent();
    }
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
      t.kind = TK::Enum;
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
        ConstVal lo = ParseConstExpr(&lt);
        Expect(Tok::DotDot);
        ConstVal hi = ParseConstExpr(&ht);
        if (!IsOrdinal(lt) || !IsOrdinal(ht)) FailAt(at, "Ordinal bounds expected");
        if (lo.i < 0 || hi.i > 255 || hi.i < lo.i) FailAt(at, "Set base type out of range");
        elem = IsInteger(lt) ? tByte_ : lt;
      } else {
        elem = ParseType();
      }
      if (!IsOrdinal(elem) || OrdLow(elem) < 0 || OrdHigh(elem) > 255) FailAt(at, "Set base type out of range");
      Type t;
      t.kind = TK::Set;
      t.elem = elem;
      return NewType(t);
    }
    case Tok::Array: {
      Next();
      if (Accept(Tok::Of)) {
        if (Accept(Tok::Const)) return tConstArray_;
        Type t;
        t.kind = TK::DynArray;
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
          if (!IsOrdinal(s->type) || s->type->kind == TK::Integer || s->type->kind == TK::Cardinal ||
              s->type->kind == TK::Int64)
            FailAt(rat, "Array index type too large");
          ranges.emplace_back(OrdLow(s->type), OrdHigh(s->type));
          continue;
        }
        const Type* lt = nullptr;
        const Type* ht = nullptr;
        ConstVal lo = ParseConstExpr(&lt);
        Expect(Tok::DotDot);
        ConstVal hi = ParseConstExpr(&ht);
        if (!IsOrdinal(lt) || !IsOrdinal(ht)) FailAt(rat, "Ordinal bounds expected");
        if (hi.i < lo.i) FailAt(rat, "Array bounds are reversed");
        if (hi.i - lo.i >= (1 << 24)) FailAt(rat, "Array too large");
        ranges.emplace_back(lo.i, hi.i);
      } while (Accept(Tok::Comma));
      Expect(Tok::RBracket);
      Expect(Tok::Of);
      const Type* elem = ParseType();
      if (elem->kind == TK::ConstArray) FailAt(at, "Type mismatch");
      for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        Type t;
        t.kind = TK::StaticArray;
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
      t.kind = TK::Record;
      while (cur_.kind == Tok::Ident) {
        std::vector<Token> names{cur_};
        ExpectIdent();
        while (Accept(Tok::Comma)) {
          names.push_back(cur_);
          ExpectIdent();
        }
        Expect(Tok::Colon);
        const Type* ft = ParseType();
        if (ft->kind == TK::ConstArray) FailAt(at, "Type mismatch");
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
      t.kind = TK::Procedural;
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

ConstVal Compiler::ParseConstExpr(const Type** type) {
  Token at = cur_;
  // Constant expressions are compiled like any other; anything that is not
  // folded into a constant is an error. The code emitted for it is dropped.
  size_t codeSize = Proc().code.size();
  int mark = fn_->top;
  Ex e = ParseExpr();
  if (e.kind == Ex::Cmp || e.kind != Ex::Const) FailAt(at, "Constant expression expected");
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
        case TK::Integer: return ExternalType::Integer;
        case TK::Cardinal: return ExternalType::Cardinal;
        case TK::Int64: return ExternalType::Int64;
        case TK::Byte: return ExternalType::Byte;
        case TK::Word: return ExternalType::Word;
        case TK::Boolean: return ExternalType::Boolean;
        case TK::Char: return ExternalType::Char;
        case TK::String: return ExternalType::String;
        case TK::Extended: return ExternalType::Double;
        case TK::Enum: return ExternalType::Byte;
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

// --- statements ---

void Compiler::ParseBlock() {
  Expect(Tok::Begin);
  ParseStatementList(Tok::EndKw);
  Expect(Tok::EndKw);
}

void Compiler::ParseStatementList(Tok end1, Tok end2, Tok end3) {
  for (;;) {
    ParseStatement();
    if (Accept(Tok::Semicolon)) continue;
    if (cur_.kind == end1 || cur_.kind == end2 || cur_.kind == end3) return;
    std::string found = cur_.kind == Tok::Ident || cur_.kind >= Tok::And ? "'" + cur_.text + "'" : TokenName(cur_.kind);
    Fail("';' expected but " + found + " found");
  }
}

void Compiler::ParseStatement() {
  DepthGuard guard(*this);
  int mark = fn_->top;
  posLine_ = cur_.line;
  posColumn_ = cur_.column;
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
  Ex cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
  int skip = CondJump(cond, false);
  Expect(Tok::Then);
  ParseStatement();
  if (Accept(Tok::Else)) {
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
  Ex sel = ParseExpr();
  bool isString = sel.type->kind == TK::String || sel.type->kind == TK::Char;
  if (sel.type->kind == TK::Char) isString = false;
  if (!IsOrdinal(sel.type) && sel.type->kind != TK::String) FailAt(at, "Ordinal or string expression expected");
  int selReg = ToAnyReg(sel);
  Expect(Tok::Of);
  std::vector<int> ends;
  while (cur_.kind != Tok::Else && cur_.kind != Tok::EndKw) {
    std::vector<int> matches;
    for (;;) {
      Token lat = cur_;
      const Type* lt = nullptr;
      ConstVal lo = ParseConstExpr(&lt);
      Ex loEx = Coerce(ConstEx(lt, lo), sel.type, lat, "case label");
      if (Accept(Tok::DotDot)) {
        const Type* ht = nullptr;
        ConstVal hi = ParseConstExpr(&ht);
        Ex hiEx = Coerce(ConstEx(ht, hi), sel.type, lat, "case label");
        if (isString) FailAt(lat, "Ranges of strings are not allowed");
        int lr = ToAnyReg(loEx);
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
        matches.push_back(Emit(Op::JumpIntCmpImm, selReg, static_cast<uint16_t>(static_cast<int16_t>(loEx.c.i)), 0, CmpEq));
      } else {
        int lr = ToAnyReg(loEx);
        matches.push_back(Emit(Op::JumpIntCmp, selReg, lr, 0, CmpEq));
      }
      if (!Accept(Tok::Comma)) break;
    }
    Expect(Tok::Colon);
    int next = EmitJump(Op::Jump);
    int body = Label();
    for (int m : matches) Patch(m, body);
    ParseStatement();
    ends.push_back(EmitJump(Op::Jump));
    PatchHere(next);
    if (!Accept(Tok::Semicolon)) break;
  }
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
  Ex start = Coerce(ParseExpr(), var.type, sat);
  Write(var, start, sat);
  bool down = false;
  if (Accept(Tok::Downto))
    down = true;
  else
    Expect(Tok::To);
  Token lat = cur_;
  Ex limit = Coerce(ParseExpr(), var.type, lat);
  int limitReg;
  if (limit.kind == Ex::Const) {
    limitReg = ToAnyReg(limit);
  } else {
    limitReg = Temp();
    ToReg(limit, limitReg);
  }
  Expect(Tok::Do);
  auto counter = [&]() -> int {
    if (var.kind == Place::Local) return var.reg;
    Ex e = Read(var);
    return ToAnyReg(e);
  };
  int mark = fn_->top;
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
  int done = Emit(Op::JumpIntCmp, c, limitReg, 0, CmpEq);
  if (var.kind == Place::Local) {
    Emit(Op::AddImm, var.reg, var.reg, static_cast<uint16_t>(down ? -1 : 1), NormOf(var.type));
  } else {
    Emit(Op::AddImm, c, c, static_cast<uint16_t>(down ? -1 : 1), NormOf(var.type));
    Write(var, RegEx(var.type, c, true), at);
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
  Token savedToken = cur_;
  Token at = cur_;
  Ex cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
  int skip = CondJump(cond, false);
  Expect(Tok::Do);
  int top = Label();
  fn_->loops.push_back({});
  fn_->loops.back().handlerDepth = fn_->handlerDepth;
  ParseStatement();
  Loop loop = std::move(fn_->loops.back());
  fn_->loops.pop_back();
  int cont = Label();
  for (int c : loop.continues) Patch(c, cont);
  Lexer afterLexer = *lexer_;
  Token afterToken = cur_;
  *lexer_ = savedLexer;
  cur_ = savedToken;
  int savedLine = posLine_, savedColumn = posColumn_;
  posLine_ = at.line;
  posColumn_ = at.column;
  Ex again = Coerce(ParseExpr(), tBoolean_, at, "condition");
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
  ParseStatementList(Tok::Until);
  Expect(Tok::Until);
  Loop loop = std::move(fn_->loops.back());
  fn_->loops.pop_back();
  int cont = Label();
  for (int c : loop.continues) Patch(c, cont);
  Token at = cur_;
  posLine_ = at.line;
  posColumn_ = at.column;
  Ex cond = Coerce(ParseExpr(), tBoolean_, at, "condition");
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
    Ex e = ParseExpr();
    if (e.type->kind != TK::Record && e.type->kind != TK::Class && e.type->kind != TK::Exception)
      FailAt(at, "Record or object expected");
    int reg = ToAnyReg(e);
    fn_->withs.push_back({e.type, reg});
    ++count;
  } while (Accept(Tok::Comma));
  Expect(Tok::Do);
  ParseStatement();
  fn_->withs.resize(fn_->withs.size() - count);
}

void Compiler::ParseTry() {
  Next();
  int modeReg = Temp();
  int tryAt = Emit(Op::Try, modeReg);
  ++fn_->handlerDepth;
  ParseStatementList(Tok::Except, Tok::Finally);
  --fn_->handlerDepth;
  if (Accept(Tok::Except)) {
    Emit(Op::EndTry);
    int over = EmitJump(Op::Jump);
    Patch(tryAt, Label());
    ++fn_->handlerDepth;
    if (cur_.kind == Tok::Ident && cur_.upper == "ON") {
      std::vector<int> done;
      bool caught = false;
      while (cur_.kind == Tok::Ident && cur_.upper == "ON") {
        Next();
        Token nameAt = cur_;
        std::string name = ExpectIdent();
        std::string className = name;
        bool named = false;
        if (Accept(Tok::Colon)) {
          className = cur_.text;
          ExpectIdent();
          named = true;
        }
        Symbol* cls = Lookup(UpperName(className));
        if (!cls || cls->kind != Symbol::TypeName || cls->type->kind != TK::Exception)
          FailAt(nameAt, "not supported yet: exception class '" + className + "'");
        Expect(Tok::Do);
        int mark = fn_->top;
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
    PatchHere(over);
    Expect(Tok::EndKw);
  } else {
    Expect(Tok::Finally);
    Proc().code[static_cast<size_t>(tryAt)].x = 1;
    Emit(Op::EndTry);
    Emit(Op::LoadInt, modeReg, 0);
    Patch(tryAt, Label());
    ParseStatementList(Tok::EndKw);
    Emit(Op::EndFinally, modeReg);
    Expect(Tok::EndKw);
  }
}

void Compiler::ParseRaise() {
  Next();
  if (cur_.kind == Tok::Semicolon || cur_.kind == Tok::EndKw || cur_.kind == Tok::Else || cur_.kind == Tok::Until ||
      IsFinallyOrExcept(cur_.kind)) {
    Emit(Op::Reraise);
    return;
  }
  Token at = cur_;
  Ex e = ParseExpr();
  if (e.type->kind != TK::Exception) FailAt(at, "Exception object expected");
  Emit(Op::Raise, ToAnyReg(e));
}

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
    posLine_ = at.line;
    posColumn_ = at.column;
    Token vat = cur_;
    Ex value = ParseExpr();
    Write(p, value, vat);
    return;
  }
  if (p.kind == Place::Value && p.value.kind == Ex::Reg && p.value.proc == -2) return;  // a call
  if (p.type && p.type->kind == TK::Procedural && p.kind != Place::Value) {
    Ex routine = Read(p);
    CallIndirect(routine, at);
    return;
  }
  if (cur_.kind == Tok::Equal) FailAt(cur_, "':=' expected but '=' found");
  FailAt(at, "Statement expected, but expression found");
}

// --- entry point ---

ScriptCompileResult CompileScript(std::string_view source, const HostLibrary& library,
                                  const ScriptCompileOptions& options) {
  ScriptCompileResult result;
  try {
    Compiler compiler(SkipByteOrderMark(source), library, options);
    result.code = compiler.Compile();
    result.ok = true;
  } catch (CompileError& e) {
    result.diagnostics.push_back({e.line, e.column, e.message});
  } catch (std::bad_alloc&) {
    result.diagnostics.push_back({0, 0, "Out of memory"});
  }
  return result;
}

void HostLibrary::Check() const {
  ScriptCompileResult r = CompileScript("", *this);
  if (!r.ok) throw HostLibraryError(r.diagnostics.empty() ? "Bad host library" : r.diagnostics[0].message);
}
