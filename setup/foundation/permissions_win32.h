// Granting access to files, folders and registry keys: explicit entries
// merged into an object's access list, in this process or, for 64-bit
// objects, through the 64-bit helper.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "setup/foundation/helper64.h"
#include "setup/foundation/registry_view.h"

inline constexpr uint32_t kPermissionObjectFile = 1;         // SE_FILE_OBJECT
inline constexpr uint32_t kPermissionObjectRegistryKey = 4;  // SE_REGISTRY_KEY
inline constexpr uint32_t kInheritNone = 0;
inline constexpr uint32_t kInheritContainers = 2;            // CONTAINER_INHERIT_ACE
inline constexpr uint32_t kInheritObjectsAndContainers = 3;  // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE

// Reads the object's DACL, adds one grant per entry and writes it back; the
// result is the first failing call's error code, 0 on success. Used by the
// 64-bit helper for its command and by the engine for 32-bit objects.
uint32_t SetObjectPermissions(uint32_t objectType, const std::string& objectName, uint32_t inheritance,
                              std::span<const TPermissionEntry> entries);

// The engine's entry points: every failure is logged ("Exception while
// setting permissions:") and gives false. redirectionOff or a 64-bit view
// sends the work to the 64-bit helper.
bool GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                           std::span<const TPermissionEntry> entries);
// root is an HKEY; only the classes root, current user, local machine and
// users are accepted.
bool GrantPermissionOnKey(TRegView view, void* root, const std::string& subkey,
                          std::span<const TPermissionEntry> entries);
