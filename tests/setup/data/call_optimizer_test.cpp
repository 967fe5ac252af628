// The call-instruction filter: operand arithmetic, skipping of operand bytes,
// state across buffer boundaries and encode/decode symmetry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_test_support.h"
#include "setup/data/call_optimizer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filter(bool encode, Bytes data, const std::vector<size_t>& pieces = {}) {
  TCallInstructionOptimizer filter(encode);
  size_t at = 0;
  for (size_t piece : pieces) {
    if (at + piece > data.size()) piece = data.size() - at;
    filter.Process(data.data() + at, uint32_t(piece));
    at += piece;
  }
  filter.Process(data.data() + at, uint32_t(data.size() - at));
  return data;
}

// The filter's effect stated directly: each opcode outside an operand has
// (its position + 5) added to or taken from the little-endian value of the
// next four bytes, as far as the file goes.
Bytes Reference(bool encode, Bytes data) {
  for (size_t i = 0; i < data.size();) {
    if (data[i] != 0xE8 && data[i] != 0xE9) {
      i++;
      continue;
    }
    const size_t n = data.size() - i - 1 < 4 ? data.size() - i - 1 : 4;
    uint32_t value = 0;
    for (size_t k = 0; k < n; k++) value |= uint32_t(data[i + 1 + k]) << (8 * k);
    const uint32_t offset = uint32_t(i + 5);
    value = encode ? value + offset : value - offset;
    for (size_t k = 0; k < n; k++) data[i + 1 + k] = uint8_t(value >> (8 * k));
    i += 1 + n;
  }
  return data;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(CallInstructionOptimizer, CallAtFileStartGetsItsLengthAdded) {
  EXPECT_EQ(Filter(true, {0xE8, 0, 0, 0, 0}), (Bytes{0xE8, 5, 0, 0, 0}));
  EXPECT_EQ(Filter(false, {0xE8, 5, 0, 0, 0}), (Bytes{0xE8, 0, 0, 0, 0}));
}

struct Case {
  const char* what;
  bool encode;
  Bytes input;
  Bytes expected;
};

const Case kCases[] = {
    {"no opcode bytes: unchanged", true, {0x00, 0x90, 0xFF, 0xE7, 0xEA, 0x12}, {0x00, 0x90, 0xFF, 0xE7, 0xEA, 0x12}},
    {"jump opcode counts too", true, {0x90, 0xE9, 0, 0, 0, 0}, {0x90, 0xE9, 6, 0, 0, 0}},
    {"carry runs through all four bytes", true, {0xE8, 0xFE, 0xFF, 0xFF, 0x00}, {0xE8, 0x03, 0x00, 0x00, 0x01}},
    {"encoding wraps modulo 2^32", true, {0xE8, 0xFF, 0xFF, 0xFF, 0xFF}, {0xE8, 0x04, 0x00, 0x00, 0x00}},
    {"decoding borrows through all four bytes", false, {0xE8, 0x03, 0x00, 0x00, 0x01}, {0xE8, 0xFE, 0xFF, 0xFF, 0x00}},
    {"decoding wraps below zero", false, {0x90, 0xE8, 0x00, 0x00, 0x00, 0x00}, {0x90, 0xE8, 0xFA, 0xFF, 0xFF, 0xFF}},
    {"opcode bytes inside an operand are not opcodes",
     true,
     {0xE8, 0xE8, 0xE9, 0xE8, 0xE8, 0xE8, 0, 0, 0, 0},
     {0xE8, 0xED, 0xE9, 0xE8, 0xE8, 0xE8, 10, 0, 0, 0}},
    {"operand cut by the end of the file", true, {0x90, 0x90, 0xE8, 0xFF, 0x01}, {0x90, 0x90, 0xE8, 0x06, 0x02}},
    {"opcode as the last byte", true, {0x90, 0xE9}, {0x90, 0xE9}},
};

TEST(CallInstructionOptimizer, TransformsOperandsAsStated) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Filter(c.encode, c.input), c.expected);
    EXPECT_EQ(Reference(c.encode, c.input), c.expected);
  }
}

TEST(CallInstructionOptimizer, StateCarriesAcrossBufferBoundaries) {
  const Bytes data = ToBytes(codec_test::SampleData(200000, 7));
  const Bytes whole = Filter(true, data);
  ASSERT_EQ(whole, Reference(true, data));
  ASSERT_NE(whole, data);
  const std::vector<std::vector<size_t>> splits = {
      {1, 1, 1, 1, 1, 1, 1, 1}, {2, 3, 5, 7, 11, 13, 4093}, {65536, 65536}, {4095, 1, 4, 65531}};
  for (const auto& pieces : splits) {
    EXPECT_EQ(Filter(true, data, pieces), whole);
    EXPECT_EQ(Filter(false, whole, pieces), data);
  }
  // Every split point of a stretch dense with opcodes.
  const Bytes dense = {0xE8, 1, 2, 3, 4, 0xE9, 0xE8, 0xE8, 0xE8, 0xE8, 0xE9, 5, 0xE8, 9};
  for (size_t split = 0; split <= dense.size(); split++) {
    SCOPED_TRACE(split);
    EXPECT_EQ(Filter(true, dense, {split}), Reference(true, dense));
  }
}

TEST(CallInstructionOptimizer, DecodingUndoesEncodingOfAnyBytes) {
  for (uint32_t seed = 1; seed <= 20; seed++) {
    Bytes data(3000);
    uint32_t x = seed;
    for (auto& b : data) {
      x = x * 1664525u + 1013904223u;
      b = uint8_t(x >> 24);
      if ((x & 0x700) == 0) b = 0xE8;
    }
    EXPECT_EQ(Filter(false, Filter(true, data, {seed * 37}), {seed * 11}), data);
  }
}

}  // namespace
