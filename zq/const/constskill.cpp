// The skill, attribute and PvP item rows: made-up content of the right
// shape, generated from the row number.
#include "zq/const/const.h"

#include <cstring>
#include <iterator>

namespace {

constexpr unsigned NO_TEXT = 100298;

// The named fields of skill id (not 0). The type runs through 1..29; attack
// skills take their compatibility from a list, those of compatibility 8 a
// combo state; every 17th skill scales with a title; touch and half range
// go only to the types that have texts for them.
void FillNamedFields (unsigned id, SkillData * row) {
    static const uint32_t s_compat[] = { 1, 2, 8, 16, 32, 64, 70, 128, 185, 255 };
    static const float s_activation[] = { 0, 0.25f, 0.75f, 1, 2 };
    static const uint32_t s_recharge[] = { 0, 4, 8, 20, 45, SKILL_RECHARGE_NONE };
    uint32_t * w = row->words;
    // Types 1, 2, 13, 23 and 29 are never elite: an elite skill takes the
    // next type that may be.
    unsigned type = 1 + id % 29;
    if (w[SKILL_WORD_ELITE] == SKILL_ELITE) {
        switch (type) {
            case 1:
            case 2:
                type = 3;
                break;
            case 13:
                type = 15;
                break;
            case 23:
                type = 24;
                break;
            case 29:
                type = 28;
                break;
        }
    }
    w[SKILL_WORD_TYPE] = type;
    if (type == SKILL_TYPE_ATTACK) {
        w[SKILL_WORD_ATTACK_COMPAT] = s_compat[id / 29 % 10];
        if (w[SKILL_WORD_ATTACK_COMPAT] == 8)
            w[SKILL_WORD_COMBO] = 1 + id / 290 % 3;
    }
    w[SKILL_WORD_TITLE] = id % 17 == 0 ? id / 17 % TITLES : SKILL_TITLE_NONE;
    w[SKILL_WORD_TARGET_KIND] = id % 4;
    const float activation = s_activation[id % 5];
    memcpy(&w[SKILL_WORD_ACTIVATION], &activation, 4);
    w[SKILL_WORD_ENERGY] = id % 6;
    w[SKILL_WORD_SACRIFICE] = id % 8 == 0 ? 10 : 0;
    w[SKILL_WORD_ADRENALINE] = id % 9 == 0 ? 4 : 0;
    w[SKILL_WORD_RECHARGE] = s_recharge[id % 6];
    if (id % 11 == 0) {
        w[SKILL_WORD_UPKEEP] = 1;
        w[SKILL_WORD_FLAGS] |= SKILLFLAG_UPKEEP;
    }
    if (id % 19 == 0)
        w[SKILL_WORD_UPKEEP_CODE] = SKILL_UPKEEP_CODE_ENERGY;
    // Every 1000th skill has every cost and time.
    if (id % 1000 == 0) {
        w[SKILL_WORD_ADRENALINE] = 4;
        w[SKILL_WORD_ENERGY] = 3;
        w[SKILL_WORD_SACRIFICE] = 10;
        w[SKILL_WORD_RECHARGE] = 20;
        w[SKILL_WORD_UPKEEP] = 1;
        w[SKILL_WORD_FLAGS] |= SKILLFLAG_UPKEEP;
        w[SKILL_WORD_UPKEEP_CODE] = SKILL_UPKEEP_CODE_ENERGY;
        const float seconds = 1;
        memcpy(&w[SKILL_WORD_ACTIVATION], &seconds, 4);
    }
    // The texts' ranges hold no other text: the descriptions start at
    // 24000, clear of the interface's texts from 30900 on.
    w[SKILL_WORD_NAME] = 10000 + id;
    w[SKILL_WORD_CONCISE] = 20000 + id;
    w[SKILL_WORD_DESCRIPTION] = 24000 + id;
    // The first pair grows with rank, the second stays, the third grows
    // from a small base.
    w[SKILL_WORD_VALUES + 0] = id % 7;
    w[SKILL_WORD_VALUES + 1] = id % 7 + 10;
    w[SKILL_WORD_VALUES + 2] = 5;
    w[SKILL_WORD_VALUES + 3] = 5;
    w[SKILL_WORD_VALUES + 4] = id % 4;
    w[SKILL_WORD_VALUES + 5] = 30 + id % 4;
    w[SKILL_WORD_CHAPTER] = id % 6;
    uint32_t & flags = w[SKILL_WORD_FLAGS];
    const bool touchTypes = type == 4 || type == 5 || type == 7 || type == 10;
    if ((touchTypes || type == 6) && id % 3 == 1)
        flags |= SKILLFLAG_TOUCH;
    else if (touchTypes && id % 3 == 2)
        flags |= SKILLFLAG_HALF_RANGE;
    if (type == SKILL_TYPE_ATTACK && w[SKILL_WORD_ATTACK_COMPAT] == 2 && id / 290 % 2)
        flags |= SKILLFLAG_HALF_RANGE;
    if (type == SKILL_TYPE_ATTACK && w[SKILL_WORD_ATTACK_COMPAT] == 64 && id / 290 % 2)
        flags |= SKILLFLAG_TOUCH;
    if (type == 6 && id % 2 == 0)
        flags |= SKILLFLAG_TYPE_VARIANT;
    if (id % 23 == 0)
        flags |= SKILLFLAG_LIMITED;
    if (id % 31 == 0)
        flags |= SKILLFLAG_RULE_FORBIDDEN;
    // Every 211th skill may stand on a bar twice.
    if (id % 211 == 0)
        flags |= SKILLFLAG_TWICE_ON_BAR;
}

// Skill 0 is no skill. Skill id s belongs to profession s % 11 (0: none)
// and, for a profession, to that profession's first or second attribute;
// every fifth skill names a file in its first file word, every seventh in
// its second; every thirteenth is elite.
struct SkillRows {
    SkillData rows[SKILLS];
    SkillRows() {
        for (unsigned id = 0; id < SKILLS; ++id) {
            SkillData & r = rows[id];
            r = {};
            r.words[0] = id;
            // Every 97th skill stands for the skill 11 on (of the same
            // profession), which it names as its linked skill with flag
            // 0x400000; every other 89th has that one as its version for
            // PvP maps (linked, no flag).
            const bool standsFor = id && id % 97 == 0 && id + 11 < SKILLS;
            const bool pvpVersion = id && id % 89 == 0 && !standsFor && id + 11 < SKILLS;
            r.words[SKILL_WORD_LINKED] = standsFor || pvpVersion ? id + 11 : SKILL_NONE;
            r.words[SKILL_WORD_FLAGS] = standsFor ? 0x400000 : 0;
            unsigned profession = id ? id % CONST_PROFESSIONS : 0;
            r.words[SKILL_WORD_PROFESSION] = profession;
            r.words[SKILL_WORD_ELITE] = id && id % 13 == 0 ? SKILL_ELITE : 0;
            r.words[SKILL_WORD_ATTRIBUTE] = profession ? (profession - 1) * 5 + id % 2 : CHAR_ATTRIBS;
            if (r.words[SKILL_WORD_ELITE] == SKILL_ELITE)
                r.words[SKILL_WORD_FLAGS] |= SKILLFLAG_ELITE;
            if (id)
                FillNamedFields(id, &r);
            // Target conditions for every third skill; attacks need the
            // weapons of their compatibility; every tenth has an extra
            // value.
            r.words[SKILL_WORD_TARGET_CONDITIONS] = id % 3 == 0 ? (id / 3) % 32 : 0;
            r.words[SKILL_WORD_EXTRA] = id % 10 == 0 ? 1 + id % 7 : 0;
            // Every skill but every 37th is listed in the store.
            r.words[SKILL_WORD_LISTED] = id && id % 37 ? 1 : 0;
            r.words[SKILL_WORD_WEAPON_MASK] = r.words[SKILL_WORD_TYPE] == SKILL_TYPE_ATTACK ? r.words[SKILL_WORD_ATTACK_COMPAT] & 0xff : 0;
            r.words[SKILL_FILE_WORD_A] = (id % 5 == 0) ? 0x10000 + id : 0;
            r.words[SKILL_FILE_WORD_B] = (id % 7 == 0) ? 0x20000 + id : 0;
        }
    }
};

const SkillData s_noSkill = {};
const ConstPvpItem s_noPvpItem = { CONST_PROFESSIONS, 0, NO_TEXT, 0, 0, 0, 0, 0, 0, {} };
const ConstPvpUnlock s_noPvpUnlock = { CONST_PROFESSIONS, NO_TEXT, 0, 0, 0, 0, 0, 0, 0 };

} // namespace

const SkillData & ConstSkillGetData (unsigned skillId) {
    static const SkillRows s_rows;
    return skillId < SKILLS ? s_rows.rows[skillId] : s_noSkill;
}

unsigned ConstSkillGetProfession (unsigned skillId) {
    return ConstSkillGetData(skillId).words[SKILL_WORD_PROFESSION];
}

bool ConstSkillIsSpecial (unsigned skillId) {
    return skillId == 796 || (skillId >= 823 && skillId <= 836);
}

// Attributes 0..49: five per profession, in profession order; 50 belongs
// to none.
unsigned ConstAttribGetProfession (unsigned attrib) {
    return attrib < CHAR_ATTRIBS - 1 ? attrib / 5 + 1 : 0;
}

unsigned ConstAttribGetName (unsigned attrib) {
    return attrib < CHAR_ATTRIBS ? 4000 + attrib : NO_TEXT;
}

// PvP items: row 0 is no item; row i is bound to profession i % 11 (0 and
// so none for every eleventh) and fits equipment slot i % 7. Unlocks: row
// u is bound to profession u % 11 (0: none).
const ConstPvpItem & ConstItemPvpGetItem (unsigned index) {
    struct Rows {
        ConstPvpItem rows[ITEM_PVP_ITEM_COUNT];
        Rows() {
            // The item types of the creation window's pages, in turn; every
            // fourth row asks for 9 in attribute i % 20 (modifier 0x279).
            const uint32_t types[] = { 5, 15, 26, 32, 35, 2, 22, 27, 28, 36, 12, 24, 39, 16, 7, 13, 19, 4 };
            for (unsigned i = 0; i < ITEM_PVP_ITEM_COUNT; ++i) {
                unsigned profession = i % CONST_PROFESSIONS;
                rows[i] = { profession ? profession : CONST_PROFESSIONS, i % 7, 5000 + i, i ? CONST_PVP_ITEM_ICON_FIRST + i : 0, 0, i != 0, types[i % std::size(types)], 0x1, 0, {} };
                if (i % 4 == 3) {
                    rows[i].modifierCount = 1;
                    rows[i].modifiers[0] = { 0x279, (i % 20) << 8 | 9 };
                }
            }
        }
    };
    static const Rows s_rows;
    return index < ITEM_PVP_ITEM_COUNT ? s_rows.rows[index] : s_noPvpItem;
}

const ConstPvpUnlock & ConstItemPvpGetUnlock (unsigned unlockId) {
    struct Rows {
        ConstPvpUnlock rows[ITEM_PVP_UNLOCK_COUNT];
        Rows() {
            // Upgrade kinds in turn; item types of the pages and the shared
            // upgrade types; every thirteenth row hidden.
            const uint32_t kinds[] = { 0x10000, 0x100000, 0x4000000 };
            const uint32_t types[] = { 5, 2, 12, 16, 7, 13, 19, 4, 22, 37, 38, 40, 0, 39, 41, 26 };
            for (unsigned u = 0; u < ITEM_PVP_UNLOCK_COUNT; ++u) {
                unsigned profession = u % CONST_PROFESSIONS;
                rows[u] = { profession ? profession : CONST_PROFESSIONS, 6000 + u, CONST_PVP_UNLOCK_ICON_FIRST + u, 0, u != 0, types[u % std::size(types)], kinds[u % 3], u % 13 == 12 ? CONST_PVP_UNLOCK_HIDDEN : 0u, (u * 37) % ITEM_PVP_UNLOCK_COUNT };
            }
        }
    };
    static const Rows s_rows;
    return unlockId < ITEM_PVP_UNLOCK_COUNT ? s_rows.rows[unlockId] : s_noPvpUnlock;
}

// Elements: row e is named by text 7000 + e and every third has the second
// description. The display codes order the material storage's cells;
// elements 7, 28 and 38 to 40 are kept out of it (display code
// ITEM_ELEMENT_COUNT).
const ConstItemElement & ConstItemGetElement (unsigned element) {
    static const uint8_t s_displayCodes[ITEM_ELEMENT_COUNT] = { 7, 0, 2, 5, 6, 1, 3, 41, 8, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 21, 35, 27, 24, 41, 28, 29, 30, 31, 32, 33, 34, 25, 26, 41, 41, 41 };
    struct Rows {
        ConstItemElement rows[ITEM_ELEMENT_COUNT];
        Rows() {
            for (unsigned e = 0; e < ITEM_ELEMENT_COUNT; ++e) {
                const bool hidden = s_displayCodes[e] == ITEM_ELEMENT_COUNT;
                rows[e] = { 7000 + e, (e % 3 == 1 ? 0x1u : 0u) | (hidden ? 0x2u : 0u), s_displayCodes[e] };
            }
        }
    };
    static const Rows s_rows;
    static const ConstItemElement s_none = { NO_TEXT, 0, 0 };
    return element < ITEM_ELEMENT_COUNT ? s_rows.rows[element] : s_none;
}
