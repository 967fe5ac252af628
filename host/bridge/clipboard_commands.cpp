// "Get Clipboard" and "Set Clipboard": text and pictures. A pasted picture
// is a generated media file like a converted one.
#include "host/bridge/host_bridge.h"
#include "host/media/clipboard_exchange.h"
#include "host/media/media_names.h"

void HostBridge::GetClipboard() {
  GetClipboardToMovie(movie_, system_, services_.clipboard, [this] {
    return mediaNames_.NewFileName("image", "paste", "jpg");
  });
}

void HostBridge::SetClipboard(const std::string& text) { SetClipboardFromMovie(movie_, services_.clipboard, text); }
