// The shell folder table and the user-or-common choice.
#include "setup/install/shell_folders.h"

namespace {
struct FolderName {
  const char* name;
  TShellFolderID id;
};

constexpr FolderName kUserNames[] = {
    {"userdesktop", TShellFolderID::Desktop},
    {"userstartmenu", TShellFolderID::StartMenu},
    {"userprograms", TShellFolderID::Programs},
    {"userstartup", TShellFolderID::Startup},
    {"sendto", TShellFolderID::SendTo},
    {"fonts", TShellFolderID::Fonts},
    {"userappdata", TShellFolderID::AppData},
    {"userdocs", TShellFolderID::Docs},
    {"usertemplates", TShellFolderID::Templates},
    {"userfavorites", TShellFolderID::Favorites},
    {"localappdata", TShellFolderID::LocalAppData},
};
constexpr FolderName kCommonNames[] = {
    {"commondesktop", TShellFolderID::Desktop},
    {"commonstartmenu", TShellFolderID::StartMenu},
    {"commonprograms", TShellFolderID::Programs},
    {"commonstartup", TShellFolderID::Startup},
    {"sendto", TShellFolderID::SendTo},
    {"fonts", TShellFolderID::Fonts},
    {"commonappdata", TShellFolderID::AppData},
    {"commondocs", TShellFolderID::Docs},
    {"commontemplates", TShellFolderID::Templates},
    {"commonfavorites", TShellFolderID::Favorites},
    {"localappdata", TShellFolderID::LocalAppData},
};

// Indexed by TShellFolderID.
constexpr int kUserCSIDLs[kShellFolderCount] = {0x10, 0x0B, 0x02, 0x07, 0x09, 0x14, 0x1A, 0x05, 0x15, 0x06, 0x1C};
constexpr int kCommonCSIDLs[kShellFolderCount] = {0x19, 0x16, 0x17, 0x18, 0x09, 0x14, 0x23, 0x2E, 0x2D, 0x1F, 0x1C};
}  // namespace

std::optional<TShellFolderConstant> FindShellFolderConstant(std::string_view name) {
  for (const FolderName& f : kUserNames) {
    if (name == f.name) return TShellFolderConstant{false, f.id};
  }
  for (const FolderName& f : kCommonNames) {
    if (name == f.name) return TShellFolderConstant{true, f.id};
  }
  return std::nullopt;
}

int ShellFolderCSIDL(bool common, TShellFolderID id) {
  return (common ? kCommonCSIDLs : kUserCSIDLs)[static_cast<size_t>(id)];
}

const std::string& TShellFolders::cached(bool common, TShellFolderID id, const TLeadBytes& leadBytes) {
  std::optional<std::string>& slot = cache_[common ? 1 : 0][static_cast<size_t>(id)];
  if (!slot) slot = RemoveBackslashUnlessRoot(lookups_.ShellFolderPath(ShellFolderCSIDL(common, id)), leadBytes);
  return *slot;
}

std::string TShellFolders::Get(bool common, TShellFolderID id, bool commonAllowed, const TLeadBytes& leadBytes) {
  if (common && (commonAllowed || id == TShellFolderID::AppData || id == TShellFolderID::Docs)) {
    const std::string& path = cached(true, id, leadBytes);
    if (!path.empty()) return path;
  }
  return cached(false, id, leadBytes);
}
