// The setup's shortcut entries, through the shell's links.
#pragma once

struct TInstallContext;

// An error in one entry (other than an abort) is shown and the next follows.
void CreateShortcutEntries(TInstallContext& context);
