// The whole system the host stands on, one facet for each kind of service.
// The bridge holds it and hands each command only the facets it uses; the
// Win32 program implements it, tests hand in a fake that can fail any step.
#pragma once

#include "host/core/host_clock.h"
#include "host/core/host_dialogs.h"
#include "host/core/host_files.h"
#include "host/core/host_processes.h"

class HostSystem : public HostFiles, public HostClock, public HostProcesses, public HostDialogs {};
