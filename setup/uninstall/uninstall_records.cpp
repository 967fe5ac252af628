// The record table of the uninstall log, the names of the flags its records
// and its header carry, and the string list coding of record data.
#include "setup/uninstall/uninstall_records.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

using K = TUninstallStringKind;
using E = TUninstallExtraKind;

constexpr TUninstallStringField kUserDefinedStrings[] = {{"text", K::Text}};
constexpr TUninstallStringField kInstallStartedStrings[] = {
    {"computer", K::Text}, {"user", K::Text}, {"appdir", K::Text}, {"time", K::SystemTime}};
constexpr TUninstallStringField kInstallEndedStrings[] = {{"time", K::SystemTime}};
constexpr TUninstallStringField kCompiledCodeStrings[] = {{"script", K::Binary}, {"leadbytes", K::LeadBytes},
                                                          {"appdir", K::Text},   {"groupdir", K::Text},
                                                          {"group", K::Text},    {"language", K::Text}};
constexpr TUninstallStringField kRunProgramStrings[] = {
    {"file", K::Text}, {"parameters", K::Text}, {"workdir", K::Text}, {"runonceid", K::Text}};
constexpr TUninstallStringField kDeleteTreeStrings[] = {{"path", K::Text}};
constexpr TUninstallStringField kDeleteInstalledFileStrings[] = {
    {"file", K::Text}, {"tempfile", K::Text}, {"fontname", K::Text}, {"fontfile", K::Text}};
constexpr TUninstallStringField kIniDeleteKeyStrings[] = {{"file", K::Text}, {"section", K::Text}, {"key", K::Text}};
constexpr TUninstallStringField kIniRemoveSectionStrings[] = {{"file", K::Text}, {"section", K::Text}};
constexpr TUninstallStringField kRegKeyStrings[] = {{"key", K::Text}};
constexpr TUninstallStringField kRegValueStrings[] = {{"key", K::Text}, {"value", K::Text}};
constexpr TUninstallStringField kSharedCountStrings[] = {{"file", K::Text}};
constexpr TUninstallStringField kAssocChangedStrings[] = {{"empty", K::Text}};
constexpr TUninstallStringField kAppMutexStrings[] = {{"mutexes", K::Text}};

const TUninstallRecordKind kRecordKinds[] = {
    {utUserDefined, "utUserDefined", kUserDefinedStrings, false, E::UserDefined},
    {utInstallStarted, "utInstallStarted", kInstallStartedStrings, false, E::Zero},
    {utInstallEnded, "utInstallEnded", kInstallEndedStrings, false, E::Zero},
    {utCompiledCode, "utCompiledCode", kCompiledCodeStrings, false, E::EngineVersion},
    {utRunProgram, "utRunProgram", kRunProgramStrings, false, E::RunFlags},
    {utDeleteTree, "utDeleteTree", kDeleteTreeStrings, false, E::DeleteFlags},
    {utDeleteInstalledFile, "utDeleteInstalledFile", kDeleteInstalledFileStrings, false, E::FileFlags},
    {utIgnored, "(ignored)", {}, true, E::Ignored},
    {utIniDeleteKey, "utIniDeleteKey", kIniDeleteKeyStrings, false, E::Zero},
    {utIniRemoveSection, "utIniRemoveSection", kIniRemoveSectionStrings, false, E::IniSectionFlags},
    {utRegDeleteTree, "utRegDeleteTree", kRegKeyStrings, false, E::RegistryRoot},
    {utRegBlankValue, "utRegBlankValue", kRegValueStrings, false, E::RegistryRoot},
    {utRegDeleteEmptyKey, "utRegDeleteEmptyKey", kRegKeyStrings, false, E::RegistryRoot},
    {utRegRemoveValue, "utRegRemoveValue", kRegValueStrings, false, E::RegistryRoot},
    {utSharedCountRelease, "utSharedCountRelease", kSharedCountStrings, false, E::SharedCountFlags},
    {utAssocChanged, "utAssocChanged", kAssocChangedStrings, false, E::Zero},
    {utAppMutexCheck, "utAppMutexCheck", kAppMutexStrings, false, E::Zero},
};

struct FlagName {
  uint32_t mask;
  const char* name;
};

constexpr FlagName kHeaderFlagNames[] = {
    {UninstallLogFlag::InstalledByAdmin, "InstalledByAdmin"},
    {UninstallLogFlag::SkipBlockCrc, "SkipBlockCrc"},
    {UninstallLogFlag::CurrentFormat, "CurrentFormat"},
    {UninstallLogFlag::RestartAlways, "RestartAlways"},
    {UninstallLogFlag::EnvironmentChanged, "EnvironmentChanged"},
    {UninstallLogFlag::InstalledOn64BitWindows, "InstalledOn64BitWindows"},
};
// The wait mode is a two-bit field and is named separately.
constexpr FlagName kRunFlagNames[] = {
    {RunFlag::ShellExec, "ShellExec"},         {RunFlag::ShowMinNoActivate, "ShowMinNoActivate"},
    {RunFlag::ShowMaximized, "ShowMaximized"}, {RunFlag::SkipIfMissing, "SkipIfMissing"},
    {RunFlag::ShowHidden, "ShowHidden"},       {RunFlag::ShellExecRespectWait, "ShellExecRespectWait"},
    {RunFlag::NoRedirection, "NoRedirection"},
};
constexpr FlagName kDeleteFlagNames[] = {
    {DeleteTreeFlag::UninstallOnly, "UninstallOnly"}, {DeleteTreeFlag::IsFolder, "IsFolder"},
    {DeleteTreeFlag::DeleteFiles, "DeleteFiles"},     {DeleteTreeFlag::Recurse, "Recurse"},
    {DeleteTreeFlag::NotifyShell, "NotifyShell"},     {DeleteTreeFlag::NoRedirection, "NoRedirection"},
};
constexpr FlagName kFileFlagNames[] = {
    {InstalledFileFlag::ExistedBefore, "ExistedBefore"},
    {InstalledFileFlag::KeepInRollback, "KeepInRollback"},
    {InstalledFileFlag::Font, "Font"},
    {InstalledFileFlag::SharedFile, "SharedFile"},
    {InstalledFileFlag::ComServer, "ComServer"},
    {InstalledFileFlag::NotifyShell, "NotifyShell"},
    {InstalledFileFlag::TypeLib, "TypeLib"},
    {InstalledFileFlag::RestartDelete, "RestartDelete"},
    {InstalledFileFlag::RemoveReadOnly, "RemoveReadOnly"},
    {InstalledFileFlag::NoSharedFilePrompt, "NoSharedFilePrompt"},
    {InstalledFileFlag::SharedCount64, "SharedCount64"},
    {InstalledFileFlag::NoRedirection, "NoRedirection"},
};
constexpr FlagName kIniSectionFlagNames[] = {{kIniSectionOnlyIfEmpty, "OnlyIfEmpty"}};
constexpr FlagName kSharedCountFlagNames[] = {{kSharedCountView64, "View64"}};

constexpr FlagName kRootKeyNames[] = {
    {0x80000000, "HKEY_CLASSES_ROOT"}, {0x80000001, "HKEY_CURRENT_USER"},   {0x80000002, "HKEY_LOCAL_MACHINE"},
    {0x80000003, "HKEY_USERS"},        {0x80000005, "HKEY_CURRENT_CONFIG"},
};

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// Names of the set bits, then whatever bits have no name.
void appendFlagNames(std::string& words, uint32_t value, std::span<const FlagName> names) {
  uint32_t unnamed = value;
  for (const FlagName& flag : names) {
    if (value & flag.mask) {
      if (!words.empty()) words += ' ';
      words += flag.name;
      unnamed &= ~flag.mask;
    }
  }
  if (unnamed != 0) {
    if (!words.empty()) words += ' ';
    words += '+' + hex32(unnamed);
  }
}

std::string withWords(uint32_t value, const std::string& words) {
  return words.empty() ? hex32(value) : hex32(value) + " (" + words + ")";
}

// Reads one prefix and string at pos. End: the terminator was read.
enum class Piece { String, End, Malformed };

Piece nextString(std::string_view data, size_t& pos, std::string* out) {
  if (pos >= data.size()) return Piece::Malformed;
  const uint8_t prefix = static_cast<uint8_t>(data[pos++]);
  uint64_t length;
  if (prefix <= 252) {
    length = prefix;
  } else if (prefix == 0xFD) {
    if (data.size() - pos < 2) return Piece::Malformed;
    length = uint64_t(uint8_t(data[pos])) | uint64_t(uint8_t(data[pos + 1])) << 8;
    pos += 2;
  } else if (prefix == 0xFE) {
    if (data.size() - pos < 4) return Piece::Malformed;
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) raw |= uint32_t(uint8_t(data[pos + i])) << (8 * i);
    pos += 4;
    if (static_cast<int32_t>(raw) < 0) return Piece::Malformed;
    length = raw;
  } else {
    return Piece::End;
  }
  if (length > data.size() - pos) return Piece::Malformed;
  if (out) out->assign(data.substr(pos, static_cast<size_t>(length)));
  pos += static_cast<size_t>(length);
  return Piece::String;
}

void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace

uint8_t UninstallLogFlagsForInstall(bool userIsAdmin, bool on64BitWindows, bool uninstallRestart,
                                    bool environmentChanged) {
  uint8_t flags = UninstallLogFlag::CurrentFormat;
  if (userIsAdmin) flags |= UninstallLogFlag::InstalledByAdmin;
  if (on64BitWindows) flags |= UninstallLogFlag::InstalledOn64BitWindows;
  if (uninstallRestart) flags |= UninstallLogFlag::RestartAlways;
  if (environmentChanged) flags |= UninstallLogFlag::EnvironmentChanged;
  return flags;
}

std::span<const TUninstallRecordKind> UninstallRecordKinds() { return kRecordKinds; }

const TUninstallRecordKind* FindUninstallRecordKind(uint16_t typ) {
  for (const TUninstallRecordKind& kind : kRecordKinds) {
    if (kind.typ == typ) return &kind;
  }
  return nullptr;
}

std::string DescribeExtraData(TUninstallExtraKind kind, int32_t extraData) {
  const uint32_t value = static_cast<uint32_t>(extraData);
  std::string words;
  switch (kind) {
    case E::Zero:
      if (value != 0) words = "expected 0";
      break;
    case E::UserDefined:
    case E::Ignored:
      break;
    case E::EngineVersion: {
      char text[32];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                    value & 0xFF);
      words = text;
      break;
    }
    case E::RunFlags: {
      static const char* const kWaitModes[] = {"WaitUntilTerminated", "NoWait", "WaitUntilIdle", "WaitMode3"};
      words = kWaitModes[value & RunFlag::WaitModeMask];
      appendFlagNames(words, value & ~uint32_t(RunFlag::WaitModeMask), kRunFlagNames);
      break;
    }
    case E::DeleteFlags: appendFlagNames(words, value, kDeleteFlagNames); break;
    case E::FileFlags: appendFlagNames(words, value, kFileFlagNames); break;
    case E::IniSectionFlags: appendFlagNames(words, value, kIniSectionFlagNames); break;
    case E::SharedCountFlags: appendFlagNames(words, value, kSharedCountFlagNames); break;
    case E::RegistryRoot: {
      const uint32_t root = value & kRegRootKeyMask;
      for (const FlagName& name : kRootKeyNames) {
        if (name.mask == root) words = name.name;
      }
      if (words.empty()) words = "root " + hex32(root);
      if (value & kRegView64Bit) words += " 64-bit";
      const uint32_t unnamed = value & ~(kRegRootKeyMask | kRegView64Bit);
      if (unnamed != 0) words += " +" + hex32(unnamed);
      break;
    }
  }
  return withWords(value, words);
}

std::string DescribeUninstallLogFlags(uint8_t flags) {
  std::string words;
  appendFlagNames(words, flags, kHeaderFlagNames);
  return withWords(flags, words);
}

std::string EncodeStringList(std::span<const std::string> strings) {
  size_t total = 1;
  for (const std::string& s : strings) total += 5 + s.size();
  std::string out;
  out.reserve(total);
  for (const std::string& s : strings) {
    if (s.size() <= 252) {
      out += static_cast<char>(s.size());
    } else if (s.size() <= 65535) {
      out += '\xFD';
      appendLittleEndian(out, static_cast<uint32_t>(s.size()), 2);
    } else if (s.size() <= 0x7FFFFFFF) {
      out += '\xFE';
      appendLittleEndian(out, static_cast<uint32_t>(s.size()), 4);
    } else {
      throw std::length_error("uninstall log string longer than 2 GiB");
    }
    out += s;
  }
  out += '\xFF';
  return out;
}

std::vector<std::string> DecodeStringList(std::string_view data, size_t maxCount) {
  std::vector<std::string> strings;
  size_t pos = 0;
  std::string s;
  while (strings.size() < maxCount && nextString(data, pos, &s) == Piece::String) strings.push_back(std::move(s));
  return strings;
}

bool IsWellFormedStringList(std::string_view data) {
  size_t pos = 0;
  for (;;) {
    switch (nextString(data, pos, nullptr)) {
      case Piece::String: break;
      case Piece::End: return pos == data.size();
      case Piece::Malformed: return false;
    }
  }
}
