// For the benchmarks: the call chains of the allocations of one pass (up
// to 12 frames each, the first 512 allocations), printed as addresses for
// addr2line. Included after benchalloc.h by the one source file of a
// benchmark program.
#pragma once

#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace benchtrace {

constexpr unsigned TRACE_DEPTH = 12, TRACE_MAX = 2048;
inline uintptr_t s_trace[TRACE_MAX][TRACE_DEPTH];
inline std::atomic<unsigned> s_traced;
inline std::atomic<bool> s_inTrace; // no thread_local: its first use allocates

struct TraceState {
    uintptr_t * out;
    unsigned count;
};
inline _Unwind_Reason_Code TraceStep (struct _Unwind_Context * context, void * param) {
    auto * t = static_cast<TraceState *>(param);
    if (t->count >= TRACE_DEPTH)
        return _URC_END_OF_STACK;
    t->out[t->count++] = (uintptr_t)_Unwind_GetIP(context);
    return _URC_NO_REASON;
}
inline void TraceAllocation () {
    if (s_inTrace.exchange(true))
        return;
    const unsigned at = s_traced.fetch_add(1);
    if (at < TRACE_MAX) {
        TraceState t = { s_trace[at], 0 };
        _Unwind_Backtrace(TraceStep, &t);
    }
    s_inTrace = false;
}
inline void PrintTraces () {
    const unsigned n = std::min(s_traced.load(), TRACE_MAX);
    for (unsigned i = 0; i < n; ++i) {
        std::printf("allocation %u:", i);
        for (unsigned d = 0; d < TRACE_DEPTH && s_trace[i][d]; ++d)
            std::printf(" 0x%x", (unsigned)s_trace[i][d]);
        std::printf("\n");
    }
}

// Runs the pass with every allocation traced, then prints the chains.
template <class F>
void TracePass (F pass) {
    std::memset(s_trace, 0, sizeof(s_trace));
    s_traced = 0;
    s_allocationHook = TraceAllocation;
    pass();
    s_allocationHook = nullptr;
    PrintTraces();
}

} // namespace benchtrace
