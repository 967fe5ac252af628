// The byte-code format: a register machine's procedures, constants, imports
// and optional debug data, with the writer the compiler uses and the loader
// that validates every operand before the VM may run anything.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "setup/script/language/host_library.h"

inline constexpr char kByteCodeMagic[4] = {'Z', 'S', 'B', 'C'};
inline constexpr uint16_t kByteCodeVersion = 1;

// op(8) x(8) a(16) b(16) c(16); jumps keep their target in b|c<<16 or, for
// the fused compares, in c.
struct Instr {
  uint8_t op = 0;
  uint8_t x = 0;
  uint16_t a = 0, b = 0, c = 0;
  uint32_t bc() const { return b | (static_cast<uint32_t>(c) << 16); }
  void setBc(uint32_t v) {
    b = static_cast<uint16_t>(v);
    c = static_cast<uint16_t>(v >> 16);
  }
};

// Normalisations of an integer result to its type (field x).
enum Norm : uint8_t { NormInt64, NormInt32, NormUInt32, NormUInt8, NormUInt16, NormInt8, NormInt16, NormCount };
// Comparisons (field x).
enum Cmp : uint8_t { CmpEq, CmpNe, CmpLt, CmpLe, CmpGt, CmpGe, CmpCount };

// What a Norm code does to a result and whether a Cmp code holds. The VM's
// instructions and the compiler's constant folding share them, so a folded
// constant is always what the instruction would have computed.
inline int64_t Normalize(int64_t v, uint8_t norm) {
  switch (norm) {
    case NormInt32: return static_cast<int32_t>(v);
    case NormUInt32: return static_cast<uint32_t>(v);
    case NormUInt8: return static_cast<uint8_t>(v);
    case NormUInt16: return static_cast<uint16_t>(v);
    case NormInt8: return static_cast<int8_t>(v);
    case NormInt16: return static_cast<int16_t>(v);
    default: return v;
  }
}

template <class T>
inline bool CompareHolds(const T& l, const T& r, uint8_t cmp) {
  switch (cmp) {
    case CmpEq: return l == r;
    case CmpNe: return l != r;
    case CmpLt: return l < r;
    case CmpLe: return l <= r;
    case CmpGt: return l > r;
    default: return l >= r;
  }
}

// Operand kinds, for the loader.
enum class Operand : uint8_t { None, Reg, Const, Template, Global, Proc, Import, Class, Imm, Jump16, Jump32 };

#define ZELK_SCRIPT_OPCODES(X)                                                                          \
  X(Nop, None, None, None)                                                                              \
  X(Move, Reg, Reg, None)         /* R[a] = R[b] */                                                     \
  X(LoadInt, Reg, Jump32, None)   /* R[a] = (int32)bc -- the Jump32 kind only marks bc as in use */     \
  X(LoadConst, Reg, Const, None)  /* R[a] = K[b] */                                                     \
  X(LoadNil, Reg, None, None)                                                                           \
  X(GetGlobal, Reg, Global, None)                                                                       \
  X(SetGlobal, Reg, Global, None) /* G[b] = R[a] */                                                     \
  X(GetUp, Reg, Imm, Imm)         /* R[a] = frame c levels out, R[b] */                                 \
  X(SetUp, Reg, Imm, Imm)                                                                               \
  X(CopyValue, Reg, Reg, None)    /* R[a] = deep copy of record/static array R[b] */                    \
  X(AssignInto, Reg, Reg, None)   /* contents of R[b] into the record/static array R[a] */              \
  X(Init, Reg, Template, None)    /* R[a] = new instance of template K[b] */                            \
  X(Add, Reg, Reg, Reg)           /* integer ops: R[a] = norm_x(R[b] op R[c]) */                        \
  X(Sub, Reg, Reg, Reg)                                                                                 \
  X(Mul, Reg, Reg, Reg)                                                                                 \
  X(Div, Reg, Reg, Reg)                                                                                 \
  X(Mod, Reg, Reg, Reg)                                                                                 \
  X(AddImm, Reg, Reg, Imm)        /* R[a] = norm_x(R[b] + (int16)c) */                                  \
  X(AddI32, Reg, Reg, Reg)                                                                              \
  X(SubI32, Reg, Reg, Reg)                                                                              \
  X(And, Reg, Reg, Reg)                                                                                 \
  X(Or, Reg, Reg, Reg)                                                                                  \
  X(Xor, Reg, Reg, Reg)                                                                                 \
  X(Shl, Reg, Reg, Reg)                                                                                 \
  X(Shr, Reg, Reg, Reg)                                                                                 \
  X(Neg, Reg, Reg, None)                                                                                \
  X(BitNot, Reg, Reg, None)                                                                             \
  X(Norm, Reg, Reg, None)         /* R[a] = norm_x(R[b]) */                                             \
  X(BoolNot, Reg, Reg, None)                                                                            \
  X(Abs, Reg, Reg, None)                                                                                \
  X(IntCmp, Reg, Reg, Reg)        /* R[a] = R[b] cmp_x R[c] */                                          \
  X(RealAdd, Reg, Reg, Reg)                                                                             \
  X(RealSub, Reg, Reg, Reg)                                                                             \
  X(RealMul, Reg, Reg, Reg)                                                                             \
  X(RealDiv, Reg, Reg, Reg)                                                                             \
  X(RealNeg, Reg, Reg, None)                                                                            \
  X(RealAbs, Reg, Reg, None)                                                                            \
  X(RealCmp, Reg, Reg, Reg)                                                                             \
  X(IntToReal, Reg, Reg, None)                                                                          \
  X(Trunc, Reg, Reg, None)                                                                              \
  X(Round, Reg, Reg, None)                                                                              \
  X(StrCmp, Reg, Reg, Reg)                                                                              \
  X(Concat, Reg, Reg, Reg)        /* R[a] = R[b] + R[c] */                                              \
  X(CharToStr, Reg, Reg, None)                                                                          \
  X(StrLen, Reg, Reg, None)                                                                             \
  X(StrGetChar, Reg, Reg, Reg)    /* R[a] = R[b][R[c]], 1-based */                                      \
  X(StrSetChar, Reg, Reg, Reg)    /* R[a][R[b]] = R[c] */                                               \
  X(StrSetLength, Reg, Reg, None)                                                                       \
  X(StrToChar, Reg, Reg, None)    /* a one-character string as Char */                                  \
  X(RefEq, Reg, Reg, Reg)         /* R[a] = same object/routine (x=1: not) */                           \
  X(IsNil, Reg, Reg, None)                                                                              \
  X(GetElem, Reg, Reg, Reg)       /* R[a] = R[b][R[c]] */                                               \
  X(SetElem, Reg, Reg, Reg)       /* R[a][R[b]] = R[c] */                                               \
  X(GetField, Reg, Reg, Imm)      /* R[a] = R[b].items[c] */                                            \
  X(SetField, Reg, Imm, Reg)      /* R[a].items[b] = R[c] */                                            \
  X(ArrLen, Reg, Reg, None)                                                                             \
  X(ArrSetLength, Reg, Reg, Imm)  /* SetLength(R[a], R[b]); c = element template + 1 or 0 */            \
  X(NewConstArray, Reg, Imm, None)                                                                      \
  X(ConstArrayPut, Reg, Imm, Reg) /* item b of R[a] = R[c] with kind x */                               \
  X(SetInclude, Reg, Reg, Reg)    /* R[a] = R[b] + [R[c]] */                                            \
  X(SetRange, Reg, Reg, Reg)      /* R[a] = R[a] + [R[b]..R[c]] */                                      \
  X(SetExclude, Reg, Reg, Reg)                                                                          \
  X(SetUnion, Reg, Reg, Reg)                                                                            \
  X(SetDiff, Reg, Reg, Reg)                                                                             \
  X(SetIntersect, Reg, Reg, Reg)                                                                        \
  X(SetIn, Reg, Reg, Reg)         /* R[a] = R[b] in R[c] */                                             \
  X(SetCmp, Reg, Reg, Reg)                                                                              \
  X(Jump, None, Jump32, None)                                                                           \
  X(JumpIf, Reg, Jump32, None)                                                                          \
  X(JumpIfNot, Reg, Jump32, None)                                                                       \
  X(JumpIntCmp, Reg, Reg, Jump16) /* if R[a] cmp_x R[b] goto c */                                       \
  X(JumpIntCmpImm, Reg, Imm, Jump16) /* if R[a] cmp_x (int16)b goto c */                                \
  X(Call, Reg, Proc, None)        /* frame at R[a]: result R[a], arguments R[a+1..] */                  \
  X(CallIndirect, Reg, Reg, None) /* the routine in R[b] */                                             \
  X(HostCall, Reg, Import, Imm)   /* result R[a], c arguments R[a+1..] */                               \
  X(Return, None, None, None)                                                                           \
  X(RefLocal, Reg, Reg, None)     /* R[a] = reference to R[b] */                                        \
  X(RefGlobal, Reg, Global, None)                                                                       \
  X(RefUp, Reg, Imm, Imm)                                                                               \
  X(RefElem, Reg, Reg, Reg)                                                                             \
  X(RefField, Reg, Reg, Imm)                                                                            \
  X(LoadRef, Reg, Reg, None)      /* R[a] = *R[b] */                                                    \
  X(StoreRef, Reg, Reg, None)     /* *R[a] = R[b] */                                                    \
  X(Try, Reg, Jump32, None)       /* handler at bc; x = 0 except, 1 finally; a = finally mode register */ \
  X(EndTry, None, None, None)                                                                           \
  X(EndExcept, None, None, None)                                                                        \
  X(EndFinally, Reg, None, None)                                                                        \
  X(Leave, Imm, Jump32, None)     /* leave a handlers, running finally blocks, then goto bc */          \
  X(Raise, Reg, None, None)       /* raise the exception object R[a] */                                 \
  X(Reraise, None, None, None)                                                                          \
  X(NewException, Reg, Reg, None) /* R[a] = Exception with message R[b] */                              \
  X(ExceptionMessage, Reg, Reg, None)                                                                   \
  X(CurrentException, Reg, None, None)                                                                  \
  X(CurrentMessage, Reg, None, None)                                                                    \
  X(IsClass, Reg, Reg, Class)                                                                           \
  X(CastClass, Reg, Reg, Class)                                                                         \
  X(Statement, None, None, None)  /* a source position for the debugger */                              \
  X(RaiseRuntime, Reg, None, None) /* raise an ordinary exception with message R[a] */             \
  X(ConcatList, Reg, Reg, Reg)    /* R[a] = R[b] + R[c] + ... + R[c+x-1], all read first */             \
  X(GetElemRef, Reg, Reg, Reg)    /* R[a] = (*R[b])[R[c]] */                                            \
  X(SetElemRef, Reg, Reg, Reg)    /* (*R[a])[R[b]] = R[c] */

enum class Op : uint8_t {
#define ZELK_OP_ENUM(name, a, b, c) name,
  ZELK_SCRIPT_OPCODES(ZELK_OP_ENUM)
#undef ZELK_OP_ENUM
      Count
};

// One instruction from its fields, as the compiler emits it and tests write it.
inline Instr MakeInstr(Op op, int a = 0, int b = 0, int c = 0, int x = 0) {
  Instr in;
  in.op = static_cast<uint8_t>(op);
  in.x = static_cast<uint8_t>(x);
  in.a = static_cast<uint16_t>(a);
  in.b = static_cast<uint16_t>(b);
  in.c = static_cast<uint16_t>(c);
  return in;
}

struct OpInfo {
  const char* name;
  Operand a, b, c;
};
const OpInfo& InfoOf(Op op);

// Simple type tags, enough to convert arguments of calls from the host and to
// print values for the debugger.
enum class VType : uint8_t {
  Void, Integer, Cardinal, Int64, Boolean, Char, String, Extended, Enum, Set, Record, StaticArray,
  DynArray, ConstArray, Procedural, Object, Exception, Byte, Word, ShortInt, SmallInt, Count
};

enum class ParamMode : uint8_t { Value, Var, Const };

struct Constant {
  enum Kind : uint8_t { Int, Real, String, Set, Template } kind = Int;
  int64_t i = 0;
  double r = 0;
  std::string s;       // String; Set: 32 bytes of members
  // Template: the shape of a new record or static array.
  uint8_t shape = 0;   // ArrayObject::Shape
  int64_t low = 0;
  uint32_t count = 0;
  std::vector<int32_t> children;  // template per field (records) or one for all items; -1: plain
};

struct Import {
  enum Kind : uint8_t { Routine, Method, Getter, Setter, Constructor, External } kind = Routine;
  std::string name;        // routine name, or "CLASS.MEMBER"
  uint16_t argCount = 0;
  ExternalImport external;  // External only
  // Resolved at load.
  HostRoutineBody body;
  const HostClass* cls = nullptr;
  std::vector<bool> varParams;  // from the host's declaration, Self not counted
};

struct DebugVar {
  std::string name;
  uint16_t slot = 0;
  int32_t type = -1;  // index into Program::debugTypes
};

struct DebugType {
  VType kind = VType::Void;
  std::vector<std::string> fieldNames;  // records
  std::vector<int32_t> fieldTypes;      // records; element type first for arrays
  std::vector<std::string> enumNames;
};

struct Procedure {
  std::string name;
  bool isFunction = false;
  bool exported = false;  // top-level: callable by name
  uint16_t paramCount = 0;
  uint16_t frameSize = 1;
  uint8_t level = 0;      // nesting depth, 0 top-level
  int32_t parent = -1;
  std::vector<ParamMode> paramModes;
  std::vector<VType> paramTypes;
  VType resultType = VType::Void;
  std::vector<Instr> code;
  // Debug data.
  std::vector<uint32_t> lines, columns;  // per instruction, when present
  std::vector<DebugVar> params, locals;
};

struct Program {
  std::vector<Constant> constants;
  std::vector<Import> imports;
  std::vector<std::string> classes;
  std::vector<const HostClass*> classRefs;  // resolved at load
  uint32_t globalCount = 0;
  std::vector<Procedure> procs;
  int32_t initProc = -1;
  bool hasDebug = false;
  std::vector<DebugVar> globals;
  std::vector<DebugType> debugTypes;
};

std::vector<uint8_t> WriteProgram(const Program& program);
// Parses and validates; resolves imports and classes against the library and
// binds externals through the hook. Throws ScriptLoadError.
Program LoadProgram(std::span<const uint8_t> bytes, const HostLibrary& library, ExternalImportHook* hook);

inline constexpr uint32_t kMaxFrameSize = 65535;
