// The classic LZMA decoder interface on the SDK's LzmaDec: the state area
// holds the SDK's decoder record and our input position, then the
// probability model; the caller's dictionary is the SDK's circular window.
#include "setup/data/lzma_decoder.h"

#include <cstring>
#include <new>

#include "LzmaDec.h"

namespace {

struct TDecoderRecord {
  CLzmaDec decoder;
  TLzmaInCallback in;
  const uint8_t* inNext;
  size_t inLeft;
  bool inEnded;
};

constexpr size_t kRecordSize = (sizeof(TDecoderRecord) + 7) & ~size_t(7);
constexpr uint32_t kLiteralCoderSize = 0x300;
constexpr uint32_t kBaseProbs = 1846;

}  // namespace

size_t LzmaDecoderStateSize(unsigned lc, unsigned lp) {
  if (lc > 8 || lp > 4) return 0;
  const size_t probs = (size_t(kLiteralCoderSize) << (lc + lp)) + kBaseProbs;
  return (probs * sizeof(CLzmaProb) + kRecordSize + 3) & ~size_t(3);
}

int LzmaDecoderInit(void* state, size_t stateSize, unsigned lc, unsigned lp, unsigned pb, uint8_t* dictionary,
                    uint32_t dictionarySize, const TLzmaInCallback& in) {
  if (lc > 8 || lp > 4 || pb > 4) return kLzmaResultDataError;
  if (!state || !dictionary || !in.Read || stateSize < LzmaDecoderStateSize(lc, lp)) return kLzmaResultBadArguments;
  if (dictionarySize == 0) dictionarySize = 1;
  auto* record = new (state) TDecoderRecord{};
  CLzmaDec& d = record->decoder;
  LzmaDec_Construct(&d);
  d.prop.lc = lc;
  d.prop.lp = lp;
  d.prop.pb = pb;
  // The window and the distance limit are the same size, so no distance
  // that passes the decoder's check can reach outside the window.
  d.prop.dicSize = dictionarySize;
  d.dic = dictionary;
  d.dicBufSize = dictionarySize;
  d.probs = reinterpret_cast<CLzmaProb*>(static_cast<uint8_t*>(state) + kRecordSize);
  d.numProbs = uint32_t((size_t(kLiteralCoderSize) << (lc + lp)) + kBaseProbs);
  LzmaDec_Init(&d);
  record->in = in;
  return kLzmaResultOk;
}

int LzmaDecoderDecode(void* state, uint8_t* out, size_t outSize, size_t* outProcessed) {
  auto* record = static_cast<TDecoderRecord*>(state);
  CLzmaDec& d = record->decoder;
  size_t done = 0;
  *outProcessed = 0;
  while (done < outSize) {
    if (record->inLeft == 0 && !record->inEnded) {
      record->in.Read(record->in.object, &record->inNext, &record->inLeft);
      if (record->inLeft == 0) record->inEnded = true;
    }
    if (d.dicPos == d.dicBufSize) d.dicPos = 0;
    const size_t start = d.dicPos;
    const size_t limit = start + (outSize - done < d.dicBufSize - start ? outSize - done : d.dicBufSize - start);
    SizeT consumed = record->inLeft;
    ELzmaStatus status;
    // The SDK does pointer arithmetic on its input even when there is none.
    static const uint8_t noInput = 0;
    const SRes result =
        LzmaDec_DecodeToDic(&d, limit, record->inLeft ? record->inNext : &noInput, &consumed, LZMA_FINISH_ANY, &status);
    if (consumed != 0) {
      record->inNext += consumed;
      record->inLeft -= consumed;
    }
    const size_t produced = d.dicPos - start;
    std::memcpy(out + done, d.dic + start, produced);
    done += produced;
    *outProcessed = done;
    if (result != SZ_OK) return kLzmaResultDataError;
    if (produced == 0) {
      // With no input left to come, another round cannot produce more.
      if (status == LZMA_STATUS_FINISHED_WITH_MARK || record->inEnded) break;
      // Otherwise the decoder took all input into its own lookahead and asks
      // for more, which the next round fetches; anything else would spin.
      if (record->inLeft != 0) return kLzmaResultDataError;
    }
  }
  return kLzmaResultOk;
}
