// The shell's services for "Help", "Select Dir" and "Edit File": the HTML
// Help viewer, the folder browser and opening a file with a verb. The Win32
// window hands in the real ones; tests hand in fakes.
#pragma once

#include <optional>
#include <string>

// The viewer command that shows the contents tab (and the topic, if any).
constexpr int kHelpDisplayContents = 1;

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // HtmlHelpA over the desktop window with the file (and "::/topic") and the
  // command. The viewer is loaded on first use; false when it cannot be,
  // then and on every later call.
  virtual bool ShowHelp(const std::string& fileAndTopic, int command) = 0;
  // The folder browser owned by the main window, titled "Select Directory",
  // with initialFolder selected; nothing when cancelled or when the choice
  // has no file-system path.
  virtual std::optional<std::string> BrowseForFolder(const std::string& initialFolder) = 0;
  // The shell's verb on the file, shown normally; true when the shell
  // reports success (a value above 32).
  virtual bool Launch(const std::string& verb, const std::string& path) = 0;
};
