#include "setup/install/file_replace_decision.h"

#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/install/file_time_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_file_contents.h"

namespace {

using Opt = TSetupFileOption;

std::string timeText(TInstallContext& context, uint64_t utcTime) {
  return FileTimeLogText(context.system.clock.UtcFileTimeToLocal(utcTime));
}

void logVersion(const char* whose, const std::optional<TFileVersion>& version) {
  if (!version) {
    LogLineFmt("Version of %s: (none)", whose);
    return;
  }
  LogLineFmt("Version of %s: %u.%u.%u.%u", whose, version->ms >> 16, version->ms & 0xFFFF, version->ls >> 16,
             version->ls & 0xFFFF);
}

// Message 70; a suppressed box keeps the existing file.
bool userKeepsNewerFile(const std::string& destination) {
  const Messages& messages = ActiveMessages();
  const std::u16string text = AnsiToUtf16(destination) + u"\r\n\r\n" + messages.Text(Msg::ExistingFileNewer);
  return LoggedMessageBox(text, messages.Text(Msg::ErrorTitle), MsgBox::kYesNo | MsgBox::kIconWarning,
                          MsgBox::kIdYes, true) != MsgBox::kIdNo;
}

bool mayAsk(const TSetupFileEntry& entry, bool isProtected) {
  return entry.Options.Has(Opt::PromptIfOlder) && !isProtected;
}

bool timeStampTest(const TSetupFileEntry& entry, const std::string& destination, bool isProtected,
                   const std::optional<uint64_t>& ours, const std::optional<uint64_t>& existing) {
  if (!entry.Options.Has(Opt::CompareTimeStamp)) return true;
  if (!ours || !existing) {
    LogLine("Couldn't read time stamp. Skipping.");
    return false;
  }
  if (*existing == *ours) {
    LogLine("Same time stamp. Skipping.");
    return false;
  }
  if (*existing < *ours) return true;
  if (mayAsk(entry, isProtected) && !userKeepsNewerFile(destination)) return true;
  LogLine("Existing file has a later time stamp. Skipping.");
  return false;
}

}  // namespace

void LogOurTimeStamp(TInstallContext& context, const std::optional<uint64_t>& time) {
  if (!time) {
    LogLine("Time stamp of our file: (failed to read)");
    return;
  }
  LogLineFmt("Time stamp of our file: %s", timeText(context, *time).c_str());
}

bool ShouldReplaceExistingFile(TInstallContext& context, const TSetupFileEntry& entry, const std::string& destination,
                               bool is64Bit, bool isProtected, const TOurFile& ours) {
  SystemFiles& files = context.system.files;
  LogLine("Dest file exists.");
  if (entry.Options.Has(Opt::OnlyIfDestMissing)) {
    LogLine("Skipping due to \"onlyifdoesntexist\" flag.");
    return false;
  }
  std::optional<uint64_t> existingTime;
  uint64_t time = 0;
  if (files.LastWriteTime(is64Bit, destination, time)) {
    existingTime = time;
    LogLineFmt("Time stamp of existing file: %s", timeText(context, time).c_str());
  } else {
    LogLine("Time stamp of existing file: (failed to read)");
  }
  if (entry.Options.Has(Opt::IgnoreVersion)) {
    return timeStampTest(entry, destination, isProtected, ours.time, existingTime);
  }

  logVersion("our file", ours.version);
  std::optional<TFileVersion> existingVersion;
  TFileVersion read;
  if (files.VersionNumbers(is64Bit, destination, read.ms, read.ls)) existingVersion = read;
  logVersion("existing file", existingVersion);
  if (!existingVersion) {
    if (!ours.version) return timeStampTest(entry, destination, isProtected, ours.time, existingTime);
    return true;
  }
  if (!ours.version || existingVersion->value() > ours.version->value()) {
    if (mayAsk(entry, isProtected) && !userKeepsNewerFile(destination)) return true;
    LogLine("Existing file is a newer version. Skipping.");
    return false;
  }
  if (existingVersion->value() < ours.version->value()) return true;

  if (entry.Options.Has(Opt::SameVersionReplace)) return true;
  if (entry.Options.Has(Opt::SameVersionCompareContents)) {
    TMD5Digest existingSum;
    try {
      existingSum = FileMD5Sum(files, is64Bit, destination);
    } catch (const EFileError&) {
      LogLine("Failed to read existing file's MD5 sum. Proceeding.");
      return true;
    }
    if (existingSum == ours.md5()) {
      LogLine("Existing file's MD5 sum matches our file. Skipping.");
      return false;
    }
    LogLine("Existing file's MD5 sum is different from our file. Proceeding.");
    return true;
  }
  if (entry.Options.Has(Opt::CompareTimeStamp)) {
    return timeStampTest(entry, destination, isProtected, ours.time, existingTime);
  }
  LogLine("Same version. Skipping.");
  return false;
}
