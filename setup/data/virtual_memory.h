// Page-granular memory for the decoders' working areas: address space reserved
// up front and committed as it is used, so large areas cost only what is
// touched.
#pragma once

#include <cstddef>

// nullptr on failure.
void* ReserveAddressSpace(size_t size);
// Makes [address, address + size) of a reserved range readable and writable;
// committing a page twice is harmless. False on failure.
bool CommitMemory(void* address, size_t size);
// Releases a whole range from ReserveAddressSpace or AllocateCommittedMemory.
void ReleaseAddressSpace(void* address, size_t size);
// Reserved and committed at once, zero-filled; nullptr on failure.
void* AllocateCommittedMemory(size_t size);
