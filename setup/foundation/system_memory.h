// Memory for the codecs and the VM, in the shape of the LZMA sources'
// ISzAlloc: Alloc gives nullptr when it cannot, Free takes nullptr, so a
// test can fail any one allocation.
#pragma once

#include <cstddef>

class SystemMemory {
 public:
  virtual ~SystemMemory() = default;
  virtual void* Alloc(size_t size) = 0;
  // Zero-filled as the system hands it out, so a large block costs only the
  // pages that are touched (calloc).
  virtual void* AllocZeroed(size_t size) = 0;
  virtual void Free(void* address) = 0;
};

// The C heap, the same on every platform.
class HeapMemory final : public SystemMemory {
 public:
  void* Alloc(size_t size) override;
  void* AllocZeroed(size_t size) override;
  void Free(void* address) override;
};
