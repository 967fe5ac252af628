// The setup header and the entry records of the setup data, field for field in
// stored order, each with the one field table (record_fields.h) that the
// reader and the writer are both generated from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>

#include "setup/data/record_fields.h"
#include "setup/data/setup_version.h"
#include "setup/foundation/md5.h"
#include "setup/foundation/path_text.h"

inline constexpr char kSetupDataIdentifier[] = "Zelk Setup Setup Data (5.1.2)";
inline constexpr size_t kSetupDataIdentifierSize = 64;  // the text, zero-filled

enum class TSetupProcessorArchitecture : uint8_t { Unknown = 0, X86 = 1, X64 = 2, Itanium = 3 };
using TSetupProcessorArchitectures = TSetFlags<TSetupProcessorArchitecture, 1>;
const char* ProcessorArchitectureName(TSetupProcessorArchitecture architecture);

enum class TSetupUninstallLogMode : uint8_t { Append = 0, NewLog = 1, Overwrite = 2 };
enum class TSetupDirExistsWarning : uint8_t { Auto = 0, No = 1, Yes = 2 };
enum class TSetupPrivileges : uint8_t { None = 0, PowerUser = 1, Admin = 2 };
enum class TSetupShowLanguageDialog : uint8_t { Yes = 0, No = 1, Auto = 2 };
enum class TSetupLanguageDetection : uint8_t { UILanguage = 0, Locale = 1, None = 2 };

// Element numbers of the header's option set; elements 0 and 43 to 47 have
// no name and no effect.
enum class TSetupHeaderOption : uint8_t {
  Uninstallable = 1,
  CreateAppFolder = 2,
  NoDirPage = 3,
  NoGroupPage = 4,
  AllowNoShortcuts = 5,
  RestartAlways = 6,
  PersonalGroupAlways = 7,
  MainWindowVisible = 8,
  MainWindowCaption = 9,
  MainWindowResizable = 10,
  MainWindowMaximized = 11,
  WarnIfDirMissing = 12,
  PasswordRequired = 13,
  RootDirAllowed = 14,
  NoFinishedPage = 15,
  AssociationsChanged = 16,
  UninstallRegKey = 17,
  ReusePrevDir = 18,
  GradientHorizontal = 19,
  ReusePrevGroup = 20,
  UpdateLogAppName = 21,
  ReusePrevSetupType = 22,
  NoReadyMemo = 23,
  ComponentsListAlwaysShown = 24,
  FlatComponentsList = 25,
  ComponentSizesShown = 26,
  ReusePrevTasks = 27,
  NoReadyPage = 28,
  DirAlwaysOnReadyPage = 29,
  GroupAlwaysOnReadyPage = 30,
  UncPathAllowed = 31,
  UserInfoPageShown = 32,
  ReusePrevUserInfo = 33,
  UninstallRestart = 34,
  RestartIfRunNeeds = 35,
  TaskTreeLines = 36,
  CancelDuringInstall = 37,
  StretchWizardImages = 38,
  AppendDirNameOnBrowse = 39,
  AppendGroupNameOnBrowse = 40,
  EncryptionUsed = 41,
  EnvironmentChanged = 42,
};
using TSetupHeaderOptions = TSetFlags<TSetupHeaderOption, 6>;

struct TSetupHeader {
  std::string AppName;
  std::string AppVersionedName;
  std::string AppId;
  std::string AppLegalNotice;
  std::string AppPublisher;
  std::string AppPublisherURL;
  std::string AppSupportURL;
  std::string AppUpdatesURL;
  std::string AppVersion;
  std::string DefaultDirName;
  std::string DefaultGroupName;
  std::string UnusedString11;  // stored, never read by the installer
  std::string LicenseText;
  std::string InfoBeforeText;
  std::string InfoAfterText;
  std::string UninstallFilesDir;
  std::string UninstallDisplayName;
  std::string UninstallDisplayIcon;
  std::string AppMutex;
  std::string DefaultUserInfoName;
  std::string DefaultUserInfoOrg;
  std::string UnusedString21;  // stored, passed to no feature
  std::string CompiledCodeText;
  std::string AppReadmeFile;
  std::string AppContact;
  std::string AppComments;
  std::string AppModifyPath;

  TLeadBytes LeadBytes{};  // the double-byte lead bytes of the code page the setup was built for
  uint32_t LanguageEntryCount = 0;
  uint32_t CustomMessageEntryCount = 0;
  uint32_t PermissionEntryCount = 0;
  uint32_t TypeEntryCount = 0;
  uint32_t ComponentEntryCount = 0;
  uint32_t TaskEntryCount = 0;
  uint32_t DirEntryCount = 0;
  uint32_t FileEntryCount = 0;
  uint32_t FileLocationEntryCount = 0;
  uint32_t ShortcutEntryCount = 0;
  uint32_t IniEntryCount = 0;
  uint32_t RegistryEntryCount = 0;
  uint32_t InstallDeleteEntryCount = 0;
  uint32_t UninstallDeleteEntryCount = 0;
  uint32_t RunEntryCount = 0;
  uint32_t UninstallRunEntryCount = 0;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  uint32_t BackColor = 0;
  uint32_t BackColor2 = 0;
  uint32_t WizardImageBackColor = 0;
  TMD5Digest PasswordHash{};
  std::array<uint8_t, 8> PasswordSalt{};
  int64_t ExtraDiskSpaceRequired = 0;
  int32_t SlicesPerDisk = 1;
  TSetupUninstallLogMode UninstallLogMode = TSetupUninstallLogMode::Append;
  TSetupDirExistsWarning DirExistsWarning = TSetupDirExistsWarning::Auto;
  TSetupPrivileges PrivilegesRequired = TSetupPrivileges::None;
  TSetupShowLanguageDialog ShowLanguageDialog = TSetupShowLanguageDialog::Yes;
  TSetupLanguageDetection LanguageDetectionMethod = TSetupLanguageDetection::UILanguage;
  uint8_t CompressMethod = 0;  // kCompressStored .. kCompressLzma (compress.h)
  TSetupProcessorArchitectures ArchitecturesAllowed;  // empty: any
  TSetupProcessorArchitectures ArchitecturesInstallIn64BitMode;
  TSetupHeaderOptions Options;

  bool operator==(const TSetupHeader&) const = default;
};

struct TSetupLanguageEntry {
  std::string Name;
  std::u16string LanguageName;  // UTF-16LE inside the stored byte string
  std::string DialogFontName;
  std::string TitleFontName;
  std::string WelcomeFontName;
  std::string NoticeFontName;
  std::string Data;  // the language's compiled messages block
  std::string LicenseText;
  std::string InfoBeforeText;
  std::string InfoAfterText;
  uint32_t LanguageID = 0;
  uint32_t LanguageCodePage = 0;  // 0: any
  int32_t DialogFontSize = 0;
  int32_t TitleFontSize = 0;
  int32_t WelcomeFontSize = 0;
  int32_t NoticeFontSize = 0;
  bool operator==(const TSetupLanguageEntry&) const = default;
};

struct TSetupCustomMessageEntry {
  std::string Name;
  std::string Value;
  int32_t LanguageIndex = -1;  // -1: every language
  bool operator==(const TSetupCustomMessageEntry&) const = default;
};

// Permissions holds records of kPermissionRecordSize bytes for the access
// control routines.
inline constexpr size_t kPermissionRecordSize = 20;
struct TSetupPermissionEntry {
  std::string Permissions;
  bool operator==(const TSetupPermissionEntry&) const = default;
};

enum class TSetupTypeOption : uint8_t { CustomSetupType = 0 };
enum class TSetupTypeKind : uint8_t { User = 0, Full = 1, Compact = 2, Custom = 3 };
struct TSetupTypeEntry {
  std::string Name;
  std::string Description;
  std::string Languages;
  std::string Check;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  TSetFlags<TSetupTypeOption, 1> Options;
  TSetupTypeKind Kind = TSetupTypeKind::User;
  int64_t Size = 0;
  bool operator==(const TSetupTypeEntry&) const = default;
};

// Exclusive and DontInheritCheck are wizard presentation.
enum class TSetupComponentOption : uint8_t {
  Fixed = 0,
  Restart = 1,
  NoUninstallWarning = 2,
  Exclusive = 3,
  DontInheritCheck = 4,
};
struct TSetupComponentEntry {
  std::string Name;
  std::string Description;
  std::string Types;
  std::string Languages;
  std::string Check;
  int64_t ExtraDiskSpaceRequired = 0;
  int32_t Level = 0;
  uint8_t Used = 0;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  TSetFlags<TSetupComponentOption, 1> Options;
  int64_t Size = 0;
  bool operator==(const TSetupComponentEntry&) const = default;
};

// All but Restart are wizard presentation.
enum class TSetupTaskOption : uint8_t {
  Exclusive = 0,
  Unchecked = 1,
  Restart = 2,
  CheckedOnce = 3,
  DontInheritCheck = 4,
};
struct TSetupTaskEntry {
  std::string Name;
  std::string Description;
  std::string GroupDescription;
  std::string Components;
  std::string Languages;
  std::string Check;
  int32_t Level = 0;
  uint8_t Used = 0;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  TSetFlags<TSetupTaskOption, 1> Options;
  bool operator==(const TSetupTaskEntry&) const = default;
};

enum class TSetupDirOption : uint8_t { UninsNeverUninstall = 0, DeleteAfterInstall = 1, UninsAlwaysUninstall = 2 };
struct TSetupDirEntry {
  std::string DirName;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  uint32_t Attribs = 0;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  int16_t PermissionsEntry = -1;
  TSetFlags<TSetupDirOption, 1> Options;
  bool operator==(const TSetupDirEntry&) const = default;
};

// Bits 8 and 28 to 31 have no name and no effect.
enum class TSetupFileOption : uint8_t {
  ConfirmOverwrite = 0,
  UninsNeverUninstall = 1,
  RestartReplace = 2,
  DeleteAfterInstall = 3,
  RegisterServer = 4,
  RegisterTypeLib = 5,
  SharedFile = 6,
  CompareTimeStamp = 7,
  SkipIfSourceMissing = 9,
  OverwriteReadOnly = 10,
  SameVersionReplace = 11,
  CustomDestName = 12,
  OnlyIfDestExists = 13,
  NoRegError = 14,
  UninsRestartDelete = 15,
  OnlyIfDestMissing = 16,
  IgnoreVersion = 17,
  PromptIfOlder = 18,
  NeverInstall = 19,
  UninsRemoveReadOnly = 20,
  RecurseSubdirs = 21,
  SameVersionCompareContents = 22,
  NoVerify = 23,
  UninsNoSharedFilePrompt = 24,
  CreateAllSubdirs = 25,
  Force32Bit = 26,
  Force64Bit = 27,
};
enum class TSetupFileType : uint8_t { UserFile = 0, UninstExe = 1 };
struct TSetupFileEntry {
  std::string SourceFilename;
  std::string DestName;
  std::string FontName;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  int32_t LocationEntry = -1;  // -1: an external file
  uint32_t Attribs = 0;
  int64_t ExternalSize = 0;
  int16_t PermissionsEntry = -1;
  TSetFlags<TSetupFileOption, 4> Options;
  TSetupFileType FileType = TSetupFileType::UserFile;
  bool operator==(const TSetupFileEntry&) const = default;
};

// Bits 1, 3 and 5 have no effect in the installer.
enum class TSetupFileLocationFlag : uint8_t {
  VersionInfoValid = 0,
  TimeStampInUTC = 2,
  CallInstructionOptimized = 4,
  ChunkEncrypted = 6,
  ChunkCompressed = 7,
};
struct TSetupFileLocationEntry {
  uint32_t FirstSlice = 0;
  uint32_t LastSlice = 0;
  uint32_t StartOffset = 0;
  uint64_t ChunkSuboffset = 0;
  uint64_t FileSize = 0;
  uint64_t ChunkCompressedSize = 0;
  TMD5Digest MD5{};
  uint64_t TimeStamp = 0;  // 100-ns units since 1601
  uint32_t FileVersionMS = 0;
  uint32_t FileVersionLS = 0;
  TSetFlags<TSetupFileLocationFlag, 1> Flags;
  bool operator==(const TSetupFileLocationEntry&) const = default;
};

enum class TSetupShortcutOption : uint8_t {
  UninsNeverUninstall = 0,
  CreateOnlyIfFileExists = 1,
  UseAppPaths = 2,
  FolderShortcut = 3,
};
enum class TSetupCloseOnExit : uint8_t { Default = 0, Yes = 1, No = 2 };
struct TSetupShortcutEntry {
  std::string IconName;
  std::string Filename;
  std::string Parameters;
  std::string WorkingDir;
  std::string IconFilename;
  std::string Comment;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  int32_t IconIndex = 0;
  int32_t ShowCmd = 0;
  TSetupCloseOnExit CloseOnExit = TSetupCloseOnExit::Default;
  uint16_t HotKey = 0;
  TSetFlags<TSetupShortcutOption, 1> Options;
  bool operator==(const TSetupShortcutEntry&) const = default;
};

enum class TSetupIniOption : uint8_t {
  CreateKeyIfMissing = 0,
  UninsDeleteEntry = 1,
  UninsDeleteSection = 2,
  UninsDeleteSectionIfEmpty = 3,
  HasValue = 4,
};
struct TSetupIniEntry {
  std::string Filename;
  std::string Section;
  std::string Entry;
  std::string Value;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  TSetFlags<TSetupIniOption, 1> Options;
  bool operator==(const TSetupIniEntry&) const = default;
};

enum class TSetupRegistryOption : uint8_t {
  CreateValueIfMissing = 0,
  UninsDeleteValue = 1,
  UninsClearValue = 2,
  UninsDeleteKey = 3,
  UninsDeleteKeyIfEmpty = 4,
  PreserveStringType = 5,
  DeleteKey = 6,
  DeleteValue = 7,
  NoError = 8,
  DontCreateKey = 9,
  Force32Bit = 10,
  Force64Bit = 11,
};
enum class TSetupRegistryValueType : uint8_t {
  None = 0,
  String = 1,
  ExpandString = 2,
  DWord = 3,
  Binary = 4,
  MultiString = 5,
};
struct TSetupRegistryEntry {
  std::string Subkey;
  std::string ValueName;
  std::string ValueData;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  uint32_t RootKey = 0;  // a predefined key handle value, e.g. 0x80000002
  int16_t PermissionsEntry = -1;
  TSetupRegistryValueType ValueType = TSetupRegistryValueType::None;
  TSetFlags<TSetupRegistryOption, 2> Options;
  bool operator==(const TSetupRegistryEntry&) const = default;
};

// Both the install-time and the uninstall-time deletions.
enum class TSetupDeleteKind : uint8_t { Files = 0, FilesAndOrSubdirs = 1, DirIfEmpty = 2 };
struct TSetupDeleteEntry {
  std::string Name;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  TSetupDeleteKind DeleteKind = TSetupDeleteKind::Files;
  bool operator==(const TSetupDeleteEntry&) const = default;
};

// Both the post-install and the uninstall run entries.
enum class TSetupRunOption : uint8_t {
  ShellExec = 0,
  SkipIfMissing = 1,
  PostInstall = 2,
  Unchecked = 3,
  SkipIfSilent = 4,
  SkipIfNotSilent = 5,
  HideWizard = 6,
};
enum class TSetupRunWait : uint8_t { UntilTerminated = 0, NoWait = 1, UntilIdle = 2 };
struct TSetupRunEntry {
  std::string Filename;
  std::string Parameters;
  std::string WorkingDir;
  std::string RunOnceId;
  std::string StatusMsg;
  std::string Description;
  std::string Components;
  std::string Tasks;
  std::string Languages;
  std::string Check;
  std::string AfterInstall;
  std::string BeforeInstall;
  TSetupVersionData MinVersion;
  TSetupVersionData OnlyBelowVersion;
  int32_t ShowCmd = 0;
  TSetupRunWait Wait = TSetupRunWait::UntilTerminated;
  TSetFlags<TSetupRunOption, 1> Options;
  bool operator==(const TSetupRunEntry&) const = default;
};

// ---- The field tables. Offsets are those of the in-memory record, strings
// first; on disk the fixed part follows the strings directly.

template <>
struct TRecordLayout<TSetupHeader> {
  using R = TSetupHeader;
  static constexpr const char* kName = "setup header";
  static constexpr uint32_t kSize = 286;
  static constexpr uint32_t kStringCount = 27;
  static constexpr auto kFields = std::make_tuple(
      Field("AppName", &R::AppName, 0), Field("AppVersionedName", &R::AppVersionedName, 4),
      Field("AppId", &R::AppId, 8), Field("AppLegalNotice", &R::AppLegalNotice, 12),
      Field("AppPublisher", &R::AppPublisher, 16), Field("AppPublisherURL", &R::AppPublisherURL, 20),
      Field("AppSupportURL", &R::AppSupportURL, 24), Field("AppUpdatesURL", &R::AppUpdatesURL, 28),
      Field("AppVersion", &R::AppVersion, 32), Field("DefaultDirName", &R::DefaultDirName, 36),
      Field("DefaultGroupName", &R::DefaultGroupName, 40), Field("UnusedString11", &R::UnusedString11, 44),
      Field("LicenseText", &R::LicenseText, 48), Field("InfoBeforeText", &R::InfoBeforeText, 52),
      Field("InfoAfterText", &R::InfoAfterText, 56), Field("UninstallFilesDir", &R::UninstallFilesDir, 60),
      Field("UninstallDisplayName", &R::UninstallDisplayName, 64),
      Field("UninstallDisplayIcon", &R::UninstallDisplayIcon, 68), Field("AppMutex", &R::AppMutex, 72),
      Field("DefaultUserInfoName", &R::DefaultUserInfoName, 76),
      Field("DefaultUserInfoOrg", &R::DefaultUserInfoOrg, 80), Field("UnusedString21", &R::UnusedString21, 84),
      Field("CompiledCodeText", &R::CompiledCodeText, 88), Field("AppReadmeFile", &R::AppReadmeFile, 92),
      Field("AppContact", &R::AppContact, 96), Field("AppComments", &R::AppComments, 100),
      Field("AppModifyPath", &R::AppModifyPath, 104),
      Field("LeadBytes", &R::LeadBytes, 108),
      Field("LanguageEntryCount", &R::LanguageEntryCount, 140),
      Field("CustomMessageEntryCount", &R::CustomMessageEntryCount, 144),
      Field("PermissionEntryCount", &R::PermissionEntryCount, 148),
      Field("TypeEntryCount", &R::TypeEntryCount, 152), Field("ComponentEntryCount", &R::ComponentEntryCount, 156),
      Field("TaskEntryCount", &R::TaskEntryCount, 160), Field("DirEntryCount", &R::DirEntryCount, 164),
      Field("FileEntryCount", &R::FileEntryCount, 168),
      Field("FileLocationEntryCount", &R::FileLocationEntryCount, 172),
      Field("ShortcutEntryCount", &R::ShortcutEntryCount, 176), Field("IniEntryCount", &R::IniEntryCount, 180),
      Field("RegistryEntryCount", &R::RegistryEntryCount, 184),
      Field("InstallDeleteEntryCount", &R::InstallDeleteEntryCount, 188),
      Field("UninstallDeleteEntryCount", &R::UninstallDeleteEntryCount, 192),
      Field("RunEntryCount", &R::RunEntryCount, 196),
      Field("UninstallRunEntryCount", &R::UninstallRunEntryCount, 200),
      Field("MinVersion", &R::MinVersion, 204), Field("OnlyBelowVersion", &R::OnlyBelowVersion, 214),
      Field("BackColor", &R::BackColor, 224), Field("BackColor2", &R::BackColor2, 228),
      Field("WizardImageBackColor", &R::WizardImageBackColor, 232), Field("PasswordHash", &R::PasswordHash, 236),
      Field("PasswordSalt", &R::PasswordSalt, 252),
      Field("ExtraDiskSpaceRequired", &R::ExtraDiskSpaceRequired, 260),
      Field("SlicesPerDisk", &R::SlicesPerDisk, 268), Field("UninstallLogMode", &R::UninstallLogMode, 272),
      Field("DirExistsWarning", &R::DirExistsWarning, 273),
      Field("PrivilegesRequired", &R::PrivilegesRequired, 274),
      Field("ShowLanguageDialog", &R::ShowLanguageDialog, 275),
      Field("LanguageDetectionMethod", &R::LanguageDetectionMethod, 276),
      Field("CompressMethod", &R::CompressMethod, 277),
      Field("ArchitecturesAllowed", &R::ArchitecturesAllowed, 278),
      Field("ArchitecturesInstallIn64BitMode", &R::ArchitecturesInstallIn64BitMode, 279),
      Field("Options", &R::Options, 280));
};

template <>
struct TRecordLayout<TSetupLanguageEntry> {
  using R = TSetupLanguageEntry;
  static constexpr const char* kName = "language";
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kStringCount = 10;
  static constexpr auto kFields = std::make_tuple(
      Field("Name", &R::Name, 0), Field("LanguageName", &R::LanguageName, 4),
      Field("DialogFontName", &R::DialogFontName, 8), Field("TitleFontName", &R::TitleFontName, 12),
      Field("WelcomeFontName", &R::WelcomeFontName, 16), Field("NoticeFontName", &R::NoticeFontName, 20),
      Field("Data", &R::Data, 24), Field("LicenseText", &R::LicenseText, 28),
      Field("InfoBeforeText", &R::InfoBeforeText, 32), Field("InfoAfterText", &R::InfoAfterText, 36),
      Field("LanguageID", &R::LanguageID, 40), Field("LanguageCodePage", &R::LanguageCodePage, 44),
      Field("DialogFontSize", &R::DialogFontSize, 48), Field("TitleFontSize", &R::TitleFontSize, 52),
      Field("WelcomeFontSize", &R::WelcomeFontSize, 56), Field("NoticeFontSize", &R::NoticeFontSize, 60));
};

template <>
struct TRecordLayout<TSetupCustomMessageEntry> {
  using R = TSetupCustomMessageEntry;
  static constexpr const char* kName = "custom message";
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kStringCount = 2;
  static constexpr auto kFields = std::make_tuple(Field("Name", &R::Name, 0), Field("Value", &R::Value, 4),
                                                  Field("LanguageIndex", &R::LanguageIndex, 8));
};

template <>
struct TRecordLayout<TSetupPermissionEntry> {
  using R = TSetupPermissionEntry;
  static constexpr const char* kName = "permission set";
  static constexpr uint32_t kSize = 4;
  static constexpr uint32_t kStringCount = 1;
  static constexpr auto kFields = std::make_tuple(Field("Permissions", &R::Permissions, 0));
};

template <>
struct TRecordLayout<TSetupTypeEntry> {
  using R = TSetupTypeEntry;
  static constexpr const char* kName = "setup type";
  static constexpr uint32_t kSize = 46;
  static constexpr uint32_t kStringCount = 4;
  static constexpr auto kFields = std::make_tuple(
      Field("Name", &R::Name, 0), Field("Description", &R::Description, 4), Field("Languages", &R::Languages, 8),
      Field("Check", &R::Check, 12), Field("MinVersion", &R::MinVersion, 16),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 26), Field("Options", &R::Options, 36),
      Field("Kind", &R::Kind, 37), Field("Size", &R::Size, 38));
};

template <>
struct TRecordLayout<TSetupComponentEntry> {
  using R = TSetupComponentEntry;
  static constexpr const char* kName = "component";
  static constexpr uint32_t kSize = 62;
  static constexpr uint32_t kStringCount = 5;
  static constexpr auto kFields = std::make_tuple(
      Field("Name", &R::Name, 0), Field("Description", &R::Description, 4), Field("Types", &R::Types, 8),
      Field("Languages", &R::Languages, 12), Field("Check", &R::Check, 16),
      Field("ExtraDiskSpaceRequired", &R::ExtraDiskSpaceRequired, 20), Field("Level", &R::Level, 28),
      Field("Used", &R::Used, 32), Field("MinVersion", &R::MinVersion, 33),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 43), Field("Options", &R::Options, 53),
      Field("Size", &R::Size, 54));
};

template <>
struct TRecordLayout<TSetupTaskEntry> {
  using R = TSetupTaskEntry;
  static constexpr const char* kName = "task";
  static constexpr uint32_t kSize = 50;
  static constexpr uint32_t kStringCount = 6;
  static constexpr auto kFields = std::make_tuple(
      Field("Name", &R::Name, 0), Field("Description", &R::Description, 4),
      Field("GroupDescription", &R::GroupDescription, 8), Field("Components", &R::Components, 12),
      Field("Languages", &R::Languages, 16), Field("Check", &R::Check, 20), Field("Level", &R::Level, 24),
      Field("Used", &R::Used, 28), Field("MinVersion", &R::MinVersion, 29),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 39), Field("Options", &R::Options, 49));
};

template <>
struct TRecordLayout<TSetupDirEntry> {
  using R = TSetupDirEntry;
  static constexpr const char* kName = "directory";
  static constexpr uint32_t kSize = 55;
  static constexpr uint32_t kStringCount = 7;
  static constexpr auto kFields = std::make_tuple(
      Field("DirName", &R::DirName, 0), Field("Components", &R::Components, 4), Field("Tasks", &R::Tasks, 8),
      Field("Languages", &R::Languages, 12), Field("Check", &R::Check, 16),
      Field("AfterInstall", &R::AfterInstall, 20), Field("BeforeInstall", &R::BeforeInstall, 24),
      Field("Attribs", &R::Attribs, 28), Field("MinVersion", &R::MinVersion, 32),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 42), Field("PermissionsEntry", &R::PermissionsEntry, 52),
      Field("Options", &R::Options, 54));
};

template <>
struct TRecordLayout<TSetupFileEntry> {
  using R = TSetupFileEntry;
  static constexpr const char* kName = "file";
  static constexpr uint32_t kSize = 79;
  static constexpr uint32_t kStringCount = 9;
  static constexpr auto kFields = std::make_tuple(
      Field("SourceFilename", &R::SourceFilename, 0), Field("DestName", &R::DestName, 4),
      Field("FontName", &R::FontName, 8), Field("Components", &R::Components, 12), Field("Tasks", &R::Tasks, 16),
      Field("Languages", &R::Languages, 20), Field("Check", &R::Check, 24),
      Field("AfterInstall", &R::AfterInstall, 28), Field("BeforeInstall", &R::BeforeInstall, 32),
      Field("MinVersion", &R::MinVersion, 36), Field("OnlyBelowVersion", &R::OnlyBelowVersion, 46),
      Field("LocationEntry", &R::LocationEntry, 56), Field("Attribs", &R::Attribs, 60),
      Field("ExternalSize", &R::ExternalSize, 64), Field("PermissionsEntry", &R::PermissionsEntry, 72),
      Field("Options", &R::Options, 74), Field("FileType", &R::FileType, 78));
};

template <>
struct TRecordLayout<TSetupFileLocationEntry> {
  using R = TSetupFileLocationEntry;
  static constexpr const char* kName = "file location";
  static constexpr uint32_t kSize = 69;
  static constexpr uint32_t kStringCount = 0;
  static constexpr auto kFields = std::make_tuple(
      Field("FirstSlice", &R::FirstSlice, 0), Field("LastSlice", &R::LastSlice, 4),
      Field("StartOffset", &R::StartOffset, 8), Field("ChunkSuboffset", &R::ChunkSuboffset, 12),
      Field("FileSize", &R::FileSize, 20), Field("ChunkCompressedSize", &R::ChunkCompressedSize, 28),
      Field("MD5", &R::MD5, 36), Field("TimeStamp", &R::TimeStamp, 52), Field("FileVersionMS", &R::FileVersionMS, 60),
      Field("FileVersionLS", &R::FileVersionLS, 64), Field("Flags", &R::Flags, 68));
};

template <>
struct TRecordLayout<TSetupShortcutEntry> {
  using R = TSetupShortcutEntry;
  static constexpr const char* kName = "shortcut";
  static constexpr uint32_t kSize = 80;
  static constexpr uint32_t kStringCount = 12;
  static constexpr auto kFields = std::make_tuple(
      Field("IconName", &R::IconName, 0), Field("Filename", &R::Filename, 4), Field("Parameters", &R::Parameters, 8),
      Field("WorkingDir", &R::WorkingDir, 12), Field("IconFilename", &R::IconFilename, 16),
      Field("Comment", &R::Comment, 20), Field("Components", &R::Components, 24), Field("Tasks", &R::Tasks, 28),
      Field("Languages", &R::Languages, 32), Field("Check", &R::Check, 36),
      Field("AfterInstall", &R::AfterInstall, 40), Field("BeforeInstall", &R::BeforeInstall, 44),
      Field("MinVersion", &R::MinVersion, 48), Field("OnlyBelowVersion", &R::OnlyBelowVersion, 58),
      Field("IconIndex", &R::IconIndex, 68), Field("ShowCmd", &R::ShowCmd, 72),
      Field("CloseOnExit", &R::CloseOnExit, 76), Field("HotKey", &R::HotKey, 77), Field("Options", &R::Options, 79));
};

template <>
struct TRecordLayout<TSetupIniEntry> {
  using R = TSetupIniEntry;
  static constexpr const char* kName = "INI entry";
  static constexpr uint32_t kSize = 61;
  static constexpr uint32_t kStringCount = 10;
  static constexpr auto kFields = std::make_tuple(
      Field("Filename", &R::Filename, 0), Field("Section", &R::Section, 4), Field("Entry", &R::Entry, 8),
      Field("Value", &R::Value, 12), Field("Components", &R::Components, 16), Field("Tasks", &R::Tasks, 20),
      Field("Languages", &R::Languages, 24), Field("Check", &R::Check, 28),
      Field("AfterInstall", &R::AfterInstall, 32), Field("BeforeInstall", &R::BeforeInstall, 36),
      Field("MinVersion", &R::MinVersion, 40), Field("OnlyBelowVersion", &R::OnlyBelowVersion, 50),
      Field("Options", &R::Options, 60));
};

template <>
struct TRecordLayout<TSetupRegistryEntry> {
  using R = TSetupRegistryEntry;
  static constexpr const char* kName = "registry entry";
  static constexpr uint32_t kSize = 65;
  static constexpr uint32_t kStringCount = 9;
  static constexpr auto kFields = std::make_tuple(
      Field("Subkey", &R::Subkey, 0), Field("ValueName", &R::ValueName, 4), Field("ValueData", &R::ValueData, 8),
      Field("Components", &R::Components, 12), Field("Tasks", &R::Tasks, 16), Field("Languages", &R::Languages, 20),
      Field("Check", &R::Check, 24), Field("AfterInstall", &R::AfterInstall, 28),
      Field("BeforeInstall", &R::BeforeInstall, 32), Field("MinVersion", &R::MinVersion, 36),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 46), Field("RootKey", &R::RootKey, 56),
      Field("PermissionsEntry", &R::PermissionsEntry, 60), Field("ValueType", &R::ValueType, 62),
      Field("Options", &R::Options, 63));
};

template <>
struct TRecordLayout<TSetupDeleteEntry> {
  using R = TSetupDeleteEntry;
  static constexpr const char* kName = "deletion";
  static constexpr uint32_t kSize = 49;
  static constexpr uint32_t kStringCount = 7;
  static constexpr auto kFields = std::make_tuple(
      Field("Name", &R::Name, 0), Field("Components", &R::Components, 4), Field("Tasks", &R::Tasks, 8),
      Field("Languages", &R::Languages, 12), Field("Check", &R::Check, 16),
      Field("AfterInstall", &R::AfterInstall, 20), Field("BeforeInstall", &R::BeforeInstall, 24),
      Field("MinVersion", &R::MinVersion, 28), Field("OnlyBelowVersion", &R::OnlyBelowVersion, 38),
      Field("DeleteKind", &R::DeleteKind, 48));
};

template <>
struct TRecordLayout<TSetupRunEntry> {
  using R = TSetupRunEntry;
  static constexpr const char* kName = "run entry";
  static constexpr uint32_t kSize = 74;
  static constexpr uint32_t kStringCount = 12;
  static constexpr auto kFields = std::make_tuple(
      Field("Filename", &R::Filename, 0), Field("Parameters", &R::Parameters, 4),
      Field("WorkingDir", &R::WorkingDir, 8), Field("RunOnceId", &R::RunOnceId, 12),
      Field("StatusMsg", &R::StatusMsg, 16), Field("Description", &R::Description, 20),
      Field("Components", &R::Components, 24), Field("Tasks", &R::Tasks, 28), Field("Languages", &R::Languages, 32),
      Field("Check", &R::Check, 36), Field("AfterInstall", &R::AfterInstall, 40),
      Field("BeforeInstall", &R::BeforeInstall, 44), Field("MinVersion", &R::MinVersion, 48),
      Field("OnlyBelowVersion", &R::OnlyBelowVersion, 58), Field("ShowCmd", &R::ShowCmd, 68),
      Field("Wait", &R::Wait, 72), Field("Options", &R::Options, 73));
};

// A table that does not add up to its record's size and string count does
// not compile.
#define ZELK_CHECK_RECORD_LAYOUT(R)                                                                         \
  static_assert(RecordLayoutIsPacked(TRecordLayout<R>::kFields, TRecordLayout<R>::kSize,                   \
                                     TRecordLayout<R>::kStringCount),                                      \
                "field table of " #R " does not match its stored size")
ZELK_CHECK_RECORD_LAYOUT(TSetupHeader);
ZELK_CHECK_RECORD_LAYOUT(TSetupLanguageEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupCustomMessageEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupPermissionEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupTypeEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupComponentEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupTaskEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupDirEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupFileEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupFileLocationEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupShortcutEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupIniEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupRegistryEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupDeleteEntry);
ZELK_CHECK_RECORD_LAYOUT(TSetupRunEntry);
#undef ZELK_CHECK_RECORD_LAYOUT

// Whether a record kind carries MinVersion and OnlyBelowVersion.
template <class R>
inline constexpr bool kIsVersionedRecord = requires(const R& r) {
  r.MinVersion;
  r.OnlyBelowVersion;
};

// Every record type, for code that handles each kind the same way.
#define ZELK_SETUP_RECORD_TYPES(X) \
  X(TSetupHeader)                  \
  X(TSetupLanguageEntry)           \
  X(TSetupCustomMessageEntry)      \
  X(TSetupPermissionEntry)         \
  X(TSetupTypeEntry)               \
  X(TSetupComponentEntry)          \
  X(TSetupTaskEntry)               \
  X(TSetupDirEntry)                \
  X(TSetupFileEntry)               \
  X(TSetupFileLocationEntry)       \
  X(TSetupShortcutEntry)           \
  X(TSetupIniEntry)                \
  X(TSetupRegistryEntry)           \
  X(TSetupDeleteEntry)             \
  X(TSetupRunEntry)
