// The application folder and the setup's directory entries.
#pragma once

struct TInstallContext;

void CreateDirEntries(TInstallContext& context);
