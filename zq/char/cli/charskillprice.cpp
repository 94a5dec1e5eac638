// What a skill costs at a skill trainer: a price that rises with the
// skill points the character has spent.
#include "zq/char/cli/charstat.h"

#include "base/rtl/log.h"

#include <iterator>

namespace {

const uint32_t s_skillPrices[] = { 50, 60, 70, 80, 90, 100, 125, 150, 175, 200, 250, 300, 350, 400, 475, 550, 625, 700, 800, 900, 1000 };

} // namespace

uint32_t CharCliGetSkillPrice (uint32_t spent) {
    const uint32_t last = (uint32_t)std::size(s_skillPrices) - 1;
    return s_skillPrices[spent < last ? spent : last];
}

uint32_t CharCliGetSkillPriceIndex () {
    const uint32_t earned = CharCliGetStat(CHAR_STAT_SKILL_POINTS_EARNED);
    const uint32_t unspent = CharCliGetStat(CHAR_STAT_SKILL_POINTS);
    if (unspent > earned) {
        LogMsg(1, "Char: %u skill points unspent of %u earned, counted as none spent", unspent, earned);
        return 0;
    }
    return earned - unspent;
}
