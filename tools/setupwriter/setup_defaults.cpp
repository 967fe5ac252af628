// The built-in defaults of a setup.
#include "tools/setupwriter/setup_defaults.h"

#include <string_view>

#include "setup/data/setup_version.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"

namespace {

// The English messages source, compiled into the library by its build.
const unsigned char kEnglishMessagesSource[] = {
#include "english_messages.inc"
};

}  // namespace

std::vector<std::string> BuiltInEnglishMessages() {
  // The array has no terminating zero, so the length comes from sizeof. The source is compiled
  // anew on each call.
  return CompileMessagesSource(
      std::string_view(reinterpret_cast<const char*>(kEnglishMessagesSource), sizeof kEnglishMessagesSource));
}

TSetupLanguageEntry EnglishLanguageEntry() {
  TSetupLanguageEntry english;
  english.Name = "english";
  english.LanguageName = u"English";
  english.DialogFontName = "Tahoma";
  english.DialogFontSize = 8;
  english.TitleFontName = "Arial";
  english.TitleFontSize = 29;
  english.WelcomeFontName = "Verdana";
  english.WelcomeFontSize = 12;
  english.NoticeFontName = "Arial";
  english.NoticeFontSize = 8;
  english.LanguageID = 0x0409;
  const std::vector<uint8_t> block = BuildMessagesBlock(BuiltInEnglishMessages());
  // Data is a string used as a byte container, so the block is copied by its range and may hold
  // zeros.
  english.Data.assign(block.begin(), block.end());
  return english;
}

std::string GradientBitmapImage(int32_t width, int32_t height) {
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 55 gives 165 bytes and a stride of
  // 168, while 164 gives 492 and needs no padding.
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = stride * uint32_t(height);
  std::string out;
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; i++, v >>= 8) out += char(uint8_t(v));
  };
  out += "BM";
  // The whole file's size: a 14-byte file header, a 40-byte info header and the pixels. For 55 by
  // 58 that is 54 + 168 * 58 = 9798.
  put(14 + 40 + pixelBytes, 4);
  put(0, 4);
  put(14 + 40, 4);
  put(40, 4);
  put(uint32_t(width), 4);
  // A positive height means that rows are stored from the bottom up, so y = 0 below is the lowest
  // row of the picture.
  put(uint32_t(height), 4);
  put(1, 2);   // planes
  put(24, 2);  // bits per pixel
  put(0, 4);   // uncompressed
  put(pixelBytes, 4);
  put(2835, 4);  // 72 dpi
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      // Runs from 255 in the bottom row down to 128 in the top row at height 314. Multiplying
      // before dividing keeps the steps from rounding to zero.
      const uint8_t shade = uint8_t(255 - y * 128 / height);
      out += char(shade);               // blue
      out += char(uint8_t(shade / 2));  // green
      // Red grows from left to right, from 0 to 63 at width 164, so mirrored columns show as well.
      out += char(uint8_t(x * 64 / width));
    }
    out.append(stride - uint32_t(width) * 3, '\0');
  }
  return out;
}

// The second value, 6.1, is the version number of Windows 7.
TSetupVersionData DefaultMinVersion() { return {PackWindowsVersion(4, 0, 950), PackWindowsVersion(6, 1), 0}; }
