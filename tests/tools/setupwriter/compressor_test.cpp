// The writer's compressors: the LZMA stream header, option limits, and
// failures of the output (or an abandoned stream) ending the compressor
// cleanly, including the LZMA encoder's worker thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/setup/data/codec_test_support.h"

namespace {

using namespace codec_test;

// The shared tests below run once for each of these, so every compressor must keep the same rules
// on failure, abandonment and finishing.
constexpr int kMethods[] = {kCompressStored, kCompressZlib, kCompressBzip2, kCompressLzma};

// Byte 0 of the stream holds the packed properties; the dictionary size follows in bytes 1 to 4,
// low byte first.
uint32_t DictionaryInHeader(const std::string& stream) {
  uint32_t size = 0;
  for (int i = 0; i < 4; i++) size |= uint32_t(uint8_t(stream[1 + i])) << (8 * i);
  return size;
}

TEST(LzmaCompressor, HeaderCarriesPropertiesAndDictionary) {
  TCompressorOptions options = SmallOptions();
  options.lc = 2;
  options.lp = 1;
  options.pb = 3;
  options.dictionarySize = 1 << 18;
  const std::string stream = CompressStream(kCompressLzma, "x", options);
  // LZMA packs its three settings into one byte as (pb * 5 + lp) * 9 + lc, here 146. Three
  // different values make a mix-up of the settings visible.
  EXPECT_EQ(uint8_t(stream[0]), (3 * 5 + 1) * 9 + 2);
  EXPECT_EQ(DictionaryInHeader(stream), 1u << 18);
}

TEST(LzmaCompressor, DictionaryStaysWithinWhatTheReaderAccepts) {
  TCompressorOptions options;
  options.level = 9;
  options.dictionarySize = 0;  // the level's own size would be 64 MB
  // A size chosen by the level is lowered to the limit of 32 MB, whereas an explicit size one byte
  // above it is refused below, already by the constructor.
  EXPECT_EQ(DictionaryInHeader(CompressStream(kCompressLzma, "abc", options)), 0x2000000u);
  options.dictionarySize = 0x2000001;
  std::string out;
  EXPECT_THROW(TLZMACompressor(&AppendToString, &out, options), ECompressInternalError);
}

// An output that takes whole writes until their sum would pass the limit, then throws; the refused
// write is not counted. Write is static because the compressor takes a plain function and a data
// pointer.
struct FailingSink {
  size_t accepted = 0;
  size_t limit = 0;
  static void Write(void* data, const void*, uint32_t count) {
    auto* self = static_cast<FailingSink*>(data);
    if (self->accepted + count > self->limit) throw std::runtime_error("disk full");
    self->accepted += count;
  }
};

TEST(Compressors, OutputFailureStopsTheCompressor) {
  const std::string data = SampleData(400000, 17);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    FailingSink sink;
    sink.limit = 1000;
    bool failed = false;
    try {
      auto compressor = CompressorClassForMethod(method)(&FailingSink::Write, &sink, SmallOptions());
      // 400000 is a multiple of 50000, so the eight blocks stay inside the data. A compressor may
      // hold output back, so the failure may surface in any of these calls or only in Finish; the
      // try covers both.
      for (size_t at = 0; at < data.size(); at += 50000) compressor->Compress(data.data() + at, 50000);
      compressor->Finish();
    } catch (const std::runtime_error& e) {
      // The sink's own exception must reach the caller with its text intact, even if the write ran
      // on the LZMA worker thread.
      failed = std::string(e.what()) == "disk full";
    }
    EXPECT_TRUE(failed);
  }
}

TEST(Compressors, AbandonedStreamIsReleased) {
  const std::string data = SampleData(100000, 18);
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    std::string out;
    auto compressor = CompressorClassForMethod(method)(&AppendToString, &out, SmallOptions());
    compressor->Compress(data.data(), uint32_t(data.size()));
    compressor.reset();  // no Finish: the LZMA worker must not be left waiting
  }
}

TEST(Compressors, NothingAfterFinish) {
  for (int method : kMethods) {
    SCOPED_TRACE(MethodName(method));
    std::string out;
    auto compressor = CompressorClassForMethod(method)(&AppendToString, &out, SmallOptions());
    // Finishing without any input is allowed; only what follows it is refused, a second Finish
    // included.
    compressor->Finish();
    EXPECT_THROW(compressor->Compress("a", 1), ECompressInternalError);
    EXPECT_THROW(compressor->Finish(), ECompressInternalError);
  }
  // 4 is no known method, and the lookup itself must throw, before any compressor is made.
  EXPECT_THROW(CompressorClassForMethod(4), ECompressInternalError);
}

}  // namespace
