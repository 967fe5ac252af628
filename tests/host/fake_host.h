// Fakes of the movie, the main window and the system for the host's tests:
// the movie records every variable it is given, the system keeps files in
// memory and can fail a chosen step, the window records what it was asked.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/bridge/host_system.h"
#include "host/bridge/host_window.h"
#include "host/bridge/movie.h"

using Assignment = std::pair<std::string, std::string>;
using Assignments = std::vector<Assignment>;

class FakeMovie : public Movie {
 public:
  void SetMoviePath(const std::string& path) override { set.push_back({"<Movie>", path}); }
  void SetScaleMode(int mode) override { set.push_back({"<ScaleMode>", std::to_string(mode)}); }
  void SetVariable(const std::string& name, const std::string& value) override {
    set.push_back({name, value});
  }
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

class FakeWindow : public HostWindow {
 public:
  void SetTitle(const std::string& text) override { title = text; calls.push_back("title"); }
  void PlaceMovie(const Box& box) override { movieBox = box; calls.push_back("place"); }
  ClientSize GetClientSize() override { return client; }
  WindowPlacement GetPlacement() override { return placement; }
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

class FakeSystem : public HostSystem {
 public:
  struct Faults {
    std::string failCreate;        // OpenOutput of a path with this suffix fails
    long long failWriteAfter = -1; // a write that would pass this many bytes in one file fails
    bool failClose = false;
    bool failRename = false;
    bool failRead = false;
  };

  std::string ExecutablePath() override { return executable; }
  std::string TemporaryFolder() override { return temporary; }
  std::string FullPath(const std::string& path) override {
    if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
    return currentFolder + "\\" + path;
  }
  LocalTime Now() override { return now; }

  std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) override {
    ++opens;
    if (!faults.failCreate.empty() && path.ends_with(faults.failCreate)) return nullptr;
    if (readOnly.count(path)) return nullptr;
    if (!folderExists(path)) return nullptr;
    if (mode == OutputMode::kCreateNew && files.count(path)) return nullptr;
    files[path];  // created at once, as the system does
    return std::make_unique<File>(*this, path);
  }
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<Input>(*this, it->second);
  }
  bool RenameReplacing(const std::string& from, const std::string& to) override {
    if (faults.failRename || readOnly.count(to) || !files.count(from)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool RemoveFile(const std::string& path) override { return files.erase(path) > 0; }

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
  std::map<std::string, bool> readOnly;
  std::vector<std::string> missingFolders;
  Faults faults;
  std::deque<std::optional<std::string>> answers;  // dialog results, in order
  std::vector<std::pair<std::string, FileDialogOptions>> dialogs;
  std::vector<std::string> messages;
  int opens = 0;
  size_t largestWrite = 0;

 private:
  class File : public OutputFile {
   public:
    File(FakeSystem& system, std::string path) : system_(system), path_(std::move(path)) {}
    bool Write(std::string_view bytes) override {
      std::string& content = system_.files[path_];
      system_.largestWrite = std::max(system_.largestWrite, bytes.size());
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
    bool Close() override { return !system_.faults.failClose; }

   private:
    FakeSystem& system_;
    std::string path_;
  };
  class Input : public InputFile {
   public:
    Input(FakeSystem& system, std::string content) : system_(system), content_(std::move(content)) {}
    std::ptrdiff_t Read(char* buffer, std::size_t size) override {
      if (system_.faults.failRead && offset_ > 0) return -1;
      size_t n = std::min(size, content_.size() - offset_);
      content_.copy(buffer, n, offset_);
      offset_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    FakeSystem& system_;
    std::string content_;
    size_t offset_ = 0;
  };

  bool folderExists(const std::string& path) const {
    for (const std::string& folder : missingFolders)
      if (path.starts_with(folder + "\\")) return false;
    return true;
  }
  std::optional<std::string> nextAnswer() {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> a = answers.front();
    answers.pop_front();
    return a;
  }
};
