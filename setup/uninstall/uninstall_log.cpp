// Uninstall data file: a 448-byte header, then records in 4096-byte blocks,
// each block with its own CRC. The header is written last, so a crash mid-write
// never leaves a file that looks complete.
#include "setup/uninstall/uninstall_log.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"

namespace {

constexpr uint32_t kErrorFileTooLarge = 223;

// Header layout.
constexpr size_t kIdentifierOffset = 0;
constexpr size_t kIdentifierSize = 64;
constexpr size_t kAppIdOffset = 64;
constexpr size_t kAppNameOffset = 192;
constexpr size_t kNameFieldSize = 128;  // NUL-terminated: 127 characters at most
constexpr size_t kVersionOffset = 320;
constexpr size_t kRecordCountOffset = 324;
constexpr size_t kEndOffsetOffset = 328;
constexpr size_t kFlagsOffset = 332;
constexpr size_t kCrcOffset = 444;

constexpr size_t kBlockHeaderSize = 12;  // Size, NotSize, CRC
constexpr size_t kRecordHeaderSize = 10;  // Typ, ExtraData, DataSize; no alignment

using HeaderBytes = uint8_t[kUninstallLogHeaderSize];

[[noreturn]] void raiseCorrupted(const std::string& fileName) {
  RaiseMessage(Msg::UninstallDataCorrupted, {fileName});
}

bool headerCrcAccepted(const HeaderBytes header) {
  const uint32_t stored = ReadLe32(header + kCrcOffset);
  return stored == kUninstallLogNoCrc || stored == Crc32(header, kCrcOffset);
}

void fillField(uint8_t* field, size_t fieldSize, const std::string& text) {
  std::memset(field, 0, fieldSize);
  std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

void fillIdentifier(uint8_t* field, bool uses64Bit) {
  fillField(field, kIdentifierSize, uses64Bit ? kUninstallLogIdentifier64 : kUninstallLogIdentifier);
}

std::string fieldText(const uint8_t* field, size_t fieldSize) {
  const auto* begin = reinterpret_cast<const char*>(field);
  return std::string(begin, std::find(begin, begin + fieldSize, '\0'));
}

// 1 for the 32-bit identifier, 2 for the 64-bit one, 0 for anything else.
int identifierKind(const uint8_t* field) {
  uint8_t expected[kIdentifierSize];
  fillIdentifier(expected, false);
  if (std::memcmp(field, expected, kIdentifierSize) == 0) return 1;
  fillIdentifier(expected, true);
  if (std::memcmp(field, expected, kIdentifierSize) == 0) return 2;
  return 0;
}

TUninstallLogHeader parseHeader(const HeaderBytes header, const std::string& fileName) {
  if (!headerCrcAccepted(header)) raiseCorrupted(fileName);
  const int identifier = identifierKind(header + kIdentifierOffset);
  if (identifier == 0) raiseCorrupted(fileName);
  TUninstallLogHeader result;
  result.Uses64BitIdentifier = identifier == 2;
  result.FormatVersion = static_cast<int32_t>(ReadLe32(header + kVersionOffset));
  if (result.FormatVersion > kUninstallLogVersion) RaiseMessage(Msg::UninstallDataUnknownFormat, {fileName});
  result.AppId = fieldText(header + kAppIdOffset, kNameFieldSize);
  result.AppName = fieldText(header + kAppNameOffset, kNameFieldSize);
  result.RecordCount = static_cast<int32_t>(ReadLe32(header + kRecordCountOffset));
  result.EndOffset = ReadLe32(header + kEndOffsetOffset);
  result.Flags = header[kFlagsOffset];
  result.Crc = ReadLe32(header + kCrcOffset);
  // Our writer never stores these; a header with a good CRC that has them
  // was damaged before its CRC was computed, or carries the unchecked CRC.
  if (result.FormatVersion < 0 || result.RecordCount < 0 || result.EndOffset < kUninstallLogHeaderSize) {
    raiseCorrupted(fileName);
  }
  return result;
}

// Cuts the record stream into blocks of 4096 data bytes; only the last block
// of a write is shorter, and an empty stream writes no block.
class BlockWriter {
 public:
  explicit BlockWriter(TFile& file) : file_(file) {}

  void write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const size_t n = std::min(size, size_t(kUninstallLogBlockSize) - used_);
      std::memcpy(block_ + kBlockHeaderSize + used_, bytes, n);
      used_ += n;
      bytes += n;
      size -= n;
      if (used_ == kUninstallLogBlockSize) flush();
    }
  }

  void finish() {
    if (used_ > 0) flush();
  }

 private:
  void flush() {
    const uint32_t size = static_cast<uint32_t>(used_);
    WriteLe32(block_, size);
    WriteLe32(block_ + 4, ~size);
    WriteLe32(block_ + 8, Crc32(block_ + kBlockHeaderSize, size));
    file_.WriteBuffer(block_, static_cast<uint32_t>(kBlockHeaderSize + size));
    used_ = 0;
  }

  TFile& file_;
  uint8_t block_[kBlockHeaderSize + kUninstallLogBlockSize];
  size_t used_ = 0;
};

// Gives the record stream back from the blocks between the header and the
// end offset, holding one block at a time.
class BlockReader {
 public:
  BlockReader(TFile& file, const std::string& fileName, uint32_t endOffset, bool verifyCrc)
      : file_(file), fileName_(fileName), endOffset_(endOffset), verifyCrc_(verifyCrc) {}

  void read(void* out, size_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (size > 0) {
      while (used_ == size_) loadBlock();
      const size_t n = std::min(size, size_t(size_ - used_));
      std::memcpy(bytes, block_ + used_, n);
      used_ += static_cast<uint32_t>(n);
      bytes += n;
      size -= n;
    }
  }

  // No stream is left beyond this many bytes.
  uint64_t remainingBound() const { return (endOffset_ - position_) + (size_ - used_); }

  // After the last counted record: our writer leaves nothing but the end
  // offset; empty blocks, which readers skip anywhere, are let through.
  void expectEnd() {
    if (used_ != size_) raiseCorrupted(fileName_);
    while (position_ < endOffset_) {
      loadBlock();
      if (size_ != 0) raiseCorrupted(fileName_);
    }
  }

 private:
  // The bound checks count the block header: a block that reaches past the
  // end offset, even by its header, is not one our writer made.
  void loadBlock() {
    if (position_ + kBlockHeaderSize > endOffset_) raiseCorrupted(fileName_);
    uint8_t header[kBlockHeaderSize];
    file_.ReadBuffer(header, kBlockHeaderSize);
    position_ += kBlockHeaderSize;
    const uint32_t size = ReadLe32(header);
    if (ReadLe32(header + 4) != ~size || size > kUninstallLogBlockSize) raiseCorrupted(fileName_);
    if (position_ + size > endOffset_) raiseCorrupted(fileName_);
    file_.ReadBuffer(block_, size);
    position_ += size;
    if (verifyCrc_ && Crc32(block_, size) != ReadLe32(header + 8)) raiseCorrupted(fileName_);
    size_ = size;
    used_ = 0;
  }

  TFile& file_;
  const std::string& fileName_;
  const uint64_t endOffset_;
  const bool verifyCrc_;
  uint64_t position_ = kUninstallLogHeaderSize;
  uint8_t block_[kUninstallLogBlockSize];
  uint32_t size_ = 0;
  uint32_t used_ = 0;
};

}  // namespace

TUninstallLogHeader ReadUninstallLogHeader(TFile& file, const std::string& fileName) {
  HeaderBytes header;
  file.Seek(0);
  if (ReadUpTo(file, header, kUninstallLogHeaderSize) != kUninstallLogHeaderSize) raiseCorrupted(fileName);
  return parseHeader(header, fileName);
}

bool TUninstallLog::ConfirmSharedFileRemoval(const std::string& /*fileName*/) { return true; }

void TUninstallLog::ReportProgress(int32_t /*startCount*/, int32_t /*currentCount*/) {}

void TUninstallLog::Clear() {
  records_.clear();
  AppId.clear();
  AppName.clear();
  Flags = 0;
}

void TUninstallLog::AppendRecord(uint16_t typ, std::span<const std::string> strings, int32_t extraData) {
  const TUninstallRecordKind* kind = FindUninstallRecordKind(typ);
  if (kind && !kind->anyStrings && strings.size() != kind->strings.size()) {
    throw std::invalid_argument(std::string(kind->name) + " takes " + std::to_string(kind->strings.size()) +
                                " strings, got " + std::to_string(strings.size()));
  }
  std::string data = EncodeStringList(strings);
  if (data.size() > 0x7FFFFFFF) throw std::length_error("uninstall log record larger than 2 GiB");
  records_.push_back({typ, extraData, std::move(data)});
  formatVersion_ = std::max(formatVersion_, kUninstallLogVersion);
}

void TUninstallLog::AppendRecord(uint16_t typ, std::initializer_list<std::string> strings, int32_t extraData) {
  AppendRecord(typ, std::span<const std::string>(strings.begin(), strings.size()), extraData);
}

void TUninstallLog::AppendRegRecord(uint16_t typ, TRegView view, uint32_t rootKey,
                                    std::initializer_list<std::string> strings) {
  const TUninstallRecordKind* kind = FindUninstallRecordKind(typ);
  if (!kind || kind->extra != TUninstallExtraKind::RegistryRoot) {
    throw std::invalid_argument("not a registry record type: " + std::to_string(typ));
  }
  if (static_cast<int32_t>(rootKey) >= -0x7F000000) return;
  const uint32_t extra = rootKey | (view == TRegView::View64 ? kRegView64Bit : 0);
  AppendRecord(typ, strings, static_cast<int32_t>(extra));
}

bool TUninstallLog::FindNewestRecordStrings(uint16_t typ, int32_t extraData, int maxIndex,
                                            std::vector<std::string>& strings) const {
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    if (record->Typ == typ && record->ExtraData == extraData) {
      const size_t count = maxIndex < 0 ? 0 : size_t(maxIndex) + 1;
      strings = DecodeStringList(record->Data, count);
      strings.resize(count);
      return true;
    }
  }
  return false;
}

std::vector<std::string> TUninstallLog::AppMutexNames() const {
  std::vector<std::string> names;
  for (const TUninstallRecord& record : records_) {
    if (record.Typ != utAppMutexCheck) continue;
    const std::vector<std::string> strings = DecodeStringList(record.Data, 1);
    if (strings.empty()) continue;
    const std::string& list = strings[0];
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      size_t first = start, last = end;
      while (first < last && (list[first] == ' ' || list[first] == '\t')) ++first;
      while (last > first && (list[last - 1] == ' ' || list[last - 1] == '\t')) --last;
      if (last > first) names.push_back(list.substr(first, last - first));
      start = end + 1;
    }
  }
  return names;
}

bool TUninstallLog::AnyAppMutexRunning(const std::function<bool(const std::string& name)>& mutexExists) const {
  for (const std::string& name : AppMutexNames()) {
    if (mutexExists(name)) return true;
  }
  return false;
}

void TUninstallLog::WriteLogFile(SystemFiles& files, const std::string& fileName, bool append, bool updateAppName) {
  TFile file(files, fileName, append ? FileCreateDisposition::OpenExisting : FileCreateDisposition::CreateAlways,
             FileAccess::ReadWrite, FileSharing::None);
  HeaderBytes header = {};
  uint32_t startOffset = kUninstallLogHeaderSize;
  int32_t storedCount = 0;
  int32_t storedVersion = 0;
  uint8_t storedFlags = 0;
  if (append) {
    file.ReadBuffer(header, kUninstallLogHeaderSize);
    // Blocks written after a header we cannot trust would make a file that
    // no reader accepts and lose the records it still holds.
    const TUninstallLogHeader stored = parseHeader(header, fileName);
    if (stored.EndOffset > file.Size()) raiseCorrupted(fileName);
    startOffset = stored.EndOffset;
    storedCount = stored.RecordCount;
    storedVersion = stored.FormatVersion;
    storedFlags = stored.Flags;
  } else {
    // Stays all zero, which no reader accepts, until the final header.
    file.WriteBuffer(header, kUninstallLogHeaderSize);
  }

  // The header holds the end offset and the count in 32 bits.
  uint64_t streamSize = 0;
  for (const TUninstallRecord& record : records_) streamSize += kRecordHeaderSize + record.Data.size();
  const uint64_t blocks = (streamSize + kUninstallLogBlockSize - 1) / kUninstallLogBlockSize;
  const uint64_t endOffset = startOffset + streamSize + blocks * kBlockHeaderSize;
  if (endOffset > 0xFFFFFFFF || uint64_t(storedCount) + records_.size() > 0x7FFFFFFF) {
    throw EFileError(kErrorFileTooLarge);
  }

  file.Seek(startOffset);
  BlockWriter writer(file);
  for (const TUninstallRecord& record : records_) {
    uint8_t recordHeader[kRecordHeaderSize];
    recordHeader[0] = static_cast<uint8_t>(record.Typ);
    recordHeader[1] = static_cast<uint8_t>(record.Typ >> 8);
    WriteLe32(recordHeader + 2, static_cast<uint32_t>(record.ExtraData));
    WriteLe32(recordHeader + 6, static_cast<uint32_t>(record.Data.size()));
    writer.write(recordHeader, kRecordHeaderSize);
    writer.write(record.Data.data(), record.Data.size());
  }
  writer.finish();
  // Whatever an interrupted earlier append left beyond the old end goes.
  file.Truncate();

  fillIdentifier(header + kIdentifierOffset, Uses64BitIdentifier);
  fillField(header + kAppIdOffset, kNameFieldSize, AppId);
  if (!append || updateAppName) fillField(header + kAppNameOffset, kNameFieldSize, AppName);
  WriteLe32(header + kVersionOffset, static_cast<uint32_t>(std::max(storedVersion, formatVersion_)));
  WriteLe32(header + kRecordCountOffset, static_cast<uint32_t>(storedCount + Count()));
  WriteLe32(header + kEndOffsetOffset, static_cast<uint32_t>(endOffset));
  WriteLe32(header + kFlagsOffset, uint8_t(storedFlags | Flags));
  WriteLe32(header + kCrcOffset, Crc32(header, kCrcOffset));
  // The blocks reach the disk before the header that makes them count.
  file.Flush();
  file.Seek(0);
  file.WriteBuffer(header, kUninstallLogHeaderSize);
}

void TUninstallLog::ReadLogFile(TFile& file, const std::string& fileName) {
  const TUninstallLogHeader header = ReadUninstallLogHeader(file, fileName);
  BlockReader reader(file, fileName, header.EndOffset, !(header.Flags & UninstallLogFlag::SkipBlockCrc));
  TRecordList loaded;
  for (int32_t i = 0; i < header.RecordCount; ++i) {
    uint8_t recordHeader[kRecordHeaderSize];
    reader.read(recordHeader, kRecordHeaderSize);
    const uint16_t typ = static_cast<uint16_t>(recordHeader[0] | recordHeader[1] << 8);
    const int32_t extraData = static_cast<int32_t>(ReadLe32(recordHeader + 2));
    const int32_t dataSize = static_cast<int32_t>(ReadLe32(recordHeader + 6));
    if (dataSize < 0 || uint64_t(dataSize) > reader.remainingBound()) raiseCorrupted(fileName);
    // The bound comes from the header's end offset, which damage can put far
    // past the file's end: the data grows as its bytes arrive, so a short file
    // ends in its short read before a record's claimed size is allocated.
    std::string data;
    for (size_t left = static_cast<size_t>(dataSize); left > 0;) {
      const size_t piece = std::min<size_t>(left, kUninstallLogBlockSize);
      const size_t at = data.size();
      data.resize(at + piece);
      reader.read(data.data() + at, piece);
      left -= piece;
    }
    // Every later use decodes the strings; a record that is not a string
    // list is refused here, where the file name is known.
    if (!IsWellFormedStringList(data)) raiseCorrupted(fileName);
    loaded.push_back({typ, extraData, std::move(data)});
  }
  reader.expectEnd();

  Uses64BitIdentifier = header.Uses64BitIdentifier;
  AppId = header.AppId;
  AppName = header.AppName;
  Flags = header.Flags;
  records_.splice(records_.end(), loaded);
}

bool TUninstallLog::IsLogOfSameApp(SystemFiles& files, const std::string& fileName) const {
  try {
    TFile file(files, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    HeaderBytes header;
    if (ReadUpTo(file, header, kUninstallLogHeaderSize) != kUninstallLogHeaderSize) return false;
    if (!headerCrcAccepted(header)) return false;
    if (identifierKind(header + kIdentifierOffset) != (Uses64BitIdentifier ? 2 : 1)) return false;
    return fieldText(header + kAppIdOffset, kNameFieldSize) == AppId;
  } catch (const std::exception&) {
    return false;
  }
}
