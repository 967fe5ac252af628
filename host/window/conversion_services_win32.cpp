// Win32 conversion services: CreateThread workers, PostMessage hand-backs,
// and OleLoadPicturePath pictures sized by the screen's pixels per inch.
#include "host/window/conversion_services_win32.h"

#include <ole2.h>
#include <olectl.h>

#include <string>

namespace {

// Runs work on separate threads, reports its end to the main window and turns picture files into
// pixels. StartWorker moves the work to the heap and WorkerMain takes it over; HandBack posts the
// run id and exit code to window_. RenderPicture reads the resolution through the same window and
// returns a DibPicture that owns what was drawn. window_ is atomic, so one thread can attach or
// detach while another hands back.
DWORD WINAPI WorkerMain(void* parameter) {
  // Takes ownership before running, so the function is freed even when it throws.
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
  try {
    (*work)();
  } catch (...) {
    // Nothing is thrown by design; a worker must not take the program down.
  }
  return 0;
}

class DibPicture : public RenderedPicture {
 public:
  DibPicture(HDC dc, HBITMAP bitmap, HGDIOBJ previous, const void* bits, int width, int height)
      : dc_(dc), bitmap_(bitmap), previous_(previous), bits_(bits), width_(width), height_(height) {}
  ~DibPicture() override {
    // A bitmap still selected into a DC cannot be deleted, so the previous one goes back first.
    // The memory behind Pixels() disappears with the bitmap.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const uint8_t* Pixels() const override { return static_cast<const uint8_t*>(bits_); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  const void* bits_;
  int width_, height_;
};

std::wstring Wide(const std::string& text) {
  // The first call only measures. The size is passed explicitly, so no terminating zero is
  // counted, and empty text gives an empty result.
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

bool Win32Conversion::StartWorker(std::function<void()> work) {
  auto* handed = new std::function<void()>(std::move(work));
  HANDLE thread = CreateThread(nullptr, 0, WorkerMain, handed, 0, nullptr);
  if (thread == nullptr) {
    // No thread took the function over, so it is freed here.
    delete handed;
    return false;
  }
  // Closing the handle does not stop the thread; it only means nobody waits for it.
  CloseHandle(thread);
  return true;
}

void Win32Conversion::HandBack(int runId, int exitCode) {
  // Loaded once, so the handle tested is the handle posted to, even if Attach runs in between.
  HWND window = window_.load();
  if (window != nullptr)
    PostMessageW(window, kConverterEndedMessage, static_cast<WPARAM>(runId), static_cast<LPARAM>(exitCode));
}

std::unique_ptr<RenderedPicture> Win32Conversion::RenderPicture(const std::string& path) {
  if (path.empty()) return nullptr;
  std::wstring widePath = Wide(path);
  IPicture* picture = nullptr;
  if (FAILED(OleLoadPicturePath(widePath.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(&picture))) ||
      picture == nullptr)
    return nullptr;
  OLE_XSIZE_HIMETRIC extentX = 0;
  OLE_YSIZE_HIMETRIC extentY = 0;
  picture->get_Width(&extentX);
  picture->get_Height(&extentY);

  HWND window = window_.load();
  HDC screen = GetDC(window);
  // 0.01 mm to pixels: 2540 units to the inch, rounded to nearest.
  int width = MulDiv(extentX, GetDeviceCaps(screen, LOGPIXELSX), 2540);
  // A height of 5080 units at 96 pixels per inch gives 5080 * 96 / 2540 = 192 rows.
  int height = MulDiv(extentY, GetDeviceCaps(screen, LOGPIXELSY), 2540);
  std::unique_ptr<RenderedPicture> rendered;
  // Outside 1 to 65535 pixels the result stays null, just as for a file that does not load.
  if (width > 0 && height > 0 && width <= 65535 && height <= 65535) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    // Rows are padded to four bytes: 5 pixels take 15 bytes and occupy 16.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = bitmap != nullptr ? CreateCompatibleDC(screen) : nullptr;
    if (dc != nullptr && bits != nullptr) {
      HGDIOBJ previous = SelectObject(dc, bitmap);
      RECT all{0, 0, width, height};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      // The source rectangle runs from the top (y = extent) downwards.
      HRESULT drawn = picture->Render(dc, 0, 0, width, height, 0, extentY, extentX, -extentY, nullptr);
      // GDI may still hold drawing back; it must be finished before the bits are read directly.
      GdiFlush();
      if (SUCCEEDED(drawn)) {
        rendered = std::make_unique<DibPicture>(dc, bitmap, previous, bits, width, height);
      } else {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
      }
    } else {
      if (dc != nullptr) DeleteDC(dc);
      if (bitmap != nullptr) DeleteObject(bitmap);
    }
  }
  ReleaseDC(window, screen);
  picture->Release();
  return rendered;
}
