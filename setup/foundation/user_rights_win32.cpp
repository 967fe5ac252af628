// Membership of the Administrators group, asked of the process token.
#include "setup/foundation/user_rights_win32.h"

#include <windows.h>

// Asks the system whether the caller's token holds the Administrators group as an enabled member.
// The high bit of GetVersion marks the 9x platforms; a failing SID or membership call counts as
// not being an administrator.
bool IsAdminLoggedOn() {
  if (GetVersion() & 0x80000000u) return true;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                0, &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}
