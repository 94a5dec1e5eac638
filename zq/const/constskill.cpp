// The skill, attribute and PvP item rows: made-up content of the right
// shape, generated from the row number.
#include "zq/const/const.h"

#include <algorithm>

namespace {

constexpr unsigned NO_TEXT = 100298;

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
            // Types run through 0..25 in threes (25 twice, so that each type
            // meets elite skills); every third skill has target
            // conditions, every 17th needs a weapon (every 34th one of
            // 0xB9), every fourth gives a combo kind. Icons are files
            // 300000 + id, the special client's 310000 + id for every
            // eleventh. Odd skills have the short help text.
            r.words[SKILL_WORD_TYPE] = std::min((id / 3) % 27, 25u);
            r.words[SKILL_WORD_TARGET] = id % 3 == 0 ? (id / 3) % 32 : 0;
            r.words[SKILL_WORD_WEAPON] = id && id % 17 == 0 ? (id % 34 == 0 ? 0xB9 : 1u << (id / 17) % 8) : 0;
            r.words[SKILL_WORD_COMBO] = id % 4 == 0 ? (id / 4) % 4 : 0;
            r.words[SKILL_BYTE_HELP_MODE / 4] = id % 2 ? (uint32_t)'0' << (SKILL_BYTE_HELP_MODE % 4 * 8) : 0;
            r.words[SKILL_WORD_ICON] = id ? 300000 + id : 0;
            r.words[SKILL_WORD_ICON_ALT] = id && id % 11 == 0 ? 310000 + id : 0;
            r.words[SKILL_FILE_WORD_A] = (id % 5 == 0) ? 0x10000 + id : 0;
            r.words[SKILL_FILE_WORD_B] = (id % 7 == 0) ? 0x20000 + id : 0;
        }
    }
};

const SkillData s_noSkill = {};
const ConstPvpItem s_noPvpItem = { CONST_PROFESSIONS, 0, NO_TEXT };
const ConstPvpUnlock s_noPvpUnlock = { CONST_PROFESSIONS, NO_TEXT };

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
            for (unsigned i = 0; i < ITEM_PVP_ITEM_COUNT; ++i) {
                unsigned profession = i % CONST_PROFESSIONS;
                rows[i] = { profession ? profession : CONST_PROFESSIONS, i % 7, 5000 + i };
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
            for (unsigned u = 0; u < ITEM_PVP_UNLOCK_COUNT; ++u) {
                unsigned profession = u % CONST_PROFESSIONS;
                rows[u] = { profession ? profession : CONST_PROFESSIONS, 6000 + u };
            }
        }
    };
    static const Rows s_rows;
    return unlockId < ITEM_PVP_UNLOCK_COUNT ? s_rows.rows[unlockId] : s_noPvpUnlock;
}
