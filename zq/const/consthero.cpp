// The heroes' rows. The texts here are made-up content of the right
// shape, generated from the hero id, standing in for the game's own data.
#include "zq/const/const.h"

namespace {

struct HeroRows {
    ConstHeroClientData rows[CONST_HEROES];
    HeroRows() {
        rows[0] = {};
        for (unsigned id = 1; id < CONST_HEROES; ++id)
            rows[id] = { 52000 + id, 52100 + id };
    }
};
const HeroRows s_rows;

} // namespace

const ConstHeroClientData & ConstHeroGetClientData (unsigned heroId) {
    return s_rows.rows[heroId < CONST_HEROES ? heroId : 0];
}

// Made-up prices: 1000, 2000 or 3000 points by hero id.
uint32_t ConstHeroGetUnlockPrice (unsigned heroId) {
    if (!heroId || heroId >= CONST_HEROES)
        return 0;
    return 1000 * (1 + (heroId + 2) % 3);
}
