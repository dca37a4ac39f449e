#pragma once
// Counts heap allocations made by the process at malloc, calloc, realloc and the aligned forms,
// where Bullet and the C libraries allocate as well as operator new, so a benchmark or a test
// can show that a steady-state frame allocates nothing. Include in exactly one translation unit
// of an executable (glibc). Under AddressSanitizer, which owns malloc, nothing is counted and
// `bench::kCounting` is false.
#include <malloc.h>
#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define LATHER_COUNTING_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LATHER_COUNTING_MALLOC 0
#endif
#endif
#ifndef LATHER_COUNTING_MALLOC
#define LATHER_COUNTING_MALLOC 1
#endif

namespace bench {
inline std::atomic<long long> g_allocations{0};
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
inline constexpr bool kCounting = LATHER_COUNTING_MALLOC != 0;
}  // namespace bench

#if LATHER_COUNTING_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    void* p = memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif
