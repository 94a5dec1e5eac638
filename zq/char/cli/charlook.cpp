// The looks of heroes and pets.
#include "zq/char/cli/charcli.h"

#include "base/rtl/log.h"

namespace {

CharMonsterClass s_heroLooks[CHAR_HERO_ID_LAST + 1];
struct PetLook {
    unsigned agentId;
    CharMonsterClass look;
};
PetLook s_petLooks[CHAR_PETS_MAX];

} // namespace

bool CharCliHeroSetLook (unsigned heroId, const CharMonsterClass & look) {
    if (heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: look of hero %u refused", heroId);
        return false;
    }
    s_heroLooks[heroId] = look;
    return true;
}

CharMonsterClass CharCliHeroGetLook (unsigned heroId) {
    return heroId <= CHAR_HERO_ID_LAST ? s_heroLooks[heroId] : CharMonsterClass{};
}

bool CharCliPetSetLook (unsigned agentId, const CharMonsterClass & look) {
    if (!agentId) {
        LogMsg(2, "CharCli: look of pet agent 0 refused");
        return false;
    }
    PetLook * free = nullptr;
    for (PetLook & p : s_petLooks) {
        if (p.agentId == agentId) {
            p.look = look;
            return true;
        }
        if (!p.agentId && !free)
            free = &p;
    }
    if (!free) {
        LogMsg(2, "CharCli: look of pet %u refused, %u held", agentId, CHAR_PETS_MAX);
        return false;
    }
    *free = { agentId, look };
    return true;
}

CharMonsterClass CharCliPetGetLook (unsigned agentId) {
    for (const PetLook & p : s_petLooks)
        if (agentId && p.agentId == agentId)
            return p.look;
    return {};
}

void CharCliLooksRemoveAll () {
    for (CharMonsterClass & h : s_heroLooks)
        h = {};
    for (PetLook & p : s_petLooks)
        p = {};
}
