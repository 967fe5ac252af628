// The setup's INI entries.
#pragma once

struct TInstallContext;

void WriteIniEntries(TInstallContext& context);
