// The setup's shortcut entries, through the shell's links.
#pragma once

struct TInstallContext;

// An error in one entry (other than an abort) is shown and the next follows.
// The bar advances by 1000 for every entry, made or not.
void CreateShortcutEntries(TInstallContext& context);
