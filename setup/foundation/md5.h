// MD5 digest (RFC 1321), incremental or in one call. Used to compare files,
// to check extracted data and to fingerprint pending file operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TMD5Digest = std::array<uint8_t, 16>;

class TMD5Context {
 public:
  TMD5Context() { Init(); }
  void Init();
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given since Init; the context must be Init'ed again
  // before further use.
  TMD5Digest Final();

 private:
  void transform(const uint8_t* block);
  uint32_t state_[4];
  uint64_t bitCount_;
  uint8_t buffer_[64];
};

TMD5Digest MD5Buf(const void* data, size_t size);
inline TMD5Digest MD5Buf(std::string_view bytes) { return MD5Buf(bytes.data(), bytes.size()); }
// Lower-case hexadecimal, 32 characters.
std::string MD5DigestToString(const TMD5Digest& digest);
