// Kept apart from the tests, so that the compiler never sees a replaced operator new inlined next
// to its matching delete.
#include "FailingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_nCountdown{0};  // > 0: the allocation that brings it to 0 fails
std::atomic<long> g_nCounted{0};
std::atomic<bool> g_bCounting{false};

}  // namespace

namespace failnew {

void FailAllocation(long n) {
    g_nCountdown = n;
}
void StartCounting() {
    g_nCounted = 0;
    g_bCounting = true;
}
long StopCounting() {
    g_bCounting = false;
    return g_nCounted;
}

}  // namespace failnew

// Every replaceable form but the aligned ones goes through Allocate and free, so that a sanitizer
// never sees one form allocate and another free.
namespace {

void* Allocate(size_t n) {
    if (g_nCountdown.load(std::memory_order_relaxed) > 0 && --g_nCountdown == 0) throw std::bad_alloc();
    if (g_bCounting.load(std::memory_order_relaxed)) ++g_nCounted;
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(size_t n) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
