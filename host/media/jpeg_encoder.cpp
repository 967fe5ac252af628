// Baseline JPEG encoder: table construction, the headers, and per unit the
// colour conversion, DCT and quantisation (jpeg_colour.h, jpeg_transform.h)
// and Huffman coding through combined code-and-length tables into the
// caller's buffer, with no allocation.
#include "host/media/jpeg_encoder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/media/jpeg_colour.h"
#include "host/media/jpeg_transform.h"

namespace {

// Natural position of the k-th coefficient in zigzag order.
constexpr uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr uint8_t kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

constexpr uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The fast DCT's scale factors in 14-bit fixed point, 16384 * f(row) * f(col)
// with f(0) = 1 and f(k) = sqrt(2) cos(k pi / 16), rounded.
constexpr int16_t kAanScales[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

constexpr uint8_t kDcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr uint8_t kAcLumaCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr uint8_t kAcChromaCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Zigzag position of each natural position, and for each byte of a mask
// over natural positions the same bits over zigzag positions.
constexpr auto kZigzagBits = [] {
  uint8_t zigzagOf[64] = {};
  for (int k = 0; k < 64; ++k) zigzagOf[kZigzag[k]] = static_cast<uint8_t>(k);
  struct Table {
    uint64_t bits[8][256];
    constexpr const uint64_t* operator[](int b) const { return bits[b]; }
  } table = {};
  for (int b = 0; b < 8; ++b)
    for (int v = 0; v < 256; ++v)
      for (int bit = 0; bit < 8; ++bit)
        if (v >> bit & 1) table.bits[b][v] |= uint64_t{1} << zigzagOf[8 * b + bit];
  return table;
}();

// Bytes of everything before the entropy-coded data: SOI, APP0, two DQT,
// SOF0, four DHT (12, 162, 12, 162 values), SOS.
constexpr size_t kHeaderBytes = 2 + 18 + 2 * 69 + 19 + (4 * 21 + 2 * 12 + 2 * 162) + 14;
// The most one unit can take: per block a DC code and value of 11 bits each
// and 63 AC codes of 16 bits with 10 value bits, every byte possibly stuffed.
constexpr size_t kMaxBlockBytes = 2 * ((22 + 63 * 26 + 7) / 8);
constexpr size_t kMaxUnitBytes = 6 * kMaxBlockBytes;
// Padding byte with its stuffing, then EOI.
constexpr size_t kTrailerBytes = 2 + 2;

// A bounded output cursor: once the room is used up it writes nothing and
// remembers that it ran out, so the encoder need only look once per unit.
// It counts the room left rather than keeping an end pointer, which any
// capacity, however large, cannot wrap.
class Output {
 public:
  Output(uint8_t* begin, size_t capacity) : begin_(begin), cursor_(begin), room_(capacity) {}

  void Byte(uint8_t b) {
    if (room_ == 0) {
      full_ = true;
      return;
    }
    *cursor_++ = b;
    --room_;
  }
  void Word(unsigned w) {
    Byte(static_cast<uint8_t>(w >> 8));
    Byte(static_cast<uint8_t>(w));
  }
  void Bytes(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(data[i]);
  }

  // Entropy-coded bits, most significant first; a 0xFF byte is followed by
  // 0. Bits gather in a 64-bit word that leaves whole, checked once for
  // 0xFF bytes; a count of up to 32 always fits. Above the pending bits the
  // word may hold bits already sent: they are shifted out before it leaves.
  [[gnu::always_inline]] void Bits(uint32_t value, int count) {
    if (count < free_) {
      pending_ = pending_ << count | value;
      free_ -= count;
      return;
    }
    // The word is short of at most 32 bits here, so no shift reaches 64.
    const int rest = count - free_;
    Word64(pending_ << free_ | value >> rest);
    pending_ = value;
    free_ = 64 - rest;
  }
  // Writes the whole bytes still pending and completes the last one with
  // 1 bits.
  void FlushBits() {
    int used = 64 - free_;
    if (used % 8) {
      const int fill = 8 - used % 8;
      pending_ = (pending_ << fill) | ((1u << fill) - 1);
      used += fill;
    }
    for (used -= 8; used >= 0; used -= 8) StuffedByte(static_cast<uint8_t>(pending_ >> used));
    free_ = 64;
  }

  bool full() const { return full_; }
  size_t written() const { return static_cast<size_t>(cursor_ - begin_); }

 private:
  void StuffedByte(uint8_t b) {
    Byte(b);
    if (b == 0xFF) Byte(0);
  }
  void Word64(uint64_t word) {
    const uint64_t inverted = ~word;
    const bool hasFF = ((inverted - 0x0101010101010101u) & word & 0x8080808080808080u) != 0;
    if (!hasFF && room_ >= 8) {
      for (int i = 0; i < 8; ++i) cursor_[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
      cursor_ += 8;
      room_ -= 8;
    } else {
      for (int shift = 56; shift >= 0; shift -= 8) StuffedByte(static_cast<uint8_t>(word >> shift));
    }
  }

  uint8_t* begin_;
  uint8_t* cursor_;
  size_t room_;
  bool full_ = false;
  uint64_t pending_ = 0;
  int free_ = 64;  // bits of the word not yet holding pending bits
};

inline int BitLength(uint32_t v) { return static_cast<int>(std::bit_width(v)); }

}  // namespace

CJpegEncoder::CJpegEncoder(int quality) {
  if (quality <= 0) quality = 1;
  if (quality > 100) quality = 100;
  const int scale = quality >= 50 ? 200 - 2 * quality : 5000 / quality;

  for (int i = 0; i < 64; ++i) {
    const uint8_t* standard[2] = {kLumaQuant, kChromaQuant};
    for (int t = 0; t < 2; ++t) {
      long entry = (standard[t][i] * static_cast<long>(scale) + 50) / 100;
      if (entry < 1) entry = 1;
      if (entry > 255) entry = 255;
      quant_[t][i] = static_cast<uint8_t>(entry);
      divisors_[t][i] = static_cast<uint16_t>((entry * kAanScales[i] + 1024) >> 11);
    }
  }

  struct Source {
    HuffmanTable* table;
    const uint8_t* counts;
    const uint8_t* values;
    int valueCount;
  };
  const Source sources[4] = {{&dcLuma_, kDcLumaCounts, kDcValues, 12},
                             {&acLuma_, kAcLumaCounts, kAcLumaValues, 162},
                             {&dcChroma_, kDcChromaCounts, kDcValues, 12},
                             {&acChroma_, kAcChromaCounts, kAcChromaValues, 162}};
  for (const Source& s : sources) {
    HuffmanTable& h = *s.table;
    std::memcpy(h.counts, s.counts, 16);
    h.values = s.values;
    h.valueCount = s.valueCount;
    std::memset(h.codes, 0, sizeof h.codes);
    uint32_t code = 0;
    int k = 0;
    for (uint32_t length = 1; length <= 16; ++length) {
      for (int n = 0; n < s.counts[length - 1]; ++n, ++k) {
        const uint32_t valueBits = s.values[k] & 15;
        h.codes[s.values[k]] = {code++ << valueBits, length + valueBits};
      }
      code <<= 1;
    }
  }
}

bool CJpegEncoder::Encode(const uint8_t* pixels, uint8_t* out, size_t capacity, int width, int height,
                          size_t* length) {
  if (!pixels || !out || !length) return false;
  // The file holds both sizes in 16 bits; a larger one must not wrap.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;

  Output o(out, capacity);
  static constexpr uint8_t kApp0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0};
  o.Word(0xFFD8);
  o.Bytes(kApp0, sizeof kApp0);
  for (int t = 0; t < 2; ++t) {
    o.Word(0xFFDB);
    o.Word(67);
    o.Byte(static_cast<uint8_t>(t));
    for (int k = 0; k < 64; ++k) o.Byte(quant_[t][kZigzag[k]]);
  }
  o.Word(0xFFC0);
  o.Word(17);
  o.Byte(8);
  o.Word(static_cast<unsigned>(height));
  o.Word(static_cast<unsigned>(width));
  static constexpr uint8_t kComponents[] = {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  o.Bytes(kComponents, sizeof kComponents);
  const struct {
    const HuffmanTable* table;
    uint8_t classAndId;
  } dhts[4] = {{&dcLuma_, 0x00}, {&acLuma_, 0x10}, {&dcChroma_, 0x01}, {&acChroma_, 0x11}};
  for (const auto& d : dhts) {
    o.Word(0xFFC4);
    o.Word(static_cast<unsigned>(19 + d.table->valueCount));
    o.Byte(d.classAndId);
    o.Bytes(d.table->counts, 16);
    o.Bytes(d.table->values, static_cast<size_t>(d.table->valueCount));
  }
  static constexpr uint8_t kSos[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  o.Bytes(kSos, sizeof kSos);
  if (o.full()) return false;

  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  const jpeg::QuantDivisors divisors[2] = {jpeg::MakeQuantDivisors(divisors_[0]),
                                           jpeg::MakeQuantDivisors(divisors_[1])};
  int16_t blocks[6][64];
  int32_t predictors[3] = {0, 0, 0};
  size_t edge[16];
  uint8_t padded[16][48];
  const uint8_t* rows[16];

  for (int unitTop = 0; unitTop < height; unitTop += 16) {
    for (int unitLeft = 0; unitLeft < width; unitLeft += 16) {
      // A unit wholly inside the picture reads its pixels straight from the
      // rows; one at the right edge copies them with the last one repeated.
      const bool inside = unitLeft + 16 <= width;
      if (!inside)
        for (int c = 0; c < 16; ++c) {
          const int x = unitLeft + c < width ? unitLeft + c : width - 1;
          edge[c] = static_cast<size_t>(x - unitLeft) * 3;
        }
      for (int r = 0; r < 16; ++r) {
        const int imageRow = unitTop + r < height ? unitTop + r : height - 1;
        rows[r] = pixels + static_cast<size_t>(height - 1 - imageRow) * stride + 3 * static_cast<size_t>(unitLeft);
        if (!inside) {
          for (int c = 0; c < 16; ++c) std::memcpy(padded[r] + 3 * c, rows[r] + edge[c], 3);
          rows[r] = padded[r];
        }
      }
      jpeg::ConvertUnit(rows, blocks);

      for (int blockIndex = 0; blockIndex < 6; ++blockIndex) {
        const int table = blockIndex >= 4 ? 1 : 0;
        int16_t coefficients[64], quantised[64];
        jpeg::ForwardDct(blocks[blockIndex], coefficients);
        // The coder visits only the non-zero values, by a mask over zigzag
        // positions, and reads them through the zigzag table.
        const uint64_t natural = jpeg::Quantise(coefficients, divisors[table], quantised);
        uint64_t nonZero = 0;
        for (int b = 0; b < 8; ++b) nonZero |= kZigzagBits[b][(natural >> (8 * b)) & 0xFF];

        const HuffmanTable& dc = table ? dcChroma_ : dcLuma_;
        const HuffmanTable& ac = table ? acChroma_ : acLuma_;
        int32_t& predictor = predictors[blockIndex < 4 ? 0 : blockIndex - 3];
        const int32_t diff = quantised[0] - predictor;
        predictor = quantised[0];
        // A value's bits are its low bits, those of value - 1 when negative.
        int bits = BitLength(static_cast<uint32_t>(diff < 0 ? -diff : diff));
        const HuffmanTable::Code& dcCode = dc.codes[bits];
        o.Bits(dcCode.bits | (static_cast<uint32_t>(diff + (diff >> 31)) & ((1u << bits) - 1)),
               static_cast<int>(dcCode.length));

        int last = 0;
        for (uint64_t rest = nonZero & ~uint64_t{1}; rest; rest &= rest - 1) {
          const int k = std::countr_zero(rest);
          int run = k - last - 1;
          last = k;
          for (; run > 15; run -= 16) o.Bits(ac.codes[0xF0].bits, static_cast<int>(ac.codes[0xF0].length));
          const int32_t value = quantised[kZigzag[k]];
          bits = BitLength(static_cast<uint32_t>(value < 0 ? -value : value));
          const HuffmanTable::Code& acCode = ac.codes[(run << 4) + bits];
          o.Bits(acCode.bits | (static_cast<uint32_t>(value + (value >> 31)) & ((1u << bits) - 1)),
                 static_cast<int>(acCode.length));
        }
        if (last < 63) o.Bits(ac.codes[0].bits, static_cast<int>(ac.codes[0].length));
      }
      if (o.full()) return false;
    }
  }
  o.FlushBits();
  o.Word(0xFFD9);
  if (o.full()) return false;
  *length = o.written();
  return true;
}

size_t JpegCapacityFor(int width, int height) {
  if (width <= 0 || height <= 0) return kHeaderBytes;
  const uint64_t units = ((static_cast<uint64_t>(width) + 15) / 16) * ((static_cast<uint64_t>(height) + 15) / 16);
  const uint64_t total = kHeaderBytes + kTrailerBytes + units * kMaxUnitBytes;
  if (total > std::numeric_limits<size_t>::max()) return std::numeric_limits<size_t>::max();
  return static_cast<size_t>(total);
}
