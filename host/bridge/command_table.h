// The movie's command names in the order they are compared, the texts that
// keyboard shortcuts send, and which dropped files the movie hears about.
#pragma once

#include <optional>
#include <span>
#include <string_view>

enum class CommandId {
  kOpen, kSave, kSaveAs, kQuit, kPack, kHelp, kOpenFile, kSelectDir,
  kSetTitle, kSetStyle, kSetState, kEditFile, kViewMode, kEnableDrop,
  kGetClipboard, kSetClipboard, kRetrieve, kCleanup, kConvertFlv,
  kConvertJpg, kCancelConvert, kCopyFile, kReadFile, kOpenReadFile,
  kTrace, kLog, kBug,
};

struct CommandEntry {
  std::string_view name;
  CommandId id;
};

std::span<const CommandEntry> CommandTable();
// Exact, case-sensitive comparison of the whole name, in table order.
std::optional<CommandId> FindCommand(std::string_view name);

// The "command" text for a shortcut's menu command id; empty when the id
// only goes to default handling.
std::string_view PressText(int menuCommandId);

enum class DroppedFileKind { kLecture, kMedia, kIgnored };
// By the text after the last ".", compared ignoring case.
DroppedFileKind ClassifyDroppedFile(std::string_view path);
