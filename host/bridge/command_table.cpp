// The command table, the shortcut texts and the dropped-file extensions.
#include "host/bridge/command_table.h"

#include "host/bridge/activity_log.h"
#include "host/bridge/host_bridge.h"
#include "host/core/path_text.h"
#include "host/lecture/lecture_document.h"

// A friend of the bridge, so each entry reaches the bridge's own handlers.
std::span<const CommandEntry> CommandTable() {
  using B = HostBridge;
  using Arg = const std::string&;
  static constexpr CommandEntry kCommands[] = {
      {"Open", [](B& b, Arg) { OpenLecture(b.movie_, b.system_); }},
      {"Save", [](B& b, Arg) { SaveLecture(b.movie_, b.system_); }},
      {"Save As", [](B& b, Arg) { SaveLectureAs(b.movie_, b.system_); }},
      {"Quit", [](B& b, Arg) { b.window_.EndWindow(); }},
      {"Pack", [](B& b, Arg argument) { b.Pack(argument); }},
      {"Help", [](B& b, Arg argument) { b.Help(argument); }},
      {"Open File", [](B& b, Arg argument) { b.OpenAnyFile(argument); }},
      {"Select Dir", [](B& b, Arg argument) { b.SelectDir(argument); }},
      {"Set Title", [](B& b, Arg argument) { b.SetTitle(argument); }},
      {"Set Style", [](B& b, Arg argument) { b.SetStyle(argument); }},
      {"Set State", [](B& b, Arg) { b.SetState(); }},
      {"Edit File", [](B& b, Arg argument) { b.EditFile(argument); }},
      {"View Mode", [](B& b, Arg argument) { b.SetViewMode(argument); }},
      {"Enable Drop", [](B& b, Arg argument) { b.EnableDrop(argument); }},
      {"Get Clipboard", [](B& b, Arg) { b.GetClipboard(); }},
      {"Set Clipboard", [](B& b, Arg argument) { b.SetClipboard(argument); }},
      {"Retrieve", [](B& b, Arg) { b.Retrieve(); }},
      {"Cleanup", [](B& b, Arg) { b.Cleanup(); }},
      {"Convert FLV", [](B& b, Arg argument) { b.ConvertFlv(argument); }},
      {"Convert JPG", [](B& b, Arg argument) { b.ConvertJpg(argument); }},
      {"Cancel Convert", [](B& b, Arg) { b.CancelConvert(); }},
      {"Copy File", [](B& b, Arg argument) { b.CopyMediaFile(argument); }},
      {"Read File", [](B& b, Arg argument) { b.ReadMediaTextFile(argument); }},
      {"Open Read File", [](B& b, Arg argument) { b.OpenAndReadMediaTextFile(argument); }},
      {"trace", [](B& b, Arg argument) { b.system_.ShowMessage(argument); }},
      {"log", [](B& b, Arg argument) { WriteLog(b.system_, b.system_, b.programFolder_, argument); }},
      {"bug", [](B&, Arg) {}},  // a diagnostic name that does nothing
  };
  return kCommands;
}

const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& entry : CommandTable())
    if (entry.name == name) return &entry;
  return nullptr;
}

namespace {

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
