// Command dispatch, replies and the window's own notifications.
#include "host/bridge/host_bridge.h"

#include <string>

#include "host/bridge/activity_log.h"
#include "host/bridge/command_table.h"
#include "host/bridge/layout.h"
#include "host/bridge/placement.h"
#include "host/lecture/lecture_document.h"

HostBridge::HostBridge(Movie& movie, HostWindow& window, HostSystem& system, HostServices services)
    : movie_(movie), window_(window), system_(system), services_(services), mediaNames_(movie, system, system) {}

void HostBridge::OnFSCommand(const std::string& command, const std::string& argument) {
  std::optional<CommandId> id = FindCommand(command);
  if (!id) return;
  switch (*id) {
    case CommandId::kOpen: OpenLecture(movie_, system_); break;
    case CommandId::kSave: SaveLecture(movie_, system_); break;
    case CommandId::kSaveAs: SaveLectureAs(movie_, system_); break;
    case CommandId::kQuit: window_.EndWindow(); break;
    case CommandId::kPack: Pack(argument); break;
    case CommandId::kHelp: Help(argument); break;
    case CommandId::kOpenFile: OpenAnyFile(argument); break;
    case CommandId::kSelectDir: SelectDir(argument); break;
    case CommandId::kSetTitle: SetTitle(argument); break;
    case CommandId::kSetStyle: SetStyle(argument); break;
    case CommandId::kSetState: SetState(); break;
    case CommandId::kEditFile: EditFile(argument); break;
    case CommandId::kViewMode: SetViewMode(argument); break;
    case CommandId::kEnableDrop: EnableDrop(argument); break;
    case CommandId::kGetClipboard: GetClipboard(); break;
    case CommandId::kSetClipboard: SetClipboard(argument); break;
    case CommandId::kRetrieve: Retrieve(); break;
    case CommandId::kCleanup: Cleanup(); break;
    case CommandId::kConvertFlv: ConvertFlv(argument); break;
    case CommandId::kConvertJpg: ConvertJpg(argument); break;
    case CommandId::kCancelConvert: CancelConvert(); break;
    case CommandId::kCopyFile: CopyMediaFile(argument); break;
    case CommandId::kReadFile: ReadMediaTextFile(argument); break;
    case CommandId::kOpenReadFile: OpenAndReadMediaTextFile(argument); break;
    case CommandId::kTrace: system_.ShowMessage(argument); break;
    case CommandId::kLog: WriteLog(system_, system_, programFolder_, argument); break;
    case CommandId::kBug: break;
  }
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
