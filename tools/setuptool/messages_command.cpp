// setuptool messages compile SRC OUT: a messages source to a messages block.
// setuptool messages dump FILE [--offset N]: the 207 texts of a block, found
// through a program's "ZMsg" trailer when it has one, checked as the engine
// checks them.
// setuptool messages attach PROGRAM BLOCK OUT [--marker M] [--font NAME]
// [--font-size N]: a copy of a program with a mode marker and the block, the
// language options record and the trailer appended, as an uninstaller carries
// its messages.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"
#include "tools/setuptool/setuptool_commands.h"

namespace {

std::string readFile(const std::string& fileName) {
  TFile file(RealSystemFiles(), fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const uint64_t size = file.Size();
  if (size > 0x7FFFFFFF) throw ESetupError(fileName + ": too large for a messages source");
  std::string bytes(static_cast<size_t>(size), '\0');
  file.ReadBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Writes a file under a fresh temporary name beside the output and then
// replaces the output with it, so a reader never sees half a file, a failure
// leaves the old one, and no other file of the folder is touched.
int writeThroughTemporary(const std::string& output, const std::function<void(TFile&)>& write) {
  std::string temporary;
  bool created = false;  // a name another process took meanwhile is not ours to delete
  try {
    temporary = MakeRandomTempNameBeside(RealSystemFiles(), false, output, ".tmp");
    TFile file(RealSystemFiles(), temporary, FileCreateDisposition::CreateNew, FileAccess::ReadWrite,
               FileSharing::None);
    created = true;
    write(file);
  } catch (const ESetupError& e) {
    if (created) DeleteFileRedir(false, temporary);
    std::fprintf(stderr, "setuptool: %s: %s\n", output.c_str(), e.what());
    return kExitFailed;
  }
  if (!RealSystemFiles().Replace(false, temporary, output)) {
    DeleteFileRedir(false, temporary);
    std::fprintf(stderr, "setuptool: cannot rename %s to %s\n", temporary.c_str(), output.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

int compile(const std::vector<std::string>& args) {
  if (args.size() != 3) return UsageError(kMessagesCommand);
  const std::string& source = args[1];
  const std::string& output = args[2];
  std::vector<uint8_t> block;
  try {
    block = BuildMessagesBlock(CompileMessagesSource(readFile(source)));
  } catch (const EMessagesSourceError& e) {
    std::fprintf(stderr, "setuptool: %s: %s\n", source.c_str(), e.what());
    return kExitFailed;
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "setuptool: %s: %s\n", source.c_str(), e.what());
    return kExitFailed;
  }

  return writeThroughTemporary(output, [&](TFile& file) {
    file.WriteBuffer(block.data(), static_cast<uint32_t>(block.size()));
  });
}

// Decimal, or hexadecimal after "0x"; nothing else.
bool parseOffset(const std::string& text, uint64_t& value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::optional<uint64_t> parsed = ParseDigits(std::string_view(text).substr(hex ? 2 : 0), hex ? 16 : 10, UINT64_MAX);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

int dump(const std::vector<std::string>& args) {
  std::string fileName;
  bool haveOffset = false;
  uint64_t offset = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--offset") {
      if (haveOffset || i + 1 == args.size() || !parseOffset(args[i + 1], offset)) {
        return UsageError(kMessagesCommand);
      }
      haveOffset = true;
      ++i;
    } else if (fileName.empty() && !args[i].empty() && args[i][0] != '-') {
      fileName = args[i];
    } else {
      return UsageError(kMessagesCommand);
    }
  }
  if (fileName.empty()) return UsageError(kMessagesCommand);

  Messages messages;
  try {
    bool withLanguageOptions = false;
    if (!haveOffset) {
      // A program carries its messages in front of a trailer, the options
      // record between them; a missing file is left to the load's own error.
      std::optional<uint32_t> trailer;
      try {
        trailer = FindMessagesTrailer(RealSystemFiles(), fileName);
      } catch (const EFileError&) {
      }
      if (trailer) {
        offset = *trailer;
        withLanguageOptions = true;
      }
    }
    messages.LoadMessagesBlock(RealSystemFiles(), fileName, offset, withLanguageOptions);
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitFailed;
  }

  for (int i = 0; i < kMessageCount; ++i) {
    const std::string text = EscapeMessageText(Utf16ToUtf8(messages.Text(i)));
    std::printf("%d\t%s\n", i, text.c_str());
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

bool parseFontSize(const std::string& text, int32_t& size) {
  uint64_t value = 0;
  if (!parseOffset(text, value) || value > 0x7FFFFFFF) return false;
  size = static_cast<int32_t>(value);
  return true;
}

void copyInPieces(TFile& from, TFile& to) {
  std::vector<uint8_t> piece(64 * 1024);
  for (;;) {
    const uint32_t n = from.Read(piece.data(), static_cast<uint32_t>(piece.size()));
    if (n == 0) break;
    to.WriteBuffer(piece.data(), n);
  }
}

int attach(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string marker;
  LanguageOptions options;
  options.dialogFontSize = 8;
  for (size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--marker" && hasValue) {
      marker = args[++i];
      if (marker.size() != 4) return UsageError(kMessagesCommand);
    } else if (args[i] == "--font" && hasValue) {
      options.dialogFontName = args[++i];
    } else if (args[i] == "--font-size" && hasValue) {
      if (!parseFontSize(args[++i], options.dialogFontSize)) return UsageError(kMessagesCommand);
    } else if (!args[i].empty() && args[i][0] != '-') {
      files.push_back(args[i]);
    } else {
      return UsageError(kMessagesCommand);
    }
  }
  if (files.size() != 3) return UsageError(kMessagesCommand);
  const std::string& program = files[0];
  const std::string& blockFile = files[1];
  const std::string& output = files[2];
  if (options.dialogFontName.size() > 31) {
    std::fprintf(stderr, "setuptool: a dialog font name has at most 31 characters\n");
    return kExitFailed;
  }

  std::string blockBytes;
  try {
    blockBytes = readFile(blockFile);
    Messages check;
    check.ParseMessagesBlock(std::span(reinterpret_cast<const uint8_t*>(blockBytes.data()), blockBytes.size()));
    if (FindMessagesTrailer(RealSystemFiles(), program)) throw ESetupError(program + " already carries messages");
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "setuptool: %s\n", e.what());
    return kExitFailed;
  }
  const std::span<const uint8_t> block(reinterpret_cast<const uint8_t*>(blockBytes.data()), blockBytes.size());

  return writeThroughTemporary(output, [&](TFile& out) {
    TFile in(RealSystemFiles(), program, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    copyInPieces(in, out);
    const uint64_t blockOffset = out.Size();
    if (blockOffset > 0xFFFFFFFFu - block.size()) throw ESetupError(program + ": too large to carry messages");
    if (!marker.empty()) {
      char header[2] = {};
      out.Seek(0);
      if (blockOffset < 0x34 || out.Read(header, 2) != 2 || header[0] != 'M' || header[1] != 'Z') {
        throw ESetupError(program + ": not a program file, no place for a mode marker");
      }
      out.Seek(0x30);
      out.WriteBuffer(marker.data(), 4);
    }
    out.SeekToEnd();
    const std::vector<uint8_t> appended = BuildAppendedMessages(block, options, static_cast<uint32_t>(blockOffset));
    out.WriteBuffer(appended.data(), static_cast<uint32_t>(appended.size()));
  });
}

int runMessages(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "compile") return compile(args);
  if (!args.empty() && args[0] == "dump") return dump(args);
  if (!args.empty() && args[0] == "attach") return attach(args);
  return UsageError(kMessagesCommand);
}

}  // namespace

const SetuptoolCommand kMessagesCommand = {
    "messages",
    "messages compile SRC OUT\nmessages dump FILE [--offset N]\n"
    "messages attach PROGRAM BLOCK OUT [--marker ZeUn|ZeRS] [--font NAME] [--font-size N]",
    runMessages,
};
