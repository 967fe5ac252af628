// Media file commands: choosing, reading and copying files, moving generated
// media to the lecture and deleting the unused ones.
// Not built yet: each command replies nothing, like a name the host does not know.
#include "host/bridge/host_bridge.h"

void HostBridge::OpenAnyFile(const std::string&) {}
void HostBridge::ReadMediaTextFile(const std::string&) {}
void HostBridge::OpenAndReadMediaTextFile(const std::string&) {}
void HostBridge::CopyMediaFile(const std::string&) {}
void HostBridge::Retrieve() {}
void HostBridge::Cleanup() {}

// Generated media left in the temporary folder go with the window.
void HostBridge::OnWindowDestroyed() {}
