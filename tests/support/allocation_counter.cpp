// The replaced global allocation functions of every test program. Each form
// of operator new has its matching operator delete here, so every allocation
// meets its own release: plain and aligned memory both come from the C
// library (malloc / aligned_alloc) and go back through free, which the
// sanitizers see and check as usual.
#include "support/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Set only while an AllocationCounter is alive; allocations outside that window are not counted.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
// Non-throwing allocations left before they fail (-1: never), and failures.
std::atomic<long> g_nothrowLeft{-1};
std::atomic<long> g_nothrowFailed{0};

// Whether this non-throwing allocation is to fail.
bool NothrowFails() noexcept {
    // The count runs down. With left at 2, the next two nothrow allocations pass and the third
    // fails. Left then stays 0, so every later one fails too, until the value is set back to -1.
    long left = g_nothrowLeft.load(std::memory_order_relaxed);
    if (left < 0) return false;
    if (left > 0) {
        g_nothrowLeft.store(left - 1, std::memory_order_relaxed);
        return false;
    }
    g_nothrowFailed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void* Allocate(std::size_t size) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing operator new would turn into bad_alloc; asking
    // for 1 byte keeps a zero-size new valid.
    return std::malloc(size != 0 ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    // rounded < size only when the rounding wrapped past the top of size_t. The null returned then
    // makes the throwing form raise bad_alloc.
    if (rounded < size) return nullptr;
    return std::aligned_alloc(align, rounded);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = AllocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace test_support {

// Resets the count, then turns counting on, so Count reports allocations made since construction.
// All counters share one global state: a nested one resets the outer count, and its destructor
// stops counting for both.
AllocationCounter::AllocationCounter() {
    g_allocations.store(0, std::memory_order_relaxed);
    g_counting.store(true, std::memory_order_relaxed);
}

AllocationCounter::~AllocationCounter() { g_counting.store(false, std::memory_order_relaxed); }

long AllocationCounter::Count() const { return g_allocations.load(std::memory_order_relaxed); }

FailingNothrowAllocations::FailingNothrowAllocations(long n) {
    g_nothrowFailed.store(0, std::memory_order_relaxed);
    // n is the position of the first failing allocation. With n = 3, two pass and the third fails;
    // n of 1 or less fails the very next one.
    g_nothrowLeft.store(n > 1 ? n - 1 : 0, std::memory_order_relaxed);
}

// Setting -1 lets nothrow allocations succeed again.
FailingNothrowAllocations::~FailingNothrowAllocations() { g_nothrowLeft.store(-1, std::memory_order_relaxed); }

long FailingNothrowAllocations::Failed() const { return g_nothrowFailed.load(std::memory_order_relaxed); }

}  // namespace test_support

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// Only the nothrow forms consult NothrowFails; the throwing forms fail only when the C library
// does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NothrowFails() ? nullptr : Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NothrowFails() ? nullptr : Allocate(size);
}
// The aligned forms are counted like the plain ones but get their memory from aligned_alloc.
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NothrowFails() ? nullptr : AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NothrowFails() ? nullptr : AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size and alignment arguments go unused because free needs neither.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
