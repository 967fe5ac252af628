// An in-memory system behind every facet of SystemApi: files and folders with
// attributes and contents, open files, registry keys and values in two
// views, INI files, shell folders, shortcuts, fonts, programs started and
// notifications, the environment and the names of user and computer.
// Names compare as Windows compares them (any case, '/' as '\\'). Every call
// is counted; a test can fail the n-th call of one facet or of all, once or
// from then on, with the error code it chooses, and can fail calls on named
// things (a locked file, a key that refuses changes). Every change, start and
// notification is recorded in order in `calls`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/foundation/system_api.h"

enum class FakeFacet { Files, Registry, Ini, Shell, Processes, Clock, Memory };
enum class FaultRepeat { Once, FromThenOn };

class FakeSystemApi {
 public:
  FakeSystemApi();
  ~FakeSystemApi();
  FakeSystemApi(const FakeSystemApi&) = delete;
  FakeSystemApi& operator=(const FakeSystemApi&) = delete;

  const SystemApi& api() const { return *api_; }

  // --- Names as the state keeps them -----------------------------------------
  // '/' as '\\', lower case, no trailing separators past a root ("c:\").
  static std::string Norm(const std::string& path);
  // "80000001:32:software\zelk": root, view and normalised path of a key.
  static std::string RegName(TRegView view, uint32_t root, const std::string& key);
  // An empty file name is the system profile, "win.ini".
  static std::string IniName(const std::string& file);
  struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  // --- State -------------------------------------------------------------------
  struct Node {
    bool isDir = false;
    uint32_t attributes = kFileAttributeArchive;
    std::string contents;
    uint64_t lastWrite = 0;  // 100-ns units since 1601, UTC
    bool operator==(const Node&) const = default;
  };
  struct Value {
    uint32_t type = kRegSz;
    std::string data;  // the stored bytes; REG_SZ with its NUL
    bool operator==(const Value&) const = default;
  };
  struct Key {
    std::map<std::string, Value, CaseLess> values;
    bool operator==(const Key&) const = default;
  };
  using IniSection = std::map<std::string, std::string, CaseLess>;
  using IniFile = std::map<std::string, IniSection, CaseLess>;

  std::map<std::string, Node> nodes;  // by Norm
  std::map<std::string, Key> keys;    // by RegName
  std::map<std::string, IniFile> ini;  // by IniName; each is a file too, which exists and can be deleted
  std::map<std::string, TShortcutSpec> shortcuts;  // by Norm of the link file
  std::set<std::string> fonts;                 // loaded font resources, by Norm of the name given
  std::map<std::string, std::pair<uint32_t, uint32_t>> fileVersions;  // by Norm
  std::map<std::string, uint32_t> exitCodes;  // of programs, by the file as started
  std::vector<std::pair<std::string, std::string>> restartMoves;  // to empty: a deletion; Norm'd
  std::string currentFolder = "C:\\";
  std::string windowsFolder = "C:\\Windows";
  std::string systemFolder = "C:\\Windows\\System32";
  std::string sysWow64Folder;  // empty: 32-bit Windows
  std::map<int, std::string> shellFolders;  // by CSIDL; a missing one has no folder
  std::map<int, int> shellFolderAsks;       // by CSIDL
  std::map<std::string, std::string, CaseLess> environment;
  std::string computerName = "BUILDBOX";
  std::string userName = "alice";
  uint64_t diskFree = uint64_t(1) << 30;
  uint64_t diskTotal = uint64_t(1) << 34;
  LogTime localTime{2026, 1, 2, 3, 4, 5};
  unsigned localMilliseconds = 0;  // of LocalSystemTime, whose weekday follows the date
  uint32_t tickCount = 1000;
  uint32_t tickStep = 0;  // added after every TickCount
  int64_t localMinusUtc = 0;  // the zone's offset in 100-ns units, for file time conversions
  bool restartRequested = false;
  std::vector<std::string> calls;

  // --- Named faults ------------------------------------------------------------
  std::set<std::string> lockedFiles;     // Norm: deleting or opening fails with 32
  std::set<std::string> deniedFiles;     // Norm: deleting or moving it away fails with 5
  std::set<std::string> attributesFail;  // Norm: SetAttributes fails with 5
  std::set<std::string> deniedDirs;      // Norm: RemoveFolder fails with 5
  std::set<std::string> deniedKeys;      // RegName: changing or deleting fails with 5
  std::set<std::string> unopenableKeys;  // RegName: opening fails with 5
  std::set<std::string> missingPrograms;  // as started: starting fails with 2
  // Norm of MS-DOS programs: the shell writes a shortcut to one as a ".pif"
  // file beside the ".lnk" name asked for, with these contents.
  std::set<std::string> dosPrograms;
  std::string pifContents = std::string(0x171, '\0');

  // --- Building the state ----------------------------------------------------
  void addDir(const std::string& dir, uint32_t attributes = kFileAttributeDirectory);
  void addFile(const std::string& file, const std::string& contents = "", uint32_t attributes = kFileAttributeArchive);
  void addKey(TRegView view, uint32_t root, const std::string& key);
  // A REG_SZ value (the NUL is added), or data stored as given.
  void setValue(TRegView view, uint32_t root, const std::string& key, const std::string& name,
                const std::string& text);
  void setRawValue(TRegView view, uint32_t root, const std::string& key, const std::string& name, uint32_t type,
                   const std::string& data);
  // A REG_DWORD count under HKLM's SharedDLLs key; nullopt when there is none.
  void setSharedCount(TRegView view, const std::string& file, int32_t count);
  std::optional<int32_t> sharedCount(TRegView view, const std::string& file) const;
  static std::string SharedDllsKeyName(TRegView view);

  bool exists(const std::string& path) const { return nodes.count(Norm(path)) != 0; }
  bool keyExists(TRegView view, uint32_t root, const std::string& key) const {
    return keys.count(RegName(view, root, key)) != 0;
  }
  // The text of a REG_SZ value; nullopt when the key or the value is missing.
  std::optional<std::string> valueText(TRegView view, uint32_t root, const std::string& key,
                                       const std::string& name) const;

  // --- Counted faults ----------------------------------------------------------
  // The n-th call (1 = the next) of the facet, or of any facet, fails with
  // code; calls that have no failure (closing, notifications, the clock,
  // freeing) are not counted for this. Replaces any earlier fault.
  void FailCall(FakeFacet facet, uint64_t n, uint32_t code, FaultRepeat repeat = FaultRepeat::Once);
  void FailAnyCall(uint64_t n, uint32_t code, FaultRepeat repeat = FaultRepeat::Once);
  void ClearFault();
  // How many failures the fault has made, and the first one's call.
  uint64_t FaultsInjected() const { return faultsInjected_; }
  const std::string& FirstFailedCall() const { return firstFailedCall_; }

  // Every call so far, failable or not.
  uint64_t CallCount(FakeFacet facet) const;
  uint64_t CallCount() const;
  // Allocations not freed yet.
  size_t OutstandingAllocations() const { return allocations_.size(); }
  // Files and keys open now.
  size_t OpenFiles() const;
  size_t OpenKeys() const;

  // --- Comparing states ----------------------------------------------------------
  struct Snapshot {
    std::map<std::string, Node> nodes;
    std::map<std::string, Key> keys;
    std::map<std::string, IniFile> ini;
    std::map<std::string, TShortcutSpec> shortcuts;
    std::set<std::string> fonts;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const { return Snapshot{nodes, keys, ini, shortcuts, fonts}; }
  std::string describe() const;

  // The recorded calls that begin with a prefix, in order.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;

 private:
  class Files;
  class Registry;
  class IniFiles;
  class Shell;
  class Processes;
  class Clock;
  class Memory;
  struct Fault {
    bool active = false;
    bool anyFacet = false;
    FakeFacet facet = FakeFacet::Files;
    uint64_t n = 0;
    uint32_t code = 0;
    FaultRepeat repeat = FaultRepeat::Once;
    uint64_t seen = 0;
  };

  // Counts a call; the error code it is to fail with, or 0.
  uint32_t enter(FakeFacet facet, const char* name);
  void count(FakeFacet facet);

  std::unique_ptr<Files> files_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<IniFiles> ini_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Processes> processes_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<SystemApi> api_;

  Fault fault_;
  uint64_t faultsInjected_ = 0;
  std::string firstFailedCall_;
  uint64_t callCounts_[7] = {};
  std::map<void*, size_t> allocations_;
  uint32_t lastError_ = 0;  // shared by the facets, as the thread's last error is
};
