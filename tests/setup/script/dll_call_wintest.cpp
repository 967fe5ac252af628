// The DLL binder against the test DLL without a script: each calling
// convention and argument kind laid out as the DLL expects, var parameters
// written back, results of each kind, lazy and immediate loading failures.
#include "setup/script/dll_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/script/language/vm.h"
#include "tests/common/test_paths.h"

namespace {

std::string TestDll() { return BuildDir() + "\\tests\\setup\\script\\scripttest.dll"; }

// The arguments of one call as VM values. Plain values never reach the VM, so
// the call's VM reference stands for one that is never used.
struct Call {
  std::vector<Value> args;
  Value result;
  alignas(ScriptVm) unsigned char vmStorage[sizeof(ScriptVm)] = {};

  Call& Int(int64_t v) {
    args.emplace_back();
    args.back().SetInt(v);
    return *this;
  }
  Call& Real(double d) {
    args.emplace_back();
    args.back().SetReal(d);
    return *this;
  }
  Call& Str(const std::string& s) {
    args.emplace_back();
    HostValue(&args.back(), nullptr).SetString(s);
    return *this;
  }
  void Run(const HostRoutineBody& body) {
    ASSERT_TRUE(body);
    HostCall call(*reinterpret_cast<ScriptVm*>(vmStorage), args.data(), static_cast<int>(args.size()), &result,
                  nullptr);
    body(call);
  }
  std::string ResultText() { return HostValue(&result, nullptr).AsString(); }
};

ExternalImport Import(const std::string& function, std::vector<ExternalType> params, ExternalType result,
                      CallingConvention convention = CallingConvention::Stdcall) {
  ExternalImport import;
  import.routineName = function;
  import.functionName = function;
  import.dllName = TestDll();
  import.convention = convention;
  for (ExternalType type : params) import.params.push_back({type, false});
  import.result = result;
  return import;
}

using T = ExternalType;

TEST(DllCall, CallsEachKindOfFunction) {
  auto binder = CreateDllBinder();
  {
    Call c;
    c.Int(2).Int(3).Run(binder->Bind(Import("AddInts", {T::Integer, T::Integer}, T::Integer)));
    EXPECT_EQ(c.result.Int(), 5);
  }
  {
    Call c;
    for (int i = 1; i <= 10; ++i) c.Int(i);
    c.Run(binder->Bind(Import("Sum10", std::vector<T>(10, T::Integer), T::Integer)));
    EXPECT_EQ(c.result.Int(), 385);  // the sum of i * i
  }
  {
    Call c;
    c.Int(4000000000LL).Int(-3).Run(binder->Bind(Import("MulInt64", {T::Int64, T::Integer}, T::Int64)));
    EXPECT_EQ(c.result.Int(), -12000000000LL);
  }
  {
    Call c;
    c.Real(5).Run(binder->Bind(Import("HalfOf", {T::Double}, T::Double)));
    EXPECT_EQ(c.result.Real(), 2.5);
  }
  {
    Call c;
    c.Real(-7).Run(binder->Bind(Import("HalfOfExtended", {T::Extended}, T::Extended)));
    EXPECT_EQ(c.result.Real(), -3.5);
  }
  {
    Call c;
    c.Str("four").Run(binder->Bind(Import("TextLength", {T::String}, T::Integer)));
    EXPECT_EQ(c.result.Int(), 4);
  }
  {
    Call c;
    c.Run(binder->Bind(Import("Greeting", {}, T::PChar)));
    EXPECT_EQ(c.ResultText(), "hello from the DLL");
  }
  {
    Call c;
    c.Int(0).Run(binder->Bind(Import("Negate", {T::Boolean}, T::Boolean)));
    EXPECT_EQ(c.result.Int(), 1);
  }
  {
    Call c;
    c.Int(10).Int(3).Run(
        binder->Bind(Import("SubtractCdecl", {T::Integer, T::Integer}, T::Integer, CallingConvention::Cdecl)));
    EXPECT_EQ(c.result.Int(), 7);
  }
  {
    // Pascal pushes the first parameter first: SubtractStdcall sees (10, 3).
    Call c;
    c.Int(3).Int(10).Run(
        binder->Bind(Import("SubtractStdcall", {T::Integer, T::Integer}, T::Integer, CallingConvention::Pascal)));
    EXPECT_EQ(c.result.Int(), 7);
  }
}

TEST(DllCall, WritesVarParametersBack) {
  auto binder = CreateDllBinder();
  ExternalImport import = Import("StoreTwice", {T::Integer, T::Integer}, T::None);
  import.params[0].byReference = true;
  Call c;
  c.Int(99).Int(21).Run(binder->Bind(import));
  EXPECT_EQ(c.args[0].Int(), 42);
}

TEST(DllCall, ImmediateImportsFailAtBindingLazyOnesAtTheCall) {
  auto binder = CreateDllBinder();
  ExternalImport missingFunction = Import("NoSuchFunction", {}, T::Integer);
  EXPECT_THROW(binder->Bind(missingFunction), ESetupError);
  ExternalImport missingDll = Import("F", {}, T::Integer);
  missingDll.dllName = "nosuchlibrary.dll";
  EXPECT_THROW(binder->Bind(missingDll), ESetupError);

  missingDll.loadLazily = true;
  HostRoutineBody body = binder->Bind(missingDll);
  Call c;
  EXPECT_THROW(c.Run(body), ESetupError);
  // An emptied name (a DLL of the other personality) binds to nothing.
  ExternalImport emptied = Import("AddInts", {}, T::Integer);
  emptied.dllName.clear();
  EXPECT_FALSE(binder->Bind(emptied));
}

TEST(DllCall, ARegisterConventionFailsWhenCalled) {
  auto binder = CreateDllBinder();
  HostRoutineBody body = binder->Bind(Import("AddInts", {T::Integer, T::Integer}, T::Integer,
                                             CallingConvention::Register));
  Call c;
  c.Int(1).Int(2);
  try {
    c.Run(body);
    FAIL() << "called";
  } catch (const VmError& e) {
    EXPECT_NE(e.message.find("register"), std::string::npos);
  }
}

}  // namespace
