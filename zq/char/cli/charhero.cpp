// The character client's hero and pet records.
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charlocal.h"

#include "base/rtl/log.h"

#include <cstring>
#include <cwchar>

namespace {

// Indexed by hero id; hero id 0 marks a free record.
CharHero s_heroes[CHAR_HERO_ID_LAST + 1];
// Agent 0 marks a free record.
CharPet s_pets[CHAR_PETS_MAX];

} // namespace

// The hero id doubles as the index, so it is checked before anything is written. A refused record
// leaves the one held before as it was; an accepted one replaces it whole.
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
    // A cleared record has hero id 0, which is how an id in range but not held is told apart. The
    // pointer leads into the table itself, so a later set or remove changes what it shows.
    if (!heroId || heroId > CHAR_HERO_ID_LAST || !s_heroes[heroId].heroId)
        return nullptr;
    return &s_heroes[heroId];
}

const CharHero * CharCliHeroFind (unsigned agentId) {
    // Heroes without an agent in the map hold agent 0, so a search for 0 would return one of them.
    if (!agentId)
        return nullptr;
    for (const CharHero & hero : s_heroes)
        if (hero.heroId && hero.agentId == agentId)
            return &hero;
    return nullptr;
}

bool CharCliPetSet (unsigned agentId, unsigned ownerAgentId, const wchar_t name[], unsigned behaviour, unsigned lockedTarget) {
    if (!agentId)
        return false;
    const size_t chars = name ? wcslen(name) : 0;
    // The name must be shorter than the array, to leave room for its terminator.
    if (behaviour >= CHAR_AI_MODES || chars >= CHAR_AGENT_NAME_CHARS) {
        LogMsg(2, "CharCli: pet %u refused (behaviour %u, %u name characters)", agentId, behaviour, (unsigned)chars);
        return false;
    }
    CharPet * slot = nullptr;
    // The agent's own record is looked for before a free one; taking the first free slot straight
    // away could leave two records for one agent.
    for (CharPet & pet : s_pets)
        if (pet.agentId == agentId)
            slot = &pet;
    for (CharPet & pet : s_pets)
        if (!slot && !pet.agentId)
            slot = &pet;
    if (!slot) {
        LogMsg(2, "CharCli: pet %u refused: %u pets held", agentId, CHAR_PETS_MAX);
        return false;
    }
    *slot = {};
    slot->agentId = agentId;
    slot->ownerAgentId = ownerAgentId;
    // Copies no terminator; the record cleared just above already has zeros after the name.
    if (chars)
        std::memcpy(slot->name, name, chars * sizeof(wchar_t));
    slot->behaviour = behaviour;
    slot->lockedTarget = lockedTarget;
    return true;
}

void CharCliPetRemove (unsigned agentId) {
    for (CharPet & pet : s_pets)
        if (agentId && pet.agentId == agentId)
            pet = {};
}

void CharCliPetRemoveAll () {
    for (CharPet & pet : s_pets)
        pet = {};
}

const CharPet * CharCliPetFind (unsigned agentId) {
    if (!agentId)
        return nullptr;
    for (const CharPet & pet : s_pets)
        if (pet.agentId == agentId)
            return &pet;
    return nullptr;
}

// False means the index is past the table. A free record still gives true, with agent 0, so a
// caller can step over gaps without taking them for the end.
bool CharPetAt (unsigned index, unsigned * agentId) {
    if (index >= CHAR_PETS_MAX)
        return false;
    *agentId = s_pets[index].agentId;
    return true;
}
