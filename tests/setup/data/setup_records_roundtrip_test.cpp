// Every record kind written by the writer and read back by the reader, with
// every field set, and every bit of every option set on its own, at the byte
// and bit where the format puts it.
#include <gtest/gtest.h>

#include <string>

#include "setup_data_test_support.h"
#include "setup/data/byte_source.h"
#include "setup/data/setup_records.h"
#include "tools/setupwriter/record_writer.h"

namespace {

using setup_data_test::FilledRecord;

template <class R>
R RoundTrip(const R& record) {
  const std::string bytes = SetupRecordBytes(record);
  TMemoryByteSource source(bytes.data(), bytes.size());
  R back = ReadSetupRecord<R>(source);
  EXPECT_EQ(source.Remaining(), 0u) << "the reader left bytes of the record unread";
  return back;
}

template <class R>
void ExpectEveryFieldRoundTrips() {
  SCOPED_TRACE(TRecordLayout<R>::kName);
  for (uint32_t seed : {1u, 2u, 200u}) {
    const R record = FilledRecord<R>(seed);
    EXPECT_EQ(RoundTrip(record), record);
  }
  const R empty{};
  EXPECT_EQ(RoundTrip(empty), empty);
}

TEST(RecordRoundTrip, EveryKindWithEveryField) {
#define ZELK_ROUND_TRIP(R) ExpectEveryFieldRoundTrips<R>();
  ZELK_SETUP_RECORD_TYPES(ZELK_ROUND_TRIP)
#undef ZELK_ROUND_TRIP
}

// Stored length plus every string's bytes; the fixed part follows.
template <class R>
size_t StringsSize(const R& record) {
  size_t size = 0;
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (kIsStringField<T>) size += 4 + (record.*(field.member)).size() * sizeof(typename T::value_type);
  });
  return size;
}

// Each bit of each set on its own: it comes back, and it is stored as bit n
// mod 8 of byte n div 8 of the set's bytes, nothing else of the set changes.
template <class R>
void ExpectEveryFlagRoundTrips() {
  SCOPED_TRACE(TRecordLayout<R>::kName);
  constexpr uint32_t kStringsInMemory = 4 * TRecordLayout<R>::kStringCount;
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    if constexpr (IsSetFlags<T>::value) {
      SCOPED_TRACE(field.name);
      for (unsigned bit = 0; bit < 8 * T::kBytes; bit++) {
        SCOPED_TRACE(bit);
        R record{};
        (record.*(field.member)).SetBits(uint64_t(1) << bit);
        const R back = RoundTrip(record);
        EXPECT_EQ(back, record);
        EXPECT_EQ((back.*(field.member)).Bits(), uint64_t(1) << bit);

        const std::string bytes = SetupRecordBytes(record);
        const size_t at = StringsSize(record) + field.offset - kStringsInMemory;
        for (size_t i = 0; i < T::kBytes; i++) {
          EXPECT_EQ(uint8_t(bytes[at + i]), i == bit / 8 ? uint8_t(1u << (bit % 8)) : 0) << "byte " << i;
        }
      }
    }
  });
}

TEST(RecordRoundTrip, EveryFlagOnItsOwn) {
#define ZELK_FLAGS(R) ExpectEveryFlagRoundTrips<R>();
  ZELK_SETUP_RECORD_TYPES(ZELK_FLAGS)
#undef ZELK_FLAGS
}

// Named options land where the format numbers them.
TEST(RecordRoundTrip, NamedOptionsAtTheirStoredBits) {
  TSetupHeader header;
  header.Options = {TSetupHeaderOption::EncryptionUsed};
  std::string bytes = SetupRecordBytes(header);
  ASSERT_EQ(bytes.size(), 286u);
  EXPECT_EQ(uint8_t(bytes[285]), 0x02);  // element 41: byte 280 + 5, bit 1

  TSetupFileEntry file;
  file.Options = {TSetupFileOption::NeverInstall, TSetupFileOption::Force64Bit};
  bytes = SetupRecordBytes(file);
  ASSERT_EQ(bytes.size(), 79u);
  EXPECT_EQ(bytes.substr(74, 4), std::string("\x00\x00\x08\x08", 4));  // bits 19 and 27

  TSetupRunEntry run;
  run.Options = {TSetupRunOption::HideWizard};
  run.Wait = TSetupRunWait::UntilIdle;
  bytes = SetupRecordBytes(run);
  EXPECT_EQ(uint8_t(bytes[72]), 2);
  EXPECT_EQ(uint8_t(bytes[73]), 0x40);
}

TEST(RecordRoundTrip, StringsKeepEveryByte) {
  TSetupHeader header;
  header.AppName = std::string("a\0b\xFF", 4);
  header.CompiledCodeText = std::string(70000, '\x81');  // longer than one read piece
  TSetupLanguageEntry language;
  language.LanguageName = u"\U0001F600\uFFFF";  // a surrogate pair and the last unit
  EXPECT_EQ(RoundTrip(header), header);
  EXPECT_EQ(RoundTrip(language), language);
}

TEST(RecordRoundTrip, ByteStringsOfAnySize) {
  for (size_t size : {size_t(0), size_t(1), kByteStringPieceSize, kByteStringPieceSize * 2 + 5}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) bytes[i] = char(i * 7);
    TStringByteSink sink;
    WriteByteString(sink, bytes);
    TMemoryByteSource source(sink.bytes.data(), sink.bytes.size());
    EXPECT_EQ(ReadByteString(source), bytes);
    EXPECT_EQ(source.Remaining(), 0u);
  }
}

}  // namespace
