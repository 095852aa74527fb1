// The global operator new and delete, counting every allocation: the animation library's
// strings and arrays allocate through them, so a benchmark can show that a warm loop
// allocates nothing. Include it in one file of a benchmark program only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<int64_t> GAllocations{0};

// These replace the runtime's operators, so malloc and free do pair up; g++ sees only the
// names and warns of a mismatch where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t Size)
{
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}
void* operator new[](size_t Size)
{
    return operator new(Size);
}
void operator delete(void* Block) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block) noexcept
{
    std::free(Block);
}
void operator delete(void* Block, size_t) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block, size_t) noexcept
{
    std::free(Block);
}
