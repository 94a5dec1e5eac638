// The district a travel prefers.
#include "zq/ui/uidistrict.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gcdistrict.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"

namespace {

// Settles the territory first, from the preference or the client's own territories, and then fits
// a language to it, since the languages on offer depend on the territory. Both results go out
// through pointers that must not be null.
constexpr unsigned PREF_VALUE_DISTRICT_LANGUAGE = 3;
constexpr unsigned PREF_VALUE_DISTRICT_TERRITORY = 4;
constexpr int32_t TERRITORY_LAST = 6;
constexpr uint32_t LANGUAGE_LAST = 10;
constexpr uint32_t MISSION_KIND_INTERNATIONAL = 19;

// The language fitted to the territory: the preference when the territory
// offers it, else the current district region's, else the territory's
// first.
uint32_t Fit (int32_t territory, uint32_t preferred) {
    // The range test runs first, so a stored value above 10 never reaches the lookup.
    if (preferred <= LANGUAGE_LAST && DistrictGetLanguage(territory, preferred) == preferred)
        return preferred;
    const uint32_t region = MissionCliGetDistrictRegion();
    if (DistrictGetLanguage(territory, region) == region)
        return region;
    unsigned count = 0;
    const uint32_t * languages = DistrictGetLanguages(territory, &count);
    // An empty list gives language 0.
    return count && languages ? languages[0] : 0;
}

} // namespace

void UiGetPreferredDistrict (uint32_t mission, int32_t * territory, uint32_t * language) {
    int32_t t = (int32_t)PrefGetValue(PREF_VALUE_DISTRICT_TERRITORY);
    if (t > TERRITORY_LAST || t < DISTRICT_TERRITORY_INTERNATIONAL)
        t = GcGetTerritory();
    // Repeats the range test on whichever value is now held: a stored 7 is above 6, so the current
    // territory is tried, then the home one, which is taken unchecked.
    if (t > TERRITORY_LAST || t < DISTRICT_TERRITORY_INTERNATIONAL)
        t = GcGetHomeTerritory();
    const uint32_t preferred = PrefGetValue(PREF_VALUE_DISTRICT_LANGUAGE);
    // The bound check must precede the mission lookup; a match overrides even a valid territory
    // preference.
    if (mission < MISSIONS && ConstMissionGetClientData(mission).missionType == MISSION_KIND_INTERNATIONAL && DistrictTerritoryMatches(GcGetHomeTerritory(), DISTRICT_TERRITORY_INTERNATIONAL))
        t = DISTRICT_TERRITORY_INTERNATIONAL;
    *territory = t;
    *language = Fit(t, preferred);
}
