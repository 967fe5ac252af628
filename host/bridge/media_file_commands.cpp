// Media file commands: choosing, reading and copying files, moving generated
// media to the lecture and deleting the unused ones. Deletion touches only
// names this program generates, prefix_name_YYMMDDhhmmss.extension, whatever
// else a wildcard happens to match in the folder.
#include <cctype>
#include <string>
#include <vector>

#include "host/bridge/activity_log.h"
#include "host/bridge/host_bridge.h"
#include "host/core/path_text.h"
#include "host/core/shared_file_operations.h"
#include "host/media/media_names.h"

namespace {

struct GeneratedKind {
  const char* pattern;
  const char* prefix;
  const char* extension;
};
constexpr GeneratedKind kGeneratedKinds[] = {{"image_*.jpg", "image_", ".jpg"}, {"video_*.flv", "video_", ".flv"}};
constexpr size_t kStampDigits = 12;

// A name as MediaNaming::NewFileName makes them. The system's wildcard also
// matches names it should not (a short 8.3 alias ending in .JPG,
// image_holiday.jpg that the author put there), and those are never deleted.
bool IsGeneratedName(const std::string& name, const GeneratedKind& kind) {
  const std::string_view prefix = kind.prefix, extension = kind.extension;
  if (name.size() < prefix.size() + 1 + kStampDigits + extension.size()) return false;
  if (!StartsWithIgnoringCase(name, prefix) || !EndsWithIgnoringCase(name, extension)) return false;
  const size_t stamp = name.size() - extension.size() - kStampDigits;
  for (size_t i = stamp; i < stamp + kStampDigits; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  // The "_" before the stamp is a character of its own, not the second byte
  // of one.
  return EndsWithIgnoringCase(std::string_view(name).substr(0, stamp), "_");
}

// In the current folder: every generated picture and video that keep does
// not name. Whatever else the wildcards match is added to the list kept.
void DeleteGeneratedMedia(HostFiles& files, const std::vector<std::string>& keep) {
  for (const GeneratedKind& kind : kGeneratedKinds) {
    std::vector<std::string> kept;
    for (const FoundFile& found : files.FindFiles(kind.pattern))
      if (!found.folder && !IsGeneratedName(found.name, kind)) kept.push_back(found.name);
    for (const std::string& name : keep)
      if (!name.empty()) kept.push_back(name);
    DeleteMatchingFiles(files, kind.pattern, &kept);
  }
}

void DeleteGeneratedMediaIn(HostFiles& files, const std::string& folder, const std::vector<std::string>& keep) {
  CurrentFolderGuard restore(files);
  if (files.SetCurrentFolder(folder)) DeleteGeneratedMedia(files, keep);
}

// The next text of a "," separated list from position at, and at moved past
// its ",".
std::string NextListText(const std::string& list, size_t& at) {
  size_t comma = list.find(',', at);
  if (comma == std::string::npos) comma = list.size();
  std::string text = list.substr(at, comma - at);
  at = comma < list.size() ? comma + 1 : comma;
  return text;
}

}  // namespace

void HostBridge::OpenAnyFile(const std::string& filter) {
  std::optional<std::string> path = system_.ChooseFileToOpen({filter + "All Files (*.*)|*.*||", "xml"});
  if (!path) {
    movie_.SetVariable("command", "Open Cancel");
    return;
  }
  movie_.SetVariable("externalFile", *path);
  movie_.SetVariable("command", "Open OK");
}

void HostBridge::ReadMediaTextFile(const std::string& path) {
  std::optional<std::string> text;
  if (!path.empty() && path.size() <= kLongestAnsiPath) text = ReadTextFile(system_, path);
  if (!text) {
    movie_.SetVariable("command", "Read Failed");
    return;
  }
  // The movie wants the status before the text here.
  movie_.SetVariable("command", "Read OK");
  movie_.SetVariable("externalFile", *text);
}

void HostBridge::OpenAndReadMediaTextFile(const std::string& filter) {
  std::optional<std::string> path = system_.ChooseFileToOpen({filter + "All Files (*.*)|*.*||", "xml"});
  if (!path) {
    movie_.SetVariable("command", "Open Cancel");
    return;
  }
  movie_.SetVariable("externalFile", *path);
  ReadMediaTextFile(*path);
}

// The movie goes on as if every copy worked; the log is where a failed one shows.
void HostBridge::CopyMediaFile(const std::string& sourceAndTarget) {
  size_t star = sourceAndTarget.find('*');
  std::string source = star == std::string::npos ? std::string() : sourceAndTarget.substr(0, star);
  std::string target = star == std::string::npos ? sourceAndTarget : sourceAndTarget.substr(star + 1);
  bool copied = !source.empty() && !target.empty() && source.size() <= kLongestAnsiPath &&
                target.size() <= kLongestAnsiPath && system_.CopyFileReplacing(source, target);
  if (!copied) WriteLog(system_, system_, programFolder_, "Copy File failed: " + source + " to " + target);
  movie_.SetVariable("command", "Copy OK");
}

void HostBridge::Retrieve() {
  const std::string list = movie_.GetVariable("filesForRetrieve") + ",";
  const std::string document = movie_.GetVariable("currentFile");
  movie_.SetVariable("filesForRetrieve", "");
  // Without a document there is no media folder to move to, and a dot in a
  // folder name is not the document's extension.
  if (document.empty()) return;
  size_t dot = LastDot(document);
  size_t slash = LastBackslash(document);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = document.size();
  const std::string mediaFolder = document.substr(0, dot) + " files\\";

  bool folderMade = false;
  size_t at = 0;
  while (list.size() - at > 1) {
    std::string path = NextListText(list, at);
    NextListText(list, at);  // the pair's second text is the movie's own
    std::string_view folder = FolderPart(path);
    if (folder != mediaNames_.temporaryFolder()) continue;
    if (!folderMade) {
      CurrentFolderGuard restore(system_);
      if (!system_.SetCurrentFolder(mediaFolder)) system_.CreateFolder(mediaFolder);
      folderMade = true;
    }
    system_.MoveFileKeeping(path, mediaFolder + std::string(NamePart(path)));
  }
}

void HostBridge::Cleanup() {
  const std::string document = movie_.GetVariable("currentFile");
  if (!document.empty()) {
    const std::string list = movie_.GetVariable("fileList") + ",";
    // Every source the lecture still lists is kept, however many there are.
    std::vector<std::string> keep;
    size_t at = 0;
    while (list.size() - at > 1) {
      keep.emplace_back(NamePart(NextListText(list, at)));
      NextListText(list, at);
    }
    DeleteGeneratedMediaIn(system_, MediaFolderOf(document, mediaNames_.temporaryFolder()), keep);
  } else {
    DeleteGeneratedMediaIn(system_, mediaNames_.temporaryFolder(), {});
  }
  mediaNames_.MediaCleanedUp();
}

// Generated media left in the temporary folder go with the window; media
// folders of documents are the author's. A converter still running is ended
// first: it would otherwise go on writing a file the clean-up cannot remove.
void HostBridge::OnWindowDestroyed() {
  if (converterRuns_) converterRuns_->StopAll(5000);
  if (mediaNames_.mediaCreated()) DeleteGeneratedMediaIn(system_, mediaNames_.temporaryFolder(), {});
}
