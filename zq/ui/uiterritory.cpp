// The names of the territories.
#include "zq/ui/ui.h"

// Turns a territory number into a string id, testing the international one before the range check;
// unknown numbers give UI_TERRITORY_TEXT_NONE.
uint32_t UiGetTerritoryText (int territory) {
    static const uint32_t s_names[UI_TERRITORIES] = { 2700, 2701, 2702, 2703, 2704, 2705, 2706 };
    if (territory == UI_TERRITORY_INTERNATIONAL)
        return 2707;
    if (territory < 0 || territory >= (int)UI_TERRITORIES)
        return UI_TERRITORY_TEXT_NONE;
    return s_names[territory];
}
