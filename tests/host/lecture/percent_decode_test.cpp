// The escape rules of document texts, kept as stored lectures need them.
#include "host/lecture/percent_decode.h"

#include <gtest/gtest.h>

#include <string>

TEST(PercentDecode, Table) {
  struct Case {
    std::string escaped, decoded;
  };
  const Case cases[] = {
      {"%3Cp%3E", "<p>"},
      {"%C3%A9", "\xC3\xA9"},
      {"a+b", "a+b"},
      {"", ""},
      {"plain", "plain"},
      {"%41%4a%4A", "AJJ"},
      {"before%00after", "before"},         // an escape of 0 ends the text
      {"%zzrest", ""},                      // no digits: 0
      {"%4zrest", "\x04rest"},              // one digit, still three characters on
      {"%4", "\x04"},
      {"ab%", "ab"},                        // nothing after the sign: 0
      {"%%41", ""},                         // the second sign is no digit: 0
      {"%123", "\x12" "3"},
      {"%fF", "\xFF"},
      {std::string("ab\0%41", 6), "ab"},    // a NUL ends the text
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.escaped), c.decoded) << c.escaped;
}

TEST(PercentDecode, EveryByteAndLongTexts) {
  std::string escaped, expected;
  for (int round = 0; round < 400; ++round)
    for (int b = 1; b < 256; ++b) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      escaped += hex;
      expected.push_back(static_cast<char>(b));
    }
  ASSERT_GT(expected.size(), 100000u);
  EXPECT_EQ(PercentDecode(escaped), expected);
}

TEST(PercentDecode, PiecesStopWhenTheSinkRefuses) {
  std::string escaped(200000, 'q');
  int calls = 0;
  EXPECT_FALSE(PercentDecodeInPieces(escaped, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}
