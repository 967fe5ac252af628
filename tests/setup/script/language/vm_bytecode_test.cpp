// Loading byte code: damaged or foreign data is refused with a clear error,
// and damage that keeps the checksum right still cannot make the VM touch
// memory outside its values.
#include <gtest/gtest.h>

#include "setup/foundation/crc32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/script/language/bytecode.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

const char kProgram[] =
    "type TR = record A: Integer; S: String; end;\n"
    "var G: array of TR; M: array[1..3] of Integer;\n"
    "function Sum(const X: array of Integer): Integer; var I: Integer; begin Result := 0;"
    " for I := 0 to High(X) do Result := Result + X[I]; end;\n"
    "procedure Main; var R: TR; S: String; I: Integer;\n"
    "  procedure Inner(var V: Integer); begin V := V + R.A; end;\n"
    "begin SetLength(G, 2); G[1].S := 'x'; R.A := 2; I := 1; Inner(I); M[2] := I; S := G[1].S + IntToStr(Sum([1, 2]));"
    " try RaiseException(S); except Log(GetExceptionMessage); end; Log(S); end;\n";

std::vector<uint8_t> Compile(TestHost& host, bool debug) {
  ScriptCompileOptions options;
  options.debugInfo = debug;
  auto r = CompileScript(kProgram, host.lib, options);
  EXPECT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].message);
  return r.code;
}

void FixChecksum(std::vector<uint8_t>& code) {
  uint32_t crc = Crc32(code.data() + 16, code.size() - 16);
  for (int i = 0; i < 4; ++i) code[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

void SetSize(std::vector<uint8_t>& code) {
  uint32_t size = static_cast<uint32_t>(code.size() - 16);
  for (int i = 0; i < 4; ++i) code[8 + i] = static_cast<uint8_t>(size >> (8 * i));
}

TEST(VmByteCode, GoodProgramRuns) {
  TestHost host;
  for (bool debug : {false, true}) {
    auto code = Compile(host, debug);
    host.log.clear();
    ScriptVm vm(code, host.lib, RealSystemApi().memory);
    EXPECT_EQ(vm.HasDebugData(), debug);
    vm.Call("Main", {});
    EXPECT_EQ(host.log, "x3\nx3\n");
  }
}

struct Damage {
  const char* what;
  void (*apply)(std::vector<uint8_t>&);
  const char* message;
};

const Damage kDamages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not in a known format"},
    {"wrong magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not in a known format"},
    {"other version", [](std::vector<uint8_t>& b) { b[4] = 9; }, "has version 9, expected 1"},
    {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }, "its size does not match"},
    {"flipped payload byte", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }, "its checksum does not match"},
    {"extra bytes with a fixed size and checksum",
     [](std::vector<uint8_t>& b) {
       b.push_back(0);
       SetSize(b);
       FixChecksum(b);
     },
     "there are bytes after its end"},
};

TEST(VmByteCode, RefusesDamagedData) {
  TestHost host;
  auto good = Compile(host, true);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    auto code = good;
    d.apply(code);
    try {
      ScriptVm vm(code, host.lib, RealSystemApi().memory);
      FAIL() << "loaded";
    } catch (ScriptLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(d.message), std::string::npos) << e.what();
    }
  }
}

// Every byte changed in two ways, checksum repaired: the loader refuses or
// the program runs to a result or a script exception. Under the sanitizers
// this is the proof that validation covers what the VM trusts.
TEST(VmByteCode, DamageBehindAGoodChecksumNeverEscapes) {
  TestHost host;
  for (bool debug : {false, true}) {
    auto good = Compile(host, debug);
    int loaded = 0, refused = 0;
    for (size_t i = 16; i < good.size(); ++i) {
      for (uint8_t change : {uint8_t{0x01}, uint8_t{0xFF}}) {
        auto code = good;
        code[i] ^= change;
        FixChecksum(code);
        try {
          ScriptVmHooks hooks;
          hooks.stepLimit = 300;
          ScriptVm vm(code, host.lib, RealSystemApi().memory, hooks);
          ++loaded;
          try {
            vm.Call("Main", {});
          } catch (ScriptException&) {
          } catch (std::invalid_argument&) {
          }
        } catch (ScriptLoadError&) {
          ++refused;
        } catch (ScriptException&) {
        }
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
  }
}

// Byte code our compiler never writes: a loop that nests a record in a new
// record 200000 times, each in the field that holds a nested record, then
// copies the chain. Freeing must not recurse and the copy must stop with a
// script exception.
TEST(VmByteCode, HandWrittenDeepNestingIsSafe) {
  HostLibrary lib;
  Program p;
  Constant inner;
  inner.kind = Constant::Template;
  inner.shape = ArrayObject::Record;
  inner.count = 1;
  inner.children = {-1};
  p.constants.push_back(inner);
  Constant outer = inner;
  outer.children = {0};
  p.constants.push_back(outer);
  Procedure main;
  main.name = "Main";
  main.exported = true;
  main.frameSize = 5;
  Instr count = MakeInstr(Op::LoadInt, 2);
  count.setBc(200000);
  main.code = {
      count,                              // 0: R2 = 200000
      MakeInstr(Op::Init, 1, 1),                 // 1: R1 = new record
      MakeInstr(Op::SetField, 1, 0, 3),          // 2: R1.items[0] = R3
      MakeInstr(Op::Move, 3, 1),                 // 3: R3 = R1
      MakeInstr(Op::AddImm, 2, 2, 0xFFFF, NormInt32),  // 4: R2 -= 1
      MakeInstr(Op::JumpIntCmpImm, 2, 0, 1, CmpGt),    // 5: if R2 > 0 goto 1
      MakeInstr(Op::CopyValue, 4, 3),            // 6: R4 = copy of the chain
      MakeInstr(Op::Return),
  };
  p.procs.push_back(main);
  auto code = WriteProgram(p);
  ScriptVm vm(code, lib, RealSystemApi().memory);
  try {
    vm.Call("Main", {});
    FAIL() << "copied";
  } catch (ScriptException& e) {
    EXPECT_EQ(e.Message(), "Variable nested too deeply");
  }
}

// A plain field stored from a register that still carried a reference to
// the record itself (what an earlier use of that register left): copying the
// record copies the field's value and does not follow the reference.
TEST(VmByteCode, CopyFollowsTheRecordsLayoutNotLeftoverReferences) {
  HostLibrary lib;
  Program p;
  Constant templ;
  templ.kind = Constant::Template;
  templ.shape = ArrayObject::Record;
  templ.count = 1;
  templ.children = {-1};
  p.constants.push_back(templ);
  Procedure f;
  f.name = "F";
  f.exported = true;
  f.isFunction = true;
  f.resultType = VType::Integer;
  f.frameSize = 4;
  Instr five = MakeInstr(Op::LoadInt, 2);
  five.setBc(5);
  f.code = {
      MakeInstr(Op::Init, 1, 0),         // R1 = new record
      MakeInstr(Op::Move, 2, 1),         // R2 refers to it...
      five,                       // ...under the integer 5
      MakeInstr(Op::SetField, 1, 0, 2),  // R1.A := R2
      MakeInstr(Op::CopyValue, 3, 1),    // R3 = copy of R1
      MakeInstr(Op::GetField, 0, 3, 0),  // Result := R3.A
      MakeInstr(Op::Return),
  };
  p.procs.push_back(f);
  ScriptVm vm(WriteProgram(p), lib, RealSystemApi().memory);
  EXPECT_EQ(vm.Call("F", {}).integer, 5);
}

}  // namespace
