// The setup's deletion entries: the ones carried out before the files are
// installed, and the ones the uninstaller carries out, recorded in the log.
#pragma once

struct TInstallContext;

// In stored order; errors are ignored. Only full paths are acted on.
void RunInstallDeleteEntries(TInstallContext& context);
// Last entry first, as utDeleteTree records.
void AppendUninstallDeleteEntries(TInstallContext& context);
