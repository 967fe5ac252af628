// Media file commands: choosing, reading and copying files, moving generated
// media to the lecture and deleting the unused ones. Deletion touches only
// names this program generates, prefix_name_YYMMDDhhmmss.extension, whatever
// else a wildcard happens to match in the folder.
#include <cctype>
#include <string>
#include <vector>

#include "host/bridge/activity_log.h"
#include "host/bridge/host_bridge.h"
#include "host/core/shared_file_operations.h"
#include "host/media/media_names.h"

namespace {

// The longest path the system's 8-bit file calls take.
constexpr size_t kLongestPath = 259;

struct GeneratedKind {
  const char* pattern;
  const char* prefix;
  const char* extension;
};
constexpr GeneratedKind kGeneratedKinds[] = {{"image_*.jpg", "image_", ".jpg"}, {"video_*.flv", "video_", ".flv"}};
constexpr size_t kStampDigits = 12;

bool StartsOrEndsIgnoringCase(const std::string& text, const std::string& part, bool atStart) {
  if (text.size() < part.size()) return false;
  size_t from = atStart ? 0 : text.size() - part.size();
  for (size_t i = 0; i < part.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[from + i])) != std::tolower(static_cast<unsigned char>(part[i])))
      return false;
  return true;
}

// A name as MakeMediaFileName makes them. The system's wildcard also matches
// names it should not (a short 8.3 alias ending in .JPG, image_holiday.jpg
// that the author put there), and those are never deleted.
bool IsGeneratedName(const std::string& name, const GeneratedKind& kind) {
  const std::string prefix = kind.prefix, extension = kind.extension;
  if (name.size() < prefix.size() + 1 + kStampDigits + extension.size()) return false;
  if (!StartsOrEndsIgnoringCase(name, prefix, true) || !StartsOrEndsIgnoringCase(name, extension, false))
    return false;
  const size_t stamp = name.size() - extension.size() - kStampDigits;
  for (size_t i = stamp; i < stamp + kStampDigits; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return name[stamp - 1] == '_';
}

// In the current folder: every generated picture and video that keep does
// not name. Whatever else the wildcards match is added to the list kept.
void DeleteGeneratedMedia(HostSystem& system, const std::vector<std::string>& keep) {
  for (const GeneratedKind& kind : kGeneratedKinds) {
    std::vector<std::string> kept;
    for (const FoundFile& found : system.FindFiles(kind.pattern))
      if (!found.folder && !IsGeneratedName(found.name, kind)) kept.push_back(found.name);
    for (const std::string& name : keep)
      if (!name.empty()) kept.push_back(name);
    DeleteMatchingFiles(system, kind.pattern, &kept);
  }
}

void DeleteGeneratedMediaIn(HostSystem& system, const std::string& folder, const std::vector<std::string>& keep) {
  CurrentFolderGuard restore(system);
  if (system.SetCurrentFolder(folder)) DeleteGeneratedMedia(system, keep);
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

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  if (!path.empty() && path.size() <= kLongestPath) text = ReadTextFile(system_, path);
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
  bool copied = !source.empty() && !target.empty() && source.size() <= kLongestPath &&
                target.size() <= kLongestPath && system_.CopyFileReplacing(source, target);
  if (!copied) WriteLog(system_, programFolder_, "Copy File failed: " + source + " to " + target);
  movie_.SetVariable("command", "Copy OK");
}

void HostBridge::Retrieve() {
  const std::string list = movie_.GetVariable("filesForRetrieve") + ",";
  const std::string document = movie_.GetVariable("currentFile");
  movie_.SetVariable("filesForRetrieve", "");
  // Without a document there is no media folder to move to, and a dot in a
  // folder name is not the document's extension.
  if (document.empty()) return;
  size_t dot = document.rfind('.');
  size_t slash = document.rfind('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = document.size();
  const std::string mediaFolder = document.substr(0, dot) + " files\\";

  bool folderMade = false;
  size_t at = 0;
  while (list.size() - at > 1) {
    std::string path = NextListText(list, at);
    NextListText(list, at);  // the pair's second text is the movie's own
    size_t lastSlash = path.rfind('\\');
    std::string folder = lastSlash == std::string::npos ? std::string() : path.substr(0, lastSlash + 1);
    if (folder != temporaryFolder_) continue;
    if (!folderMade) {
      CurrentFolderGuard restore(system_);
      if (!system_.SetCurrentFolder(mediaFolder)) system_.CreateFolder(mediaFolder);
      folderMade = true;
    }
    system_.MoveFileKeeping(path, mediaFolder + path.substr(lastSlash + 1));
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
      keep.push_back(FileNameOf(NextListText(list, at)));
      NextListText(list, at);
    }
    DeleteGeneratedMediaIn(system_, MediaFolderOf(document, temporaryFolder_), keep);
  } else {
    DeleteGeneratedMediaIn(system_, temporaryFolder_, {});
  }
  mediaCreated_ = false;
}

// Generated media left in the temporary folder go with the window; media
// folders of documents are the author's. A converter still running is ended
// first: it would otherwise go on writing a file the clean-up cannot remove.
void HostBridge::OnWindowDestroyed() {
  if (converterRuns_) converterRuns_->StopAll(5000);
  if (mediaCreated_) DeleteGeneratedMediaIn(system_, temporaryFolder_, {});
}
