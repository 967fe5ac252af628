// Writing the setup header, the entry records and byte strings to a byte
// sink, from the same field tables that the reader walks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "setup/data/setup_struct.h"

class TCompressedBlockWriter;

class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(const void* buffer, size_t count) = 0;
};

class TStringByteSink : public TByteSink {
 public:
  void Write(const void* buffer, size_t count) override {
    bytes.append(static_cast<const char*>(buffer), count);
  }
  std::string bytes;
};

// Into the payload of a block being written.
class TBlockByteSink : public TByteSink {
 public:
  explicit TBlockByteSink(TCompressedBlockWriter& writer) : writer_(writer) {}
  void Write(const void* buffer, size_t count) override;

 private:
  TCompressedBlockWriter& writer_;
};

// Defined for every type of ZELK_SETUP_RECORD_TYPES. A string too long for
// its 32-bit length raises std::length_error.
template <class R>
void WriteSetupRecord(TByteSink& sink, const R& record);

template <class R>
void WriteEntryList(TByteSink& sink, const std::vector<R>& list) {
  for (const R& record : list) WriteSetupRecord(sink, record);
}

void WriteByteString(TByteSink& sink, std::string_view bytes);

// The stored form of one record, for tests and seeds.
template <class R>
std::string SetupRecordBytes(const R& record) {
  TStringByteSink sink;
  WriteSetupRecord(sink, record);
  return sink.bytes;
}
