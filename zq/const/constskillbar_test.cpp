// Which skills leave a bar for a new one, on skills of the table picked by
// their flags.
#include "zq/const/const.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The first skills whose flags hold all of set and none of clear, and
// whose title is not 5 or 6 unless asked for.
std::vector<uint32_t> Skills (uint32_t set, uint32_t clear, unsigned count, unsigned title = SKILL_TITLE_NONE) {
    std::vector<uint32_t> found;
    // Starts at 1 because row 0 is no skill. The result may hold fewer than count ids, so callers
    // check its size before indexing it.
    for (uint32_t id = 1; id < SKILLS && found.size() < count; ++id) {
        const SkillData & s = ConstSkillGetData(id);
        if (s.Id() == id && (s.Flags() & set) == set && !(s.Flags() & clear) && (title == SKILL_TITLE_NONE ? s.Title() != 5 && s.Title() != 6 : s.Title() == title))
            found.push_back(id);
    }
    return found;
}

TEST(ConstSkillBar, Conflicts) {
    // The flags the conflict rules look at; a skill without them can conflict only by being the
    // same skill or by its title.
    const uint32_t plainFlags = SKILLFLAG_ELITE | SKILLFLAG_LIMITED | SKILLFLAG_TWICE_ON_BAR;
    const std::vector<uint32_t> plain = Skills(0, plainFlags, 2);
    const std::vector<uint32_t> twice = Skills(SKILLFLAG_TWICE_ON_BAR, SKILLFLAG_ELITE | SKILLFLAG_LIMITED, 1);
    const std::vector<uint32_t> elite = Skills(SKILLFLAG_ELITE, SKILLFLAG_LIMITED, 2);
    // Elite skills are left out so that a conflict among these four can come from the limited
    // count alone.
    const std::vector<uint32_t> limited = Skills(SKILLFLAG_LIMITED, SKILLFLAG_ELITE | SKILLFLAG_TWICE_ON_BAR, 4);
    const std::vector<uint32_t> title5 = Skills(0, plainFlags, 1, 5);
    const std::vector<uint32_t> title6 = Skills(0, plainFlags, 1, 6);
    // The case list below indexes these vectors directly, so a short one has to end the test here
    // instead of being read past its end.
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(elite.size(), 2u);
    ASSERT_EQ(limited.size(), 4u);
    struct Case {
        const char * what;
        uint32_t skill;
        unsigned target;
        std::vector<uint32_t> bar;
        uint32_t conflicts;
    };
    // The last field is the mask of slots to clear: 0x10 is slot 4, 0x2 slot 1. The elite in slot
    // 1 does not conflict when the target is slot 1 itself, but does when the target is slot 2.
    std::vector<Case> cases = {
        { "a plain skill beside others", plain[0], 2, { plain[1], 0, 0, elite[0] }, 0 },
        { "the same skill again", plain[0], 2, { 0, 0, 0, 0, plain[0] }, 0x10 },
        { "a second elite", elite[0], 2, { 0, elite[1], 0 }, 0x2 },
        { "an elite replacing an elite", elite[0], 1, { 0, elite[1] }, 0 },
        { "a fourth limited skill: the third found from 7 down goes", limited[0], 0, { 0, limited[1], limited[2], limited[3] }, 0x2 },
        { "a third limited skill fits", limited[0], 0, { 0, 0, limited[2], limited[3] }, 0 },
        { "past the table", SKILLS, 0, { plain[0] }, 0 },
    };
    // The table need not hold a skill of this sort, so the case is added only when one was found;
    // the title pair below is handled the same way.
    if (!twice.empty())
        cases.push_back({ "a skill allowed twice", twice[0], 1, { twice[0] }, 0 });
    if (!title5.empty() && !title6.empty())
        cases.push_back({ "title tracks 5 and 6", title5[0], 0, { 0, 0, title6[0] }, 0x4 });
    for (const Case & c : cases) {
        // Zero means an empty slot, so a short list leaves the rest of the bar empty. A list must
        // not be longer than the bar.
        uint32_t bar[CONST_SKILL_BAR_SLOTS] = {};
        for (size_t i = 0; i < c.bar.size(); ++i)
            bar[i] = c.bar[i];
        EXPECT_EQ(ConstSkillGetBarConflicts(c.skill, c.target, bar), c.conflicts) << c.what;
    }
}

} // namespace
