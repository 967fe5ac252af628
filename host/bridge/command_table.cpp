// The command table, the shortcut texts and the dropped-file extensions.
#include "host/bridge/command_table.h"

#include <array>

#include "host/core/path_text.h"

namespace {

constexpr std::array<CommandEntry, 27> kCommands = {{
    {"Open", CommandId::kOpen},
    {"Save", CommandId::kSave},
    {"Save As", CommandId::kSaveAs},
    {"Quit", CommandId::kQuit},
    {"Pack", CommandId::kPack},
    {"Help", CommandId::kHelp},
    {"Open File", CommandId::kOpenFile},
    {"Select Dir", CommandId::kSelectDir},
    {"Set Title", CommandId::kSetTitle},
    {"Set Style", CommandId::kSetStyle},
    {"Set State", CommandId::kSetState},
    {"Edit File", CommandId::kEditFile},
    {"View Mode", CommandId::kViewMode},
    {"Enable Drop", CommandId::kEnableDrop},
    {"Get Clipboard", CommandId::kGetClipboard},
    {"Set Clipboard", CommandId::kSetClipboard},
    {"Retrieve", CommandId::kRetrieve},
    {"Cleanup", CommandId::kCleanup},
    {"Convert FLV", CommandId::kConvertFlv},
    {"Convert JPG", CommandId::kConvertJpg},
    {"Cancel Convert", CommandId::kCancelConvert},
    {"Copy File", CommandId::kCopyFile},
    {"Read File", CommandId::kReadFile},
    {"Open Read File", CommandId::kOpenReadFile},
    {"trace", CommandId::kTrace},
    {"log", CommandId::kLog},
    {"bug", CommandId::kBug},  // a diagnostic name that does nothing
}};

struct PressEntry {
  int id;
  std::string_view text;
};

constexpr PressEntry kPressTexts[] = {
    {32771, "Press Add"},    {32772, "Press Update"}, {32773, "Press Delete"},
    {32774, "Press Cover"},  {32775, "Press Layout"}, {32776, "Press Preview"},
    {32777, "Press Enter"},  {32778, "Press Esc"},    {32779, "Press MoveUp"},
    {32780, "Press MoveDn"}, {32781, "Press Pack"},   {57600, "Press New"},
    {57601, "Press Open"},   {57603, "Press Save"},   {57634, "Press Copy"},
    {57635, "Press Cut"},    {57637, "Press Paste"},  {57642, "Press SelAll"},
    {57643, "Press Undo"},   {57644, "Press Redo"},   {57668, "Press Help"},
};

constexpr std::string_view kMediaExtensions[] = {
    "jpg", "jpe", "jpeg", "swf", "mp3", "flv", "mpg", "mpe", "mpeg", "mpa", "avi",
    "mov", "wmv", "asf", "dat", "3gp", "gif", "png", "bmp", "ico", "wmf", "emf",
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

std::optional<CommandId> FindCommand(std::string_view name) {
  for (const CommandEntry& entry : kCommands)
    if (entry.name == name) return entry.id;
  return std::nullopt;
}

std::string_view PressText(int menuCommandId) {
  for (const PressEntry& entry : kPressTexts)
    if (entry.id == menuCommandId) return entry.text;
  return {};
}

DroppedFileKind ClassifyDroppedFile(std::string_view path) {
  size_t dot = LastDot(path);
  if (dot == std::string_view::npos) return DroppedFileKind::kIgnored;
  std::string_view extension = path.substr(dot + 1);
  if (EqualsIgnoringCase(extension, "xvl")) return DroppedFileKind::kLecture;
  for (std::string_view media : kMediaExtensions)
    if (EqualsIgnoringCase(extension, media)) return DroppedFileKind::kMedia;
  return DroppedFileKind::kIgnored;
}
