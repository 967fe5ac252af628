// The VM: a register machine over a fixed stack of values. Frames overlap
// their caller's registers (result in R0, arguments from R1), script
// exceptions unwind through a handler stack, and a host routine may call back
// into the script.
#include "setup/script/language/vm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "setup/script/language/bytecode.h"
#include "setup/script/language/vm_state.h"

namespace {

// 262144 registers shared by the frames of all active calls. PushFrame and Invoke refuse a call
// whose frame would reach past them.
constexpr size_t kStackSlots = 1 << 18;
// A second limit beside the registers: 262144 slots over 20000 frames is about 13 each, so a
// recursion that moves up by fewer registers per call meets this limit first.
constexpr size_t kMaxFrames = 20000;
// 1048576 values, counting nested records and arrays themselves; Prepare refuses a template above
// it before any instance is made.
constexpr uint64_t kMaxTemplateValues = 1 << 20;
const char kNoCurrentException[] = "(There is no current exception)";

// An exception object on its way to a handler.
struct VmThrow {
  // Counted, because unwinding clears the registers that may hold the last other reference to the
  // exception.
  HeapRef<ExceptionObject> exc;
};

// An empty text is stored as a null reference, not as an empty StringObject. The text is taken by
// value, so a caller may pass the text v itself holds: it is copied before SetRef releases the old
// object.
inline void SetStr(Value& v, std::string s) {
  v.bits = 0;
  if (s.empty()) {
    v.SetRef(nullptr);
    return;
  }
  if (s.size() > static_cast<size_t>(kMaxStringLength)) VmRaise("Out of memory");
  v.SetRef(new StringObject(std::move(s)));
}

// As with texts, the empty set is a null reference. Any other result gets a new SetObject, since
// the old one may be shared with other registers.
void StoreSet(Value& v, const std::bitset<256>& members) {
  v.bits = 0;
  if (members.none()) {
    v.SetRef(nullptr);
    return;
  }
  auto* s = new SetObject;
  s->members = members;
  v.SetRef(s);
}

// Index relative to a static array's low bound, wrapping instead of
// overflowing (the result is then simply out of range).
inline int64_t Offset(int64_t index, const ArrayObject* a) {
  // With low bound 5, index 3 gives -2 and fails the callers' test for i < 0. The smallest int64
  // with low bound 1 wraps to the largest, which is past any size. A null array counts from 0
  // here, and the callers refuse it themselves.
  return static_cast<int64_t>(static_cast<uint64_t>(index) - static_cast<uint64_t>(a ? a->low : 0));
}

// The range 0..255 is that of the bitset<256> in SetObject. This can raise, so the instructions
// that use it save the pc beforehand.
size_t SetIndex(int64_t v) {
  if (v < 0 || v > 255) VmRaise("Out of range");
  return static_cast<size_t>(v);
}

// Records and static arrays nest only as deep as their types, but a damaged
// program can nest them further at run time; copies stop at a fixed depth.
// Which items are nested values comes from the template the value was made
// from: a plain field's register may still carry a reference it held before,
// even one to this very record, and that is no part of the value.
HeapRef<ArrayObject> DeepCopy(const ArrayObject& src, ArrayRegistry& registry, const std::vector<Constant>& templates,
                              int depth = 0) {
  // Depth starts at 0, and Prepare admits templates up to 64 levels, so a value built from a
  // template fits. The limit stops values that were nested further at run time, even one that
  // contains itself.
  if (depth > 64) VmRaise("Variable nested too deeply");
  // New returns an array with a count of zero. The HeapRef takes the first reference, so a copy
  // abandoned by an exception further down is freed.
  HeapRef<ArrayObject> a(registry.New(src.shape));
  a->low = src.low;
  a->layout = src.layout;
  // Without a usable template number the layout is null, and then each record or static array
  // found among the items is copied as a nested value.
  const Constant* layout = src.layout >= 0 && static_cast<size_t>(src.layout) < templates.size()
                               ? &templates[static_cast<size_t>(src.layout)]
                               : nullptr;
  a->items.reserve(src.items.size());
  for (size_t i = 0; i < src.items.size(); ++i) {
    const Value& item = src.items[i];
    ArrayObject* child = ArrOf(item);
    bool nested = child && child->valueType();
    if (nested && layout) {
      // A record's template has one child entry per field, a static array's a single entry for all
      // its elements. So item 7 of a record looks at children[7], item 7 of a static array at
      // children[0].
      const size_t which = layout->shape == ArrayObject::Record ? i : 0;
      nested = which < layout->children.size() && layout->children[which] >= 0;
    }
    if (nested) {
      Value v;
      // The HeapRef returned by the inner call lives to the end of this statement, by which time v
      // has counted the copy for itself.
      v.SetRef(DeepCopy(*child, registry, templates, depth + 1).get());
      a->items.push_back(std::move(v));
    } else {
      // Plain values and dynamic arrays land here. The copy shares the same dynamic array, as the
      // language's reference semantics want.
      a->items.push_back(item);
    }
  }
  return a;
}
}  // namespace

// Turns the loaded program into what Run needs. constValues gets one entry per constant, so
// L_LoadConst can use the constant's number directly; a template's entry stays empty and
// MakeInstance reads the template from prog.constants. It has to finish before the first Invoke,
// which needs the stack and globals made here.
void ScriptVm::Impl::Prepare() {
  // Template sizes, so a program cannot ask for a record of a billion values.
  std::vector<uint64_t> sizes(prog.constants.size(), 0);
  std::vector<uint32_t> depths(prog.constants.size(), 0);
  for (size_t i = 0; i < prog.constants.size(); ++i) {
    const Constant& k = prog.constants[i];
    Value v;
    switch (k.kind) {
      case Constant::Int:
        v.SetInt(k.i);
        break;
      case Constant::Real:
        v.SetReal(k.r);
        break;
      case Constant::String:
        if (!k.s.empty()) v.SetRef(new StringObject(k.s));
        break;
      case Constant::Set: {
        std::bitset<256> m;
        // One bit per member, the lowest bit of each byte first: member 10 is bit 2 of byte 1. The
        // loop reads 32 bytes of k.s.
        for (size_t b = 0; b < 256; ++b)
          if (static_cast<uint8_t>(k.s[b / 8]) & (1u << (b % 8))) m.set(b);
        StoreSet(v, m);
        break;
      }
      case Constant::Template: {
        // The container counts as one value itself. A record of two integers has size 3, and a
        // static array of ten such records 1 + 10 * 3 = 31.
        uint64_t total = 1;
        if (k.shape == ArrayObject::Record) {
          // sizes and depths are filled in as the loop goes, so a child template has to stand
          // before its parent in the table; a later one would still read as 0.
          for (int32_t c : k.children) total += c < 0 ? 1 : sizes[c];
        } else {
          uint64_t each = k.children[0] < 0 ? 1 : sizes[k.children[0]];
          total += each * k.count;
        }
        if (total > kMaxTemplateValues) throw ScriptLoadError("The compiled script declares too large a variable");
        sizes[i] = total;
        uint32_t depth = 1;
        for (int32_t c : k.children)
          if (c >= 0) depth = std::max(depth, depths[c] + 1);
        // The same limit as in DeepCopy, so that a variable that can be declared can also be
        // copied. It also bounds the recursion of MakeInstance.
        if (depth > 64) throw ScriptLoadError("The compiled script declares too deeply nested a variable");
        depths[i] = depth;
        break;
      }
    }
    constValues.push_back(std::move(v));
  }
  stack.Allocate(kStackSlots);
  globals.resize(prog.globalCount);
  // Names are stored in upper case, which makes FindRoutine independent of case. emplace keeps the
  // first entry, so of two exported names that differ in case alone the earlier one is found.
  for (size_t i = 0; i < prog.procs.size(); ++i)
    if (prog.procs[i].exported) exported.emplace(UpperName(prog.procs[i].name), static_cast<int>(i));
}

// Builds a fresh record or static array with its nested ones. The result has a count of zero, so
// the caller must put it into a Value or HeapRef at once. templ has to be the number of a Template
// constant.
ArrayObject* ScriptVm::Impl::MakeInstance(uint32_t templ) {
  const Constant& k = prog.constants[templ];
  auto* a = arrays.New(static_cast<ArrayObject::Shape>(k.shape));
  a->low = k.low;
  // Remembered for DeepCopy, which asks the template which items are nested values.
  a->layout = static_cast<int32_t>(templ);
  // New items have zero bits and no reference, which reads as 0, False, an empty text or nil. Just
  // the nested records and arrays need filling in below.
  a->items.resize(k.count);
  for (uint32_t i = 0; i < k.count; ++i) {
    int32_t child = k.shape == ArrayObject::Record ? k.children[i] : k.children[0];
    if (child >= 0) a->items[i].SetRef(MakeInstance(static_cast<uint32_t>(child)));
  }
  return a;
}

[[noreturn, gnu::noinline]] static void RaiseFrameFailure(bool stack) {
  VmRaise(stack ? "Out of stack range" : "Script step limit reached");
}

// Both checks come before any register or frame is changed, so a refused call leaves the caller's
// frame as it was. The sum is made in size_t, where base plus frame size cannot wrap at 32 bits.
[[gnu::noinline]] void ScriptVm::Impl::PushFrame(uint32_t procIndex, uint32_t base, int32_t staticLink) {
  const Procedure& callee = prog.procs[procIndex];
  if (frames.size() >= kMaxFrames || static_cast<size_t>(base) + callee.frameSize > stack.size()) [[unlikely]]
    RaiseFrameFailure(true);
  // A call costs a step just as a backward jump does, so recursion without a loop also runs into
  // the step limit.
  if (Spend()) [[unlikely]]
    RaiseFrameFailure(false);
  stack.Reach(static_cast<size_t>(base) + callee.frameSize);
  Value* R = stack.data() + base;
  // The arguments already lie in R1 and up and must survive; the result and the locals are emptied
  // of whatever an earlier call left there. With two parameters and a frame of six, that clears
  // R0, R3, R4 and R5.
  R[0].Clear();
  for (uint32_t i = callee.paramCount + 1u; i < callee.frameSize; ++i) R[i].Clear();
  // This may move the frames vector, so a Frame pointer taken before the call is stale afterwards.
  frames.push_back({static_cast<int32_t>(procIndex), base, 0, staticLink});
}

// Finds the frame whose variables a nested routine may reach. A level 2 routine calling its own
// child at level 3 makes 2 - 3 + 1 = 0 hops and links to itself; calling a sibling at level 2
// makes one hop, to their common parent. Level 0 needs no link.
inline int32_t ScriptVm::Impl::StaticLinkFor(const Procedure& callee) const {
  if (callee.level == 0) [[likely]]
    return -1;
  int32_t link = static_cast<int32_t>(frames.size()) - 1;
  int hops = prog.procs[frames.back().proc].level - callee.level + 1;
  for (int i = 0; i < hops; ++i) {
    link = frames[link].staticLink;
    if (link < 0) VmRaise("Bad nested call");
  }
  // The hop count alone proves nothing about which routine was reached. Without this test the
  // callee's outer variables could address a frame with another layout.
  if (frames[link].proc != callee.parent) VmRaise("Bad nested call");
  return link;
}

// Zero hops means the current frame. The slot is checked against the size of the frame it lands
// in, so the reference returned stays within that routine's registers.
Value& ScriptVm::Impl::Outer(uint16_t slot, uint16_t hops) {
  int32_t link = static_cast<int32_t>(frames.size()) - 1;
  for (int i = 0; i < hops; ++i) {
    link = frames[link].staticLink;
    if (link < 0) VmRaise("Bad outer variable");
  }
  const Frame& f = frames[link];
  if (slot >= prog.procs[f.proc].frameSize) VmRaise("Bad outer variable");
  return stack[f.base + slot];
}

Value* DerefSlot(ScriptVm& vm, const Value& ref) { return vm.impl_->Deref(ref); }

// Reads the pc stored in the top frame, not the one Run keeps in a local, so SAVEPC must have run
// for the position to be right. Without line data, line and column keep their values. The columns
// are read on the strength of the size of lines, so the two tables must be equally long.
void ScriptVm::Impl::Position(ExceptionObject& e) const {
  if (frames.empty()) return;
  const Frame& f = frames.back();
  const Procedure& proc = prog.procs[f.proc];
  e.procedure = f.proc;
  e.position = f.pc;
  if (f.pc < proc.lines.size()) {
    e.line = static_cast<int>(proc.lines[f.pc]);
    e.column = static_cast<int>(proc.columns[f.pc]);
  }
}

// Takes its position from the top frame, so it has to be called before Unwind drops any frames.
HeapRef<ExceptionObject> ScriptVm::Impl::NewError(const std::string& message, std::exception_ptr original) {
  HeapRef<ExceptionObject> e(new ExceptionObject);
  e->message = message;
  e->original = std::move(original);
  Position(*e);
  return e;
}

// Looks for a handler among the frames at or above stopDepth and, if there is one, sets the
// frame's pc to it and returns true, so that Run carries on there. Handlers of lower frames belong
// to an outer Run and are left to it. False means the exception leaves this Run.
bool ScriptVm::Impl::Unwind(const HeapRef<ExceptionObject>& exc, size_t stopDepth) {
  // The hook is told before a frame is dropped, and also when a handler will catch the exception.
  if (hooks.exception) {
    SourcePosition pos{exc->procedure, exc->position, exc->line, exc->column};
    hooks.exception(exc->message, pos);
    stepping = false;
  }
  // A damaged program could loop through its own handler; each catch counts.
  if (Spend()) return false;
  while (!handlers.empty() && handlers.back().frame >= stopDepth) {
    Handler h = std::move(handlers.back());
    handlers.pop_back();
    // The exception came from inside an except block. Such a block does not catch its own errors,
    // so its entry is dropped and the search goes on outwards.
    if (h.kind == InExcept) continue;
    // Measured before the frames shrink. The registers between the new top and this one belonged
    // to dropped frames, and clearing them releases the objects they held.
    uint32_t top = TopOfStack();
    frames.resize(h.frame + 1);
    Frame& f = frames.back();
    uint32_t newTop = TopOfStack();
    for (uint32_t i = newTop; i < top && i < stack.size(); ++i) stack[i].Clear();
    f.pc = h.pc;
    if (h.kind == Except) {
      // Marks the except block as running and keeps the exception alive for it; L_EndExcept takes
      // the entry off again.
      handlers.push_back({InExcept, h.frame, 0, 0, exc});
    } else {
      Value& mode = stack[f.base + h.modeReg];
      // Mode 1 with the exception as reference tells L_EndFinally to throw it again once the block
      // is done.
      mode.SetInt(1);
      mode.SetRef(exc.get());
    }
    return true;
  }
  return false;
}

// The result goes to R[a], the arguments follow from R[a + 1], and in.c counts them. For methods,
// getters and setters the first argument is the object; it is checked for kind and class and then
// taken off, so the routine sees just its own arguments.
void ScriptVm::Impl::CallHost(const Import& im, Value* R, const Instr& in) {
  Value* args = R + in.a + 1;
  int count = in.c;
  ScriptObject* self = nullptr;
  if (im.kind == Import::Method || im.kind == Import::Getter || im.kind == Import::Setter) {
    if (count < 1) VmRaise("Bad host call");
    const Value& s = args[0];
    if (!s.ref || s.ref->kind != HeapKind::Object) VmRaise("Could not call " + im.name + ": the object is nil");
    self = static_cast<ScriptObject*>(s.ref);
    if (!self->Class().InheritsFrom(*im.cls)) VmRaise("Could not call " + im.name + ": wrong class");
    ++args;
    --count;
  }
  if (!im.body) VmRaise("Could not call " + im.name + ": it is not available");
  // A routine that sets no result thus leaves zero or nil, not the register's earlier value.
  R[in.a].Clear();
  // The routine may overwrite the register its object came from, so the object is held here until
  // the call is over.
  HeapRef<ScriptObject> keep(self);
  HostCall call(this->self, args, count, R + in.a, self, &im.varParams);
  im.body(call);
}

// Executes until the frame stack is back at stopDepth. A host routine that calls the script starts
// a further Run above the frames already there, and stopDepth keeps the two apart. Each round of
// the outer loop loads the top frame into locals and runs instructions; an exception ends the
// round, and if Unwind finds a handler the next round starts at its pc.
void ScriptVm::Impl::Run(size_t stopDepth) {
  for (;;) {
    Frame* f = &frames.back();
    const Procedure* proc = &prog.procs[f->proc];
    const Instr* code = proc->code.data();
    const Instr* ip = code + f->pc;
    Value* R = stack.data() + f->base;
    Value* K = constValues.data();
// These locals mirror the top frame and must be loaded anew after a frame is pushed or popped. K
// is not among them, as the constants are the same for all frames.
#define RELOAD()                                 \
  do {                                           \
    f = &frames.back();                          \
    proc = &prog.procs[f->proc];                 \
    code = proc->code.data();                    \
    ip = code + f->pc;                           \
    R = stack.data() + f->base;                  \
  } while (0)
// DISPATCH has already moved ip past the instruction, hence the - 1. Needed before anything that
// raises or calls out, since error positions and the debug hooks read the frame's pc.
#define SAVEPC() (f->pc = static_cast<uint32_t>(ip - code - 1))
    // Declared outside the try, so that unwinding starts after the catch block has ended and the
    // C++ exception is finished with.
    HeapRef<ExceptionObject> thrown;
    // Threaded dispatch: each instruction jumps straight to the next one's
    // code; byte values without an instruction go to L_Bad.
    static const void* const kLabels[256] = {
#define ZELK_OP_LABEL(name, a, b, c) &&L_##name,
        ZELK_SCRIPT_OPCODES(ZELK_OP_LABEL)
#undef ZELK_OP_LABEL
    };
    Instr in;
#define DISPATCH()                                     \
  do {                                                 \
    in = *ip++;                                        \
    const void* target = kLabels[in.op];               \
    goto* (target ? target : &&L_Bad);                 \
  } while (0)
    try {
      DISPATCH();
      {
          L_Nop:
            DISPATCH();
          L_Move:
            R[in.a] = R[in.b];
            DISPATCH();
          L_LoadInt:
            // The 32-bit operand is sign extended, so 0xFFFFFFFF loads -1. Like most scalar
            // instructions this writes the bits alone; a reference the register held before stays
            // there and is no part of the number.
            R[in.a].bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(in.bc())));
            DISPATCH();
          L_LoadConst:
            R[in.a] = K[in.b];
            DISPATCH();
          L_LoadNil:
            R[in.a].Clear();
            DISPATCH();
          L_GetGlobal:
            R[in.a] = globals[in.b];
            DISPATCH();
          L_SetGlobal:
            globals[in.b] = R[in.a];
            DISPATCH();
          L_GetUp:
            R[in.a] = Outer(in.b, in.c);
            DISPATCH();
          L_SetUp:
            Outer(in.b, in.c) = R[in.a];
            DISPATCH();
          L_CopyValue: {
            ArrayObject* a = ArrOf(R[in.b]);
            if (a && a->valueType()) {
              // The copy is complete before R[a] changes, so a and b may be the same register.
              Value v;
              v.SetRef(DeepCopy(*a, arrays, prog.constants).get());
              R[in.a] = std::move(v);
            } else {
              R[in.a] = R[in.b];
            }
            DISPATCH();
          }
          L_AssignInto: {
            ArrayObject* dst = ArrOf(R[in.a]);
            ArrayObject* src = ArrOf(R[in.b]);
            if (!dst || !src || !dst->valueType() || dst->shape != src->shape ||
                dst->items.size() != src->items.size())
              VmRaise("Type mismatch");
            // The new items are swapped into the existing object, so whoever else refers to dst
            // sees the assignment. Copying first also covers a source nested inside dst, and a
            // copy that fails leaves dst as it was. The old items go away with copy.
            if (dst != src) {
              HeapRef<ArrayObject> copy = DeepCopy(*src, arrays, prog.constants);
              dst->items.swap(copy->items);
            }
            DISPATCH();
          }
          L_Init: {
            Value v;
            v.SetRef(MakeInstance(in.b));
            R[in.a] = std::move(v);
            // v has a destructor, so the block is left by an ordinary goto, which runs it. The
            // computed jump in DISPATCH gives no such promise; instructions with such locals in
            // their outer block leave this way.
            goto next_instruction;
          }
          L_Add:
            // Done on unsigned numbers, where overflow wraps instead of being undefined, and then
            // fitted to the type named in in.x. L_Sub and L_Mul work alike.
            R[in.a].bits = static_cast<uint64_t>(Normalize(static_cast<int64_t>(R[in.b].bits + R[in.c].bits), in.x));
            DISPATCH();
          L_Sub:
            R[in.a].bits = static_cast<uint64_t>(Normalize(static_cast<int64_t>(R[in.b].bits - R[in.c].bits), in.x));
            DISPATCH();
          L_Mul:
            R[in.a].bits = static_cast<uint64_t>(Normalize(static_cast<int64_t>(R[in.b].bits * R[in.c].bits), in.x));
            DISPATCH();
          L_Div:
          L_Mod: {
            int64_t l = R[in.b].Int(), r = R[in.c].Int();
            if (r == 0) {
              SAVEPC();
              VmRaise("Division by zero");
            }
            int64_t v;
            // The smallest int64 divided by -1 does not fit and is undefined in C++. Negating as
            // unsigned wraps it back to itself, and the remainder by -1 is 0 for any number.
            if (r == -1)
              v = static_cast<Op>(in.op) == Op::Div ? static_cast<int64_t>(0 - static_cast<uint64_t>(l)) : 0;
            else
              v = static_cast<Op>(in.op) == Op::Div ? l / r : l % r;
            R[in.a].SetInt(Normalize(v, in.x));
            DISPATCH();
          }
          L_AddImm:
            R[in.a].bits = static_cast<uint64_t>(
                Normalize(static_cast<int64_t>(R[in.b].bits + static_cast<uint64_t>(static_cast<int16_t>(in.c))), in.x));
            DISPATCH();
          L_AddI32:
            // The sum wraps at 32 bits and is sign extended again: 2147483647 + 1 gives
            // -2147483648, with no call of Normalize.
            R[in.a].SetInt(static_cast<int32_t>(static_cast<uint32_t>(R[in.b].bits) + static_cast<uint32_t>(R[in.c].bits)));
            DISPATCH();
          L_SubI32:
            R[in.a].SetInt(static_cast<int32_t>(static_cast<uint32_t>(R[in.b].bits) - static_cast<uint32_t>(R[in.c].bits)));
            DISPATCH();
          L_And:
            R[in.a].bits = R[in.b].bits & R[in.c].bits;
            DISPATCH();
          L_Or:
            R[in.a].bits = R[in.b].bits | R[in.c].bits;
            DISPATCH();
          L_Xor:
            R[in.a].bits = R[in.b].bits ^ R[in.c].bits;
            DISPATCH();
          L_Shl:
            // The count is taken modulo 64, so shifting by 64 shifts by 0; C++ leaves larger
            // counts undefined.
            R[in.a].SetInt(Normalize(static_cast<int64_t>(R[in.b].bits << (R[in.c].bits & 63)), in.x));
            DISPATCH();
          L_Shr: {
            uint64_t v = R[in.b].bits;
            // A negative 32-bit number has its upper half filled with ones, which must not be
            // shifted in. -1 shr 28 gives 15 this way.
            if (in.x == NormInt32 || in.x == NormUInt32) v = static_cast<uint32_t>(v);
            R[in.a].SetInt(Normalize(static_cast<int64_t>(v >> (R[in.c].bits & 63)), in.x));
            DISPATCH();
          }
          L_Neg:
            R[in.a].SetInt(Normalize(static_cast<int64_t>(0 - R[in.b].bits), in.x));
            DISPATCH();
          L_BitNot:
            R[in.a].SetInt(Normalize(static_cast<int64_t>(~R[in.b].bits), in.x));
            DISPATCH();
          L_Norm:
            R[in.a].SetInt(Normalize(R[in.b].Int(), in.x));
            DISPATCH();
          L_BoolNot:
            R[in.a].bits = R[in.b].bits == 0 ? 1 : 0;
            DISPATCH();
          L_Abs: {
            int64_t v = R[in.b].Int();
            // Negated as unsigned, so the smallest int64 wraps to itself instead of overflowing.
            R[in.a].SetInt(Normalize(v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v, in.x));
            DISPATCH();
          }
          L_IntCmp:
            R[in.a].bits = CompareHolds(R[in.b].Int(), R[in.c].Int(), in.x);
            DISPATCH();
          L_RealAdd:
            R[in.a].SetReal(R[in.b].Real() + R[in.c].Real());
            DISPATCH();
          L_RealSub:
            R[in.a].SetReal(R[in.b].Real() - R[in.c].Real());
            DISPATCH();
          L_RealMul:
            R[in.a].SetReal(R[in.b].Real() * R[in.c].Real());
            DISPATCH();
          L_RealDiv: {
            double d = R[in.c].Real();
            // True for -0.0 as well. A NaN divisor is not equal to 0 and goes on to give NaN.
            if (d == 0) {
              SAVEPC();
              VmRaise("Floating point division by zero");
            }
            R[in.a].SetReal(R[in.b].Real() / d);
            DISPATCH();
          }
          L_RealNeg:
            R[in.a].SetReal(-R[in.b].Real());
            DISPATCH();
          L_RealAbs:
            R[in.a].SetReal(std::fabs(R[in.b].Real()));
            DISPATCH();
          L_RealCmp:
            R[in.a].bits = CompareHolds(R[in.b].Real(), R[in.c].Real(), in.x);
            DISPATCH();
          L_IntToReal:
            R[in.a].SetReal(static_cast<double>(R[in.b].Int()));
            DISPATCH();
          L_Trunc:
          L_Round: {
            double d = R[in.b].Real();
            // nearbyint follows the current rounding mode, by default to the nearest even number:
            // 2.5 gives 2 and 3.5 gives 4.
            d = static_cast<Op>(in.op) == Op::Trunc ? std::trunc(d) : std::nearbyint(d);
            // Written as a negated test so that NaN, for which each comparison is false, is
            // refused too. The upper bound is 2^63 itself and excluded, since a double cannot hold
            // the largest int64 exactly.
            if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
              SAVEPC();
              VmRaise("Invalid floating point operation");
            }
            R[in.a].SetInt(static_cast<int64_t>(d));
            DISPATCH();
          }
          L_StrCmp:
            R[in.a].bits = CompareHolds(StrOf(R[in.b]), StrOf(R[in.c]), in.x);
            DISPATCH();
          L_Concat: {
            const std::string& r = StrOf(R[in.c]);
            Value& dst = R[in.a];
            // Appending in place saves copying the whole text in a loop like s := s + x. It needs
            // the target to be the left operand and the sole owner of its text, or others would
            // see it change, and the right operand to be a different object.
            if (in.a == in.b && dst.ref && dst.ref->kind == HeapKind::String && dst.ref->refs == 1 &&
                dst.ref != R[in.c].ref) {
              std::string& t = static_cast<StringObject*>(dst.ref)->text;
              if (t.size() + r.size() > static_cast<size_t>(kMaxStringLength)) {
                SAVEPC();
                VmRaise("Out of memory");
              }
              t += r;
              DISPATCH();
            }
            const std::string& l = StrOf(R[in.b]);
            // With one side empty the result shares the other side's object instead of copying its
            // text.
            if (r.empty()) {
              dst = R[in.b];
              DISPATCH();
            }
            if (l.empty()) {
              dst = R[in.c];
              DISPATCH();
            }
            SAVEPC();
            // Built apart from the operands, because l or r may be the text dst holds, which
            // SetStr releases.
            std::string s;
            s.reserve(l.size() + r.size());
            s += l;
            s += r;
            SetStr(dst, std::move(s));
            goto next_instruction;
          }
          L_CharToStr:
            SetStr(R[in.a], std::string(1, static_cast<char>(R[in.b].bits)));
            DISPATCH();
          L_StrLen:
            R[in.a].SetInt(static_cast<int64_t>(StrOf(R[in.b]).size()));
            DISPATCH();
          L_StrGetChar: {
            const std::string& s = StrOf(R[in.b]);
            int64_t i = R[in.c].Int();
            // Positions count from 1: in "abc" position 3 reads s[2], while 0 and 4 raise.
            if (i < 1 || i > static_cast<int64_t>(s.size())) {
              SAVEPC();
              VmRaise("Out of string range");
            }
            // Through unsigned char, so that byte 200 loads as 200 and not as -56.
            R[in.a].SetInt(static_cast<unsigned char>(s[static_cast<size_t>(i - 1)]));
            DISPATCH();
          }
          L_StrSetChar: {
            Value& dst = R[in.a];
            int64_t i = R[in.b].Int();
            int64_t len = static_cast<int64_t>(StrOf(dst).size());
            if (i < 1 || i > len) {
              SAVEPC();
              VmRaise("Out of string range");
            }
            // A shared text gets a private copy before the write. The range check above has
            // already shown the text is not empty, so dst.ref is not null here.
            if (dst.ref->refs > 1) SetStr(dst, StrOf(dst));
            static_cast<StringObject*>(dst.ref)->text[static_cast<size_t>(i - 1)] = static_cast<char>(R[in.c].bits);
            DISPATCH();
          }
          L_StrSetLength: {
            int64_t n = R[in.b].Int();
            if (n < 0) n = 0;
            if (n > kMaxStringLength) {
              SAVEPC();
              VmRaise("Out of memory");
            }
            // A copy is resized, so other holders of the text keep theirs. A negative length has
            // become 0, and growth is filled with spaces.
            std::string s = StrOf(R[in.a]);
            s.resize(static_cast<size_t>(n), ' ');
            SetStr(R[in.a], std::move(s));
            goto next_instruction;
          }
          L_StrToChar: {
            const std::string& s = StrOf(R[in.b]);
            if (s.size() != 1) {
              SAVEPC();
              VmRaise("Type mismatch");
            }
            R[in.a].SetInt(static_cast<unsigned char>(s[0]));
            DISPATCH();
          }
          L_RefEq: {
            // Both halves count: objects differ in the reference, while a routine value is kept in
            // the bits alone, as L_CallIndirect reads it.
            bool eq = R[in.b].ref == R[in.c].ref && R[in.b].bits == R[in.c].bits;
            R[in.a].bits = in.x ? !eq : eq;
            DISPATCH();
          }
          L_IsNil:
            R[in.a].bits = R[in.b].ref == nullptr && R[in.b].bits == 0;
            DISPATCH();
          L_GetElem: {
            ArrayObject* a = ArrOf(R[in.b]);
            int64_t i = Offset(R[in.c].Int(), a);
            // An array of const is refused because its items alternate between kinds and values,
            // so a plain index would hit the wrong one.
            if (!a || a->shape == ArrayObject::ConstArray || i < 0 || i >= static_cast<int64_t>(a->items.size())) {
              SAVEPC();
              VmRaise("Out of range");
            }
            // A nested record or array is handed out by reference, not copied; L_CopyValue is what
            // makes an independent one.
            R[in.a] = a->items[static_cast<size_t>(i)];
            DISPATCH();
          }
          L_SetElem: {
            ArrayObject* a = ArrOf(R[in.a]);
            int64_t i = Offset(R[in.b].Int(), a);
            if (!a || a->shape == ArrayObject::ConstArray || i < 0 || i >= static_cast<int64_t>(a->items.size())) {
              SAVEPC();
              VmRaise("Out of range");
            }
            a->items[static_cast<size_t>(i)] = R[in.c];
            DISPATCH();
          }
          L_GetField: {
            ArrayObject* a = ArrOf(R[in.b]);
            if (!a || a->shape != ArrayObject::Record || in.c >= a->items.size()) {
              SAVEPC();
              VmRaise("Bad record access");
            }
            R[in.a] = a->items[in.c];
            DISPATCH();
          }
          L_SetField: {
            ArrayObject* a = ArrOf(R[in.a]);
            if (!a || a->shape != ArrayObject::Record || in.b >= a->items.size()) {
              SAVEPC();
              VmRaise("Bad record access");
            }
            a->items[in.b] = R[in.c];
            DISPATCH();
          }
          L_ArrLen: {
            ArrayObject* a = ArrOf(R[in.b]);
            size_t n = a ? a->items.size() : 0;
            // Two slots make one item, so six slots report a length of 3.
            if (a && a->shape == ArrayObject::ConstArray) n /= 2;
            R[in.a].SetInt(static_cast<int64_t>(n));
            DISPATCH();
          }
          L_ArrSetLength: {
            SAVEPC();
            int64_t n = R[in.b].Int();
            if (n < 0) VmRaise("Out of range");
            if (n > kMaxArrayLength) VmRaise("Out of memory");
            Value& slot = R[in.a];
            ArrayObject* a = ArrOf(slot);
            if (!a) {
              if (slot.ref) VmRaise("Type mismatch");
              // Setting a nil array to length 0 leaves it nil, and no object is made.
              if (n == 0) DISPATCH();
              a = arrays.New(ArrayObject::Dynamic);
              slot.SetRef(a);
            }
            if (a->shape != ArrayObject::Dynamic) VmRaise("Type mismatch");
            size_t old = a->items.size();
            // Resized in place: dynamic arrays are shared, so each holder sees the new length.
            a->items.resize(static_cast<size_t>(n));
            // in.c is a template number plus one, with 0 for plain items. Items that were there
            // before keep their values; from index old on each gets an instance of its own.
            if (in.c)
              for (size_t i = old; i < a->items.size(); ++i) a->items[i].SetRef(MakeInstance(in.c - 1u));
            DISPATCH();
          }
          L_NewConstArray: {
            auto* a = arrays.New(ArrayObject::ConstArray);
            // Item i has its kind in slot 2i and its value in slot 2i + 1, so L_ConstArrayPut for
            // item 2 writes slots 4 and 5.
            a->items.resize(static_cast<size_t>(in.b) * 2);
            Value v;
            v.SetRef(a);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_ConstArrayPut: {
            ArrayObject* a = ArrOf(R[in.a]);
            if (!a || a->shape != ArrayObject::ConstArray || static_cast<size_t>(in.b) * 2 + 1 >= a->items.size()) {
              SAVEPC();
              VmRaise("Out of range");
            }
            a->items[static_cast<size_t>(in.b) * 2].bits = in.x;
            a->items[static_cast<size_t>(in.b) * 2 + 1] = R[in.c];
            DISPATCH();
          }
          L_SetInclude:
          L_SetExclude: {
            SAVEPC();
            // Works on a copy of the members, since a set object is not changed once made.
            std::bitset<256> m = SetOf(R[in.b]);
            size_t i = SetIndex(R[in.c].Int());
            m.set(i, static_cast<Op>(in.op) == Op::SetInclude);
            StoreSet(R[in.a], m);
            DISPATCH();
          }
          L_SetRange: {
            SAVEPC();
            std::bitset<256> m = SetOf(R[in.a]);
            int64_t lo = R[in.b].Int(), hi = R[in.c].Int();
            // A range that runs backwards adds nothing, and its bounds are not checked either:
            // 300..200 is simply empty, while 200..300 raises.
            if (lo <= hi) {
              size_t l = SetIndex(lo), h = SetIndex(hi);
              for (size_t i = l; i <= h; ++i) m.set(i);
            }
            StoreSet(R[in.a], m);
            DISPATCH();
          }
          L_SetUnion:
            StoreSet(R[in.a], SetOf(R[in.b]) | SetOf(R[in.c]));
            DISPATCH();
          L_SetDiff:
            StoreSet(R[in.a], SetOf(R[in.b]) & ~SetOf(R[in.c]));
            DISPATCH();
          L_SetIntersect:
            StoreSet(R[in.a], SetOf(R[in.b]) & SetOf(R[in.c]));
            DISPATCH();
          L_SetIn: {
            int64_t v = R[in.b].Int();
            // A value outside 0..255 is not an error, just no member. The comparisons must come
            // first, as test throws on an index beyond the bitset.
            R[in.a].bits = v >= 0 && v <= 255 && SetOf(R[in.c]).test(static_cast<size_t>(v));
            DISPATCH();
          }
          L_SetCmp: {
            const auto& l = SetOf(R[in.b]);
            const auto& r = SetOf(R[in.c]);
            bool v = false;
            switch (in.x) {
              case CmpEq: v = l == r; break;
              case CmpNe: v = l != r; break;
              // Subset test: no member of l is missing from r, so [1] <= [1, 2] holds. CmpGe is
              // the same with the sides exchanged, and a comparison other than these four gives
              // False.
              case CmpLe: v = (l & ~r).none(); break;
              case CmpGe: v = (r & ~l).none(); break;
              default: v = false; break;
            }
            R[in.a].bits = v;
            DISPATCH();
          }
// Only backward jumps cost a step here: a loop has to jump back somewhere, and code that runs
// forward ends by itself. ip is already past the jump, so a jump to itself counts as backward.
#define JUMP(target)                                        \
  do {                                                      \
    const Instr* to = code + (target);                      \
    if (to < ip && Spend()) {                               \
      SAVEPC();                                             \
      VmRaise("Script step limit reached");                 \
    }                                                       \
    ip = to;                                                \
  } while (0)
          L_Jump:
            JUMP(in.bc());
            DISPATCH();
          L_JumpIf:
            if (R[in.a].bits) JUMP(in.bc());
            DISPATCH();
          L_JumpIfNot:
            if (!R[in.a].bits) JUMP(in.bc());
            DISPATCH();
          L_JumpIntCmp:
            if (CompareHolds(R[in.a].Int(), R[in.b].Int(), in.x)) JUMP(in.c);
            DISPATCH();
          L_JumpIntCmpImm:
            if (CompareHolds<int64_t>(R[in.a].Int(), static_cast<int16_t>(in.b), in.x)) JUMP(in.c);
            DISPATCH();
#undef JUMP
          L_Call: {
            // Positioned at the call should the new frame not fit; then
            // the return address.
            SAVEPC();
            const Procedure& callee = prog.procs[in.b];
            // Worked out before PushFrame, because it takes the top frame to be the caller.
            int32_t link = StaticLinkFor(callee);
            // The callee's R0 is the caller's R[a], so arguments and result are passed without
            // copying.
            PushFrame(in.b, f->base + in.a, link);
            // Reached by index because the push may have moved the frames and left f stale. ip
            // already points behind the call, which is where L_Return resumes.
            frames[frames.size() - 2].pc = static_cast<uint32_t>(ip - code);
            RELOAD();
            DISPATCH();
          }
          L_CallIndirect: {
            SAVEPC();
            uint64_t r = R[in.b].bits;
            // A routine value is the procedure number plus one, leaving 0 for nil: the value 3
            // calls procs[2].
            if (r == 0 || r > prog.procs.size()) VmRaise(r == 0 ? "Could not call a nil routine" : "Bad routine value");
            // A nested routine would need the frame it belongs to, and the value carries none.
            if (prog.procs[r - 1].level != 0) VmRaise("Bad routine value");
            PushFrame(static_cast<uint32_t>(r - 1), f->base + in.a, -1);
            frames[frames.size() - 2].pc = static_cast<uint32_t>(ip - code);
            RELOAD();
            DISPATCH();
          }
          L_HostCall: {
            SAVEPC();
            CallHost(prog.imports[in.b], R, in);
            // The host routine may have called the script, and that can move the frames vector.
            f = &frames.back();
            DISPATCH();
          }
          L_Return: {
            // Handlers the routine left open go with its frame; they must not catch for a later
            // frame at the same index.
            uint32_t frameIndex = static_cast<uint32_t>(frames.size() - 1);
            while (!handlers.empty() && handlers.back().frame >= frameIndex) handlers.pop_back();
            frames.pop_back();
            // The frame below belongs to the code that started this Run, so control goes back to
            // it. The result is already in the caller's register.
            if (frames.size() <= stopDepth) return;
            RELOAD();
            DISPATCH();
          }
          L_RefLocal: {
            auto* r = new RefObject(RefObject::Stack);
            // An index into the whole stack rather than a register number, so it still means the
            // same slot when a callee with another base follows it.
            r->index = f->base + in.b;
            Value v;
            v.SetRef(r);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_RefGlobal: {
            auto* r = new RefObject(RefObject::Global);
            r->index = in.b;
            Value v;
            v.SetRef(r);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_RefUp: {
            Value& target = Outer(in.b, in.c);
            auto* r = new RefObject(RefObject::Stack);
            r->index = static_cast<uint32_t>(&target - stack.data());
            Value v;
            v.SetRef(r);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_RefElem:
          L_RefField: {
            ArrayObject* a = ArrOf(R[in.b]);
            // For a field in.c is the number itself; for an element it names the register that
            // holds the index.
            int64_t i = static_cast<Op>(in.op) == Op::RefElem ? Offset(R[in.c].Int(), a) : in.c;
            if (!a || a->shape == ArrayObject::ConstArray || i < 0 || i >= static_cast<int64_t>(a->items.size())) {
              SAVEPC();
              VmRaise("Out of range");
            }
            auto* r = new RefObject(RefObject::Element);
            // The reference keeps the index and counts its container, not the address of the item,
            // which a change of length could move.
            r->index = static_cast<uint32_t>(i);
            r->container = a;
            Retain(a);
            Value v;
            v.SetRef(r);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_LoadRef: {
            SAVEPC();
            Value* slot = Deref(R[in.b]);
            R[in.a] = *slot;
            DISPATCH();
          }
          L_StoreRef: {
            SAVEPC();
            Value* slot = Deref(R[in.a]);
            // Only a scalar's register can hold a reference here: the one
            // its last var argument left. The scalar is its bits alone, and
            // a reference must never be stored where it could outlive its
            // call.
            if (R[in.b].ref && R[in.b].ref->kind == HeapKind::Ref) {
              // Read before Clear, which sets the bits to 0, in case the slot is this very
              // register.
              const uint64_t bits = R[in.b].bits;
              slot->Clear();
              slot->bits = bits;
            } else {
              *slot = R[in.b];
            }
            DISPATCH();
          }
          L_Try:
            // The entry names the frame that opened the block, where to go on an exception, and
            // the register for the mode of a finally block. in.x tells except (0) from finally.
            handlers.push_back({in.x == 0 ? Except : Finally, static_cast<uint32_t>(frames.size() - 1), in.bc(), in.a, {}});
            DISPATCH();
          L_EndTry:
          L_EndExcept: {
            HandlerKind want = static_cast<Op>(in.op) == Op::EndTry ? Except : InExcept;
            if (handlers.empty() || handlers.back().frame != frames.size() - 1 ||
                (handlers.back().kind == InExcept) != (want == InExcept)) {
              SAVEPC();
              VmRaise("Bad handler nesting");
            }
            handlers.pop_back();
            DISPATCH();
          }
          // Both leave try blocks on the way to a target. The mode register holds the mode in its
          // low 8 bits, the handlers still to leave in the next 24 and the target in the upper 32:
          // one handler left and target 40 make 0x0000002800000102. Mode 1 throws the kept
          // exception again, mode 2 resumes an interrupted L_Leave, and another value simply goes
          // on.
          L_EndFinally:
          L_Leave: {
            uint64_t remaining;
            uint32_t target;
            if (static_cast<Op>(in.op) == Op::EndFinally) {
              Value& mode = R[in.a];
              uint64_t m = mode.bits & 0xFF;
              if (m == 1) {
                SAVEPC();
                if (!mode.ref || mode.ref->kind != HeapKind::Exception) VmRaise("Bad handler state");
                // Counted before the register is cleared, which may drop the last other reference.
                HeapRef<ExceptionObject> exc(static_cast<ExceptionObject*>(mode.ref));
                mode.Clear();
                throw VmThrow{exc};
              }
              if (m != 2) DISPATCH();
              remaining = (mode.bits >> 8) & 0xFFFFFF;
              target = static_cast<uint32_t>(mode.bits >> 32);
              mode.Clear();
              // This target comes out of a register, which a damaged program can overwrite, so it
              // is checked before use.
              if (target >= proc->code.size()) {
                SAVEPC();
                VmRaise("Bad handler state");
              }
            } else {
              remaining = in.a;
              target = in.bc();
            }
            bool jumped = false;
            while (remaining > 0) {
              if (handlers.empty() || handlers.back().frame != frames.size() - 1) {
                SAVEPC();
                VmRaise("Bad handler nesting");
              }
              Handler h = std::move(handlers.back());
              handlers.pop_back();
              --remaining;
              // The finally block has to run before the jump goes on, so the rest of the way is
              // stored for L_EndFinally. Leaving three handlers of which the second is a finally
              // stops here with remaining at 1; L_EndFinally then takes off the last one and
              // jumps.
              if (h.kind == Finally) {
                Value& mode = R[h.modeReg];
                mode.Clear();
                mode.bits = 2 | (remaining << 8) | (static_cast<uint64_t>(target) << 32);
                ip = code + h.pc;
                jumped = true;
                break;
              }
            }
            if (!jumped) ip = code + target;
            // The target may lie behind, as when a loop is continued from inside a try, so this
            // counts like a backward jump.
            if (Spend()) {
              SAVEPC();
              VmRaise("Script step limit reached");
            }
            DISPATCH();
          }
          L_Raise: {
            SAVEPC();
            const Value& v = R[in.a];
            if (!v.ref || v.ref->kind != HeapKind::Exception) VmRaise("Could not raise a nil exception");
            HeapRef<ExceptionObject> exc(static_cast<ExceptionObject*>(v.ref));
            // Raising an object gives it the position of this statement, even if it was raised
            // before. L_Reraise leaves the position alone, so the first place is still reported.
            Position(*exc);
            throw VmThrow{exc};
          }
          L_Reraise: {
            SAVEPC();
            const ExceptionObject* cur = Current();
            if (!cur) VmRaise(kNoCurrentException);
            throw VmThrow{HeapRef<ExceptionObject>(const_cast<ExceptionObject*>(cur))};
          }
          L_NewException: {
            auto* e = new ExceptionObject;
            e->message = StrOf(R[in.b]);
            Value v;
            v.SetRef(e);
            R[in.a] = std::move(v);
            goto next_instruction;
          }
          L_ExceptionMessage: {
            const Value& v = R[in.b];
            if (!v.ref || v.ref->kind != HeapKind::Exception) {
              SAVEPC();
              VmRaise("Could not read the message of a nil exception");
            }
            SetStr(R[in.a], static_cast<ExceptionObject*>(v.ref)->message);
            DISPATCH();
          }
          L_CurrentException: {
            const ExceptionObject* cur = Current();
            R[in.a].bits = 0;
            R[in.a].SetRef(const_cast<ExceptionObject*>(cur));
            DISPATCH();
          }
          L_CurrentMessage: {
            const ExceptionObject* cur = Current();
            SetStr(R[in.a], cur ? cur->message : std::string(kNoCurrentException));
            DISPATCH();
          }
          L_IsClass:
          L_CastClass: {
            const Value& v = R[in.b];
            bool isObject = v.ref && v.ref->kind == HeapKind::Object;
            // Computed before R[a] is written, since a and b may be the same register. For nil the
            // test is false, yet the cast below lets nil through.
            bool is = isObject && static_cast<ScriptObject*>(v.ref)->Class().InheritsFrom(*prog.classRefs[in.c]);
            if (static_cast<Op>(in.op) == Op::IsClass) {
              R[in.a].Clear();
              R[in.a].bits = is;
            } else {
              if (v.ref && !is) {
                SAVEPC();
                VmRaise("Invalid class typecast");
              }
              R[in.a] = v;
            }
            DISPATCH();
          }
          L_Statement:
            if (hooks.sourcePosition) {
              SAVEPC();
              SourcePosition pos{f->proc, f->pc, 0, 0};
              if (f->pc < proc->lines.size()) {
                pos.line = static_cast<int>(proc->lines[f->pc]);
                pos.column = static_cast<int>(proc->columns[f->pc]);
              }
              // The hook may change the frames by calling the script, so f is fetched again below.
              // An action other than Step or Run leaves stepping as it is.
              DebugAction action = hooks.sourcePosition(pos, stepping);
              if (action == DebugAction::Step) stepping = true;
              if (action == DebugAction::Run) stepping = false;
              f = &frames.back();
            }
            DISPATCH();
          L_RaiseRuntime:
            SAVEPC();
            VmRaise(StrOf(R[in.a]));
          L_ConcatList: {
            Value& dst = R[in.a];
            size_t total = StrOf(R[in.b]).size();
            // As in L_Concat, but none of the parts may be the target's own text either: it would
            // grow while being read.
            bool inPlace = in.a == in.b && dst.ref && dst.ref->kind == HeapKind::String && dst.ref->refs == 1;
            for (uint32_t i = 0; i < in.x; ++i) {
              const Value& part = R[in.c + i];
              total += StrOf(part).size();
              if (part.ref == dst.ref) inPlace = false;
            }
            // Checked on the total before the first append, so a text that would be too long
            // leaves the target unchanged.
            if (total > static_cast<size_t>(kMaxStringLength)) {
              SAVEPC();
              VmRaise("Out of memory");
            }
            if (inPlace) {
              std::string& t = static_cast<StringObject*>(dst.ref)->text;
              // At least doubling makes repeated appends cheap: with capacity 100 and a total of
              // 101, room for 200 is asked for.
              if (total > t.capacity()) t.reserve(std::max(total, 2 * t.capacity()));
              for (uint32_t i = 0; i < in.x; ++i) t += StrOf(R[in.c + i]);
              DISPATCH();
            }
            std::string s;
            s.reserve(total);
            s += StrOf(R[in.b]);
            for (uint32_t i = 0; i < in.x; ++i) s += StrOf(R[in.c + i]);
            SetStr(dst, std::move(s));
            goto next_instruction;
          }
          L_GetElemRef:
          L_SetElemRef: {
            SAVEPC();
            bool get = static_cast<Op>(in.op) == Op::GetElemRef;
            // Reaches an array through a var parameter in one step: the reference is followed to
            // the register or item behind it, and the element is read or written there.
            Value* target = Deref(R[get ? in.b : in.a]);
            ArrayObject* a = ArrOf(*target);
            int64_t i = Offset(R[get ? in.c : in.b].Int(), a);
            if (!a || a->shape == ArrayObject::ConstArray || i < 0 || i >= static_cast<int64_t>(a->items.size()))
              VmRaise("Out of range");
            if (get)
              R[in.a] = a->items[static_cast<size_t>(i)];
            else
              a->items[static_cast<size_t>(i)] = R[in.c];
            DISPATCH();
          }
          next_instruction:
            DISPATCH();
          L_Bad:
            SAVEPC();
            VmRaise("Bad instruction");
      }
    } catch (VmThrow& t) {
      thrown = t.exc;
    } catch (VmError& e) {
      thrown = NewError(e.message);
    } catch (ScriptException& e) {
      // From a nested call of the script made by a host routine: keep the
      // inner exception as it was.
      thrown = HeapRef<ExceptionObject>(new ExceptionObject);
      thrown->message = e.Message();
      thrown->className = e.ClassName();
      thrown->ordinary = e.Ordinary();
      thrown->procedure = e.ProcedureNumber();
      thrown->position = e.Position();
      thrown->line = e.Line();
      thrown->column = e.Column();
      thrown->original = e.Original();
    } catch (std::bad_alloc&) {
      thrown = NewError("Out of memory");
    } catch (std::exception& e) {
      // The C++ exception is kept along with its text, so that it can still be handed to the host
      // if no script handler takes it.
      thrown = NewError(e.what(), std::current_exception());
    }
#undef RELOAD
#undef SAVEPC
    // No handler here: this Run's frames are dropped, their registers cleared, and the error goes
    // on to the host as a ScriptException. If a host routine made the call, the Run below catches
    // it and can offer it to its own handlers.
    if (!Unwind(thrown, stopDepth)) {
      uint32_t top = TopOfStack();
      frames.resize(stopDepth);
      uint32_t newTop = TopOfStack();
      for (uint32_t i = newTop; i < top && i < stack.size(); ++i) stack[i].Clear();
      throw ScriptException(thrown->message, thrown->className, thrown->ordinary, thrown->procedure,
                            thrown->position, thrown->line, thrown->column, thrown->original);
    }
  }
}

// Calls a routine from the host: checks the arguments, runs it in registers above those in use,
// and fetches the result and the var arguments. Wrong arguments throw std::invalid_argument before
// a register is touched, because the values are gathered in argValues first.
ScriptResult ScriptVm::Impl::Invoke(int procIndex, std::span<ScriptArg> args) {
  const Procedure& proc = prog.procs[static_cast<size_t>(procIndex)];
  if (proc.level != 0) throw std::invalid_argument("Routine " + proc.name + " is nested");
  if (args.size() != proc.paramCount)
    throw std::invalid_argument("Routine " + proc.name + " takes " + std::to_string(proc.paramCount) +
                                " arguments, not " + std::to_string(args.size()));
  uint32_t base = TopOfStack();
  if (static_cast<size_t>(base) + proc.frameSize > stack.size()) throw ScriptException(
      "Out of stack range", "Exception", true, procIndex, 0, 0, 0, nullptr);
  std::vector<Value> argValues(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const ScriptArg& a = args[i];
    VType t = proc.paramTypes[i];
    bool byRef = proc.paramModes[i] == ParamMode::Var;
    auto mismatch = [&] {
      throw std::invalid_argument("Argument " + std::to_string(i + 1) + " does not fit parameter of " + proc.name);
    };
    bool ordinal = t == VType::Integer || t == VType::Cardinal || t == VType::Int64 || t == VType::Byte ||
                   t == VType::Word || t == VType::ShortInt || t == VType::SmallInt || t == VType::Enum;
    Value v;
    switch (a.kind) {
      case ScriptArg::Integer:
        if (byRef || !ordinal) mismatch();
        v.SetInt(a.integer);
        break;
      case ScriptArg::Boolean:
        if (byRef || t != VType::Boolean) mismatch();
        v.SetInt(a.boolean);
        break;
      case ScriptArg::Char:
        if (byRef || t != VType::Char) mismatch();
        v.SetInt(static_cast<unsigned char>(a.integer));
        break;
      case ScriptArg::String:
        if (byRef || t != VType::String) mismatch();
        SetStr(v, a.string);
        break;
      case ScriptArg::Object:
        if (byRef || t != VType::Object) mismatch();
        v.SetRef(a.object);
        break;
      case ScriptArg::VarBoolean:
      case ScriptArg::VarInteger:
      case ScriptArg::VarString: {
        if (!byRef) mismatch();
        // A var argument travels in a box of its own: the host's value is copied in here and
        // copied back after the run, so the script does not hold a pointer to the host's variable.
        auto* r = new RefObject(RefObject::Box);
        if (a.kind == ScriptArg::VarBoolean) {
          if (t != VType::Boolean || !a.varBoolean) mismatch();
          r->box.SetInt(*a.varBoolean);
        } else if (a.kind == ScriptArg::VarInteger) {
          if (!ordinal || !a.varInteger) mismatch();
          r->box.SetInt(*a.varInteger);
        } else {
          if (t != VType::String || !a.varString) mismatch();
          SetStr(r->box, *a.varString);
        }
        v.SetRef(r);
        break;
      }
    }
    argValues[i] = std::move(v);
  }
  stack.Reach(base + 1 + args.size());
  // Goes where the new frame will have R1 and up; PushFrame leaves the parameters as they are.
  for (size_t i = 0; i < args.size(); ++i) stack[base + 1 + i] = std::move(argValues[i]);
  size_t stopDepth = frames.size();
  // Set by the outermost call alone, so calls back from host routines use up the same budget
  // instead of starting afresh. A limit of 0 means practically none.
  if (stopDepth == 0) budget = hooks.stepLimit ? hooks.stepLimit : UINT64_MAX;
  try {
    PushFrame(static_cast<uint32_t>(procIndex), base, -1);
  } catch (VmError& e) {
    throw ScriptException(e.message, "Exception", true, procIndex, 0, 0, 0, nullptr);
  }
  Run(stopDepth);
  ScriptResult result;
  // The callee's R0. L_Return drops the frame without clearing its registers, so the result and
  // the arguments can still be read.
  Value& r = stack[base];
  switch (proc.resultType) {
    case VType::Extended:
      result.real = r.Real();
      break;
    case VType::String:
      result.string = StrOf(r);
      break;
    case VType::Object:
      if (r.ref && r.ref->kind == HeapKind::Object) result.object = HeapRef<ScriptObject>(static_cast<ScriptObject*>(r.ref));
      break;
    default:
      result.integer = r.Int();
      break;
  }
  // Reached just when the routine returned normally; after an exception the host's variables keep
  // their old values.
  for (size_t i = 0; i < args.size(); ++i) {
    const ScriptArg& a = args[i];
    const Value& slot = stack[base + 1 + i];
    if (!slot.ref || slot.ref->kind != HeapKind::Ref) continue;
    const Value& box = static_cast<RefObject*>(slot.ref)->box;
    if (a.kind == ScriptArg::VarBoolean) *a.varBoolean = box.bits != 0;
    if (a.kind == ScriptArg::VarInteger) *a.varInteger = box.Int();
    if (a.kind == ScriptArg::VarString) *a.varString = StrOf(box);
  }
  // Releases the objects left in the finished frame now, instead of when a later call happens to
  // use these registers. The result has its own text or reference by this point.
  for (uint32_t i = base; i < base + proc.frameSize; ++i) stack[i].Clear();
  return result;
}

// --- ScriptVm ---

ScriptVm::ScriptVm(std::span<const uint8_t> code, const HostLibrary& library, SystemMemory& memory,
                   ScriptVmHooks hooks)
    : impl_(std::make_unique<Impl>(*this, library, memory, std::move(hooks))) {
  // Order matters: Prepare needs the loaded program, and the initialisation routine needs both. An
  // exception from that routine leaves the constructor. hooks was moved into impl_ above, so it is
  // read from there.
  impl_->prog = LoadProgram(code, library, impl_->hooks.externalImports);
  impl_->Prepare();
  if (impl_->prog.initProc >= 0) impl_->Invoke(impl_->prog.initProc, {});
}

ScriptVm::~ScriptVm() {
  // Stack, globals and constants go first, and counting frees what they alone held. Arrays that
  // are left, such as one stored into itself, are then taken apart by BreakAll, while the registry
  // still exists.
  impl_->stack.clear();
  impl_->globals.clear();
  impl_->constValues.clear();
  impl_->arrays.BreakAll();
}

// The array comes with a count of zero, so the caller has to take a reference to it.
ArrayObject* NewVmArray(ScriptVm& vm, ArrayObject::Shape shape) {
  return vm.impl_->arrays.New(shape);
}

// Finds exported routines alone, whatever the case of the name, and returns -1 for an unknown one.
int ScriptVm::FindRoutine(std::string_view name) const {
  auto it = impl_->exported.find(UpperName(name));
  return it == impl_->exported.end() ? -1 : it->second;
}

bool ScriptVm::FunctionExists(std::string_view name) const { return FindRoutine(name) >= 0; }

ScriptResult ScriptVm::Call(std::string_view name, std::span<ScriptArg> args) {
  int proc = FindRoutine(name);
  if (proc < 0) throw std::invalid_argument("Unknown routine " + std::string(name));
  return impl_->Invoke(proc, args);
}

ScriptResult ScriptVm::Call(ScriptRoutine routine, std::span<ScriptArg> args) {
  // The cast turns a negative number into a huge one, so the single comparison refuses both ends.
  if (!routine || static_cast<size_t>(routine.procedure) >= impl_->prog.procs.size())
    throw std::invalid_argument("Not a routine of this script");
  return impl_->Invoke(routine.procedure, args);
}

bool ScriptVm::HasDebugData() const { return impl_->prog.hasDebug; }
bool ScriptVm::Running() const { return !impl_->frames.empty(); }
void ScriptVm::SetHooks(ScriptVmHooks hooks) {
  ExternalImportHook* keep = impl_->hooks.externalImports;
  impl_->hooks = std::move(hooks);
  // Hooks given without an externalImports keep the one set before, so replacing the debug hooks
  // does not take it away.
  if (!impl_->hooks.externalImports) impl_->hooks.externalImports = keep;
}

std::string ScriptVm::CurrentExceptionMessage() const {
  const ExceptionObject* cur = impl_->Current();
  return cur ? cur->message : kNoCurrentException;
}
