// The district rules: which territories a home territory may use and
// which languages each territory offers.
#pragma once

#include <cstdint>

constexpr int32_t DISTRICT_TERRITORIES = 7; // 7: none
constexpr int32_t DISTRICT_TERRITORY_INTERNATIONAL = -2;
constexpr uint32_t DISTRICT_LANGUAGES = 18; // 18: none
constexpr unsigned DISTRICT_MAX_TERRITORY_LANGUAGES = 7;

// The language itself where the territory offers it, else 0.
uint32_t DistrictGetLanguage (int32_t territory, uint32_t language);
// The languages a territory offers, lowest first.
const uint32_t * DistrictGetLanguages (int32_t territory, unsigned * count);
// Whether a player of that home territory may use the territory.
bool DistrictTerritoryMatches (int32_t home, int32_t territory);
