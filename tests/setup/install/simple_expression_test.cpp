// The expression language: operators and precedence, implicit "or", lazy
// skipping, parameter lists, single-call mode, and every syntax error.
#include "setup/install/simple_expression.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/setup/install/install_fakes.h"

namespace {
constexpr TSimpleExpressionOptions kNames{
    .Lazy = true, .ParametersAllowed = false, .SilentOrAllowed = true, .SingleIdentifierMode = false};
constexpr TSimpleExpressionOptions kCheck{
    .Lazy = true, .ParametersAllowed = true, .SilentOrAllowed = false, .SingleIdentifierMode = false};
constexpr TSimpleExpressionOptions kSingle{
    .Lazy = false, .ParametersAllowed = true, .SilentOrAllowed = false, .SingleIdentifierMode = true};

struct Recorder {
  std::set<std::string> trueNames;
  std::vector<std::string> asked;
  std::vector<std::vector<TScriptValue>> params;
  TIdentifierCallback callback() {
    return [this](const std::string& name, std::span<const TScriptValue> p) {
      asked.push_back(name);
      params.emplace_back(p.begin(), p.end());
      return trueNames.count(name) != 0;
    };
  }
};

struct Case {
  const char* expression;
  bool expected;
};

TEST(SimpleExpression, OperatorsPrecedenceAndImplicitOr) {
  // a and c hold, b does not
  const Case cases[] = {
      {"a", true},
      {"b", false},
      {"a b", true},
      {"b a", true},
      {"b b", false},
      {"a and not b", true},
      {"a and b", false},
      {"not a", false},
      {"not not a", true},
      {"b or a and c", true},
      {"b or a and b", false},
      {"(b or a) and c", true},
      {"(b or a) and b", false},
      {"a and (b or c)", true},
      {"b and b or c", true},
      {"A AND NOT B", false},  // names are the callback's business: "A" is not "a" here
      {"a And Not b", true},
      {"  a\tand\r\nc  ", true},
      {"main\\help or b", false},
      {"b main\\sub a", true},
      {"not b c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Recorder recorder;
    recorder.trueNames = {"a", "c"};
    EXPECT_EQ(EvaluateSimpleExpression(c.expression, kNames, recorder.callback(), {}), c.expected);
  }
}

TEST(SimpleExpression, LazyEvaluationSkipsOperandsThatCannotMatter) {
  struct Lazy {
    const char* expression;
    std::vector<std::string> asked;
  };
  const Lazy cases[] = {
      {"T or F", {"T"}},       {"F or T", {"F", "T"}},    {"F and T", {"F"}},
      {"T and F", {"T", "F"}}, {"T or (F and G)", {"T"}}, {"F and (T or G) or T", {"F", "T"}},
      {"T T2 T3", {"T"}},      {"not T and G", {"T"}},
  };
  for (const Lazy& c : cases) {
    SCOPED_TRACE(c.expression);
    Recorder recorder;
    recorder.trueNames = {"T", "T2", "T3"};
    EvaluateSimpleExpression(c.expression, kNames, recorder.callback(), {});
    EXPECT_EQ(recorder.asked, c.asked);
  }
}

TEST(SimpleExpression, WithoutLazinessEveryOperandIsAsked) {
  Recorder recorder;
  recorder.trueNames = {"T"};
  TSimpleExpressionOptions eager = kCheck;
  eager.Lazy = false;
  EXPECT_TRUE(EvaluateSimpleExpression("T or F and G", eager, recorder.callback(), {}));
  EXPECT_EQ(recorder.asked, (std::vector<std::string>{"T", "F", "G"}));
}

TEST(SimpleExpression, WithoutCallbackEveryIdentifierIsTrue) {
  EXPECT_TRUE(EvaluateSimpleExpression("x and y", kNames, {}, {}));
  EXPECT_FALSE(EvaluateSimpleExpression("not x", kNames, {}, {}));
}

TEST(SimpleExpression, ParameterListsCarryStringsNumbersBooleansAndConstants) {
  Recorder recorder;
  recorder.trueNames = {"F"};
  const TConstantCallback expand = [](const std::string& text) { return "<" + text + ">"; };
  EXPECT_TRUE(EvaluateSimpleExpression("F('it''s', 42, True, false, ExpandConstant('{app}'), expandconstant(''), '')",
                                       kCheck, recorder.callback(), expand));
  ASSERT_EQ(recorder.params.size(), 1u);
  const std::vector<TScriptValue> expected = {std::string("it's"),    int32_t(42),       true,         false,
                                              std::string("<{app}>"), std::string("<>"), std::string()};
  EXPECT_EQ(recorder.params[0], expected);

  // Without a constant callback the text stays as written.
  EvaluateSimpleExpression("F(ExpandConstant('{app}'))", kCheck, recorder.callback(), {});
  EXPECT_EQ(recorder.params.back(), std::vector<TScriptValue>{std::string("{app}")});

  EvaluateSimpleExpression("F() and F", kCheck, recorder.callback(), {});
  EXPECT_TRUE(recorder.params[recorder.params.size() - 2].empty());
  EXPECT_TRUE(recorder.params.back().empty());
}

TEST(SimpleExpression, TenParametersAreTheMost) {
  Recorder recorder;
  EXPECT_FALSE(EvaluateSimpleExpression("F(1,2,3,4,5,6,7,8,9,10)", kCheck, recorder.callback(), {}));
  EXPECT_EQ(recorder.params.at(0).size(), 10u);
  EXPECT_EQ(recorder.params.at(0).back(), TScriptValue(int32_t(10)));
  EXPECT_THROW(
      {
        try {
          EvaluateSimpleExpression("F(1,2,3,4,5,6,7,8,9,10,11)", kCheck, recorder.callback(), {});
        } catch (const EExpressionError& e) {
          EXPECT_STREQ(e.what(), "Maximum number of parameters exceeded");
          throw;
        }
      },
      EExpressionError);
}

TEST(SimpleExpression, SingleIdentifierModeTakesExactlyOneCall) {
  Recorder recorder;
  EXPECT_FALSE(EvaluateSimpleExpression("Proc('a', 1)", kSingle, recorder.callback(), {}));
  EXPECT_EQ(recorder.asked, std::vector<std::string>{"Proc"});
  EXPECT_TRUE(EvaluateSimpleExpression("Proc", kSingle, {}, {}));
  for (const char* bad : {"A or B", "not A", "(A)", "A B", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(EvaluateSimpleExpression(bad, kSingle, {}, {}), EExpressionError);
  }
}

struct Bad {
  const char* expression;
  TSimpleExpressionOptions options;
  const char* error;
};

TEST(SimpleExpression, SyntaxErrorsNameTheirCause) {
  const Bad cases[] = {
      {"", kNames, "Invalid token '' found"},
      {"a and", kNames, "Invalid token '' found"},
      {"(a", kNames, "Invalid token '' found"},
      {"(a b", kCheck, "Invalid token 'b' found"},
      {"a)", kNames, "Invalid token ')' found"},
      {"a b", kCheck, "Invalid token 'b' found"},
      {"a not b", kNames, "Invalid token 'not' found"},
      {"true", kNames, "Invalid token 'true' found"},
      {"a or 12", kNames, "Invalid token '12' found"},
      {"'x'", kNames, "Invalid token ''x'' found"},
      {"a(1)", kNames, "Invalid token '(' found"},
      {"a & b", kNames, "Invalid symbol '&' found"},
      {"a-b", kNames, "Invalid symbol '-' found"},
      {"F('abc", kCheck, "Unexpected end of expression while reading string constant"},
      {"F('ab\r\nc')", kCheck, "Unterminated string"},
      {"F('ab\nc')", kCheck, "Unterminated string"},
      {"F(G)", kCheck, "Can only call function \"ExpandConstant\" within parameter lists"},
      {"F(ExpandConstant)", kCheck, "Invalid token ')' found"},
      {"F(ExpandConstant(1))", kCheck, "Invalid token '1' found"},
      {"F(ExpandConstant('a' 'b'))", kCheck, "Invalid token ''b'' found"},
      {"F(1,)", kCheck, "Invalid token ')' found"},
      {"F(1 2)", kCheck, "Invalid token '2' found"},
      {"F(not)", kCheck, "Invalid token 'not' found"},
      {"F(99999999999)", kCheck, "'99999999999' is not a valid integer value"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.expression);
    try {
      EvaluateSimpleExpression(c.expression, c.options, {}, {});
      ADD_FAILURE() << "no error";
    } catch (const EExpressionError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(SimpleExpression, DeepNestingIsAnErrorNotACrash) {
  const std::string parens = std::string(100000, '(') + "a" + std::string(100000, ')');
  EXPECT_THROW(EvaluateSimpleExpression(parens, kNames, {}, {}), EExpressionError);
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "not ";
  EXPECT_THROW(EvaluateSimpleExpression(nots + "a", kNames, {}, {}), EExpressionError);
  // Moderate nesting is fine.
  EXPECT_TRUE(EvaluateSimpleExpression(std::string(100, '(') + "a" + std::string(100, ')'), kNames, {}, {}));
}

class ExpressionErrorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }
};

TEST_F(ExpressionErrorTest, EveryErrorBecomesAnExpressionError) {
  EXPECT_EQ(SetupErrorText([] { EvaluateExpression("a &", kNames, {}, {}); }),
            Internal("Expression error 'Invalid symbol '&' found'"));
  const TIdentifierCallback failing = [](const std::string&, std::span<const TScriptValue>) -> bool {
    throw ESetupError("Runtime Error (at 3:4):\r\n\r\nboom \xC3\xA9");
  };
  EXPECT_EQ(SetupErrorText([&] { EvaluateExpression("F", kCheck, failing, {}); }),
            Internal("Expression error 'Runtime Error (at 3:4):\r\n\r\nboom \xC3\xA9'"));
  const TIdentifierCallback aborting = [](const std::string&, std::span<const TScriptValue>) -> bool {
    throw EAbort();
  };
  EXPECT_THROW(EvaluateExpression("F", kCheck, aborting, {}), EAbort);
}
}  // namespace
