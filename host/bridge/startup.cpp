// Start-up of the main window, the title and current file, and the window
// placement that the movie stores for the host.
#include <string>

#include "host/bridge/host_bridge.h"
#include "host/bridge/layout.h"
#include "host/bridge/placement.h"
#include "host/bridge/startup_arguments.h"
#include "host/core/path_text.h"
#include "host/core/program_folders.h"

// Hands the movie its paths and start-up mode as variables, then carries the window placement
// between the movie's text variables and the window. Initialise derives the program, temporary and
// player paths first, because the variables it sets are built from them. SetState turns the stored
// texts into a placement; OnMoved and OnSized write the current one back under the same names.
void HostBridge::Initialise(const std::string& commandLine) {
  commandLine_ = commandLine;
  std::string executable = system_.ExecutablePath();
  size_t slash = LastBackslash(executable);
  // The backslash is dropped too: "C:\App\host.exe" gives "C:\App".
  programFolder_ = slash == std::string::npos ? std::string() : executable.substr(0, slash);
  mediaNames_.SetTemporaryFolder(WithBackslash(system_.TemporaryFolder()));
  playerBasePath_ = PlayerBasePath(programFolder_);

  movie_.SetMoviePath(EditorMoviePath(programFolder_));
  movie_.SetVariable("playerMovie", playerBasePath_ + ".swf");
  movie_.SetVariable("appPath", EditorFolder(programFolder_));
  movie_.SetVariable("dataDir", "Data");
  movie_.SetVariable("commonDir", "Common");
  movie_.SetVariable("tempPath", mediaNames_.temporaryFolder());

  StartupArguments arguments = ParseStartupArguments(commandLine);
  if (arguments.demoTime) movie_.SetVariable("autoDemoTime", *arguments.demoTime);
  if (arguments.pack) {
    // A type the parser did not recognise leaves the movie's own packageType untouched, yet
    // packaging is still requested.
    if (arguments.packageType) movie_.SetVariable("packageType", *arguments.packageType);
    if (arguments.scormVersion) movie_.SetVariable("scormVersion", *arguments.scormVersion);
    movie_.SetVariable("autoPackage", "true");
    movie_.SetVariable("packagePath", arguments.packagePath);
  }
  if (arguments.document.empty()) {
    movie_.SetVariable("command", "Init OK");
    return;
  }
  std::string fullPath = system_.FullPath(arguments.document);
  // Set before "command", so the name is in place when the movie learns that there is a file to
  // open.
  movie_.SetVariable("openedFileName", fullPath);
  movie_.SetVariable("command", "Init&Open File");
  SetTitle(fullPath);
}

void HostBridge::SetTitle(const std::string& path) {
  if (path.empty()) {
    window_.SetTitle("TeSVEL");
  } else {
    documentTitle_ = DocumentTitleOf(path);
    window_.SetTitle("TeSVEL - [" + documentTitle_ + "]");
  }
  // Runs for an empty path too, which clears the movie's current file.
  movie_.SetVariable("currentFile", path);
}

void HostBridge::SetState() {
  StoredPlacement stored;
  stored.state = ReadSignedDecimal(movie_.GetVariable("windowState"));
  stored.top = ReadSignedDecimal(movie_.GetVariable("windowTop"));
  stored.left = ReadSignedDecimal(movie_.GetVariable("windowLeft"));
  stored.right = ReadSignedDecimal(movie_.GetVariable("windowRight"));
  stored.bottom = ReadSignedDecimal(movie_.GetVariable("windowBottom"));
  // With left 100, a stored right of 0 and a frame width of 4, the right edge becomes 100 + 800 +
  // 8 = 908.
  window_.SetPlacement(
      RestoredPlacement(stored, window_.SizingFrameWidth(), window_.CaptionHeight()));
}

void HostBridge::ReportNormalRectangle(const WindowPlacement& placement) {
  movie_.SetVariable("windowTop", std::to_string(placement.normal.top));
  movie_.SetVariable("windowLeft", std::to_string(placement.normal.left));
  movie_.SetVariable("windowRight", std::to_string(placement.normal.right));
  movie_.SetVariable("windowBottom", std::to_string(placement.normal.bottom));
}

void HostBridge::OnMoved() {
  // The popup covers the whole screen, so its rectangle must not replace the one the movie keeps
  // for the normal window.
  if (popup_ || window_.IsMinimised()) return;
  ReportNormalRectangle(window_.GetPlacement());
}

void HostBridge::OnSized(ClientSize client) {
  // Comes before the popup test because the movie has to fit the client area in both styles.
  LayOutMovie(client);
  if (popup_) return;
  WindowPlacement placement = window_.GetPlacement();
  if (placement.showState == kShowNormal) ReportNormalRectangle(placement);
  // Minimising reports nothing, so the movie keeps the last normal or maximised state for SetState
  // to restore.
  if (placement.showState != kShowMinimised)
    movie_.SetVariable("windowState", std::to_string(placement.showState));
}
