// "Help", "Select Dir" and "Edit File". The help index is read line by line,
// and a line longer than the index's 255 characters is cut there: its rest
// is never taken for an entry of its own.
#include <string>

#include "host/bridge/host_bridge.h"
#include "host/bridge/shell_services.h"
#include "host/core/path_text.h"
#include "host/core/program_folders.h"

namespace {

constexpr size_t kLongestIndexLine = 255;

std::string TrimEnd(std::string text, const char* characters) {
  size_t end = text.find_last_not_of(characters);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The topic part of the line when its key part is key exactly.
std::optional<std::string> TopicOnLine(const std::string& rawLine, const std::string& key) {
  const std::string line = TrimEnd(rawLine, " \t\r\n");
  size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  // Blanks before the key count as blanks around it, as the index is written.
  std::string indexKey = TrimEnd(line.substr(0, equals), " \t");
  indexKey.erase(0, indexKey.find_first_not_of(" \t"));
  if (indexKey != key) return std::nullopt;
  size_t topic = line.find_first_not_of(" \t", equals + 1);
  return topic == std::string::npos ? std::string() : line.substr(topic);
}

// "::/" and the topic of key in the index, empty when the key is not there
// or the index cannot be read.
std::string HelpTopicFor(HostFiles& files, const std::string& indexPath, const std::string& key) {
  std::unique_ptr<InputFile> index = files.OpenInput(indexPath);
  if (!index) return {};
  std::string line;
  char buffer[4096];
  for (;;) {
    std::ptrdiff_t n = index->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        if (std::optional<std::string> topic = TopicOnLine(line, key)) return "::/" + *topic;
        line.clear();
      } else if (line.size() < kLongestIndexLine) {
        line += buffer[i];
      }
    }
  }
  // The last line may have no line break.
  if (std::optional<std::string> topic = TopicOnLine(line, key)) return "::/" + *topic;
  return {};
}

}  // namespace

void HostBridge::Help(const std::string& key) {
  if (!services_.shell) return;
  std::string topic = HelpTopicFor(system_, HelpIndexPath(programFolder_), key);
  services_.shell->ShowHelp(HelpFilePath(programFolder_) + topic, kHelpDisplayContents);
}

void HostBridge::SelectDir(const std::string& initialFolder) {
  std::optional<std::string> folder;
  if (services_.shell) folder = services_.shell->BrowseForFolder(initialFolder);
  if (!folder || folder->empty()) {
    movie_.SetVariable("externalPath", "*");
    return;
  }
  *folder = WithBackslash(*folder);
  movie_.SetVariable("externalPath", *folder);
}

void HostBridge::EditFile(const std::string& path) {
  bool launched = false;
  if (services_.shell && !path.empty() && path.size() <= kLongestAnsiPath)
    launched = services_.shell->Launch("edit", path) || services_.shell->Launch("open", path);
  movie_.SetVariable("command", launched ? "Launch OK" : "Launch Error");
}
