// Clipboard bitmaps of every depth to 24 bits, and the damaged or foreign
// blocks that must be refused before a byte past their end is read.
#include "host/media/device_independent_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The tests build bitmap blocks byte by byte, convert them with DibTo24Bit and compare the
// resulting pixels. MakeDib lays out header, colour table and padded rows from a DibSpec, using
// Put32 for the little-endian fields; RunLengthDib reuses its header and table but puts run-length
// codes in place of the rows. PixelAt and RowsOf read the converted picture, whose row 0 is the
// bottom one. The refusal tests mostly take a block known to be good and overwrite or cut a few
// bytes of it.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The cases fill this by position, as in {7, 3, 4, 0, 40, 5, palette}, so moving or inserting a
// field changes their meaning, possibly without a compile error.
struct DibSpec {
  int width = 3;
  int height = 2;  // negative: top-down
  int bits = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  // Written to the header as it is and not derived from the table's size, so a case can announce 0
  // and still supply a full table.
  uint32_t colourCount = 0;
  std::vector<uint32_t> table;  // colour entries 0x00RRGGBB, or the masks after a 40-byte header
  std::array<uint32_t, 3> headerMasks{};  // for headers of 52 bytes and more
};

// value(x, storedRow): a palette index, a raw 16/32-bit pixel, or 0xRRGGBB.
Bytes MakeDib(const DibSpec& s, const std::function<uint32_t(int, int)>& value) {
  const int rows = s.height < 0 ? -s.height : s.height;
  // Rows are padded to whole groups of four bytes: 7 pixels of 24 bits are 168 bits, (168 + 31) /
  // 32 = 6 groups, 24 bytes. The cast comes first so that the product is computed in size_t.
  const size_t rowSize = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
  Bytes b(s.headerSize + s.table.size() * 4 + rowSize * rows, 0);
  Put32(b, 0, s.headerSize);
  Put32(b, 4, static_cast<uint32_t>(s.width));
  Put32(b, 8, static_cast<uint32_t>(s.height));
  // The plane count, which the format fixes at 1. It and the bit count are 16-bit fields whose
  // high bytes stay 0 from the initial fill.
  b[12] = 1;
  b[14] = static_cast<uint8_t>(s.bits);
  Put32(b, 16, s.compression);
  Put32(b, 32, s.colourCount);
  // The three masks occupy bytes 40 to 51, so only a header of at least 52 bytes has room for
  // them. After a 40-byte header they are passed through the table instead.
  if (s.headerSize >= 52)
    for (int i = 0; i < 3; ++i) Put32(b, 40 + 4 * i, s.headerMasks[i]);
  for (size_t i = 0; i < s.table.size(); ++i) Put32(b, s.headerSize + 4 * i, s.table[i]);
  uint8_t* pixels = b.data() + s.headerSize + s.table.size() * 4;
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = pixels + rowSize * y;
    for (int x = 0; x < s.width; ++x) {
      uint32_t v = value(x, y);
      switch (s.bits) {
        case 1: case 4: case 8: {
          int perByte = 8 / s.bits;
          // The leftmost pixel takes the highest bits. With 4 bits, x = 0 is shifted by 4 and x =
          // 1 by 0. The OR relies on the block starting out zeroed.
          row[x / perByte] |= static_cast<uint8_t>(v << (8 - s.bits * (x % perByte + 1)));
          break;
        }
        case 16: row[x * 2] = v & 0xFF, row[x * 2 + 1] = (v >> 8) & 0xFF; break;
        // Blue is stored first, then green and red.
        case 24: row[x * 3] = v & 0xFF, row[x * 3 + 1] = (v >> 8) & 0xFF, row[x * 3 + 2] = (v >> 16) & 0xFF; break;
        case 32: Put32(b, (row - b.data()) + x * 4, v); break;
      }
    }
  }
  return b;
}

// 0xRRGGBB of the converted pixel at x and bottom-up row y.
uint32_t PixelAt(const Bitmap24& bitmap, int x, int y) {
  // Bitmap24RowSize includes the padding; stepping by width * 3 would drift from the second row on
  // for most widths.
  const uint8_t* p = bitmap.rows.data() + Bitmap24RowSize(bitmap.width) * y + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

std::vector<uint32_t> Grey(int entries) {
  std::vector<uint32_t> table;
  for (int i = 0; i < entries; ++i) {
    // The last entry comes out as 255 whatever the count, and with 256 entries each entry equals
    // its index. Fewer than two entries would divide by zero.
    uint32_t v = static_cast<uint32_t>(i * 255 / (entries - 1));
    table.push_back(v << 16 | v << 8 | v);
  }
  return table;
}

}  // namespace

TEST(ClipboardDib, EveryDepthGivesTheSameColours) {
  // Colours every depth can carry exactly: black, white, pure red, green, blue.
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
  const std::vector<uint32_t> palette(std::begin(colours), std::end(colours));
  // Each row starts two colours further on than the one below, so all three rows differ and a
  // swapped or shifted row is noticed.
  auto pick = [](int x, int y) { return (x + 2 * y) % 5; };
  // Each encode function turns a colour into the form its depth stores. Pure red in 5-5-5 is 31 <<
  // 10, and the 31 must widen to 255, not 248. The 0xAB in the top byte of the 32-bit case must be
  // ignored, and the colour count 0 with 8 bits stands for the full 256 entries.
  const struct {
    const char* what;
    DibSpec spec;
    std::function<uint32_t(int)> encode;  // colour index to the stored value
  } kCases[] = {
      {"4 bits", {7, 3, 4, 0, 40, 5, palette}, [](int i) { return uint32_t(i); }},
      {"8 bits, full table", {7, 3, 8, 0, 40, 0, [&] { auto t = palette; t.resize(256); return t; }()},
       [](int i) { return uint32_t(i); }},
      {"24 bits", {7, 3, 24}, [&](int i) { return colours[i]; }},
      {"32 bits", {7, 3, 32}, [&](int i) { return colours[i] | 0xAB000000u; }},
      {"16 bits 5-5-5",
       {7, 3, 16},
       [&](int i) { uint32_t c = colours[i]; return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }},
      {"16 bits 5-6-5 masks",
       {7, 3, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F}},
       [&](int i) { uint32_t c = colours[i]; return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31); }},
      {"32 bits masks in a version 5 header",
       [] { DibSpec s{7, 3, 32, 3, 124}; s.headerMasks = {0x0000FF00, 0x00FF0000, 0xFF000000}; return s; }(),
       [&](int i) { uint32_t c = colours[i]; return (c & 0xFF) << 24 | ((c >> 8) & 0xFF) << 16 | ((c >> 16) & 0xFF) << 8; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes dib = MakeDib(c.spec, [&](int x, int y) { return c.encode(pick(x, y)); });
    std::optional<Bitmap24> bitmap = DibTo24Bit(dib);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 7);
    EXPECT_EQ(bitmap->height, 3);
    // 7 pixels take 21 bytes, padded to 24, for three rows.
    ASSERT_EQ(bitmap->rows.size(), 24u * 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(*bitmap, x, y), colours[pick(x, y)]) << x << "," << y;
  }
}

TEST(ClipboardDib, OneBitAndIndicesPastTheTable) {
  // Ten pixels spill into a second byte, so the step across a byte boundary is tested as well.
  Bytes dib = MakeDib({10, 1, 1, 0, 40, 0, {0x102030, 0xF0E0D0}}, [](int x, int) { return x % 3 == 0 ? 1u : 0u; });
  std::optional<Bitmap24> bitmap = DibTo24Bit(dib);
  ASSERT_TRUE(bitmap);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelAt(*bitmap, x, 0), x % 3 == 0 ? 0xF0E0D0u : 0x102030u);

  // A 4-bit bitmap with a two-colour table: indices past it are black.
  Bytes short4 = MakeDib({4, 1, 4, 0, 40, 2, {0xFFFFFF, 0x808080}}, [](int x, int) { return uint32_t(x * 5); });
  bitmap = DibTo24Bit(short4);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), 0xFFFFFFu);
  // These pixels hold the indices 5, 10 and 15, while the table ends at 1.
  for (int x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(*bitmap, x, 0), 0u);
}

TEST(ClipboardDib, TopDownRowsAreTurnedBottomUp) {
  // Stored first is the top of a top-down bitmap.
  Bytes dib = MakeDib({2, -3, 24}, [](int, int y) { return uint32_t(y * 0x40); });
  std::optional<Bitmap24> bitmap = DibTo24Bit(dib);
  ASSERT_TRUE(bitmap);
  // The header says -3, but the result reports a positive height because its rows have been put in
  // bottom-up order.
  EXPECT_EQ(bitmap->height, 3);
  EXPECT_EQ(PixelAt(*bitmap, 1, 2), 0x00u);  // top
  EXPECT_EQ(PixelAt(*bitmap, 1, 1), 0x40u);
  EXPECT_EQ(PixelAt(*bitmap, 1, 0), 0x80u);  // bottom
}

TEST(ClipboardDib, RowPaddingOfTheResultIsZero) {
  Bytes dib = MakeDib({1, 2, 8, 0, 40, 0, Grey(256)}, [](int, int) { return 255u; });
  std::optional<Bitmap24> bitmap = DibTo24Bit(dib);
  ASSERT_TRUE(bitmap);
  // The whole buffer is compared, since PixelAt does not look at padding. One pixel takes three
  // bytes, so each row ends in one zero byte.
  EXPECT_EQ(bitmap->rows, (Bytes{255, 255, 255, 0, 255, 255, 255, 0}));
}

TEST(ClipboardDib, RefusesBlocksThatDoNotHoldWhatTheyAnnounce) {
  const Bytes good = MakeDib({5, 4, 8, 0, 40, 0, Grey(256)}, [](int x, int) { return uint32_t(x); });
  // The undamaged block must convert, so that each refusal below is due to its damage. It has 40
  // header bytes, 1024 of table and 4 rows of 8, 1096 in all.
  ASSERT_TRUE(DibTo24Bit(good));
  // Several values aim at arithmetic that wraps. 0x40000000 colours of 4 bytes are 2^32, which is
  // 0 in 32 bits, and -2^31 has no positive counterpart in a 32-bit int. A height of 5 asks for
  // just one row of 8 bytes more than the block has.
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } kDamages[] = {
      {"no room for the header", [](Bytes& b) { b.resize(39); }},
      {"one row byte short", [](Bytes& b) { b.pop_back(); }},
      {"header size past the block", [](Bytes& b) { Put32(b, 0, static_cast<uint32_t>(b.size() + 1)); }},
      {"header size below 40", [](Bytes& b) { Put32(b, 0, 12); }},
      {"colour count past the block", [](Bytes& b) { Put32(b, 32, 0x40000000); }},
      {"colour count that wraps 32 bits", [](Bytes& b) { Put32(b, 32, 0xFFFFFFFF); }},
      {"height past the block", [](Bytes& b) { Put32(b, 8, 5); }},
      {"height of -2^31", [](Bytes& b) { Put32(b, 8, 0x80000000); }},
      {"width 0", [](Bytes& b) { Put32(b, 4, 0); }},
      {"negative width", [](Bytes& b) { Put32(b, 4, 0xFFFFFFFB); }},
      {"height 0", [](Bytes& b) { Put32(b, 8, 0); }},
      {"wider than a JPEG frame", [](Bytes& b) { Put32(b, 4, 65536); }},
      {"2 bits a pixel", [](Bytes& b) { b[14] = 2; }},
      {"four-bit run lengths on eight bits", [](Bytes& b) { Put32(b, 16, 2); }},
      {"embedded PNG", [](Bytes& b) { Put32(b, 16, 5); }},
  };
  for (const auto& c : kDamages) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.damage(b);
    // An exact-size copy, so the sanitizer sees any read past it.
    std::vector<uint8_t> exact(b.begin(), b.end());
    EXPECT_FALSE(DibTo24Bit(exact));
  }
  // Masks announced after a 40-byte header but cut off.
  Bytes masked = MakeDib({1, 1, 32, 3, 40, 0, {}}, [](int, int) { return 0u; });
  // Three masks need 12 bytes after the header; these 8 hold only two.
  masked.resize(40 + 8);
  EXPECT_FALSE(DibTo24Bit(masked));
}

TEST(ClipboardDib, LargestSideIsTaken) {
  // 65535 is accepted, although one more is refused above. Odd columns are white, so the last
  // pixel, at 65534, is black.
  Bytes dib = MakeDib({65535, 1, 1, 0, 40, 0, {0, 0xFFFFFF}}, [](int x, int) { return uint32_t(x & 1); });
  std::optional<Bitmap24> bitmap = DibTo24Bit(dib);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(PixelAt(*bitmap, 65534, 0), 0u);
  EXPECT_EQ(PixelAt(*bitmap, 65533, 0), 0xFFFFFFu);
}

namespace {

// A run-length coded bitmap: header, a four-colour table, then the codes.
Bytes RunLengthDib(int bits, int width, int height, const Bytes& codes) {
  // The height is 1 at first so that even the 65535 by 65535 case allocates a single row here. The
  // real height is written after that row is cut off.
  DibSpec spec{width, 1, bits, bits == 8 ? 1u : 2u, 40, 4, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
  Bytes b = MakeDib(spec, [](int, int) { return 0u; });
  // Keeps the 40-byte header and the four table entries of 4 bytes; the codes follow directly.
  b.resize(40 + 16);
  Put32(b, 8, static_cast<uint32_t>(height));
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

// The picture's indices into the table above, bottom row first.
std::vector<std::string> RowsOf(const Bitmap24& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.height; ++y) {
    std::string row;
    for (int x = 0; x < bitmap.width; ++x) {
      // A colour outside the table shows as '?', so a wrong conversion fails visibly in the row
      // text.
      switch (PixelAt(bitmap, x, y)) {
        case 0x000000: row += '0'; break;
        case 0xFF0000: row += '1'; break;
        case 0x00FF00: row += '2'; break;
        case 0x0000FF: row += '3'; break;
        default: row += '?';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(ClipboardDib, RunLengthCodedBitmapsOfEightAndFourBits) {
  using Rows = std::vector<std::string>;
  // A run, a literal of three (padded), end of line, a delta, a run, end.
  std::optional<Bitmap24> eight = DibTo24Bit(RunLengthDib(
      8, 6, 3, {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 1}));
  ASSERT_TRUE(eight);
  // 3,1 draws 111 and the literal adds 232. After the end of line, the delta 2,1 moves two columns
  // right and one row up, leaving row 1 black, and 2,3 draws 33 from column 2.
  EXPECT_EQ(RowsOf(*eight), (Rows{"111232", "000000", "003300"}));
  // Nibbles, high first: a run of 0x12 alternates, a literal of 3 takes 2 bytes.
  std::optional<Bitmap24> four =
      DibTo24Bit(RunLengthDib(4, 5, 2, {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}));
  ASSERT_TRUE(four);
  // The literal bytes 0x31 0x20 give 3, 1, 2 and one unused nibble. The split string sets the
  // drawn pixels apart from the two left untouched.
  EXPECT_EQ(RowsOf(*four), (Rows{"12121", "312" "00"}));
}

TEST(ClipboardDib, RunLengthCodesThatRunPastEverythingStopThere) {
  using Rows = std::vector<std::string>;
  // These codes are cut short or clipped, not refused. A run of 9 in a row of 3 does not wrap into
  // the next row, a literal that announces 5 bytes but has 2 draws nothing, and after a move
  // outside the picture later runs draw nothing.
  const struct {
    const char* what;
    Bytes codes;
    Rows rows;
  } kCases[] = {
      {"a run past the right edge", {9, 3, 0, 1}, {"333", "000"}},
      {"a literal cut off by the end of the data", {0, 5, 1, 2}, {"000", "000"}},
      {"a delta past the top", {0, 2, 0, 9, 1, 1}, {"000", "000"}},
      {"many deltas to the right", {0, 2, 255, 0, 0, 2, 255, 0, 1, 2, 0, 1}, {"000", "000"}},
      {"no end code", {1, 1}, {"100", "000"}},
      {"an odd byte at the end", {2, 2, 7}, {"220", "000"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<Bitmap24> bitmap = DibTo24Bit(RunLengthDib(8, 3, 2, c.codes));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(RowsOf(*bitmap), c.rows);
  }
  // Top-down run-length bitmaps do not exist.
  Bytes topDown = RunLengthDib(8, 3, 2, {0, 1});
  Put32(topDown, 8, static_cast<uint32_t>(-2));
  EXPECT_FALSE(DibTo24Bit(topDown));
}

TEST(ClipboardDib, RunLengthCodesMustBeAbleToCoverThePicture) {
  // 20 code bytes cover at most 20 x 256 pixels.
  Bytes codes(18, 0);
  // Nine runs of 255 and the end code make 20 bytes, so the limit is 5120 pixels. 80 x 64 meets it
  // exactly, while 80 x 65 is 5200. The limit goes by the number of bytes, not by what the codes
  // draw: these runs all fall on the first row.
  for (size_t i = 0; i < 18; i += 2) codes[i] = 255, codes[i + 1] = 1;
  codes.push_back(0), codes.push_back(1);
  EXPECT_TRUE(DibTo24Bit(RunLengthDib(8, 80, 64, codes)));
  EXPECT_FALSE(DibTo24Bit(RunLengthDib(8, 80, 65, codes)));
  // Six bytes can cover at most 1536 pixels, whereas this picture would need nearly 13 billion
  // bytes once converted.
  EXPECT_FALSE(DibTo24Bit(RunLengthDib(8, 65535, 65535, {0, 2, 255, 255, 0, 1})));
}
