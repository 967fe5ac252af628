// "Convert FLV", "Convert JPG" and "Cancel Convert": media conversion.
// Not built yet: each command replies nothing, like a name the host does not know.
#include "host/bridge/host_bridge.h"

void HostBridge::ConvertFlv(const std::string&) {}
void HostBridge::ConvertJpg(const std::string&) {}
void HostBridge::CancelConvert() {}
