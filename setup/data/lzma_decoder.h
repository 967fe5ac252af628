// The classic LZMA decoder interface, kept over the LZMA SDK's dictionary
// decoder: the caller provides the state area and the dictionary, gives lc,
// lp, pb and the dictionary size, and the decoder pulls its input through a
// callback.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { kLzmaResultOk = 0, kLzmaResultDataError = 1, kLzmaResultBadArguments = 2 };

struct TLzmaInCallback {
  // Hands the decoder its next input; *size = 0 means no more input.
  void (*Read)(void* object, const uint8_t** buffer, size_t* size);
  void* object;
};

// Bytes the state area needs for these literal settings: the probability
// model plus the decoder's own record, rounded up to a multiple of 4.
size_t LzmaDecoderStateSize(unsigned lc, unsigned lp);

// Prepares a new stream on the state area. The dictionary holds
// dictionarySize bytes (at least 1; a size of 0 is taken as 1). Returns
// kLzmaResultDataError for properties out of range and
// kLzmaResultBadArguments for a state area that is too small.
int LzmaDecoderInit(void* state, size_t stateSize, unsigned lc, unsigned lp, unsigned pb, uint8_t* dictionary,
                    uint32_t dictionarySize, const TLzmaInCallback& in);

// Decodes up to outSize bytes; *outProcessed is less only when the input
// ended or the stream's end mark was met. Returns kLzmaResultDataError for
// corrupt data.
int LzmaDecoderDecode(void* state, uint8_t* out, size_t outSize, size_t* outProcessed);
