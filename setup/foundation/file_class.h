// The engine's file object and the line-based text reader and writer built on
// it, over the files facet they are handed (which must outlive them). Every
// failure raises EFileError with the facet's error code. With redirectionOff
// the open switches 64-bit file-system redirection off (see redirection.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_files.h"

class TFile {
 public:
  TFile(SystemFiles& files, const std::string& fileName, FileCreateDisposition disposition, FileAccess access,
        FileSharing sharing);
  TFile(SystemFiles& files, bool redirectionOff, const std::string& fileName, FileCreateDisposition disposition,
        FileAccess access, FileSharing sharing);
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  uint32_t Read(void* buffer, uint32_t count);          // bytes read; 0 at the end
  void ReadBuffer(void* buffer, uint32_t count);        // fewer bytes raise code 38
  void WriteBuffer(const void* buffer, uint32_t count);  // a short write raises code 29
  uint64_t Position();
  void Seek(uint64_t offset);
  void SeekToEnd();
  uint64_t Size();
  uint32_t CappedSize();  // Size() capped at 0x7FFFFFFF
  void Truncate();        // at the current position
  void Flush();           // to the disk, so later writes cannot overtake earlier ones

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads until count bytes arrived or the file ends; the count that arrived.
// For formats whose readers treat a short read as damage of their own.
uint32_t ReadUpTo(TFile& file, void* buffer, uint32_t count);

class TTextFileReader {
 public:
  TTextFileReader(SystemFiles& files, const std::string& fileName, FileSharing sharing = FileSharing::Read);
  TTextFileReader(SystemFiles& files, bool redirectionOff, const std::string& fileName,
                  FileSharing sharing = FileSharing::Read);
  ~TTextFileReader();
  std::string ReadLine();  // without its line end; past the end raises code 38
  bool Eof();

 private:
  bool fill();
  TFile file_;
  char buffer_[4096];
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
};

// Opens the file for reading and writing and writes at its end; text added to
// a file that does not end in a line break starts on a new line.
class TTextFileWriter {
 public:
  TTextFileWriter(SystemFiles& files, const std::string& fileName, FileCreateDisposition disposition,
                  FileSharing sharing = FileSharing::None);
  TTextFileWriter(SystemFiles& files, bool redirectionOff, const std::string& fileName,
                  FileCreateDisposition disposition, FileSharing sharing = FileSharing::None);
  ~TTextFileWriter();
  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text and CR LF

 private:
  TFile file_;
  bool checkedLastByte_ = false;
};
