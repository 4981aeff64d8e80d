#include "alloc_probe.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <unordered_map>

namespace velk::bench::alloc_probe_detail {

// The benchmarks run on one thread, so plain counters do. Counting is off
// outside a probe: Google Benchmark's own allocations are not the core's.
bool counting = false;
std::size_t allocations = 0;
std::size_t bytes = 0;
long long live = 0;  // frees of memory from before the probe make it negative
long long peak = 0;

// Every allocation and free while counting, in order, so that stop() can tell
// the memory still live (the output) from the rest. Held with malloc, outside
// what is counted.
struct Event {
    void* p;
    long long size;  // negative for a free
};
Event* events = nullptr;
std::size_t event_count = 0;
std::size_t event_capacity = 0;

void log_event(void* p, long long size) {
    if (event_count == event_capacity) {
        const std::size_t grown = event_capacity == 0 ? 1 << 16 : event_capacity * 2;
        void* moved = std::realloc(events, grown * sizeof(Event));
        if (moved == nullptr) throw std::bad_alloc();
        events = static_cast<Event*>(moved);
        event_capacity = grown;
    }
    events[event_count++] = Event{p, size};
}

void note_allocation(void* p) {
    if (!counting || p == nullptr) return;
    const auto size = static_cast<long long>(malloc_usable_size(p));
    ++allocations;
    bytes += static_cast<std::size_t>(size);
    live += size;
    if (live > peak) peak = live;
    log_event(p, size);
}

void note_free(void* p) {
    if (!counting || p == nullptr) return;
    const auto size = static_cast<long long>(malloc_usable_size(p));
    live -= size;
    log_event(p, -size);
}

// Replays the log twice: once to find the allocations still live at the end,
// once to take the peak of all the others. Runs with counting off.
struct KeptFigures {
    std::size_t kept = 0;
    std::size_t peak_without = 0;
};

[[nodiscard]] KeptFigures split_kept() {
    std::unordered_map<void*, std::size_t> open;  // address -> its allocation's event
    for (std::size_t k = 0; k < event_count; ++k) {
        if (events[k].size >= 0) {
            open[events[k].p] = k;
        } else {
            open.erase(events[k].p);
        }
    }
    std::unordered_map<std::size_t, bool> kept_events;
    KeptFigures figures;
    for (const auto& [address, event] : open) {
        kept_events[event] = true;
        figures.kept += static_cast<std::size_t>(events[event].size);
    }
    // A free of memory from before the probe has no allocation here; like the
    // live count, the replay lets it go below zero.
    std::unordered_map<void*, bool> from_probe;
    long long level = 0;
    long long top = 0;
    for (std::size_t k = 0; k < event_count; ++k) {
        const Event& e = events[k];
        if (e.size >= 0) {
            if (kept_events.count(k) != 0) continue;
            from_probe[e.p] = true;
            level += e.size;
            if (level > top) top = level;
        } else if (from_probe.erase(e.p) != 0) {
            level += e.size;
        }
    }
    figures.peak_without = static_cast<std::size_t>(top);
    return figures;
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
    detail::event_count = 0;
    detail::counting = true;
}

AllocProbe::~AllocProbe() {
    detail::counting = false;
}

AllocStats AllocProbe::stop() {
    detail::counting = false;
    const detail::KeptFigures kept = detail::split_kept();
    return AllocStats{detail::allocations, detail::bytes, static_cast<std::size_t>(detail::peak),
                      kept.kept, kept.peak_without};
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
