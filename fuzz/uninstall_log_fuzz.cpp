// The uninstall log reader on arbitrary data files. The first input byte
// chooses whether the header and block CRCs are made to agree first, so that
// the fuzzer gets past them to the blocks and records. A file that reads must
// write back and read again to the same records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "setup/uninstall/uninstall_log.h"

namespace {

class FuzzLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void putLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Header CRC, then the CRC of every block as far as the sizes lead.
void reseal(std::string& b) {
  if (b.size() < 448) return;
  putLe32(b, 444, Crc32(b.data(), 444));
  size_t at = 448;
  while (at + 12 <= b.size()) {
    const uint32_t size = le32(b, at);
    if (size > 4096 || at + 12 + size > b.size()) break;
    putLe32(b, at + 8, Crc32(b.data() + at + 12, size));
    at += 12 + size;
  }
}

std::string scratchFile(const char* suffix) {
  return "/tmp/uninstall_log_fuzz." + std::to_string(getpid()) + suffix;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

bool readLog(FuzzLog& log, const std::string& path) {
  try {
    TFile file(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::None);
    log.ReadLogFile(file, path);
    return true;
  } catch (const ESetupError&) {
    return false;
  }
}

const std::string& inputFile() {
  static const std::string path = scratchFile(".in.dat");
  static const std::string again = scratchFile(".out.dat");
  [[maybe_unused]] static const bool removeAtExit = std::atexit([] {
    unlink(path.c_str());
    unlink(again.c_str());
  }) == 0;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) reseal(bytes);
  writeFile(inputFile(), bytes);

  FuzzLog log;
  if (!readLog(log, inputFile())) return 0;
  for (const TUninstallRecord& record : log.Records()) {
    if (!IsWellFormedStringList(record.Data)) abort();
  }

  const std::string again = scratchFile(".out.dat");
  log.WriteLogFile(RealSystemFiles(), again, false, false);
  FuzzLog back;
  if (!readLog(back, again)) abort();
  // A name field without its NUL reads as 128 characters; 127 are written.
  if (back.Count() != log.Count() || back.AppId != log.AppId.substr(0, 127) ||
      back.AppName != log.AppName.substr(0, 127) ||
      back.Flags != log.Flags || back.Uses64BitIdentifier != log.Uses64BitIdentifier) {
    abort();
  }
  auto x = log.Records().begin();
  for (const TUninstallRecord& record : back.Records()) {
    if (record.Typ != x->Typ || record.ExtraData != x->ExtraData || record.Data != x->Data) abort();
    ++x;
  }
  return 0;
}
