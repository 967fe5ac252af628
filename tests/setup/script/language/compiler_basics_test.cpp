// Statements, expressions and types of the script language, compiled and run.
#include <gtest/gtest.h>

#include "tests/setup/script/language/compiler_test_support.h"

namespace {

// A row is one whole program and the exact text it must log. Both tests below walk the same rows,
// so a new row is checked with and without debug data and must log the same text either way.
struct Case {
  // All rows share one EXPECT_EQ per test, so a failure location alone can't tell them apart; this
  // label, passed to SCOPED_TRACE, does.
  const char* what;
  // The run starts at Main, so a row must declare it, in whatever letter case. A global begin-end
  // block runs before it: in the global variables row the block sets Counter to 41 and gives Names
  // three elements, then Main adds one and logs 42 directly followed by 3, hence 423. C++ joins
  // adjacent literals with nothing between them, so a line break exists only where \n is written,
  // and a join between two words needs its own space.
  const char* source;
  // This is the complete output, with a newline after the text of a Log call, so extra lines fail
  // as surely as missing ones. The short-circuit row relies on that: Boom logs boom when it is
  // called, and expecting just the yes line proves that none of the three conditions evaluated it.
  const char* expected;
};

// Results can be traced by hand. The arithmetic row is 1 + 6 - 2 + 3 = 8, as div truncates 8 / 3
// to 2 and 7 mod 4 is 3. The first loop skips 3 and stops at 6, giving 1245, and the downward one
// adds 321. Bump adds 5 once to A[0] and twice to R.V without either being assigned first, so 5
// and 10 also show that new array elements and local record fields start at zero.
const Case kCases[] = {
    {"integer arithmetic and precedence",
     "procedure Main; begin Log(IntToStr(1 + 2 * 3 - 8 div 3 + 7 mod 4)); end;", "8\n"},
    {"fib recursion",
     "function Fib(N: Integer): Integer; begin if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2); end;\n"
     "procedure Main; begin Log(IntToStr(Fib(20))); end;",
     "6765\n"},
    {"Integer wraps at 32 bits",
     "procedure Main; var I: Integer; begin I := 2147483647; I := I + 1; Log(IntToStr(I)); end;", "-2147483648\n"},
    {"Int64 and Cardinal",
     "procedure Main; var C: Cardinal; L: Int64; begin C := 4294967295; L := C; L := L * 2; C := C + 1;"
     " Log(IntToStr(L) + ' ' + IntToStr(C)); end;",
     "8589934590 0\n"},
    {"strings, chars and quotes",
     "procedure Main; var S: String; C: Char; begin S := 'it''s'; C := S[2]; S := S + C + #65 + #$42;"
     " Log(S + IntToStr(Length(S))); end;",
     "it'stAB7\n"},
    {"string index write copies a shared string",
     "procedure Main; var A, B: String; begin A := 'abc'; B := A; B[1] := 'X'; Log(A + B); end;", "abcXbc\n"},
    {"appending in place never changes a shared or repeated text",
     "procedure Main; var A, B: String; I: Integer; begin A := 'ab'; B := A; A := A + 'c' + B; A := A + A + '!';"
     " for I := 1 to 3 do B := B + IntToStr(I) + ','; Log(A + ' ' + B); end;",
     "abcababcab! ab1,2,3,\n"},
    {"a source that starts with a UTF-8 byte order mark",
     "\xEF\xBB\xBF{ saved by Notepad }\nprocedure Main; begin Log('bom'); end;", "bom\n"},
    {"routine values compare and test by their routine, whatever their register held before",
     "type TP = procedure; TR = record F: TP; end; procedure Foo; begin end;\n"
     "procedure Main; var R: TR; S: String; P: TP; begin\n"
     " S := 'a' + IntToStr(1); R.F := @Foo; P := @Foo; if R.F = P then Log('same') else Log('differ');\n"
     " S := 'b' + IntToStr(2); R.F := nil; if R.F = nil then Log('nil') else Log('not nil');\n"
     " S := 'c' + IntToStr(3); R.F := nil; if Assigned(R.F) then Log('assigned') else Log('not assigned');\n"
     " P := R.F; if P <> nil then Log('P set') else Log('P nil'); end;",
     "same\nnil\nnot assigned\nP nil\n"},
    {"comments of all kinds",
     "{ one } (* two *) // three\nprocedure Main; begin Log('x' { inside } + (* here *) 'y'); end; // end",
     "xy\n"},
    {"case-insensitive names and keywords",
     "PROCEDURE main; VAR xX: integer; BEGIN XX := 5; log(inttostr(Xx)); END;", "5\n"},
    {"hex constants and reals",
     "procedure Main; var E: Extended; begin E := 1.5e2 / 4; Log(IntToStr($FF) + ' ' + FloatToStr(E)); end;",
     "255 37.5\n"},
    {"for to and downto, break and continue",
     "procedure Main; var I: Integer; S: String; begin for I := 1 to 10 do begin if I = 3 then Continue;"
     " if I = 6 then Break; S := S + IntToStr(I); end; for I := 3 downto 1 do S := S + IntToStr(I); Log(S); end;",
     "1245321\n"},
    {"while and repeat",
     "procedure Main; var I, J: Integer; begin I := 0; while I < 5 do I := I + 2; J := 0;"
     " repeat J := J + 3 until J > 7; Log(IntToStr(I) + IntToStr(J)); end;",
     "69\n"},
    {"case with ranges, lists and else",
     "function K(I: Integer): String; begin case I of 1: Result := 'one'; 2, 3: Result := 'few'; 4..9: Result := 'some'"
     " else Result := 'many'; end; end;\n"
     "procedure Main; begin Log(K(1) + K(3) + K(7) + K(100)); end;",
     "onefewsomemany\n"},
    {"case on strings",
     "procedure Main; var S: String; begin S := 'b'; case S of 'a': Log('A'); 'b': Log('B'); end; end;", "B\n"},
    {"enumerations, Ord, Succ and sets",
     "type TColor = (Red, Green, Blue); procedure Main; var C: TColor; S: set of TColor; begin C := Green;"
     " S := [Red, Blue]; if not (C in S) then Log('not in'); Include(S, C); if C in S then Log('in');"
     " Log(IntToStr(Ord(Succ(C)))); end;",
     "not in\nin\n2\n"},
    {"sets of subranges",
     "type TSmall = set of 0..31; procedure Main; var S: TSmall; L: set of 'a'..'z'; begin S := [3, 5]; Include(S, 31);"
     " Exclude(S, 5); L := ['q']; if (3 in S) and (31 in S) and not (5 in S) and ('q' in L) then Log('ok'); end;",
     "ok\n"},
    {"set of char and ranges",
     "procedure Main; var S: set of Char; begin S := ['a'..'c', 'x']; if ('b' in S) and not ('d' in S) then Log('ok'); end;",
     "ok\n"},
    {"records and value copies",
     "type TP = record X, Y: Integer; Name: String; end; procedure Main; var A, B: TP; begin A.X := 1; A.Name := 'a';"
     " B := A; B.X := 2; B.Name := 'b'; Log(IntToStr(A.X) + A.Name + IntToStr(B.X) + B.Name); end;",
     "1a2b\n"},
    {"static arrays with a low bound, nested",
     "procedure Main; var A: array[1..3] of Integer; M: array[0..1, 0..1] of String; I: Integer; begin"
     " for I := 1 to 3 do A[I] := I * I; M[1, 0] := 'q'; Log(IntToStr(A[1] + A[2] + A[3]) + M[1, 0]"
     " + IntToStr(Low(A)) + IntToStr(High(A))); end;",
     "14q13\n"},
    {"dynamic arrays share, SetLength and High",
     "type TA = array of String; procedure Main; var A, B: TA; begin SetLength(A, 2); A[0] := 'x'; B := A;"
     " B[1] := 'y'; SetArrayLength(A, 3); Log(A[0] + A[1] + IntToStr(GetArrayLength(A)) + IntToStr(High(A))); end;",
     "xy32\n"},
    {"dynamic array of records",
     "type TR = record N: Integer; end; procedure Main; var A: array of TR; R: TR; begin SetLength(A, 2);"
     " A[1].N := 5; R := A[1]; R.N := 6; Log(IntToStr(A[1].N) + IntToStr(R.N)); end;",
     "56\n"},
    {"var, const and value parameters",
     "procedure P(A: Integer; var B: Integer; const C: String; var S: String); begin A := A + 1; B := B + A;"
     " S := S + C; end;\n"
     "procedure Main; var X, Y: Integer; S: String; begin X := 1; Y := 10; S := 's'; P(X, Y, 'c', S);"
     " Log(IntToStr(X) + ' ' + IntToStr(Y) + ' ' + S); end;",
     "1 12 sc\n"},
    {"var parameters into array elements and record fields",
     "type TR = record V: Integer; end;\nprocedure Bump(var I: Integer); begin Inc(I, 5); end;\n"
     "procedure Main; var A: array of Integer; R: TR; begin SetLength(A, 1); Bump(A[0]); Bump(R.V); Bump(R.V);"
     " Log(IntToStr(A[0]) + ' ' + IntToStr(R.V)); end;",
     "5 10\n"},
    {"records as var and value parameters",
     "type TR = record V: Integer; end;\nprocedure SetV(var R: TR); begin R.V := 7; end;\n"
     "procedure TryIt(R: TR); begin R.V := 9; end;\n"
     "procedure Main; var R: TR; begin SetV(R); TryIt(R); Log(IntToStr(R.V)); end;",
     "7\n"},
    {"nested routines see outer locals",
     "procedure Main; var Total: Integer; S: String;\n"
     "  procedure Add(N: Integer); begin Total := Total + N; S := S + '+'; end;\n"
     "begin Total := 0; Add(2); Add(3); Log(IntToStr(Total) + S); end;",
     "5++\n"},
    {"forward declarations and mutual recursion",
     "function IsOdd(N: Integer): Boolean; forward;\n"
     "function IsEven(N: Integer): Boolean; begin if N = 0 then Result := True else Result := IsOdd(N - 1); end;\n"
     "function IsOdd(N: Integer): Boolean; begin if N = 0 then Result := False else Result := IsEven(N - 1); end;\n"
     "procedure Main; begin if IsEven(10) and IsOdd(7) then Log('ok'); end;",
     "ok\n"},
    {"function name as result and Exit",
     "function F(N: Integer): Integer; begin F := 1; if N > 0 then Exit; F := 2; end;\n"
     "function G: String; begin Result := 'g'; Exit; Result := 'no'; end;\n"
     "procedure Main; begin Log(IntToStr(F(1)) + IntToStr(F(0)) + G); end;",
     "12g\n"},
    {"short-circuit boolean evaluation",
     "function Boom: Boolean; begin Log('boom'); Result := True; end;\n"
     "procedure Main; begin if False and Boom then Log('no'); if True or Boom then Log('yes');"
     " if (1 > 2) and Boom then Log('no'); end;",
     "yes\n"},
    {"with on records",
     "type TR = record A, B: Integer; end; procedure Main; var R: TR; begin with R do begin A := 1; B := A + 1; end;"
     " Log(IntToStr(R.A + R.B)); end;",
     "3\n"},
    {"constants and typed constants",
     "const N = 10; Greeting = 'hi' + #33; Mask = 1 shl 4; Limit: Integer = 5; Names: array[0..1] of String = ('a', 'b');\n"
     "procedure Main; begin Log(IntToStr(N + Mask + Limit) + Greeting + Names[1]); end;",
     "31hi!b\n"},
    {"global variables and a main block",
     "var Counter: Integer; Names: array of String;\n"
     "procedure Main; begin Counter := Counter + 1; Log(IntToStr(Counter) + IntToStr(Length(Names))); end;\n"
     "begin Counter := 41; SetLength(Names, 3); end.",
     "423\n"},
    {"Exit in the main block ends it",
     "var Done: Boolean;\nprocedure Main; begin if Done then Log('early exit') else Log('ran on'); end;\n"
     "begin Done := True; Exit; Done := False; end.",
     "early exit\n"},
    {"string comparison",
     "procedure Main; begin if ('abc' < 'abd') and ('b' > 'a') and ('x' = 'x') and ('ab' <> 'a') then Log('ok'); end;",
     "ok\n"},
    {"Chr, Ord, Abs, Pred",
     "procedure Main; begin Log(Chr(Ord('A') + 2) + IntToStr(Abs(-5)) + IntToStr(Pred(10))); end;", "C59\n"},
    {"procedural variables and @",
     "type TFn = function(X: Integer): Integer;\n"
     "function Twice(X: Integer): Integer; begin Result := X * 2; end;\n"
     "procedure Main; var F: TFn; begin F := nil; if not Assigned(F) then Log('nil'); F := @Twice;"
     " Log(IntToStr(F(21))); end;",
     "nil\n42\n"},
    {"nested exits through loops",
     "function Find(N: Integer): Integer; var I: Integer; begin Result := -1; for I := 0 to 100 do"
     " if I * I >= N then begin Result := I; Exit; end; end;\n"
     "procedure Main; begin Log(IntToStr(Find(50))); end;",
     "8\n"},
};

// The rows also fix which values are copied and which are shared. Assigning a record copies it, so
// changing B leaves A at 1a. Assigning a dynamic array shares its elements, so 'y' written through
// B[1] is read back as A[1]; the later SetLength to 3 keeps both elements and makes High 2, giving
// xy32. Strings look like copies even when their text is shared: writing B[1] turns B into Xbc and
// must leave A as abc. A value parameter is the routine's own, so P raises its A to 2 and Y to 12
// while X stays 1.
TEST(CompilerBasics, RunsTheTableOfPrograms) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new host for a row keeps whatever an earlier program logged or left behind out of this
    // comparison, so rows can be added, removed or reordered freely.
    TestHost host;
    // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run reports all
    // the rows that differ. The output must match byte for byte, which matters for the wrapping
    // rows: 2147483647 + 1 has to print as -2147483648, and Cardinal 4294967295 + 1 as 0, while
    // the Int64 product 8589934590 keeps its full width.
    EXPECT_EQ(host.Run(c.source), c.expected);
  }
}

// Debug data may describe a program but must not change what it does. Reusing the expected strings
// unaltered is the whole check: a difference that shows up here and not in the test above comes
// from compiling without that data.
TEST(CompilerBasics, CompilesWithoutDebugDataTheSame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    // The entry name is spelled out only because the debug switch comes after it in the argument
    // list. The row with PROCEDURE main still runs, since routine names are found without regard
    // to letter case.
    EXPECT_EQ(host.Run(c.source, "Main", false), c.expected);
  }
}

}  // namespace
