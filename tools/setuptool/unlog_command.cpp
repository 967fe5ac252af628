// setuptool unlog dump FILE.dat [--messages FILE]: the header fields and every
// record of an uninstall data file, one record a line in stored order, read
// and checked as the uninstaller reads it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/uninstall/uninstall_log.h"
#include "tools/setuptool/setuptool_commands.h"

namespace {

class DumpedLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

std::string hexBytes(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

std::string systemTimeText(const std::string& bytes) {
  if (bytes.size() != 16) return QuotedBytes(bytes);
  uint16_t f[8];
  for (int i = 0; i < 8; ++i) f[i] = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  // year, month, day of week, day, hour, minute, second, milliseconds
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", f[0], f[1], f[3], f[4], f[5], f[6], f[7]);
  return text;
}

std::string valueText(TUninstallStringKind kind, const std::string& value) {
  switch (kind) {
    case TUninstallStringKind::Text: return QuotedBytes(value);
    case TUninstallStringKind::SystemTime: return systemTimeText(value);
    case TUninstallStringKind::LeadBytes: return value.size() == 32 ? hexBytes(value) : QuotedBytes(value);
    case TUninstallStringKind::Binary: {
      char text[64];
      std::snprintf(text, sizeof text, "<%zu bytes, crc32 0x%08X>", value.size(),
                    static_cast<unsigned>(Crc32(value.data(), value.size())));
      return text;
    }
  }
  return QuotedBytes(value);
}

std::string recordLine(int index, const TUninstallRecord& record) {
  const TUninstallRecordKind* kind = FindUninstallRecordKind(record.Typ);
  std::string line = "record " + std::to_string(index) + ": type " + std::to_string(record.Typ) + " " +
                     (kind ? kind->name : "(not in the table)") + ", extra " +
                     DescribeExtraData(kind ? kind->extra : TUninstallExtraKind::Ignored, record.ExtraData) + ",";
  const std::vector<std::string> strings = record.Strings();
  if (strings.empty()) line += " no strings";
  for (size_t i = 0; i < strings.size(); ++i) {
    // Strings beyond the table's (another engine version's) get a number.
    if (kind && i < kind->strings.size()) {
      line += std::string(" ") + kind->strings[i].name + "=" + valueText(kind->strings[i].kind, strings[i]);
    } else {
      line += " string" + std::to_string(i) + "=" + QuotedBytes(strings[i]);
    }
  }
  return line;
}

// Without --messages every message reads "message N: %1...", so that an
// error still says which one it is.
void loadMessages(const std::string& messagesFile) {
  if (messagesFile.empty()) {
    std::vector<std::string> texts;
    for (int i = 0; i < kMessageCount; ++i) texts.push_back("message " + std::to_string(i) + ": %1");
    ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(texts));
    return;
  }
  std::optional<uint32_t> trailer;
  try {
    trailer = FindMessagesTrailer(RealSystemFiles(), messagesFile);
  } catch (const EFileError&) {
  }
  ActiveMessages().LoadMessagesBlock(RealSystemFiles(), messagesFile, trailer.value_or(0), trailer.has_value());
}

int dump(const std::vector<std::string>& args) {
  std::string fileName;
  std::string messagesFile;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--messages" && i + 1 < args.size() && messagesFile.empty()) {
      messagesFile = args[++i];
    } else if (fileName.empty() && !args[i].empty() && args[i][0] != '-') {
      fileName = args[i];
    } else {
      return UsageError(kUnlogCommand);
    }
  }
  if (fileName.empty() || messagesFile == fileName) return UsageError(kUnlogCommand);

  try {
    loadMessages(messagesFile);
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "setuptool: %s: %s\n", messagesFile.c_str(), e.what());
    return kExitFailed;
  }

  // Everything is read and checked before anything is printed: a damaged
  // file prints the reader's message alone.
  DumpedLog log;
  TUninstallLogHeader header;
  try {
    TFile file(RealSystemFiles(), fileName, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    header = ReadUninstallLogHeader(file, fileName);
    log.ReadLogFile(file, fileName);
  } catch (const ESetupError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitFailed;
  }

  std::printf("identifier: %s\n",
              QuotedBytes(header.Uses64BitIdentifier ? kUninstallLogIdentifier64 : kUninstallLogIdentifier).c_str());
  std::printf("app id: %s\n", QuotedBytes(header.AppId).c_str());
  std::printf("app name: %s\n", QuotedBytes(header.AppName).c_str());
  std::printf("format version: %d\n", static_cast<int>(header.FormatVersion));
  std::printf("records: %d\n", static_cast<int>(header.RecordCount));
  std::printf("end offset: %u\n", static_cast<unsigned>(header.EndOffset));
  std::printf("flags: %s\n", DescribeUninstallLogFlags(header.Flags).c_str());
  std::printf("header crc: 0x%08X%s\n", static_cast<unsigned>(header.Crc),
              header.Crc == kUninstallLogNoCrc ? " (not verified)" : "");
  int index = 1;
  for (const TUninstallRecord& record : log.Records()) std::printf("%s\n", recordLine(index++, record).c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "dump") return dump(args);
  return UsageError(kUnlogCommand);
}

}  // namespace

const SetuptoolCommand kUnlogCommand = {"unlog", "unlog dump FILE.dat [--messages FILE]", run};
