// The uninstall log's record types, their strings and the flags they carry in
// ExtraData, as one table that the writer, the reader and the dump share; and
// the string list that a record's data is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum TUninstallRecordType : uint16_t {
  utUserDefined = 1,
  utInstallStarted = 16,
  utInstallEnded = 17,
  utCompiledCode = 32,
  utRunProgram = 128,
  utDeleteTree = 129,
  utDeleteInstalledFile = 130,
  utIgnored = 131,  // has no name of its own; the uninstaller passes it over
  utIniDeleteKey = 132,
  utIniRemoveSection = 133,
  utRegDeleteTree = 134,
  utRegBlankValue = 135,
  utRegDeleteEmptyKey = 136,
  utRegRemoveValue = 137,
  utSharedCountRelease = 138,
  utAssocChanged = 139,
  utAppMutexCheck = 140,
};

// ExtraData of utCompiledCode: the engine version 5.1.6.0, one byte each,
// most significant first. The uninstaller only takes the record of its own
// version.
inline constexpr int32_t kCompiledCodeVersion = 0x05010600;

// Header flags of the data file (one byte).
namespace UninstallLogFlag {
inline constexpr uint8_t InstalledByAdmin = 0x01;
inline constexpr uint8_t SkipBlockCrc = 0x02;  // never set by this engine; honoured when reading
inline constexpr uint8_t CurrentFormat = 0x04;
inline constexpr uint8_t RestartAlways = 0x08;  // the uninstaller restarts the computer
inline constexpr uint8_t EnvironmentChanged = 0x10;
inline constexpr uint8_t InstalledOn64BitWindows = 0x20;
}  // namespace UninstallLogFlag

// The header flags an installation writes. RestartAlways follows the option
// that asks the uninstaller to restart, not the installer's own restart option.
uint8_t UninstallLogFlagsForInstall(bool userIsAdmin, bool on64BitWindows, bool uninstallRestart,
                                    bool environmentChanged);

// ExtraData of utRunProgram.
namespace RunFlag {
inline constexpr int32_t WaitModeMask = 0x03;  // 0 wait until it ends, 1 no wait, 2 until idle
inline constexpr int32_t NoWait = 0x01;
inline constexpr int32_t WaitUntilIdle = 0x02;
inline constexpr int32_t ShellExec = 0x04;
inline constexpr int32_t ShowMinNoActivate = 0x08;
inline constexpr int32_t ShowMaximized = 0x10;
inline constexpr int32_t SkipIfMissing = 0x20;
inline constexpr int32_t ShowHidden = 0x40;
inline constexpr int32_t ShellExecRespectWait = 0x80;
inline constexpr int32_t NoRedirection = 0x100;
}  // namespace RunFlag

// ExtraData of utDeleteTree.
namespace DeleteTreeFlag {
inline constexpr int32_t UninstallOnly = 0x01;  // not in the rollback of a failed installation
inline constexpr int32_t IsFolder = 0x02;
inline constexpr int32_t DeleteFiles = 0x04;
inline constexpr int32_t Recurse = 0x08;
inline constexpr int32_t NotifyShell = 0x10;
inline constexpr int32_t NoRedirection = 0x20;
}  // namespace DeleteTreeFlag

// ExtraData of utDeleteInstalledFile.
namespace InstalledFileFlag {
inline constexpr int32_t ExistedBefore = 0x001;
inline constexpr int32_t KeepInRollback = 0x002;
inline constexpr int32_t Font = 0x004;
inline constexpr int32_t SharedFile = 0x008;
inline constexpr int32_t ComServer = 0x010;
inline constexpr int32_t NotifyShell = 0x020;
inline constexpr int32_t TypeLib = 0x040;
inline constexpr int32_t RestartDelete = 0x080;
inline constexpr int32_t RemoveReadOnly = 0x100;
inline constexpr int32_t NoSharedFilePrompt = 0x200;
inline constexpr int32_t SharedCount64 = 0x400;
inline constexpr int32_t NoRedirection = 0x800;
}  // namespace InstalledFileFlag

inline constexpr int32_t kIniSectionOnlyIfEmpty = 0x01;  // utIniRemoveSection
inline constexpr int32_t kSharedCountView64 = 0x01;      // utSharedCountRelease
// Registry records: the predefined root key and the view bit.
inline constexpr uint32_t kRegRootKeyMask = 0x80FFFFFF;
inline constexpr uint32_t kRegView64Bit = 0x01000000;

// What a record's ExtraData holds, for checks and for showing it.
enum class TUninstallExtraKind : uint8_t {
  Zero,
  UserDefined,  // not written by this installer
  EngineVersion,
  RunFlags,
  DeleteFlags,
  FileFlags,
  IniSectionFlags,
  RegistryRoot,
  SharedCountFlags,
  Ignored,
};

// What one string of a record holds.
enum class TUninstallStringKind : uint8_t {
  Text,        // an ANSI text or path
  SystemTime,  // the 16 raw bytes of a Windows SYSTEMTIME
  LeadBytes,   // the 32-byte lead-byte set of the ANSI code page
  Binary,      // the compiled script
};

struct TUninstallStringField {
  const char* name;
  TUninstallStringKind kind;
};

struct TUninstallRecordKind {
  uint16_t typ;
  const char* name;
  std::span<const TUninstallStringField> strings;
  bool anyStrings;  // any number of strings: utIgnored
  TUninstallExtraKind extra;
};

// Every type of the table, in type order.
std::span<const TUninstallRecordKind> UninstallRecordKinds();
// nullptr for a type the table does not list.
const TUninstallRecordKind* FindUninstallRecordKind(uint16_t typ);

// ExtraData in words: flag names, the root key's name, a version; hexadecimal
// for what the kind does not explain. Never empty.
std::string DescribeExtraData(TUninstallExtraKind kind, int32_t extraData);
std::string DescribeUninstallLogFlags(uint8_t flags);

// String list: each string as its length prefix (0-252 in one byte, 0xFD and
// an unsigned 16-bit length, or 0xFE and a signed 32-bit length) and its
// bytes, then the byte 0xFF.
std::string EncodeStringList(std::span<const std::string> strings);
// The first maxCount strings (all when maxCount is SIZE_MAX); decoding stops
// quietly at the terminator or where the data is not a string list.
std::vector<std::string> DecodeStringList(std::string_view data, size_t maxCount = SIZE_MAX);
// True when the data is exactly a string list: every length within the data
// and the terminator as its last byte.
bool IsWellFormedStringList(std::string_view data);
