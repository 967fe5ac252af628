// The shell folders behind the folder constants: their names, CSIDL values,
// the choice between the all-users and the user's folder, and a cache filled
// at first use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "setup/foundation/path_text.h"
#include "setup/install/system_lookups.h"

enum class TShellFolderID {
  Desktop,
  StartMenu,
  Programs,
  Startup,
  SendTo,
  Fonts,
  AppData,
  Docs,
  Templates,
  Favorites,
  LocalAppData
};
inline constexpr size_t kShellFolderCount = 11;

struct TShellFolderConstant {
  bool common = false;
  TShellFolderID id = TShellFolderID::Desktop;
};
// The folder a constant name stands for ("userdocs", "commonappdata", ...);
// names in both rows ("sendto", "fonts", "localappdata") are the user's.
std::optional<TShellFolderConstant> FindShellFolderConstant(std::string_view name);
int ShellFolderCSIDL(bool common, TShellFolderID id);

class TShellFolders {
 public:
  explicit TShellFolders(SystemLookups& lookups) : lookups_(lookups) {}
  // The folder without a trailing backslash (unless a root); empty when the
  // system has none. commonAllowed: an administrator on the NT family, who
  // gets the all-users folders; everyone else gets the user's, except for
  // application data and documents. The user's folder also stands in for an
  // empty common one.
  std::string Get(bool common, TShellFolderID id, bool commonAllowed, const TLeadBytes& leadBytes);

 private:
  const std::string& cached(bool common, TShellFolderID id, const TLeadBytes& leadBytes);

  SystemLookups& lookups_;
  std::array<std::array<std::optional<std::string>, kShellFolderCount>, 2> cache_;
};
