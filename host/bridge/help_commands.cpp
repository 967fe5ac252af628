// "Help", "Select Dir" and "Edit File".
// Not built yet: each command replies nothing, like a name the host does not know.
#include "host/bridge/host_bridge.h"

void HostBridge::Help(const std::string&) {}
void HostBridge::SelectDir(const std::string&) {}
void HostBridge::EditFile(const std::string&) {}
