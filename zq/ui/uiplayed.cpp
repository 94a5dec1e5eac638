// The character being played and the store of its summary.
#include "zq/ui/uiplayed.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/map/map.h"
#include "zq/mission/cli/missioncli.h"

namespace {

struct Played {
    bool m_active = false;
    wchar_t m_name[GC_CHARACTER_CHARS] = {};
    CharSummary m_summary;
    bool m_dirty = false; // changed since it was last stored
    bool m_storing = false; // a store is under way
};

Played s_played;

void Store () {
    uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
    const unsigned count = CharSummaryEncode(s_played.m_summary, bytes);
    s_played.m_dirty = false;
    if (!count) {
        LogMsg(2, L"Interface: the summary of %s does not encode and is not stored", s_played.m_name);
        return;
    }
    s_played.m_storing = true;
    GcCharacterUploadSummary(s_played.m_name, count, bytes);
}

} // namespace

void UiPlayedBegin (const wchar_t name[], unsigned summaryBytes, const uint8_t summary[]) {
    ASSERT(name);
    UiPlayedEnd();
    s_played.m_active = true;
    StrCopy(s_played.m_name, name, GC_CHARACTER_CHARS);
    CharSummaryInit(&s_played.m_summary);
    if (!CharSummaryDecode(&s_played.m_summary, summaryBytes, summary, nullptr))
        LogMsg(2, L"Interface: the summary of %s does not decode; it starts anew", s_played.m_name);
}

void UiPlayedEnd () {
    s_played.m_active = false;
    s_played.m_name[0] = 0;
    s_played.m_dirty = false;
    // A reply still to come finds no character of its name.
    s_played.m_storing = false;
    CharSummaryInit(&s_played.m_summary);
}

bool UiPlayedIsActive () {
    return s_played.m_active;
}

const wchar_t * UiPlayedGetName () {
    return s_played.m_active ? s_played.m_name : nullptr;
}

const CharSummary * UiPlayedGetSummary () {
    return s_played.m_active ? &s_played.m_summary : nullptr;
}

void UiPlayedGather (UiPlayedInput * out) {
    ASSERT(out);
    const CharSummary & s = s_played.m_summary;
    CharSummaryInput & in = out->input;
    in = {};
    in.isPvp = s.isPvp;
    in.mapId = s.mapId;
    in.locationCode = s.locationCode;
    in.locationId = s.locationId;
    in.appearance = s.appearance;
    // A PvP character is kept with chapter 0 and stays so.
    in.chapter = s.chapter;
    in.secondaryProfession = s.secondaryProfession;
    in.level = s.level;
    in.extraFlag = s.extraFlag;
    // In a map the character is where the game server put it: the
    // mission of the map shown (none while a map is still to come, or
    // when the server named one that was refused).
    const uint32_t mission = MissionCliIsConnected() && MapIsCreated() ? MapGetMissionId() : MISSIONS;
    if (mission < MISSIONS) {
        in.updateLocation = true;
        in.mapId = mission;
    }
    in.itemCount = s.items.Count() < CHAR_SUMMARY_ITEMS_MAX ? s.items.Count() : CHAR_SUMMARY_ITEMS_MAX;
    for (unsigned i = 0; i < in.itemCount; ++i) {
        out->compositeIds[i] = s.items[i].compositeId;
        out->colours[i] = s.items[i].colour;
        out->values[i] = s.items[i].value;
    }
    in.compositeIds = out->compositeIds;
    in.colours = out->colours;
    in.values = out->values;
}

bool UiPlayedUpdate (const CharSummaryInput & input) {
    if (!s_played.m_active)
        return false;
    if (input.itemCount > CHAR_SUMMARY_ITEMS_MAX) {
        LogMsg(2, L"Interface: %u items for the summary of %s; it keeps its own", input.itemCount, s_played.m_name);
        return false;
    }
    if (!CharSummaryUpdate(&s_played.m_summary, input))
        return false;
    s_played.m_dirty = true;
    if (!s_played.m_storing)
        Store();
    return true;
}

void UiPlayedRefresh () {
    if (!s_played.m_active)
        return;
    UiPlayedInput gathered;
    UiPlayedGather(&gathered);
    (void)UiPlayedUpdate(gathered.input);
}

void UiPlayedOnStored (const GcReplyCharacter & reply) {
    if (!s_played.m_active || !s_played.m_storing || StrCmp(reply.name, s_played.m_name, GC_CHARACTER_CHARS))
        return;
    s_played.m_storing = false;
    if (reply.result != GC_RESULT_OK)
        LogMsg(1, L"Interface: the summary of %s was not stored (%u)", s_played.m_name, reply.result);
    if (s_played.m_dirty)
        Store();
}
