// The district rules.
#include "zq/net/cli/gcdistrict.h"

namespace {

constexpr int32_t TERRITORY_WIDE = 2;
constexpr uint32_t WIDE_LANGUAGES[DISTRICT_MAX_TERRITORY_LANGUAGES] = { 0, 2, 3, 4, 5, 9, 10 };
constexpr uint32_t ONE_LANGUAGE[1] = { 0 };

// Territories 0 to 4 form one group, 5 and 6 one each.
int32_t Group (int32_t territory) {
    return territory <= 4 ? 0 : territory;
}

} // namespace

uint32_t DistrictGetLanguage (int32_t territory, uint32_t language) {
    if (territory != TERRITORY_WIDE)
        return 0;
    for (uint32_t offered : WIDE_LANGUAGES)
        if (offered == language)
            return language;
    return 0;
}

const uint32_t * DistrictGetLanguages (int32_t territory, unsigned * count) {
    if (territory == TERRITORY_WIDE) {
        *count = DISTRICT_MAX_TERRITORY_LANGUAGES;
        return WIDE_LANGUAGES;
    }
    *count = 1;
    return ONE_LANGUAGE;
}

bool DistrictTerritoryMatches (int32_t home, int32_t territory) {
    if (home < 0 || home >= DISTRICT_TERRITORIES)
        return false;
    if (territory == DISTRICT_TERRITORY_INTERNATIONAL)
        return home != 5 && home != 6;
    if (territory < 0 || territory >= DISTRICT_TERRITORIES)
        return false;
    return Group(home) == Group(territory);
}
