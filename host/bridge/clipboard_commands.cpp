// "Get Clipboard" and "Set Clipboard": text and pictures.
// Not built yet: each command replies nothing, like a name the host does not know.
#include "host/bridge/host_bridge.h"

void HostBridge::GetClipboard() {}
void HostBridge::SetClipboard(const std::string&) {}
