// "Pack": the program, HTML and SCORM packages of the open lecture.
// Not built yet: each command replies nothing, like a name the host does not know.
#include "host/bridge/host_bridge.h"

void HostBridge::Pack(const std::string&) {}
