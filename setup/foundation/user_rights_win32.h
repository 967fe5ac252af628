// The rights of the user running the engine.
#pragma once

// True when the process token is a member of the Administrators group (on
// the 9x platforms, which have no groups, always).
bool IsAdminLoggedOn();
