// What a one-file setup carries after the setup loader's own image: the
// engine program, the file data and the setup data, found through a fixed
// trailer at the very end of the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "setup/foundation/crc32.h"

// The trailer: this identifier, four 64-bit little-endian numbers (engine
// offset and size, setup data offset, file data offset) and the CRC-32 of all
// bytes before it. Offsets count from the start of the one-file setup.
inline constexpr char kLoaderTrailerIdentifier[] = "zlkSL4\x1a\x01";
inline constexpr size_t kLoaderTrailerIdentifierSize = 8;
inline constexpr size_t kLoaderTrailerSize = kLoaderTrailerIdentifierSize + 4 * 8 + 4;

struct TLoaderTrailer {
  uint64_t EngineOffset = 0;
  uint64_t EngineSize = 0;
  uint64_t SetupDataOffset = 0;
  uint64_t FileDataOffset = 0;  // 0: the file data is in slice files
};

inline std::string EncodeLoaderTrailer(const TLoaderTrailer& trailer) {
  std::string out(kLoaderTrailerIdentifier, kLoaderTrailerIdentifierSize);
  for (uint64_t v : {trailer.EngineOffset, trailer.EngineSize, trailer.SetupDataOffset, trailer.FileDataOffset}) {
    for (int i = 0; i < 8; i++, v >>= 8) out += char(uint8_t(v));
  }
  uint32_t crc = Crc32(out.data(), out.size());
  for (int i = 0; i < 4; i++, crc >>= 8) out += char(uint8_t(crc));
  return out;
}

// bytes: the last kLoaderTrailerSize bytes of a file of fileSize bytes.
// Nothing when they are no sound trailer: wrong identifier or CRC, or pieces
// that overlap the trailer or each other's order (engine, then file data,
// then setup data, each inside the file).
inline std::optional<TLoaderTrailer> DecodeLoaderTrailer(const uint8_t* bytes, uint64_t fileSize) {
  if (fileSize < kLoaderTrailerSize) return std::nullopt;
  if (std::memcmp(bytes, kLoaderTrailerIdentifier, kLoaderTrailerIdentifierSize) != 0) return std::nullopt;
  uint32_t storedCrc = 0;
  for (int i = 3; i >= 0; i--) storedCrc = (storedCrc << 8) | bytes[kLoaderTrailerSize - 4 + i];
  if (Crc32(bytes, kLoaderTrailerSize - 4) != storedCrc) return std::nullopt;
  uint64_t v[4];
  for (int n = 0; n < 4; n++) {
    v[n] = 0;
    for (int i = 7; i >= 0; i--) v[n] = (v[n] << 8) | bytes[kLoaderTrailerIdentifierSize + 8 * n + i];
  }
  const TLoaderTrailer t{v[0], v[1], v[2], v[3]};
  const uint64_t end = fileSize - kLoaderTrailerSize;
  if (t.EngineOffset > end || t.EngineSize > end - t.EngineOffset || t.EngineSize == 0) return std::nullopt;
  const uint64_t engineEnd = t.EngineOffset + t.EngineSize;
  if (t.FileDataOffset != 0 && (t.FileDataOffset < engineEnd || t.FileDataOffset > t.SetupDataOffset)) {
    return std::nullopt;
  }
  if (t.SetupDataOffset < engineEnd || t.SetupDataOffset >= end) return std::nullopt;
  return t;
}
