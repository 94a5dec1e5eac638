// The names of the territories.
#include "zq/ui/ui.h"

#include <iterator>

namespace {

constexpr int32_t TERRITORY_INTERNATIONAL = -2;
constexpr uint32_t TEXT_EMPTY = 100298;
constexpr uint32_t TEXT_INTERNATIONAL = 38620;
const uint32_t s_territoryName[] = { 38613, 38614, 38615, 38616, 38617, 38618, 38619 };

} // namespace

uint32_t UiGetTerritoryText (int32_t territory) {
    if (territory == TERRITORY_INTERNATIONAL)
        return TEXT_INTERNATIONAL;
    if (territory >= 0 && territory < (int32_t)std::size(s_territoryName))
        return s_territoryName[territory];
    return TEXT_EMPTY;
}
