// An in-memory system for the reverse run: files and folders, registry keys
// in two views, profile files, shared counts and every other call, with
// faults that tests switch on per name. Every change is recorded in order.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/path_text.h"
#include "setup/uninstall/undo.h"

// Simulates the machine that the reverse run works on. Files, folders, registry keys, profile
// entries and shared counts live in public maps, which a test fills through the add functions or
// directly. The overridden calls look names up in normalised form, consult the fault sets, and
// then change the maps and append to the call log. File operations that fail leave a Windows error
// code in lastError, while the registry calls return their status directly. Snapshots compare the
// state before and after a run, and the log shows the order of the actions.
class FakeUndoSystem : public TUndoSystem {
 public:
  // Files and folders share one map, so a path exists exactly when it has an entry there.
  struct Node {
    bool isDir = false;
    uint32_t attributes = kFileAttributeArchive;
  };
  // Subkeys are not nested: each key is an entry of its own, whose name begins with the parent's
  // name and a backslash.
  struct Key {
    std::map<std::string, std::string> values;
  };
  using Ini = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;
  static constexpr TLeadBytes kAscii{};

  // Normalised names: '/' as '\\', lower case (Windows compares names so),
  // no trailing backslash unless a root's. The fake's names are ASCII.
  static std::string norm(const std::string& path) {
    std::string n = AsciiLowerCase(path);
    // Slashes are converted before the trailing backslash is removed, so "C:/App/" becomes
    // "c:\app" as well.
    std::replace(n.begin(), n.end(), '/', '\\');
    return RemoveBackslashUnlessRoot(n, kAscii);
  }
  static std::string regName(TRegView view, uint32_t root, const std::string& key) {
    char prefix[32];
    // The view is part of the name, so the same key in the 32-bit and 64-bit views makes two
    // separate entries. With root 0x80000002 in the 64-bit view, Software\App becomes
    // "80000002:64:software\app". The prefix takes 12 characters, well within the buffer.
    std::snprintf(prefix, sizeof prefix, "%08x:%d:", root, view == TRegView::View64 ? 64 : 32);
    return prefix + norm(key);
  }

  // --- Building the state --------------------------------------------------
  void addDir(const std::string& dir, uint32_t attributes = kFileAttributeDirectory) {
    // The directory bit is added whatever the caller passes. Parent folders are not created, so a
    // test adds those it needs.
    nodes[norm(dir)] = Node{true, attributes | kFileAttributeDirectory};
  }
  void addFile(const std::string& file, uint32_t attributes = kFileAttributeArchive) {
    // Replaces an existing entry of the same name. FindFiles needs an entry for the containing
    // folder too, and that is not added here.
    nodes[norm(file)] = Node{false, attributes};
  }
  // The lookup itself creates the key if it is absent; an existing key keeps its values.
  void addKey(TRegView view, uint32_t root, const std::string& key) { keys[regName(view, root, key)]; }
  void setValue(TRegView view, uint32_t root, const std::string& key, const std::string& name,
                const std::string& data) {
    // Creates the key when needed. Key names are normalised, but the value name is kept as given,
    // so its case matters in later calls.
    keys[regName(view, root, key)].values[name] = data;
  }
  bool exists(const std::string& path) const { return nodes.count(norm(path)) != 0; }
  bool keyExists(TRegView view, uint32_t root, const std::string& key) const {
    return keys.count(regName(view, root, key)) != 0;
  }

  // The whole observable state, for before/after comparisons.
  struct Snapshot {
    std::map<std::string, Node> nodes;
    std::map<std::string, Key> keys;
    Ini ini;
    std::map<std::string, int> sharedCounts;
    bool operator==(const Snapshot& o) const {
      return nodesEqual(nodes, o.nodes) && keysEqual(keys, o.keys) && ini == o.ini && sharedCounts == o.sharedCounts;
    }
    static bool nodesEqual(const std::map<std::string, Node>& a, const std::map<std::string, Node>& b) {
      // Node has no comparison of its own, so its fields are compared here. The sizes are checked
      // first because this form of std::equal assumes that the second range is at least as long as
      // the first.
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second.isDir == y.second.isDir &&
                      x.second.attributes == y.second.attributes;
             });
    }
    static bool keysEqual(const std::map<std::string, Key>& a, const std::map<std::string, Key>& b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second.values == y.second.values;
             });
    }
  };
  // Holds copies, so later changes to the fake system do not reach a snapshot already taken.
  Snapshot snapshot() const { return Snapshot{nodes, keys, ini, sharedCounts}; }
  // Lists the entries in map order, so equal states give equal text. Attributes are not printed:
  // two states that differ in those alone are unequal as snapshots but read the same here.
  std::string describe() const {
    std::string text;
    for (const auto& [name, node] : nodes) text += (node.isDir ? "dir  " : "file ") + name + "\n";
    for (const auto& [name, key] : keys) {
      text += "key  " + name + "\n";
      for (const auto& [v, d] : key.values) text += "     " + v + "=" + d + "\n";
    }
    for (const auto& [file, sections] : ini) {
      for (const auto& [section, entries] : sections) {
        text += "ini  " + file + " [" + section + "]\n";
        for (const auto& [k, v] : entries) text += "     " + k + "=" + v + "\n";
      }
    }
    for (const auto& [file, count] : sharedCounts) text += "shared " + file + "=" + std::to_string(count) + "\n";
    return text;
  }

  // --- State and faults ----------------------------------------------------
  std::map<std::string, Node> nodes;
  std::map<std::string, Key> keys;
  Ini ini;
  std::map<std::string, int> sharedCounts;  // by norm(file); 32-bit view
  std::map<std::string, int> sharedCounts64;

  // The file and folder fault sets are searched with normalised names, so an entry must be written
  // as norm returns it, for example "c:\app\a.txt".
  std::set<std::string> lockedFiles;     // deletion fails with 32 (sharing violation)
  std::set<std::string> deniedFiles;     // deletion fails with 5 (access denied)
  std::set<std::string> attributesFail;  // SetFileAttributes fails
  std::set<std::string> deniedDirs;      // RemoveDirectory fails with 5
  // Entries need the full form that regName returns, including root and view.
  std::set<std::string> deniedKeys;      // regName: opening or deleting fails with 5
  std::set<std::string> failingUnregistrations;
  std::set<std::string> failingSharedKeys;  // ReleaseSharedFileUse raises
  std::set<std::string> abortingSharedKeys;  // ... raises EAbort
  // Compared with the file name exactly as the caller passes it, without normalising.
  std::set<std::string> missingPrograms;    // program starts fail with 2
  bool scheduleFails = false;
  bool isNT = true;
  std::vector<std::string> protectedFolders{"C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files"};

  std::vector<std::string> calls;  // every action, in order
  std::vector<std::string> restartDeletes;
  std::vector<std::string> restartDeletedFolders;
  // Changed by fail alone. A successful call leaves the old code in place, so it has a meaning
  // only directly after a failure.
  uint32_t lastError = 0;

  // --- TUndoSystem -----------------------------------------------------------
  uint32_t LastError() override { return lastError; }
  bool IsNT() override { return isNT; }
  void SetCurrentDirToSystem() override { calls.push_back("chdir system"); }
  std::vector<std::string> ProtectedFolders() override { return protectedFolders; }

  uint32_t GetFileAttributes(bool, const std::string& name) override {
    const auto it = nodes.find(norm(name));
    // The comma operator records error 2, drops the false that fail returns, and hands back the
    // invalid attributes value.
    if (it == nodes.end()) return fail(2), kInvalidFileAttributes;
    return it->second.attributes;
  }
  bool SetFileAttributes(bool, const std::string& name, uint32_t attributes) override {
    const auto it = nodes.find(norm(name));
    if (it == nodes.end()) return fail(2);
    if (attributesFail.count(norm(name)) != 0) return fail(5);
    // A folder stays a folder even if the caller leaves the directory bit out; setting 0 on one
    // stores just that bit.
    it->second.attributes = attributes | (it->second.isDir ? kFileAttributeDirectory : 0);
    calls.push_back("attrib " + norm(name));
    return true;
  }
  bool DeleteFile(bool, const std::string& file) override {
    const std::string n = norm(file);
    const auto it = nodes.find(n);
    // The order of the checks decides the code: a missing file gives 2 even if it is listed as
    // locked, and a file both locked and denied gives 32.
    if (it == nodes.end()) return fail(2);
    if (it->second.isDir) return fail(5);
    if (lockedFiles.count(n) != 0) return fail(32);
    // A read-only file is refused as on Windows, so the caller has to clear that attribute before
    // deletion can succeed.
    if (deniedFiles.count(n) != 0 || (it->second.attributes & kFileAttributeReadOnly) != 0) return fail(5);
    nodes.erase(it);
    calls.push_back("delete " + n);
    return true;
  }
  bool RemoveDirectory(bool, const std::string& dir) override {
    const std::string n = norm(dir);
    const auto it = nodes.find(n);
    // A missing name gives 2, and a name that belongs to a file gives 267.
    if (it == nodes.end() || !it->second.isDir) return fail(it == nodes.end() ? 2 : 267);
    if (deniedDirs.count(n) != 0 || (it->second.attributes & kFileAttributeReadOnly) != 0) return fail(5);
    // Checked after the refusals, so a read-only folder that still has contents gives 5 and not
    // 145.
    if (!children(n).empty()) return fail(145);
    nodes.erase(it);
    calls.push_back("rmdir " + n);
    return true;
  }
  bool FindFiles(bool, const std::string& pattern, const std::function<bool(const FoundFile&)>& each) override {
    // The whole pattern is normalised, so the names handed to the callback are in lower case.
    const std::string n = norm(pattern);
    const std::string folder = PathExtractDir(n, kAscii);
    const std::string mask = PathExtractName(n, kAscii);
    const auto dir = nodes.find(folder);
    // A missing folder is an error, but a mask that matches nothing in an existing folder returns
    // true without calling back.
    if (dir == nodes.end() || !dir->second.isDir) return fail(3);
    if (mask == "*") {
      // The two dot entries come first, as in a real listing, so a caller that deletes what it
      // finds has to skip them. A callback that returns false ends the search, which still counts
      // as successful.
      if (!each(FoundFile{".", kFileAttributeDirectory})) return true;
      if (!each(FoundFile{"..", kFileAttributeDirectory})) return true;
    }
    // The list of children is made before the loop, so the callback may delete the entry it has
    // just been given.
    for (const std::string& child : children(folder)) {
      const std::string name = PathExtractName(child, kAscii);
      if (matches(mask, name) && !each(FoundFile{name, nodes[child].attributes})) break;
    }
    return true;
  }
  std::string ExpandFileName(const std::string& name) override { return name; }
  void ScheduleRestartDelete(bool, const std::string& path) override {
    // This refusal is an exception, while the folder variant below returns false and sets error 5.
    // Neither records anything in that case.
    if (scheduleFails) throw ESetupError("MoveFileEx failed; code 5.");
    restartDeletes.push_back(norm(path));
    calls.push_back("restart-delete " + norm(path));
  }
  bool ScheduleRestartDeleteFolder(bool, const std::string& dir) override {
    if (scheduleFails) return fail(5);
    restartDeletedFolders.push_back(norm(dir));
    calls.push_back("restart-rmdir " + norm(dir));
    return true;
  }

  int32_t RegDeleteKeyTree(TRegView view, uint32_t root, const std::string& key) override {
    const std::string name = regName(view, root, key);
    if (keys.count(name) == 0) return kRegFileNotFound;
    // Deepest first; denied keys stay and so do their parents.
    std::vector<std::string> tree;
    for (const auto& [k, v] : keys) {
      // Comparing with the backslash included keeps a sibling out: "app2" is not taken for a
      // subkey of "app", but "app\x" is.
      if (k == name || k.compare(0, name.size() + 1, name + "\\") == 0) tree.push_back(k);
    }
    // A subkey's name is longer than its parent's, so sorting by falling length puts children
    // before their parents.
    std::sort(tree.begin(), tree.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    int32_t status = kRegSuccess;
    for (const std::string& k : tree) {
      // Looks at the map as it is now, after the deletions made so far. If app\a can be deleted
      // and app\b is denied, app\a goes, app\b stays, and app is kept because it still has a
      // subkey.
      const bool hasSubkeys = std::any_of(keys.begin(), keys.end(), [&](const auto& e) {
        return e.first.compare(0, k.size() + 1, k + "\\") == 0;
      });
      if (deniedKeys.count(k) != 0 || hasSubkeys) {
        // A surviving subkey also keeps the top key, so the result is access denied whenever part
        // of the tree is left.
        if (k == name) status = kRegAccessDenied;
        continue;
      }
      keys.erase(k);
      calls.push_back("regdelete " + k);
    }
    return status;
  }
  int32_t RegDeleteEmptyKey(TRegView view, uint32_t root, const std::string& key) override {
    const std::string name = regName(view, root, key);
    const auto it = keys.find(name);
    if (it == keys.end()) return kRegFileNotFound;
    if (deniedKeys.count(name) != 0) return kRegAccessDenied;
    const bool hasSubkeys = std::any_of(keys.begin(), keys.end(), [&](const auto& e) {
      return e.first.compare(0, name.size() + 1, name + "\\") == 0;
    });
    // Both subkeys and values keep a key alive. This check comes after the denial, so a denied key
    // with contents reports access denied.
    if (hasSubkeys || !it->second.values.empty()) return kRegDirNotEmpty;
    keys.erase(it);
    calls.push_back("regdelete " + name);
    return kRegSuccess;
  }
  TRegValueOutcome RegBlankValue(TRegView view, uint32_t root, const std::string& key,
                                 const std::string& value) override {
    const std::string name = regName(view, root, key);
    const auto it = keys.find(name);
    if (it == keys.end()) return TRegValueOutcome::KeyNotOpened;
    if (deniedKeys.count(name) != 0) return TRegValueOutcome::Failed;
    // Stores an empty value, creating it if the key did not have one; the key itself must exist.
    it->second.values[value] = "";
    calls.push_back("regblank " + name + "," + value);
    return TRegValueOutcome::Done;
  }
  TRegValueOutcome RegRemoveValue(TRegView view, uint32_t root, const std::string& key,
                                  const std::string& value) override {
    const std::string name = regName(view, root, key);
    const auto it = keys.find(name);
    if (it == keys.end()) return TRegValueOutcome::KeyNotOpened;
    // A value that is already gone counts as done and is not logged. The check comes before the
    // denial, so a denied key without the value also gives Done.
    if (it->second.values.count(value) == 0) return TRegValueOutcome::Done;
    if (deniedKeys.count(name) != 0) return TRegValueOutcome::Failed;
    it->second.values.erase(value);
    calls.push_back("regremove " + name + "," + value);
    return TRegValueOutcome::Done;
  }

  // An empty file name stands for win.ini. Tests that fill the ini map directly have to use the
  // names this returns.
  static std::string iniName(const std::string& file) { return file.empty() ? "win.ini" : norm(file); }
  void IniDeleteKey(const std::string& file, const std::string& section, const std::string& key) override {
    const auto f = ini.find(iniName(file));
    if (f != ini.end()) {
      const auto s = f->second.find(section);
      // A section that loses its last key stays in the map as an empty one, for which
      // IniSectionHasKeys returns false.
      if (s != f->second.end()) s->second.erase(key);
    }
    // Logged even when the file, section or key did not exist, so the log shows the request and
    // not a change.
    calls.push_back("inidelete " + iniName(file) + "," + section + "," + key);
  }
  bool IniSectionHasKeys(const std::string& file, const std::string& section) override {
    const auto f = ini.find(iniName(file));
    if (f == ini.end()) return false;
    const auto s = f->second.find(section);
    return s != f->second.end() && !s->second.empty();
  }
  void IniRemoveSection(const std::string& file, const std::string& section) override {
    const auto f = ini.find(iniName(file));
    if (f != ini.end()) {
      f->second.erase(section);
      // Drops the file's entry with its last section, so that a snapshot can equal one taken
      // before the file had any sections.
      if (f->second.empty()) ini.erase(f);
    }
    calls.push_back("iniremove " + iniName(file) + "," + section);
  }

  bool ReleaseSharedFileUse(TRegView view, const std::string& file) override {
    // Both exceptions come before the log entry, so a release that raises does not appear among
    // the calls.
    if (failingSharedKeys.count(norm(file)) != 0) throw ESetupError("ErrorRegOpenKey shared key");
    if (abortingSharedKeys.count(norm(file)) != 0) throw EAbort();
    auto& counts = view == TRegView::View64 ? sharedCounts64 : sharedCounts;
    calls.push_back(std::string("release") + (view == TRegView::View64 ? "64 " : " ") + norm(file));
    const auto it = counts.find(norm(file));
    // A file without a count gives false: the caller is not told that it released the last use.
    if (it == counts.end()) return false;
    // The count is lowered first. From 2 it drops to 1 and the result is false; from 1 it drops to
    // 0, the entry is erased and the result is true.
    if (--it->second > 0) return false;
    counts.erase(it);
    return true;
  }
  void UnregisterComServer(bool is64Bit, const std::string& file) override {
    // The attempt is logged before the failure check, so a failing unregistration still shows in
    // the order of calls. The type library variant does the same.
    calls.push_back(std::string("unregister-server") + (is64Bit ? "64 " : " ") + norm(file));
    if (failingUnregistrations.count(norm(file)) != 0) {
      throw ESetupError("DllUnregisterServer failed; code 0x80004005.");
    }
  }
  void UnregisterTypeLibrary(bool is64Bit, const std::string& file) override {
    calls.push_back(std::string("unregister-typelib") + (is64Bit ? "64 " : " ") + norm(file));
    if (failingUnregistrations.count(norm(file)) != 0) {
      throw ESetupError("UnRegisterTypeLib failed; code 0x80004005.");
    }
  }
  void RemoveFont(const std::string& fontName, const std::string& fontFile) override {
    calls.push_back("remove-font " + fontName + "," + norm(fontFile));
  }

  bool ShellExecuteOpen(const std::string& file, const std::string& parameters, const std::string& workingDir,
                        int showCommand, TWaitMode wait) override {
    return start("shell", file, parameters, workingDir, showCommand, wait);
  }
  bool CreateProcessRun(bool redirectionOff, const std::string& file, const std::string& parameters,
                        const std::string& workingDir, int showCommand, TWaitMode wait) override {
    // The redirection flag has no effect beyond the log, where it turns "run-exec" into
    // "run-exec64".
    return start(redirectionOff ? "exec64" : "exec", file, parameters, workingDir, showCommand, wait);
  }

  void NotifyShellFileDeleted(const std::string& file) override { calls.push_back("notify-deleted " + norm(file)); }
  void NotifyShellFolderRemoved(const std::string& dir) override { calls.push_back("notify-rmdir " + norm(dir)); }
  void NotifyShellFolderChanged(const std::string& dir) override { calls.push_back("notify-changed " + norm(dir)); }
  void NotifyShellAssociationsChanged() override { calls.push_back("notify-assoc"); }
  void BroadcastEnvironmentChange() override { calls.push_back("broadcast-environment"); }

  // The calls that begin with a prefix, in order.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls) {
      if (c.compare(0, prefix.size(), prefix) == 0) found.push_back(c);
    }
    return found;
  }
  // Gives the position of the first equal call, or the size of the log if there is none. A call
  // that never happened therefore seems to come after the others, so its presence has to be
  // checked before orders are compared.
  size_t indexOf(const std::string& call) const {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }

 private:
  // Returns false so that a failing operation can record its code and leave in one statement.
  bool fail(uint32_t code) {
    lastError = code;
    return false;
  }
  std::vector<std::string> children(const std::string& folder) const {
    std::vector<std::string> found;
    // A root such as "c:\" already ends in a backslash, and a second one would match nothing.
    const std::string prefix = folder.back() == '\\' ? folder : folder + "\\";
    for (const auto& [name, node] : nodes) {
      // Selects direct children: for "c:\app" it takes "c:\app\a.txt" but not "c:\app\sub\b.txt",
      // which has a further backslash. The size check leaves out the folder itself when it is a
      // root.
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          name.find('\\', prefix.size()) == std::string::npos) {
        found.push_back(name);
      }
    }
    return found;
  }
  static bool matches(const std::string& mask, const std::string& name) {
    if (mask.empty()) return name.empty();
    if (mask[0] == '*') {
      // Lets the star stand for each possible length, including none, and tries the rest of the
      // mask on what remains. For "a*.t?t" and "ab.txt" the star takes "b", and ".t?t" then
      // matches ".txt".
      for (size_t i = 0; i <= name.size(); ++i) {
        if (matches(mask.substr(1), name.substr(i))) return true;
      }
      return false;
    }
    if (name.empty()) return false;
    // A question mark needs exactly one character. Case plays no part, because FindFiles passes
    // normalised text on both sides.
    return (mask[0] == '?' || mask[0] == name[0]) && matches(mask.substr(1), name.substr(1));
  }
  bool start(const char* how, const std::string& file, const std::string& parameters, const std::string& workingDir,
             int showCommand, TWaitMode wait) {
    const char* waitText = wait == TWaitMode::NoWait ? "nowait" : wait == TWaitMode::UntilIdle ? "idle" : "end";
    // The fields are joined with bars and the file name is not normalised, as in "run-exec
    // C:\a.exe|/s|C:\|1|end". The entry is made before the check for missing programs, so a failed
    // start is visible too.
    calls.push_back(std::string("run-") + how + " " + file + "|" + parameters + "|" + workingDir + "|" +
                    std::to_string(showCommand) + "|" + waitText);
    if (missingPrograms.count(file) != 0) return fail(2);
    return true;
  }
};
