// Writer of the file data's slices: either slice files ("B-1.bin", ...), each
// opened by the 12-byte slice header and cut at a given size, or one stretch
// of an existing file (the setup program) without any slice header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "setup/foundation/file_class.h"

class TSliceWriter {
 public:
  // Slice files named after baseName in folder. maxSliceSize counts the slice
  // header and must leave room for more than it; 0 means as large as the
  // header's 32-bit size allows.
  TSliceWriter(std::string folder, std::string baseName, int32_t slicesPerDisk, uint64_t maxSliceSize);
  // The file data goes into file from its current position on, the
  // FileDataOffset of a one-file setup.
  explicit TSliceWriter(TFile& file);
  // An unfinished slice file keeps a zero size in its header, which no reader
  // accepts.
  ~TSliceWriter();
  TSliceWriter(const TSliceWriter&) = delete;
  TSliceWriter& operator=(const TSliceWriter&) = delete;

  // Makes sure that count bytes can follow in the current slice, starting the
  // next slice when they cannot; count must fit in an empty slice.
  void Reserve(uint32_t count);
  // Writes the bytes, going on in further slices as each one fills.
  void Write(const void* buffer, uint64_t count);
  // Completes the last slice's header.
  void Finish();

  // Where the next byte goes: its slice and its offset there (counted from the
  // slice file's start, header included; in one-file mode from FileDataOffset).
  uint32_t CurrentSlice();
  uint32_t CurrentOffset();
  // The slice of the last byte written.
  uint32_t LastWrittenSlice() const { return lastWrittenSlice_; }
  uint32_t SliceCount() const { return sliceCount_; }
  uint64_t FileDataOffset() const { return fileDataOffset_; }
  bool OneFile() const { return oneFile_ != nullptr; }

 private:
  uint64_t Room() const { return maxSliceSize_ - sliceSize_; }
  void StartSlice();
  void EndSlice();

  std::string folder_;
  std::string baseName_;
  int32_t slicesPerDisk_ = 1;
  uint64_t maxSliceSize_ = 0;
  TFile* oneFile_ = nullptr;
  uint64_t fileDataOffset_ = 0;
  std::unique_ptr<TFile> slice_;
  bool open_ = false;
  uint32_t sliceCount_ = 0;  // slices started so far
  uint64_t sliceSize_ = 0;   // bytes of the current slice, header included
  uint32_t lastWrittenSlice_ = 0;
  bool finished_ = false;
};
