// The clipboard is read whole while it is open and closed again before the
// movie hears anything, so the movie's own handling of a reply never finds
// the clipboard held by this program.
#include "host/media/clipboard_exchange.h"

#include <new>
#include <string_view>

#include "host/media/jpeg_encoder.h"

namespace {

constexpr int kClipboardQuality = 90;
constexpr int kUnsizedPictureSide = 400;

struct ClipboardContents {
  std::optional<std::string> text;
  bool picture = false;                      // a picture format was offered
  std::optional<std::vector<uint8_t>> jpeg;  // and this is what it encoded to
};

ClipboardContents ReadClipboard(ClipboardServices& clipboard) {
  ClipboardContents contents;
  if (clipboard.Has(ClipboardFormat::kText)) contents.text = clipboard.GetText();
  std::optional<Bitmap24> bitmap;
  if (clipboard.Has(ClipboardFormat::kBitmap)) {
    contents.picture = true;
    clipboard.ReadBitmap([&](std::span<const uint8_t> block) { bitmap = DibTo24Bit(block); });
  } else if (clipboard.Has(ClipboardFormat::kMetafilePicture)) {
    contents.picture = true;
    bitmap = clipboard.RenderMetafilePicture();
  }
  if (bitmap) contents.jpeg = EncodeClipboardJpeg(*bitmap);
  return contents;
}

// The target is a free name (a paste in the same second as an earlier one
// takes a later stamp); a file that took it meanwhile is replaced. Whatever
// fails leaves no file.
bool WriteJpegFile(HostSystem& system, const std::string& target, const std::vector<uint8_t>& jpeg) {
  std::unique_ptr<OutputFile> file = system.OpenOutput(target, OutputMode::kCreateNew);
  if (!file && system.KindOf(target) == PathKind::kFile && system.RemoveFile(target))
    file = system.OpenOutput(target, OutputMode::kCreateNew);
  if (!file) return false;
  bool written = file->Write(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  written = file->Close() && written;
  file.reset();
  if (!written) system.RemoveFile(target);
  return written;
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

std::optional<std::vector<uint8_t>> EncodeClipboardJpeg(const Bitmap24& bitmap) {
  const size_t capacity = JpegCapacityFor(bitmap.width, bitmap.height);
  const uint64_t rowsNeeded =
      static_cast<uint64_t>(Bitmap24RowSize(bitmap.width)) * static_cast<uint64_t>(bitmap.height > 0 ? bitmap.height : 0);
  if (bitmap.rows.size() < rowsNeeded) return std::nullopt;
  std::vector<uint8_t> out;
  try {
    out.resize(capacity);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  size_t length = 0;
  CJpegEncoder encoder(kClipboardQuality);
  if (!encoder.Encode(bitmap.rows.data(), out.data(), out.size(), bitmap.width, bitmap.height, &length))
    return std::nullopt;
  out.resize(length);
  return out;
}

void GetClipboardToMovie(Movie& movie, HostSystem& system, ClipboardServices* clipboard,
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
    if (contents.jpeg) {
      const std::string target = makeTarget();
      if (WriteJpegFile(system, target, *contents.jpeg)) {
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
