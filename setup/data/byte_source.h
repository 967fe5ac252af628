// Where records are read from: a small byte source interface, with one source
// over a setup data block and one over bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class TCompressedBlockReader;

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // Places up to count bytes in buffer and returns how many; fewer than
  // count only at the end of the data.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // The bytes left, when the source knows; lets a reader reject a damaged
  // length before it reads on.
  virtual std::optional<uint64_t> Remaining() const { return std::nullopt; }
};

// The payload of one block. A block ends where its payload ends, so a read
// past it raises ECompressDataError from the block reader.
class TBlockByteSource : public TByteSource {
 public:
  explicit TBlockByteSource(TCompressedBlockReader& reader) : reader_(reader) {}
  size_t Read(void* buffer, size_t count) override;

 private:
  TCompressedBlockReader& reader_;
};

// Bytes in memory, not owned.
class TMemoryByteSource : public TByteSource {
 public:
  explicit TMemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  TMemoryByteSource(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data), size) {}
  size_t Read(void* buffer, size_t count) override;
  std::optional<uint64_t> Remaining() const override { return bytes_.size() - next_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
};
