// The compass: its layout, the ring's sectors and images, the choice of the
// flag being placed (ring, keys, drops), flags sent through the character
// client, and pings.
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"
#include "engine/gr/grdyn.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

TEST(CompassLayout, RingAndDiscOfTheFrame) {
    struct Case {
        float w, h;
        MathVec2 ring;
        MathRect disc;
    };
    const Case cases[] = {
        { 100, 110, { 100, 100 }, { 0, 10, 100, 110 } },
        // Too wide: the disc keeps the height's square.
        { 200, 110, { 100, 100 }, { 0, 10, 100, 110 } },
        // Too tall: the ring is the width's; the disc still follows the height.
        { 100, 220, { 100, 100 }, { 0, 120, 200, 220 } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        MathVec2 ring;
        MathRect disc;
        CompassLayout(k.w, k.h, &ring, &disc);
        EXPECT_FLOAT_EQ(ring.x, k.ring.x);
        EXPECT_FLOAT_EQ(ring.y, k.ring.y);
        EXPECT_FLOAT_EQ(disc.x0, k.disc.x0);
        EXPECT_FLOAT_EQ(disc.y0, k.disc.y0);
        EXPECT_NEAR(disc.x1, k.disc.x1, 1e-3);
        EXPECT_FLOAT_EQ(disc.y1, k.disc.y1);
    }
}

TEST(CompassLayout, MeasureKeepsHeightATenthAboveWidth) {
    struct Case {
        float w, h, outW, outH;
    };
    const Case cases[] = {
        { 300, 200, 181.818f, 200 },
        { 100, 300, 100, 110 },
        { 100, 110, 100, 110 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        MathVec2 size;
        CompassMeasure(k.w, k.h, &size);
        EXPECT_NEAR(size.x, k.outW, 1e-2);
        EXPECT_NEAR(size.y, k.outH, 1e-2);
    }
}

TEST(CompassRing, SectorsOfPoints) {
    const MathVec2 size = { 256, 256 };
    // A point at radius r and angle a (0 straight up, positive towards +x)
    // in ring units; y grows downwards in the ring's offsets.
    auto at = [&] (float r, float c) {
        const float s = std::sqrt(1 - c * c);
        return MathVec2{ (0.5f + r * c) * size.x, (0.5f - r * s) * size.y };
    };
    struct Case {
        const char * what;
        MathVec2 point;
        int32_t sector;
    };
    const Case cases[] = {
        { "straight above at 0.42", { 128, (0.5f - 0.42f) * 256 }, 1 },
        { "flag 0", at(0.42f, -0.4f), 0 },
        { "flag 2", at(0.42f, 0.2f), 2 },
        { "flag 3", at(0.42f, 0.5f), 3 },
        { "clear", at(0.42f, 0.75f), COMPASS_RING_CLEAR },
        { "left of flag 0", at(0.42f, -0.6f), COMPASS_MODE_NONE },
        { "inside the ring", at(0.3f, 0), COMPASS_MODE_NONE },
        { "outside the ring", at(0.49f, 0), COMPASS_MODE_NONE },
        { "lower half", { 128, (0.5f + 0.42f) * 256 }, COMPASS_MODE_NONE },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(CompassRingSector(size, k.point), k.sector);
    }
    EXPECT_EQ(CompassRingSector({ 0, 0 }, { 0, 0 }), COMPASS_MODE_NONE);
}

TEST(CompassRing, ButtonImages) {
    struct Case {
        int32_t flag;
        bool usable, hovered, placed, selected;
        unsigned image;
    };
    const Case cases[] = {
        { 3, false, true, true, true, 23 },
        { 1, true, true, true, false, 13 },
        { 1, true, true, false, true, 13 },
        { 2, true, true, false, false, 6 },
        { 0, true, false, true, true, 16 },
        { 0, true, false, true, false, 8 },
        { 2, true, false, false, false, 2 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.flag << " " << k.usable << k.hovered << k.placed << k.selected);
        EXPECT_EQ(CompassRingImage(k.flag, k.usable, k.hovered, k.placed, k.selected), k.image);
    }
    EXPECT_EQ(CompassRingClearImage(false, true), 26u);
    EXPECT_EQ(CompassRingClearImage(true, false), 24u);
    EXPECT_EQ(CompassRingClearImage(true, true), 25u);
    // The cursor while placing each flag.
    const uint32_t cursors[] = { 265536, 265538, 265540, 265542, 265538, 265538, 265538, 265538, 265536 };
    for (int32_t mode = 0; mode <= COMPASS_MODE_NONE; ++mode)
        EXPECT_EQ(CompassCursorFile(mode), cursors[mode]) << mode;
}

TEST(CompassGeometry, ProjectionAndItsInverse) {
    const MathRect disc = { 0, 10, 100, 110 };
    const MathVec2 centre = { 1000, -500 };
    struct Case {
        const char * what;
        MathVec2 world, dir;
        bool inside;
    };
    const Case cases[] = {
        { "north-up, 4500 east", { 5500, -500 }, { 0, 1 }, true },
        { "north-up, 4501 east", { 5501, -500 }, { 0, 1 }, false },
        { "turned, 3000 north", { 1000, 2500 }, { 0.6f, 0.8f }, true },
        { "turned, far away", { -9000, 8000 }, { -0.8f, 0.6f }, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        MathVec2 point, back;
        EXPECT_EQ(CompassProject(disc, k.world, centre, k.dir, COMPASS_DISC_RADIUS, &point), k.inside);
        // The projection is relative to the disc's corner; the inverse
        // takes frame points.
        CompassToWorld(disc, { point.x, point.y + disc.y0 }, centre, k.dir, &back);
        EXPECT_NEAR(back.x, k.world.x, 0.5);
        EXPECT_NEAR(back.y, k.world.y, 0.5);
    }
    // North-up, east lies to the right of the centre.
    MathVec2 point;
    CompassProject(disc, { 5500, -500 }, centre, { 0, 1 }, COMPASS_DISC_RADIUS, &point);
    EXPECT_NEAR(point.x, 90.625, 1e-3);
    EXPECT_NEAR(point.y, 50, 1e-3);
    EXPECT_TRUE(CompassHitDisc(disc, { 50, 60 }));
    EXPECT_FALSE(CompassHitDisc(disc, { 50, 15 }));
    EXPECT_FALSE(CompassHitDisc({ 0, 0, 0, 0 }, { 0, 0 }));
}

TEST(CompassPing, AlphaOverTime) {
    struct Case {
        float t;
        uint32_t disc, ring;
    };
    const Case cases[] = {
        { 0, 0xffff0000, 0xffff0000 },
        { 0.5f, 0xbfff0000, 0xffff0000 },
        { 1.5f, 0xbfff0000, 0xffff0000 },
        { 2.5f, 0xbfff0000, 0xbfff0000 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(CompassPingDiscColor(0xffff0000, k.t), k.disc);
        EXPECT_EQ(CompassPingRingColor(0xffff0000, k.t), k.ring);
    }
    // The colour's own alpha scales.
    EXPECT_EQ(CompassPingDiscColor(0x80ffffff, 0.5f), 0x60ffffffu);
}

class Compass : public uitest::Interface {
protected:
    FrameId m_frame = 0;

    void SetUp () override {

        uitest::Interface::SetUp();
        In([&] {
            Map(MISSION_MAP_GAME);
            CharCliFlagReset();
            CharCliHeroRemoveAll();
            GmTestAgentClear();
            PrefSetFlag(92, 1);
        });
    }
    void TearDown () override {
        In([&] {
            if (m_frame)
                FrameDestroy(m_frame);
            CharCliFlagReset();
            CharCliHeroRemoveAll();
            GmTestAgentClear();
            GmTestSetFocusAgent(0);
        });
        uitest::Interface::TearDown();
    }
    static void Map (unsigned kind) { MissionCliContext()->mapKind = kind; }
    static void Heroes (unsigned count) {
        for (unsigned i = 1; i <= count; ++i)
            ASSERT_TRUE(CharCliHeroSet({ i, 100 + i, 0, 0 }));
    }
    // A compass of 100 by 110 laid out.
    void Create () {
        In([&] {
            m_frame = FrameCreate(UiGetRootFrame(), 0, 13, CompassFrameProc, nullptr, L"Compass");
            FrameSetPos(m_frame, { 0, 0 });
            FrameSetSize(m_frame, { 100, 110 });
            IFrameLayoutPass();
            FrameInvalidate(m_frame);
            IFrameContentUpdate(0);
        });
    }
    CompassContext * C () { return CompassFrameGetContext(m_frame); }
    int32_t Mode () {
        int32_t mode = -1;
        In([&] { FrameSendMessage(m_frame, COMPASS_MSG_GET_MODE, nullptr, &mode); });
        return mode;
    }
    // The frame point of a ring button's centre (flag 0 to 3, 4 the clear
    // button), at radius 0.42 of the 100 by 100 ring below the 10 strip.
    static MathVec2 Button (int32_t sector) {
        static const float s_c[] = { -0.4f, -0.1f, 0.2f, 0.5f, 0.75f };
        const float c = s_c[sector];
        return { (0.5f + 0.42f * c) * 100, 10 + (0.5f - 0.42f * std::sqrt(1 - c * c)) * 100 };
    }
    void Release (MathVec2 p) {
        In([&] {
            FrameMsgMouse m = {};
            m.x = p.x;
            m.y = p.y;
            CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_MOUSE_UP, &m, nullptr);
        });
    }
    void DropAt (MathVec2 p, bool doubleClick = false) {
        In([&] {
            FrameMsgDrag m = {};
            m.x = p.x;
            m.y = p.y;
            m.doubleClick = doubleClick;
            CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_DRAG_DROP, &m, nullptr);
        });
    }
    void Key (int32_t command) {
        In([&] { FrameSendMessage(m_frame, COMPASS_MSG_COMMAND_KEY, reinterpret_cast<void *>((uintptr_t)command), nullptr); });
    }
    void Timer () {
        In([&] {
            FrameMsgTimer m = { 0, 0.2f };
            CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_TIMER, &m, nullptr);
        });
    }
    static std::vector<CharFlagRequest> Requests () {
        std::vector<CharFlagRequest> out;
        CharFlagRequest r;
        for (unsigned cursor = 0; CharCliFlagRequestEnum(&cursor, &r);)
            out.push_back(r);
        return out;
    }
};

// Markers find their explored ground in the world map's texels, where the
// server's explored bits lie: the map's place on its world map (the
// outpost's on an outpost); the map's own texels only while the whole map
// counts as revealed, which shows every marker that may show.
TEST_F(Compass, MarkersTellExploredGroundOnTheWorldMap) {
    unsigned mission = MISSIONS;
    for (unsigned id = 0; id < MISSIONS && mission == MISSIONS; ++id) {
        const MissionClientData & r = ConstMissionGetClientData(id);
        if (!r.minimapFile && r.gameRect.x0 != r.gameRect.x1 && r.outpostRect.x0 != r.outpostRect.x1 && (r.gameRect.x0 != r.outpostRect.x0 || r.gameRect.y0 != r.outpostRect.y0))
            mission = id;
    }
    ASSERT_NE(mission, MISSIONS);
    const MissionClientData & row = ConstMissionGetClientData(mission);
    In([&] {
        MissionCliContext()->missionId = mission;
        MissionCliContext()->playerFlags = 0;
        const MathRect map = { 0, 0, 96 * 100, 96 * 50 };
        int32_t r[4];
        CompassMarkersExploredRect(map, r);
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{ row.gameRect.x0, row.gameRect.y0, row.gameRect.x1, row.gameRect.y1 }));
        Map(MISSION_MAP_OUTPOST);
        CompassMarkersExploredRect(map, r);
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{ row.outpostRect.x0, row.outpostRect.y0, row.outpostRect.x1, row.outpostRect.y1 }));
        // Nothing explored: a marker that may show shows only while the
        // map counts as revealed.
        const uint32_t none[] = { 0 };
        ASSERT_TRUE(CharCliSetMapExplored(4, 4, 1, none));
        CompassMarkers * markers = CompassMarkersCreate({ 0, 10, 100, 110 });
        EXPECT_FALSE(CompassMarkersExplored(*markers, CHAR_MARKER_FLAG_MAY_SHOW, { 100, 100 }));
        CompassMarkersDestroy(markers);
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
        CompassMarkersExploredRect(map, r);
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{ 0, 0, 100, 50 }));
        markers = CompassMarkersCreate({ 0, 10, 100, 110 });
        EXPECT_TRUE(CompassMarkersExplored(*markers, CHAR_MARKER_FLAG_MAY_SHOW, { 100, 100 }));
        EXPECT_FALSE(CompassMarkersExplored(*markers, 0, { 100, 100 }));
        CompassMarkersDestroy(markers);
        MissionCliContext()->playerFlags = 0;
        CharCliSetMapExplored(0, 0, 0, nullptr);
    });
}

TEST_F(Compass, ReplacesTheGameViewsStandIn) {
    Create();
    ASSERT_NE(C(), nullptr);
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    // Without heroes or henchmen there is no ring; the disc is laid out.
    EXPECT_EQ(C()->ring, nullptr);
    EXPECT_FLOAT_EQ(C()->disc.y0, 10);
    // The layout's update filled the minimap's window (in two strips: it
    // starts north of the map); without the blank tile's file it shows the
    // one-block tile, and a frame standing still fills nothing.
    ASSERT_NE(C()->minimap, nullptr);
    EXPECT_EQ(C()->minimap->fills, 2u);
    EXPECT_EQ(CompassMinimapBlockAt(*C()->minimap, 0, 0), ~0ull);
    In([] { CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr); });
    EXPECT_EQ(C()->minimap->fills, 2u);
    // A destroyed compass is not found any more, also when its frame id
    // comes back.
    const FrameId old = m_frame;
    In([&] { FrameDestroy(m_frame); });
    m_frame = 0;
    EXPECT_EQ(CompassFrameGetContext(old), nullptr);
}

TEST_F(Compass, RingClicksAndDropsChooseTheFlag) {
    In([] { Heroes(2); });
    Create();
    ASSERT_NE(C()->ring, nullptr);
    EXPECT_FLOAT_EQ(C()->ring->size.x, 100);
    struct Step {
        const char * what;
        char kind; // r release, d drop, D double-click drop
        int32_t sector; // -1 the disc's centre
        int32_t mode;
        bool start;
    };
    const Step steps[] = {
        { "release on flag 1 selects it", 'r', 1, 1, true },
        { "release on flag 2 switches", 'r', 2, 2, false },
        { "drop on the same button ends it", 'd', 2, COMPASS_MODE_NONE, false },
        { "drop on flag 0 selects it", 'd', 0, 0, true },
        { "release on the unusable flag 3", 'r', 3, COMPASS_MODE_NONE, false },
        { "drop on flag 1", 'd', 1, 1, true },
        { "double-click drop on flag 0 removes", 'D', 0, COMPASS_MODE_NONE, false },
    };
    for (const Step & s : steps) {
        SCOPED_TRACE(s.what);
        const MathVec2 p = s.sector < 0 ? MathVec2{ 50, 60 } : Button(s.sector);
        if (s.kind == 'r')
            Release(p);
        else
            DropAt(p, s.kind == 'D');
        EXPECT_EQ(Mode(), s.mode);
        EXPECT_EQ(C()->startOperation, s.start);
        // The next update starts the placement operation.
        In([&] { CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr); });
        EXPECT_FALSE(C()->startOperation);
    }
    // Nothing was placed, so nothing was removed.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Compass, DropOnTheDiscPlacesTheSelectedFlag) {
    In([] {
        Heroes(2);
        const float pos[3] = { 1000, 2000, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
    });
    Create();
    Release(Button(0));
    // A drop at the disc's centre plus a quarter of the radius to the right.
    DropAt({ 50 + 0.25f * 40.625f, 60 });
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    Release(Button(2));
    DropAt({ 50, 60 });
    // A drop on the ring area outside the disc, with flag 1 in hand,
    // places nothing.
    Release(Button(1));
    DropAt({ 2, 12 });
    const std::vector<CharFlagRequest> r = Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].agentId, 0u);
    EXPECT_NEAR(r[0].pos.x, 1000 + 1125, 1);
    EXPECT_NEAR(r[0].pos.y, 2000, 1);
    EXPECT_EQ(r[1].agentId, 102u);
    EXPECT_NEAR(r[1].pos.x, 1000, 1);
    EXPECT_NEAR(r[1].pos.y, 2000, 1);
}

TEST_F(Compass, WithoutAFocusAgentADiscDropPlacesNothing) {
    In([] { Heroes(1); });
    Create();
    Release(Button(0));
    DropAt({ 50, 60 });
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Compass, CommandKeysOnceAndTwice) {
    In([] {
        Heroes(3);
        CharCliSetHeroFlag(102, { 5, 6, 0, 0 });
    });
    Create();
    // Once: the flag is chosen when the timer fires.
    Key(1);
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    EXPECT_EQ(C()->pendingMode, 1);
    Timer();
    EXPECT_EQ(Mode(), 1);
    EXPECT_TRUE(C()->startOperation);
    // The same key again, once: the timer ends the placement.
    Key(1);
    Timer();
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    // Twice before the timer: a placed flag is removed, none is chosen.
    Key(2);
    Key(2);
    EXPECT_EQ(C()->pendingMode, COMPASS_MODE_NONE);
    Timer();
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    std::vector<CharFlagRequest> r = Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].agentId, 102u);
    EXPECT_EQ(r[0].pos.x, INF);
    // Twice on an unplaced flag sends nothing.
    Key(3);
    Key(3);
    EXPECT_EQ(Requests().size(), 1u);
    // An unusable flag's key does nothing; cancel ends a placement.
    Key(4);
    EXPECT_EQ(C()->pendingMode, COMPASS_MODE_NONE);
    Key(0);
    Timer();
    EXPECT_EQ(Mode(), 0);
    Key(8);
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    // A key past the commands is refused.
    Key(9);
    EXPECT_EQ(C()->pendingMode, COMPASS_MODE_NONE);
}

TEST_F(Compass, TheTimerFiresAfterAFifthOfASecond) {
    In([] { Heroes(1); });
    Create();
    Key(1);
    Advance(100);
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    Advance(200);
    EXPECT_EQ(Mode(), 1);
}

TEST_F(Compass, OutpostHasNoRingAndKeysDoNothing) {
    In([] {
        Map(MISSION_MAP_OUTPOST);
        Heroes(2);
    });
    Create();
    EXPECT_EQ(C()->ring, nullptr);
    Key(1);
    Timer();
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    // A later layout on a game map makes the ring.
    In([&] {
        Map(MISSION_MAP_GAME);
        FrameInvalidate(m_frame);
        IFrameContentUpdate(0);
    });
    EXPECT_NE(C()->ring, nullptr);
}

TEST_F(Compass, ClearButtonAndRemoveMessageRemoveEveryPlacedFlag) {
    In([] {
        Heroes(5);
        CharCliSetPartyFlag({ 1, 2, 0, 0 });
        // Flag 5 is beyond the ring's buttons but still cleared.
        CharCliSetHeroFlag(105, { 3, 4, 0, 0 });
    });
    Create();
    Release(Button(COMPASS_RING_CLEAR));
    EXPECT_EQ(Mode(), COMPASS_MODE_NONE);
    std::vector<CharFlagRequest> r = Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].agentId, 0u);
    EXPECT_EQ(r[1].agentId, 105u);
    In([&] { FrameSendMessage(m_frame, COMPASS_MSG_REMOVE_FLAGS, nullptr, nullptr); });
    EXPECT_EQ(Requests().size(), 4u);
    // Without a placed flag the clear button is unusable.
    In([] { CharCliFlagReset(); });
    Release(Button(COMPASS_RING_CLEAR));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Compass, FlagMessagesShowFlagsAndUnknownHeroesAreIgnored) {
    In([] { Heroes(2); });
    Create();
    In([] {
        GmTestCommandFlagCalls().clear();
        CharCliSetPartyFlag({ 10, 20, 0, 0 });
        CharCliSetHeroFlag(102, { 30, 40, 3, 0 });
        // A message naming an agent that is no hero is refused on the way.
        EXPECT_FALSE(CharCliSetHeroFlag(999, { 1, 1, 0, 0 }));
        struct {
            uint32_t agent;
            CharFlagPos pos;
        } msg = { 999, { 1, 1, 0, 0 } };
        FrameBroadcast(UI_MSG_HERO_COMMAND_FLAG_CHANGED, &msg, nullptr);
    });
    const CompassCanvas * canvas = C()->canvas;
    EXPECT_TRUE(canvas->flags[0].shown);
    EXPECT_TRUE(canvas->flags[2].shown);
    EXPECT_FLOAT_EQ(canvas->flags[2].x, 30);
    for (unsigned f : { 1u, 3u, 4u, 5u, 6u, 7u })
        EXPECT_FALSE(canvas->flags[f].shown) << f;
    In([] { CharCliSetPartyFlag({ INF, INF, 0, 0 }); });
    EXPECT_FALSE(canvas->flags[0].shown);
    // The world shows the same flags, the unknown hero's not at all.
    const std::vector<std::string> world = { "set 0 10 20 0", "set 2 30 40 3", "clear 0" };
    EXPECT_EQ(GmTestCommandFlagCalls(), world);
    int32_t flag = 2;
    uint32_t placed = 0;
    In([&] { FrameSendMessage(m_frame, COMPASS_MSG_IS_FLAG_PLACED, &flag, &placed); });
    EXPECT_EQ(placed, 1u);
    flag = 7;
    In([&] { FrameSendMessage(m_frame, COMPASS_MSG_IS_FLAG_PLACED, &flag, &placed); });
    EXPECT_EQ(placed, 0u);
}

TEST_F(Compass, PingsLiveThreeSecondsAtMostEight) {
    Create();
    In([] {
        const float pos[3] = { 0, 0, 0 };
        GmTestAgentSet(9, pos, 100);
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t ping[3] = { i, 2 * i, (int32_t)0xff00ff00 };
            FrameBroadcast(UI_MSG_MINIMAP_PING, (void *)ping, nullptr);
        }
    });
    CompassCanvas * canvas = C()->canvas;
    ASSERT_EQ(canvas->pings.size(), COMPASS_PINGS_MAX);
    EXPECT_FLOAT_EQ(canvas->pings[3].x, 3 * 96.0f);
    EXPECT_FLOAT_EQ(canvas->pings[3].y, 6 * 96.0f);
    In([&] {
        CompassCanvasUpdate(canvas, 2.9f, {}, { 0, 1 });
        canvas->pings.pop_back();
        const uint32_t called[2] = { 1, 9 };
        FrameBroadcast(0x10000113, (void *)called, nullptr);
        const uint32_t none[2] = { 1, 0 };
        FrameBroadcast(0x10000113, (void *)none, nullptr);
    });
    ASSERT_EQ(canvas->pings.size(), COMPASS_PINGS_MAX);
    EXPECT_EQ(canvas->pings.back().kind, 1u);
    In([&] { CompassCanvasUpdate(canvas, 0.2f, {}, { 0, 1 }); });
    // The point pings are past three seconds; the agent's follows it.
    ASSERT_EQ(canvas->pings.size(), 1u);
    In([&] {
        GmTestAgentRemove(9);
        CompassCanvasUpdate(canvas, 0.01f, {}, { 0, 1 });
    });
    EXPECT_TRUE(canvas->pings.empty());
}

} // namespace

namespace {

// Without a focus agent the compass centres on the marker the view
// focuses; with neither it stays where it was.
TEST_F(Compass, WithoutAFocusAgentTheFocusedMarkerIsTheCentre) {
    In([] {
        CharCliMarkerRemoveAll();
        const float pos[3] = { 1000, 2000, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
    });
    Create();
    In([] { CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr); });
    EXPECT_FLOAT_EQ(C()->centre.x, 1000);
    In([] {
        CharMarker m = {};
        m.id = 5;
        m.x = 3000;
        m.y = 4000;
        m.flags = 3;
        ASSERT_TRUE(CharCliMarkerSet(m));
        GmTestSetFocusAgent(0);
        GmTestSetFocusMarker(5);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
    });
    EXPECT_FLOAT_EQ(C()->centre.x, 3000);
    EXPECT_FLOAT_EQ(C()->centre.y, 4000);
    In([] {
        GmTestSetFocusMarker(0);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
        CharCliMarkerRemoveAll();
    });
    EXPECT_FLOAT_EQ(C()->centre.x, 3000);
}

TEST_F(Compass, DropOnAMarkerSendsTheMarkersPosition) {
    In([] {
        Heroes(1);
        const float pos[3] = { 1000, 2000, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
        CharCliMarkerRemoveAll();
    });
    Create();
    In([&] {
        CharMarker m = {};
        m.id = 0x80000001u;
        m.x = 3000;
        m.y = 2000;
        m.plane = 3;
        m.flags = 3;
        ASSERT_TRUE(CharCliMarkerSet(m));
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
    });
    ASSERT_NE(C()->markers, nullptr);
    Release(Button(0));
    // The marker sits 0.18 of the disc right of the centre.
    DropAt({ 68.5f, 60.5f });
    const std::vector<CharFlagRequest> r = Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].pos.x, 3000);
    EXPECT_FLOAT_EQ(r[0].pos.y, 2000);
    EXPECT_EQ(r[0].pos.plane, 3u);
    // The server's flag close to the marker stands on it.
    In([] { CharCliSetPartyFlag({ 3050, 2000, 3, 0 }); });
    EXPECT_TRUE(C()->canvas->flags[0].onMarker);
    In([] {
        CharCliSetPartyFlag({ INF, INF, 0, 0 });
        CharCliSetPartyFlag({ 9000, 2000, 0, 0 });
    });
    EXPECT_FALSE(C()->canvas->flags[0].onMarker);
    In([] { CharCliMarkerRemoveAll(); });
}

} // namespace

namespace {

TEST_F(Compass, AClickOnTheDiscPingsAndReceivedDrawingsShow) {
    In([] {
        const float pos[3] = { 0, 0, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
    });
    Create();
    In([&] {
        FrameMsgMouse m = {};
        m.x = 50;
        m.y = 60;
        CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_MOUSE_DOWN, &m, nullptr);
        CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_MOUSE_UP, &m, nullptr);
    });
    ASSERT_EQ(C()->canvas->pings.size(), 1u);
    EXPECT_EQ(C()->canvas->pings[0].color, 0xffff0000u);
    In([] {
        const int32_t knots[] = { 1, 2, 3, 4, 5, 6 };
        UiMsgMinimapDraw msg = { 44, 3, 3, knots };
        FrameBroadcast(UI_MSG_MINIMAP_DRAW, &msg, nullptr);
        // Seventeen knots from another player are refused.
        std::vector<int32_t> many(34, 0);
        UiMsgMinimapDraw big = { 44, 4, 17, many.data() };
        FrameBroadcast(UI_MSG_MINIMAP_DRAW, &big, nullptr);
    });
    const CompassDrawing * d = CompassDrawFind(C()->canvas->draws, 44, 3);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->knots.size(), 3u);
    EXPECT_FLOAT_EQ(d->knots[2].x, 5 * 96.0f);
    EXPECT_EQ(CompassDrawFind(C()->canvas->draws, 44, 4), nullptr);
}

} // namespace

namespace {

TEST_F(Compass, QuestTargetsAndTheirEffect) {
    In([] { CharCliQuestClearActive(); });
    Create();
    auto effect = [&] {
        FrameId child = 0;
        In([&] { child = FrameGetChild(m_frame, COMPASS_CHILD_QUEST_EFFECT); });
        return child;
    };
    EXPECT_FALSE(C()->targets->hasQuest);
    In([] { CharCliQuestSetActive(12, 500, 600); });
    EXPECT_TRUE(C()->targets->hasQuest);
    EXPECT_EQ(C()->targets->questId, 12);
    EXPECT_NE(effect(), 0u);
    // Another quest's update is not the active one's.
    In([] {
        UiMsgQuest other = { 13, 1, 1, 0, 0, CHAR_QUEST_MISSION_NONE, 0 };
        FrameBroadcast(UI_MSG_QUEST_UPDATED, &other, nullptr);
    });
    EXPECT_EQ(C()->targets->questId, 12);
    // The effect ends itself after a second.
    In([] {
        FrameMsgPreDraw step = { 0.3f };
        for (int i = 0; i < 4; ++i)
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
    });
    EXPECT_EQ(effect(), 0u);
    EXPECT_TRUE(C()->targets->hasQuest);
    // A target at infinity clears it; so does the clear message.
    In([] {
        UiMsgQuest gone = { 12, INF, INF, 0, 0, CHAR_QUEST_MISSION_NONE, 0 };
        FrameBroadcast(UI_MSG_QUEST_MARKER_CHANGED, &gone, nullptr);
    });
    EXPECT_FALSE(C()->targets->hasQuest);
    In([] { CharCliQuestSetActive(14, 1, 2); });
    EXPECT_NE(effect(), 0u);
    In([] { CharCliQuestClearActive(); });
    EXPECT_FALSE(C()->targets->hasQuest);
    EXPECT_EQ(effect(), 0u);
}

} // namespace

namespace {

struct DotVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

std::vector<DotVertex> DotVertices (const CompassTargets & t) {
    GrDynamicGeometry * dots = IGrDynamicFromHandle(t.dotSet);
    std::vector<DotVertex> out;
    if (!dots)
        return out;
    out.resize(dots->GetVertexCount());
    std::vector<uint16_t> indices(dots->GetIndexCount());
    bool pre = false;
    dots->Fill((unsigned)out.size(), out.data(), dots->GetFvf(), (unsigned)indices.size(), indices.data(), nullptr, nullptr, &pre, 0);
    return out;
}

unsigned LayerModels (FrameId frame, uint32_t layer) {
    return IFrameLookup(frame)->content.m_layers[layer].Count();
}

} // namespace

// The frame's content holds the disc, the dots and the highlight on layer
// 4 and the arrows on layer 8; each agent in range is one quad of its name
// colour around its point, the first groups' colours halved.
TEST_F(Compass, TheDiscAndTheDotsAreTheFramesContent) {
    In([] {
        const float me[3] = { 100, 100, 0 }, north[3] = { 100, 2350, 0 }, away[3] = { 9000, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestAgentSet(2, north, 100);
        GmTestAgentSet(3, away, 100);
        GmTestAgentSetLook(2, 0, 0xff204080, 1, 1, 0);
        GmTestSetFocusAgent(1);
    });
    Create();
    In([] { CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr); });
    CompassTargets * g = C()->targets;
    ASSERT_NE(g, nullptr);
    In([&] {
        // The ribbons, the disc, the dots and the highlight; the two arrows.
        EXPECT_EQ(LayerModels(m_frame, 4), 4u);
        // Layer 8: the two arrows and the eight ping slots' discs and rings.
        EXPECT_EQ(LayerModels(m_frame, 8), 2u + 2 * COMPASS_PINGS_MAX);
        // Locked north-up, the player is the arrow; the test's agent view
        // lists agent 2 in each of the seven groups.
        const std::vector<DotVertex> v = DotVertices(*g);
        const std::vector<CompassDot> & dots = C()->targets->dots;
        ASSERT_EQ(dots.size(), 7u);
        ASSERT_EQ(v.size(), 4u * dots.size());
        const float s = 100 * 6.0f / 256;
        for (unsigned i = 0; i < dots.size(); ++i) {
            SCOPED_TRACE(i);
            const CompassDot & d = dots[i];
            EXPECT_EQ(d.agent, 2u);
            EXPECT_NEAR(v[4 * i].x, d.point.x - s, 1e-3);
            EXPECT_NEAR(v[4 * i].y, d.point.y + s, 1e-3);
            EXPECT_NEAR(v[4 * i + 3].x, d.point.x + s, 1e-3);
            EXPECT_NEAR(v[4 * i + 3].y, d.point.y - s, 1e-3);
            EXPECT_EQ(v[4 * i].color, (d.drawFlags & 1) ? 0xff102040u : 0xff204080u);
            EXPECT_FLOAT_EQ(v[4 * i].u, (d.drawFlags & 2) ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(v[4 * i + 3].v, 0.484375f);
        }
        // The dot sits inside the disc, halfway up from its centre.
        EXPECT_NEAR(dots[0].point.x, 50, 1e-2);
        EXPECT_NEAR(dots[0].point.y, 10 + (0.5f + COMPASS_DISC_RADIUS * 0.5f) * 100, 0.05);
    });
    // Unlocked, the player is a dot as well and the arrow hides.
    In([] {
        PrefSetFlag(92, 0);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
    });
    In([&] { EXPECT_EQ(DotVertices(*g).size(), 4u * 14); });
}

// A path another window shows is one ribbon in the lines' dynaset: 8 n - 6
// vertices for n knots, as the drawings built them.
TEST_F(Compass, APathShowsAsARibbon) {
    In([] {
        const float me[3] = { 100, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
    });
    Create();
    In([&] {
        const MathVec2 points[3] = { { 100, 100 }, { 600, 400 }, { 1100, 100 } };
        CompassPath path = { 3, points };
        FrameSendMessage(m_frame, COMPASS_MSG_SHOW_PATH, &path, nullptr);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
        GrDynamicGeometry * lines = IGrDynamicFromHandle(C()->canvas->models->lines);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->GetVertexCount(), 8u * 3 - 6);
        EXPECT_EQ(lines->GetIndexCount(), 24u * 2);
        const std::vector<CompassDrawVertex> & built = C()->canvas->draws.vertices;
        ASSERT_EQ(built.size(), lines->GetVertexCount());
        std::vector<CompassDrawVertex> v(built.size());
        std::vector<uint16_t> indices(lines->GetIndexCount());
        bool pre = false;
        lines->Fill((unsigned)v.size(), v.data(), lines->GetFvf(), (unsigned)indices.size(), indices.data(), nullptr, nullptr, &pre, 0);
        EXPECT_EQ(v[0].color, built[0].color);
        EXPECT_FLOAT_EQ(v[5].x, built[5].x);
        EXPECT_EQ(indices, C()->canvas->draws.indices);
    });
}

namespace {

const GrSubmodel & Submodel (HGrModel model) {
    return *IGrModelGetSubmodel(IGrModelFromHandle(model), 0);
}

MathVec2 Translation (HGrModel model) {
    const GrMatrix & m = *IGrModelGetWorldTransform(IGrModelFromHandle(model), 0);
    return { m.m[0][3], m.m[1][3] };
}

} // namespace

// A ping far east shows its ring on the 0.375 circle with the disc's alpha
// at three quarters after half a second; a shown flag is a model of its
// own, on the rim when outside the disc, and goes with its flag.
TEST_F(Compass, PingsAndFlagsPlaceTheirModels) {
    In([] {
        const float me[3] = { 100, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
    });
    Create();
    In([&] {
        CompassCanvasPingAt(C()->canvas, { 6100, 100 }, 0xffff0000);
        FrameMsgPreDraw step = { 0.5f };
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        const CompassGraphics & g = *C()->canvas->models;
        ASSERT_NE(g.pingRings[0], nullptr);
        ASSERT_NE(g.pingDiscs[0], nullptr);
        EXPECT_TRUE(Submodel(g.pingRings[0]).shown);
        EXPECT_TRUE(Submodel(g.pingDiscs[0]).shown);
        EXPECT_FALSE(Submodel(g.pingRings[1]).shown);
        EXPECT_EQ(Submodel(g.pingDiscs[0]).color, 0xbfff0000u);
        EXPECT_EQ(Submodel(g.pingRings[0]).color, 0xffff0000u);
        // North-up, east is right: the 0.375 circle at the disc's middle
        // height (the disc is 100 by 100 below the strip of 10).
        const MathVec2 ring = Translation(g.pingRings[0]);
        EXPECT_NEAR(ring.x, (0.5f + 0.375f) * 100, 1e-2);
        EXPECT_NEAR(ring.y, 10 + 50, 1e-2);

        // The party flag north of the disc stands on its rim.
        CompassCanvasShowFlag(C()->canvas, 0, { 100, 9100, 0, 0 }, false);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        ASSERT_NE(C()->canvas->models->flagModels[0], nullptr);
        EXPECT_EQ(C()->canvas->models->flagImage[0], 0);
        const MathVec2 flag = Translation(C()->canvas->models->flagModels[0]);
        EXPECT_NEAR(flag.x, 50, 1e-2);
        EXPECT_NEAR(flag.y, 10 + (0.5f + COMPASS_DISC_RADIUS) * 100, 1e-2);
        const float inf = std::numeric_limits<float>::infinity();
        CompassCanvasShowFlag(C()->canvas, 0, { inf, inf, 0, 0 }, false);
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        EXPECT_EQ(C()->canvas->models->flagModels[0], nullptr);
    });
}

// Shown markers draw as quads of their page: the seventeenth icon opens the
// second page, and each page's model is the frame's content on layer 9.
TEST_F(Compass, MarkerIconsFillPagesOfSixteen) {
    In([] {
        const float me[3] = { 100, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
        CharCliMarkerRemoveAll();
        for (uint32_t id = 1; id <= 17; ++id) {
            CharMarker m = {};
            m.id = id;
            m.x = 100 + 50 * (float)id;
            m.y = 100;
            m.flags = 3; // shown on unexplored ground
            m.iconFileId = 1000 + id;
            ASSERT_TRUE(CharCliMarkerSet(m));
        }
    });
    Create();
    In([&] {
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, nullptr, nullptr);
        const CompassMarkers & g = *C()->markers;
        ASSERT_EQ(g.iconPages.size(), 2u);
        GrDynamicGeometry * first = IGrDynamicFromHandle(g.iconPages[0].dynaset);
        GrDynamicGeometry * second = IGrDynamicFromHandle(g.iconPages[1].dynaset);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetVertexCount(), 4u * 16);
        EXPECT_EQ(second->GetVertexCount(), 4u);
        EXPECT_EQ(second->GetIndexCount(), 6u);
        // The page models joined the content once the pages existed.
        IFrameContentUpdate(0);
        EXPECT_EQ(LayerModels(m_frame, 9), 2u);
        CharCliMarkerRemoveAll();
    });
}

// With heroes the ring's background, four buttons and the clear button are
// content; hovering a hero's button sets its tooltip once. The dial's
// middle layer turns with the direction: north-up it matches the fixed
// layers.
TEST_F(Compass, TheRingAndTheDial) {
    In([] {
        Heroes(2);
        const float me[3] = { 100, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
    });
    Create();
    In([&] {
        ASSERT_NE(C()->ring, nullptr);
        // Layer 2 the clear button; layer 5 the four buttons and the dial.
        EXPECT_EQ(LayerModels(m_frame, 2), 1u);
        EXPECT_EQ(LayerModels(m_frame, 5), 5u);
        EXPECT_EQ(LayerModels(m_frame, 4), 5u); // the ring, ribbons, disc, dots, highlight
        FrameMsgMouse move = {};
        move.x = Button(1).x;
        move.y = Button(1).y;
        CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_MOUSE_MOVE, &move, nullptr);
        EXPECT_EQ(C()->ring->hover, 1);
        IFrameContentUpdate(0);
        EXPECT_TRUE(FrameHasTooltip(m_frame));
        EXPECT_EQ(C()->ring->tipState, 4);

        unsigned count = 0;
        const GrMatrix * m = nullptr;
        IGrModelGetTextureTransforms(IGrModelFromHandle(C()->dial->model), &count, &m);
        ASSERT_GE(count, 2u);
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(m[0].m[r][k], m[1].m[r][k]) << r << ", " << k;
    });
}

namespace {

// The mission's row chooses the minimap's pictures: its own image, or its
// place on its world's map (the outpost's while in an outpost), or none.
TEST_F(Compass, TheMissionRowChoosesTheMinimapsPictures) {
    struct Case {
        unsigned mission;
        unsigned map;
        bool own;
        bool placed;
    };
    const Case cases[] = {
        { 4, MISSION_MAP_GAME, true, true },
        { 6, MISSION_MAP_GAME, false, false },
        { 1, MISSION_MAP_GAME, false, true },
        { 1, MISSION_MAP_OUTPOST, false, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.mission);
        In([&] {
            MissionCliContext()->missionId = k.mission;
            Map(k.map);
            const MissionClientData & row = ConstMissionGetClientData(k.mission);
            const CompassMinimapSource s = CompassMinimapMissionSource({ 0, 0, 9600, 9600 });
            EXPECT_EQ(s.hasOwnImage, k.own);
            EXPECT_EQ(s.ownFile, row.minimapFile);
            EXPECT_EQ(s.world, row.world);
            const MissionWorldMapRect & r = k.map == MISSION_MAP_OUTPOST ? row.outpostRect : row.gameRect;
            EXPECT_EQ(s.worldRect[0], r.x0);
            EXPECT_EQ(s.worldRect[2], r.x1);
            EXPECT_EQ(s.worldRect[3], r.y1);
            EXPECT_EQ(s.worldRect[0] != s.worldRect[2], k.placed);
        });
    }
    In([] { MissionCliContext()->missionId = 0; });
}

} // namespace

namespace {

// The compass on the game connection: a flag placed goes to the loopback
// server, whose answer shows it on the compass and in the world; other
// players' drawings and pings come from the server.
class CompassOnline : public Compass {
protected:
    void SetUp () override {
        Compass::SetUp();
        In([] { GcStartup(); });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
    }
    void TearDown () override {
        In([] { GcShutdown(); });
        if (m_srv)
            GcSrvStop(m_srv);
        Compass::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }
    GcSrv * m_srv = nullptr;
};

TEST_F(CompassOnline, APlacedFlagComesBackFromTheServer) {
    In([] {
        Heroes(1);
        const float pos[3] = { 1000, 2000, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
        GmTestCommandFlagCalls().clear();
    });
    Create();
    Release(Button(1));
    DropAt({ 50, 60 });
    In([] { MsgConnFlush(GcGetGameConn()); });
    ASSERT_TRUE(Pump([&] { return C()->canvas->flags[1].shown; }));
    EXPECT_NEAR(C()->canvas->flags[1].x, 1000, 1);
    In([] { EXPECT_EQ(GmTestCommandFlagCalls(), std::vector<std::string>{ "set 1 1000 2000 0" }); });
    // Taken away again through the server.
    In([&] {
        FrameSendMessage(m_frame, COMPASS_MSG_REMOVE_FLAGS, nullptr, nullptr);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return !C()->canvas->flags[1].shown; }));
    In([] { EXPECT_EQ(GmTestCommandFlagCalls().back(), "clear 1"); });
}

TEST_F(CompassOnline, OtherPlayersDrawingsAndPingsComeFromTheServer) {
    In([] {
        const float pos[3] = { 0, 0, 0 };
        GmTestAgentSet(7, pos, 100);
        GmTestSetFocusAgent(7);
    });
    Create();
    // Player 3's drawing of three knots, then a ping of player 4.
    const uint32_t drawn[4 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT] = { CHAR_MSG_MINIMAP_DRAWN, 3, 5, 3, 0x00000000u, 0x00050005u, 0xfffb000au };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(drawn), drawn));
    const uint32_t pinged[] = { CHAR_MSG_MINIMAP_PINGED, (uint32_t)-10, 20, 0xff00ff00u };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(pinged), pinged));
    ASSERT_TRUE(Pump([&] { return !C()->canvas->pings.empty(); }));
    const CompassCanvas * canvas = C()->canvas;
    EXPECT_FLOAT_EQ(canvas->pings[0].x, -960);
    EXPECT_FLOAT_EQ(canvas->pings[0].y, 1920);
    EXPECT_EQ(canvas->pings[0].color, 0xff00ff00u);
    bool found = false;
    In([&] {
        for (const auto & [key, d] : canvas->draws.table)
            if (d.player == 3 && d.id == 5) {
                found = true;
                ASSERT_EQ(d.knots.size(), 3u);
                // The knots' 16-bit halves are signed.
                EXPECT_FLOAT_EQ(d.knots[2].x, 10 * 96.0f);
                EXPECT_FLOAT_EQ(d.knots[2].y, -5 * 96.0f);
            }
    });
    EXPECT_TRUE(found);
}

} // namespace
