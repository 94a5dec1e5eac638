// For the benchmarks: every malloc and realloc of the program counted, as
// the link wraps them (-Wl,--wrap=malloc -Wl,--wrap=realloc). Included by
// the one source file of a benchmark program.
#pragma once

#include <atomic>
#include <cstddef>

std::atomic<unsigned> s_allocations;
extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_realloc(block, bytes);
}
