// Time: context clocks over the OS layer's clocks, and conversions.
#include "base/rtl/time.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/platform.h"
#include "base/rtl/prop.h"

namespace {

enum ETimeMode : unsigned {
    TIME_MODE_START,
    TIME_MODE_CONTEXT,
    TIME_MODE_SYSTEM,
};

volatile unsigned s_mode = TIME_MODE_START;

void * TimeContextCreate () {
    return ALLOCZERO(sizeof(TimeContext));
}

void TimeContextDestroy (void * value) {
    FREE(value);
}

const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_TIME, TimeContextCreate);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_TIME, TimeContextDestroy);

// The calling thread's time record when context time applies, else null.
TimeContext * ActiveContext () {
    if (s_mode != TIME_MODE_CONTEXT)
        return nullptr;
    PropContext * prop = PropContextGet();
    if (!prop)
        return nullptr;
    return static_cast<TimeContext *>(prop->m_slots[PROP_SLOT_TIME]);
}

TimeContext * RequireContext () {
    return static_cast<TimeContext *>(PropGet(PROP_SLOT_TIME));
}

} // namespace

void TimeUseContext () {
    s_mode = TIME_MODE_CONTEXT;
}

void TimeUseSystem () {
    s_mode = TIME_MODE_SYSTEM;
}

void TimeContextSet (uint64_t realTime, unsigned ms) {
    TimeContext * context = RequireContext();
    ASSERT(context);
    ASSERT(realTime);
    ASSERT(!context->realTime);
    context->realTime = realTime;
    context->ms = ms;
}

unsigned TimeAdvance (unsigned ms) {
    TimeContext * context = RequireContext();
    ASSERT(context);
    ASSERT(context->realTime);
    context->realTime += (uint64_t)ms * TIME_FILETIME_PER_MS;
    context->ms += ms;
    return context->ms;
}

unsigned TimeGetMs () {
    if (TimeContext * context = ActiveContext()) {
        ASSERT(context->realTime);
        return context->ms;
    }
    return Platform().timeGetMs();
}

unsigned TimeGetMsRaw () {
    return Platform().timeGetMs();
}

uint64_t TimeGetFileTime () {
    if (TimeContext * context = ActiveContext()) {
        ASSERT(context->realTime);
        return context->realTime;
    }
    return Platform().timeGetFileTime();
}

unsigned TimeGetSeconds () {
    return TimeFileTimeToSeconds(TimeGetFileTime());
}

unsigned TimeFileTimeToSeconds (uint64_t fileTime) {
    return (unsigned)((fileTime - TIME_EPOCH_FILETIME) / TIME_FILETIME_PER_SECOND);
}

uint64_t TimeSecondsToFileTime (unsigned seconds) {
    return (uint64_t)seconds * TIME_FILETIME_PER_SECOND + TIME_EPOCH_FILETIME;
}

unsigned TimeGetMinutes () {
    return (unsigned)(TimeGetFileTime() / 600000000ull - 210379680ull);
}

void TimeSplitLargestUnit (unsigned seconds, TimeUnitCount * result) {
    static const unsigned s_unitSeconds[] = { 1, 60, 3600, 86400, 604800, 2629744, 31556926 };
    unsigned unit = TIME_UNIT_YEARS;
    while (unit > TIME_UNIT_SECONDS && seconds < s_unitSeconds[unit])
        --unit;
    result->unit = unit;
    result->count = seconds / s_unitSeconds[unit];
}
