// The skills a skill bar cannot hold beside a new one.
#include "zq/const/const.h"

// Bit n of the result stands for slot n. Skill 0, an id past the table or a null bar gives 0.
uint32_t ConstSkillGetBarConflicts (unsigned skillId, unsigned targetHotKey, const uint32_t barSkills[CONST_SKILL_BAR_SLOTS]) {
    if (!skillId || skillId >= SKILLS || !barSkills)
        return 0;
    const SkillData & skill = ConstSkillGetData(skillId);
    uint32_t conflicts = 0;
    unsigned limited = 0;
    // Going from the highest slot down decides which limited skill leaves: with target 0 and
    // limited skills in slots 1 to 3, slots 3 and 2 stay and slot 1 brings the count to 3.
    for (unsigned hotKey = CONST_SKILL_BAR_SLOTS; hotKey-- > 0;) {
        const uint32_t other = barSkills[hotKey];
        if (!other || other >= SKILLS)
            continue;
        const SkillData & o = ConstSkillGetData(other);
        // The target slot's skill is replaced, so it is neither a second elite nor part of the
        // limited count.
        const bool elsewhere = hotKey != targetHotKey;
        bool conflict = other == skillId && !(skill.Flags() & SKILLFLAG_TWICE_ON_BAR);
        conflict |= elsewhere && (skill.Flags() & SKILLFLAG_ELITE) && (o.Flags() & SKILLFLAG_ELITE);
        if (elsewhere && (skill.Flags() & SKILLFLAG_LIMITED) && (o.Flags() & SKILLFLAG_LIMITED))
            conflict |= ++limited >= 3;
        conflict |= (skill.Title() == 5 && o.Title() == 6) || (skill.Title() == 6 && o.Title() == 5);
        if (conflict)
            conflicts |= 1u << hotKey;
    }
    return conflicts;
}
