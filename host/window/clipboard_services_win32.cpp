// Clipboard access on Win32. Every block is read within the size the system
// reports for it, whatever its contents claim.
#include "host/window/clipboard_services_win32.h"

#include <cstring>

#include "host/media/clipboard_exchange.h"

namespace {

// Another program keeps the clipboard open only for a moment, as a rule.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenPauseMs = 30;

// A locked global block, unlocked on every path.
class LockedBlock {
 public:
  explicit LockedBlock(HANDLE handle) : handle_(handle) {
    if (handle_ != nullptr) {
      data_ = GlobalLock(handle_);
      size_ = data_ != nullptr ? GlobalSize(handle_) : 0;
    }
  }
  ~LockedBlock() {
    if (data_ != nullptr) GlobalUnlock(handle_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  const uint8_t* data() const { return static_cast<const uint8_t*>(data_); }
  size_t size() const { return size_; }

 private:
  HANDLE handle_;
  void* data_ = nullptr;
  size_t size_ = 0;
};

UINT FormatOf(ClipboardFormat format) {
  switch (format) {
    case ClipboardFormat::kText: return CF_TEXT;
    case ClipboardFormat::kBitmap: return CF_DIB;
    case ClipboardFormat::kMetafilePicture: return CF_METAFILEPICT;
  }
  return 0;
}

}  // namespace

bool Win32Clipboard::Open() {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (OpenClipboard(owner_())) return true;
    Sleep(kOpenPauseMs);
  }
  return false;
}

void Win32Clipboard::Close() { CloseClipboard(); }

bool Win32Clipboard::Has(ClipboardFormat format) { return IsClipboardFormatAvailable(FormatOf(format)) != 0; }

std::optional<std::string> Win32Clipboard::GetText() {
  LockedBlock block(GetClipboardData(CF_TEXT));
  if (block.data() == nullptr) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(block.data());
  const void* end = std::memchr(text, '\0', block.size());
  return std::string(text, end != nullptr ? static_cast<const char*>(end) - text : block.size());
}

bool Win32Clipboard::ReadBitmap(const std::function<void(std::span<const uint8_t>)>& use) {
  LockedBlock block(GetClipboardData(CF_DIB));
  if (block.data() == nullptr) return false;
  use(std::span<const uint8_t>(block.data(), block.size()));
  return true;
}

std::optional<Bitmap24> Win32Clipboard::RenderMetafilePicture() {
  LockedBlock block(GetClipboardData(CF_METAFILEPICT));
  if (block.data() == nullptr || block.size() < sizeof(METAFILEPICT)) return std::nullopt;
  METAFILEPICT picture;
  std::memcpy(&picture, block.data(), sizeof picture);
  if (picture.hMF == nullptr) return std::nullopt;

  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::nullopt;
  const PixelSize size = MetafilePixelSize(picture.xExt, picture.yExt, GetDeviceCaps(screen, LOGPIXELSX),
                                           GetDeviceCaps(screen, LOGPIXELSY));
  std::optional<Bitmap24> bitmap = WhiteBitmap24(size.width, size.height);
  HDC memory = bitmap ? CreateCompatibleDC(screen) : nullptr;
  ReleaseDC(nullptr, screen);
  if (memory == nullptr) return std::nullopt;

  // Drawn straight into 24 bits, so the screen's own depth never shows in
  // the picture.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = size.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool drawn = false;
  if (target != nullptr && bits != nullptr) {
    HGDIOBJ previous = SelectObject(memory, target);
    RECT all{0, 0, size.width, size.height};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int saved = SaveDC(memory);
    SetMapMode(memory, picture.mm);
    SetViewportExtEx(memory, size.width, size.height, nullptr);
    SetViewportOrgEx(memory, 0, 0, nullptr);
    drawn = PlayMetaFile(memory, picture.hMF) != 0;
    RestoreDC(memory, saved);
    GdiFlush();
    if (drawn) std::memcpy(bitmap->rows.data(), bits, bitmap->rows.size());
    SelectObject(memory, previous);
  }
  if (target != nullptr) DeleteObject(target);
  DeleteDC(memory);
  if (!drawn) return std::nullopt;
  return bitmap;
}

bool Win32Clipboard::SetText(const std::string& text) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory == nullptr) return false;
  void* data = GlobalLock(memory);
  if (data == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(data, text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  if (!EmptyClipboard() || SetClipboardData(CF_TEXT, memory) == nullptr) {
    // Placed data belongs to the system; data that was not is still ours.
    GlobalFree(memory);
    return false;
  }
  return true;
}
