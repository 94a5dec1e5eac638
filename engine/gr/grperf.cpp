// Performance counters: running totals and the snapshots of the last
// second of frames.
#include "engine/gr/grperf.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/img/img.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <cstdarg>

namespace {

constexpr unsigned WINDOW_MS = 1000;

struct Snapshot {
    uint32_t counter[GR_COUNTERS];
    unsigned time;
};

uint32_t s_counters[GR_COUNTERS];
FGrPerfClock s_clock = TimeGetMs;

// Oldest first; never empty. Trimming moves the records down, so the
// storage is kept and reused.
TArray<Snapshot> & FrameList () {
    static TArray<Snapshot> s_frameList = [] {
        TArray<Snapshot> list(64);
        Snapshot first{};
        first.time = TimeGetMs();
        list.ArrayAdd(first);
        return list;
    }();
    return s_frameList;
}
[[maybe_unused]] TArray<Snapshot> & s_frameListAtStart = FrameList();

FGrPerfWarnProc s_warnProc;

} // namespace

void IGrPerfSetClock (FGrPerfClock clock) {
    s_clock = clock ? clock : TimeGetMs;
}

void IGrPerfAddCounter (unsigned counter, uint32_t amount) {
    ASSERT(counter < GR_COUNTERS);
    s_counters[counter] += amount;
}

void DdiPerfAddCounter (unsigned counter, int amount) {
    ASSERT((counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) || (counter == GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || (counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || (counter == GR_COUNTER_VIDMEM_RESOURCES) || (counter == GR_COUNTER_VIDMEM_TOTAL));
    s_counters[counter] += (uint32_t)amount;
}

void IGrPerfEndFrame () {
    TArray<Snapshot> & frames = FrameList();
    uint32_t * counter = s_counters;
    ++counter[GR_COUNTER_FRAMES];
    ASSERT(counter[GR_COUNTER_FRAMES] == frames.ArrayTop().counter[GR_COUNTER_FRAMES] + 1);
    Snapshot snap;
    MemCopy(snap.counter, s_counters, sizeof(snap.counter));
    unsigned now = s_clock();
    snap.time = now;
    frames.ArrayAdd(snap);
    // The window keeps the youngest snapshot that is at least a second old.
    unsigned drop = 0;
    while (drop + 1 < frames.Count() && now - frames[drop + 1].time >= WINDOW_MS)
        ++drop;
    if (drop) {
        MemMove(frames.Ptr(), frames.Ptr() + drop, (frames.Count() - drop) * sizeof(Snapshot));
        frames.ArraySetCount(frames.Count() - drop);
    }
}

uint32_t GrPerfGetCounter (unsigned counter, unsigned period) {
    ASSERT(counter < GR_COUNTERS);
    ASSERT(period < GR_PERIODS);
    if (counter >= GR_COUNTERS || period >= GR_PERIODS)
        return 0;
    TArray<Snapshot> & list = FrameList();
    const Snapshot & head = list[0];
    const Snapshot & tail = list.ArrayTop();
    switch (period) {
        case GR_PERIOD_FRAME_AVERAGE: {
            uint32_t frames = tail.counter[GR_COUNTER_FRAMES] - head.counter[GR_COUNTER_FRAMES];
            ASSERT(frames);
            if (!frames)
                return 0;
            return (tail.counter[counter] - head.counter[counter] + frames / 2) / frames;
        }
        case GR_PERIOD_CURRENT_FRAME:
            return s_counters[counter] - tail.counter[counter];
        case GR_PERIOD_LAST_FRAME:
            if (list.Count() < 2)
                return 0;
            return tail.counter[counter] - list[list.Count() - 2].counter[counter];
        case GR_PERIOD_WINDOW_TOTAL:
            return tail.counter[counter] - head.counter[counter];
        case GR_PERIOD_TOTAL:
            return tail.counter[counter];
        default:
            FATAL("No valid case for switch variable 'period'");
    }
}

void IGrPerfSetWarnProc (FGrPerfWarnProc proc) {
    s_warnProc = proc;
}

void IGrPerfWarn (const char format[], ...) {
    if (!s_warnProc)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    StrPrintfV(text, sizeof(text), format, args);
    va_end(args);
    s_warnProc(text);
}

void IGrPerfWarnNoBlitter (const char file[], int line, const char caller[], uint32_t destFormat, uint32_t sourceFormat, uint32_t blitFlags) {
    (void)file;
    (void)line;
    IGrPerfWarn("%s: No direct blitter for conversion from %ls to %ls%s%s%s", caller, ImgFmtGetName(sourceFormat), ImgFmtGetName(destFormat), (blitFlags & 1) ? " (blending)" : "", (blitFlags & 4) ? " (preserve rgb)" : "", (blitFlags & 2) ? " (preserve alpha)" : "");
}
