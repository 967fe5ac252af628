// The in-memory system: one class per facet over the shared state, each call
// counted and given the chance to fail before it touches anything.
#include "tests/common/fake_system_api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "setup/foundation/path_text.h"

namespace {

// Indexed by the numeric value of FakeFacet in enter, so the order here must follow the enum.
const char* const kFacetNames[] = {"files", "registry", "ini", "shell", "processes", "clock", "memory"};

// Sakamoto's rule: 0 = Sunday, as SYSTEMTIME counts.
unsigned DayOfWeek(unsigned year, unsigned month, unsigned day) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a
  // Friday. The % 12 keeps the index inside the table even for a month of 0.
  static const unsigned offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
}

// Handles given out by Registry count up from 1, far below this range, so a key's number alone
// tells a root from an opened key.
bool isRootKey(RegKey key) { return key >= 0x80000000u && key <= 0x80FFFFFFu; }

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The names directly inside a folder (or key) of a flat map of full names.
template <typename Map>
std::vector<std::string> childrenOf(const Map& map, const std::string& parent) {
  // Walks the sorted map from the first name with the prefix until the prefix ends, so it needs
  // the map's order to keep such names together. For the parent "c:\app", both "c:\app\sub" and
  // "c:\app\sub\x.txt" yield "c:\app\sub", and the set keeps it once. A child is thus found even
  // when only something below it is in the map.
  std::set<std::string> found;
  // "c:\" and "80000002:32:" already end in their separator; another backslash would make a prefix
  // that matches nothing.
  const bool isRoot = !parent.empty() && (parent.back() == '\\' || parent.back() == ':');
  const std::string prefix = isRoot ? parent : parent + "\\";
  for (auto it = map.lower_bound(prefix); it != map.end() && startsWith(it->first, prefix); ++it) {
    // The size test leaves out a root, whose own name equals the prefix. When no further backslash
    // follows, find gives npos and substr takes the whole name.
    if (it->first.size() > prefix.size()) found.insert(it->first.substr(0, it->first.find('\\', prefix.size())));
  }
  return {found.begin(), found.end()};
}

// Compares case as it stands, so mask and name must both be normalised first.
bool matches(const char* mask, const char* name) {
  if (*mask == '\0') return *name == '\0';
  if (*mask == '*') {
    // The star tries every tail of the name, the empty one included. "*.txt" against "a.txt" fails
    // on the tail "a.txt" and succeeds on ".txt".
    for (const char* rest = name;; ++rest) {
      if (matches(mask + 1, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  return (*mask == '?' || *mask == *name) && matches(mask + 1, name + 1);
}

// The fake's names are ASCII.
constexpr TLeadBytes kAscii{};

std::string folderPart(const std::string& normalised) { return PathExtractDir(normalised, kAscii); }
std::string namePart(const std::string& normalised) { return PathExtractName(normalised, kAscii); }

const char* waitText(TWaitMode wait) {
  return wait == TWaitMode::NoWait ? "nowait" : wait == TWaitMode::UntilIdle ? "idle" : "end";
}

}  // namespace

// --- Files -------------------------------------------------------------------------

class FakeSystemApi::Files final : public SystemFiles {
 public:
  explicit Files(FakeSystemApi& s) : s_(s) {}

  // Reading the error is neither counted nor made to fail. The code lives in the FakeSystemApi and
  // is shared with the INI, shell and process facets; a successful call leaves the earlier code in
  // place.
  uint32_t LastError() override { return s_.lastError_; }

  uint32_t GetAttributes(bool, const std::string& name) override {
    // A result of 0 from enter means go on; anything else is the injected error code. The comma
    // stores it as the last error and then returns the value that marks failure for this return
    // type.
    if (uint32_t e = s_.enter(FakeFacet::Files, "GetAttributes")) return fail(e), kInvalidFileAttributes;
    const auto it = s_.nodes.find(Norm(name));
    // A file written through the INI facet has no node, yet it has to look present to whoever asks
    // for its attributes.
    if (it == s_.nodes.end() && s_.ini.count(IniName(Norm(name))) != 0) return kFileAttributeArchive;
    if (it == s_.nodes.end()) return fail(missing(Norm(name))), kInvalidFileAttributes;
    return it->second.attributes;
  }
  bool SetAttributes(bool, const std::string& name, uint32_t attributes) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "SetAttributes")) return fail(e);
    const std::string n = Norm(name);
    const auto it = s_.nodes.find(n);
    if (it == s_.nodes.end()) return fail(missing(n));
    // Tested after existence, so a name in attributesFail without a node still reports as missing.
    if (s_.attributesFail.count(n) != 0) return fail(kErrorAccessDenied);
    // The directory bit follows the node, not the caller: setting 0 on a folder still leaves
    // kFileAttributeDirectory.
    it->second.attributes = attributes | (it->second.isDir ? kFileAttributeDirectory : 0);
    s_.calls.push_back("attrib " + n);
    return true;
  }
  bool CreateFolder(bool, const std::string& dir) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "CreateFolder")) return fail(e);
    const std::string n = Norm(dir);
    // A file of that name blocks the folder as much as a folder does.
    if (s_.nodes.count(n) != 0) return fail(kErrorAlreadyExists);
    // One level is made per call, so a caller building a deep path has to start at the outermost
    // folder.
    if (!parentIsFolder(n)) return fail(kErrorPathNotFound);
    s_.nodes[n] = Node{true, kFileAttributeDirectory, {}};
    s_.calls.push_back("mkdir " + n);
    return true;
  }
  bool RemoveFolder(bool, const std::string& dir) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "RemoveFolder")) return fail(e);
    const std::string n = Norm(dir);
    const auto it = s_.nodes.find(n);
    if (it == s_.nodes.end()) return fail(missing(n));
    if (!it->second.isDir) return fail(kErrorDirectory);
    // Denial is looked at before the contents, so a denied folder reports access denied even when
    // it is not empty.
    if (s_.deniedDirs.count(n) != 0 || (it->second.attributes & kFileAttributeReadOnly) != 0) {
      return fail(kErrorAccessDenied);
    }
    if (!childrenOf(s_.nodes, n).empty()) return fail(kErrorDirNotEmpty);
    s_.nodes.erase(it);
    s_.calls.push_back("rmdir " + n);
    return true;
  }
  bool Copy(bool, const std::string& existingFile, const std::string& newFile, bool failIfExists) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Copy")) return fail(e);
    const std::string from = Norm(existingFile);
    const std::string to = Norm(newFile);
    const auto source = s_.nodes.find(from);
    if (source == s_.nodes.end()) return fail(missing(from));
    if (source->second.isDir) return fail(kErrorAccessDenied);
    // The target's folder is checked before the target itself, so a missing folder gives path not
    // found and not a complaint about the file.
    if (!parentIsFolder(to)) return fail(kErrorPathNotFound);
    const auto target = s_.nodes.find(to);
    if (target != s_.nodes.end()) {
      if (failIfExists) return fail(kErrorFileExists);
      if (target->second.isDir || (target->second.attributes & kFileAttributeReadOnly) != 0) {
        return fail(kErrorAccessDenied);
      }
      if (isOpen(to)) return fail(kErrorSharingViolation);
    }
    // The whole node is taken over, so attributes and last write time travel with the contents,
    // and a read-only source makes a read-only copy.
    s_.nodes[to] = source->second;
    s_.calls.push_back("copy " + from + "," + to);
    return true;
  }
  bool Move(bool, const std::string& existingFile, const std::string& newFile) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Move")) return fail(e);
    return move(Norm(existingFile), Norm(newFile), false);
  }
  bool MoveWithFlags(bool, const std::string& existingFile, const std::string* newFile, uint32_t flags) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "MoveWithFlags")) return fail(e);
    const std::string from = Norm(existingFile);
    const std::string to = newFile != nullptr ? Norm(*newFile) : std::string();
    // Nothing is moved or even looked up now; the pair only joins restartMoves. An empty second
    // name there stands for a delete, as with a null newFile, and the call is then recorded as
    // "restart-delete".
    if ((flags & kMoveFileDelayUntilReboot) != 0) {
      s_.restartMoves.emplace_back(from, to);
      s_.calls.push_back(newFile != nullptr ? "restart-move " + from + "," + to : "restart-delete " + from);
      return true;
    }
    // Without the delay, a null target deletes the file at once under the same rules as Delete.
    if (newFile == nullptr) return remove(from);
    return move(from, to, (flags & kMoveFileReplaceExisting) != 0);
  }
  bool Delete(bool, const std::string& file) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Delete")) return fail(e);
    return remove(Norm(file));
  }
  bool Replace(bool, const std::string& from, const std::string& to) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Replace")) return fail(e);
    const std::string n = Norm(to);
    const auto target = s_.nodes.find(n);
    // A file in use cannot be replaced, as it cannot be deleted.
    if (target != s_.nodes.end() && s_.lockedFiles.count(n) != 0) return fail(kErrorSharingViolation);
    // move looks at the target's read-only bit and open handles but not at lockedFiles or
    // deniedFiles, so both sets are tested here first. Without a target this is a plain rename.
    if (target != s_.nodes.end() && s_.deniedFiles.count(n) != 0) return fail(kErrorAccessDenied);
    return move(Norm(from), n, true);
  }
  bool LastWriteTime(bool, const std::string& name, uint64_t& fileTime) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "LastWriteTime")) return fail(e);
    const auto it = s_.nodes.find(Norm(name));
    if (it == s_.nodes.end()) return fail(missing(Norm(name)));
    fileTime = it->second.lastWrite;
    return true;
  }
  bool SetLastWriteTime(bool, const std::string& name, uint64_t fileTime) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "SetLastWriteTime")) return fail(e);
    const std::string n = Norm(name);
    const auto it = s_.nodes.find(n);
    if (it == s_.nodes.end()) return fail(missing(n));
    if (it->second.isDir) return fail(kErrorAccessDenied);
    // lockedFiles stands for use by another program and is filled by the test; it is separate from
    // the handles opened through this facet.
    if (s_.lockedFiles.count(n) != 0) return fail(kErrorSharingViolation);
    it->second.lastWrite = fileTime;
    s_.calls.push_back("time " + n + "," + std::to_string(fileTime));
    return true;
  }
  bool FindFiles(bool, const std::string& pattern, const std::function<bool(const FoundFile&)>& each) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "FindFiles")) return fail(e);
    const std::string n = Norm(pattern);
    // "c:\app\*.txt" splits into the folder "c:\app" and the mask "*.txt". Only the last part may
    // hold wildcards, since the folder is looked up by its exact name.
    const std::string folder = folderPart(n);
    const std::string mask = namePart(n);
    const auto dir = s_.nodes.find(folder);
    if (dir == s_.nodes.end() || !dir->second.isDir) return fail(kErrorPathNotFound);
    // As in a real listing, a mask such as "*" also yields the two dot entries, so callers have to
    // skip them. "*.txt" does not match "." and yields neither.
    if (matches(mask.c_str(), ".")) {
      // A false from the callback ends the listing early, which still counts as success.
      if (!each(FoundFile{".", kFileAttributeDirectory})) return true;
      if (!each(FoundFile{"..", kFileAttributeDirectory})) return true;
    }
    // Taken first, so the callback may delete what it is given.
    for (const std::string& child : childrenOf(s_.nodes, folder)) {
      // Looked up afresh because an earlier callback may have removed this child; then it is
      // skipped. The name may also be missing because childrenOf derives it from something deeper.
      const auto it = s_.nodes.find(child);
      if (it == s_.nodes.end()) continue;
      const std::string name = namePart(child);
      const uint64_t size = it->second.isDir ? 0 : it->second.contents.size();
      if (matches(mask.c_str(), name.c_str()) && !each(FoundFile{name, it->second.attributes, size})) break;
    }
    // Finding nothing is not an error here: the callback just never runs for a file.
    return true;
  }
  std::string ExpandName(const std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "ExpandName")) return fail(e), name;
    // A drive letter with its colon or a leading double backslash marks a full name, which comes
    // back unchanged. With the current folder "C:\App", "x.txt" becomes "C:\App\x.txt", its case
    // kept.
    const bool full = (name.size() >= 2 && name[1] == ':') || startsWith(name, "\\\\");
    if (full || name.empty()) return name;
    std::string base = s_.currentFolder;
    // back() needs a character to look at, so currentFolder must not be empty.
    if (base.back() != '\\') base += '\\';
    return base + name;
  }
  std::string ShortName(bool, const std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "ShortName")) return fail(e), name;
    // Short names are not modelled; long and short are the same here.
    return name;
  }
  bool VersionNumbers(bool, const std::string& file, uint32_t& versionMS, uint32_t& versionLS) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "VersionNumbers")) return fail(e);
    const std::string n = Norm(file);
    // The file must exist as a node, so an entry in fileVersions alone is not enough.
    if (s_.nodes.count(n) == 0) return fail(missing(n));
    const auto it = s_.fileVersions.find(n);
    if (it == s_.fileVersions.end()) return fail(1813);  // no version resource
    versionMS = it->second.first;
    versionLS = it->second.second;
    return true;
  }
  bool DiskSpace(bool, const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "DiskSpace")) return fail(e);
    // The path has to exist, but each existing path reports the same two figures.
    if (s_.nodes.count(Norm(path)) == 0) return fail(kErrorPathNotFound);
    freeBytes = s_.diskFree;
    totalBytes = s_.diskTotal;
    return true;
  }
  std::string WindowsFolder() override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "WindowsFolder")) return fail(e), std::string();
    return s_.windowsFolder;
  }
  std::string SystemFolder() override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "SystemFolder")) return fail(e), std::string();
    return s_.systemFolder;
  }
  std::string SysWow64Folder() override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "SysWow64Folder")) return fail(e), std::string();
    return s_.sysWow64Folder;
  }

  // The sharing mode is ignored: whether a file is in use is decided by lockedFiles, so two
  // handles to one file can be open together.
  bool Open(bool, const std::string& name, FileCreateDisposition disposition, FileAccess access, FileSharing,
            SystemFileHandle& file) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Open")) return fail(e);
    const std::string n = Norm(name);
    // Checked before the file, so a missing folder gives path not found for all dispositions,
    // including those that would create the file.
    if (!parentIsFolder(n)) return fail(kErrorPathNotFound);
    auto it = s_.nodes.find(n);
    const bool writes = access != FileAccess::Read;
    if (it != s_.nodes.end()) {
      if (it->second.isDir) return fail(kErrorAccessDenied);
      if (s_.lockedFiles.count(n) != 0) return fail(kErrorSharingViolation);
      // The order of the checks decides the error: a locked file reports a sharing violation even
      // when CreateNew would have refused it anyway.
      if (disposition == FileCreateDisposition::CreateNew) return fail(kErrorFileExists);
      const bool truncates = disposition == FileCreateDisposition::CreateAlways ||
                             disposition == FileCreateDisposition::TruncateExisting;
      // Emptying a file changes it even when only read access was asked for, so the read-only bit
      // stops both.
      if ((writes || truncates) && (it->second.attributes & kFileAttributeReadOnly) != 0) {
        return fail(kErrorAccessDenied);
      }
      // Only a file that had contents is recorded as truncated; reopening an empty one leaves no
      // line in calls.
      if (truncates && !it->second.contents.empty()) {
        it->second.contents.clear();
        s_.calls.push_back("truncate " + n);
      }
    } else {
      // These two need a file that is there. The other dispositions fall through and create it,
      // whatever access was asked for.
      if (disposition == FileCreateDisposition::OpenExisting ||
          disposition == FileCreateDisposition::TruncateExisting) {
        return fail(kErrorFileNotFound);
      }
      s_.nodes[n] = Node{};
      s_.calls.push_back("create " + n);
    }
    // Numbers are not reused, so a closed handle stays invalid instead of reaching a file opened
    // later.
    file = nextHandle_++;
    open_[file] = OpenFile{n, access, 0};
    return true;
  }
  bool Read(SystemFileHandle file, void* buffer, uint32_t count, uint32_t& done) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Read")) return fail(e);
    OpenFile* f = find(file);
    if (f == nullptr) return fail(kErrorInvalidHandle);
    if (f->access == FileAccess::Write) return fail(kErrorAccessDenied);
    const std::string& contents = s_.nodes[f->name].contents;
    // At or past the end nothing is left, and the read succeeds with done at 0. With 10 bytes,
    // position 8 and a count of 4, 2 are available and done becomes 2.
    const uint64_t available = f->position < contents.size() ? contents.size() - f->position : 0;
    done = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    // Skipped for nothing to copy, since the position may then lie beyond the contents.
    if (done != 0) std::memcpy(buffer, contents.data() + f->position, done);
    f->position += done;
    return true;
  }
  bool Write(SystemFileHandle file, const void* buffer, uint32_t count, uint32_t& done) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Write")) return fail(e);
    OpenFile* f = find(file);
    if (f == nullptr) return fail(kErrorInvalidHandle);
    if (f->access == FileAccess::Read) return fail(kErrorAccessDenied);
    std::string& contents = s_.nodes[f->name].contents;
    // A write past the end fills the gap with zero bytes: 3 bytes, position 5 and a count of 2
    // give 7 bytes, with 3 and 4 zero. A write inside the file leaves what lies behind it.
    if (contents.size() < f->position + count) contents.resize(f->position + count, '\0');
    if (count != 0) std::memcpy(contents.data() + f->position, buffer, count);
    f->position += count;
    // Writes are complete or fail outright, and they add nothing to calls; a test checks the
    // node's contents instead.
    done = count;
    return true;
  }
  bool Seek(SystemFileHandle file, int64_t offset, FileSeekOrigin origin, uint64_t& position) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Seek")) return fail(e);
    OpenFile* f = find(file);
    if (f == nullptr) return fail(kErrorInvalidHandle);
    const int64_t base = origin == FileSeekOrigin::Begin     ? 0
                         : origin == FileSeekOrigin::Current ? static_cast<int64_t>(f->position)
                                                             : static_cast<int64_t>(s_.nodes[f->name].contents.size());
    // Only a place before the start is refused, and the position then stays as it was. Going past
    // the end is allowed and does not grow the file until something is written. From the end of 10
    // bytes, an offset of -4 gives 6.
    if (base + offset < 0) return fail(kErrorNegativeSeek);
    f->position = static_cast<uint64_t>(base + offset);
    position = f->position;
    return true;
  }
  bool Size(SystemFileHandle file, uint64_t& size) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Size")) return fail(e);
    OpenFile* f = find(file);
    if (f == nullptr) return fail(kErrorInvalidHandle);
    size = s_.nodes[f->name].contents.size();
    return true;
  }
  bool Truncate(SystemFileHandle file) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Truncate")) return fail(e);
    OpenFile* f = find(file);
    if (f == nullptr) return fail(kErrorInvalidHandle);
    if (f->access == FileAccess::Read) return fail(kErrorAccessDenied);
    // Cuts the file at the handle's position or, when that lies past the end, extends it with
    // zeros. The position itself does not move.
    s_.nodes[f->name].contents.resize(f->position, '\0');
    return true;
  }
  bool Flush(SystemFileHandle file) override {
    if (uint32_t e = s_.enter(FakeFacet::Files, "Flush")) return fail(e);
    if (find(file) == nullptr) return fail(kErrorInvalidHandle);
    return true;
  }
  void Close(SystemFileHandle file) override {
    // Close has no result to fail with, so it is counted without going through enter. An unknown
    // handle is ignored.
    s_.count(FakeFacet::Files);
    open_.erase(file);
  }

  size_t openCount() const { return open_.size(); }

 private:
  struct OpenFile {
    // The normalised name is the link to the contents, which are looked up in nodes at each use;
    // remove refuses a file with an open handle, so that link holds.
    std::string name;
    FileAccess access;
    uint64_t position;
  };

  // Returns false so that a failing method can set the error and leave in one statement.
  bool fail(uint32_t code) {
    s_.lastError_ = code;
    return false;
  }
  bool parentIsFolder(const std::string& n) const {
    const std::string parent = folderPart(n);
    // A name without a parent, or one that is its own parent, has nothing above it to check.
    if (parent.empty() || parent == n) return true;
    const auto it = s_.nodes.find(parent);
    return it != s_.nodes.end() && it->second.isDir;
  }
  // Windows tells a missing name (2) from a missing folder on the way (3).
  uint32_t missing(const std::string& n) const { return parentIsFolder(n) ? kErrorFileNotFound : kErrorPathNotFound; }
  // Covers only handles opened through this facet and not yet closed.
  bool isOpen(const std::string& n) const {
    return std::any_of(open_.begin(), open_.end(), [&](const auto& e) { return e.second.name == n; });
  }
  OpenFile* find(SystemFileHandle file) {
    const auto it = open_.find(file);
    return it == open_.end() ? nullptr : &it->second;
  }
  // Shared by Delete and by MoveWithFlags without a target; the name must be normalised. The
  // checks run from missing through folder and in use to denied, so a locked read-only file
  // reports the sharing violation.
  bool remove(const std::string& n) {
    const auto it = s_.nodes.find(n);
    // INI files written through the INI facet are not nodes, but files all
    // the same.
    if (it == s_.nodes.end() && s_.ini.erase(IniName(n)) != 0) {
      s_.calls.push_back("delete " + n);
      return true;
    }
    if (it == s_.nodes.end()) return fail(missing(n));
    if (it->second.isDir) return fail(kErrorAccessDenied);
    if (s_.lockedFiles.count(n) != 0 || isOpen(n)) return fail(kErrorSharingViolation);
    if (s_.deniedFiles.count(n) != 0 || (it->second.attributes & kFileAttributeReadOnly) != 0) {
      return fail(kErrorAccessDenied);
    }
    s_.nodes.erase(it);
    // A shortcut or an INI file is its file.
    s_.shortcuts.erase(n);
    // An INI file can exist as a node and as parsed text at once; leaving the text would make
    // GetAttributes find the file again.
    s_.ini.erase(IniName(n));
    s_.calls.push_back("delete " + n);
    return true;
  }
  // Does the work for Move, MoveWithFlags and Replace, with both names normalised. All checks come
  // before the first change, so a refused move leaves the maps untouched.
  bool move(const std::string& from, const std::string& to, bool replace) {
    const auto source = s_.nodes.find(from);
    if (source == s_.nodes.end()) return fail(missing(from));
    if (s_.lockedFiles.count(from) != 0 || isOpen(from)) return fail(kErrorSharingViolation);
    // Renaming takes the right to delete, as Windows asks for it.
    if (from != to && s_.deniedFiles.count(from) != 0) return fail(kErrorAccessDenied);
    if (!parentIsFolder(to)) return fail(kErrorPathNotFound);
    const auto target = s_.nodes.find(to);
    if (target != s_.nodes.end() && from != to) {
      // A folder cannot take the place of anything, not even with replace set.
      if (!replace || source->second.isDir) return fail(kErrorAlreadyExists);
      if (target->second.isDir || (target->second.attributes & kFileAttributeReadOnly) != 0 || isOpen(to)) {
        return fail(kErrorAccessDenied);
      }
    }
    // A folder takes everything inside it along.
    std::vector<std::pair<std::string, Node>> moved;
    // Copies are gathered first, since inserting new names while walking the map could visit them
    // again. Moving "c:\a" to "c:\b" turns "c:\a\x.txt" into "c:\b\x.txt"; the backslash in the
    // prefix keeps "c:\ab" out.
    for (const auto& [name, node] : s_.nodes) {
      if (name == from || startsWith(name, from + "\\")) moved.emplace_back(to + name.substr(from.size()), node);
    }
    for (auto it = s_.nodes.begin(); it != s_.nodes.end();) {
      // erase returns the next element, so the iterator is advanced by exactly one of the two
      // branches.
      it = it->first == from || startsWith(it->first, from + "\\") ? s_.nodes.erase(it) : std::next(it);
    }
    // Done after the old names are gone, so that moving a file onto itself does not erase it. An
    // existing target is overwritten here.
    for (auto& [name, node] : moved) s_.nodes[name] = std::move(node);
    // Shortcuts go with their files.
    std::vector<std::pair<std::string, TShortcutSpec>> links;
    for (auto it = s_.shortcuts.begin(); it != s_.shortcuts.end();) {
      if (it->first == from || startsWith(it->first, from + "\\")) {
        links.emplace_back(to + it->first.substr(from.size()), it->second);
        it = s_.shortcuts.erase(it);
      } else {
        // A shortcut under the target name has just been replaced by the moved file, so its entry
        // must go too.
        it = it->first == to ? s_.shortcuts.erase(it) : std::next(it);
      }
    }
    for (auto& [name, link] : links) s_.shortcuts[name] = std::move(link);
    s_.calls.push_back("move " + from + "," + to);
    return true;
  }

  FakeSystemApi& s_;
  std::map<SystemFileHandle, OpenFile> open_;
  SystemFileHandle nextHandle_ = 1;
};

// --- Registry ------------------------------------------------------------------------

class FakeSystemApi::Registry final : public SystemRegistry {
 public:
  explicit Registry(FakeSystemApi& s) : s_(s) {}

  int32_t OpenKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t, RegKey& key) override {
    // The registry facet hands its status back directly, an injected code included, and leaves the
    // shared last error alone.
    if (uint32_t e = s_.enter(FakeFacet::Registry, "OpenKey")) return static_cast<int32_t>(e);
    std::string name;
    if (!nameOf(view, parent, subkey, name)) return kErrorInvalidHandle;
    // unopenableKeys refuses the handle itself and is tested before existence. deniedKeys, by
    // contrast, lets a key be opened and then refuses changes to it.
    if (s_.unopenableKeys.count(name) != 0) return kRegAccessDenied;
    if (!exists(name)) return kRegFileNotFound;
    key = handleFor(name);
    return kRegSuccess;
  }
  int32_t CreateKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t, RegKey& key) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "CreateKey")) return static_cast<int32_t>(e);
    std::string name;
    if (!nameOf(view, parent, subkey, name)) return kErrorInvalidHandle;
    if (s_.unopenableKeys.count(name) != 0) return kRegAccessDenied;
    if (!exists(name)) {
      // Indexing the map is what creates the key. Only the full name is added, not the keys above
      // it; an existing key is merely opened and leaves no record.
      s_.keys[name];
      s_.calls.push_back("regcreate " + name);
    }
    key = handleFor(name);
    return kRegSuccess;
  }
  void CloseKey(RegKey key) override {
    s_.count(FakeFacet::Registry);
    // Closing an unknown or root handle does nothing. Each open needs its own close, or OpenKeys
    // stays above zero.
    open_.erase(key);
  }
  int32_t QueryValue(RegKey key, const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "QueryValue")) return static_cast<int32_t>(e);
    Key* k = keyOf(key);
    if (k == nullptr) return kErrorInvalidHandle;
    const auto it = k->values.find(name);
    // type and data are written only on success; a failed query leaves the caller's values alone.
    if (it == k->values.end()) return kRegFileNotFound;
    type = it->second.type;
    data.assign(it->second.data.begin(), it->second.data.end());
    return kRegSuccess;
  }
  int32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::span<const uint8_t> data) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "SetValue")) return static_cast<int32_t>(e);
    Key* k = keyOf(key);
    if (k == nullptr) return kErrorInvalidHandle;
    // keyOf has just found the handle, so open_[key] reads the name and cannot insert a new entry.
    if (s_.deniedKeys.count(open_[key]) != 0) return kRegAccessDenied;
    // The bytes are stored as given; a text value has its closing null only if the caller sent it.
    k->values[name] = Value{type, std::string(data.begin(), data.end())};
    s_.calls.push_back("regset " + open_[key] + "," + name);
    return kRegSuccess;
  }
  int32_t DeleteValue(RegKey key, const std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "DeleteValue")) return static_cast<int32_t>(e);
    Key* k = keyOf(key);
    if (k == nullptr) return kErrorInvalidHandle;
    const auto it = k->values.find(name);
    // A missing value is reported before the denial, so removing what is not there gives file not
    // found even under a denied key.
    if (it == k->values.end()) return kRegFileNotFound;
    if (s_.deniedKeys.count(open_[key]) != 0) return kRegAccessDenied;
    k->values.erase(it);
    s_.calls.push_back("regremove " + open_[key] + "," + name);
    return kRegSuccess;
  }
  int32_t EnumKey(RegKey key, uint32_t index, std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "EnumKey")) return static_cast<int32_t>(e);
    std::string full;
    // The view matters only for a root, which is listed in its 32-bit view here; an opened key
    // carries its view in its name. The second test catches a key deleted while the handle was
    // open.
    if (!nameOf(TRegView::View32, key, "", full) || !exists(full)) return kErrorInvalidHandle;
    // The list is built anew at each call, so deleting a subkey shifts the ones behind it down. A
    // loop that deletes as it goes has to run from the last index or keep asking for index 0.
    const std::vector<std::string> children = childrenOf(s_.keys, full);
    if (index >= children.size()) return static_cast<int32_t>(kErrorNoMoreItems);
    name = namePart(children[index]);
    return kRegSuccess;
  }
  int32_t EnumValue(RegKey key, uint32_t index, std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "EnumValue")) return static_cast<int32_t>(e);
    Key* k = keyOf(key);
    if (k == nullptr) return kErrorInvalidHandle;
    // The bound is tested first because stepping past the end of the map would be undefined.
    if (index >= k->values.size()) return static_cast<int32_t>(kErrorNoMoreItems);
    name = std::next(k->values.begin(), index)->first;
    return kRegSuccess;
  }
  int32_t QueryKeyInfo(RegKey key, uint32_t& subkeys, uint32_t& values) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "QueryKeyInfo")) return static_cast<int32_t>(e);
    std::string full;
    if (!nameOf(TRegView::View32, key, "", full) || !exists(full)) return kErrorInvalidHandle;
    subkeys = static_cast<uint32_t>(childrenOf(s_.keys, full).size());
    const auto it = s_.keys.find(full);
    // A root exists without an entry in keys, so it can have subkeys and still report 0 values.
    values = it == s_.keys.end() ? 0 : static_cast<uint32_t>(it->second.values.size());
    return kRegSuccess;
  }
  int32_t DeleteKey(TRegView view, RegKey parent, const std::string& subkey) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "DeleteKey")) return static_cast<int32_t>(e);
    std::string name;
    if (!nameOf(view, parent, subkey, name)) return kErrorInvalidHandle;
    const auto it = s_.keys.find(name);
    if (it == s_.keys.end()) return kRegFileNotFound;
    // NT refuses to delete a key that has subkeys.
    if (s_.deniedKeys.count(name) != 0 || !childrenOf(s_.keys, name).empty()) return kRegAccessDenied;
    // Handles to the key stay in open_ but no longer lead anywhere, so their next value call
    // returns an invalid handle.
    s_.keys.erase(it);
    s_.calls.push_back("regdelete " + name);
    return kRegSuccess;
  }
  int32_t DeleteKeyTree(TRegView view, RegKey parent, const std::string& subkey) override {
    if (uint32_t e = s_.enter(FakeFacet::Registry, "DeleteKeyTree")) return static_cast<int32_t>(e);
    std::string name;
    if (!nameOf(view, parent, subkey, name)) return kErrorInvalidHandle;
    if (s_.keys.count(name) == 0) return kRegFileNotFound;
    // Deepest first; denied keys stay and so do their parents.
    std::vector<std::string> tree;
    for (const auto& [k, v] : s_.keys) {
      if (k == name || startsWith(k, name + "\\")) tree.push_back(k);
    }
    // A subkey's name is its parent's plus more text, so sorting by falling length puts each key
    // after everything below it.
    std::sort(tree.begin(), tree.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    int32_t status = kRegSuccess;
    for (const std::string& k : tree) {
      // If "x\a\b" is denied, it stays, "x\a" stays because it still has a child, and "x" stays
      // for the same reason while "x\c" is deleted. What was deleted is not put back.
      if (s_.deniedKeys.count(k) != 0 || !childrenOf(s_.keys, k).empty()) {
        // Only the top key decides the result; it survives whenever something below it did, so any
        // leftover surfaces as access denied.
        if (k == name) status = kRegAccessDenied;
        continue;
      }
      s_.keys.erase(k);
      s_.calls.push_back("regdelete " + k);
    }
    return status;
  }

  size_t openCount() const { return open_.size(); }

 private:
  // A root names itself ("80000001:32:"), which always exists.
  bool nameOf(TRegView view, RegKey parent, const std::string& subkey, std::string& name) {
    // The view is used for roots alone. Under an open "80000002:64:software", the subkey "Foo"
    // becomes "80000002:64:software\foo" whatever view is passed.
    if (isRootKey(parent)) {
      name = RegName(view, static_cast<uint32_t>(parent), subkey);
      return true;
    }
    const auto it = open_.find(parent);
    // A handle that was never given out or is already closed is the one way to fail here.
    if (it == open_.end()) return false;
    name = subkey.empty() ? it->second : it->second + "\\" + Norm(subkey);
    return true;
  }
  bool exists(const std::string& name) const { return name.back() == ':' || s_.keys.count(name) != 0; }
  // Each open gets a number of its own, even for the same key, so closing one leaves the others
  // usable.
  RegKey handleFor(const std::string& name) {
    const RegKey key = nextHandle_++;
    open_[key] = name;
    return key;
  }
  // Returns null for a closed handle, for a key deleted since it was opened and for a predefined
  // root, which is not in open_. Callers report all of these as an invalid handle.
  Key* keyOf(RegKey key) {
    const auto it = open_.find(key);
    if (it == open_.end()) return nullptr;
    const auto k = s_.keys.find(it->second);
    return k == s_.keys.end() ? nullptr : &k->second;
  }

  FakeSystemApi& s_;
  std::map<RegKey, std::string> open_;
  RegKey nextHandle_ = 1;
};

// --- INI files --------------------------------------------------------------------

class FakeSystemApi::IniFiles final : public SystemIni {
 public:
  explicit IniFiles(FakeSystemApi& s) : s_(s) {}

  uint32_t LastError() override { return s_.lastError_; }
  bool ReadString(const std::string& file, const std::string& section, const std::string& key,
                  std::string& value) override {
    if (uint32_t e = s_.enter(FakeFacet::Ini, "ReadString")) return fail(e);
    const IniSection* entries = sectionOf(file, section);
    // A missing file, section or key gives the same error and leaves value as it was.
    if (entries == nullptr) return fail(kErrorFileNotFound);
    const auto it = entries->find(key);
    if (it == entries->end()) return fail(kErrorFileNotFound);
    value = it->second;
    return true;
  }
  bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) override {
    if (uint32_t e = s_.enter(FakeFacet::Ini, "WriteString")) return fail(e);
    // The indexing creates file, section and key as needed. No node is added, which is why the
    // Files facet also looks into ini.
    s_.ini[IniName(file)][section][key] = value;
    s_.calls.push_back("iniwrite " + IniName(file) + "," + section + "," + key);
    return true;
  }
  bool DeleteKey(const std::string& file, const std::string& section, const std::string& key) override {
    if (uint32_t e = s_.enter(FakeFacet::Ini, "DeleteKey")) return fail(e);
    const auto f = s_.ini.find(IniName(file));
    if (f != s_.ini.end()) {
      const auto entries = f->second.find(section);
      // The section stays even when its last key goes; SectionHasKeys then says no, and
      // RemoveSection is needed to drop it.
      if (entries != f->second.end()) entries->second.erase(key);
    }
    // Deleting what is not there succeeds and is recorded all the same.
    s_.calls.push_back("inidelete " + IniName(file) + "," + section + "," + key);
    return true;
  }
  bool SectionHasKeys(const std::string& file, const std::string& section, bool& hasKeys) override {
    if (uint32_t e = s_.enter(FakeFacet::Ini, "SectionHasKeys")) return fail(e);
    const IniSection* entries = sectionOf(file, section);
    // A missing file or section is an answer, not a failure: hasKeys becomes false and the call
    // returns true.
    hasKeys = entries != nullptr && !entries->empty();
    return true;
  }
  bool RemoveSection(const std::string& file, const std::string& section) override {
    if (uint32_t e = s_.enter(FakeFacet::Ini, "RemoveSection")) return fail(e);
    const auto f = s_.ini.find(IniName(file));
    if (f != s_.ini.end()) {
      f->second.erase(section);
      // The file disappears with its last section, so an INI file without a node is then missing
      // for the Files facet as well.
      if (f->second.empty()) s_.ini.erase(f);
    }
    s_.calls.push_back("iniremove " + IniName(file) + "," + section);
    return true;
  }

 private:
  bool fail(uint32_t code) {
    s_.lastError_ = code;
    return false;
  }
  // The pointer leads into the live map and is good only until the section is removed; null means
  // the file or the section is absent.
  const IniSection* sectionOf(const std::string& file, const std::string& section) const {
    const auto f = s_.ini.find(IniName(file));
    if (f == s_.ini.end()) return nullptr;
    const auto entries = f->second.find(section);
    return entries == f->second.end() ? nullptr : &entries->second;
  }

  FakeSystemApi& s_;
};

// --- Shell -------------------------------------------------------------------------

class FakeSystemApi::Shell final : public SystemShell {
 public:
  explicit Shell(FakeSystemApi& s) : s_(s) {}

  uint32_t LastError() override { return s_.lastError_; }
  std::string FolderPath(int csidl) override {
    // Counted ahead of enter, so a request that is made to fail is included.
    ++s_.shellFolderAsks[csidl];
    if (uint32_t e = s_.enter(FakeFacet::Shell, "FolderPath")) return fail(e), std::string();
    const auto it = s_.shellFolders.find(csidl);
    // A folder the test did not set comes back empty without touching the last error.
    return it == s_.shellFolders.end() ? std::string() : it->second;
  }
  bool CreateShortcut(const std::string& linkFile, const TShortcutSpec& shortcut) override {
    if (uint32_t e = s_.enter(FakeFacet::Shell, "CreateShortcut")) return fail(e);
    const std::string n = Norm(linkFile);
    const auto folder = s_.nodes.find(folderPart(n));
    if (folder == s_.nodes.end() || !folder->second.isDir) return fail(kErrorPathNotFound);
    const auto existing = s_.nodes.find(n);
    // An existing file is overwritten unless it is read-only; a folder of that name blocks the
    // shortcut.
    if (existing != s_.nodes.end() &&
        (existing->second.isDir || (existing->second.attributes & kFileAttributeReadOnly) != 0)) {
      return fail(kErrorAccessDenied);
    }
    if (s_.dosPrograms.count(Norm(shortcut.target)) != 0) {
      // A shortcut to a DOS program is written under another extension: "c:\menu\edit.lnk" becomes
      // "c:\menu\edit.pif", and no node appears under the name the caller gave.
      const std::string pif = PathChangeExt(n, ".pif", kAscii);
      s_.nodes[pif] = Node{false, kFileAttributeArchive, s_.pifContents};
      s_.shortcuts[pif] = shortcut;
      s_.calls.push_back("shortcut " + pif);
      return true;
    }
    // The node makes the shortcut visible as a file, while shortcuts keeps its settings. Both use
    // the same name, so that remove and move can carry them together.
    s_.nodes[n] = Node{false, kFileAttributeArchive, "shortcut to " + shortcut.target};
    s_.shortcuts[n] = shortcut;
    s_.calls.push_back("shortcut " + n);
    return true;
  }
  bool AddFont(const std::string& fontFile) override {
    if (uint32_t e = s_.enter(FakeFacet::Shell, "AddFont")) return fail(e);
    // The file is looked for at its full place, but the font is stored as it was named: a bare
    // "Arial.ttf" is checked in the Fonts folder and kept as "arial.ttf".
    if (s_.nodes.count(fontPath(fontFile)) == 0) return fail(kErrorFileNotFound);
    const std::string n = Norm(fontFile);
    s_.fonts.insert(n);
    s_.calls.push_back("add-font " + n);
    return true;
  }
  bool RemoveFont(const std::string& fontFile) override {
    if (uint32_t e = s_.enter(FakeFacet::Shell, "RemoveFont")) return fail(e);
    const std::string n = Norm(fontFile);
    // Needs the form of the name that AddFont was given, a bare name or a path. The file is not
    // looked at, so a font can be unloaded after its file is gone.
    if (s_.fonts.erase(n) == 0) return fail(kErrorFileNotFound);
    s_.calls.push_back("remove-font-resource " + n);
    return true;
  }
  void BroadcastFontChange() override { record("broadcast-fonts"); }
  void BroadcastEnvironmentChange() override { record("broadcast-environment"); }
  void NotifyFileCreated(const std::string& file) override { record("notify-created " + Norm(file)); }
  void NotifyFolderCreated(const std::string& dir) override { record("notify-mkdir " + Norm(dir)); }
  void NotifyFileDeleted(const std::string& file) override { record("notify-deleted " + Norm(file)); }
  void NotifyFolderRemoved(const std::string& dir) override { record("notify-rmdir " + Norm(dir)); }
  void NotifyFolderChanged(const std::string& dir) override { record("notify-changed " + Norm(dir)); }
  void NotifyAssociationsChanged() override { record("notify-assoc"); }

 private:
  // A bare name is a file of the Fonts folder, as the system takes it; the
  // loaded fonts are kept by the name they were given.
  std::string fontPath(const std::string& fontFile) const {
    if (fontFile.find_first_of("\\/") != std::string::npos) return Norm(fontFile);
    const auto fonts = s_.shellFolders.find(0x14);  // CSIDL_FONTS
    // Without a Fonts entry in shellFolders, the folder is taken to lie below windowsFolder.
    return Norm((fonts != s_.shellFolders.end() ? fonts->second : s_.windowsFolder + "\\Fonts") + "\\" + fontFile);
  }
  bool fail(uint32_t code) {
    s_.lastError_ = code;
    return false;
  }
  void record(std::string call) {
    // Broadcasts and notifications return nothing, so they are counted but pass by the fault
    // injection.
    s_.count(FakeFacet::Shell);
    s_.calls.push_back(std::move(call));
  }

  FakeSystemApi& s_;
};

// --- Processes -----------------------------------------------------------------------

class FakeSystemApi::Processes final : public SystemProcesses {
 public:
  explicit Processes(FakeSystemApi& s) : s_(s) {}

  uint32_t LastError() override { return s_.lastError_; }
  bool ShellExecuteOpen(const TProcessStart& start, uint32_t& exitCode) override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "ShellExecuteOpen")) return fail(e);
    return run("shell", start, exitCode);
  }
  bool CreateProcessRun(bool redirectionOff, const TProcessStart& start, uint32_t& exitCode) override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "CreateProcessRun")) return fail(e);
    // A start with redirection off is told apart only by its record, "run-exec64" against
    // "run-exec".
    return run(redirectionOff ? "exec64" : "exec", start, exitCode);
  }
  std::string CurrentFolder() override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "CurrentFolder")) return fail(e), std::string();
    return s_.currentFolder;
  }
  bool SetCurrentFolder(const std::string& dir) override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "SetCurrentFolder")) return fail(e);
    const auto it = s_.nodes.find(Norm(dir));
    if (it == s_.nodes.end()) return fail(kErrorFileNotFound);
    if (!it->second.isDir) return fail(kErrorDirectory);
    // Kept as the caller wrote it, since CurrentFolder returns it and ExpandName builds on it;
    // only the record is normalised.
    s_.currentFolder = dir;
    s_.calls.push_back("chdir " + Norm(dir));
    return true;
  }
  std::string EnvironmentVariable(const std::string& name) override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "EnvironmentVariable")) return fail(e), std::string();
    const auto it = s_.environment.find(name);
    // An unset variable and one set to nothing look the same to the caller.
    return it == s_.environment.end() ? std::string() : it->second;
  }
  std::string ComputerName() override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "ComputerName")) return fail(e), std::string();
    return s_.computerName;
  }
  std::string UserName() override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "UserName")) return fail(e), std::string();
    return s_.userName;
  }
  bool EnableShutdownPrivilege() override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "EnableShutdownPrivilege")) return fail(e);
    // Changes nothing and can fail only through an injected fault. RequestRestart does not check
    // that this was called first.
    return true;
  }
  bool RequestRestart() override {
    if (uint32_t e = s_.enter(FakeFacet::Processes, "RequestRestart")) return fail(e);
    s_.restartRequested = true;
    s_.calls.push_back("restart");
    return true;
  }

 private:
  bool fail(uint32_t code) {
    s_.lastError_ = code;
    return false;
  }
  bool run(const char* how, const TProcessStart& start, uint32_t& exitCode) {
    // Recorded before the outcome is known, so an attempt to start a missing program is in calls
    // too.
    s_.calls.push_back(std::string("run-") + how + " " + start.file + "|" + start.parameters + "|" +
                       start.workingDir + "|" + std::to_string(start.showCommand) + "|" + waitText(start.wait));
    // The program is looked up as the caller wrote it, without Norm, so the test has to enter the
    // same path here and in exitCodes.
    if (s_.missingPrograms.count(start.file) != 0) return fail(kErrorFileNotFound);
    const auto code = s_.exitCodes.find(start.file);
    // Only a wait to the end sees the program's own code. With 5 set in exitCodes, NoWait and
    // UntilIdle give 259 and UntilTerminated gives 5; a program without an entry gives 0.
    exitCode = start.wait != TWaitMode::UntilTerminated ? 259 : code == s_.exitCodes.end() ? 0 : code->second;
    return true;
  }

  FakeSystemApi& s_;
};

// --- Clock and memory ---------------------------------------------------------------

class FakeSystemApi::Clock final : public SystemClock {
 public:
  explicit Clock(FakeSystemApi& s) : s_(s) {}
  LogTime LocalTime() override {
    s_.count(FakeFacet::Clock);
    return s_.localTime;
  }
  TSystemTime LocalSystemTime() override {
    s_.count(FakeFacet::Clock);
    const LogTime& t = s_.localTime;
    // The weekday is worked out from the date, so a test sets localTime alone and cannot make the
    // two disagree. The milliseconds come from a field of their own.
    return {uint16_t(t.year), uint16_t(t.month), uint16_t(DayOfWeek(t.year, t.month, t.day)), uint16_t(t.day),
            uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second), uint16_t(s_.localMilliseconds)};
  }
  uint32_t TickCount() override {
    s_.count(FakeFacet::Clock);
    // Returns the count before stepping it. From 1000 with a step of 10, two calls give 1000 and
    // 1010; a step of 0 makes time stand still. The unsigned sum wraps round past its maximum.
    const uint32_t now = s_.tickCount;
    s_.tickCount += s_.tickStep;
    return now;
  }
  uint64_t LocalFileTimeToUtc(uint64_t localTime) override {
    s_.count(FakeFacet::Clock);
    // Worked out in signed numbers because the offset may be negative. With an offset of 50, a
    // local 150 becomes 100, and UtcFileTimeToLocal turns it back into 150.
    return uint64_t(int64_t(localTime) - s_.localMinusUtc);
  }
  uint64_t UtcFileTimeToLocal(uint64_t utcTime) override {
    s_.count(FakeFacet::Clock);
    return uint64_t(int64_t(utcTime) + s_.localMinusUtc);
  }

 private:
  FakeSystemApi& s_;
};

class FakeSystemApi::Memory final : public SystemMemory {
 public:
  explicit Memory(FakeSystemApi& s) : s_(s) {}
  void* Alloc(size_t size) override {
    if (s_.enter(FakeFacet::Memory, "Alloc") != 0) return nullptr;
    // One byte is asked for in place of none, since malloc(0) may return null and that would look
    // like a failed allocation.
    void* block = std::malloc(size != 0 ? size : 1);
    // The size asked for is noted, not the one allocated. The entry lasts until Free, so what
    // remains here has not been given back.
    if (block != nullptr) s_.allocations_[block] = size;
    return block;
  }
  void* AllocZeroed(size_t size) override {
    if (s_.enter(FakeFacet::Memory, "AllocZeroed") != 0) return nullptr;
    void* block = std::calloc(size != 0 ? size : 1, 1);
    if (block != nullptr) s_.allocations_[block] = size;
    return block;
  }
  void Free(void* address) override {
    s_.count(FakeFacet::Memory);
    // Freeing null is allowed and still counted.
    if (address == nullptr) return;
    // The entry must go along with the block, or the destructor would free it a second time.
    s_.allocations_.erase(address);
    std::free(address);
  }

 private:
  FakeSystemApi& s_;
};

// --- The system ----------------------------------------------------------------------

FakeSystemApi::FakeSystemApi()
    : files_(std::make_unique<Files>(*this)),
      registry_(std::make_unique<Registry>(*this)),
      ini_(std::make_unique<IniFiles>(*this)),
      shell_(std::make_unique<Shell>(*this)),
      processes_(std::make_unique<Processes>(*this)),
      clock_(std::make_unique<Clock>(*this)),
      memory_(std::make_unique<Memory>(*this)),
      api_(std::make_unique<SystemApi>(
          SystemApi{*files_, *registry_, *ini_, *shell_, *processes_, *clock_, *memory_})) {
  // What every Windows has.
  addDir("C:\\");
  // Added with the values the folder fields have at construction; a test that changes a field
  // later has to add the new folder itself.
  addDir(windowsFolder);
  addDir(systemFolder);
  // Indexing creates the empty key, one for each view, so that it can be opened before any count
  // is set.
  keys[SharedDllsKeyName(TRegView::View32)];
  keys[SharedDllsKeyName(TRegView::View64)];
}

FakeSystemApi::~FakeSystemApi() {
  // Gives back what the tested code did not; blocks already freed have left the map.
  for (const auto& [block, size] : allocations_) std::free(block);
}

bool FakeSystemApi::CaseLess::operator()(const std::string& a, const std::string& b) const {
  // True only when a sorts strictly before b, as an ordered container requires, so names that
  // differ just in ASCII case count as one.
  return CompareTextAscii(a, b) < 0;
}

// The common form under which files, folders and registry keys are stored: "C:/App/" becomes
// "c:\app", while "C:\" keeps its backslash. A test that fills a map directly must use this form,
// or lookups will miss the entry.
std::string FakeSystemApi::Norm(const std::string& path) {
  std::string n = AsciiLowerCase(path);
  std::replace(n.begin(), n.end(), '/', '\\');
  return RemoveBackslashUnlessRoot(n, kAscii);
}

std::string FakeSystemApi::RegName(TRegView view, uint32_t root, const std::string& key) {
  char prefix[32];
  // The root 80000002 in the 64-bit view with the key "Software\App\" gives
  // "80000002:64:software\app". Both views of a key are thus separate entries.
  std::snprintf(prefix, sizeof prefix, "%08x:%d:", root, view == TRegView::View64 ? 64 : 32);
  // Backslashes that Norm leaves at the end are stripped too, so an empty key yields the bare root
  // with its final colon, by which exists and childrenOf know it.
  std::string n = Norm(key);
  while (!n.empty() && n.back() == '\\') n.pop_back();
  return prefix + n;
}

// An empty name stands for win.ini, as in the Windows profile functions.
std::string FakeSystemApi::IniName(const std::string& file) { return file.empty() ? "win.ini" : Norm(file); }

std::string FakeSystemApi::SharedDllsKeyName(TRegView view) {
  return RegName(view, kHKeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
}

void FakeSystemApi::addDir(const std::string& dir, uint32_t attributes) {
  // Replaces an entry of the same name and adds no parents. Missing parents matter, because
  // creating, opening or moving something there checks the folder first. Set-up like this is
  // neither counted nor recorded.
  nodes[Norm(dir)] = Node{true, attributes | kFileAttributeDirectory, {}};
}

void FakeSystemApi::addFile(const std::string& file, const std::string& contents, uint32_t attributes) {
  nodes[Norm(file)] = Node{false, attributes, contents};
}

void FakeSystemApi::addKey(TRegView view, uint32_t root, const std::string& key) { keys[RegName(view, root, key)]; }

void FakeSystemApi::setValue(TRegView view, uint32_t root, const std::string& key, const std::string& name,
                          const std::string& text) {
  // Text is stored with its closing null, as Windows programs usually write it. The string(1,
  // '\0') is needed because a "\0" literal would append nothing.
  setRawValue(view, root, key, name, kRegSz, text + std::string(1, '\0'));
}

void FakeSystemApi::setRawValue(TRegView view, uint32_t root, const std::string& key, const std::string& name,
                             uint32_t type, const std::string& data) {
  keys[RegName(view, root, key)].values[name] = Value{type, data};
}

void FakeSystemApi::setSharedCount(TRegView view, const std::string& file, int32_t count) {
  const uint32_t v = static_cast<uint32_t>(count);
  // The low byte comes first, whatever the machine's own order: 258 is stored as 02 01 00 00.
  const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  keys[SharedDllsKeyName(view)].values[file] = Value{kRegDword, std::string(bytes, 4)};
}

std::optional<int32_t> FakeSystemApi::sharedCount(TRegView view, const std::string& file) const {
  const auto key = keys.find(SharedDllsKeyName(view));
  if (key == keys.end()) return std::nullopt;
  const auto value = key->second.values.find(file);
  // A missing value or one that is not four bytes long has no count, which differs from a count of
  // 0. The type is not looked at.
  if (value == key->second.values.end() || value->second.data.size() != 4) return std::nullopt;
  uint32_t v = 0;
  // The cast to uint8_t comes first because a plain char may be signed: the byte FF would
  // otherwise widen to FFFFFFFF and overwrite the higher bytes.
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(value->second.data[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

std::optional<std::string> FakeSystemApi::valueText(TRegView view, uint32_t root, const std::string& key,
                                                 const std::string& name) const {
  const auto k = keys.find(RegName(view, root, key));
  if (k == keys.end()) return std::nullopt;
  const auto v = k->second.values.find(name);
  if (v == k->second.values.end()) return std::nullopt;
  const std::string& data = v->second.data;
  // Cuts at the first null; without one, find returns npos and the whole data is returned.
  return data.substr(0, data.find('\0'));
}

void FakeSystemApi::FailCall(FakeFacet facet, uint64_t n, uint32_t code, FaultRepeat repeat) {
  // Takes the place of any earlier fault. Counting starts anew, so n is 1 for the next call of
  // this facet, however many came before.
  fault_ = Fault{true, false, facet, n, code, repeat, 0};
  faultsInjected_ = 0;
  firstFailedCall_.clear();
}

void FakeSystemApi::FailAnyCall(uint64_t n, uint32_t code, FaultRepeat repeat) {
  // With anyFacet set, enter does not look at the facet given here.
  fault_ = Fault{true, true, FakeFacet::Files, n, code, repeat, 0};
  faultsInjected_ = 0;
  firstFailedCall_.clear();
}

// The number of injected faults and the first failed call are kept, so a test can still ask for
// them after switching the fault off.
void FakeSystemApi::ClearFault() { fault_ = Fault{}; }

// Counts the call and returns 0 to go on or the code to fail with, so a fault set up with code 0
// would have no effect. Calls that use count instead neither fail nor move the fault's own
// counter.
uint32_t FakeSystemApi::enter(FakeFacet facet, const char* name) {
  count(facet);
  if (!fault_.active || (!fault_.anyFacet && fault_.facet != facet)) return 0;
  ++fault_.seen;
  // With n at 3, the first two matching calls pass and the third fails. Under FromThenOn the
  // fourth and later ones fail as well; otherwise they pass again.
  const bool strikes =
      fault_.seen == fault_.n || (fault_.repeat == FaultRepeat::FromThenOn && fault_.seen > fault_.n);
  if (!strikes) return 0;
  // Only the first hit is described, for example "registry.SetValue (call 3)". The number counts
  // matching calls since the fault was set, not all calls of the facet.
  if (faultsInjected_++ == 0) {
    firstFailedCall_ = std::string(kFacetNames[static_cast<int>(facet)]) + "." + name + " (call " +
                       std::to_string(fault_.seen) + ")";
  }
  return fault_.code;
}

void FakeSystemApi::count(FakeFacet facet) { ++callCounts_[static_cast<int>(facet)]; }

uint64_t FakeSystemApi::CallCount(FakeFacet facet) const { return callCounts_[static_cast<int>(facet)]; }

uint64_t FakeSystemApi::CallCount() const {
  // Adds up the facets, so it also includes calls that cannot be made to fail.
  uint64_t total = 0;
  for (uint64_t c : callCounts_) total += c;
  return total;
}

// Zero once each file opened has been closed, which makes a forgotten handle visible to a test.
size_t FakeSystemApi::OpenFiles() const { return files_->openCount(); }

size_t FakeSystemApi::OpenKeys() const { return registry_->openCount(); }

// Lists the state in container order, so the text does not depend on the order of the calls that
// led to it. Attributes, times and a change of contents that keeps the length do not show.
std::string FakeSystemApi::describe() const {
  std::string text;
  for (const auto& [name, node] : nodes) {
    text += (node.isDir ? "dir  " : "file ") + name;
    if (!node.contents.empty()) text += " (" + std::to_string(node.contents.size()) + " bytes)";
    text += "\n";
  }
  for (const auto& [name, key] : keys) {
    text += "key  " + name + "\n";
    for (const auto& [v, d] : key.values) {
      // Data is cut at its first null, which suits text; a number such as 01 00 00 00 prints as
      // one control character, and the type tells what it was.
      text += "     " + v + "=" + d.data.substr(0, d.data.find('\0')) + " (type " + std::to_string(d.type) + ")\n";
    }
  }
  for (const auto& [file, sections] : ini) {
    for (const auto& [section, entries] : sections) {
      text += "ini  " + file + " [" + section + "]\n";
      for (const auto& [k, v] : entries) text += "     " + k + "=" + v + "\n";
    }
  }
  for (const auto& [link, shortcut] : shortcuts) text += "link " + link + " -> " + shortcut.target + "\n";
  for (const std::string& font : fonts) text += "font " + font + "\n";
  return text;
}

// Keeps the order of the calls. A prefix with its closing space, such as "copy ", picks out one
// kind of call.
std::vector<std::string> FakeSystemApi::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& c : calls) {
    if (startsWith(c, prefix)) found.push_back(c);
  }
  return found;
}
