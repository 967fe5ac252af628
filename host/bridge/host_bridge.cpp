// Command dispatch, replies and the window's own notifications.
#include "host/bridge/host_bridge.h"

#include <string>

#include "host/bridge/command_table.h"
#include "host/bridge/layout.h"
#include "host/bridge/placement.h"

HostBridge::HostBridge(Movie& movie, HostWindow& window, HostSystem& system, HostServices services)
    : movie_(movie), window_(window), system_(system), services_(services), mediaNames_(movie, system, system) {}

void HostBridge::OnFSCommand(const std::string& command, const std::string& argument) {
  if (const CommandEntry* entry = FindCommand(command)) entry->run(*this, argument);
}

void HostBridge::OnMenuCommand(int menuCommandId) {
  std::string_view text = PressText(menuCommandId);
  if (!text.empty()) movie_.SetVariable("command", std::string(text));
}

void HostBridge::OnCloseRequest() { movie_.SetVariable("command", "Quit App"); }

void HostBridge::OnFileDropped(const std::string& firstPath) {
  if (!acceptsDrops_) return;
  switch (ClassifyDroppedFile(firstPath)) {
    case DroppedFileKind::kLecture:
      movie_.SetVariable("openedFileName", firstPath);
      movie_.SetVariable("command", "Open File");
      break;
    case DroppedFileKind::kMedia:
      movie_.SetVariable("externalFile", firstPath);
      movie_.SetVariable("command", "Drop Element");
      break;
    case DroppedFileKind::kIgnored:
      break;
  }
}

void HostBridge::EnableDrop(const std::string& flag) {
  acceptsDrops_ = flag == "true";
  window_.AcceptDroppedFiles(acceptsDrops_);
}

void HostBridge::SetStyle(const std::string& style) {
  if (style == "Normal") {
    // Without a saved style there is nothing to go back to.
    if (!savedStyle_) return;
    popup_ = false;
    window_.LeavePopupStyle();
  } else if (style == "Popup") {
    // Saving again while in popup style would save the popup style itself and
    // leave no way back to the captioned window.
    if (popup_) return;
    popup_ = true;
    savedStyle_ = true;
    window_.EnterPopupStyle();
  }
}

void HostBridge::SetViewMode(const std::string& mode) {
  viewMode_ = mode;
  ClientSize client = window_.GetClientSize();
  window_.PlaceMovie(viewMode_ == "full size" ? FullClientBox(client) : LetterboxedMovieBox(client));
}

void HostBridge::LayOutMovie(ClientSize client) {
  if (popup_) {
    movie_.SetScaleMode(kScaleShowAll);
    window_.PlaceMovie(FullClientBox(client));
    return;
  }
  movie_.SetScaleMode(kScaleExactFit);
  window_.PlaceMovie(viewMode_ == "full size" ? FullClientBox(client) : LetterboxedMovieBox(client));
}

std::vector<Box> HostBridge::BandsToPaint(ClientSize client) const {
  if (popup_ || viewMode_ == "full size") return {};
  return FreeBands(client);
}
