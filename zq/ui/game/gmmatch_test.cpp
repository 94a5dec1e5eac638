// The match window over the mission client's team table: the circle and
// delays by team count, the order by rating, the rating line, teams
// without an owner, and its end with its last card.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(Match, TheCircleByTeamCount) {
    struct Case {
        unsigned teams;
        float radius, delayStep;
    };
    const Case cases[] = { { 2, 100, 0 }, { 3, 200, 0.2f }, { 4, 200, 0.2f }, { 5, 240, 0.2f }, { 8, 240, 0.2f } };
    for (const Case & c : cases) {
        const GmMatchGeometry g = GmMatchGetGeometry(c.teams);
        EXPECT_FLOAT_EQ(g.radius, c.radius) << c.teams;
        EXPECT_FLOAT_EQ(g.delayStep, c.delayStep) << c.teams;
        EXPECT_FLOAT_EQ(g.angleStep, 6.2831855f / c.teams) << c.teams;
    }
}

class MatchWindow : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    void TearDown () override {
        In([&] {
            if (FrameIsValid(m_frame))
                FrameDestroy(m_frame);
            TeamTableReset(&MissionCliContext()->teams);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        });
        uitest::Interface::TearDown();
    }
    // Teams keyed 10 + i, owned by party 100 + i, rated by the table (0:
    // none); a team of party 0 has no owner.
    static void Teams (const std::vector<uint32_t> & ratings, const std::vector<uint32_t> & ranks = {}) {
        MissionContext * c = MissionCliContext();
        c->mapKind = MISSION_MAP_GAME;
        for (size_t i = 0; i < ratings.size(); ++i) {
            ASSERT_TRUE(TeamTableAdd(&c->teams, 100 + (unsigned)i, 10 + (uint32_t)i, TEAM_PARTY_FLAG_ACCOUNT, 1 + (uint32_t)i % 7, 2, L"team"));
            ASSERT_TRUE(TeamTableSetAccount(&c->teams, 100 + (unsigned)i, ratings[i], i < ranks.size() ? ranks[i] : 5, L"Team"));
        }
    }
    void Open () {
        TArray<uint32_t> keys;
        MissionCliEnumTeams(&keys);
        m_frame = FrameCreate(UiGetRootFrame(), 0xa0, 396, GmMatchProc, &keys, nullptr);
    }
    std::vector<int32_t> Cards () const {
        std::vector<int32_t> ids;
        for (FrameId c = FrameGetRelative(m_frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frame, FRAME_REL_NEXT_CHILD, c))
            ids.push_back(FrameGetChildId(c));
        return ids;
    }
};

// Five teams: lowest rating at the top, then clockwise 72 degrees apart on
// a radius of 240, fading in at 2.0, 2.2, ... 2.8 seconds; a team without
// a rating comes last.
TEST_F(MatchWindow, FiveTeamsOnTheCircle) {
    In([&] {
        Teams({ 900, 0, 300, 700, 500 });
        Open();
        IFrameLayoutPass();
        EXPECT_EQ(Cards(), (std::vector<int32_t>{ 12, 14, 13, 10, 11 }));
        MathVec2 size, pos;
        FrameGetRects(m_frame, nullptr, &size, nullptr, nullptr);
        for (unsigned i = 0; i < 5; ++i) {
            const FrameId card = FrameGetChild(m_frame, Cards()[i]);
            EXPECT_FLOAT_EQ(GmMatchTeamGetDelay(card), 2.0f + 0.2f * (float)i);
            MathVec2 cardSize;
            FrameGetRects(card, &pos, &cardSize, nullptr, nullptr);
            const float angle = 6.2831855f / 5 * (float)i;
            EXPECT_NEAR(pos.x + cardSize.x / 2, size.x / 2 + std::sin(angle) * 240, 0.01f);
            EXPECT_NEAR(pos.y + cardSize.y / 2, size.y / 2 + std::cos(angle) * 240, 0.01f);
            EXPECT_FLOAT_EQ(FrameGetOpacity(card), 0);
        }
    });
}

// No rating shows string 537, a rank of 0 shows as 1000; a team without an
// owner gets no card.
TEST_F(MatchWindow, RatingLinesAndTeamsWithoutOwner) {
    In([&] {
        Teams({ 0, 800 }, { 0, 7 });
        MissionContext * c = MissionCliContext();
        ASSERT_TRUE(TeamTableAdd(&c->teams, 0, 30, 0, 1, 2, L"none"));
        Open();
        EXPECT_EQ(Cards(), (std::vector<int32_t>{ 11, 10 }));
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(FrameGetChild(m_frame, 10), GM_MATCH_CARD_CHILD_RATING), &text);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeFormat(531, 10, TextEncode(537), 1, 1000u, 0)));
        CtlTextGetCodedText(FrameGetChild(FrameGetChild(m_frame, 11), GM_MATCH_CARD_CHILD_RATING), &text);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeFormat(531, 10, TextEncodeFormat(4, 1, 800u, 0), 1, 7u, 0)));
    });
}

// Two teams fade in together after 2 seconds, above and below the middle,
// stay 10 seconds and fade out; the window goes with the last of them.
TEST_F(MatchWindow, TwoCardsComeAndGoAndTheWindowWithThem) {
    In([&] {
        Teams({ 500, 600 });
        Open();
        IFrameLayoutPass();
        MathVec2 size, a, b, cs;
        FrameGetRects(m_frame, nullptr, &size, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_frame, 10), &a, &cs, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_frame, 11), &b, &cs, nullptr, nullptr);
        EXPECT_NEAR(a.y + cs.y / 2, size.y / 2 + 100, 0.01f);
        EXPECT_NEAR(b.y + cs.y / 2, size.y / 2 - 100, 0.01f);
        EXPECT_EQ(GmMatchTeamGetDelay(FrameGetChild(m_frame, 11)), 2.0f);
    });
    Advance(12100);
    In([&] {
        // Both fade-outs run; the test runs the fades.
        IFrameContentUpdate(0.6f);
        IFrameContentUpdate(0.01f);
        EXPECT_TRUE(Cards().empty());
        IFrameContentUpdate(0.01f);
        EXPECT_FALSE(FrameIsValid(m_frame));
    });
}

// The view's call makes the window only in a team battle's game map with
// more than one team.
TEST_F(MatchWindow, OnlyATeamBattleWithTeamsGetsTheWindow) {
    In([&] {
        unsigned battle = 0, other = 0;
        for (unsigned id = 1; id < 877 && (!battle || !other); ++id) {
            const uint32_t type = ConstMissionGetClientData(id).missionType;
            if (type == 3 && !battle)
                battle = id;
            if (type != 3 && type != 12 && type != 16 && !other)
                other = id;
        }
        ASSERT_NE(battle, 0u);
        const FrameId parent = FrameCreate(UiGetRootFrame(), 0, 395, FrameDefProc, nullptr, nullptr);
        Teams({ 1, 2 });
        struct Case {
            unsigned mission, map;
            bool made;
        };
        const Case cases[] = { { battle, MISSION_MAP_GAME, true }, { battle, MISSION_MAP_OUTPOST, false }, { other, MISSION_MAP_GAME, false } };
        for (const Case & c : cases) {
            MissionCliContext()->missionId = c.mission;
            MissionCliContext()->mapKind = c.map;
            GmMatchCreate(parent);
            EXPECT_EQ(FrameGetChild(parent, GM_MATCH_VIEW_CHILD) != 0, c.made) << c.mission << " " << c.map;
            FrameDestroyChildren(parent);
        }
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        TeamTableReset(&MissionCliContext()->teams);
        Teams({ 1 });
        MissionCliContext()->missionId = battle;
        GmMatchCreate(parent);
        EXPECT_EQ(FrameGetChild(parent, GM_MATCH_VIEW_CHILD), 0u);
        FrameDestroy(parent);
        MissionCliContext()->missionId = 0;
    });
}

} // namespace
