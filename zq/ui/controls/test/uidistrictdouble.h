// For the game controls' tests: the interface's district counts and
// language from a script (the interface links the game controls, so they
// cannot link it back). The counts' arrival is a broadcast the test sends.
#pragma once

#include "zq/ui/uidistrict.h"

#include <map>
#include <utility>
#include <vector>

struct UiDistrictScript {
    // By (mission, territory): the state and the counts by language.
    std::map<std::pair<uint32_t, int32_t>, std::pair<uint32_t, std::vector<uint32_t>>> counts;
    std::vector<std::pair<uint32_t, int32_t>> requested;
    unsigned language = 0; // UiGetLanguage's answer
};
UiDistrictScript & UiDistrictScripted ();
