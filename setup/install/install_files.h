// Installing the file entries: deciding whether each destination is
// replaced, writing the new contents beside it and swapping them in (or at
// the next restart), fonts, shared counts, queued registrations, attributes,
// permissions and the uninstall records, with every decision logged.
#pragma once

#include <cstdint>

struct TInstallContext;

// The progress bar's total, from the entries whose components, tasks and
// languages apply (Check is not run for it); sets context.progress.
void SetInstallProgressMaximum(TInstallContext& context);

// Every file entry that applies, in stored order, with its BeforeInstall and
// AfterInstall calls.
void InstallFileEntries(TInstallContext& context);
