#pragma once

#include <cstddef>

// The global allocation functions of the program that links WatchedAllocations.cpp: a chosen
// allocation fails, and each block freed while secrets are watched is searched for them first.
// They live in a file of their own, so that no call of them is inlined past a memory checker
// that puts its own in their place; inPlace tells when one does.
namespace watched_allocations {

struct Secret {
    const void* bytes;
    std::size_t size;
};

// The count-th allocation from now throws std::bad_alloc; 0: none does.
void failAllocation(unsigned count);
// Whether the allocation chosen last has failed.
bool allocationFailed();
// Searches each block freed from now on for these secrets; an empty list stops the search.
void watchFreedBlocks(const Secret* secrets, std::size_t count);
// Whether a watched block held a secret when it was freed.
bool secretFreed();
// False when another allocator (a memory checker's) took the place of these functions.
bool inPlace();
void reset();

}  // namespace watched_allocations
