// Messages blocks: reading and checking them (from a file or from memory),
// writing them, and formatting messages with their %1..%9 arguments. A block is
// decoded into a scratch table and only taken over when every check passed, so
// a failure never leaves part of a language loaded.
#include "setup/foundation/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/system_text.h"

namespace {

using MessageTexts = std::array<std::u16string, kMessageCount>;

constexpr size_t kCountOffset = 64;
constexpr size_t kTotalSizeOffset = 68;
constexpr size_t kNotTotalSizeOffset = 72;
constexpr size_t kCrcOffset = 76;

[[noreturn]] void raiseCorrupted() { throw ESetupError(kSetupFilesCorrupted); }

// All 64 bytes count: the text and its NUL fill.
bool identifierMatches(const uint8_t* p) {
  const size_t textSize = sizeof(kMessagesIdentifier) - 1;
  if (std::memcmp(p, kMessagesIdentifier, textSize) != 0) return false;
  for (size_t i = textSize; i < kMessagesIdentifierSize; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// The count and the two size fields, as both the header check and the block
// check test them. `fields` points at offset 64 of the block.
bool sizeFieldsValid(const uint8_t* fields) {
  const uint32_t count = ReadLe32(fields);
  const uint32_t totalSize = ReadLe32(fields + (kTotalSizeOffset - kCountOffset));
  const uint32_t notTotalSize = ReadLe32(fields + (kNotTotalSizeOffset - kCountOffset));
  return totalSize == ~notTotalSize && totalSize > kMessagesHeaderSize && count == uint32_t(kMessageCount);
}

// The checks on a whole block and the walk over its strings.
MessageTexts parseBlock(std::span<const uint8_t> block) {
  if (block.size() <= kMessagesHeaderSize) raiseCorrupted();
  const uint8_t* p = block.data();
  if (!identifierMatches(p) || !sizeFieldsValid(p + kCountOffset)) raiseCorrupted();
  if (ReadLe32(p + kTotalSizeOffset) != block.size()) raiseCorrupted();
  const auto body = block.subspan(kMessagesHeaderSize);
  if (Crc32(body.data(), body.size()) != ReadLe32(p + kCrcOffset)) raiseCorrupted();
  if (block.back() != 0) raiseCorrupted();

  MessageTexts texts;
  size_t pos = kMessagesHeaderSize;
  for (auto& text : texts) {
    if (pos >= block.size()) raiseCorrupted();
    // The last byte is a NUL, so every string ends inside the block.
    const void* nul = std::memchr(p + pos, 0, block.size() - pos);
    const size_t end = static_cast<const uint8_t*>(nul) - p;
    text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p + pos), end - pos));
    pos = end + 1;
  }
  return texts;
}

LanguageOptions parseLanguageOptions(std::span<const uint8_t> record) {
  if (record.size() < kLanguageOptionsSize) raiseCorrupted();
  const uint8_t* p = record.data();
  if (std::memcmp(p, kLanguageOptionsTag, 8) != 0) raiseCorrupted();
  // A longer name cannot come from a writer and would run into the size field.
  const size_t nameLength = p[8];
  if (nameLength > kMaxDialogFontNameLength) raiseCorrupted();
  LanguageOptions options;
  options.dialogFontName.assign(reinterpret_cast<const char*>(p + 9), nameLength);
  options.dialogFontSize = static_cast<int32_t>(ReadLe32(p + 40));
  return options;
}

std::string missingFileText(const std::string& fileName) {
  const std::string_view format = kMessagesFileMissing;
  const size_t at = format.find("%s");
  std::string text(format.substr(0, at));
  text += Utf16ToUtf8(AnsiToUtf16(fileName));
  text += format.substr(at + 2);
  return text;
}

}  // namespace

void Messages::Clear() {
  for (auto& text : texts_) text.clear();
  options_ = LanguageOptions();
}

const std::u16string& Messages::Text(int index) const {
  static const std::u16string empty;
  if (index < 0 || index >= kMessageCount) return empty;
  return texts_[index];
}

void Messages::ParseMessagesBlock(std::span<const uint8_t> data, bool withLanguageOptions) {
  Clear();
  size_t blockSize = data.size();
  if (withLanguageOptions) {
    if (blockSize < kLanguageOptionsSize) raiseCorrupted();
    blockSize -= kLanguageOptionsSize;
  }
  MessageTexts texts = parseBlock(data.first(blockSize));
  LanguageOptions options;
  if (withLanguageOptions) options = parseLanguageOptions(data.subspan(blockSize));
  texts_ = std::move(texts);
  options_ = std::move(options);
}

void Messages::LoadMessagesBlock(SystemFiles& files, const std::string& fileName, uint64_t offset,
                                 bool withLanguageOptions) {
  Clear();
  const uint32_t attributes = files.GetAttributes(false, fileName);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) != 0) {
    throw ESetupError(missingFileText(fileName));
  }
  TFile file(files, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);

  uint8_t header[kMessagesHeaderSize];
  file.Seek(offset);
  if (ReadUpTo(file, header, kMessagesIdentifierSize) != kMessagesIdentifierSize) raiseCorrupted();
  if (!identifierMatches(header)) raiseCorrupted();
  if (ReadUpTo(file, header + kCountOffset, 16) != 16) raiseCorrupted();
  if (!sizeFieldsValid(header + kCountOffset)) raiseCorrupted();

  // A damaged size could ask for gigabytes; a block cannot be larger than
  // what the file holds after the offset, and reading it would come up short.
  const uint32_t totalSize = ReadLe32(header + kTotalSizeOffset);
  const uint64_t fileSize = file.Size();
  if (offset > fileSize || totalSize > fileSize - offset) raiseCorrupted();

  std::vector<uint8_t> block(totalSize);
  file.Seek(offset);
  if (ReadUpTo(file, block.data(), static_cast<uint32_t>(block.size())) != block.size()) raiseCorrupted();
  MessageTexts texts = parseBlock(block);

  LanguageOptions options;
  if (withLanguageOptions) {
    uint8_t record[kLanguageOptionsSize];
    if (ReadUpTo(file, record, sizeof record) != sizeof record) raiseCorrupted();
    options = parseLanguageOptions(record);
  }
  texts_ = std::move(texts);
  options_ = std::move(options);
}

std::u16string Messages::FormatMessageText(int index, std::initializer_list<std::string_view> args) const {
  std::vector<std::u16string> converted;
  converted.reserve(args.size());
  for (std::string_view arg : args) converted.push_back(AnsiToUtf16(arg));
  return FormatMessageString(Text(index), converted);
}

Messages& ActiveMessages() {
  static Messages messages;
  return messages;
}

std::u16string FormatMessageString(std::u16string_view text, std::span<const std::u16string> args) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'%' && i + 1 < text.size()) {
      const char16_t next = text[i + 1];
      if (next >= u'1' && next <= u'9' && size_t(next - u'0') <= args.size()) {
        out += args[next - u'1'];
        i += 2;
        continue;
      }
      if (next == u'%') {
        out += u'%';
        i += 2;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

void RaiseMessage(int index, std::initializer_list<std::string_view> args) {
  throw ESetupError(Utf16ToUtf8(ActiveMessages().FormatMessageText(index, args)));
}

std::u16string FunctionFailedMessage(std::string_view function, uint32_t code, ErrorCodeForm form) {
  std::string number = std::to_string(code);
  if (form == ErrorCodeForm::Hresult) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%.8x", static_cast<unsigned>(code));
    number = hex;
  }
  const std::string systemText = SystemErrorText(code);
  return ActiveMessages().FormatMessageText(Msg::ErrorFunctionFailed, {function, number, systemText});
}

void RaiseFunctionFailed(std::string_view function, uint32_t code, ErrorCodeForm form) {
  throw ESetupError(Utf16ToUtf8(FunctionFailedMessage(function, code, form)));
}

std::optional<uint32_t> FindMessagesTrailer(SystemFiles& files, const std::string& programFile) {
  TFile file(files, programFile, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const uint64_t size = file.Size();
  if (size < kMessagesTrailerSize) return std::nullopt;
  uint8_t trailer[kMessagesTrailerSize];
  file.Seek(size - kMessagesTrailerSize);
  file.ReadBuffer(trailer, sizeof trailer);
  if (std::memcmp(trailer, kMessagesTrailerTag, 4) != 0) return std::nullopt;
  return ReadLe32(trailer + 4);
}

std::vector<uint8_t> BuildMessagesBlock(std::span<const std::string> utf8Texts) {
  if (utf8Texts.size() != size_t(kMessageCount)) {
    throw std::invalid_argument("a messages block needs exactly 207 texts");
  }
  std::vector<uint8_t> block(kMessagesHeaderSize, 0);
  std::memcpy(block.data(), kMessagesIdentifier, sizeof(kMessagesIdentifier) - 1);
  for (const std::string& text : utf8Texts) {
    if (text.find('\0') != std::string::npos) throw std::invalid_argument("a message cannot hold a NUL character");
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  if (block.size() > 0xFFFFFFFFu) throw std::invalid_argument("messages too large for a block");
  const uint32_t totalSize = static_cast<uint32_t>(block.size());
  const uint32_t crc = Crc32(block.data() + kMessagesHeaderSize, block.size() - kMessagesHeaderSize);
  std::vector<uint8_t> fields;
  AppendLe32(fields, uint32_t(kMessageCount));
  AppendLe32(fields, totalSize);
  AppendLe32(fields, ~totalSize);
  AppendLe32(fields, crc);
  std::memcpy(block.data() + kCountOffset, fields.data(), fields.size());
  return block;
}

std::vector<uint8_t> BuildLanguageOptions(const LanguageOptions& options) {
  std::vector<uint8_t> record(kLanguageOptionsSize, 0);
  std::memcpy(record.data(), kLanguageOptionsTag, 8);
  const size_t nameLength = std::min(options.dialogFontName.size(), kMaxDialogFontNameLength);
  record[8] = static_cast<uint8_t>(nameLength);
  std::memcpy(record.data() + 9, options.dialogFontName.data(), nameLength);
  const uint32_t size = static_cast<uint32_t>(options.dialogFontSize);
  for (int i = 0; i < 4; ++i) record[40 + i] = static_cast<uint8_t>(size >> (8 * i));
  return record;
}

std::vector<uint8_t> BuildAppendedMessages(std::span<const std::string> utf8Texts, const LanguageOptions& options,
                                           uint32_t blockOffset) {
  return BuildAppendedMessages(BuildMessagesBlock(utf8Texts), options, blockOffset);
}

std::vector<uint8_t> BuildAppendedMessages(std::span<const uint8_t> block, const LanguageOptions& options,
                                           uint32_t blockOffset) {
  std::vector<uint8_t> out(block.begin(), block.end());
  const std::vector<uint8_t> record = BuildLanguageOptions(options);
  out.insert(out.end(), record.begin(), record.end());
  out.insert(out.end(), kMessagesTrailerTag, kMessagesTrailerTag + 4);
  AppendLe32(out, blockOffset);
  return out;
}
