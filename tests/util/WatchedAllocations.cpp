// The program's global allocation functions: a chosen allocation fails, and freed blocks are
// searched for watched secrets.
#include "WatchedAllocations.h"

#include <malloc.h>
#include <string.h>

#include <cstdlib>
#include <new>

namespace watched_allocations {

namespace {

// Replaces the global new and delete so that a test can make a chosen allocation fail and learn
// whether a freed block still held a secret. The operators pass through allocate() and release(),
// which act on the one g_state that the control functions set. The state itself allocates nothing,
// so using it does not disturb the count.
struct State {
    unsigned failIn = 0;
    bool failed = false;
    const Secret* secrets = nullptr;
    std::size_t secretCount = 0;
    bool secretFreed = false;
};

State g_state;

}  // namespace

// 1 fails the next allocation, 0 turns failing off. Both clear the result, so allocationFailed()
// must be read before switching off.
void failAllocation(unsigned count) {
    g_state.failIn = count;
    g_state.failed = false;
}

bool allocationFailed() {
    return g_state.failed;
}

// Keeps the pointer, so the array and its bytes must outlive the watch; a count of 0 ends it. A
// find stays recorded until reset().
void watchFreedBlocks(const Secret* secrets, std::size_t count) {
    g_state.secrets = secrets;
    g_state.secretCount = count;
}

bool secretFreed() {
    return g_state.secretFreed;
}

bool inPlace() {
    // Called through pointers, as other modules call them, so that no inlined copy answers.
    void* (*volatile allocation)(std::size_t) = &::operator new;
    void (*volatile deallocation)(void*) noexcept = &::operator delete;
    // If these operators serve the call, it throws and the failure is recorded. Another allocator
    // returns a block and leaves the count armed, hence the switching off below.
    failAllocation(1);
    try {
        deallocation(allocation(1));
    } catch (const std::bad_alloc&) {
    }
    bool failed = allocationFailed();
    failAllocation(0);
    return failed;
}

void reset() {
    g_state = State();
}

}  // namespace watched_allocations

namespace {

using watched_allocations::g_state;

void* allocate(std::size_t size) {
    // With 2, the first allocation lowers the count to 1 and succeeds, the second fails, and later
    // ones succeed again.
    if (g_state.failIn > 0 && --g_state.failIn == 0) {
        g_state.failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a lack of memory.
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    if (!block) return;
    // The usable size can exceed the requested one, so the search covers the spare bytes too.
    std::size_t size = malloc_usable_size(block);
    for (std::size_t i = 0; i < g_state.secretCount; ++i) {
        const watched_allocations::Secret& secret = g_state.secrets[i];
        if (memmem(block, size, secret.bytes, secret.size)) g_state.secretFreed = true;
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
