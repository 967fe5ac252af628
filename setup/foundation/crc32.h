// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, all-ones start,
// final complement), shared by the messages, uninstall log and setup data
// formats.
#pragma once

#include <cstddef>
#include <cstdint>

// Chains like zlib: Crc32(b, nb, Crc32(a, na)) == Crc32(a + b, na + nb).
uint32_t Crc32(const void* data, size_t size, uint32_t previous = 0);
