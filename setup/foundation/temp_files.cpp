// Unused names in a folder, found by counting through the 5-digit base-32
// numbers; the search itself knows nothing of files, so the wrap-around is
// testable without 33 million of them.
#include "setup/foundation/temp_files.h"

#include <chrono>
#include <random>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {
constexpr uint32_t kSequentialStart = 0x123456;

uint32_t randomStart() {
  static std::mt19937 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937(seed);
  }();
  return generator() % kTempNumberLimit;
}
}  // namespace

std::string Base32Digits(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string text(5, '0');
  for (int i = 4; i >= 0; --i) {
    text[i] = kDigits[value & 31];
    value >>= 5;
  }
  return text;
}

uint32_t SearchTempNumber(uint32_t start, const std::string& folder, const std::function<bool(uint32_t)>& take) {
  uint32_t number = start;
  for (;;) {
    number = (number + 1) % kTempNumberLimit;
    if (number == start % kTempNumberLimit) {
      RaiseMessage(Msg::ErrorTooManyFilesInDir, {RemovePathSeparator(folder)});
    }
    if (take(number)) return number;
  }
}

std::string GetTempDirOf(SystemFiles& files, SystemProcesses& processes, bool isNT) {
  const auto existingFolder = [&](const char* name) {
    const std::string value = processes.EnvironmentVariable(name);
    if (value.empty()) return std::string();
    const uint32_t attributes = files.GetAttributes(false, value);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0 ? value
                                                                                              : std::string();
  };
  std::string dir = existingFolder("TMP");
  if (dir.empty()) dir = existingFolder("TEMP");
  if (dir.empty() && isNT) dir = existingFolder("USERPROFILE");
  if (dir.empty()) dir = files.WindowsFolder();
  if (dir.empty()) return dir;
  return AddPathSeparator(files.ExpandName(dir));
}

namespace {
// folderPrefix is empty or ends in what the name may follow directly.
std::string randomTempName(SystemFiles& files, bool redirectionOff, const std::string& folderPrefix,
                           const std::string& folder, const std::string& extension) {
  const std::string prefix = folderPrefix + "zs-";
  std::string candidate;
  SearchTempNumber(randomStart(), folder, [&](uint32_t number) {
    candidate = prefix + Base32Digits(number) + extension;
    return files.GetAttributes(redirectionOff, candidate) == kInvalidFileAttributes;
  });
  return candidate;
}
}  // namespace

std::string MakeRandomTempName(SystemFiles& files, bool redirectionOff, const std::string& folder,
                               const std::string& extension) {
  return randomTempName(files, redirectionOff, AddPathSeparator(folder), folder, extension);
}

std::string MakeRandomTempNameBeside(SystemFiles& files, bool redirectionOff, const std::string& path,
                                     const std::string& extension) {
  // Natively the paths are POSIX ones, where only a slash separates.
  const std::string folder = PathSeparator() == '\\' ? PathExtractPath(path, SystemLeadBytes())
                                                       : path.substr(0, path.rfind('/') + 1);
  return randomTempName(files, redirectionOff, folder, folder.empty() ? std::string(".") : folder, extension);
}

std::string MakeSequentialTempName(SystemFiles& files, const std::string& folder, bool& existed) {
  const std::string prefix = AddPathSeparator(folder) + "_zu";
  std::string candidate;
  SearchTempNumber(kSequentialStart, folder, [&](uint32_t number) {
    candidate = prefix + Base32Digits(number) + ".tmp";
    const uint32_t attributes = files.GetAttributes(false, candidate);
    if (attributes == kInvalidFileAttributes) {
      existed = false;
      return true;
    }
    if (attributes & kFileAttributeDirectory) return false;
    // A file left by an earlier run is reused when nothing holds it open.
    try {
      TFile file(files, candidate, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    } catch (const EFileError&) {
      return false;
    }
    existed = true;
    return true;
  });
  return candidate;
}

std::string CreateTempDirIn(SystemFiles& files, const std::string& parent) {
  for (;;) {
    const std::string dir = MakeRandomTempName(files, false, parent, ".tmp");
    if (files.CreateFolder(false, dir)) return dir;
    const uint32_t code = files.LastError();
    if (code == kErrorAlreadyExists) continue;
    // Formatted in UTF-16 throughout, so the inner message keeps every character.
    const Messages& messages = ActiveMessages();
    const std::u16string args[] = {messages.FormatMessageText(Msg::ErrorCreatingDir, {dir}),
                                   AnsiToUtf16(std::to_string(code)), AnsiToUtf16(SystemErrorText(code))};
    throw ESetupError(Utf16ToUtf8(FormatMessageString(messages.Text(Msg::LastErrorMessage), args)));
  }
}

std::string CreateTempDir(SystemFiles& files) { return CreateTempDirIn(files, GetTempDir()); }
