// Fonts installed by file entries: the name they are registered under, the
// Fonts key of the registry and the session's font resources.
#pragma once

#include <string>

struct TInstallContext;

// The bare name for a file in the system's Fonts folder, else the full path.
std::string FontFileName(TInstallContext& context, const std::string& path);

// Writes fontName = fontFile into the Fonts key (a failure is only logged)
// and, unless the file waits for a restart, adds the font resource and tells
// every window; a failure to add it asks Abort, Retry or Ignore.
void RegisterFont(TInstallContext& context, const std::string& fontName, const std::string& fontFile,
                  bool waitsForRestart);
