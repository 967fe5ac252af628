// The x86 call-instruction filter: the 32-bit operands of CALL (0xE8) and JMP
// (0xE9) are made absolute before compression, which suits compressors
// better, and relative again after decompression. One object per file.
#pragma once

#include <cstdint>

class TCallInstructionOptimizer {
 public:
  explicit TCallInstructionOptimizer(bool encode) : encode_(encode) {}
  // Filters the next length bytes of the file in place.
  void Process(void* buffer, uint32_t length);

 private:
  bool encode_;
  uint32_t position_ = 5;  // position of the next byte plus the instruction's length
  uint32_t pending_ = 0;
  int operandBytesLeft_ = 0;
};
