// The decompressors against the writer's compressors: round trips in every
// piece size, resets, damaged and truncated streams, the LZMA header checks
// and the result handling of the zlib and bzip2 entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "codec_test_support.h"
#include "setup/data/call_optimizer.h"
#include "setup/data/compress.h"
#include "setup/data/decompressor_module.h"
#include "setup/foundation/real_system_api.h"

namespace {

using namespace codec_test;

constexpr int kMethods[] = {kCompressStored, kCompressZlib, kCompressBzip2, kCompressLzma};

std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const ECompressDataError& e) {
    return e.what();
  }
  return "(no data error)";
}

TEST(Decompressors, RoundTripInEveryPieceSize) {
  const std::string data = SampleData(300000);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    MemorySource source{CompressStream(method, data, SmallOptions())};
    if (method != kCompressStored) {
      EXPECT_LT(source.bytes.size(), data.size() / 2);
    }
    auto decompressor = MakeDecompressor(method, source);
    // Output pieces that do not line up with the 64 KB input buffers.
    std::string out(data.size(), '\0');
    const size_t pieces[] = {1, 4095, 65537, 3, 131072, 7};
    size_t at = 0;
    for (size_t i = 0; at < data.size(); i++) {
      const size_t n = std::min(pieces[i % 6], data.size() - at);
      decompressor->DecompressInto(out.data() + at, uint32_t(n));
      at += n;
    }
    EXPECT_TRUE(out == data);
  }
}

TEST(Decompressors, ReadProcThatDeliversLittleAtATime) {
  const std::string data = SampleData(20000, 3);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    MemorySource source{CompressStream(method, data, SmallOptions())};
    source.maxPiece = 3;
    auto decompressor = MakeDecompressor(method, source);
    EXPECT_TRUE(DecompressAll(*decompressor, data.size(), 5000) == data);
  }
}

TEST(Decompressors, CallFilteredStreamDecodesBack) {
  const std::string data = SampleData(150000, 5);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    // The compressor is fed in pieces that split operands.
    MemorySource source{CompressStream(method, data, SmallOptions(), true, 4093)};
    auto decompressor = MakeDecompressor(method, source);
    TCallInstructionOptimizer filter(false);
    std::string out(data.size(), '\0');
    for (size_t at = 0; at < data.size(); at += 65536) {
      const uint32_t n = uint32_t(std::min<size_t>(65536, data.size() - at));
      decompressor->DecompressInto(out.data() + at, n);
      filter.Process(out.data() + at, n);
    }
    EXPECT_TRUE(out == data);
  }
}

TEST(Decompressors, ResetStartsTheNextStream) {
  const std::string first = SampleData(70000, 11);
  const std::string second = SampleData(90000, 12);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    TCompressorOptions other = SmallOptions();
    other.lc = 1;
    other.lp = 2;
    other.dictionarySize = 1 << 18;
    MemorySource source{CompressStream(method, first, SmallOptions())};
    auto decompressor = MakeDecompressor(method, source);
    // Part of the first stream only, as when a later file is wanted.
    EXPECT_TRUE(DecompressAll(*decompressor, 1000) == first.substr(0, 1000));
    for (int round = 0; round < 3; round++) {
      decompressor->Reset();
      source.Restart(CompressStream(method, round == 1 ? first : second, round == 1 ? SmallOptions() : other));
      const std::string& expected = round == 1 ? first : second;
      EXPECT_TRUE(DecompressAll(*decompressor, expected.size(), 30000) == expected);
    }
  }
}

TEST(Decompressors, AskingPastTheEndIsADataError) {
  const std::string data = SampleData(5000);
  const char* const expected[] = {"Unexpected end of stream", "zlib: Compressed data is corrupted",
                                  "bzlib: Compressed data is corrupted", "lzma: Compressed data is corrupted (6)"};
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    MemorySource source{CompressStream(method, data, SmallOptions())};
    auto decompressor = MakeDecompressor(method, source);
    ASSERT_TRUE(DecompressAll(*decompressor, data.size()) == data);
    char extra;
    EXPECT_EQ(Message([&] { decompressor->DecompressInto(&extra, 1); }), expected[method]);
    // Failing again, not reading or decoding on.
    EXPECT_EQ(Message([&] { decompressor->DecompressInto(&extra, 1); }), expected[method]);
  }
}

TEST(Decompressors, EveryTruncationIsADataError) {
  const std::string data = SampleData(3000, 9);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    const std::string stream = CompressStream(method, data, SmallOptions());
    for (size_t length = 0; length < stream.size(); length++) {
      SCOPED_TRACE(length);
      MemorySource source{stream.substr(0, length)};
      auto decompressor = MakeDecompressor(method, source);
      std::string out;
      try {
        out = DecompressAll(*decompressor, data.size(), 1024);
      } catch (const ECompressDataError&) {
        continue;
      }
      // Exactly the wanted bytes are decoded, so what follows the data is
      // never read: zlib's end-of-block code (up to 15 bits) and 4-byte
      // check value, bzip2's 10-byte end of stream (plus a partial byte),
      // the LZMA range coder's last byte.
      const size_t unread[] = {0, 6, 11, 1};
      EXPECT_GE(length, stream.size() - unread[method]) << "truncated stream accepted";
      EXPECT_TRUE(out == data);
      EXPECT_LE(source.callsAfterEnd, 1u);
    }
  }
}

// zlib's Adler-32 and bzip2's stream CRC come after the last data byte, so
// only reading on to the end finds them damaged or missing.
TEST(Decompressors, ReadingTheStreamEndChecksWhatFollowsTheData) {
  const std::string data = SampleData(5000, 2);
  struct EndCase {
    const char* what;
    void (*damage)(std::string& stream);
  };
  const EndCase cases[] = {
      {"check value flipped", [](std::string& s) { s[s.size() - 2] = char(s[s.size() - 2] ^ 0x10); }},
      {"last byte missing", [](std::string& s) { s.pop_back(); }},
      {"end missing", [](std::string& s) { s.resize(s.size() - 4); }},
  };
  const char* const expected[] = {nullptr, "zlib: Compressed data is corrupted", "bzlib: Compressed data is corrupted"};
  for (int method : {kCompressZlib, kCompressBzip2}) {
    SCOPED_TRACE(MethodName(method));
    const std::string stream = CompressStream(method, data, SmallOptions());
    {
      SCOPED_TRACE("intact");
      MemorySource source{stream};
      auto decompressor = MakeDecompressor(method, source);
      ASSERT_TRUE(DecompressAll(*decompressor, data.size() - 7) == data.substr(0, data.size() - 7));
      // Bytes still to come: nothing is lost by looking.
      EXPECT_FALSE(decompressor->ReadStreamEnd());
      std::string rest(7, '\0');
      decompressor->DecompressInto(rest.data(), 7);
      EXPECT_EQ(rest, data.substr(data.size() - 7));
      EXPECT_TRUE(decompressor->ReadStreamEnd());
      EXPECT_TRUE(decompressor->ReadStreamEnd());
      EXPECT_EQ(source.next, stream.size());
      char extra;
      EXPECT_EQ(Message([&] { decompressor->DecompressInto(&extra, 1); }), expected[method]);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::string damaged = stream;
      c.damage(damaged);
      // Input in small pieces, so that zlib has not yet seen the check when
      // the last byte goes out (with it at hand, inflate reads it at once).
      MemorySource source{damaged};
      source.maxPiece = 3;
      auto decompressor = MakeDecompressor(method, source);
      ASSERT_TRUE(DecompressAll(*decompressor, data.size()) == data);
      EXPECT_EQ(Message([&] { decompressor->ReadStreamEnd(); }), expected[method]);
      // Failing again, not decoding on.
      EXPECT_EQ(Message([&] { decompressor->ReadStreamEnd(); }), expected[method]);
      // A reset starts a good stream again.
      source.Restart(stream);
      decompressor->Reset();
      ASSERT_TRUE(DecompressAll(*decompressor, data.size()) == data);
      EXPECT_TRUE(decompressor->ReadStreamEnd());
    }
  }
}

TEST(Decompressors, DamagedStreamsFailCleanly) {
  const std::string data = SampleData(600, 4);
  for (int method : {kCompressZlib, kCompressBzip2, kCompressLzma}) {
    SCOPED_TRACE(MethodName(method));
    const std::string stream = CompressStream(method, data, SmallOptions());
    int failures = 0;
    for (size_t bit = 0; bit < stream.size() * 8; bit++) {
      std::string damaged = stream;
      damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
      MemorySource source{damaged};
      auto decompressor = MakeDecompressor(method, source);
      // Any outcome but a data error or wrong bytes is a fault (a crash,
      // a hang, another exception).
      try {
        DecompressAll(*decompressor, data.size(), 256);
      } catch (const ECompressDataError&) {
        failures++;
      }
    }
    EXPECT_GT(failures, 0);
  }
}

std::string LzmaStreamWithHeader(const std::string& data, int properties, uint32_t dictionarySize) {
  std::string stream = CompressStream(kCompressLzma, data, SmallOptions());
  if (properties >= 0) stream[0] = char(properties);
  for (int i = 0; i < 4; i++) stream[1 + i] = char(dictionarySize >> (8 * i));
  return stream;
}

TEST(LzmaDecompressor, HeaderChecks) {
  const std::string data = SampleData(2000);
  struct HeaderCase {
    const char* what;
    std::string stream;
    const char* error;  // nullptr: decodes
  };
  const HeaderCase cases[] = {
      {"no properties byte", "", "lzma: Compressed data is corrupted (1)"},
      {"dictionary size cut short", std::string("\x5d\x00\x00\x01", 4), "lzma: Compressed data is corrupted (2)"},
      {"properties byte 225", LzmaStreamWithHeader(data, 225, 1 << 16), "lzma: Compressed data is corrupted (3)"},
      {"dictionary one over 32 MB", LzmaStreamWithHeader(data, -1, 0x2000001), "lzma: Compressed data is corrupted (7)"},
      {"dictionary of exactly 32 MB", LzmaStreamWithHeader(data, -1, 0x2000000), nullptr},
      {"dictionary larger than the data needs", LzmaStreamWithHeader(data, -1, 1 << 20), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source{c.stream};
    TLZMADecompressor decompressor(&MemorySource::Read, &source, RealSystemApi().memory);
    if (c.error) {
      EXPECT_EQ(Message([&] { DecompressAll(decompressor, data.size()); }), c.error);
    } else {
      EXPECT_TRUE(DecompressAll(decompressor, data.size()) == data);
    }
  }
}

TEST(LzmaDecompressor, DecodesEveryLiteralSetting) {
  const std::string data = SampleData(40000, 21);
  struct Settings {
    unsigned lc, lp, pb;
  };
  // lc + lp above 4 is allowed in these streams.
  const Settings settings[] = {{3, 0, 2}, {4, 1, 2}, {3, 3, 0}, {8, 4, 4}, {0, 4, 1}, {8, 0, 0}, {5, 2, 3}};
  for (const auto& s : settings) {
    SCOPED_TRACE(testing::Message() << "lc " << s.lc << " lp " << s.lp << " pb " << s.pb);
    TCompressorOptions options = SmallOptions();
    options.lc = s.lc;
    options.lp = s.lp;
    options.pb = s.pb;
    MemorySource source{CompressStream(kCompressLzma, data, options)};
    ASSERT_EQ(uint8_t(source.bytes[0]), (s.pb * 5 + s.lp) * 9 + s.lc);
    TLZMADecompressor decompressor(&MemorySource::Read, &source, RealSystemApi().memory);
    EXPECT_TRUE(DecompressAll(decompressor, data.size(), 7777) == data);
  }
}

TEST(LzmaDecompressor, StopsAskingForInputOnceItEnded) {
  const std::string data = SampleData(10000);
  std::string stream = CompressStream(kCompressLzma, data, SmallOptions());
  stream.resize(stream.size() / 2);
  MemorySource source{stream};
  TLZMADecompressor decompressor(&MemorySource::Read, &source, RealSystemApi().memory);
  for (int i = 0; i < 3; i++)
    EXPECT_THROW(DecompressAll(decompressor, data.size()), ECompressDataError);
  EXPECT_EQ(source.callsAfterEnd, 1u);
}

// Stand-ins for module entry points, to show how results are handled.
int fakeResult = 0;
int ZELK_MODULE_CALL FakeInflateInit(z_streamp, const char*, int) { return Z_OK; }
int ZELK_MODULE_CALL FakeInflate(z_streamp stream, int) {
  stream->avail_in = 0;
  return fakeResult;
}
int ZELK_MODULE_CALL FakeInflateEnd(z_streamp) { return Z_OK; }
int ZELK_MODULE_CALL FakeInflateReset(z_streamp) { return fakeResult; }

TEST(ZlibDecompressor, ResultCodes) {
  const TZlibFunctions fake{&FakeInflateInit, &FakeInflate, &FakeInflateEnd, &FakeInflateReset};
  struct ResultCase {
    int result;
    const char* text;  // nullptr: out of memory
    bool dataError;
  };
  const ResultCase cases[] = {
      {Z_DATA_ERROR, "zlib: Compressed data is corrupted", true},
      {Z_BUF_ERROR, "zlib: Compressed data is corrupted", true},
      {Z_NEED_DICT, "zlib: Compressed data is corrupted", true},
      {Z_STREAM_ERROR, "zlib: Internal error. Code -2", false},
      {Z_VERSION_ERROR, "zlib: Internal error. Code -6", false},
      {Z_MEM_ERROR, nullptr, false},
  };
  MemorySource source{"abc"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    fakeResult = c.result;
    TZDecompressor decompressor(&MemorySource::Read, &source, fake);
    char out[4];
    try {
      decompressor.DecompressInto(out, 4);
      ADD_FAILURE() << "no exception";
    } catch (const ECompressDataError& e) {
      EXPECT_TRUE(c.dataError);
      EXPECT_STREQ(e.what(), c.text);
    } catch (const ECompressInternalError& e) {
      EXPECT_FALSE(c.dataError);
      EXPECT_STREQ(e.what(), c.text);
    } catch (const std::bad_alloc&) {
      EXPECT_EQ(c.text, nullptr);
    }
  }
  // Reset accepts only success.
  fakeResult = Z_STREAM_END;
  TZDecompressor decompressor(&MemorySource::Read, &source, fake);
  EXPECT_THROW(decompressor.Reset(), ECompressInternalError);
}

int bzipResult = 0;
int bzipAllocations[3];
bool bzipAllocationsFit = false;
int ZELK_MODULE_CALL FakeBZInit(bz_stream* stream, int, int) {
  // Requests are rounded to multiples of 4 and must fit the 6 MB arena.
  char* a = static_cast<char*>(stream->bzalloc(stream->opaque, 1, 1));
  char* b = static_cast<char*>(stream->bzalloc(stream->opaque, 3, 2));
  char* c = static_cast<char*>(stream->bzalloc(stream->opaque, 0x600000 - 12, 1));
  bzipAllocationsFit = a && b && c && b - a == 4 && c - b == 8;
  if (c) std::memset(c, 0x55, 0x600000 - 12);
  bzipAllocations[0] = stream->bzalloc(stream->opaque, 1, 1) == nullptr;
  return bzipResult;
}
int ZELK_MODULE_CALL FakeBZDecompress(bz_stream*) { return BZ_PARAM_ERROR; }
int ZELK_MODULE_CALL FakeBZEnd(bz_stream*) { return BZ_OK; }

TEST(BZip2Decompressor, ArenaLimitAndResultCodes) {
  const TBZip2Functions fake{&FakeBZInit, &FakeBZDecompress, &FakeBZEnd};
  MemorySource source{"abc"};
  bzipResult = BZ_OK;
  {
    TBZDecompressor decompressor(&MemorySource::Read, &source, fake);
    EXPECT_TRUE(bzipAllocationsFit);
    EXPECT_EQ(bzipAllocations[0], 1);  // the arena was full
    char out[4];
    try {
      decompressor.DecompressInto(out, 4);
      ADD_FAILURE() << "no exception";
    } catch (const ECompressInternalError& e) {
      EXPECT_STREQ(e.what(), "bzlib: Internal error. Code -2");
    }
    // A reset rewinds the arena: the same requests fit again.
    bzipAllocationsFit = false;
    decompressor.Reset();
    EXPECT_TRUE(bzipAllocationsFit);
  }
  // The decoder reporting memory trouble after overrunning the arena.
  bzipResult = BZ_MEM_ERROR;
  try {
    TBZDecompressor decompressor(&MemorySource::Read, &source, fake);
    ADD_FAILURE() << "no exception";
  } catch (const ECompressInternalError& e) {
    EXPECT_STREQ(e.what(), "bzlib: Too much memory requested");
  }
}

TEST(DecompressorClasses, TableByCompressionMethod) {
  MemorySource source;
  EXPECT_NE(dynamic_cast<TStoredDecompressor*>(MakeDecompressor(0, source).get()), nullptr);
  EXPECT_NE(dynamic_cast<TZDecompressor*>(MakeDecompressor(1, source).get()), nullptr);
  EXPECT_NE(dynamic_cast<TBZDecompressor*>(MakeDecompressor(2, source).get()), nullptr);
  EXPECT_NE(dynamic_cast<TLZMADecompressor*>(MakeDecompressor(3, source).get()), nullptr);
  EXPECT_THROW(DecompressorClassForMethod(4), ECompressInternalError);
  EXPECT_THROW(DecompressorClassForMethod(-1), ECompressInternalError);
}

}  // namespace
