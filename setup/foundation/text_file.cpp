// Line-based text reading and writing on the file object. Lines end at CR, LF
// or CR LF; the writer appends so that its text always starts on a new line.
#include <algorithm>
#include <string>

#include "setup/foundation/file_class.h"

TTextFileReader::TTextFileReader(SystemFiles& files, const std::string& fileName, FileSharing sharing)
    : file_(files, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, sharing) {}

TTextFileReader::TTextFileReader(SystemFiles& files, bool redirectionOff, const std::string& fileName,
                                 FileSharing sharing)
    : file_(files, redirectionOff, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, sharing) {}

TTextFileReader::~TTextFileReader() = default;

bool TTextFileReader::fill() {
  pos_ = 0;
  len_ = 0;  // stays empty when the read raises
  len_ = file_.Read(buffer_, sizeof buffer_);
  return len_ != 0;
}

bool TTextFileReader::Eof() { return pos_ >= len_ && !fill(); }

std::string TTextFileReader::ReadLine() {
  if (Eof()) throw EFileError(kErrorHandleEof);
  std::string line;
  for (;;) {
    const char* begin = buffer_ + pos_;
    const char* end = buffer_ + len_;
    const char* lineEnd = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
    line.append(begin, lineEnd);
    if (lineEnd == end) {
      pos_ = len_;
      if (!fill()) return line;  // the last line has no line end
      continue;
    }
    pos_ = static_cast<uint32_t>(lineEnd - buffer_) + 1;
    // A CR may be the last byte of this buffer and its LF the first of the
    // next: look ahead now, so Eof is right after the last line.
    if (*lineEnd == '\r' && (pos_ < len_ || fill()) && buffer_[pos_] == '\n') ++pos_;
    return line;
  }
}

namespace {
void writeAll(TFile& file, const char* data, size_t size) {
  constexpr size_t kMaxPiece = 0x40000000;
  while (size > 0) {
    const size_t piece = std::min(size, kMaxPiece);
    file.WriteBuffer(data, static_cast<uint32_t>(piece));
    data += piece;
    size -= piece;
  }
}
}  // namespace

// Opened for reading too: the last byte of an existing file decides how
// appended text starts.
TTextFileWriter::TTextFileWriter(SystemFiles& files, const std::string& fileName, FileCreateDisposition disposition,
                                 FileSharing sharing)
    : file_(files, fileName, disposition, FileAccess::ReadWrite, sharing) {}

TTextFileWriter::TTextFileWriter(SystemFiles& files, bool redirectionOff, const std::string& fileName,
                                 FileCreateDisposition disposition, FileSharing sharing)
    : file_(files, redirectionOff, fileName, disposition, FileAccess::ReadWrite, sharing) {}

TTextFileWriter::~TTextFileWriter() = default;

void TTextFileWriter::Write(std::string_view text) {
  std::string out;
  if (!checkedLastByte_) {
    const uint64_t size = file_.Size();
    if (size > 0) {
      file_.Seek(size - 1);
      char last = 0;
      file_.ReadBuffer(&last, 1);
      if (last == '\r') {
        out = "\n";
      } else if (last != '\n') {
        out = "\r\n";
      }
    }
    file_.SeekToEnd();
    checkedLastByte_ = true;
  }
  if (out.empty()) {
    writeAll(file_, text.data(), text.size());
    return;
  }
  out.append(text);
  writeAll(file_, out.data(), out.size());
}

void TTextFileWriter::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  Write(line);
}
