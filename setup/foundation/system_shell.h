// The shell: its folders, shortcuts, font resources, and the notifications and broadcasts
// that tell other programs what changed. Notifications cannot fail; other
// calls return false and leave a Windows error code (a COM failure's HRESULT)
// in LastError().
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/system_codes.h"

struct TShortcutSpec {
  std::string target;
  std::string parameters;
  std::string workingDir;
  std::string description;
  std::string iconFile;  // empty: the target's own icon
  int iconIndex = 0;
  int showCommand = kShowNormal;
  uint16_t hotKey = 0;  // virtual key in the low byte, modifiers in the high one

  bool operator==(const TShortcutSpec&) const = default;
};

class SystemShell {
 public:
  virtual ~SystemShell() = default;

  virtual uint32_t LastError() = 0;
  // The folder of a CSIDL as the system has it, created when missing, as a
  // full path; empty when the system has none.
  virtual std::string FolderPath(int csidl) = 0;
  // Writes linkFile (a ".lnk" name), replacing one that is there. The calling
  // thread has COM initialised.
  virtual bool CreateShortcut(const std::string& linkFile, const TShortcutSpec& shortcut) = 0;
  // The font resource of a file, for this session (AddFontResource).
  virtual bool AddFont(const std::string& fontFile) = 0;
  virtual bool RemoveFont(const std::string& fontFile) = 0;

  virtual void BroadcastFontChange() = 0;
  virtual void BroadcastEnvironmentChange() = 0;
  virtual void NotifyFileCreated(const std::string& file) = 0;
  virtual void NotifyFolderCreated(const std::string& dir) = 0;
  virtual void NotifyFileDeleted(const std::string& file) = 0;
  virtual void NotifyFolderRemoved(const std::string& dir) = 0;
  virtual void NotifyFolderChanged(const std::string& dir) = 0;
  virtual void NotifyAssociationsChanged() = 0;
};
