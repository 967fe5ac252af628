// The compiler: a recursive-descent parser that generates register code as it
// goes, in the manner of Lua's, with a scope of symbols per routine.
#pragma once

#include <bitset>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "setup/script/language/bytecode.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/lexer.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/types.h"

struct ConstantValue {
  int64_t i = 0;
  double r = 0;
  std::string s;
  std::bitset<256> set;
};

enum class Intrinsic : uint8_t {
  Length, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Abs, SetArrayLength, GetArrayLength, Assigned,
  Include, Exclude, RaiseException, GetExceptionMessage, Exit, Break, Continue
};

struct MemberInfo;

struct Symbol {
  enum Kind { Const, TypeName, Var, Routine, HostRoutine, Intrinsic } kind = Const;
  std::string name;
  const Type* type = nullptr;
  ConstantValue value;                 // Const
  bool global = false;            // Var
  int slot = 0;                   // Var: global slot or register
  int level = 0;                  // Var: level of the owning routine; Routine: its level
  bool byRef = false;             // Var: a var parameter held as a reference
  bool readOnly = false;          // const parameters
  int proc = -1;                  // Routine
  bool defined = false;           // Routine: body seen
  Signature sig;                  // Routine, HostRoutine
  int import = -1;                // HostRoutine
  bool external = false;          // HostRoutine that is an external import
  ::Intrinsic intrinsic{};        // Intrinsic
  int debugIndex = -1;
  int line = 0, column = 0;       // where it was declared
};

struct MemberInfo {
  const HostClass* cls = nullptr;
  const HostClass::Member* member = nullptr;
  Signature sig;           // methods, constructors; properties: index parameters and type
  bool property = false, constructor = false;
  bool readable = false, writable = false;
};

// An expression's value: a compile-time constant, a register, a pending
// integer comparison (so a condition becomes one fused compare-and-jump), or a
// routine named with '@'.
struct ExprValue {
  enum Kind { None, Const, Reg, Cmp, Routine } kind = None;
  const Type* type = nullptr;
  ConstantValue c;
  int reg = -1;
  bool temp = false;
  uint8_t cmp = 0;
  int cmpLeft = 0, cmpRight = 0;  // Cmp: the registers compared, the right one unless imm
  bool imm = false;
  int16_t immValue = 0;
  int proc = -1;
};

// The comparison that holds when cmp does not: a 'not' of a pending
// comparison and a jump taken on false both flip it instead of emitting code.
inline uint8_t Invert(uint8_t cmp) {
  switch (cmp) {
    case CmpEq: return CmpNe;
    case CmpNe: return CmpEq;
    case CmpLt: return CmpGe;
    case CmpLe: return CmpGt;
    case CmpGt: return CmpLe;
    default: return CmpLt;
  }
}

// Something that can be read and perhaps written.
struct Place {
  enum Kind { Value, Local, Global, Up, Ref, Elem, Field, StrChar, Prop } kind = Value;
  const Type* type = nullptr;
  ExprValue value;           // Value
  int reg = -1;       // Local register; Ref: register with the reference; Elem/Field/Prop: container/object
  int slot = 0;       // Global slot; Up slot; Field index
  int hops = 0;       // Up
  bool upRef = false; // Up: the outer variable is a reference
  int index = -1;     // Elem/StrChar: index register
  std::shared_ptr<Place> base;  // StrChar: the string
  const MemberInfo* member = nullptr;  // Prop
  std::vector<int> indexRegs;          // Prop
  bool readOnly = false;
  bool viaRef = false;  // Elem: reg holds a reference to the array variable
};

class Compiler {
 public:
  Compiler(std::string_view source, const HostLibrary& library, const ScriptCompileOptions& options);
  std::vector<uint8_t> Compile();

 private:
  struct Loop {
    std::vector<int> breaks, continues;
    int handlerDepth = 0;
  };
  struct WithEntry {
    const Type* type;
    int reg;
  };
  struct Func {
    int proc = -1;
    int level = 0;
    int top = 0;
    int maxTop = 1;
    int handlerDepth = 0;
    int lastLabel = -1;
    std::vector<Loop> loops;
    std::vector<int> exitJumps;
    std::vector<WithEntry> withs;
    const Type* result = nullptr;
    std::string upperName;
    Func* parent = nullptr;
  };
  using Scope = std::unordered_map<std::string, Symbol>;

  // Tokens.
  void Next();
  bool Accept(Tok t);
  void Expect(Tok t);
  std::string ExpectIdent();
  // "a, b, c": the identifiers' tokens, in order.
  std::vector<Token> ParseIdentList();
  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void FailAt(const Token& t, const std::string& message) const;
  void SwitchSource(std::string_view text);

  // Scopes and symbols.
  Symbol* Lookup(const std::string& upper);
  void Declare(Symbol sym, const Token& at);
  const Type* NewType(Type t);
  const Type* Builtin(TypeKind kind, const char* name);

  // Library.
  void LoadLibrary();
  void ParseHostRoutine(const HostLibrary::Routine& r);
  const MemberInfo* Member(const HostClass* cls, const std::string& upperName);
  int ImportIndex(Import::Kind kind, const std::string& name, int argCount);

  // Declarations.
  void ParseProgram();
  void ParseDeclarations(bool topLevel);
  void ParseConstSection();
  void ParseTypeSection();
  void ParseVarSection(bool topLevel);
  void ParseRoutine(bool isFunction);
  void ParseParams(Signature& sig, std::vector<Token>* names);
  const Type* ParseType();
  ConstantValue ParseConstExpr(const Type** type);
  void DeclareLocalVar(const std::string& name, const Token& at, const Type* type);
  void InitAggregate(const Type* type, int reg);
  int TemplateFor(const Type* type);
  int DebugTypeFor(const Type* type);

  // Code.
  Procedure& Proc() { return program_.procs[static_cast<size_t>(fn_->proc)]; }
  int Emit(Op op, int a = 0, int b = 0, int c = 0, int x = 0);
  int EmitJump(Op op, int a = 0);
  void Patch(int at, int target);
  void PatchHere(int at) { Patch(at, Label()); }
  int Label();
  int Temp();
  int ConstIndex(Constant k);
  int StringConst(const std::string& s);

  // Statements.
  void ParseBlock();  // begin ... end
  void ParseStatement();
  void ParseStatementList(Tok end1, Tok end2 = Tok::End, Tok end3 = Tok::End);
  void ParseIf();
  void ParseCase();
  void ParseFor();
  void ParseWhile();
  void ParseRepeat();
  void ParseWith();
  void ParseTry();
  void ParseRaise();
  void ParseAssignmentOrCall();
  void EmitLeave(int handlers, std::vector<int>& jumps);
  void ParseExit();

  // Expressions.
  ExprValue ParseExpr();
  ExprValue ParseSimple();
  ExprValue ParseTerm();
  ExprValue ParseFactor();
  ExprValue Binary(Tok op, ExprValue l, ExprValue r, const Token& at);
  ExprValue Compare(Tok op, ExprValue l, ExprValue r, const Token& at);
  ExprValue SetConstructor(const Type* want);
  ExprValue ConcatChain(ExprValue first, const Token& at);
  ExprValue ShortCircuit(ExprValue l, bool decidedOn, ExprValue (Compiler::*operand)(), const Token& at);
  int ToAnyReg(ExprValue& e);
  void ToReg(ExprValue& e, int reg);
  int ToTemp(ExprValue& e);
  ExprValue Coerce(ExprValue e, const Type* to, const Token& at, const char* what = nullptr);
  bool Assignable(const Type* from, const Type* to) const;
  int CondJump(ExprValue e, bool jumpIfTrue);
  ExprValue ConstantExpr(const Type* type, ConstantValue v);
  ExprValue RegisterExpr(const Type* type, int reg, bool temp);
  void Retarget(ExprValue& e, int reg);

  // Designators.
  Place ParseDesignator();
  Place NamePlace(const Token& at);
  Place Postfix(Place p);
  ExprValue Read(Place& p);
  void Write(Place& p, ExprValue value, const Token& at);
  void MakeRef(Place& p, int slot, const Token& at);
  int BaseReg(Place& p);  // the container's register for element access
  ExprValue CallScript(const Symbol& sym, const Token& at);
  ExprValue CallHost(const Symbol& sym, const Token& at);
  ExprValue CallIntrinsic(const Symbol& sym, const Token& at);
  ExprValue CallMember(ExprValue self, const MemberInfo& m, const Token& at);
  ExprValue CallIndirect(ExprValue routine, const Token& at);
  void ParseArgs(const Signature& sig, int firstSlot, const Token& at, bool parens);
  void ParseArg(const Param& param, int slot, const Token& at);
  Place MemberPlace(ExprValue object, const Token& name);

  // Intrinsics, one routine per group that compiles alike.
  ExprValue NoValue();
  Place ParseVariableArgument();
  ExprValue IntrinsicExit(const Token& at);
  ExprValue IntrinsicLeaveLoop(::Intrinsic which, const Token& at);
  ExprValue IntrinsicExceptionMessage();
  ExprValue IntrinsicRaise(const Token& at);
  ExprValue IntrinsicLength();
  ExprValue IntrinsicSetLength(const Token& at);
  ExprValue IntrinsicBound(::Intrinsic which);
  ExprValue IntrinsicStep(::Intrinsic which);
  ExprValue IntrinsicOrdinal(::Intrinsic which);
  ExprValue IntrinsicAbs();
  ExprValue IntrinsicAssigned();
  ExprValue IntrinsicSetMember(::Intrinsic which);

  const HostLibrary& library_;
  ScriptCompileOptions options_;
  std::unique_ptr<Lexer> lexer_;
  Token cur_;
  std::string_view source_;
  std::vector<std::unique_ptr<Type>> types_;
  std::vector<Scope> scopes_;
  std::map<std::pair<const HostClass*, std::string>, std::unique_ptr<MemberInfo>> members_;
  std::map<std::pair<int, std::string>, int> importIndex_;
  std::map<std::string, int> stringConsts_;
  std::map<const HostClass*, int> classIndex_;
  Program program_;
  std::vector<std::unique_ptr<Func>> funcs_;
  Func* fn_ = nullptr;
  int posLine_ = 0, posColumn_ = 0;
  bool libraryMode_ = false;
  int depth_ = 0;  // nesting of expressions, statements and types
  struct DepthGuard {
    explicit DepthGuard(Compiler& c) : c_(c) {
      if (++c_.depth_ > 150) c_.Fail("Nested too deeply");
    }
    ~DepthGuard() { --c_.depth_; }
    Compiler& c_;
  };

  // Built-in types.
  const Type *tInteger_, *tCardinal_, *tInt64_, *tByte_, *tWord_, *tShortInt_, *tSmallInt_, *tBoolean_, *tChar_,
      *tString_, *tExtended_, *tVoid_, *tNil_, *tException_, *tConstArray_, *tRoutineRef_, *tEmptySet_;

  friend int ClassIndexOf(Compiler&, const HostClass*);
  int ClassIndex(const HostClass* cls);
};
