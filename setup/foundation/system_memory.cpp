// The C heap as the memory facet.
#include "setup/foundation/system_memory.h"

#include <cstdlib>

void* HeapMemory::Alloc(size_t size) { return std::malloc(size); }

void* HeapMemory::AllocZeroed(size_t size) { return std::calloc(size, 1); }

void HeapMemory::Free(void* address) { std::free(address); }
