// Skills' rows, numbers by rank and the missions' skill rules.
#include "zq/const/const.h"

#include <gtest/gtest.h>

namespace {

TEST(ConstSkill, ValueAtRank) {
    struct Case {
        unsigned rank;
        int32_t rank0, rank15, value;
    };
    // The step from rank 0 is rounded before it is added: rank 12 of 10 to 40 gives 30 * 12 / 15 =
    // 24, so 34. At rank 15 the line from 20 to -10 reaches -10, which is raised to 0.
    static const Case s_cases[] = {
        { 0, 10, 40, 10 },
        { 15, 10, 40, 40 },
        { 12, 10, 40, 34 },
        { 1, 0, 7, 0 }, // 0.47 rounds down
        { 2, 0, 7, 1 }, // 0.93 rounds up
        { 15, 20, -10, 0 }, // never below 0
        { 30, 0, 15, 30 }, // past 15 along the same line
        { 1000000, 0, 2000000000, 2147483647 }, // clamped, not wrapped
    };
    for (const Case & c : s_cases)
        EXPECT_EQ(ConstSkillValueAtRank(c.rank, c.rank0, c.rank15), c.value) << c.rank << " " << c.rank0 << " " << c.rank15;
}

TEST(ConstSkill, RowsKeepTheTypeRules) {
    // Touch and half range never together, and only where a type or an
    // attack compatibility has texts for them; the elite word and flag agree.
    for (unsigned id = 1; id < SKILLS; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(row.Id(), id);
        EXPECT_GE(row.Type(), 1u);
        EXPECT_LT(row.Type(), SKILL_TYPES);
        // The rows set half range in the else branch of touch, and for attacks by different
        // compatibilities, so one skill cannot get both.
        EXPECT_FALSE((row.Flags() & SKILLFLAG_TOUCH) && (row.Flags() & SKILLFLAG_HALF_RANGE));
        EXPECT_EQ(row.IsElite(), row.words[SKILL_WORD_ELITE] == SKILL_ELITE);
        if (row.Flags() & SKILLFLAG_HALF_RANGE) {
            // Type 6 is missing here but present in the touch list below: the rows give it touch
            // but not half range. Attacks get half range with compatibility 2 and touch with 64.
            EXPECT_TRUE(row.Type() == 4 || row.Type() == 5 || row.Type() == 7 || row.Type() == 10 || (row.Type() == SKILL_TYPE_ATTACK && row.AttackCompat() == 2));
        }
        if (row.Flags() & SKILLFLAG_TOUCH) {
            EXPECT_TRUE(row.Type() == 4 || row.Type() == 5 || row.Type() == 6 || row.Type() == 7 || row.Type() == 10 || (row.Type() == SKILL_TYPE_ATTACK && row.AttackCompat() == 64));
        }
        EXPECT_TRUE(row.Title() < TITLES || row.Title() == SKILL_TITLE_NONE);
    }
    // An id past the table yields the all-zero row, and type 0 is one no skill from 1 on has. Row
    // 0 skips the step that fills in the named fields, so its name text stays 0 as well.
    EXPECT_EQ(ConstSkillGetData(SKILLS).Type(), 0u);
    EXPECT_EQ(ConstSkillGetData(0).NameText(), 0u);
}

TEST(ConstSkill, EnergyAndTitleTablesAreBounded) {
    // The argument is an index into the cost table, not a cost: index 3 holds 10. The first index
    // past the table costs 0.
    EXPECT_EQ(ConstSkillGetEnergyCost(0), 0u);
    EXPECT_EQ(ConstSkillGetEnergyCost(3), 10u);
    EXPECT_EQ(ConstSkillGetEnergyCost(SKILL_ENERGY_INDICES), 0u);
    EXPECT_EQ(ConstTitleGetClientData(5).nameText, 7005u);
    // Ids from TITLES up share one extra row at the end of the table, which carries the fallback
    // text.
    EXPECT_EQ(ConstTitleGetClientData(TITLES).nameText, 100298u);
    EXPECT_EQ(ConstTitleGetClientData(0xffffffff).nameText, 100298u);
}

TEST(ConstSkill, MissionRules) {
    unsigned limited = 0, elite = 0, plain = 0;
    // Finds a sample for each rule on its own: a limited skill that is not elite, an elite one
    // without rule flags, and one with neither. Samples may be overwritten by later ids until all
    // three are found.
    for (unsigned id = 1; id < SKILLS && !(limited && elite && plain); ++id) {
        const SkillData & row = ConstSkillGetData(id);
        if (row.Flags() & SKILLFLAG_LIMITED && !row.IsElite())
            limited = id;
        else if (row.IsElite() && !(row.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN)))
            elite = id;
        else if (!row.IsElite() && !(row.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN)))
            plain = id;
    }
    ASSERT_TRUE(limited && elite && plain);
    struct Case {
        unsigned skill;
        uint32_t flags, kind, word13;
        bool forbidden;
    };
    // Limited skills are forbidden by the mission flag whatever the kind. Elite ones are forbidden
    // by kind 1 unless word 13 is 20, so the same elite skill passes with 20 or with kind 2.
    const Case cases[] = {
        { limited, CONST_MISSION_FLAG_SKILL_RULES, 0, 0, true },
        { limited, 0, 1, 0, false },
        { elite, 0, 1, 0, true },
        { elite, 0, 1, 20, false },
        { elite, CONST_MISSION_FLAG_SKILL_RULES, 2, 0, false },
        { plain, CONST_MISSION_FLAG_SKILL_RULES, 1, 0, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(ConstMissionForbidsSkill(c.skill, c.flags, c.kind, c.word13), c.forbidden) << c.skill << " " << c.flags << " " << c.kind;
    // The ids next to both ends of the ranges 721 to 725 and 823 to 836 and of the single id 796,
    // to catch a bound that is off by one.
    for (unsigned m : { 720u, 726u, 795u, 797u, 822u, 837u }) {
        EXPECT_FALSE(ConstMissionAllSkillsUsable(m) || ConstMissionIsSealedDeck(m)) << m;
    }
    EXPECT_TRUE(ConstMissionAllSkillsUsable(721) && ConstMissionAllSkillsUsable(725));
    EXPECT_TRUE(ConstMissionIsSealedDeck(796) && ConstMissionIsSealedDeck(823) && ConstMissionIsSealedDeck(836));
}

TEST(ConstSkill, SealedDecksHoldAThirdOfAProfessionsSkills) {
    unsigned held = 0, total = 0;
    for (unsigned id = 1; id < SKILLS; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        // Seed 0 is answered before the id, profession and elite checks, so asking for an elite
        // skill of profession 3 holds for any id.
        EXPECT_TRUE(ConstSealedDeckHas(id, 0, 3, true)); // seed 0: every skill
        if (row.Profession() != 3 || row.IsElite())
            continue;
        ++total;
        held += ConstSealedDeckHas(id, 77, 3, false);
        // With a seed other than 0, a wrong profession or elite part is refused before the mix is
        // computed, whatever the seed.
        EXPECT_FALSE(ConstSealedDeckHas(id, 77, 4, false));
        EXPECT_FALSE(ConstSealedDeckHas(id, 77, 3, true));
    }
    // The mix picks about a third, not an exact share, hence the loose bounds of a fifth and a
    // half. Both comparisons are strict, so they also fail if no skill was counted.
    EXPECT_GT(held, total / 5);
    EXPECT_LT(held, total / 2);
    // The empty row for an id past the table has profession 0 and is not elite, so it matches this
    // query; the id check alone refuses it.
    EXPECT_FALSE(ConstSealedDeckHas(SKILLS, 77, 0, false));
}

} // namespace
