// The names the observer's game list heads its categories and events with.
#include "zq/const/const.h"

#include <iterator>

namespace {

const uint32_t s_categoryName[CONST_OBSERVE_CATEGORIES] = { 2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104 };
const uint32_t s_eventName[24] = { 2684, 2685, 2686, 2687, 2688, 2689, 2690, 2691, 2692, 2693, 2694, 2695, 2696, 34457, 59961, 59960, 59959, 59958, 59957, 59966, 59965, 59964, 59963, 59962 };
const uint32_t s_specialName[3] = { 2697, 2698, 31743 };
constexpr unsigned SPECIAL_FIRST = 100;

} // namespace

uint32_t ConstObserveGetCategoryName (unsigned category) {
    // The category is the server's: one past the table has no name.
    return category < std::size(s_categoryName) ? s_categoryName[category] : CONST_OBSERVE_TEXT_NONE;
}

uint32_t ConstObserveGetEventName (unsigned eventNumber) {
    if (eventNumber >= 1 && eventNumber <= std::size(s_eventName))
        return s_eventName[eventNumber - 1];
    if (eventNumber >= SPECIAL_FIRST && eventNumber - SPECIAL_FIRST < std::size(s_specialName))
        return s_specialName[eventNumber - SPECIAL_FIRST];
    return CONST_OBSERVE_TEXT_NONE;
}
