// The system functions' own rules, without a script: Delphi's clamping of
// positions and counts, the number texts accepted and refused, the float
// texts, and Format's specifiers and its refusal of every bad format or
// argument.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "setup/script/language/host_library.h"
#include "setup/script/language/system_functions.h"
#include "setup/script/language/system_functions_text.h"

namespace {

using A = FormatArgument;

struct CopyCase {
  int64_t index, count;
  const char* expected;
};

TEST(SystemFunctions, CopyClampsIndexAndCountToTheString) {
  const CopyCase cases[] = {
      {1, 3, "Hel"},  {2, 100, "ello"}, {0, 2, "He"},      {-5, 2, "He"}, {5, 1, "o"},
      {6, 1, ""},     {2, 0, ""},       {2, -1, ""},       {1, INT32_MAX, "Hello"},
      {INT32_MAX, INT32_MAX, ""},       {INT32_MIN, INT32_MAX, "Hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + "," + std::to_string(c.count));
    EXPECT_EQ(ScriptCopy("Hello", c.index, c.count), c.expected);
  }
  EXPECT_EQ(ScriptCopy("", 1, 1), "");
}

TEST(SystemFunctions, PosFindsTheFirstMatchOneBased) {
  EXPECT_EQ(ScriptPos("l", "Hello"), 3);
  EXPECT_EQ(ScriptPos("Hello", "Hello"), 1);
  EXPECT_EQ(ScriptPos("Hello!", "Hello"), 0);
  EXPECT_EQ(ScriptPos("", "Hello"), 0);
  EXPECT_EQ(ScriptPos("o", ""), 0);
  EXPECT_EQ(ScriptPos(std::string("\0b", 2), std::string("a\0b", 3)), 2);
}

TEST(SystemFunctions, DeleteAndInsertStayInsideTheString) {
  struct DeleteCase {
    int64_t index, count;
    const char* expected;
  } deletes[] = {{2, 2, "Hlo"}, {1, 99, ""}, {5, 9, "Hell"}, {0, 2, "Hello"}, {6, 1, "Hello"}, {2, 0, "Hello"},
                 {2, -3, "Hello"}, {INT32_MIN, INT32_MAX, "Hello"}};
  for (const auto& c : deletes) {
    std::string s = "Hello";
    ScriptDelete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
  }
  struct InsertCase {
    int64_t index;
    const char* expected;
  } inserts[] = {{1, "--Hello"}, {3, "He--llo"}, {6, "Hello--"}, {99, "Hello--"}, {0, "--Hello"}, {-7, "--Hello"}};
  for (const auto& c : inserts) {
    std::string s = "Hello";
    ScriptInsert("--", s, c.index);
    EXPECT_EQ(s, c.expected) << c.index;
  }
}

TEST(SystemFunctions, StringOfCharRefusesAHugeCountAsOutOfMemory) {
  EXPECT_EQ(ScriptStringOfChar('x', 3), "xxx");
  EXPECT_EQ(ScriptStringOfChar('x', 0), "");
  EXPECT_EQ(ScriptStringOfChar('x', -1), "");
  try {
    ScriptStringOfChar('x', INT32_MAX);
    FAIL() << "no exception";
  } catch (const SystemFunctionError& e) {
    EXPECT_STREQ(e.className(), "EOutOfMemory");
  }
}

TEST(SystemFunctions, StrToIntTakesDelphisNumberTexts) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},          {"-7", true, -7},           {"+7", true, 7},
      {"  12", true, 12},      {"\t12", true, 12},         {"$FF", true, 255},
      {"0x1f", true, 31},      {"$FFFFFFFF", true, -1},    {"-$10", true, -16},
      {"2147483647", true, INT32_MAX},                     {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},  {"-2147483649", false, 0}, {"$100000000", false, 0},
      {"", false, 0},          {" ", false, 0},            {"-", false, 0},
      {"12 ", false, 0},       {"1e3", false, 0},          {"12a", false, 0},
      {"$", false, 0},         {"0x", false, 0},           {"99999999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t v = 12345;
    EXPECT_EQ(ScriptTryStrToInt(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  try {
    ScriptStrToInt("12a");
    FAIL() << "no exception";
  } catch (const SystemFunctionError& e) {
    EXPECT_STREQ(e.className(), "EConvertError");
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
}

TEST(SystemFunctions, StrToInt64CoversTheWholeRange) {
  EXPECT_EQ(ScriptStrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ScriptStrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ScriptStrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(ScriptStrToInt64("4294967296"), int64_t(1) << 32);
  int64_t v;
  EXPECT_FALSE(ScriptTryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(ScriptTryStrToInt64("$10000000000000000", v));
  EXPECT_THROW(ScriptStrToInt64("x"), SystemFunctionError);
  EXPECT_EQ(ScriptIntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(SystemFunctions, CaseChangesAsciiOnlyOrByTheCodePage) {
  EXPECT_EQ(ScriptUpperCase("abc\xE9z"), "ABC\xE9Z");
  EXPECT_EQ(ScriptLowerCase("ABC\xC9Z"), "abc\xC9z");
  // Windows-1252 natively: e-acute, y-diaeresis (to 0x9F), s-caron, oe.
  EXPECT_EQ(ScriptAnsiUpperCase("abc\xE9\xFF\x9A\x9C"), "ABC\xC9\x9F\x8A\x8C");
  EXPECT_EQ(ScriptAnsiLowerCase("ABC\xC9\x9F\x8A\x8C"), "abc\xE9\xFF\x9A\x9C");
  // Multiplication and division signs are no letters.
  EXPECT_EQ(ScriptAnsiUpperCase("\xF7"), "\xF7");
  EXPECT_EQ(ScriptAnsiLowerCase("\xD7"), "\xD7");
  EXPECT_EQ(ScriptAnsiUpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(SystemFunctions, RoundHalvesToEvenAndTruncCutsTowardZero) {
  const std::pair<double, int64_t> rounds[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-0.6, -1}, {1e15, 1000000000000000}};
  for (const auto& [value, expected] : rounds) EXPECT_EQ(ScriptRound(value), expected) << value;
  EXPECT_EQ(ScriptTrunc(3.99), 3);
  EXPECT_EQ(ScriptTrunc(-3.99), -3);
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e19, -1e19, 9223372036854775808.0}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ScriptRound(bad), SystemFunctionError);
    EXPECT_THROW(ScriptTrunc(bad), SystemFunctionError);
  }
}

TEST(SystemFunctions, FloatToStrWritesFifteenDigitsInGeneralFormat) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {1.5, "1.5"},     {-2.5, "-2.5"},      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},      {2.0 / 3, "0.666666666666667"},
      {100, "100"},      {1e14, "100000000000000"},             {1e15, "1E15"},
      {1e20, "1E20"},    {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"}, {0.00001, "1E-5"},
      {123456789012345678.0, "1.23456789012346E17"},            {0.9999999999999999, "1"},
      {std::nan(""), "NAN"}, {INFINITY, "INF"}, {-INFINITY, "-INF"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ScriptFloatToStr(value), expected) << value;
}

struct FormatCase {
  const char* format;
  std::vector<A> args;
  const char* expected;
};

TEST(SystemFunctions, FormatWritesEachSpecifierLikeDelphi) {
  const FormatCase cases[] = {
      {"%d|%s|%x|%.2f|%%", {A::Int(-42), A::Str("hi"), A::Int(255), A::Float(3.14159)}, "-42|hi|FF|3.14|%"},
      {"[%5d][%-5d][%.3d][%.3d]", {A::Int(42), A::Int(42), A::Int(7), A::Int(-7)}, "[   42][42   ][007][-007]"},
      {"%x %x %X", {A::Int(-1), A::Int(-1, A::Kind::Int64), A::Int(0xABC)}, "FFFFFFFF FFFFFFFFFFFFFFFF ABC"},
      {"%.4x", {A::Int(10)}, "000A"},
      {"%u %u", {A::Int(-1), A::Int(4000000000, A::Kind::Cardinal)}, "4294967295 4000000000"},
      {"%d", {A::Int(12345678901, A::Kind::Int64)}, "12345678901"},
      {"%f %.0f %.1f", {A::Float(2), A::Float(2.5), A::Float(-0.04)}, "2.00 3 0.0"},
      {"%.2f %.2f", {A::Float(0.125), A::Float(1.005)}, "0.13 1.00"},
      {"%n", {A::Float(1234567.891)}, "1,234,567.89"},
      {"%e|%.3e|%e", {A::Float(1234.5), A::Float(-0.00012345), A::Float(0)},
       "1.23450000000000E+003|-1.23E-004|0.00000000000000E+000"},
      {"%g|%g|%.3g", {A::Float(0.5), A::Float(1e20), A::Float(1234.5)}, "0.5|1E20|1.23E3"},
      {"%f", {A::Float(INFINITY)}, "INF"},
      {"[%.2s][%4s][%-4s][%s]", {A::Str("abc"), A::Str("ab"), A::Str("ab"), A::Int('c', A::Kind::Char)},
       "[ab][  ab][ab  ][c]"},
      {"%*d|%-*d|%.*f", {A::Int(4), A::Int(1), A::Int(3), A::Int(2), A::Int(1), A::Float(2.25)}, "   1|2  |2.3"},
      {"%1:s %0:s %s", {A::Str("a"), A::Str("b")}, "b a b"},
      {"no specifiers", {}, "no specifiers"},
      {"", {A::Int(1)}, ""},
      {"%d%%%d", {A::Int(1), A::Int(2)}, "1%2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ScriptFormat(c.format, c.args), c.expected);
  }
}

// The class library formats long texts through a buffer it doubles; ours
// has no fixed buffer, so nothing is cut at 4095 or 3072 characters.
TEST(SystemFunctions, FormatKeepsLongTextsWhole) {
  const std::string piece(5000, 'a');
  const std::string format = std::string(3100, 'f') + "%s|%s";
  const std::vector<A> args = {A::Str(piece), A::Str(piece)};
  EXPECT_EQ(ScriptFormat(format, args), std::string(3100, 'f') + piece + "|" + piece);
}

TEST(SystemFunctions, FormatRefusesBadFormatsAndArguments) {
  const FormatCase cases[] = {
      {"%d", {}, nullptr},                       // missing argument
      {"%d %d", {A::Int(1)}, nullptr},           // the second one missing
      {"%d", {A::Str("1")}, nullptr},            // wrong kinds
      {"%s", {A::Int(1)}, nullptr},
      {"%f", {A::Int(1)}, nullptr},
      {"%x", {A::Float(1)}, nullptr},
      {"%d", {A::Int(1, A::Kind::Boolean)}, nullptr},
      {"%s", {A()}, nullptr},                    // an object or nil
      {"%", {A::Int(1)}, nullptr},               // cut short
      {"%5", {A::Int(1)}, nullptr},
      {"%.", {A::Int(1)}, nullptr},
      {"%-", {A::Int(1)}, nullptr},
      {"%q", {A::Int(1)}, nullptr},              // unknown type
      {"%5:d", {A::Int(1)}, nullptr},            // index past the end
      {"%*d", {A::Str("x"), A::Int(1)}, nullptr},  // width not an integer
      {"%99999999999d", {A::Int(1)}, nullptr},   // absurd width
      {"%*d", {A::Int(2000000000), A::Int(1)}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    try {
      ScriptFormat(c.format, c.args);
      ADD_FAILURE() << "no exception";
    } catch (const SystemFunctionError& e) {
      EXPECT_STREQ(e.className(), "EConvertError");
      EXPECT_EQ(std::string(e.what()), std::string("Format '") + c.format + "' invalid or incompatible with argument");
    }
  }
}

TEST(SystemFunctions, EveryDeclarationIsAcceptedByTheLibrary) {
  HostLibrary library;
  AddSystemFunctions(library);
  EXPECT_NO_THROW(library.Check());
  for (const char* name : {"Copy", "Pos", "Delete", "Insert", "IntToStr", "StrToInt", "StrToIntDef", "Int64ToStr",
                           "StrToInt64", "FloatToStr", "UpperCase", "LowerCase", "AnsiUpperCase", "AnsiLowerCase",
                           "StringOfChar", "Round", "Trunc", "Format"}) {
    EXPECT_NE(library.FindRoutine(name), nullptr) << name;
  }
}

}  // namespace
