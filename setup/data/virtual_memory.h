// Page-granular memory for the bzip2 decoder's working area: address space
// reserved up front and committed as it is used, so a large area costs only
// what is touched.
#pragma once

#include <cstddef>

// nullptr on failure.
void* ReserveAddressSpace(size_t size);
// Makes [address, address + size) of a reserved range readable and writable;
// committing a page twice is harmless. False on failure.
bool CommitMemory(void* address, size_t size);
// Releases a whole range from ReserveAddressSpace.
void ReleaseAddressSpace(void* address, size_t size);
