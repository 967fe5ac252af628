// Reading the setup header, the entry records and the byte strings of the
// setup data from a byte source, with the version filter for entry lists.
// A record cut short or with a length that cannot fit raises
// ECompressDataError, which the setup data reader reports as damaged setup
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/data/byte_source.h"
#include "setup/data/setup_struct.h"

inline constexpr char kDamagedRecordText[] = "Setup data record is damaged";
// Byte strings (wizard images, module images) are copied in pieces this size.
inline constexpr size_t kByteStringPieceSize = 8192;

// Exactly count bytes, else ECompressDataError.
void ReadExact(TByteSource& source, void* buffer, size_t count);

// Defined for every type of ZELK_SETUP_RECORD_TYPES.
template <class R>
void ReadSetupRecord(TByteSource& source, R& record);

template <class R>
R ReadSetupRecord(TByteSource& source) {
  R record;
  ReadSetupRecord(source, record);
  return record;
}

// Reads count records in stored order into list (which is cleared first).
template <class R>
void ReadEntryList(TByteSource& source, uint32_t count, std::vector<R>& list);

// The same for a kind with a version range, keeping only the records whose
// range admits the running Windows. storedIndices, when given, receives the
// stored index of each kept record.
template <class R>
void ReadFilteredEntryList(TByteSource& source, uint32_t count, const TWindowsVersion& running,
                           std::vector<R>& list, std::vector<uint32_t>* storedIndices = nullptr);

// A 32-bit length, then that many bytes.
std::string ReadByteString(TByteSource& source);
