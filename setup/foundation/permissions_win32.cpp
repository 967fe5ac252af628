// Access-list changes through the named-security calls of advapi32. The
// entries carry SIDs in their smallest form (an authority and at most two
// sub-authorities), which covers the well-known groups installers name.
#include "setup/foundation/permissions_win32.h"

#include <windows.h>
#include <aclapi.h>

#include <exception>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/log_file.h"

namespace {

class TSids {
 public:
  ~TSids() {
    for (PSID sid : sids_) FreeSid(sid);
  }
  PSID add(const TPermissionEntry& entry, DWORD& error) {
    SID_IDENTIFIER_AUTHORITY authority;
    for (int i = 0; i < 6; ++i) authority.Value[i] = entry.authority[i];
    const BYTE count = entry.subAuthorityCount > 2 ? 2 : entry.subAuthorityCount;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, count, entry.subAuthorities[0], entry.subAuthorities[1], 0, 0, 0, 0, 0,
                                  0, &sid)) {
      error = GetLastError();
      return nullptr;
    }
    sids_.push_back(sid);
    return sid;
  }

 private:
  std::vector<PSID> sids_;
};

bool isNT5OrLater() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 4;
}

bool hasSecurityCalls() {
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  return advapi && GetProcAddress(advapi, "GetNamedSecurityInfoA") && GetProcAddress(advapi, "SetNamedSecurityInfoA") &&
         GetProcAddress(advapi, "SetEntriesInAclW");
}

template <typename Body>
bool loggingFailures(Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    LogLine(std::string("Exception while setting permissions:\r\n") + e.what());
    return false;
  }
}

bool grant(bool use64BitHelper, uint32_t objectType, const std::string& name, uint32_t inheritance,
           std::span<const TPermissionEntry> entries) {
  if (use64BitHelper) return HelperGrantPermission(objectType, name, inheritance, entries) == 0;
  if (!isNT5OrLater() || !hasSecurityCalls()) return false;
  return SetObjectPermissions(objectType, name, inheritance, entries) == 0;
}

}  // namespace

uint32_t SetObjectPermissions(uint32_t objectType, const std::string& objectName, uint32_t inheritance,
                              std::span<const TPermissionEntry> entries) {
  const auto type = static_cast<SE_OBJECT_TYPE>(objectType);
  std::vector<char> name(objectName.begin(), objectName.end());
  name.push_back('\0');
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoA(name.data(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldDacl,
                                      nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;

  TSids sids;
  std::vector<EXPLICIT_ACCESS_W> access(entries.size());
  for (size_t i = 0; i < entries.size() && error == ERROR_SUCCESS; ++i) {
    PSID sid = sids.add(entries[i], error);
    if (!sid) break;
    access[i].grfAccessPermissions = entries[i].accessMask;
    access[i].grfAccessMode = GRANT_ACCESS;
    access[i].grfInheritance = inheritance;
    access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access[i].Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    access[i].Trustee.ptstrName = static_cast<LPWSTR>(sid);
  }
  PACL newDacl = nullptr;
  if (error == ERROR_SUCCESS) {
    error = SetEntriesInAclW(static_cast<ULONG>(access.size()), access.data(), oldDacl, &newDacl);
  }
  if (error == ERROR_SUCCESS) {
    error = SetNamedSecurityInfoA(name.data(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, newDacl, nullptr);
  }
  if (newDacl) LocalFree(newDacl);
  LocalFree(descriptor);
  return error;
}

bool GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                           std::span<const TPermissionEntry> entries) {
  return loggingFailures([&] {
    const std::string path = ExpandFileName(fileName);
    const uint32_t attributes = GetFileAttributesRedir(redirectionOff, path);
    if (attributes == kInvalidFileAttributes) return false;
    const uint32_t inheritance =
        (attributes & kFileAttributeDirectory) ? kInheritObjectsAndContainers : kInheritNone;
    return grant(redirectionOff, kPermissionObjectFile, path, inheritance, entries);
  });
}

bool GrantPermissionOnKey(TRegView view, void* root, const std::string& subkey,
                          std::span<const TPermissionEntry> entries) {
  return loggingFailures([&] {
    const char* rootName = nullptr;
    if (root == HKEY_CLASSES_ROOT) rootName = "CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER) rootName = "CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) rootName = "MACHINE";
    if (root == HKEY_USERS) rootName = "USERS";
    if (!rootName) return false;
    return grant(view == TRegView::View64, kPermissionObjectRegistryKey, std::string(rootName) + "\\" + subkey,
                 kInheritContainers, entries);
  });
}
