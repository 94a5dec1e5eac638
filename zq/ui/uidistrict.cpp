// The district counts kept per map and territory.
#include "zq/ui/uidistrict.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"

#include <cstring>

namespace {

// Keeps the latest district counts in a fixed table of pairs, found by map and territory with a
// linear search. Answers arrive through DistrictCountsReceive, which reuses the pair's entry or
// takes one from Slot, stamps the time and then announces the arrival. The state is worked out
// from that stamp when asked, so old counts stay readable until replaced or reset.
struct Pair {
    bool used;
    uint32_t mission;
    int32_t territory;
    unsigned receivedMs;
    uint32_t counts[DISTRICT_COUNT_LANGUAGES];
};

Pair s_pairs[DISTRICT_COUNT_PAIRS];
FDistrictCountsRequestProc s_request;
FDistrictCountsNotifyProc s_notify;

Pair * Find (uint32_t mission, int32_t territory) {
    for (Pair & p : s_pairs)
        if (p.used && p.mission == mission && p.territory == territory)
            return &p;
    return nullptr;
}

// A free slot, else the one received longest ago.
Pair * Slot () {
    const unsigned now = TimeGetMs();
    Pair * oldest = &s_pairs[0];
    for (Pair & p : s_pairs) {
        if (!p.used)
            return &p;
        // Ages are compared, not stamps, because the unsigned difference stays right when the
        // millisecond count wraps: with now at 5, a stamp of 0xFFFFFFFB is 10 ms old.
        if (now - p.receivedMs > now - oldest->receivedMs)
            oldest = &p;
    }
    return oldest;
}

} // namespace

uint32_t DistrictCountsGetCount (uint32_t mission, int32_t territory, uint32_t language) {
    const Pair * p = Find(mission, territory);
    if (!p || language >= DISTRICT_COUNT_LANGUAGES) {
        LogMsg(2, "District counts: none for map %u, territory %d, language %u", mission, territory, language);
        return 0;
    }
    return p->counts[language];
}

uint32_t DistrictCountsGetState (uint32_t mission, int32_t territory) {
    const Pair * p = Find(mission, territory);
    if (!p)
        return DISTRICT_COUNTS_UNKNOWN;
    return TimeGetMs() - p->receivedMs >= DISTRICT_COUNTS_FRESH_MS ? DISTRICT_COUNTS_OLD : DISTRICT_COUNTS_KNOWN;
}

void DistrictCountsRequest (uint32_t mission, int32_t territory) {
    if (!s_request) {
        LogMsg(1, "District counts: no connection asks for map %u, territory %d", mission, territory);
        return;
    }
    s_request(mission, territory);
}

void DistrictCountsReceive (uint32_t mission, int32_t territory, const uint32_t counts[DISTRICT_COUNT_LANGUAGES]) {
    Pair * p = Find(mission, territory);
    if (!p)
        p = Slot();
    p->used = true;
    p->mission = mission;
    p->territory = territory;
    p->receivedMs = TimeGetMs();
    std::memcpy(p->counts, counts, sizeof(p->counts));
    UiMsgDistrictCounts arrived = { mission, territory };
    // Called after the entry is filled, so a listener can read the new counts at once.
    if (s_notify)
        s_notify(UI_MSG_DISTRICT_COUNTS, &arrived, nullptr);
}

void DistrictCountsSetRequestProc (FDistrictCountsRequestProc proc) {
    s_request = proc;
}

void DistrictCountsSetNotifyProc (FDistrictCountsNotifyProc proc) {
    s_notify = proc;
}

void DistrictCountsReset () {
    // Clears the used marks with the rest; the two procedures stay set.
    std::memset(s_pairs, 0, sizeof(s_pairs));
}
