// Counts the heap traffic of a stretch of code: how many allocations, how many
// bytes, and the most bytes live at once. The executable that links
// alloc_probe.cpp replaces the global operator new and delete for this.
#pragma once

#include <cstddef>

namespace velk::bench {

struct AllocStats {
    std::size_t allocations = 0;
    std::size_t bytes = 0;       // allocated in total, as the allocator rounds them
    std::size_t peak_bytes = 0;  // most bytes live at once, above the level at start
    // What is still live at stop(): for a derive, the output handed back.
    std::size_t kept_bytes = 0;
    // The most bytes live at once among the allocations freed before stop():
    // the derive's own working memory, without the output it hands back.
    std::size_t peak_without_kept = 0;
};

// Counts from construction until stop(). Probes do not nest.
class AllocProbe {
  public:
    AllocProbe();
    AllocProbe(const AllocProbe&) = delete;
    AllocProbe& operator=(const AllocProbe&) = delete;
    ~AllocProbe();

    [[nodiscard]] AllocStats stop();
};

}  // namespace velk::bench
