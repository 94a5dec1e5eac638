// The store's walk over the listed skills of a chapter and profession.
#include "zq/const/const.h"

unsigned ConstSkillFindNext (unsigned * skillId, unsigned chapter, unsigned profession) {
    if (*skillId >= SKILLS) {
        *skillId = SKILLS;
        return 0;
    }
    for (unsigned id = *skillId + 1; id < SKILLS; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        if (row.IsListed() && row.Chapter() == chapter && (row.Profession() & 0xff) == profession) {
            *skillId = id;
            return id;
        }
    }
    *skillId = SKILLS;
    return 0;
}
