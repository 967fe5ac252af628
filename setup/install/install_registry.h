// The setup's registry entries, in either registry view, with every value
// kind.
#pragma once

struct TInstallContext;

void WriteRegistryEntries(TInstallContext& context);
