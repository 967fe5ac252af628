// Working-area memory from VirtualAlloc.
#include <windows.h>

#include "setup/data/virtual_memory.h"

void* ReserveAddressSpace(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

bool CommitMemory(void* address, size_t size) {
  return size == 0 || VirtualAlloc(address, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void ReleaseAddressSpace(void* address, size_t) {
  if (address) VirtualFree(address, 0, MEM_RELEASE);
}

