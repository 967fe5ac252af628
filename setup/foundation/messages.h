// The active language's 207 message texts, loaded from a messages block
// (appended to a program file or in a detached ".msg" file), and their
// formatting with %1..%9 arguments.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/message_names.h"  // Msg::, generated from English.msgtxt
#include "setup/foundation/system_files.h"

inline constexpr int kMessageCount = 207;
inline constexpr char kMessagesIdentifier[] = "Zelk Setup Messages (5.1.0)";
inline constexpr size_t kMessagesIdentifierSize = 64;  // the identifier, NUL-padded
inline constexpr size_t kMessagesHeaderSize = 80;
inline constexpr size_t kLanguageOptionsSize = 44;
inline constexpr char kLanguageOptionsTag[] = "!ulo!000";
inline constexpr size_t kMaxDialogFontNameLength = 31;
// The last 8 bytes of a program that carries its messages: the tag and the
// little-endian offset of the block.
inline constexpr char kMessagesTrailerTag[] = "ZMsg";
inline constexpr size_t kMessagesTrailerSize = 8;

// Fixed English texts for the failures that happen before messages exist.
inline constexpr char kSetupFilesCorrupted[] =
    "The setup files are corrupted. Please obtain a new copy of the program.";
// printf form; %s is the file name.
inline constexpr char kMessagesFileMissing[] =
    "Messages file \"%s\" is missing. Please correct the problem or obtain a new copy of the program.";

// The English source names exactly the messages that a block holds.
static_assert(kNamedMessageCount == kMessageCount, "the messages source names every message of a block");

struct LanguageOptions {
  std::string dialogFontName;  // ANSI; empty: the default dialog font
  int32_t dialogFontSize = 0;
};

class Messages {
 public:
  // Loads a block from a file at an offset, optionally followed by the
  // language options record. Raises ESetupError with the missing-file text or
  // kSetupFilesCorrupted (EFileError when the file cannot be opened or read);
  // on any failure every message is left empty.
  void LoadMessagesBlock(SystemFiles& files, const std::string& fileName, uint64_t offset, bool withLanguageOptions);
  // The same checks on a block already in memory: the buffer holds exactly the
  // block, followed by the 44-byte options record when it is asked for.
  void ParseMessagesBlock(std::span<const uint8_t> data, bool withLanguageOptions = false);

  void Clear();
  const std::u16string& Text(int index) const;  // empty for an index out of range
  const LanguageOptions& Options() const { return options_; }

  // The message with %1..%9 replaced by the arguments (ANSI, converted from
  // the ANSI code page).
  std::u16string FormatMessageText(int index, std::initializer_list<std::string_view> args) const;

 private:
  std::array<std::u16string, kMessageCount> texts_;
  LanguageOptions options_;
};

// The process's active messages.
Messages& ActiveMessages();

// Replacement rules shared by every caller: %1..%9 within the argument count,
// "%%" to "%", anything else copied as it is. Arguments are not rescanned.
std::u16string FormatMessageString(std::u16string_view text, std::span<const std::u16string> args);

// Raises ESetupError with the active message formatted (UTF-8 text).
[[noreturn]] void RaiseMessage(int index, std::initializer_list<std::string_view> args = {});
// How a failed function's code is written: a system error code in decimal, an
// HRESULT as "0x%.8x".
enum class ErrorCodeForm { Decimal, Hresult };
// ErrorFunctionFailed, "%1 failed; code %2.\r\n%3", with the function, the
// code and the system's text for it.
std::u16string FunctionFailedMessage(std::string_view function, uint32_t code,
                                     ErrorCodeForm form = ErrorCodeForm::Decimal);
// Raises ESetupError with that text (UTF-8).
[[noreturn]] void RaiseFunctionFailed(std::string_view function, uint32_t code,
                                      ErrorCodeForm form = ErrorCodeForm::Decimal);

// The block offset from a program file's "ZMsg" trailer; nullopt when the
// file is shorter than the trailer or does not end in one. File errors raise
// EFileError.
std::optional<uint32_t> FindMessagesTrailer(SystemFiles& files, const std::string& programFile);

// Writing blocks, for the builder, the installer and tests. Exactly 207 texts
// without NUL characters, else std::invalid_argument; a font name longer than
// 31 characters is cut to 31, the most the record holds.
std::vector<uint8_t> BuildMessagesBlock(std::span<const std::string> utf8Texts);
std::vector<uint8_t> BuildLanguageOptions(const LanguageOptions& options);
// Block + language options record + "ZMsg" trailer pointing at blockOffset,
// ready to append to a program file whose current size is blockOffset.
std::vector<uint8_t> BuildAppendedMessages(std::span<const std::string> utf8Texts,
                                           const LanguageOptions& options, uint32_t blockOffset);
// The same from a block already built.
std::vector<uint8_t> BuildAppendedMessages(std::span<const uint8_t> block, const LanguageOptions& options,
                                           uint32_t blockOffset);
