// Puts real data on the clipboard for the clipboard tests and keeps it there
// while it runs, or holds the clipboard open as another program would:
//   clipboard_feeder READY_FILE ITEM...
// ITEM: text=TEXT | unicode=TEXT (placed as UTF-16 only, as most programs
//       copy text) | dib=BITSxWIDTHxHEIGHT (negative height: top-down) |
//       metafile=WIDTHxHEIGHT (0.01 mm; 0x0 gives no size) |
//       bitmap=WIDTHxHEIGHT (a device-dependent bitmap, as a screenshot puts
//       there; the system offers it as a DIB too) | hold | empty
// READY_FILE is made once the clipboard is as asked; then the program waits
// to be ended. Pictures are red on the left half and blue on the right.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Fail(const char* what) {
  std::fprintf(stderr, "clipboard_feeder: %s failed (%lu)\n", what, GetLastError());
  return false;
}

HGLOBAL Global(const void* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  std::memcpy(GlobalLock(memory), data, size);
  GlobalUnlock(memory);
  return memory;
}

bool PutText(const std::string& text) {
  HGLOBAL memory = Global(text.c_str(), text.size() + 1);
  return memory != nullptr && SetClipboardData(CF_TEXT, memory) != nullptr ? true : Fail("text");
}

bool PutUnicodeText(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(n);
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  HGLOBAL memory = Global(wide.data(), wide.size() * sizeof(wchar_t));
  return memory != nullptr && SetClipboardData(CF_UNICODETEXT, memory) != nullptr ? true : Fail("unicode text");
}

// Red left, blue right, in the depth asked for; 8 bits through a palette.
bool PutDib(int bits, int width, int height) {
  const int rows = height < 0 ? -height : height;
  const size_t rowSize = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t tableSize = bits == 8 ? 256 * 4 : 0;
  std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + tableSize + rowSize * rows, 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  header.biCompression = BI_RGB;
  header.biSizeImage = 0;  // allowed for uncompressed bitmaps, and no bound to trust
  std::memcpy(block.data(), &header, sizeof header);
  uint8_t* table = block.data() + sizeof header;
  if (bits == 8) {
    const uint8_t red[4] = {0, 0, 255, 0}, blue[4] = {255, 0, 0, 0};
    std::memcpy(table + 4 * 7, red, 4);
    std::memcpy(table + 4 * 200, blue, 4);
  }
  uint8_t* pixels = table + tableSize;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      uint8_t* p = pixels + rowSize * y + static_cast<size_t>(x) * (bits / 8);
      if (bits == 8) {
        *p = left ? 7 : 200;
      } else {
        p[0] = left ? 0 : 255;  // blue
        p[1] = 0;
        p[2] = left ? 255 : 0;  // red
      }
    }
  HGLOBAL memory = Global(block.data(), block.size());
  return memory != nullptr && SetClipboardData(CF_DIB, memory) != nullptr ? true : Fail("dib");
}

bool PutBitmap(int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (memory == nullptr || bitmap == nullptr) return Fail("CreateCompatibleBitmap");
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT left{0, 0, width / 2, height}, right{width / 2, 0, width, height};
  FillRect(memory, &left, red);
  FillRect(memory, &right, blue);
  SelectObject(memory, previous);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteDC(memory);
  return SetClipboardData(CF_BITMAP, bitmap) != nullptr ? true : Fail("bitmap");
}

bool PutMetafile(long width, long height) {
  HDC recorder = CreateMetaFileA(nullptr);
  if (recorder == nullptr) return Fail("CreateMetaFile");
  SetWindowOrgEx(recorder, 0, 0, nullptr);
  SetWindowExtEx(recorder, 200, 100, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ pen = SelectObject(recorder, GetStockObject(NULL_PEN));
  SelectObject(recorder, red);
  Rectangle(recorder, 0, 0, 101, 101);
  SelectObject(recorder, blue);
  Rectangle(recorder, 100, 0, 201, 101);
  SelectObject(recorder, pen);
  HMETAFILE metafile = CloseMetaFile(recorder);
  DeleteObject(red);
  DeleteObject(blue);
  if (metafile == nullptr) return Fail("CloseMetaFile");
  METAFILEPICT picture{MM_ANISOTROPIC, width, height, metafile};
  HGLOBAL memory = Global(&picture, sizeof picture);
  return memory != nullptr && SetClipboardData(CF_METAFILEPICT, memory) != nullptr ? true : Fail("metafile");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: clipboard_feeder READY_FILE ITEM...\n");
    return 2;
  }
  HWND owner = CreateWindowExA(0, "STATIC", "clipboard feeder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (owner == nullptr || !OpenClipboard(owner) || !EmptyClipboard()) return Fail("opening the clipboard") ? 0 : 1;
  bool hold = false;
  for (int i = 2; i < argc; ++i) {
    std::string item = argv[i];
    bool ok = true;
    int a = 0, b = 0, c = 0;
    if (item.rfind("text=", 0) == 0) ok = PutText(item.substr(5));
    else if (item.rfind("unicode=", 0) == 0) ok = PutUnicodeText(item.substr(8));
    else if (std::sscanf(item.c_str(), "dib=%dx%dx%d", &a, &b, &c) == 3) ok = PutDib(a, b, c);
    else if (std::sscanf(item.c_str(), "metafile=%dx%d", &a, &b) == 2) ok = PutMetafile(a, b);
    else if (std::sscanf(item.c_str(), "bitmap=%dx%d", &a, &b) == 2) ok = PutBitmap(a, b);
    else if (item == "hold") hold = true;
    else if (item == "empty") ok = true;
    else ok = Fail(item.c_str());
    if (!ok) return 1;
  }
  if (!hold) CloseClipboard();

  HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return Fail("the ready file") ? 0 : 1;
  CloseHandle(ready);
  // The clipboard may send its owner messages; the test ends the program.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return 0;
}
