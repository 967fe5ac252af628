// The movie's commands in the order their names are compared, each with what
// the bridge does for it; the texts that keyboard shortcuts send; and which
// dropped files the movie hears about.
#pragma once

#include <span>
#include <string>
#include <string_view>

class HostBridge;

struct CommandEntry {
  std::string_view name;
  void (*run)(HostBridge& bridge, const std::string& argument);
};

// A command is added here alone: its name and its handler, in one entry.
std::span<const CommandEntry> CommandTable();
// Exact, case-sensitive comparison of the whole name, in table order; null
// for a name the table does not have.
const CommandEntry* FindCommand(std::string_view name);

// The "command" text for a shortcut's menu command id; empty when the id
// only goes to default handling.
std::string_view PressText(int menuCommandId);

enum class DroppedFileKind { kLecture, kMedia, kIgnored };
// By the text after the last ".", compared ignoring case.
DroppedFileKind ClassifyDroppedFile(std::string_view path);
