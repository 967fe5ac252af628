// Name lists: separators, quotes, empty items, and joining that reads back.
#include "setup/install/name_list.h"

#include <gtest/gtest.h>

namespace {
using Names = std::vector<std::string>;

TEST(NameList, Parses) {
  struct Case {
    const char* text;
    Names names;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {" a , b ", {"a", "b"}},
      {"a b\tc", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"\"", {""}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"a,b\"", {"a,b"}},
      {"\"open", {"open"}},
      {"main\\help,Main", {"main\\help", "Main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNameList(c.text), c.names);
  }
}

TEST(NameList, JoinsAndReadsBack) {
  struct Case {
    Names names;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a,b", "x"}, "\"a,b\",x"},
      {{"a", ""}, "a,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JoinNameList(c.names), c.text);
    EXPECT_EQ(ParseNameList(JoinNameList(c.names)), c.names);
  }
}

TEST(NameList, ContainsIgnoresCase) {
  const Names names = {"Main", "help\\Sub"};
  EXPECT_TRUE(NameListContains(names, "main"));
  EXPECT_TRUE(NameListContains(names, "HELP\\SUB"));
  EXPECT_FALSE(NameListContains(names, "help"));
}
}  // namespace
