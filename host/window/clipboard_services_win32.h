// The system clipboard for the clipboard commands, opened for the main
// window; metafile pictures are played by GDI onto a white 24-bit bitmap.
#pragma once

#include <windows.h>

#include <functional>

#include "host/media/clipboard_services.h"

class Win32Clipboard : public ClipboardServices {
 public:
  // owner gives the main window at the moment the clipboard is opened.
  explicit Win32Clipboard(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  bool Open() override;
  void Close() override;
  bool Has(ClipboardFormat format) override;
  std::optional<std::string> GetText() override;
  bool ReadBitmap(const std::function<void(std::span<const uint8_t>)>& use) override;
  std::optional<Bitmap24> RenderMetafilePicture() override;
  bool SetText(const std::string& text) override;

 private:
  std::function<HWND()> owner_;
};
