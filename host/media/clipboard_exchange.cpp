// The clipboard is read whole while it is open and closed again before the
// movie hears anything, so the movie's own handling of a reply never finds
// the clipboard held by this program.
#include "host/media/clipboard_exchange.h"

#include <cstdint>

#include "host/media/jpeg_file.h"

namespace {

constexpr int kClipboardQuality = 90;
constexpr int kUnsizedPictureSide = 400;
constexpr int kLongestSide = 0xFFFF;  // the JPEG frame header's 16-bit sizes

struct ClipboardContents {
  std::optional<std::string> text;
  bool picture = false;             // a picture format was offered
  std::optional<Bitmap24> bitmap;   // and this is what it read as
};

ClipboardContents ReadClipboard(ClipboardServices& clipboard) {
  ClipboardContents contents;
  if (clipboard.Has(ClipboardFormat::kText)) contents.text = clipboard.GetText();
  if (clipboard.Has(ClipboardFormat::kBitmap)) {
    contents.picture = true;
    clipboard.ReadBitmap([&](std::span<const uint8_t> block) { contents.bitmap = DibTo24Bit(block); });
  } else if (clipboard.Has(ClipboardFormat::kMetafilePicture)) {
    contents.picture = true;
    contents.bitmap = clipboard.RenderMetafilePicture();
  }
  return contents;
}

}  // namespace

PixelSize MetafilePixelSize(long widthHimetric, long heightHimetric, int dpiX, int dpiY) {
  auto toPixels = [](long himetric, int dpi) -> long long {
    if (himetric <= 0 || dpi <= 0) return 0;
    return (static_cast<long long>(himetric) * dpi + 1270) / 2540;
  };
  const long long width = toPixels(widthHimetric, dpiX), height = toPixels(heightHimetric, dpiY);
  if (width <= 0 || height <= 0) return {kUnsizedPictureSide, kUnsizedPictureSide};
  // Sides the encoder cannot take are refused when the bitmap is made.
  auto clamp = [](long long v) { return static_cast<int>(v > 1 << 30 ? 1 << 30 : v); };
  return {clamp(width), clamp(height)};
}

bool IsEncodableClipboardPicture(const Bitmap24& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > kLongestSide || bitmap.height > kLongestSide)
    return false;
  const uint64_t rowsNeeded =
      static_cast<uint64_t>(Bitmap24RowSize(bitmap.width)) * static_cast<uint64_t>(bitmap.height);
  return bitmap.rows.size() >= rowsNeeded;
}

void GetClipboardToMovie(Movie& movie, HostFiles& files, ClipboardServices* clipboard,
                         const std::function<std::string()>& makeTarget) {
  if (!clipboard || !clipboard->Open()) {
    movie.SetVariable("command", "Get Error");
    return;
  }
  ClipboardContents contents = ReadClipboard(*clipboard);
  clipboard->Close();

  if (contents.text) {
    movie.SetVariable("command", "Get Text");
    movie.SetVariable("clipboardData", *contents.text);
  }
  if (contents.picture) {
    if (contents.bitmap && IsEncodableClipboardPicture(*contents.bitmap)) {
      // A free name (a paste in the same second as an earlier one takes a
      // later stamp); whatever fails in the writer leaves no file.
      const std::string target = makeTarget();
      if (WriteJpegFile(files, target, contents.bitmap->rows.data(), contents.bitmap->width,
                        contents.bitmap->height, kClipboardQuality)) {
        movie.SetVariable("command", "Get Image");
        movie.SetVariable("externalFile", target);
        return;
      }
    }
    movie.SetVariable("command", "Get Error");
    return;
  }
  if (!contents.text) movie.SetVariable("command", "Get Error");
}

void SetClipboardFromMovie(Movie& movie, ClipboardServices* clipboard, const std::string& text) {
  bool placed = false;
  if (clipboard && clipboard->Open()) {
    placed = clipboard->SetText(text);
    clipboard->Close();
  }
  movie.SetVariable("command", placed ? "Set OK" : "Set Error");
}
