// Compile errors: each carries the line and column of the fault and a clear
// message; bad input never crashes the compiler.
#include <gtest/gtest.h>

#include "tests/setup/script/language/compiler_test_support.h"

namespace {

struct BadSource {
  const char* what;
  const char* source;
  // Both count from 1, and the column names the first character of the token reported. When the
  // text ends too early the position is just past it: "procedure Main; begin" has 21 characters,
  // so the end of file is at column 22.
  int line, column;
  // Only a part of the real message, matched with find, so a row can leave out wording that it
  // does not care about.
  const char* message;
};

const BadSource kBadSources[] = {
    {"unknown identifier", "procedure Main;\nbegin\n  Foo := 1;\nend;", 3, 3, "Unknown identifier 'Foo'"},
    {"missing semicolon", "procedure Main;\nvar I: Integer;\nbegin\n  I := 1\n  I := 2;\nend;", 5, 3,
     "';' expected but 'I' found"},
    {"type mismatch in assignment", "procedure Main; var I: Integer; begin I := 'x' + 'y'; end;", 1, 44,
     "Type mismatch: Integer expected but String found"},
    {"unterminated string", "procedure Main; begin Log('abc); end;", 1, 27, "Unterminated string"},
    {"unterminated comment", "procedure Main; { never closed\nbegin end;", 1, 17, "Unterminated comment"},
    {"not enough parameters", "procedure P(A, B: Integer); begin end; procedure Main; begin P(1); end;", 1, 65,
     "Not enough actual parameters"},
    {"too many parameters", "procedure P(A: Integer); begin end; procedure Main; begin P(1, 2); end;", 1, 62,
     "Too many actual parameters"},
    {"var parameter needs a variable", "procedure P(var A: Integer); begin end; procedure Main; begin P(1); end;", 1,
     65, "Variable required"},
    {"duplicate identifier", "var X: Integer; X: String;", 1, 17, "Duplicate identifier 'X'"},
    {"constant out of range", "procedure Main; var B: Byte; begin B := 300; end;", 1, 41,
     "Constant expression violates subrange bounds"},
    {"division by constant zero", "const A = 1 div 0;", 1, 13, "Division by zero"},
    {"a character outside ASCII", "procedure Main; var I: Integer; begin I := 1 \xC3\x97 2; end;", 1, 46,
     "Unexpected character U+00D7"},
    {"a Latin-1 byte", "procedure Main; var I: Integer; begin I := 1 \xD7 2; end;", 1, 46,
     "Unexpected character byte $D7 (not UTF-8)"},
    {"a byte order mark inside", "procedure Main; begin end;\n\xEF\xBB\xBFprocedure X; begin end;", 2, 1,
     "Unexpected character U+FEFF"},
    {"a byte order mark counts for no column", "\xEF\xBB\xBFprocedure Main; begin Foo; end;", 1, 23,
     "Unknown identifier 'Foo'"},
    {"set of a subrange beyond a byte", "type T = set of 0..256;", 1, 10, "Set base type out of range"},
    {"break outside a loop", "procedure Main; begin Break; end;", 1, 23, "Break outside a loop"},
    {"assignment to a const parameter", "procedure P(const S: String); begin S := 'x'; end;", 1, 42,
     "Cannot assign to a constant parameter"},
    {"unsatisfied forward", "procedure P; forward;\nprocedure Main; begin P; end;", 1, 11,
     "Unsatisfied forward declaration of 'P'"},
    {"statement expected", "procedure Main; var I: Integer; begin I; end;", 1, 39, "Statement expected"},
    {"equals instead of assign", "procedure Main; var I: Integer; begin I = 1; end;", 1, 41, "':=' expected"},
    {"bad character", "procedure Main; begin ? end;", 1, 23, "Unexpected character '?'"},
    {"condition must be boolean", "procedure Main; begin if 1 then Log('x'); end;", 1, 26,
     "Type mismatch in condition: Boolean expected but Integer found"},
    {"unknown type", "var X: TNothing;", 1, 8, "Unknown type 'TNothing'"},
    {"end of file inside a routine", "procedure Main; begin", 1, 22, "end of file"},
    {"not supported: untyped parameters", "procedure P(var X); begin end;", 1, 18, "not supported yet: untyped parameters"},
    {"text after the end", "procedure Main; begin end; 42", 1, 28, "Declaration expected"},
};

TEST(CompilerErrors, ReportTheirPositionAndMessage) {
  // One host serves all rows, so a failed compile must leave its library fit for the next one.
  TestHost host;
  for (const BadSource& c : kBadSources) {
    SCOPED_TRACE(c.what);
    ScriptCompileResult r = CompileScript(c.source, host.lib);
    ASSERT_FALSE(r.ok);
    // Compilation gives one diagnostic and no follow-up errors for these sources. ASSERT is needed
    // because the checks below index element 0.
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_TRUE(r.code.empty());
    EXPECT_EQ(r.diagnostics[0].line, c.line);
    EXPECT_EQ(r.diagnostics[0].column, c.column);
    EXPECT_NE(r.diagnostics[0].message.find(c.message), std::string::npos) << r.diagnostics[0].message;
  }
}

TEST(CompilerErrors, DeepNestingIsAnErrorNotAStackOverflow) {
  TestHost host;
  // The inputs nest parentheses, unary minus, blocks, array types and routines, since each could
  // recurse in its own part of the compiler. The third is not nested: it is a single identifier of
  // 100000 characters.
  const std::string cases[] = {
      "procedure Main; var I: Integer; begin I := " + std::string(100000, '(') + "1" + std::string(100000, ')') + "; end;",
      "procedure Main; var I: Integer; begin I := " + std::string(100000, '-') + "1; end;",
      "procedure Main; begin " + std::string(100000, 'b') + " end;",
      [] {
        std::string s = "procedure Main; begin ";
        for (int i = 0; i < 50000; ++i) s += "begin ";
        return s;
      }(),
      [] {
        std::string s = "type T = ";
        for (int i = 0; i < 50000; ++i) s += "array of ";
        return s + "Integer;";
      }(),
      [] {
        // No routine gets a body, so each heading is read as a local routine of the one before it.
        std::string s;
        for (int i = 0; i < 50000; ++i) s += "procedure P" + std::to_string(i) + "; ";
        return s;
      }(),
  };
  for (const std::string& source : cases) {
    ScriptCompileResult r = CompileScript(source, host.lib);
    EXPECT_FALSE(r.ok);
  }
  // The parentheses are balanced around a valid 1, so depth is the only reason to refuse this
  // source, and its message can be checked exactly. The loop above asks just for failure, because
  // some of its inputs are wrong in other ways too.
  ScriptCompileResult r = CompileScript(cases[0], host.lib);
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_EQ(r.diagnostics[0].message, "Nested too deeply");
}

TEST(CompilerErrors, BadHostDeclarationIsNamed) {
  HostLibrary lib;
  // Adding the declaration must not throw although TUnknown does not exist. The error surfaces
  // later, as a diagnostic from a compile whose script never calls Broken, and as an exception
  // from Check.
  lib.AddFunction("function Broken(X: TUnknown): Boolean;", [](HostCall&) {});
  ScriptCompileResult r = CompileScript("procedure Main; begin end;", lib);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.diagnostics[0].message.find("function Broken(X: TUnknown): Boolean;"), std::string::npos);
  EXPECT_THROW(lib.Check(), HostLibraryError);
}

TEST(CompilerErrors, TruncatedSourcesNeverCrash) {
  // Every prefix of a program that uses most of the language.
  const std::string source =
      "type TR = record A: Integer; S: String; end; TE = (eA, eB);\n"
      "const K = 'x' + #13#10; N: Integer = 3;\n"
      "var G: array of TR; Z: set of TE;\n"
      "function F(var R: TR; const X: array of const): Boolean; forward;\n"
      "function F(var R: TR; const X: array of const): Boolean;\n"
      "var I: Integer;\n"
      "  procedure Inner; begin Inc(I); end;\n"
      "begin try for I := 0 to 3 do case I of 0..1: Inner; else R.S := R.S + 'q'; end;"
      " except on E: Exception do Log(E.Message); end; Result := eA in Z; end;\n"
      "procedure Main; var R: TR; begin with R do A := 1; if F(R, [1, 'a']) then Log('t'); end;\n";
  TestHost host;
  // The full program must compile first, or the prefixes would prove little. The streamed part is
  // evaluated only on failure, so the empty diagnostics of a good compile are not indexed.
  ASSERT_TRUE(CompileScript(source, host.lib).ok) << CompileScript(source, host.lib).diagnostics[0].message;
  // Starts with the empty source and stops one character short of the full text. The cuts fall
  // inside words, strings and comments-free gaps alike.
  for (size_t n = 0; n < source.size(); ++n) {
    ScriptCompileResult r = CompileScript(source.substr(0, n), host.lib);
    // A cut between complete declarations can leave a valid program, so success is accepted; a
    // failure must explain itself.
    if (!r.ok) {
      ASSERT_FALSE(r.diagnostics.empty());
      EXPECT_FALSE(r.diagnostics[0].message.empty());
    }
  }
}

}  // namespace
