// The compiler's set-up, tokens and symbols, the host library's
// declarations read with the same parser, and the compiler's entry point.
#include <algorithm>
#include <cstring>

#include "setup/foundation/text_reader.h"
#include "setup/script/language/compiler.h"

// Sets up the outermost scope with the built-in types, constants and intrinsics, feeds the parser
// one token at a time, and turns host declarations into symbols and signatures. Scope keys are
// upper-case names, so lookups need an upper-cased name too. The token source can be swapped: host
// declarations go through the same lexer and parser as the script, with libraryMode_ set so that
// errors carry no script position. Classes, then constants and types, then routines are loaded,
// while a class member is parsed when first looked up. Errors travel as CompileError exceptions up
// to CompileScript, which makes them diagnostics.
Compiler::Compiler(std::string_view source, const HostLibrary& library, const ScriptCompileOptions& options)
    : library_(library), options_(options), source_(source) {
  scopes_.emplace_back();
  tVoid_ = Builtin(TypeKind::Void, "");
  tInteger_ = Builtin(TypeKind::Integer, "Integer");
  tCardinal_ = Builtin(TypeKind::Cardinal, "Cardinal");
  tInt64_ = Builtin(TypeKind::Int64, "Int64");
  tByte_ = Builtin(TypeKind::Byte, "Byte");
  tWord_ = Builtin(TypeKind::Word, "Word");
  tShortInt_ = Builtin(TypeKind::ShortInt, "ShortInt");
  tSmallInt_ = Builtin(TypeKind::SmallInt, "SmallInt");
  tBoolean_ = Builtin(TypeKind::Boolean, "Boolean");
  tChar_ = Builtin(TypeKind::Char, "Char");
  tString_ = Builtin(TypeKind::String, "String");
  tExtended_ = Builtin(TypeKind::Extended, "Extended");
  tNil_ = Builtin(TypeKind::Nil, "nil");
  tException_ = Builtin(TypeKind::Exception, "Exception");
  tConstArray_ = Builtin(TypeKind::ConstArray, "array of const");
  tRoutineRef_ = Builtin(TypeKind::Procedural, "routine");
  // The empty set gets a type of its own, which Assignable and Binary recognise by its address and
  // accept beside a set of another element type.
  Type emptySet;
  emptySet.kind = TypeKind::Set;
  emptySet.name = "set";
  emptySet.elem = tByte_;
  tEmptySet_ = NewType(emptySet);
  // Several names can share one Type: Double, Single and Real all point at the Extended object, so
  // a comparison of type pointers sees one type and Coerce emits no conversion between them.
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

// Owns the type and returns its address. The types sit behind unique_ptr, so an address stays
// valid as types_ grows; other code relies on that, since it compares Type pointers for identity
// and keeps them in symbols and expressions.
const Type* Compiler::NewType(Type t) {
  types_.push_back(std::make_unique<Type>(std::move(t)));
  return types_.back().get();
}

const Type* Compiler::Builtin(TypeKind kind, const char* name) {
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
    // Identifiers and the kinds from Tok::And upwards are quoted with their own text, the rest
    // shown by TokenName, so the test depends on the order of the Tok enumeration.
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

std::vector<Token> Compiler::ParseIdentList() {
  // The token is stored before ExpectIdent checks it, because that call moves cur_ on; if it is no
  // identifier, the exception keeps the list from reaching the caller.
  std::vector<Token> names{cur_};
  ExpectIdent();
  while (Accept(Tok::Comma)) {
    names.push_back(cur_);
    ExpectIdent();
  }
  return names;
}

void Compiler::Fail(const std::string& message) const { FailAt(cur_, message); }

void Compiler::FailAt(const Token& t, const std::string& message) const {
  // Inside a host declaration a token's line and column count within that declaration's text and
  // would point at an unrelated place in the script, so zeros replace them.
  if (libraryMode_) throw CompileError{0, 0, message};
  throw CompileError{t.line, t.column, message};
}

// Replaces the lexer and loads the first token, so cur_ is ready for parsing at once. The old
// lexer is destroyed unless the caller has moved it away first, as Member does.
void Compiler::SwitchSource(std::string_view text) {
  lexer_ = std::make_unique<Lexer>(text);
  Next();
}

// --- symbols ---

Symbol* Compiler::Lookup(const std::string& upper) {
  // Searching from the back finds the innermost declaration, which hides one of the same name
  // further out.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto found = it->find(upper);
    if (found != it->end()) return &found->second;
  }
  return nullptr;
}

// Looks for a clash in the innermost scope alone, so a local name may hide an outer one. An
// intrinsic's entry is overwritten when the script declares that name at the top level; a clash
// with another kind of symbol there fails.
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

// --- the host library ---

void Compiler::LoadLibrary() {
  libraryMode_ = true;
  // Class names go in before the declaration texts are parsed, since those may name classes as
  // types; routines come last because their parameters may use both.
  for (const auto& cls : library_.Classes()) {
    Type t;
    t.kind = TypeKind::Class;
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

// Turns one routine declaration into a symbol in the outermost scope. Text after the optional
// semicolon is rejected, and the parsed signature must agree with varParams entry by entry:
// procedure P(var A: Integer; B: String) needs true, false.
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
  // No import is reserved yet: CallHost asks ImportIndex for one when a call is compiled, so a
  // routine that is declared but not called adds nothing to the import table here.
  s.import = -1;
  scopes_[0][UpperName(s.name)] = std::move(s);
}

// Finds a member by its upper-case name and returns its parsed declaration, or null when the class
// has no such member. The result is owned by members_ and keeps its address, so callers may hold
// the pointer but must not free it.
const MemberInfo* Compiler::Member(const HostClass* cls, const std::string& upperName) {
  const HostClass::Member* member = cls->FindMember(upperName);
  if (!member) return nullptr;
  // The declaring class, so a member is imported once whatever class names it.
  const HostClass* owner = cls;
  // Walks up the parents until a class's own list holds that very member object, compared by
  // address. If a lookup on C returns the Show that its parent B holds, the key becomes (B, SHOW),
  // the same as for a lookup on B.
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
      // Index parameters may come in groups: [X, Y: Integer; Name: String] gives three entries, X
      // and Y with the same type, and they are passed by value.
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
      // A property's type is kept as the signature's result. Whether it can be read or written
      // follows from which host functions are present: body for reading, setter for writing.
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
    // State is restored before Fail, which reads cur_ and libraryMode_, so an error met while
    // compiling the script carries the position in the script.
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

// --- entry point ---

ScriptCompileResult CompileScript(std::string_view source, const HostLibrary& library,
                                  const ScriptCompileOptions& options) {
  // The first CompileError ends the compilation, so it gives a single diagnostic, as does a lack
  // of memory; exceptions of other kinds pass through to the caller. ok is set after Compile has
  // returned.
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

// Compiles an empty script against this library, so the script text adds no errors of its own, and
// throws the first diagnostic's message as a HostLibraryError.
void HostLibrary::Check() const {
  ScriptCompileResult r = CompileScript("", *this);
  if (!r.ok) throw HostLibraryError(r.diagnostics.empty() ? "Bad host library" : r.diagnostics[0].message);
}
