// The search types' order and names, the party sizes and limits, and the
// parties list's filter and order.
#include "zq/ui/game/party/pslocal.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"

namespace {

constexpr uint32_t s_typeFromIndex[PS_SEARCH_TYPES] = { 1, 2, 0, 4, 3 };
constexpr uint32_t s_typeText[PS_SEARCH_TYPES] = { 57782, 57784, 57785, 57786, 57833 };
constexpr unsigned s_typePref[PS_SEARCH_TYPES] = { 39, 40, 41, 42, 38 };
constexpr uint32_t TEXT_NONE = 100298;

// The words of a mission row that hold its maximum party size and its
// maximum player count.
constexpr unsigned ROW_WORD_MAX_PARTY = 13;
constexpr unsigned ROW_WORD_MAX_PLAYERS = 14;

uint32_t RowWord (unsigned word) {
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    return reinterpret_cast<const uint32_t *>(&row)[word];
}

FPsTerritory s_territory = GcGetTerritory;

uint32_t Rank (uint32_t searchId) {
    return (PartyCliSearchTestOutgoing(searchId) ? 2u : 0u) + (PartyCliSearchTestIncoming(searchId) ? 1u : 0u);
}

} // namespace

uint32_t PsSearchTypeFromIndex (unsigned position) {
    return position < PS_SEARCH_TYPES ? s_typeFromIndex[position] : PS_SEARCH_TYPES;
}

int PsSearchTypeToIndex (uint32_t type) {
    for (unsigned i = 0; PsSearchTypeFromIndex(i) != PS_SEARCH_TYPES; ++i)
        if (PsSearchTypeFromIndex(i) == type)
            return (int)i;
    return -1;
}

uint32_t PsSearchTypeGetText (uint32_t type) {
    return type < PS_SEARCH_TYPES ? s_typeText[type] : TEXT_NONE;
}

unsigned PsSearchTypeCollapsePref (uint32_t type) {
    return type < PS_SEARCH_TYPES ? s_typePref[type] : PREF_FLAGS;
}

const PartySearchEntry * PsOwnEntry () {
    const uint32_t own = PartyCliSearchGetOwnId();
    return own ? PartyCliSearchGet(own) : nullptr;
}

unsigned PsPartySizeNoHenchmen () {
    return PartyCliGetPlayerCount(0) + PartyCliGetHeroCount(0) + PartyCliGetPartyValue(0);
}

unsigned PsMaxPartySize () {
    return RowWord(ROW_WORD_MAX_PARTY);
}

unsigned PsMaxPlayerCount () {
    return RowWord(ROW_WORD_MAX_PLAYERS);
}

bool PsIsTerritoryTwo () {
    return s_territory() == 2;
}

void PsSetTerritoryProc (FPsTerritory proc) {
    s_territory = proc ? proc : GcGetTerritory;
}

bool PsEntryFiltered (uint32_t searchId) {
    const PartySearchEntry * e = PartyCliSearchGet(searchId);
    if (!e || !PsIsTerritoryTwo() || PrefGetFlag(PS_PREF_DISTRICT_ALL))
        return false;
    if (PartyCliSearchTestIncoming(searchId) || PartyCliSearchTestOutgoing(searchId))
        return false;
    return PsEntryRegion(*e) != MissionCliGetDistrictRegion();
}

bool PsEntryAfter (uint32_t a, uint32_t b) {
    const uint32_t ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra < rb;
    const PartySearchEntry * ea = PartyCliSearchGet(a);
    const PartySearchEntry * eb = PartyCliSearchGet(b);
    const uint32_t ka = ea ? PsEntrySortKey(*ea) : 0;
    const uint32_t kb = eb ? PsEntrySortKey(*eb) : 0;
    return ka > kb;
}
