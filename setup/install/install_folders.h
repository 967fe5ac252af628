// Creating a folder for the installation, with its parents, and recording
// how the uninstaller removes it.
#pragma once

#include <cstdint>
#include <string>

struct TInstallContext;

namespace InstallFolderOption {
inline constexpr uint32_t NeverUninstall = 0x01;
inline constexpr uint32_t UninstallIfExisted = 0x02;
inline constexpr uint32_t DeleteAfterInstall = 0x04;
inline constexpr uint32_t NotifyShell = 0x08;
}  // namespace InstallFolderOption

// The path is expanded to a full one; a root is never created. A failure
// raises LastErrorMessage with ErrorCreatingDir.
void CreateInstallFolder(TInstallContext& context, const std::string& path, bool is64Bit, uint32_t options);
