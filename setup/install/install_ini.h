// The setup's INI entries.
#pragma once

struct TInstallContext;

// The step shows the status line first; the bar advances by 1000 once
// when there are entries.
void WriteIniEntries(TInstallContext& context);
