// Fakes of the movie, the main window and the system for the host's tests:
// the movie records every variable it is given, the system keeps files in
// memory and can fail a chosen step, the window records what it was asked.
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/bridge/host_window.h"
#include "host/core/host_system.h"
#include "host/core/movie.h"

using Assignment = std::pair<std::string, std::string>;
using Assignments = std::vector<Assignment>;

// Property settings go into the same list as variables, under names in angle brackets, so a test
// can check the order between the two. Setting a variable does not change what GetVariable
// answers; a test fills that map itself.
class FakeMovie : public Movie {
 public:
  void SetMoviePath(const std::string& path) override { set.push_back({"<Movie>", path}); }
  void SetScaleMode(int mode) override { set.push_back({"<ScaleMode>", std::to_string(mode)}); }
  void SetVariable(const std::string& name, const std::string& value) override {
    set.push_back({name, value});
  }
  // The request is recorded before the lookup, so a name that was never filled in still shows up
  // in the list and answers with an empty string.
  std::string GetVariable(const std::string& name) override {
    read.push_back(name);
    auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  }
  // Only the variables, without the control's properties.
  Assignments Variables() const {
    Assignments out;
    for (const auto& a : set)
      if (a.first[0] != '<') out.push_back(a);
    return out;
  }

  std::map<std::string, std::string> variables;  // what GetVariable answers
  Assignments set;                                // every SetVariable, in order
  std::vector<std::string> read;                  // every GetVariable, in order
};

// Commands append a word to one shared list, which lets a test check their order across different
// methods. The queries return preset fields and leave no trace there.
class FakeWindow : public HostWindow {
 public:
  void SetTitle(const std::string& text) override { title = text; calls.push_back("title"); }
  void PlaceMovie(const Box& box) override { movieBox = box; calls.push_back("place"); }
  ClientSize GetClientSize() override { return client; }
  WindowPlacement GetPlacement() override { return placement; }
  // The placement is recorded but not adopted: GetPlacement goes on returning the preset value
  // after this.
  void SetPlacement(const WindowPlacement& p) override {
    applied.push_back(p);
    calls.push_back("placement");
  }
  bool IsMinimised() override { return minimised; }
  int SizingFrameWidth() override { return 4; }
  int CaptionHeight() override { return 19; }
  void EnterPopupStyle() override { calls.push_back("popup"); }
  void LeavePopupStyle() override { calls.push_back("normal"); }
  void AcceptDroppedFiles(bool accept) override {
    calls.push_back(accept ? "drop on" : "drop off");
  }
  void EndWindow() override { calls.push_back("end"); }

  std::string title;
  std::optional<Box> movieBox;
  ClientSize client{1000, 580};
  WindowPlacement placement{kShowNormal, {10, 20, 830, 640}};
  bool minimised = false;
  std::vector<WindowPlacement> applied;
  std::vector<std::string> calls;
};

// The disk is one map from full path to contents, looked up with exact case. A folder exists as a
// folder because a file lies beneath it, because it is listed, or because it is a bare drive; a
// separate list marks folders as gone. OpenOutput, OpenInput, RenameReplacing and CopyAttributes
// use paths as given, while the other file and folder calls first complete them from the current
// folder.
class FakeSystem : public HostSystem {
 public:
  // With the defaults nothing fails. Apart from failReadOf, which is compared when a file is
  // opened, the settings are looked at during each call, so a test may switch a fault on while a
  // file is already open.
  struct Faults {
    std::string failCreate;        // OpenOutput of a path with this suffix fails
    long long failWriteAfter = -1; // a write that would pass this many bytes in one file fails
    bool failClose = false;
    bool failRename = false;
    bool failRead = false;       // every read after a file's first fails
    std::string failReadOf;      // the same, for this path only
    bool failCopy = false;
    bool failRun = false;
    // No new file can be made in this folder (given with its backslash),
    // while files already there can still be written, as where the user may
    // change files but not add them.
    std::string refuseNewIn;
    // Paths longer than this are refused, as the ANSI calls refuse more than
    // 259 characters; 0 for no limit.
    size_t longestPath = 0;
  };

  std::string ExecutablePath() override { return executable; }
  std::string TemporaryFolder() override { return temporary; }
  // A drive letter or a leading double backslash marks a path as full already. Anything else is
  // joined to the current folder, which is kept without a trailing backslash: at the root it is
  // "C:", and "a.txt" becomes "C:\a.txt".
  std::string FullPath(const std::string& path) override {
    if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
    return currentFolder + "\\" + path;
  }
  LocalTime Now() override { return now; }

  // Refusals all come before the contents are touched, so a failed open leaves an existing file as
  // it was. The counter goes up for refused attempts as well.
  std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) override {
    ++opens;
    if (!faults.failCreate.empty() && path.ends_with(faults.failCreate)) return nullptr;
    if (tooLong(path) || readOnly.count(path)) return nullptr;
    // This refuses just the folders marked as missing. A folder nobody has mentioned is taken to
    // exist, so a test can write to a fresh path without setting it up, whereas copying, moving
    // and creating folders need a parent that KindOf reports as a folder.
    if (!folderExists(path)) return nullptr;
    if (mode == OutputMode::kCreateNew && files.count(path)) return nullptr;
    if (mode == OutputMode::kOverwrite && !files.count(path)) return nullptr;
    // The search for a further backslash limits the refusal to the folder itself: with "C:\L\"
    // refused, "C:\L\a.tmp" fails but "C:\L\sub\a.tmp" does not.
    if (!files.count(path) && !faults.refuseNewIn.empty() && path.starts_with(faults.refuseNewIn) &&
        path.find('\\', faults.refuseNewIn.size()) == std::string::npos)
      return nullptr;
    // The old contents vanish on opening, not at the first write, so a caller that may need them
    // back has to save them beforehand.
    if (mode == OutputMode::kOverwrite) files[path].clear();
    files[path];  // created at once, as the system does
    return std::make_unique<File>(*this, path);
  }
  // The reader gets its own copy of the contents, so later writes, renames or deletions do not
  // change what it returns.
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end() || tooLong(path)) return nullptr;
    return std::make_unique<Input>(*this, it->second, path == faults.failReadOf);
  }
  bool RenameReplacing(const std::string& from, const std::string& to) override {
    if (faults.failRename || readOnly.count(to) || !files.count(from) || tooLong(from) || tooLong(to))
      return false;
    files[to] = files[from];
    files.erase(from);
    // The moved file keeps its own attributes, as the system's move does.
    attributes.erase(to);
    // The target's earlier attributes are gone by now. A caller that wants them on the new file
    // must copy them to the source before renaming.
    if (attributes.count(from)) attributes[to] = attributes[from];
    attributes.erase(from);
    return true;
  }
  bool RemoveFile(const std::string& path) override {
    attributes.erase(FullPath(path));
    // Erasing reports how many entries went, so removing a file that does not exist counts as
    // failure.
    return !readOnly.count(FullPath(path)) && files.erase(FullPath(path)) > 0;
  }
  bool CopyAttributes(const std::string& from, const std::string& to) override {
    if (!files.count(from) || !files.count(to)) return false;
    // Clearing first means that a source without attributes leaves the target without them too,
    // rather than with its old ones.
    attributes.erase(to);
    if (attributes.count(from)) attributes[to] = attributes[from];
    return true;
  }

  std::string CurrentFolder() override { return currentFolder; }
  bool SetCurrentFolder(const std::string& path) override {
    std::string full = Canonical(FullPath(path));
    if (KindOf(full) != PathKind::kFolder) return false;
    currentFolder = full;
    return true;
  }
  // The order matters: a file wins, then a folder marked as missing overrules the remaining
  // checks, then come listed folders and bare drives such as "C:". Last, a file beneath the path
  // implies the folder. Listed folders do not imply their parents, so listing "C:\a\b" alone
  // leaves "C:\a" missing.
  PathKind KindOf(const std::string& path) override {
    std::string full = Canonical(FullPath(path));
    if (files.count(full)) return PathKind::kFile;
    // The added backslash makes the check cover the folder itself and not just its parents: with
    // "C:\Temp" marked as missing, "C:\Temp" must be reported so as well.
    if (!folderExists(full + "\\")) return PathKind::kMissing;
    if (folders.count(full) || full.size() == 2) return PathKind::kFolder;
    for (const auto& [name, content] : files)
      if (name.starts_with(full + "\\")) return PathKind::kFolder;
    return PathKind::kMissing;
  }
  bool CreateFolder(const std::string& path) override {
    std::string full = Canonical(FullPath(path));
    if (KindOf(full) != PathKind::kMissing || !folderExists(full)) return false;
    // The parent has to be there already, as one call makes one level: "C:\Out\New" needs
    // "C:\Out", while "C:\New" needs "C:", which counts as a folder by its length.
    size_t slash = full.rfind('\\');
    if (slash == std::string::npos || KindOf(full.substr(0, slash)) != PathKind::kFolder) return false;
    // Without this, a folder that was removed and made again would still be reported as missing.
    std::erase(missingFolders, full);
    folders.insert(full);
    return true;
  }
  // Refuses while a file or a listed folder lies beneath, so callers have to empty a folder from
  // the inside out.
  bool RemoveFolder(const std::string& path) override {
    std::string full = Canonical(FullPath(path));
    if (KindOf(full) != PathKind::kFolder) return false;
    for (const auto& [name, content] : files)
      if (name.starts_with(full + "\\")) return false;
    for (const std::string& folder : folders)
      if (folder.starts_with(full + "\\")) return false;
    folders.erase(full);
    // Marking the folder as missing, beyond unlisting it, makes OpenOutput fail beneath it until
    // CreateFolder brings it back.
    missingFolders.push_back(full);
    return true;
  }
  bool CopyFileReplacing(const std::string& from, const std::string& to) override {
    std::string source = FullPath(from), target = FullPath(to);
    // Recorded before the checks, with both paths completed, so copies that fail are listed too.
    copies.push_back({source, target});
    if (faults.failCopy || !files.count(source) || readOnly.count(target)) return false;
    size_t slash = target.rfind('\\');
    if (slash == std::string::npos || KindOf(target.substr(0, slash)) != PathKind::kFolder) return false;
    files[target] = files[source];
    return true;
  }
  bool MoveFileKeeping(const std::string& from, const std::string& to) override {
    std::string source = FullPath(from), target = FullPath(to);
    // A file or a folder already at the target stops the move, unlike RenameReplacing, which
    // overwrites a file.
    if (!files.count(source) || KindOf(target) != PathKind::kMissing) return false;
    size_t slash = target.rfind('\\');
    if (slash == std::string::npos || KindOf(target.substr(0, slash)) != PathKind::kFolder) return false;
    files[target] = files[source];
    files.erase(source);
    return true;
  }
  // The part after the last backslash is the mask and the part before it is taken literally. Names
  // come back without their folder, in sorted order, and a folder that does not exist gives an
  // empty list.
  std::vector<FoundFile> FindFiles(const std::string& pattern) override {
    std::string full = FullPath(pattern);
    size_t slash = full.rfind('\\');
    std::string folder = full.substr(0, slash), mask = full.substr(slash + 1);
    std::vector<FoundFile> found;
    if (KindOf(folder) != PathKind::kFolder) return found;
    // Keyed by name so that a folder holding several files is listed once.
    std::map<std::string, bool> entries;  // name -> folder
    // Cuts a path down to its entry directly inside the searched folder. Searching "C:\Out", the
    // file "C:\Out\Data\a.jpg" leaves "Data\a.jpg" and is entered as the folder "Data";
    // "C:\Out\x.zip" is entered as the file "x.zip".
    auto consider = [&](const std::string& path, bool isFolder) {
      if (!path.starts_with(folder + "\\")) return;
      std::string rest = path.substr(folder.size() + 1);
      size_t next = rest.find('\\');
      if (next != std::string::npos) entries.emplace(rest.substr(0, next), true);
      else entries.emplace(rest, isFolder);
    };
    for (const auto& [name, content] : files) consider(name, false);
    // Files alone would miss the empty folders, which exist just by being listed.
    for (const std::string& f : folders) consider(f, true);
    for (const auto& [name, isFolder] : entries)
      if (folderExists(folder + "\\" + name + "\\") && WildcardMatches(mask, name))
        found.push_back({name, isFolder});
    return found;
  }
  long long SecondsSince1970() override { return seconds; }
  std::unique_ptr<HostProcess> RunHidden(const std::string& commandLine) override {
    commandLines.push_back(commandLine);
    if (faults.failRun) return nullptr;
    if (onRun) onRun(commandLine);
    return std::make_unique<Process>(exitCode);
  }

  // "*" and "?" as the system's listing matches them, ignoring case; "*.*"
  // matches every name.
  static bool WildcardMatches(const std::string& mask, const std::string& name) {
    if (mask == "*.*") return true;
    // star is the position of the latest "*" in the mask and mark is where the name resumes after
    // the text that star has taken. Going back to the latest star alone is enough. For "*ab" and
    // "aab", the first "a" matches, "b" fails against the second "a", the star then takes one
    // character, and "ab" matches the rest.
    size_t m = 0, n = 0, star = std::string::npos, mark = 0;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F give where char is signed.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    while (n < name.size()) {
      if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
        ++m, ++n;
      } else if (m < mask.size() && mask[m] == '*') {
        star = m++, mark = n;
      } else if (star != std::string::npos) {
        // On a mismatch the latest star takes one more character of the name, and the mask starts
        // again just behind it.
        m = star + 1, n = ++mark;
      } else {
        return false;
      }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The name is used up, so whatever is left of the mask beyond stars means no match: "a?" does
    // not match "a".
    return m == mask.size();
  }

  std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) override {
    dialogs.push_back({"open", options});
    return nextAnswer();
  }
  std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) override {
    dialogs.push_back({"save", options});
    return nextAnswer();
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  std::string executable = "C:\\Program Files\\Tesvel\\Tesvel.exe";
  std::string temporary = "C:\\Temp";
  std::string currentFolder = "C:\\Work";
  LocalTime now{9, 5, 7};
  std::map<std::string, std::string> files;
  // Being in the map is what makes a file read-only; the fake does not look at the bool, so an
  // entry holding false refuses as well.
  std::map<std::string, bool> readOnly;
  std::map<std::string, std::string> attributes;  // "hidden" and the like, by file
  // Entries carry no trailing backslash, because the check adds one itself.
  std::vector<std::string> missingFolders;
  std::set<std::string> folders;  // created or known to exist, beside those holding files
  std::vector<std::pair<std::string, std::string>> copies;  // every copy asked for
  std::vector<std::string> commandLines;                   // every RunHidden
  std::function<void(const std::string&)> onRun;           // what a started program does
  int exitCode = 0;
  long long seconds = 1136642709;  // 2006-01-07 14:05:09 UTC
  Faults faults;
  std::deque<std::optional<std::string>> answers;  // dialog results, in order
  std::vector<std::pair<std::string, FileDialogOptions>> dialogs;
  std::vector<std::string> messages;
  int opens = 0;
  // Size of the largest single write, refused ones included, which lets a test check that output
  // goes out in limited pieces.
  size_t largestWrite = 0;

 private:
  // Writes go straight into the system's map, so a test sees partial contents while the file is
  // still open. The system must outlive this object.
  class File : public OutputFile {
   public:
    File(FakeSystem& system, std::string path) : system_(system), path_(std::move(path)) {}
    bool Write(std::string_view bytes) override {
      std::string& content = system_.files[path_];
      system_.largestWrite = std::max(system_.largestWrite, bytes.size());
      // The limit applies to the file's total size, not to one call. With a limit of 70000,
      // writing 100000 bytes to an empty file leaves 70000 in it and returns false.
      if (system_.faults.failWriteAfter >= 0 &&
          static_cast<long long>(content.size() + bytes.size()) > system_.faults.failWriteAfter) {
        // A full disk: part of the bytes land, the call fails.
        size_t limit = static_cast<size_t>(system_.faults.failWriteAfter);
        if (content.size() < limit) content.append(bytes.substr(0, limit - content.size()));
        return false;
      }
      content.append(bytes);
      return true;
    }
    // A failing close undoes nothing: the bytes already written stay in the file.
    bool Close() override { return !system_.faults.failClose; }

   private:
    FakeSystem& system_;
    std::string path_;
  };
  // Stands for a program that has already finished, since RunHidden ran its effects first. Waiting
  // therefore succeeds at once and there is nothing left to terminate.
  class Process : public HostProcess {
   public:
    explicit Process(int exitCode) : exitCode_(exitCode) {}
    void Wait() override {}
    bool WaitFor(int) override { return true; }
    bool Terminate(int) override { return false; }
    int ExitCode() override { return exitCode_; }

   private:
    int exitCode_;
  };
  // Paths as the fake keeps them: without a trailing backslash.
  static std::string Canonical(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    // The loop above stops at "C:\", which is shortened to "C:" here. KindOf relies on this when
    // it takes a two-character path for a drive.
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\') path.pop_back();
    return path;
  }
  class Input : public InputFile {
   public:
    Input(FakeSystem& system, std::string content, bool failing)
        : system_(system), content_(std::move(content)), failing_(failing) {}
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
      // The first read succeeds even with a fault set, so the failure strikes part-way. A
      // 3000-byte file read into a larger buffer gives 3000 and then -1, where a sound file gives
      // 0 for its end; a caller that stops after one read would not notice.
      if ((system_.faults.failRead || failing_) && offset_ > 0) return -1;
      size_t n = std::min(size, content_.size() - offset_);
      content_.copy(buffer, n, offset_);
      offset_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    FakeSystem& system_;
    std::string content_;
    bool failing_;
    size_t offset_ = 0;
  };

  // A path of exactly the limit passes: with 259, a path of 260 characters is the first to be
  // refused.
  bool tooLong(const std::string& path) const { return faults.longestPath > 0 && path.size() > faults.longestPath; }
  // Comparing with a backslash added keeps a missing "C:\Temp" from hiding "C:\Temp2\a.txt".
  bool folderExists(const std::string& path) const {
    for (const std::string& folder : missingFolders)
      if (path.starts_with(folder + "\\")) return false;
    return true;
  }
  // Open and save dialogs draw from one queue, so answers must be queued in the order the dialogs
  // will appear. An empty queue gives no choice, as does an empty optional placed in it.
  std::optional<std::string> nextAnswer() {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> a = answers.front();
    answers.pop_front();
    return a;
  }
};

// The clipboard commands' fakes: a clipboard with chosen contents that can be
// held by another program, and a shell that records what it was asked.
#include "host/bridge/shell_services.h"
#include "host/media/clipboard_services.h"

// Reading and placing contents need a successful Open first, while Has works on a closed clipboard
// too, as on Windows. Open and Close are logged so that a test can check that they pair up.
class FakeClipboard : public ClipboardServices {
 public:
  bool Open() override {
    calls.push_back("open");
    // A second Open without a Close fails, just as when another program holds the clipboard.
    if (heldElsewhere || isOpen) return false;
    isOpen = true;
    return true;
  }
  void Close() override {
    calls.push_back("close");
    isOpen = false;
  }
  bool Has(ClipboardFormat format) override {
    switch (format) {
      case ClipboardFormat::kText: return text.has_value();
      case ClipboardFormat::kBitmap: return dib.has_value();
      case ClipboardFormat::kMetafilePicture: return metafile.has_value();
    }
    return false;
  }
  std::optional<std::string> GetText() override {
    if (!isOpen) return std::nullopt;
    return text;
  }
  bool ReadBitmap(const std::function<void(std::span<const uint8_t>)>& use) override {
    if (!isOpen || !dib) return false;
    use(*dib);
    return true;
  }
  std::optional<Bitmap24> RenderMetafilePicture() override {
    if (!isOpen) return std::nullopt;
    return metafile;
  }
  bool SetText(const std::string& placed) override {
    if (!isOpen || failSet) return false;
    text = placed;
    // Placing text drops the other formats, so the clipboard never holds new text beside an older
    // picture. A refused call returns earlier and leaves the contents alone.
    dib.reset();
    metafile.reset();
    return true;
  }

  std::optional<std::string> text;
  std::optional<std::vector<uint8_t>> dib;  // the whole block
  std::optional<Bitmap24> metafile;          // what rendering the picture gives
  bool heldElsewhere = false;
  bool failSet = false;
  bool isOpen = false;
  std::vector<std::string> calls;
};

// Requests are recorded before the answer is given, so refused ones can be checked as well.
class FakeShell : public ShellServices {
 public:
  bool ShowHelp(const std::string& fileAndTopic, int command) override {
    help.push_back({fileAndTopic, command});
    return helpAvailable;
  }
  std::optional<std::string> BrowseForFolder(const std::string& initialFolder) override {
    browsed.push_back(initialFolder);
    return folder;
  }
  bool Launch(const std::string& verb, const std::string& path) override {
    launched.push_back({verb, path});
    // Succeeds when the verb is among those listed. Taking "edit" out of the list lets a test see
    // what the caller does when that verb is refused.
    return std::find(verbs.begin(), verbs.end(), verb) != verbs.end();
  }

  std::vector<std::pair<std::string, int>> help;
  bool helpAvailable = true;
  std::vector<std::string> browsed;
  std::optional<std::string> folder;              // the browser's answer
  std::vector<std::pair<std::string, std::string>> launched;
  std::vector<std::string> verbs = {"edit", "open"};  // the verbs the file's type has
};
