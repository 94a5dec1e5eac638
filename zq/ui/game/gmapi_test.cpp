// The game view's entry points: preference tables and the display kind of
// a mission (the skill text is tested with the skill helpers).
#include "zq/ui/game/gm.h"

#include "zq/char/cli/charmission.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the preference tables, the mission display kind and the mission bit arrays against the
// constant mission rows. Pairs flattens a table so that it can be compared in one expression. The
// display tests share a fixture that sets bit arrays and searches the rows for a fitting mission,
// so no gated mission's id is written down. The character's mission state is global, so tests that
// change it reset it.
std::vector<uint32_t> Pairs (unsigned kind, bool values) {
    // A bad pointer and a count of 99 go in, so a call that failed to clear its outputs would show
    // up.
    const uint32_t(*table)[2] = reinterpret_cast<const uint32_t(*)[2]>(1);
    unsigned count = 99;
    if (values)
        GmPrefEnumValues(kind, &table, &count);
    else
        GmPrefEnumTable(kind, &table, &count);
    std::vector<uint32_t> out;
    for (unsigned i = 0; i < count; ++i)
        out.insert(out.end(), { table[i][0], table[i][1] });
    // No pairs must also mean no table, not just a count of 0.
    if (!count) {
        EXPECT_EQ(table, nullptr);
    }
    return out;
}

TEST(GmPrefEnumTable, PairsByKind) {
    using V = std::vector<uint32_t>;
    EXPECT_EQ(Pairs(16, false), (V{ 2, 2, 0, 0, 1, 1 }));
    EXPECT_EQ(Pairs(17, false), (V{ 0, 0, 1, 1, 2, 2, 3, 7, 4, 3, 5, 4, 6, 5, 7, 6 }));
    EXPECT_EQ(Pairs(18, false), (V{ 2, 2, 0, 0, 1, 1 }));
    // 15 and 19 are the nearest kinds on either side of the known ones.
    for (unsigned kind : { 0u, 1u, 15u, 19u })
        EXPECT_TRUE(Pairs(kind, false).empty()) << kind;
    // The value callback: kind 0 is the tournaments' (none yet).
    EXPECT_TRUE(Pairs(0, true).empty());
    EXPECT_EQ(Pairs(17, true), Pairs(17, false));
}

class MissionDisplayKind : public testing::Test {
protected:
    void TearDown () override { CharCliMissionReset(); }
    // Every bit must be below words * 32, since the vector is written without a check. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void Bits (unsigned array, unsigned words, std::vector<unsigned> bits) {
        std::vector<uint32_t> w(words, 0);
        for (unsigned b : bits)
            w[b / 32] |= 1u << (b % 32);
        ASSERT_TRUE(CharCliSetMissionBitArray(array, words, w.data()));
    }
    // The first mission of kind 4 or 5 with the gate flag whose required
    // word is (or is not) the no-requirement mark.
    static unsigned Gated (bool requirement) {
        // Returns MISSIONS if no row fits, which the callers rule out with ASSERT_LT before they
        // use the id.
        for (unsigned id = 0; id < MISSIONS; ++id) {
            const MissionClientData & r = ConstMissionGetClientData(id);
            if (id != GM_MISSION_SPLIT_KIND && (r.missionType == 4 || r.missionType == 5) && (r.missionFlags & MISSION_FLAG_DISPLAY_GATED) && (r.words[MISSION_WORD_REQUIRED] != GM_MISSION_NO_REQUIREMENT) == requirement)
                return id;
        }
        return MISSIONS;
    }
};

TEST_F(MissionDisplayKind, TheSplitMissionNeedsAllThreeBitsInEitherArray) {
    struct Case {
        const char * what;
        // 0 words means the array is never set. Four words cover bits 0 to 127 and so reach 116 to
        // 118; three stop at 95.
        unsigned words1, words3;
        std::vector<unsigned> bits1, bits3;
        unsigned kind;
    };
    const Case cases[] = {
        { "none", 0, 0, {}, {}, 10 },
        { "116 and 117 in 3, 118 in 1", 4, 4, { 118 }, { 116, 117 }, 5 },
        { "all in 1", 4, 0, { 116, 117, 118 }, {}, 5 },
        { "118 missing", 4, 4, { 116 }, { 117 }, 10 },
        // Three words hold none of the three bits.
        { "three words", 3, 3, { 5 }, { 90 }, 10 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run in one test, so arrays left by the previous case have to go first.
        CharCliMissionReset();
        if (c.words1)
            Bits(1, c.words1, c.bits1);
        if (c.words3)
            Bits(3, c.words3, c.bits3);
        EXPECT_EQ(GmMissionGetDisplayKind(GM_MISSION_SPLIT_KIND), c.kind);
    }
}

TEST_F(MissionDisplayKind, AGatedMissionWaitsOnItsRequiredMission) {
    const unsigned gated = Gated(true);
    ASSERT_LT(gated, MISSIONS);
    const MissionClientData & row = ConstMissionGetClientData(gated);
    // Also sizes the array below: required / 32 + 1 words is the fewest that hold the bit, so 70
    // takes 3.
    const unsigned required = row.words[MISSION_WORD_REQUIRED];
    const unsigned own = row.words[MISSION_WORD_DISPLAY_KIND];
    EXPECT_EQ(GmMissionGetDisplayKind(gated), 10u);
    // Done: the row's kind.
    Bits(4, required / 32 + 1, { required });
    EXPECT_EQ(GmMissionGetDisplayKind(gated), own);
    // A mission state other than 0 lifts the gate too.
    CharCliMissionReset();
    // The reset before this dropped the required bit, so only the state can lift the gate here.
    CharCliMissionSetStateAlt(1);
    EXPECT_EQ(GmMissionGetDisplayKind(gated), own);
    // The no-requirement mark never gates.
    CharCliMissionReset();
    const unsigned free = Gated(false);
    ASSERT_LT(free, MISSIONS);
    EXPECT_EQ(GmMissionGetDisplayKind(free), ConstMissionGetClientData(free).words[MISSION_WORD_DISPLAY_KIND]);
}

TEST(CharMissionBits, ArraysPastTheirBoundAreRefused) {
    std::vector<uint32_t> words(CHAR_MISSION_BIT_WORDS_MAX + 1, 1);
    // The two words stored here must survive the three refused calls that follow.
    EXPECT_TRUE(CharCliSetMissionBitArray(3, 2, words.data()));
    EXPECT_FALSE(CharCliSetMissionBitArray(3, CHAR_MISSION_BIT_WORDS_MAX + 1, words.data()));
    // Array numbers run from 1 to CHAR_MISSION_BIT_ARRAYS - 1; this call and the next try the
    // values just outside.
    EXPECT_FALSE(CharCliSetMissionBitArray(0, 1, words.data()));
    EXPECT_FALSE(CharCliSetMissionBitArray(CHAR_MISSION_BIT_ARRAYS, 1, words.data()));
    unsigned count = 0;
    EXPECT_TRUE(CharCliGetMissionBitArray3(&count));
    EXPECT_EQ(count, 2u); // kept
    CharCliMissionReset();
    EXPECT_FALSE(CharCliGetMissionBitArray3(&count));
    EXPECT_EQ(count, 0u);
}

} // namespace
