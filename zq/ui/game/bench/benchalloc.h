// For the benchmarks: every malloc and realloc of the program counted, as
// the link wraps them (-Wl,--wrap=malloc -Wl,--wrap=realloc). Included by
// the one source file of a benchmark program.
#pragma once

#include <atomic>
#include <cstddef>

std::atomic<unsigned> s_allocations;
// A benchmark may watch each allocation (for instance to trace where a
// steady frame allocates); the hook must not allocate.
std::atomic<void (*)()> s_allocationHook;
extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    if (void (*hook)() = s_allocationHook.load())
        hook();
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    if (void (*hook)() = s_allocationHook.load())
        hook();
    return __real_realloc(block, bytes);
}
