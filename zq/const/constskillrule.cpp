// Skills' numbers by rank and energy, titles' client data, and the rules
// missions set on skills. The rows are made-up content of the right shape.
#include "zq/const/const.h"

#include <cmath>
#include <cstring>

namespace {

constexpr unsigned NO_TEXT = 100298;

const uint32_t s_energyCost[SKILL_ENERGY_INDICES] = { 0, 1, 5, 10, 15, 25, 3, 2 };

} // namespace

float SkillData::Activation() const {
    float seconds;
    memcpy(&seconds, &words[SKILL_WORD_ACTIVATION], 4);
    return seconds;
}

int32_t ConstSkillValueAtRank (unsigned rank, int32_t rank0, int32_t rank15) {
    // 64-bit: a rank far past 15 times a wide span stays exact.
    const double value = (double)rank0 + std::round(((double)rank15 - (double)rank0) * (double)rank / 15.0);
    if (value <= 0)
        return 0;
    return value >= 2147483647.0 ? 2147483647 : (int32_t)value;
}

uint32_t ConstSkillGetEnergyCost (unsigned energyIndex) {
    return energyIndex < SKILL_ENERGY_INDICES ? s_energyCost[energyIndex] : 0;
}

unsigned ConstAttribGetDescription (unsigned attrib) {
    return attrib < CHAR_ATTRIBS ? 4100 + attrib : NO_TEXT;
}

// Title t's name is text 7000 + t.
const ConstTitleClientData & ConstTitleGetClientData (unsigned title) {
    struct Rows {
        ConstTitleClientData rows[TITLES + 1];
        Rows() {
            for (unsigned t = 0; t < TITLES; ++t)
                rows[t] = { t, 7000 + t };
            rows[TITLES] = { TITLES, NO_TEXT };
        }
    };
    static const Rows s_rows;
    return s_rows.rows[title < TITLES ? title : TITLES];
}

bool ConstMissionAllSkillsUsable (unsigned missionId) {
    return missionId >= 721 && missionId <= 725;
}

bool ConstMissionIsSealedDeck (unsigned missionId) {
    return missionId == 796 || (missionId >= 823 && missionId <= 836);
}

bool ConstMissionForbidsSkill (unsigned skillId, uint32_t missionFlags, uint32_t missionKind, uint32_t missionWord13) {
    const SkillData & row = ConstSkillGetData(skillId);
    if ((row.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN)) && (missionFlags & CONST_MISSION_FLAG_SKILL_RULES))
        return true;
    return row.IsElite() && missionKind == 1 && missionWord13 != 20;
}

// A made-up deck: of the skills of the profession (0: of none), those whose
// mix with the seed falls in one third, elite ones for the elite part.
bool ConstSealedDeckHas (unsigned skillId, uint32_t seed, unsigned profession, bool elite) {
    if (!seed)
        return true;
    const SkillData & row = ConstSkillGetData(skillId);
    if (!skillId || skillId >= SKILLS || row.Profession() != profession || row.IsElite() != elite)
        return false;
    const uint32_t mix = (skillId * 2654435761u) ^ (seed * 40503u);
    return (mix >> 7) % 3 == 0;
}

unsigned ConstSealedDeckBuild (uint32_t out[], unsigned capacity, uint32_t seed, unsigned profession) {
    if (!seed)
        return 0;
    unsigned count = 0;
    for (unsigned id = 1; id < SKILLS && count < capacity; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        if (profession != CONST_PROFESSIONS && row.Profession() != profession)
            continue;
        if (ConstSealedDeckHas(id, seed, row.Profession(), row.IsElite()))
            out[count++] = id;
    }
    return count;
}
