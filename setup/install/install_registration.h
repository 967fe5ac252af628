// Registering the queued COM servers and type libraries once every entry is
// in place, or handing them to the registration program that runs at the
// next logon when a restart is needed first.
#pragma once

#include <vector>

#include "setup/install/install_context.h"

void ProcessRegistrationQueue(TInstallContext& context);

// A copy of the engine marked as the registration program, its messages and
// its list, and the RunOnce value that starts it at the next logon. On a
// failure the three files are deleted and the error raised.
void ScheduleRegistrationAtLogon(TInstallContext& context, const std::vector<TRegistrationItem>& items);
