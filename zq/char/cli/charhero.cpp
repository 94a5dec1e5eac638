// The character client's hero records.
#include "zq/char/cli/charcli.h"

#include "base/rtl/log.h"

namespace {

// Indexed by hero id; hero id 0 marks a free record.
CharHero s_heroes[CHAR_HERO_ID_LAST + 1];

} // namespace

bool CharCliHeroSet (const CharHero & hero) {
    if (!hero.heroId || hero.heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: hero id %u refused", hero.heroId);
        return false;
    }
    if (hero.behaviour >= CHAR_AI_MODES) {
        LogMsg(2, "CharCli: behaviour %u of hero %u refused", hero.behaviour, hero.heroId);
        return false;
    }
    s_heroes[hero.heroId] = hero;
    return true;
}

void CharCliHeroRemove (unsigned heroId) {
    if (heroId && heroId <= CHAR_HERO_ID_LAST)
        s_heroes[heroId] = {};
}

void CharCliHeroRemoveAll () {
    for (CharHero & hero : s_heroes)
        hero = {};
}

const CharHero * CharCliHeroFindById (unsigned heroId) {
    if (!heroId || heroId > CHAR_HERO_ID_LAST || !s_heroes[heroId].heroId)
        return nullptr;
    return &s_heroes[heroId];
}

const CharHero * CharCliHeroFind (unsigned agentId) {
    if (!agentId)
        return nullptr;
    for (const CharHero & hero : s_heroes)
        if (hero.heroId && hero.agentId == agentId)
            return &hero;
    return nullptr;
}
