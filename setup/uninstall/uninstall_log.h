// The uninstall log: typed records of the changes an installation made, built
// in memory while installing, stored in the application's uninstall data file
// ("unins###.dat") and read back by the uninstaller.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_files.h"
#include "setup/uninstall/uninstall_records.h"

class TFile;

inline constexpr int32_t kUninstallLogVersion = 42;  // the newest format this engine writes and reads
inline constexpr char kUninstallLogIdentifier[] = "Zelk Setup Uninstall Log (b)";
inline constexpr char kUninstallLogIdentifier64[] = "Zelk Setup Uninstall Log (b) 64-bit";
inline constexpr uint32_t kUninstallLogHeaderSize = 448;
inline constexpr uint32_t kUninstallLogBlockSize = 4096;  // data bytes of a full block
inline constexpr uint32_t kUninstallLogNoCrc = 0x11111111;  // a header CRC every reader accepts unchecked

struct TUninstallRecord {
  uint16_t Typ;
  int32_t ExtraData;
  std::string Data;  // the record's string list

  std::vector<std::string> Strings() const { return DecodeStringList(Data); }
};

// The header of a data file, as ReadUninstallLogHeader found it.
struct TUninstallLogHeader {
  bool Uses64BitIdentifier = false;
  std::string AppId;
  std::string AppName;
  int32_t FormatVersion = 0;
  int32_t RecordCount = 0;
  uint32_t EndOffset = 0;
  uint8_t Flags = 0;
  uint32_t Crc = 0;
};

// Reads and checks the header at the start of an open file as ReadLogFile
// does: UninstallDataCorrupted or UninstallDataUnknownFormat with fileName, or
// the file error.
TUninstallLogHeader ReadUninstallLogHeader(TFile& file, const std::string& fileName);

class TUninstallLog {
 public:
  // Oldest first. The reverse run walks it from the back and erases what it
  // has handled.
  using TRecordList = std::list<TUninstallRecord>;

  TUninstallLog() = default;
  virtual ~TUninstallLog() = default;
  TUninstallLog(const TUninstallLog&) = delete;
  TUninstallLog& operator=(const TUninstallLog&) = delete;

  // Called inside an exception handler: reports the exception raised while
  // one record was processed.
  virtual void ReportRecordError() = 0;
  // May a shared file whose use count reached zero be deleted?
  virtual bool ConfirmSharedFileRemoval(const std::string& fileName);
  virtual void ReportProgress(int32_t startCount, int32_t currentCount);

  // Deletes all records and empties AppId, AppName and Flags; FormatVersion,
  // Uses64BitIdentifier and RestartNeeded keep their values.
  void Clear();
  // A type the table lists with a fixed number of strings must get exactly
  // that many (std::invalid_argument otherwise).
  void AppendRecord(uint16_t typ, std::span<const std::string> strings, int32_t extraData);
  void AppendRecord(uint16_t typ, std::initializer_list<std::string> strings, int32_t extraData);
  // Records nothing for a root key outside 0x80000000-0x80FFFFFF (an opened
  // key handle rather than a predefined root).
  void AppendRegRecord(uint16_t typ, TRegView view, uint32_t rootKey, std::initializer_list<std::string> strings);
  // The first maxIndex + 1 strings of the newest record with this type and
  // ExtraData (missing ones empty); false when there is none.
  bool FindNewestRecordStrings(uint16_t typ, int32_t extraData, int maxIndex, std::vector<std::string>& strings) const;
  // The mutex names of every utAppMutexCheck record: split at commas, trimmed
  // of blanks, empty names skipped.
  std::vector<std::string> AppMutexNames() const;
  bool AnyAppMutexRunning(const std::function<bool(const std::string& name)>& mutexExists) const;

  // A new file (created or emptied) or appended to an existing one of the
  // same application; the stored AppName is replaced on append only with
  // updateAppName. The header is written last: an interrupted write leaves an
  // all-zero header (rejected as corrupted) in a new file and the previous
  // header, which still describes the previous records, in an appended one.
  void WriteLogFile(SystemFiles& files, const std::string& fileName, bool append, bool updateAppName);
  // Appends the file's records after reading and checking all of them; on an
  // error nothing of the log changes.
  void ReadLogFile(TFile& file, const std::string& fileName);
  // Whether an existing data file can be appended to: a complete header with
  // a good CRC, this log's identifier and exactly this AppId.
  bool IsLogOfSameApp(SystemFiles& files, const std::string& fileName) const;

  TRecordList& Records() { return records_; }
  const TRecordList& Records() const { return records_; }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  int32_t FormatVersion() const { return formatVersion_; }

  bool Uses64BitIdentifier = false;
  std::string AppId;    // at most 127 characters are stored
  std::string AppName;  // at most 127 characters are stored
  bool RestartNeeded = false;
  uint8_t Flags = 0;  // UninstallLogFlag

 private:
  TRecordList records_;
  int32_t formatVersion_ = 0;
};
