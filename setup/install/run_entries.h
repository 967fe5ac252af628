// The setup's run entries: the uninstall ones recorded in the log, the ones
// run after installing, and one entry as the Finished page runs it.
#pragma once

#include "setup/data/setup_struct.h"

struct TInstallContext;

// Last entry first, as utRunProgram records.
void AppendUninstallRunEntries(TInstallContext& context);
// The entries without PostInstall whose conditions hold, in order.
void RunEntriesAfterInstall(TInstallContext& context);
// Errors are shown and do not raise (an abort passes).
void RunOneRunEntry(TInstallContext& context, const TSetupRunEntry& entry);
