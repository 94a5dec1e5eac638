// The weekly rotations' values.
#include "zq/const/const.h"

#include "base/rtl/time.h"

#include <iterator>

namespace {

// Nine values here and six below, so the same pair returns every 18 weeks.
const uint32_t s_rotationA[] = { 12, 130, 25, 24, 131, 129, 23, 132, 128 };
const uint32_t s_rotationB[] = { 28, 9, 14, 92, 6, 30 };

unsigned Week () {
    const unsigned minutes = TimeGetMinutes();
    // Times before the first minute count as week 0, which keeps the unsigned subtraction from
    // wrapping.
    return minutes < CONST_ROTATION_FIRST_MINUTE ? 0 : (minutes - CONST_ROTATION_FIRST_MINUTE) / CONST_ROTATION_WEEK_MINUTES;
}

} // namespace

uint32_t ConstCharWeeklyRotationA () {
    return s_rotationA[Week() % std::size(s_rotationA)];
}

uint32_t ConstCharWeeklyRotationB () {
    return s_rotationB[Week() % std::size(s_rotationB)];
}
