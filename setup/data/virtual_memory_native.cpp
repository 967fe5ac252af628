// Working-area memory from mmap: reserved ranges are mapped inaccessible and
// opened page by page, as VirtualAlloc does on Windows.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "setup/data/virtual_memory.h"

namespace {

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

void* ReserveAddressSpace(size_t size) {
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool CommitMemory(void* address, size_t size) {
  if (size == 0) return true;
  const uintptr_t page = PageSize();
  const uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
  return mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void* address, size_t size) {
  if (address) munmap(address, size);
}

