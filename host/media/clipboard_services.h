// The system clipboard as "Get Clipboard" and "Set Clipboard" use it: opened
// for the main window, read as ANSI text, as a device-independent bitmap or
// as a rendered metafile picture, and written as text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "host/media/device_independent_bitmap.h"

enum class ClipboardFormat { kText, kBitmap, kMetafilePicture };

class ClipboardServices {
 public:
  virtual ~ClipboardServices() = default;

  // False while another program holds the clipboard open (after a short
  // wait for it) or when it cannot be opened at all.
  virtual bool Open() = 0;
  virtual void Close() = 0;

  // The rest only between Open and Close.
  virtual bool Has(ClipboardFormat format) = 0;
  // The system's 8-bit text up to its NUL, never past the end of its block.
  virtual std::optional<std::string> GetText() = 0;
  // Hands use the whole block of the bitmap (header, table, rows) while it
  // is locked; false when there is none.
  virtual bool ReadBitmap(const std::function<void(std::span<const uint8_t>)>& use) = 0;
  // The metafile picture played onto white at its size in screen pixels, or
  // 400 x 400 when it gives no size; nothing when it cannot be drawn.
  virtual std::optional<Bitmap24> RenderMetafilePicture() = 0;
  // Empties the clipboard and places text as the system's text format.
  virtual bool SetText(const std::string& text) = 0;
};
