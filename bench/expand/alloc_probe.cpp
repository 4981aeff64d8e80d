#include "alloc_probe.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace velk::bench::alloc_probe_detail {

// The benchmarks run on one thread, so plain counters do. Counting is off
// outside a probe: Google Benchmark's own allocations are not the core's.
bool counting = false;
std::size_t allocations = 0;
std::size_t bytes = 0;
long long live = 0;  // frees of memory from before the probe make it negative
long long peak = 0;

void note_allocation(void* p) {
    if (!counting || p == nullptr) return;
    const auto size = static_cast<long long>(malloc_usable_size(p));
    ++allocations;
    bytes += static_cast<std::size_t>(size);
    live += size;
    if (live > peak) peak = live;
}

void note_free(void* p) {
    if (!counting || p == nullptr) return;
    live -= static_cast<long long>(malloc_usable_size(p));
}

void* allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    note_allocation(p);
    return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (p == nullptr) throw std::bad_alloc();
    note_allocation(p);
    return p;
}

void release(void* p) noexcept {
    note_free(p);
    std::free(p);
}

}  // namespace velk::bench::alloc_probe_detail

namespace velk::bench {

namespace detail = alloc_probe_detail;

AllocProbe::AllocProbe() {
    detail::allocations = 0;
    detail::bytes = 0;
    detail::live = 0;
    detail::peak = 0;
    detail::counting = true;
}

AllocProbe::~AllocProbe() {
    detail::counting = false;
}

AllocStats AllocProbe::stop() {
    detail::counting = false;
    return AllocStats{detail::allocations, detail::bytes, static_cast<std::size_t>(detail::peak)};
}

}  // namespace velk::bench

namespace probe = velk::bench::alloc_probe_detail;

void* operator new(std::size_t size) {
    return probe::allocate(size);
}
void* operator new[](std::size_t size) {
    return probe::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return probe::allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return probe::allocate_aligned(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return probe::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return probe::allocate(size);
    } catch (...) {
        return nullptr;
    }
}

// g++ pairs these with its own operator new, not the replacements above, and
// would warn that malloc'ed memory is freed by the wrong function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    probe::release(p);
}
void operator delete[](void* p) noexcept {
    probe::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    probe::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    probe::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    probe::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    probe::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    probe::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    probe::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    probe::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    probe::release(p);
}
#pragma GCC diagnostic pop
