// Script exceptions: try/except/finally, raise, runtime errors with their
// positions, and leaving protected blocks with Exit, Break and Continue.
#include <gtest/gtest.h>

#include "setup/foundation/real_system_api.h"
#include "tests/setup/script/language/compiler_test_support.h"

namespace {

struct Case {
  const char* what;
  const char* source;
  // Holds the logged lines, then, if an exception leaves Main, a last line of the form "error at
  // line:column: message".
  const char* expected;
};

// In the Break and Continue row, 1 and 3 log themselves and then their finally line, while 2
// leaves by Continue and 4 by Break, so they log only f2 and f4; 5 is never reached. An uncaught
// error is placed at the operation that failed: 5:11 is the div in "  A := 10 div B;", and 1:74 is
// the RaiseException call inside Deep, not the call in Main. After a handler ends, or is left with
// Exit, there is no current exception any more.
const Case kCases[] = {
    {"except catches and GetExceptionMessage reads the message",
     "procedure Main; begin try RaiseException('bad'); Log('not here'); except Log('caught ' + GetExceptionMessage); end;"
     " Log(GetExceptionMessage); end;",
     "caught bad\n(There is no current exception)\n"},
    {"finally runs on the normal path and on exceptions",
     "procedure Main; begin try Log('body'); finally Log('fin1'); end;"
     " try try RaiseException('x'); finally Log('fin2'); end; except Log('outer ' + GetExceptionMessage); end; end;",
     "body\nfin1\nfin2\nouter x\n"},
    {"on E: Exception do and E.Message",
     "procedure Main; begin try raise Exception.Create('boom'); except on E: Exception do Log(E.Message); end; end;",
     "boom\n"},
    {"re-raise in a handler",
     "procedure Main; begin try try RaiseException('inner'); except Log('first'); raise; end;"
     " except Log('second ' + GetExceptionMessage); end; end;",
     "first\nsecond inner\n"},
    {"division by zero is a script exception",
     "procedure Main; var A, B: Integer; begin A := 1; B := 0; try A := A div B; except Log(GetExceptionMessage); end; end;",
     "Division by zero\n"},
    {"array index out of range is a script exception",
     "procedure Main; var A: array of Integer; begin SetLength(A, 2); try A[2] := 1; except Log(GetExceptionMessage); end;"
     " try A[-1] := 1; except Log('low'); end; end;",
     "Out of range\nlow\n"},
    {"static array index out of range",
     "procedure Main; var A: array[1..2] of Integer; I: Integer; begin I := 0; try A[I] := 1; except Log('caught'); end; end;",
     "caught\n"},
    {"string index out of range",
     "procedure Main; var S: String; C: Char; begin S := 'ab'; try C := S[3]; except Log(GetExceptionMessage); end; end;",
     "Out of string range\n"},
    {"Exit from inside try runs the finally block",
     "procedure P; begin try Log('in'); Exit; Log('no'); finally Log('fin'); end; Log('no'); end;\n"
     "procedure Main; begin P; Log('after'); end;",
     "in\nfin\nafter\n"},
    {"Break and Continue through finally blocks",
     "procedure Main; var I: Integer; begin for I := 1 to 5 do begin try if I = 2 then Continue; if I = 4 then Break;"
     " Log(IntToStr(I)); finally Log('f' + IntToStr(I)); end; end; Log('done'); end;",
     "1\nf1\nf2\n3\nf3\nf4\ndone\n"},
    {"Exit through two nested finally blocks in order",
     "procedure Main; begin try try Exit; finally Log('inner'); end; finally Log('outer'); end; end;",
     "inner\nouter\n"},
    {"Exit from an except handler",
     "function F: Integer; begin Result := 1; try RaiseException('x'); except Result := 2; Exit; end; Result := 3; end;\n"
     "procedure Main; begin Log(IntToStr(F)); Log(GetExceptionMessage); end;",
     "2\n(There is no current exception)\n"},
    {"an exception in a called routine unwinds its frames",
     "procedure Deep(N: Integer); var S: String; begin S := 'x'; if N = 0 then RaiseException('deep') else Deep(N - 1); end;\n"
     "procedure Main; begin try Deep(50); except Log(GetExceptionMessage); end; Deep(0); end;",
     "deep\nerror at 1:74: deep\n"},
    {"uncaught runtime error reports its line and column",
     "procedure Main;\nvar A, B: Integer;\nbegin\n  B := 0;\n  A := 10 div B;\nend;",
     "error at 5:11: Division by zero\n"},
    {"deep recursion ends in a script exception, not a crash",
     "procedure R(N: Integer); begin R(N + 1); end;\nprocedure Main; begin try R(0); except Log(GetExceptionMessage); end; end;",
     "Out of stack range\n"},
    {"exception inside a finally replaces the pending one",
     "procedure Main; begin try try RaiseException('a'); finally RaiseException('b'); end; except Log(GetExceptionMessage); end; end;",
     "b\n"},
};

TEST(CompilerExceptions, RunsTheTableOfPrograms) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    // An uncaught exception comes back as text in the result and is not thrown at the test. The
    // check below looks for "error" at the start of the output or of a later line, so a row must
    // not log a line that begins with that word.
    std::string out = host.Run(c.source);
    // Error lines end without a newline; add one to compare uniformly.
    if (out.rfind("error", 0) == 0 || out.find("\nerror") != std::string::npos) out += "\n";
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CompilerExceptions, UncaughtExceptionCarriesProcedureAndPosition) {
  TestHost host;
  ScriptCompileOptions options;
  options.debugInfo = true;
  // Main only calls Helper, so the exception passes through two routines and the checks can tell
  // the raising one from the one that was called.
  auto r = CompileScript("procedure Helper; begin RaiseException('oops'); end;\nprocedure Main; begin Helper; end;", host.lib,
                         options);
  ASSERT_TRUE(r.ok);
  ScriptVm vm(r.code, host.lib, RealSystemApi().memory);
  try {
    vm.Call("Main", {});
    // Without this the test would pass silently if the call returned normally.
    FAIL() << "no exception";
  } catch (ScriptException& e) {
    EXPECT_EQ(e.Message(), "oops");
    EXPECT_EQ(e.ClassName(), "Exception");
    EXPECT_TRUE(e.Ordinary());
    // The number must be that of Helper, where the exception was raised, even though the call
    // named Main. Column 25 is the start of RaiseException, after the 24 characters of "procedure
    // Helper; begin ".
    EXPECT_EQ(e.ProcedureNumber(), vm.FindRoutine("Helper"));
    EXPECT_EQ(e.Line(), 1);
    EXPECT_EQ(e.Column(), 25);
  }
  // The VM is usable after an uncaught exception.
  EXPECT_THROW(vm.Call("Main", {}), ScriptException);
}

TEST(CompilerExceptions, HostExceptionsKeepTheOriginal) {
  TestHost host;
  // A type of its own makes the last check meaningful: a ScriptException carrying the same text
  // would not satisfy it.
  struct HostFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // Both routines are added before any compile below, because a script can only call what the
  // library declares at that time. Fail throws a plain C++ exception, while Refuse raises through
  // the call object.
  host.lib.AddProcedure("procedure Fail;", [](HostCall&) { throw HostFailure("from host"); });
  host.lib.AddProcedure("procedure Refuse;", [](HostCall& c) { c.Raise("refused"); });
  // The script catches the C++ exception like one of its own and reads its what() text. Refuse
  // then goes uncaught and is reported at its call, column 71.
  EXPECT_EQ(host.Run("procedure Main; begin try Fail; except Log(GetExceptionMessage); end; Refuse; end;"),
            "from host\nerror at 1:71: refused");
  auto r = CompileScript("procedure Main; begin Fail; end;", host.lib);
  ASSERT_TRUE(r.ok);
  // This time no handler stands in the way, so the exception reaches the C++ caller and its
  // original can be inspected.
  ScriptVm vm(r.code, host.lib, RealSystemApi().memory);
  try {
    vm.Call("Main", {});
    FAIL() << "no exception";
  } catch (ScriptException& e) {
    EXPECT_EQ(e.Message(), "from host");
    // Rethrowing a null exception_ptr is undefined behaviour, so the test has to stop here if none
    // was kept.
    ASSERT_TRUE(e.Original());
    EXPECT_THROW(std::rethrow_exception(e.Original()), HostFailure);
  }
}

}  // namespace
