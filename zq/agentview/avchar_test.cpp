// The characters' display data: the statistic arithmetic, maxima moved by
// points, damage before any view, the status posts and the refused ids.
#include "zq/agentview/avchar.h"

#include "zq/agentview/test/avrecordtest.h"

#include "engine/agent/agent.h"

#include "base/rtl/exe/filetestutil.h"

#include <limits>

using namespace avtest;

namespace {

class CharData : public AgentView {
protected:
    // The display data outlives the views, so it is freed here, ahead of the base teardown. Tests
    // that expect CharVisCount to be 0 rely on starting with an empty table.
    void TearDown () override {
        CharVisShutdown();
        AgentView::TearDown();
    }
};

TEST(CharStat, ApplyStopsAtOneAndAtZero) {
    struct Case {
        const char * what;
        float target, current, amount;
        float result, change;
    };
    // A change starts from the smaller of the two fractions, and the result goes to the current
    // one. With target 0.4 and current 0.9, a loss of 0.1 gives 0.4 - 0.1 = 0.3. The change
    // reported is -0.1, measured from the shown fraction, and not the -0.6 by which the current
    // one moved.
    const Case cases[] = {
        { "a plain loss", 1, 0.5f, -0.2f, 0.3f, -0.2f },
        { "a gain stops at 1", 1, 0.9f, 0.5f, 1, 0.1f },
        { "from the smaller fraction", 0.4f, 0.9f, -0.1f, 0.3f, -0.1f },
        { "a loss stops at 0", 1, 0.2f, -0.5f, 0, -0.2f },
        { "from 0 nothing is lost", 1, 0, -0.5f, 0, 0 },
        { "below 0 it stays where it was", 1, -0.1f, -0.5f, -0.1f, 0 },
        { "below 0 a gain counts", 1, -0.1f, 0.3f, 0.2f, 0.3f },
    };
    for (const Case & c : cases) {
        CharStat s = { 0, 0, c.target, c.current, 100 };
        EXPECT_NEAR(CharStatApply(&s, c.amount), c.change, 1e-6f) << c.what;
        EXPECT_NEAR(s.current, c.result, 1e-6f) << c.what;
        // Compared exactly, unlike the two sums above, because applying a change must not touch
        // the target at all.
        EXPECT_EQ(s.target, c.target) << c.what;
    }
}

TEST(CharStat, AdvanceMovesEachFractionByItsRate) {
    // The first two values are the rates, target before current, so here the target falls while
    // the current fraction rises.
    CharStat s = { -0.5f, 0.25f, 1, 0.5f, 100 };
    // After one second the target is 1 - 0.5 = 0.5 and the current fraction 0.5 + 0.25 = 0.75; the
    // shown one is the smaller, 0.5.
    CharStatAdvance(&s, 1);
    EXPECT_FLOAT_EQ(s.current, 0.75f);
    EXPECT_FLOAT_EQ(s.target, 0.5f);
    EXPECT_FLOAT_EQ(CharStatShown(s), 0.5f);
    // Four more seconds would bring the current fraction to 1.75 and the target to -1.5, so both
    // limits are met in one step.
    CharStatAdvance(&s, 4);
    EXPECT_FLOAT_EQ(s.current, 1); // stops at 1
    EXPECT_FLOAT_EQ(s.target, 0); // stops at 0
    // No rate, no move (a fraction below 0 stays).
    CharStat still = { 0, 0, -0.25f, 2, 100 };
    // The limits belong to the movement: with both rates 0, even a fraction of 2 is left above 1.
    CharStatAdvance(&still, 10);
    EXPECT_FLOAT_EQ(still.target, -0.25f);
    EXPECT_FLOAT_EQ(still.current, 2);
}

TEST(CharStat, MaximaMoveTheFractionsByTheirPoints) {
    struct Case {
        const char * what;
        uint32_t from;
        float current;
        uint32_t to;
        float expected;
    };
    // Traced in points: 0.5 of 100 is 50, and a maximum raised by 20 makes it 70 of 120. 0.9 of
    // 100 is 90, and a rise of 50 makes it 140 of 150. A fall of 20 turns 50 into 30 of 80. From a
    // maximum of 0 there are no points to carry over, so the fraction itself is kept.
    const Case cases[] = {
        { "a rise adds the points", 100, 0.5f, 120, 70 / 120.0f },
        { "a rise adds no more than was missing", 100, 0.9f, 150, 140 / 150.0f },
        { "full stays full", 100, 1, 150, 1 },
        { "a fall takes the points", 100, 0.5f, 80, 30 / 80.0f },
        { "from no maximum the fractions stay", 0, 0.5f, 80, 0.5f },
    };
    for (const Case & c : cases) {
        // The current rate of 0.1 is 10 points per second at a maximum of 100. At 120 it has to
        // become 10 / 120, about 0.083, to stay at 10 points.
        CharStat s = { 0, 0.1f, 1, c.current, c.from };
        CharStatSetMax(&s, c.to);
        EXPECT_NEAR(s.current, c.expected, 1e-6f) << c.what;
        EXPECT_EQ(s.maximum, c.to) << c.what;
        // The rate keeps its points per second.
        EXPECT_NEAR(s.rateCurrent, c.from ? 0.1f * c.from / c.to : 0.1f, 1e-6f) << c.what;
    }
    // All four values differ from the initial state, so each check below shows that a maximum of 0
    // really resets its field.
    CharStat s = { 0.5f, 0.5f, 0.25f, 0.25f, 100 };
    CharStatSetMax(&s, 0);
    EXPECT_EQ(s.maximum, 0u);
    EXPECT_EQ(s.current, 1);
    EXPECT_EQ(s.target, 1);
    EXPECT_EQ(s.rateCurrent, 0);
    EXPECT_EQ(s.rateTarget, 0);
}

TEST_F(CharData, WithoutARecordTheReadersAnswerTheInitialState) {
    CharStatInfo info = {};
    // The info starts zeroed, so the fraction of 1 shows that the reader fills it in for an
    // unknown agent too.
    CharVisGetStat(7, AV_CHAR_STAT_HEALTH, &info);
    EXPECT_EQ(info.fraction, 1);
    EXPECT_EQ(info.maximum, 0u);
    EXPECT_EQ(CharVisGetLevel(7), CHAR_LEVEL_UNSET);
    EXPECT_EQ(CharVisGetProfession(7, 0), 0);
    EXPECT_FALSE(CharVisIsKnown(7));
    EXPECT_EQ(CharVisGetStatus(7), 0u);
    EXPECT_EQ(CharVisCount(), 0u); // reading creates nothing
    // The first write creates the record, and the set level is what makes the agent known.
    CharVisSetLevel(7, 20);
    EXPECT_TRUE(CharVisIsKnown(7));
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_LEVEL, 7, 20 }));
    CharVisSetProfessions(7, 3, 5);
    EXPECT_EQ(CharVisGetProfession(7, 1), 5);
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_PROFESSIONS, 7, 3 << 8 | 5 }));
    CharVisReset(7);
    // Known depends on the level being set and not on a record having existed: after the reset the
    // level is unset again.
    EXPECT_FALSE(CharVisIsKnown(7));
    EXPECT_EQ(CharVisGetProfession(7, 1), 0);
}

TEST_F(CharData, DamageBeforeAnyViewLowersTheStoredHealth) {
    // Without rescaling the maximum is just stored, and the fraction stays at its initial 1, from
    // which the damage below is taken.
    CharVisSetStatMax(9, AV_CHAR_STAT_HEALTH, 480, false);
    EXPECT_FLOAT_EQ(CharVisDamage(9, -0.25f, 0), -0.25f);
    // Shown only: the stored health stays.
    EXPECT_EQ(CharVisDamage(9, -0.25f, CHAR_DAMAGE_SHOW_ONLY), 0);
    CharStatInfo info = {};
    CharVisGetStat(9, AV_CHAR_STAT_HEALTH, &info);
    // 0.75 and not 0.5: of the two hits of 0.25, one was stored.
    EXPECT_FLOAT_EQ(info.fraction, 0.75f);
    EXPECT_EQ(info.maximum, 480u);
    // Damage never heals: a positive amount counts as 0, logged.
    {
        // The capture has its own scope, so it covers this one call.
        CLogCapture log;
        EXPECT_EQ(CharVisDamage(9, 0.5f, 0), 0);
        EXPECT_TRUE(log.Contains("Agent 9: damage 0.5 counts as 0"));
    }
    CharVisGetStat(9, AV_CHAR_STAT_HEALTH, &info);
    EXPECT_FLOAT_EQ(info.fraction, 0.75f);
    // The frame advances the stored statistics by their rates.
    CharVisSetStatRate(9, AV_CHAR_STAT_HEALTH, 0.125f);
    // One second at 0.125 raises the current fraction from 0.75 to 0.875. The target is still at
    // its initial 1, so the shown fraction follows the current one.
    ManagerUpdate(1);
    CharVisGetStat(9, AV_CHAR_STAT_HEALTH, &info);
    EXPECT_FLOAT_EQ(info.fraction, 0.875f);
    EXPECT_FLOAT_EQ(info.rate, 0.125f);
}

TEST_F(CharData, TheMaximumRescalesOnlyWhenAskedAndAlive) {
    CharVisSetStatMax(3, AV_CHAR_STAT_ENERGY, 100, false);
    CharVisSetStatCurrent(3, AV_CHAR_STAT_ENERGY, 0.5f);
    // Alive and asked to rescale: 50 of 100 points become 70 of 120.
    CharVisSetStatMax(3, AV_CHAR_STAT_ENERGY, 120, true);
    EXPECT_NEAR(CharVisFind(3)->stats[AV_CHAR_STAT_ENERGY].current, 70 / 120.0f, 1e-6f);
    // Without rescaling the maximum goes back to 100 but the fraction stays at 70 / 120, so its
    // points do change.
    CharVisSetStatMax(3, AV_CHAR_STAT_ENERGY, 100, false);
    EXPECT_NEAR(CharVisFind(3)->stats[AV_CHAR_STAT_ENERGY].current, 70 / 120.0f, 1e-6f);
    CharVisSetStatus(3, CHAR_STATUS_DEAD, false);
    // Rescaling is asked for, but the agent is dead. Otherwise the rise of 100 would add its
    // points to the empty statistic and leave it at 100 / 200 = 0.5.
    CharVisSetStatMax(3, AV_CHAR_STAT_ENERGY, 200, true);
    EXPECT_EQ(CharVisFind(3)->stats[AV_CHAR_STAT_ENERGY].maximum, 200u);
    EXPECT_EQ(CharVisFind(3)->stats[AV_CHAR_STAT_ENERGY].current, 0);
}

TEST_F(CharData, StatisticChangesAndRates) {
    CharVisSetStatRates(4, AV_CHAR_STAT_ENERGY, 0.5f, -0.1f);
    // The reference points into the record itself, so the checks below see what the later calls
    // store. No other agent's record is created while it is held.
    const CharStat & energy = CharVisFind(4)->stats[AV_CHAR_STAT_ENERGY];
    EXPECT_EQ(energy.target, 0.5f);
    EXPECT_EQ(energy.rateTarget, -0.1f);
    // A change for views only is skipped where asked.
    EXPECT_EQ(CharVisStatChange(4, AV_CHAR_STAT_ENERGY, -0.2f, CHAR_STAT_CHANGE_VIEW_ONLY, true), 0);
    // The current fraction is still 1, but the shown one is the target's 0.5, so the loss of 0.2
    // leaves 0.3 in the current fraction.
    EXPECT_FLOAT_EQ(CharVisStatChange(4, AV_CHAR_STAT_ENERGY, -0.2f, CHAR_STAT_CHANGE_VIEW_ONLY, false), -0.2f);
    EXPECT_FLOAT_EQ(energy.current, 0.3f);
    // A statistic past the two is refused.
    CLogCapture log;
    // 2 is the first index past the two statistics.
    CharVisSetStatRate(4, 2, 1);
    EXPECT_EQ(CharVisStatChange(4, 5, 1, 0, false), 0);
    EXPECT_TRUE(log.Contains("Agent 4: statistic 2 refused"));
}

TEST_F(CharData, ValuesThatAreNotNumbersAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float wild : { nan, inf, -inf }) {
        SCOPED_TRACE(wild);
        // Each turn sets the statistic up anew, because the turn before it ended with the fraction
        // moved to 0.75.
        CharVisSetStatMax(4, AV_CHAR_STAT_HEALTH, 100, false);
        CharVisSetStatRates(4, AV_CHAR_STAT_HEALTH, 1, 0);
        CharVisSetStatCurrent(4, AV_CHAR_STAT_HEALTH, 0.5f);
        CharVisSetStatRate(4, AV_CHAR_STAT_HEALTH, 0.25f);
        CLogCapture log;
        CharVisSetStatCurrent(4, AV_CHAR_STAT_HEALTH, wild);
        CharVisSetStatRate(4, AV_CHAR_STAT_HEALTH, wild);
        // The target and its rate are tried one at a time, so a wild value in either place must be
        // refused even when the other is a plain number.
        CharVisSetStatRates(4, AV_CHAR_STAT_HEALTH, wild, 0);
        CharVisSetStatRates(4, AV_CHAR_STAT_HEALTH, 1, wild);
        EXPECT_EQ(CharVisStatChange(4, AV_CHAR_STAT_HEALTH, wild, 0, false), 0);
        EXPECT_TRUE(log.Contains("Agent 4: statistic"));
        // A frame later the health still moves by the kept rate.
        ManagerUpdate(1);
        CharStatInfo info = {};
        CharVisGetStat(4, AV_CHAR_STAT_HEALTH, &info);
        // 0.5 plus one second at 0.25 gives 0.75, which holds only if none of the five wild calls
        // reached a fraction or a rate.
        EXPECT_FLOAT_EQ(info.fraction, 0.75f);
        EXPECT_FLOAT_EQ(info.rate, 0.25f);
    }
}

TEST_F(CharData, DeathZeroesTheCurrentFractionsAndReadsAsEmpty) {
    // A rate is set first so that its zeroing by death can be seen.
    CharVisSetStatRate(5, AV_CHAR_STAT_HEALTH, 0.5f);
    CharVisSetStatus(5, CHAR_STATUS_DEAD | 0x2, true);
    // Death zeroes both statistics, the energy too, although nothing was stored for it before.
    for (unsigned stat : { AV_CHAR_STAT_ENERGY, AV_CHAR_STAT_HEALTH }) {
        const CharStat & s = CharVisFind(5)->stats[stat];
        EXPECT_EQ(s.current, 0);
        EXPECT_EQ(s.rateCurrent, 0);
    }
    // Setting a status reports every posted bit as changed, whatever the status was before. The
    // expected number holds the status 0x12 above and the low 16 bits of CHAR_STATUS_POSTED,
    // 0x8892, below.
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_EFFECT_FLAGS, 5, 0x12u << 16 | 0x8892 }));
    // Dead, a statistic reads as empty whatever is stored.
    CharVisSetStatCurrent(5, AV_CHAR_STAT_HEALTH, 0.5f);
    CharVisSetStatRate(5, AV_CHAR_STAT_HEALTH, 0.5f);
    CharStatInfo info = {};
    CharVisGetStat(5, AV_CHAR_STAT_HEALTH, &info);
    // The writes after death do not show: the reader answers 0 for the fraction and the rate as
    // long as the dead bit is set.
    EXPECT_EQ(info.fraction, 0);
    EXPECT_EQ(info.rate, 0);
    EXPECT_EQ(info.status, CHAR_STATUS_DEAD | 0x2);
}

TEST_F(CharData, StatusChangesPostTheBitsThatChanged) {
    struct Case {
        const char * what;
        uint32_t before, after;
        bool post;
        bool posted;
        uint32_t changed;
        bool zeroed;
    };
    // The changed bits are those that differ between the two statuses, within the posted ones: 0x2
    // to 0x12 reports 0x10, while bit 0x1 is not a posted bit and stays silent. The zeroing does
    // not depend on posting: the case that is not asked to post still empties the health.
    const Case cases[] = {
        { "a posted bit", 0, 0x2, true, true, 0x2, false },
        { "becoming dead", 0x2, 0x12, true, true, 0x10, true },
        { "staying dead zeroes nothing", 0x10, 0x12, true, true, 0x2, false },
        { "a bit not posted", 0, 0x1, true, false, 0, false },
        { "not asked to post", 0, 0x12, false, false, 0, true },
        { "no change", 0x2, 0x2, true, false, 0, false },
    };
    AgentId agent = 100;
    for (const Case & c : cases) {
        // A new agent for each case, so no status or fraction carries over from the one before.
        ++agent;
        // The earlier status goes in before the fraction: a case that starts dead would otherwise
        // have its 0.5 zeroed by this very call.
        CharVisChangeStatus(agent, c.before, false);
        CharVisSetStatCurrent(agent, AV_CHAR_STAT_HEALTH, 0.5f);
        PostedMsgs().clear();
        CharVisChangeStatus(agent, c.after, c.post);
        EXPECT_EQ(CharVisGetStatus(agent), c.after) << c.what;
        EXPECT_EQ(CharVisFind(agent)->stats[AV_CHAR_STAT_HEALTH].current, c.zeroed ? 0 : 0.5f) << c.what;
        if (!c.posted) {
            EXPECT_TRUE(PostedMsgs().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(PostedMsgs().size(), 1u) << c.what;
        // For the case of becoming dead this is 0x12 in the upper half and 0x10 in the lower,
        // 0x120010.
        EXPECT_EQ(PostedMsgs()[0], (Posted{ UI_MSG_AGENT_EFFECT_FLAGS, (int32_t)agent, (c.after & 0xffff) << 16 | c.changed })) << c.what;
    }
}

TEST_F(CharData, IdsPastTheAgentsLimitAreRefused) {
    CLogCapture log;
    // The limit itself is already refused; the highest id accepted is one below it, checked at the
    // end.
    EXPECT_EQ(CharVisGet(AGENT_ID_LIMIT), nullptr);
    CharVisSetLevel(AGENT_ID_LIMIT + 5, 3);
    CharVisDamage(0xffffffff, -1, 0);
    CharVisSetStatus(0xffffffff, CHAR_STATUS_DEAD, true);
    EXPECT_TRUE(log.Contains("no display data past the agents' limit"));
    EXPECT_EQ(CharVisCount(), 0u);
    // A refused id stops a setter before it posts, so the user interface does not hear of the
    // level or the death.
    EXPECT_TRUE(PostedMsgs().empty());
    EXPECT_EQ(CharVisGetLevel(0xffffffff), CHAR_LEVEL_UNSET);
    // The last id within the limit is kept.
    ASSERT_NE(CharVisGet(AGENT_ID_LIMIT - 1), nullptr);
    EXPECT_EQ(CharVisCount(), 1u);
}

} // namespace
