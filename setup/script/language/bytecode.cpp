// Writing and loading byte code. The loader trusts nothing: every count is
// bounded by the bytes left, every operand checked against what it indexes.
#include "setup/script/language/bytecode.h"

#include <cstring>

#include "setup/foundation/crc32.h"
#include "setup/script/language/script_vm.h"

namespace {

const OpInfo kOpInfo[] = {
#define ZELK_OP_INFO(name, a, b, c) {#name, Operand::a, Operand::b, Operand::c},
    ZELK_SCRIPT_OPCODES(ZELK_OP_INFO)
#undef ZELK_OP_INFO
};

constexpr size_t kHeaderSize = 16;  // magic, version, flags, payload size, CRC

class Writer {
 public:
  void u8(uint8_t v) { out.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> out;
};

[[noreturn]] void Damaged(const std::string& what) { throw ScriptLoadError("The compiled script is damaged: " + what); }

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  uint8_t u8() {
    need(1);
    return *p_++;
  }
  uint16_t u16() {
    need(2);
    uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
  uint64_t u64() {
    uint64_t lo = u32();
    return lo | (static_cast<uint64_t>(u32()) << 32);
  }
  std::string str() {
    uint32_t n = u32();
    need(n);
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  // A count of items that take at least `minSize` bytes each.
  uint32_t count(size_t minSize) {
    uint32_t n = u32();
    if (minSize && n > left() / minSize) Damaged("a count exceeds the data");
    return n;
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

 private:
  void need(size_t n) {
    if (left() < n) Damaged("unexpected end of data");
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

template <class E>
E Enum(Reader& r, E count) {
  uint8_t v = r.u8();
  if (v >= static_cast<uint8_t>(count)) Damaged("a type or kind is out of range");
  return static_cast<E>(v);
}

void WriteVars(Writer& w, const std::vector<DebugVar>& vars) {
  w.u32(static_cast<uint32_t>(vars.size()));
  for (const DebugVar& v : vars) {
    w.str(v.name);
    w.u16(v.slot);
    w.u32(static_cast<uint32_t>(v.type));
  }
}

std::vector<DebugVar> ReadVars(Reader& r, size_t slotLimit, size_t typeCount) {
  std::vector<DebugVar> vars(r.count(10));
  for (DebugVar& v : vars) {
    v.name = r.str();
    v.slot = r.u16();
    v.type = static_cast<int32_t>(r.u32());
    if (v.slot >= slotLimit) Damaged("a debug variable's slot is out of range");
    if (v.type < -1 || v.type >= static_cast<int64_t>(typeCount)) Damaged("a debug variable's type is out of range");
  }
  return vars;
}

void ValidateOperand(const Program& p, const Procedure& proc, Operand kind, uint32_t v, const char* opName) {
  auto fail = [&](const char* what) {
    Damaged(std::string("operand ") + what + " of " + opName + " in " + proc.name + " is out of range");
  };
  switch (kind) {
    case Operand::None:
    case Operand::Imm:
      return;
    case Operand::Reg:
      if (v >= proc.frameSize) fail("register");
      return;
    case Operand::Const:
      if (v >= p.constants.size()) fail("constant");
      return;
    case Operand::Template:
      if (v >= p.constants.size() || p.constants[v].kind != Constant::Template) fail("template");
      return;
    case Operand::Global:
      if (v >= p.globalCount) fail("global");
      return;
    case Operand::Proc:
      if (v >= p.procs.size()) fail("procedure");
      return;
    case Operand::Import:
      if (v >= p.imports.size()) fail("import");
      return;
    case Operand::Class:
      if (v >= p.classes.size()) fail("class");
      return;
    case Operand::Jump16:
    case Operand::Jump32:
      if (v >= proc.code.size()) fail("jump target");
      return;
  }
}

void ValidateProcedure(const Program& p, const Procedure& proc) {
  if (proc.code.empty() || static_cast<Op>(proc.code.back().op) != Op::Return)
    Damaged("procedure " + proc.name + " does not end with a return");
  if (proc.paramCount + 1u > proc.frameSize) Damaged("procedure " + proc.name + " has too small a frame");
  for (const Instr& in : proc.code) {
    if (in.op >= static_cast<uint8_t>(Op::Count)) Damaged("unknown instruction in " + proc.name);
    const OpInfo& info = kOpInfo[in.op];
    ValidateOperand(p, proc, info.a, in.a, info.name);
    if (info.b == Operand::Jump32) {
      // LoadInt keeps an immediate there, not a target.
      if (static_cast<Op>(in.op) != Op::LoadInt) ValidateOperand(p, proc, info.b, in.bc(), info.name);
    } else {
      ValidateOperand(p, proc, info.b, in.b, info.name);
      ValidateOperand(p, proc, info.c, in.c, info.name);
    }
    switch (static_cast<Op>(in.op)) {
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod: case Op::AddImm:
      case Op::Neg: case Op::BitNot: case Op::Norm: case Op::Shl: case Op::Shr: case Op::Abs:
        if (in.x >= NormCount) Damaged("bad integer kind in " + proc.name);
        break;
      case Op::IntCmp: case Op::RealCmp: case Op::StrCmp: case Op::SetCmp: case Op::JumpIntCmp:
      case Op::JumpIntCmpImm:
        if (in.x >= CmpCount) Damaged("bad comparison in " + proc.name);
        break;
      case Op::HostCall:
        if (in.a + static_cast<uint32_t>(in.c) >= proc.frameSize) Damaged("host call arguments out of the frame");
        if (in.c != p.imports[in.b].argCount) Damaged("host call argument count mismatch in " + proc.name);
        break;
      case Op::GetUp: case Op::SetUp: case Op::RefUp:
        if (in.c == 0 || in.c > proc.level) Damaged("outer-variable access beyond the nesting in " + proc.name);
        break;
      case Op::ArrSetLength:
        if (in.c > p.constants.size() || (in.c && p.constants[in.c - 1u].kind != Constant::Template))
          Damaged("bad element template in " + proc.name);
        break;
      case Op::ConstArrayPut:
        if (in.x > static_cast<uint8_t>(ConstItemKind::Nil)) Damaged("bad item kind in " + proc.name);
        break;
      case Op::Try:
        if (in.x > 1) Damaged("bad handler kind in " + proc.name);
        break;
      case Op::ConcatList:
        if (in.c + static_cast<uint32_t>(in.x) > proc.frameSize) Damaged("concatenation outside the frame in " + proc.name);
        break;
      case Op::Call: {
        const Procedure& callee = p.procs[in.b];
        if (callee.level > proc.level + 1) Damaged("call of a routine nested elsewhere in " + proc.name);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

const OpInfo& InfoOf(Op op) { return kOpInfo[static_cast<uint8_t>(op)]; }

std::vector<uint8_t> WriteProgram(const Program& p) {
  Writer w;
  w.u32(static_cast<uint32_t>(p.constants.size()));
  for (const Constant& k : p.constants) {
    w.u8(k.kind);
    switch (k.kind) {
      case Constant::Int:
        w.u64(static_cast<uint64_t>(k.i));
        break;
      case Constant::Real: {
        uint64_t bits;
        std::memcpy(&bits, &k.r, sizeof bits);
        w.u64(bits);
        break;
      }
      case Constant::String:
      case Constant::Set:
        w.str(k.s);
        break;
      case Constant::Template:
        w.u8(k.shape);
        w.u64(static_cast<uint64_t>(k.low));
        w.u32(k.count);
        w.u32(static_cast<uint32_t>(k.children.size()));
        for (int32_t c : k.children) w.u32(static_cast<uint32_t>(c));
        break;
    }
  }
  w.u32(static_cast<uint32_t>(p.imports.size()));
  for (const Import& im : p.imports) {
    w.u8(im.kind);
    w.str(im.name);
    w.u16(im.argCount);
    if (im.kind == Import::External) {
      const ExternalImport& e = im.external;
      w.str(e.routineName);
      w.str(e.functionName);
      w.str(e.dllName);
      w.u8(static_cast<uint8_t>(e.convention));
      w.u8(e.loadLazily);
      w.u32(static_cast<uint32_t>(e.params.size()));
      for (const auto& prm : e.params) {
        w.u8(static_cast<uint8_t>(prm.type));
        w.u8(prm.byReference);
      }
      w.u8(static_cast<uint8_t>(e.result));
    }
  }
  w.u32(static_cast<uint32_t>(p.classes.size()));
  for (const std::string& c : p.classes) w.str(c);
  w.u32(p.globalCount);
  w.u32(static_cast<uint32_t>(p.procs.size()));
  for (const Procedure& proc : p.procs) {
    w.str(proc.name);
    w.u8(static_cast<uint8_t>((proc.isFunction ? 1 : 0) | (proc.exported ? 2 : 0)));
    w.u16(proc.paramCount);
    w.u16(proc.frameSize);
    w.u8(proc.level);
    w.u32(static_cast<uint32_t>(proc.parent));
    for (size_t i = 0; i < proc.paramCount; ++i) {
      w.u8(static_cast<uint8_t>(proc.paramModes[i]));
      w.u8(static_cast<uint8_t>(proc.paramTypes[i]));
    }
    w.u8(static_cast<uint8_t>(proc.resultType));
    w.u32(static_cast<uint32_t>(proc.code.size()));
    for (const Instr& in : proc.code) {
      w.u8(in.op);
      w.u8(in.x);
      w.u16(in.a);
      w.u16(in.b);
      w.u16(in.c);
    }
  }
  w.u32(static_cast<uint32_t>(p.initProc));
  if (p.hasDebug) {
    w.u32(static_cast<uint32_t>(p.debugTypes.size()));
    for (const DebugType& t : p.debugTypes) {
      w.u8(static_cast<uint8_t>(t.kind));
      w.u32(static_cast<uint32_t>(t.fieldNames.size()));
      for (const std::string& n : t.fieldNames) w.str(n);
      w.u32(static_cast<uint32_t>(t.fieldTypes.size()));
      for (int32_t f : t.fieldTypes) w.u32(static_cast<uint32_t>(f));
      w.u32(static_cast<uint32_t>(t.enumNames.size()));
      for (const std::string& n : t.enumNames) w.str(n);
    }
    WriteVars(w, p.globals);
    for (const Procedure& proc : p.procs) {
      for (size_t i = 0; i < proc.code.size(); ++i) {
        w.u32(i < proc.lines.size() ? proc.lines[i] : 0);
        w.u16(static_cast<uint16_t>(i < proc.columns.size() ? proc.columns[i] : 0));
      }
      WriteVars(w, proc.params);
      WriteVars(w, proc.locals);
    }
  }

  std::vector<uint8_t> out(kHeaderSize);
  std::memcpy(out.data(), kByteCodeMagic, 4);
  out[4] = static_cast<uint8_t>(kByteCodeVersion);
  out[5] = static_cast<uint8_t>(kByteCodeVersion >> 8);
  out[6] = p.hasDebug ? 1 : 0;
  out[7] = 0;
  uint32_t size = static_cast<uint32_t>(w.out.size());
  uint32_t crc = Crc32(w.out.data(), w.out.size());
  for (int i = 0; i < 4; ++i) {
    out[8 + i] = static_cast<uint8_t>(size >> (8 * i));
    out[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  out.insert(out.end(), w.out.begin(), w.out.end());
  return out;
}

Program LoadProgram(std::span<const uint8_t> bytes, const HostLibrary& library, ExternalImportHook* hook) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kByteCodeMagic, 4) != 0)
    throw ScriptLoadError("The compiled script is not in a known format");
  uint16_t version = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  if (version != kByteCodeVersion)
    throw ScriptLoadError("The compiled script has version " + std::to_string(version) + ", expected " +
                          std::to_string(kByteCodeVersion));
  uint32_t size = 0, crc = 0;
  for (int i = 0; i < 4; ++i) {
    size |= static_cast<uint32_t>(bytes[8 + i]) << (8 * i);
    crc |= static_cast<uint32_t>(bytes[12 + i]) << (8 * i);
  }
  if (size != bytes.size() - kHeaderSize) Damaged("its size does not match");
  if (Crc32(bytes.data() + kHeaderSize, size) != crc) Damaged("its checksum does not match");

  Program p;
  p.hasDebug = (bytes[6] & 1) != 0;
  Reader r(bytes.data() + kHeaderSize, size);
  p.constants.resize(r.count(9));
  for (Constant& k : p.constants) {
    k.kind = Enum(r, static_cast<Constant::Kind>(Constant::Template + 1));
    switch (k.kind) {
      case Constant::Int:
        k.i = static_cast<int64_t>(r.u64());
        break;
      case Constant::Real: {
        uint64_t bits = r.u64();
        std::memcpy(&k.r, &bits, sizeof bits);
        break;
      }
      case Constant::String:
        k.s = r.str();
        break;
      case Constant::Set:
        k.s = r.str();
        if (k.s.size() != 32) Damaged("a set constant has the wrong size");
        break;
      case Constant::Template:
        k.shape = r.u8();
        if (k.shape != ArrayObject::Static && k.shape != ArrayObject::Record) Damaged("bad template shape");
        k.low = static_cast<int64_t>(r.u64());
        k.count = r.u32();
        if (k.count > (1u << 24)) Damaged("a template is too large");
        k.children.resize(r.count(4));
        for (int32_t& c : k.children) c = static_cast<int32_t>(r.u32());
        break;
    }
  }
  // Templates may only refer to earlier templates, so making one never loops.
  for (size_t i = 0; i < p.constants.size(); ++i) {
    const Constant& k = p.constants[i];
    if (k.kind != Constant::Template) continue;
    if (k.shape == ArrayObject::Record ? k.children.size() != k.count : k.children.size() != 1)
      Damaged("a template's children do not match its shape");
    for (int32_t c : k.children)
      if (c != -1 && (c < 0 || static_cast<size_t>(c) >= i || p.constants[c].kind != Constant::Template))
        Damaged("a template refers to a bad template");
  }

  p.imports.resize(r.count(7));
  for (Import& im : p.imports) {
    im.kind = Enum(r, static_cast<Import::Kind>(Import::External + 1));
    im.name = r.str();
    im.argCount = r.u16();
    if (im.kind == Import::External) {
      ExternalImport& e = im.external;
      e.routineName = r.str();
      e.functionName = r.str();
      e.dllName = r.str();
      e.convention = Enum(r, static_cast<CallingConvention>(4));
      e.loadLazily = r.u8() != 0;
      e.params.resize(r.count(2));
      for (auto& prm : e.params) {
        prm.type = Enum(r, static_cast<ExternalType>(static_cast<int>(ExternalType::Other) + 1));
        prm.byReference = r.u8() != 0;
      }
      e.result = Enum(r, static_cast<ExternalType>(static_cast<int>(ExternalType::Other) + 1));
      if (e.params.size() != im.argCount) Damaged("an external's parameters do not match");
    }
  }
  p.classes.resize(r.count(4));
  for (std::string& c : p.classes) c = r.str();
  p.globalCount = r.u32();
  if (p.globalCount > 65536) Damaged("too many globals");
  p.procs.resize(r.count(16));
  for (Procedure& proc : p.procs) {
    proc.name = r.str();
    uint8_t flags = r.u8();
    proc.isFunction = flags & 1;
    proc.exported = (flags & 2) != 0;
    proc.paramCount = r.u16();
    proc.frameSize = r.u16();
    proc.level = r.u8();
    proc.parent = static_cast<int32_t>(r.u32());
    for (size_t i = 0; i < proc.paramCount; ++i) {
      proc.paramModes.push_back(Enum(r, static_cast<ParamMode>(3)));
      proc.paramTypes.push_back(Enum(r, VType::Count));
    }
    proc.resultType = Enum(r, VType::Count);
    proc.code.resize(r.count(8));
    if (proc.code.size() > 65535) Damaged("a procedure is too long");
    for (Instr& in : proc.code) {
      in.op = r.u8();
      in.x = r.u8();
      in.a = r.u16();
      in.b = r.u16();
      in.c = r.u16();
    }
  }
  p.initProc = static_cast<int32_t>(r.u32());
  if (p.initProc < -1 || p.initProc >= static_cast<int64_t>(p.procs.size()) ||
      (p.initProc >= 0 && (p.procs[p.initProc].paramCount != 0 || p.procs[p.initProc].level != 0)))
    Damaged("bad initialisation routine");
  for (size_t i = 0; i < p.procs.size(); ++i) {
    const Procedure& proc = p.procs[i];
    if (proc.level == 0 ? proc.parent != -1
                        : (proc.parent < 0 || static_cast<size_t>(proc.parent) >= p.procs.size() ||
                           p.procs[proc.parent].level + 1 != proc.level))
      Damaged("procedure " + proc.name + " has a bad parent");
    if (proc.exported && proc.level != 0) Damaged("a nested procedure is exported");
  }
  if (p.hasDebug) {
    p.debugTypes.resize(r.count(13));
    for (DebugType& t : p.debugTypes) {
      t.kind = Enum(r, VType::Count);
      t.fieldNames.resize(r.count(4));
      for (std::string& n : t.fieldNames) n = r.str();
      t.fieldTypes.resize(r.count(4));
      for (int32_t& f : t.fieldTypes) f = static_cast<int32_t>(r.u32());
      t.enumNames.resize(r.count(4));
      for (std::string& n : t.enumNames) n = r.str();
    }
    for (const DebugType& t : p.debugTypes)
      for (int32_t f : t.fieldTypes)
        if (f < -1 || f >= static_cast<int64_t>(p.debugTypes.size())) Damaged("a debug type is out of range");
    p.globals = ReadVars(r, p.globalCount, p.debugTypes.size());
    for (Procedure& proc : p.procs) {
      if (proc.code.size() > r.left() / 6) Damaged("the position table exceeds the data");
      proc.lines.resize(proc.code.size());
      proc.columns.resize(proc.code.size());
      for (size_t i = 0; i < proc.code.size(); ++i) {
        proc.lines[i] = r.u32();
        proc.columns[i] = r.u16();
      }
      proc.params = ReadVars(r, proc.frameSize, p.debugTypes.size());
      proc.locals = ReadVars(r, proc.frameSize, p.debugTypes.size());
    }
  }
  if (r.left() != 0) Damaged("there are bytes after its end");
  for (const Procedure& proc : p.procs) ValidateProcedure(p, proc);

  // Resolve against the host.
  for (Import& im : p.imports) {
    if (im.kind == Import::External) {
      if (hook) im.body = hook->Bind(im.external);
      for (const ExternalImport::Param& param : im.external.params) im.varParams.push_back(param.byReference);
      continue;
    }
    if (im.kind == Import::Routine) {
      const HostLibrary::Routine* routine = library.FindRoutine(im.name);
      if (!routine) throw ScriptLoadError("The compiled script needs the unknown host routine " + im.name);
      im.body = routine->body;
      im.varParams = routine->varParams;
      continue;
    }
    size_t dot = im.name.find('.');
    if (dot == std::string::npos) Damaged("a member import without its class");
    const HostClass* cls = library.FindClass(im.name.substr(0, dot));
    const HostClass::Member* member = cls ? cls->FindMember(im.name.substr(dot + 1)) : nullptr;
    if (!member) throw ScriptLoadError("The compiled script needs the unknown host member " + im.name);
    im.cls = cls;
    im.body = im.kind == Import::Setter ? member->setter : member->body;
    if (im.kind == Import::Method || im.kind == Import::Constructor) im.varParams = member->varParams;
    if (!im.body) throw ScriptLoadError("The host member " + im.name + " cannot be used that way");
  }
  for (const std::string& c : p.classes) {
    const HostClass* cls = library.FindClass(c);
    if (!cls) throw ScriptLoadError("The compiled script needs the unknown host class " + c);
    p.classRefs.push_back(cls);
  }
  return p;
}
