// The district counts: how many districts of each language a map offers
// in a territory, as the game server reports them, kept per map and
// territory and asked for again when older than 31 seconds.
#pragma once

#include <cstdint>

// Broadcast when the counts of a pair arrive: UiMsgDistrictCounts.
constexpr uint32_t UI_MSG_DISTRICT_COUNTS = 0x1000016e;
// Asks the game to move to a district: UiMsgDistrictTravel.
constexpr uint32_t UI_MSG_DISTRICT_TRAVEL = 0x1000017a;

struct UiMsgDistrictCounts {
    uint32_t mission;
    int32_t territory;
};
struct UiMsgDistrictTravel {
    uint32_t mission;
    int32_t territory;
    uint32_t language;
    int32_t instance;
};

// Languages with a count: 0 to 10.
constexpr unsigned DISTRICT_COUNT_LANGUAGES = 11;
// Pairs kept; the oldest gives way to a new one.
constexpr unsigned DISTRICT_COUNT_PAIRS = 32;
// Counts received this long ago or more are old.
constexpr unsigned DISTRICT_COUNTS_FRESH_MS = 30999;

constexpr uint32_t DISTRICT_COUNTS_UNKNOWN = 0;
constexpr uint32_t DISTRICT_COUNTS_KNOWN = 1;
constexpr uint32_t DISTRICT_COUNTS_OLD = 2;

// The count of a language (0 for a language past the table or a pair
// without counts, logged).
uint32_t DistrictCountsGetCount (uint32_t mission, int32_t territory, uint32_t language);
// DISTRICT_COUNTS_UNKNOWN, _KNOWN or _OLD.
uint32_t DistrictCountsGetState (uint32_t mission, int32_t territory);
// Asks the server for the pair's counts through the request procedure.
void DistrictCountsRequest (uint32_t mission, int32_t territory);
// The server's answer: stored with the time and announced.
void DistrictCountsReceive (uint32_t mission, int32_t territory, const uint32_t counts[DISTRICT_COUNT_LANGUAGES]);
// Where requests go; null (the default) sends none and logs.
using FDistrictCountsRequestProc = void (*)(uint32_t mission, int32_t territory);
void DistrictCountsSetRequestProc (FDistrictCountsRequestProc proc);
// Where arrivals are announced (UI_MSG_DISTRICT_COUNTS); null (the
// default) announces nothing. The interface sets the frame system's
// broadcast.
using FDistrictCountsNotifyProc = void (*)(uint32_t msgId, void * msg, void * result);
void DistrictCountsSetNotifyProc (FDistrictCountsNotifyProc proc);
// Forgets every pair.
void DistrictCountsReset ();

// The district a travel to the mission prefers: the territory and language
// of the player's preferences, each replaced by one that fits when the
// preference names none (territory above 6, or a language past 10 or not
// offered in the territory).
void UiGetPreferredDistrict (uint32_t mission, int32_t * territory, uint32_t * language);
