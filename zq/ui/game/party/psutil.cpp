// The search types' collapse preferences, the party sizes and limits, and the
// parties list's filter and order.
#include "zq/ui/game/party/pslocal.h"

#include "zq/ui/game/party/party.h"

#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"

namespace {

// The index is the search type, so the entries must stay in the helpers' type order.
constexpr unsigned s_typePref[PS_SEARCH_TYPES] = { 39, 40, 41, 42, 38 };

FPsTerritory s_territory = GcGetTerritory;

// An outgoing request outweighs an incoming one: both give 3, outgoing alone 2, incoming alone 1,
// neither 0.
uint32_t Rank (uint32_t searchId) {
    return (PartyCliSearchTestOutgoing(searchId) ? 2u : 0u) + (PartyCliSearchTestIncoming(searchId) ? 1u : 0u);
}

} // namespace

// The search types' order and names are the party helpers'.
static_assert(PS_SEARCH_TYPES == PT_SEARCH_TYPES && PS_SEARCH_TYPES == PT_SEARCH_TYPE_END);

unsigned PsSearchTypeCollapsePref (uint32_t type) {
    return type < PS_SEARCH_TYPES ? s_typePref[type] : PREF_FLAGS;
}

const PartySearchEntry * PsOwnEntry () {
    const uint32_t own = PartyCliSearchGetOwnId();
    return own ? PartyCliSearchGet(own) : nullptr;
}

unsigned PsPartySizeNoHenchmen () {
    return PtGetPartySizeNoHenchmen(0);
}

unsigned PsMaxPartySize () {
    return PtGetMaxPartySize();
}

unsigned PsMaxPlayerCount () {
    return PtGetMaxPlayerCount();
}

bool PsIsTerritoryTwo () {
    return s_territory() == 2;
}

// Null restores GcGetTerritory, so PsIsTerritoryTwo can call the pointer without a check.
void PsSetTerritoryProc (FPsTerritory proc) {
    s_territory = proc ? proc : GcGetTerritory;
}

bool PsEntryFiltered (uint32_t searchId) {
    const PartySearchEntry * e = PartyCliSearchGet(searchId);
    if (!e || !PsIsTerritoryTwo() || PrefGetFlag(PS_PREF_DISTRICT_ALL))
        return false;
    // A party with a request pending either way stays visible whatever its region.
    if (PartyCliSearchTestIncoming(searchId) || PartyCliSearchTestOutgoing(searchId))
        return false;
    return PsEntryRegion(*e) != MissionCliGetDistrictRegion();
}

// True when a belongs below b: the lower rank goes below, and between equal ranks the larger sort
// key does. Rank 0 is thus after rank 2 whatever the keys. Full ties give false both ways, which a
// sort needs, and a vanished entry counts as key 0.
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
