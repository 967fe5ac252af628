// Listing the installation among the installed programs: its Uninstall key
// with every value the system's list and a later setup of the same
// application read. What an earlier installation had there comes back if
// this step fails.
#pragma once

struct TInstallContext;

// Deletes the application's old key under the current user (and, for an
// administrator, the local machine), creates it under the root the user may
// write, writes its values, lets the script add its own, and appends the
// utRegDeleteTree record. Failures raise ErrorRegCreateKey or
// ErrorRegWriteKey with the function's error.
void RegisterUninstallInfo(TInstallContext& context);
