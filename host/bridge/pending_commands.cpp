// Commands whose operations belong to modules not written yet: packages,
// media files and conversion, the clipboard, help and launching. Until then
// each one behaves like a name the host does not know: it replies nothing.
#include "host/bridge/host_bridge.h"

void HostBridge::Pack(const std::string&) {}
void HostBridge::Help(const std::string&) {}
void HostBridge::OpenAnyFile(const std::string&) {}
void HostBridge::SelectDir(const std::string&) {}
void HostBridge::EditFile(const std::string&) {}
void HostBridge::GetClipboard() {}
void HostBridge::SetClipboard(const std::string&) {}
void HostBridge::Retrieve() {}
void HostBridge::Cleanup() {}
void HostBridge::ConvertFlv(const std::string&) {}
void HostBridge::ConvertJpg(const std::string&) {}
void HostBridge::CancelConvert() {}
void HostBridge::CopyMediaFile(const std::string&) {}
void HostBridge::ReadTextFile(const std::string&) {}
void HostBridge::OpenAndReadTextFile(const std::string&) {}

// The clean-up of generated media at exit belongs to the media module too.
void HostBridge::OnWindowDestroyed() {}
