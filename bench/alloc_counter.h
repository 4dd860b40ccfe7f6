#pragma once
// Counts every allocation of the benchmark program that includes this header (once, in its
// one source file), so a benchmark can show that a steady frame or a read makes none.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// GCC pairs the replaced operators with malloc and free once they are inlined and then warns
// that they do not match, which is exactly what a replacement is meant to do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
