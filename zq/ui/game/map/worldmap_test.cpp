// The world map: locations, ports, the zoom stages, the info panel and
// travel.
#include "zq/ui/game/map/worldmap.h"

#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charmission.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidistrict.h"

#include <cmath>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the first mission, counting up from 1, that passes the test, so a test asks for a kind
// of row and names no fixed id. Id 0 is never tried because 0 is the answer for "none found".
unsigned FindMission (const std::function<bool(const MissionClientData &, unsigned)> & test) {
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (test(ConstMissionGetClientData(id), id))
            return id;
    // ADD_FAILURE marks the test failed but does not stop it: the caller goes on with mission 0,
    // so checks that fail after this message are usually its consequence.
    ADD_FAILURE() << "no such mission";
    return 0;
}

// Row flags that override what a mission's kind and travel bit would give on their own: one closes
// the place whatever its bit, one opens it without a bit, one makes it answer for the next row.
// Searches leave them out when kind and bit alone should decide the result.
constexpr uint32_t SPECIAL_FLAGS = MISSION_FLAG_NEVER_OPEN | MISSION_FLAG_SEA_ROUTE | MISSION_FLAG_TRAVEL_SUCCESSOR;

// The first mission of the kind with none of the overriding flags, so that its location flags
// follow from its kind and its travel bit alone.
unsigned Plain (uint32_t kind) {
    return FindMission([&] (const MissionClientData & r, unsigned) { return r.missionType == kind && !(r.missionFlags & SPECIAL_FLAGS); });
}

// Opens exactly the given missions and locks all others, sending one bit per mission in 32-bit
// words. Mission 857, for example, is bit 25 of word 26, since 26 * 32 + 25 = 857. Each mission
// must be below MISSIONS, because the index into the words is not checked here; an empty list
// locks everything.
void TravelBits (const std::vector<unsigned> & missions) {
    std::vector<uint32_t> words((MISSIONS + 31) / 32, 0);
    for (unsigned m : missions)
        words[m / 32] |= 1u << (m % 32);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with whatever bits were set before.
    ASSERT_TRUE(CharCliSetTravelBits((unsigned)words.size(), words.data()));
}

// Opens every mission. The last word is all ones as well, so bits past the last mission may be set
// too.
void AllTravelBits () {
    std::vector<uint32_t> words((MISSIONS + 31) / 32, 0xffffffffu);
    ASSERT_TRUE(CharCliSetTravelBits((unsigned)words.size(), words.data()));
}

// What the test's listening frame heard.
struct Heard {
    // Tells which of the other two fields counts: a child notification fills notify, a district
    // travel fills words, and the guild hall and alternate travels carry nothing but their id.
    uint32_t msgId;
    // For a district travel, in this order: mission, territory, language, instance. The tests read
    // words[0] and words[3] by position, so the order here and in ListenerProc must agree.
    std::vector<uint32_t> words;
    FrameNotify notify;
};
// Kept at file level because the frame procedure is a plain function with no access to the
// fixture. Messages stand in order of arrival and add up through a whole test; SetUp empties the
// list before each one.
std::vector<Heard> s_heard;

// Frame procedure of the map's parent. It copies each travel request and child notification into
// s_heard, since the pointer it is given is only good for the call, and answers 0 so that nothing
// else acts on them. Whatever it does not record goes on to FrameDefProc, which keeps the frame
// working as an ordinary parent.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_MSG_DISTRICT_TRAVEL && msg) {
        const auto * t = static_cast<const UiMsgDistrictTravel *>(msg);
        // The territory and instance are signed in the message and stored as uint32_t, so a
        // territory of -1 would show up here as 0xFFFFFFFF.
        s_heard.push_back({ hdr.msgId, { t->mission, (uint32_t)t->territory, t->language, (uint32_t)t->instance }, {} });
        return 0;
    }
    if (hdr.msgId == UI_MSG_TRAVEL_GUILD_HALL || hdr.msgId == UI_MSG_TRAVEL_ALTERNATE) {
        s_heard.push_back({ hdr.msgId, {}, {} });
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        s_heard.push_back({ hdr.msgId, {}, *static_cast<const FrameNotify *>(msg) });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Puts a world map under a listening parent and drives it by hand. SetUp gives the globals known
// values and makes the listener; a test then sets the player flags and travel bits it needs and
// calls Open, in that order, because the map reads them while it opens. Mouse, Tick and NotifyMap
// send messages straight to the map, State reads back its view, and Travels and CloseAsked sift
// what the parent heard.
class WorldMap : public uitest::Interface {
protected:
    // The map's parent and the frame that TearDown destroys; tests need not destroy the map
    // themselves unless they open a second one.
    FrameId m_listener = 0;
    // The map made by the latest Open. Opening again overwrites it, so a test that wants a second
    // map destroys the first beforehand.
    FrameId m_map = 0;

    void SetUp () override {
        uitest::Interface::SetUp();
        s_heard.clear();
        In([&] {
            (void)CharCliSetTravelBits(0, nullptr);
            // Travel bits, player flags and the mission context are global and outlive a test, so
            // each test starts by putting them back to nothing set. There are two separate flag
            // words: the character's, set here, and the mission context's, which holds the
            // observer flag.
            CharCliSetPlayerFlags(0);
            MissionCliContext()->playerFlags = 0;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            m_listener = FrameCreate(UiGetRootFrame(), 0, 70, ListenerProc, nullptr, nullptr);
            FrameSetPos(m_listener, { 0, 0 });
            FrameSetSize(m_listener, { 600, 400 });
            // Travel requests reach the listener only by subscription. Child notifications need
            // none, as they go to the map's parent, which is this frame.
            FrameSubscribe(m_listener, UI_MSG_DISTRICT_TRAVEL);
            FrameSubscribe(m_listener, UI_MSG_TRAVEL_GUILD_HALL);
        });
    }
    void TearDown () override {
        In([&] {
            // The frames go first, while the state they were opened with still stands; the globals
            // are reset after that, and the base class takes the interface down last because In
            // still needs it.
            FrameDestroy(m_listener);
            (void)CharCliSetTravelBits(0, nullptr);
            CharCliSetPlayerFlags(0);
            // Undoes the agent that the port and panel tests put under control; SetUp does not
            // reset it.
            CharCliAgentSetControlled(0);
            MissionCliContext()->playerFlags = 0;
        });
        uitest::Interface::TearDown();
    }
    // Creates the map for a world at the given size, filling its parent exactly. The size matters
    // to the mouse tests: normalised positions are scaled by half of it.
    void Open (unsigned world, float w = 600, float h = 400) {
        In([&] {
            FrameSetSize(m_listener, { w, h });
            // The create parameter is the world number itself carried in the pointer, not the
            // address of anything. The child id CONTROL_WORLD_MAP is what CloseAsked later looks
            // for in the notification.
            m_map = FrameCreate(m_listener, 0xa0, CONTROL_WORLD_MAP, WorldMapProc, reinterpret_cast<void *>((uintptr_t)world), nullptr);
            ASSERT_TRUE(m_map);
            FrameSetPos(m_map, { 0, 0 });
            FrameSetSize(m_map, { w, h });
            // Sizes take effect in the layout pass; without it the map would have no view
            // rectangle yet when a test reads its state.
            IFrameLayoutPass();
        });
    }
    // Starts from zeros, so if the map does not answer, the expectation fails here and the caller
    // sees a state of zeros instead of stray memory.
    WorldMapState State () {
        WorldMapState s = {};
        In([&] { EXPECT_TRUE(WorldMapGetState(m_map, &s)); });
        return s;
    }
    // Moves the zoom animation on by exactly this many seconds, for the map alone. Timers do not
    // advance with it: the wait after a click and the delayed close run on IFrameTimersUpdate
    // instead.
    void Tick (float seconds) {
        In([&] {
            FrameMsgTick tick = { seconds, seconds };
            CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_TICK, &tick, nullptr);
        });
    }
    // Sends one mouse event to the map. The position is measured from the middle of the frame,
    // with 1 at its edge: 0.4 in a map 300 wide is 0.4 * 150 = 60 units. The button is the one
    // that changed (0 left, 1 right), while held is the mask of buttons down after the event (1
    // left, 4 right).
    void Mouse (uint32_t msgId, MathVec2 normalised, uint32_t button, uint32_t held, uint32_t doubleClick = 0) {
        In([&] {
            FrameMsgMouse m = {};
            m.button = button;
            m.x = normalised.x;
            m.y = normalised.y;
            m.buttonState = held;
            m.doubleClick = doubleClick;
            CMsg::Lookup(m_map)->msg.Send(msgId, &m, nullptr);
        });
    }
    // Makes the map believe a child raised the code. The child need not exist, so a test can
    // double-click the tag of a mission that this map does not show.
    void NotifyMap (int32_t childId, uint32_t code, FrameId from = 0) {
        In([&] {
            FrameNotify n = { from, childId, code, 0, nullptr };
            CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        });
    }
    // What was heard apart from child notifications, oldest first. It is a copy, so call it again
    // after each action to see new requests.
    std::vector<Heard> Travels () {
        std::vector<Heard> out;
        for (const Heard & h : s_heard)
            if (h.msgId != FRAME_MSG_CHILD_NOTIFY)
                out.push_back(h);
        return out;
    }
    // Whether the map has asked its parent to close, which it does with notification 6 under its
    // own child id. The list is not emptied during a test, so once this is true it stays true.
    bool CloseAsked () {
        for (const Heard & h : s_heard)
            if (h.msgId == FRAME_MSG_CHILD_NOTIFY && h.notify.childId == CONTROL_WORLD_MAP && h.notify.notifyId == 6)
                return true;
        return false;
    }
};

TEST_F(WorldMap, LocationFlagsByKindRowFlagsAndTravelBits) {
    // The row itself is not of the hidden kind, so the answer 0 expected for it can come only from
    // the row after it.
    const unsigned successorOfHidden = FindMission([] (const MissionClientData & r, unsigned id) {
        return (r.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) && r.missionType != MISSION_KIND_HIDDEN && ConstMissionGetClientData(id + 1).missionType == MISSION_KIND_HIDDEN;
    });
    // The row alone would give just the name and the next row alone gives all three flags, so the
    // expected ALL shows that the successor's kind decides.
    const unsigned successorOfPlain = FindMission([] (const MissionClientData & r, unsigned id) {
        const MissionClientData & next = ConstMissionGetClientData(id + 1);
        return (r.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) && r.missionType == MISSION_KIND_NAME_ONLY && next.missionType == 3 && !(next.missionFlags & SPECIAL_FLAGS);
    });
    // Kind 3 gives every flag once its bit is set, and the case sets all bits, so the 0 it expects
    // is the work of the never-open flag. Rows that are sea routes too are left out, since that
    // flag pulls the other way.
    const unsigned neverOpen = FindMission([] (const MissionClientData & r, unsigned) { return (r.missionFlags & MISSION_FLAG_NEVER_OPEN) && r.missionType == 3 && !(r.missionFlags & MISSION_FLAG_SEA_ROUTE); });
    // Leaves out the kinds that trim the flags, so that ALL without any travel bit can be put down
    // to the sea route flag.
    const unsigned seaRoute = FindMission([] (const MissionClientData & r, unsigned) { return (r.missionFlags & MISSION_FLAG_SEA_ROUTE) && !(r.missionFlags & (MISSION_FLAG_NEVER_OPEN | MISSION_FLAG_TRAVEL_SUCCESSOR)) && r.missionType != MISSION_KIND_HIDDEN && r.missionType != MISSION_KIND_NAME_ONLY && r.missionType != MISSION_KIND_ICON_ONLY && r.missionType != MISSION_KIND_ICON_ONLY_2; });
    struct Case {
        const char * what;
        unsigned mission;
        bool bits;
        uint32_t flags;
    };
    const uint32_t ALL = MAP_LOCATION_TRAVEL | MAP_LOCATION_ICON | MAP_LOCATION_NAME;
    const Case cases[] = {
        { "open outpost", Plain(3), true, ALL },
        { "locked outpost", Plain(3), false, 0 },
        { "name only", Plain(MISSION_KIND_NAME_ONLY), true, MAP_LOCATION_NAME },
        { "hidden kind", Plain(MISSION_KIND_HIDDEN), true, 0 },
        { "icon only", Plain(MISSION_KIND_ICON_ONLY), true, MAP_LOCATION_ICON },
        { "icon only 2", Plain(MISSION_KIND_ICON_ONLY_2), true, MAP_LOCATION_ICON },
        { "never open", neverOpen, true, 0 },
        { "sea route without its bit", seaRoute, false, ALL },
        { "successor of a hidden kind", successorOfHidden, true, 0 },
        { "successor of an outpost", successorOfPlain, true, ALL },
        { "no mission", MISSIONS, true, 0 },
    };
    In([&] {
        for (const Case & c : cases) {
            // Bits are set afresh for every case because each call replaces the set left by the
            // case before.
            if (c.bits)
                AllTravelBits();
            else
                TravelBits({});
            EXPECT_EQ(MapGetLocationFlags(c.mission), c.flags) << c.what << " " << c.mission;
        }
    });
}

// A place whose travel goes on to its successor is shown while the
// successor is open, with the plain placeholder square unless it has a
// picture of its own: no made-up row sends its travel on to a sea route,
// which needs no travel bit and is never travelled to, so that no such
// square shows on a map whose places are all closed.
TEST_F(WorldMap, NoPlaceTravelsOnToASeaRoute) {
    In([] {
        // With every bit clear, a successor that is a sea route would be the one way left for such
        // a place to get an icon or a name.
        TravelBits({});
        for (unsigned id = 0; id < MISSIONS; ++id) {
            const MissionClientData & r = ConstMissionGetClientData(id);
            if (!(r.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR))
                continue;
            // The first check is on the rows and the second on what the map makes of them: if a
            // row is ever pointed at a sea route, both report its id.
            EXPECT_FALSE(ConstMissionGetClientData(MapTravelMission(id)).missionFlags & MISSION_FLAG_SEA_ROUTE) << id;
            EXPECT_FALSE(MapGetLocationFlags(id) & (MAP_LOCATION_ICON | MAP_LOCATION_NAME)) << id;
        }
    });
}

TEST_F(WorldMap, TravelBitsPastTheBoundAreRefused) {
    In([] {
        // One word more than the bound and every bit set, so that a set taken only in part would
        // show as mission 6 being open.
        std::vector<uint32_t> words(CHAR_TRAVEL_WORDS_MAX + 1, 0xffffffffu);
        TravelBits({ 5 });
        EXPECT_FALSE(CharCliSetTravelBits((unsigned)words.size(), words.data()));
        // The bits before stay.
        EXPECT_TRUE(CharCliTravelBitSet(5));
        EXPECT_FALSE(CharCliTravelBitSet(6));
        // A mission far beyond the stored words must answer false, not read past their end.
        EXPECT_FALSE(CharCliTravelBitSet(100000));
    });
}

TEST_F(WorldMap, PortListsFollowChaptersFlag11AndMission857) {
    // The expected lists follow from these rules: open ports of chapters 5 down to 1 come first,
    // then chapter 0's port if there was any before it or flag 11 is set, then mission 857 if it
    // is open and a port of its own world is already listed. With port1 and 857 open that gives
    // port1, port0, 857.
    const unsigned port0 = ConstMissionGetChapterData(0).portMission, port1 = ConstMissionGetChapterData(1).portMission, port3 = ConstMissionGetChapterData(3).portMission;
    // TravelBits indexes its words by mission, so a chapter without a real port must stop the test
    // before its number is used.
    ASSERT_LT(port3, MISSIONS);
    // The cases about 857 need port1 in its world and port3 and port0 outside it. If port0 shared
    // that world, 857 would join the list even in the case that expects it to be left out.
    ASSERT_EQ(ConstMissionGetClientData(port1).world, ConstMissionGetClientData(857).world);
    ASSERT_NE(ConstMissionGetClientData(port3).world, ConstMissionGetClientData(857).world);
    ASSERT_NE(ConstMissionGetClientData(port0).world, ConstMissionGetClientData(857).world);
    struct Case {
        const char * what;
        std::vector<unsigned> bits;
        bool flag11;
        bool observer;
        unsigned world;
        std::vector<uint32_t> ports;
    };
    const Case cases[] = {
        { "no bits", {}, false, false, 0, {} },
        { "chapter 0's port alone gives none", { port0 }, false, false, 0, {} },
        { "a chapter's port brings chapter 0's", { port3 }, false, false, 0, { port3, port0 } },
        { "chapters from 5 down", { port1, port3 }, false, false, 0, { port3, port1, port0 } },
        { "857 joins its world's port", { port1, 857 }, false, false, 0, { port1, port0, 857 } },
        { "857 without a port of its world", { port3, 857 }, false, false, 0, { port3, port0 } },
        { "flag 11: chapter 0's port", {}, true, false, 0, { port0 } },
        { "flag 11 in world 3: none", {}, true, false, 3, {} },
        { "observing: none", { port3 }, false, true, 0, {} },
        { "no such world", { port3 }, false, false, 9, {} },
    };
    In([&] {
        CharCliAgentSetControlled(1);
        for (const Case & c : cases) {
            TravelBits(c.bits);
            // Flag 11 is bit 11 of the character's own flags, while observing is a flag of the
            // mission context; both are written in every case so that neither carries over.
            CharCliSetPlayerFlags(c.flag11 ? 1u << 11 : 0);
            MissionCliContext()->playerFlags = c.observer ? PLAYER_FLAG_OBSERVER : 0;
            // The stray value shows whether the list is emptied first: the cases that expect no
            // ports would otherwise still find 12345 in it.
            std::vector<uint32_t> ports = { 12345 };
            MapGetPortList(c.world, &ports);
            EXPECT_EQ(ports, c.ports) << c.what;
        }
    });
}

TEST_F(WorldMap, ThePanelOpensTowardsTheMiddle) {
    struct Case {
        MathVec2 p, expect;
    };
    // Before the middle of the frame the panel opens 28 units beyond the point; from the middle on
    // it ends 28 units short of it. For x = 10 that is 10 + 28 = 38, for x = 300, exactly the
    // middle, 300 - 28 - 100 = 172. Each axis is decided on its own.
    const MathVec2 panel = { 100, 50 }, frame = { 600, 400 };
    const Case cases[] = {
        { { 10, 10 }, { 38, 38 } },
        { { 300, 10 }, { 172, 38 } },
        { { 10, 200 }, { 38, 122 } },
        { { 599, 399 }, { 471, 321 } },
    };
    for (const Case & c : cases) {
        const MathVec2 at = WorldMapPanelPos(c.p, panel, frame);
        // Exact comparison is fine here, as these whole numbers and their sums are represented
        // exactly in a float.
        EXPECT_EQ(at.x, c.expect.x);
        EXPECT_EQ(at.y, c.expect.y);
    }
    // A panel taller or wider than the room on the middle's side stays
    // inside the frame; one larger than the frame sits at its corner.
    const Case big[] = {
        { { 300, 250 }, { 0, 0 } },
        { { 590, 10 }, { 162, 38 } },
        { { 10, 150 }, { 38, 70 } },
    };
    // A 400 by 330 panel forces the clamp. At (300, 250) the rule gives 300 - 28 - 400 = -128 and
    // 250 - 28 - 330 = -108, both raised to 0. At (10, 150) y would be 178 and the panel would end
    // at 508, so it is pulled back to 400 - 330 = 70.
    for (const Case & c : big) {
        const MathVec2 at = WorldMapPanelPos(c.p, { 400, 330 }, frame);
        EXPECT_EQ(at.x, c.expect.x) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(at.y, c.expect.y) << c.p.x << ", " << c.p.y;
    }
    // Larger than the frame on both axes, so no position fits; the top left corner wins, which
    // keeps the panel's beginning in view.
    const MathVec2 huge = WorldMapPanelPos({ 500, 300 }, { 700, 500 }, frame);
    EXPECT_EQ(huge.x, 0);
    EXPECT_EQ(huge.y, 0);
}

TEST(WorldMapArrow, TurnsWithTheViewAndKeepsItsLastWithoutOne) {
    const float nan = std::nanf("");
    struct Case {
        MathVec2 view, last, want;
    };
    // (3, 4) has length 5 and gives (0.6, 0.8). The zero vector and the one with a NaN have no
    // usable length and must leave the last direction alone. For 1e30 the squares overflow a
    // float, so a plain sum of squares would give an infinite length and a zero arrow; the
    // expected result is still the unit diagonal.
    const Case cases[] = {
        { { 3, 4 }, { 0, 1 }, { 0.6f, 0.8f } },
        { { 0, -2 }, { 1, 0 }, { 0, -1 } },
        { { 0, 0 }, { 0.6f, 0.8f }, { 0.6f, 0.8f } },
        { { nan, 1 }, { 1, 0 }, { 1, 0 } },
        { { 1e30f, 1e30f }, { 1, 0 }, { 0.70710677f, 0.70710677f } },
    };
    for (const Case & c : cases) {
        const MathVec2 got = WorldMapArrowDirection(c.view, c.last);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f) << c.view.x << " " << c.view.y;
        EXPECT_NEAR(got.y, c.want.y, 1e-5f) << c.view.x << " " << c.view.y;
    }
}

TEST_F(WorldMap, TheZoomAmountStaysInsideZeroToOne) {
    // The curve is 3t² - 2t³, which gives 0.75 - 0.25 = 0.5 halfway. The clamp is essential:
    // unclamped, 1.5 would give 6.75 - 6.75 = 0 and -0.5 would give 1, throwing the map to the
    // opposite stage. NaN counts as finished and gives 1.
    const float cases[][2] = { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 }, { 1.5f, 1 }, { -0.5f, 0 }, { NAN, 1 } };
    for (const auto & c : cases)
        EXPECT_FLOAT_EQ(WorldMapZoomAmount(c[0]), c[1]) << c[0];
}

TEST_F(WorldMap, ABigWorldZoomsOutOnAShortClickAndInOnTheNext) {
    // An observer has no position on the map to show in detail, which is why a big world opens at
    // its overview here.
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    Open(0);
    WorldMapState s = State();
    ASSERT_TRUE(s.bigWorld);
    In([&] {
        const FrameId title = FrameGetChild(m_map, WORLD_MAP_CHILD_TITLE);
        EXPECT_EQ(FrameGetTextStyle(title), 8u);
        EXPECT_TRUE(FrameHasClass(title, UiCtlTipProc));
    });
    // No position known: the overview.
    EXPECT_EQ(s.state, WORLD_MAP_STATE_OVERVIEW);
    // The amount runs from 0 at the overview to 1 at the detail stage, in both directions of the
    // zoom.
    EXPECT_EQ(s.amount, 0);
    // In the overview the press alone starts the zoom in; the release that follows must not count
    // as a click that zooms out again.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 }, 0, 1);
    EXPECT_EQ(State().state, WORLD_MAP_STATE_ZOOM_IN);
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0, 0);
    // One long frame ends the animation at its end, not past it.
    Tick(1.0f);
    s = State();
    EXPECT_EQ(s.state, WORLD_MAP_STATE_DETAIL);
    EXPECT_EQ(s.amount, 1);
    EXPECT_EQ(s.animTime, 1);
    // At the detail stage one map unit covers one frame unit, so the view is as wide as the
    // 600-unit frame.
    EXPECT_FLOAT_EQ(s.viewRect.x1 - s.viewRect.x0, 600);
    // A short left click zooms out after 0.2 s.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 }, 0, 1);
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0, 0);
    // In detail nothing happens until the click's timer runs out, so this advances the timers and
    // not the tick; 0.25 is just past the 0.2 seconds.
    In([] { IFrameTimersUpdate(0.25f); });
    EXPECT_EQ(State().state, WORLD_MAP_STATE_ZOOM_OUT);
    // Five ticks make 0.5 seconds, a little over the 0.4 the zoom takes, this time reaching the
    // end in steps instead of one jump.
    for (int i = 0; i < 5; ++i)
        Tick(0.1f);
    s = State();
    EXPECT_EQ(s.state, WORLD_MAP_STATE_OVERVIEW);
    EXPECT_EQ(s.amount, 0);
    // The overview fits the world: its height is the world's.
    EXPECT_FLOAT_EQ(s.viewRect.y1 - s.viewRect.y0, (float)(s.worldRect[3] - s.worldRect[1]));
}

TEST_F(WorldMap, ASmallWorldOnlyDragsAndADragFollowsTheMouse) {
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    // At 300 wide, half the width is 150, which the mouse positions below are scaled by.
    Open(1, 300, 200);
    WorldMapState s = State();
    ASSERT_FALSE(s.bigWorld);
    EXPECT_EQ(s.state, WORLD_MAP_STATE_DETAIL);
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 }, 0, 1);
    // Long enough for a click's zoom timer to have fired, if the map had set one for a world with
    // no overview.
    In([] { IFrameTimersUpdate(0.25f); });
    EXPECT_EQ(State().state, WORLD_MAP_STATE_DETAIL);
    const MathVec2 before = State().centre;
    // 60 frame units right (0.4 of the half width) is a drag.
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0, 0 }, 0, 1);
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0.4f, 0 }, 0, 1);
    s = State();
    EXPECT_EQ(s.state, WORLD_MAP_STATE_DRAGGING);
    // A second step of 60 units. With the one before it the mouse has gone 0.8 * 150 = 120 units
    // to the right, and the centre moves as far to the left, since the map follows the mouse.
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0.8f, 0 }, 0, 1);
    // The move that starts the drag moves the map too.
    EXPECT_FLOAT_EQ(State().centre.x, before.x - 120);
    // Released with the right button still held: still dragging.
    Mouse(FRAME_MSG_MOUSE_UP, { 0.8f, 0 }, 0, 4);
    EXPECT_EQ(State().state, WORLD_MAP_STATE_DRAGGING);
    // The drag ends when no button is held any more. It is the mask that decides, not which button
    // was let go: releasing the left one with mask 4 kept it going.
    Mouse(FRAME_MSG_MOUSE_UP, { 0.8f, 0 }, 1, 0);
    EXPECT_EQ(State().state, WORLD_MAP_STATE_DETAIL);
    // A zero size changes nothing.
    In([&] {
        FrameMsgLayout layout = {};
        CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_LAYOUT, &layout, nullptr);
    });
    // The layout message above carried a size of 0 by 0; taking it over would leave an empty view,
    // so the former width of 300 has to stand.
    EXPECT_FLOAT_EQ(State().viewRect.x1 - State().viewRect.x0, 300);
}

TEST_F(WorldMap, TagsForOpenLocationsOfTheWorldOnly) {
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    // Must come before the search for an open location below, which asks MapGetLocationFlags and
    // would find nothing among locked places.
    In([] { AllTravelBits(); });
    Open(1);
    // A tag's child id is the first tag id plus the mission, so a tag can be looked up without
    // knowing where it was placed.
    const auto tagged = [&] (unsigned m) {
        bool has = false;
        In([&] { has = FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)m) != 0; });
        return has;
    };
    // An open location near the middle of world 1, in the view.
    const unsigned open = FindMission([] (const MissionClientData & r, unsigned id) {
        const MathVec2 p = WorldMapLocationPoint(id);
        return r.world == 1 && !(r.missionFlags & SPECIAL_FLAGS) && MapGetLocationFlags(id) && std::fabs(p.x - 911) < 400 && std::fabs(p.y - 815) < 250;
    });
    // Each of the three that must have no tag fails for one reason only: this one has the right
    // world but a hidden kind, the next is an open outpost of another world, and the last is a
    // guild hall of this world.
    const unsigned hidden = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 1 && r.missionType == MISSION_KIND_HIDDEN && !(r.missionFlags & SPECIAL_FLAGS); });
    const unsigned other = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 2 && r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS); });
    const unsigned hall = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 1 && r.missionType == MISSION_KIND_GUILD_HALL && !(r.missionFlags & SPECIAL_FLAGS); });
    EXPECT_TRUE(tagged(open));
    EXPECT_FALSE(tagged(hidden));
    EXPECT_FALSE(tagged(other));
    // Not the player's guild hall.
    EXPECT_FALSE(tagged(hall));
    uint32_t mission = 0;
    In([&] { FrameSendMessage(FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)open), MAP_TAG_MSG_MISSION, &mission, nullptr); });
    EXPECT_EQ(mission, open);
    // Locked again: the tags go with the next rebuild.
    In([&] {
        TravelBits({});
        // The map rebuilds its tags on this broadcast, so it has to come after the bits are
        // cleared; sent earlier, the rebuild would still find the place open.
        FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, nullptr);
    });
    EXPECT_FALSE(tagged(open));
}

TEST_F(WorldMap, TravelRecordsAndTheCloseHalfASecondLater) {
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 1 && r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS); });
    // Only the row after this one is required to be an outpost without special flags, as that is
    // where the travel must end up.
    const unsigned withSuccessor = FindMission([] (const MissionClientData & r, unsigned id) {
        const MissionClientData & next = ConstMissionGetClientData(id + 1);
        return (r.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) && next.missionType == 3 && !(next.missionFlags & SPECIAL_FLAGS);
    });
    // Taken from whichever world has one first. The notification is sent by id alone, so the hall
    // needs no tag on this map.
    const unsigned hall = FindMission([] (const MissionClientData & r, unsigned) { return r.missionType == MISSION_KIND_GUILD_HALL && !(r.missionFlags & SPECIAL_FLAGS); });
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    In([] { AllTravelBits(); });
    Open(1);
    // A double click on a tag travels to its mission, no district.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 7);
    // ASSERT and not EXPECT, because the lines after it index the first request and must not run
    // on an empty list.
    ASSERT_EQ(Travels().size(), 1u);
    EXPECT_EQ(Travels()[0].msgId, UI_MSG_DISTRICT_TRAVEL);
    EXPECT_EQ(Travels()[0].words[0], plain);
    EXPECT_EQ(Travels()[0].words[3], 0u);
    EXPECT_FALSE(CloseAsked());
    // Together the two steps make 0.6 seconds around the half-second delay: after 0.3 no close may
    // have been asked for, after the next 0.3 it must have been.
    In([] { IFrameTimersUpdate(0.3f); });
    EXPECT_FALSE(CloseAsked());
    In([] { IFrameTimersUpdate(0.3f); });
    EXPECT_TRUE(CloseAsked());
    // The successor goes in the record.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)withSuccessor, 7);
    ASSERT_EQ(Travels().size(), 2u);
    // A row with the successor flag travels to the mission right after it, so the request carries
    // id + 1 and not the id of the tag that was clicked.
    EXPECT_EQ(Travels()[1].words[0], withSuccessor + 1);
    // A guild hall: the alliance list instead.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)hall, 7);
    ASSERT_EQ(Travels().size(), 3u);
    EXPECT_EQ(Travels()[2].msgId, UI_MSG_TRAVEL_GUILD_HALL);
    // Locked: nothing.
    In([] { TravelBits({}); });
    // The double click is still delivered, but the map checks the travel bits again at that
    // moment, so the count stays at three.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 7);
    EXPECT_EQ(Travels().size(), 3u);
}

TEST_F(WorldMap, AClickOpensThePanelWhoseButtonTravels) {
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 1 && r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS) && r.nameTextId; });
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    In([] { AllTravelBits(); });
    Open(1);
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 6);
    FrameId panel = 0;
    In([&] { panel = FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL); });
    ASSERT_TRUE(panel);
    In([&] {
        MapTravelDestination d = {};
        // The panel decides the destination and the map asks it for it; district 0 means no
        // particular one was chosen.
        FrameSendMessage(panel, MAP_PANEL_MSG_DESTINATION, &d, nullptr);
        EXPECT_EQ(d.missionId, plain);
        EXPECT_EQ(d.district, 0);
    });
    // A single click only opens the panel. The request goes out when the panel raises 6, and that
    // closes the panel as well.
    EXPECT_TRUE(Travels().empty());
    NotifyMap(WORLD_MAP_CHILD_PANEL, 6, panel);
    ASSERT_EQ(Travels().size(), 1u);
    EXPECT_EQ(Travels()[0].words[0], plain);
    In([&] { EXPECT_FALSE(FrameIsValid(panel)); });
    // A right press (a drag) closes a panel.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 6);
    // Button 1 with mask 4 is the right button going down.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 }, 1, 4);
    In([&] { EXPECT_EQ(FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL), 0u); });
}

// The panel's texts arrive after it opens (a travel label wider than the
// button it had without it): its buttons and its place are those of a
// panel whose texts were there first, whole inside the map, the buttons
// whole inside the panel.
TEST_F(WorldMap, ThePanelsLayoutDoesNotDependOnWhenItsTextsArrive) {
    CFileTestDir dir{ L"zq-worldmap" };
    // Only the two button labels get texts. The travel label is made long on purpose, so that the
    // button has to grow once it arrives.
    In([&] { uitest::UseTexts(dir.Path(L"panel.dat"), { { MAP_PANEL_TEXT_CANCEL, L"Cancel" }, { MAP_PANEL_TEXT_TRAVEL, L"Travel to the chosen district" } }); });
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 1 && r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS); });
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; });
    In([] { AllTravelBits(); });
    Open(1);
    // Each child's place and size, and the panel's own; the panel inside
    // the map.
    const auto places = [&] {
        // Twelve numbers, four each for the panel, the travel button and the cancel button: x, y,
        // width, height. So out[2] is the panel's width, out[4] and out[6] are the travel button's
        // x and width, and out[8] is the cancel button's x.
        std::vector<float> out;
        In([&] {
            IFrameLayoutPass();
            const FrameId panel = FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL);
            ASSERT_TRUE(panel);
            // The -1 stands for the panel itself and must stay first, because the indices used
            // below depend on this order.
            for (const int32_t child : { -1, MAP_PANEL_CHILD_TRAVEL, MAP_PANEL_CHILD_CANCEL }) {
                MathVec2 pos = {}, size = {};
                FrameGetRects(child < 0 ? panel : FrameGetChild(panel, child), &pos, &size, nullptr, nullptr);
                out.insert(out.end(), { pos.x, pos.y, size.x, size.y });
            }
            EXPECT_GE(out[0], 0.0f);
            EXPECT_GE(out[1], 0.0f);
            EXPECT_LE(out[0] + out[2], 600.0f);
            EXPECT_LE(out[1] + out[3], 400.0f);
            // Both buttons inside it, side by side.
            for (const size_t button : { 4u, 8u }) {
                EXPECT_GE(out[button], 0.0f) << button;
                // The buttons' positions are relative to the panel, so their right edges are
                // compared with its width alone and not with its place on the map.
                EXPECT_LE(out[button] + out[button + 2], out[2]) << button;
            }
            EXPECT_LE(out[4] + out[6], out[8]);
        });
        return out;
    };
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 6);
    // Lets the texts arrive while the panel is already open; the tick after it gives the map its
    // turn to place the resized panel.
    Settle();
    Tick(0.016f);
    const std::vector<float> late = places();
    // The travel button holds its whole label on one line.
    In([&] {
        const FrameId travel = FrameGetChild(FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL), MAP_PANEL_CHILD_TRAVEL);
        MathVec2 label = {};
        // Measured with far more room than needed, so the result is the label's width on a single
        // line.
        FrameMeasure(&label, travel, { 1000, 1000 });
        EXPECT_GE(late[6], label.x);
    });
    // Clicking the tag again opens a new panel, this time with the texts already loaded. It must
    // come out exactly like the first one did after its late texts.
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)plain, 6);
    Tick(0.016f);
    EXPECT_EQ(places(), late);
}

TEST_F(WorldMap, APortListsPortsOfOtherWorldsAndTheirChoiceIsTheDestination) {
    const unsigned port0 = ConstMissionGetChapterData(0).portMission, port1 = ConstMissionGetChapterData(1).portMission, port3 = ConstMissionGetChapterData(3).portMission;
    // The test needs a port that lies across the sea from port1, otherwise the list would have
    // nothing else to offer than chapter 0's port.
    ASSERT_NE(ConstMissionGetClientData(port3).world, ConstMissionGetClientData(port1).world);
    const unsigned hall = FindMission([] (const MissionClientData & r, unsigned) { return r.missionType == MISSION_KIND_GUILD_HALL && !(r.missionFlags & SPECIAL_FLAGS); });
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned id) { return r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS) && !MapIsPort(id); });
    struct Case {
        const char * what;
        unsigned location;
        std::vector<unsigned> bits;
        bool ports, district;
    };
    const Case cases[] = {
        { "a port with ports across the sea", port1, { port1, port3 }, true, true },
        // Without a port to go to, the panel travels to the port itself.
        { "a port that reaches no other world", port1, {}, false, true },
        { "no port", plain, { port1, port3 }, false, true },
        { "a guild hall", hall, {}, false, false },
    };
    for (const Case & c : cases) {
        FrameId panel = 0;
        In([&] {
            CharCliAgentSetControlled(1);
            TravelBits(c.bits);
            // Lives on the stack and is handed over only for the create call; the cast is there
            // because create parameters are passed as plain void pointers.
            const MapInfoPanelCreate create = { c.location, 10, 10 };
            panel = FrameCreate(UiGetRootFrame(), 0, 71, GmMapInfoProc, const_cast<MapInfoPanelCreate *>(&create), nullptr);
            ASSERT_TRUE(panel);
            const FrameId view = FrameGetChild(panel, MAP_PANEL_CHILD_PORTS);
            EXPECT_EQ(view != 0, c.ports) << c.what;
            EXPECT_EQ(FrameGetChild(panel, MAP_PANEL_CHILD_DISTRICT) != 0, c.district) << c.what;
            MapTravelDestination d = {};
            FrameSendMessage(panel, MAP_PANEL_MSG_DESTINATION, &d, nullptr);
            if (!c.ports) {
                EXPECT_EQ(d.missionId, c.location) << c.what;
            } else {
                // Only other worlds' ports are listed, the first chosen.
                const FrameId list = CtlViewGetPage(view);
                std::vector<uint32_t> listed;
                for (FrameId item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item; item = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item))
                    listed.push_back((uint32_t)FrameGetChildId(item));
                // The port list as a whole would be port3, port1, port0. The panel stands at
                // port1, so the ports of that world are dropped, and the first one left is
                // selected from the start.
                EXPECT_EQ(listed, (std::vector<uint32_t>{ port3, port0 })) << c.what;
                EXPECT_EQ(d.missionId, port3);
                // The panel reads the selection when it is asked, so a change in the list alone
                // must change the destination.
                CtlFrameListSetSelection(list, (int32_t)port0);
                FrameSendMessage(panel, MAP_PANEL_MSG_DESTINATION, &d, nullptr);
                EXPECT_EQ(d.missionId, port0);
                EXPECT_EQ(d.district, 0);
            }
            // Pressing cancel makes the panel destroy itself. That also ends the case: the next
            // panel is created with the same child id 71.
            FrameNotifyParent(FrameGetChild(panel, MAP_PANEL_CHILD_CANCEL), 6, 0, nullptr);
            EXPECT_FALSE(FrameIsValid(panel)) << c.what;
        });
    }
}

// The panel's children by id, name and style, the form it takes and, while
// no form places them, a layout that keeps each one inside the panel and
// the picture inside its border, the ports inside their gap.
TEST_F(WorldMap, ThePanelsChildrenAndFormFollowTheLocation) {
    const unsigned port1 = ConstMissionGetChapterData(1).portMission, port3 = ConstMissionGetChapterData(3).portMission;
    const unsigned hall = FindMission([] (const MissionClientData & r, unsigned) { return r.missionType == MISSION_KIND_GUILD_HALL && !(r.missionFlags & SPECIAL_FLAGS); });
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned id) { return r.missionType == 3 && !(r.missionFlags & SPECIAL_FLAGS) && !MapIsPort(id) && r.nameTextId; });
    struct Child {
        int32_t id;
        const wchar_t * name;
        uint32_t style;
    };
    // Present at every location. The style column names bits that must be set, not the whole
    // style, so a 0 asks for nothing.
    const Child always[] = {
        { MAP_PANEL_CHILD_BORDER_THUMB, L"BorderThumb", 0 },
        { MAP_PANEL_CHILD_CANCEL, L"BtnCancel", 0x222000 },
        { MAP_PANEL_CHILD_TRAVEL, L"BtnTravel", 0x224000 },
        { MAP_PANEL_CHILD_THUMB, L"ImgThumb", 0x1000 },
        { MAP_PANEL_CHILD_TABARD, L"TabardAlliance", 0 },
        { MAP_PANEL_CHILD_DESCRIPTION, L"TxtDesc", 0x20000 },
        { MAP_PANEL_CHILD_TITLE, L"TxtTitle", 0xA4000 },
    };
    const Child district = { MAP_PANEL_CHILD_DISTRICT, L"District", 0x1000 };
    const Child portChildren[] = {
        { MAP_PANEL_CHILD_PORTS_GAP, L"GapPorts", 0x4000 },
        { MAP_PANEL_CHILD_PORTS, L"ListPorts", 0x20000 },
        { MAP_PANEL_CHILD_PORTS_TITLE, L"TxtPorts", 0x80000 },
    };
    struct Case {
        const char * what;
        unsigned location;
        std::vector<unsigned> bits;
        bool ports, district;
        const wchar_t * form;
    };
    const Case cases[] = {
        { "a place", plain, { port1, port3 }, false, true, L"GmMapInfo" },
        { "a port with ports across the sea", port1, { port1, port3 }, true, true, L"GmMapInfo-UsingPortList" },
        { "a port that reaches no other world", port1, {}, false, true, L"GmMapInfo" },
        { "a guild hall", hall, { port1, port3 }, false, false, L"GmMapInfo-GuildHall" },
    };
    In([&] {
        // Forms that place only the title: the panel lays the rest out.
        const FrameFormControl title = { (uint32_t)MAP_PANEL_CHILD_TITLE, 8, 8, 200, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 };
        // A throwaway frame to register the forms through. They stay registered after it is
        // destroyed, which is why the test resets them at its end.
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        for (const Case & c : cases)
            FrameRegisterForm(scratch, c.form, { 300, 400 }, 1, &title);
        FrameDestroy(scratch);
    });
    for (const Case & c : cases) {
        In([&] {
            CharCliAgentSetControlled(1);
            TravelBits(c.bits);
            EXPECT_STREQ(MapInfoPanelForm(c.location, c.ports), c.form) << c.what;
            const MapInfoPanelCreate create = { c.location, 10, 10 };
            const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 71, GmMapInfoProc, const_cast<MapInfoPanelCreate *>(&create), nullptr);
            ASSERT_TRUE(panel);
            // A fixed place, away from the origin and tall enough for all children, so that a
            // child placed without regard to the panel's own position falls outside it.
            FrameSetRect(panel, { 100, 100 }, { 300, 420 });
            IFrameLayoutPass();
            Frame * frame = IFrameLookup(panel);
            EXPECT_EQ(frame->formHash, StrHashI(c.form)) << c.what;
            // The expected children are the common ones plus those the case adds. Their number is
            // compared too, so a child too many fails as surely as a missing one.
            std::vector<Child> wanted(std::begin(always), std::end(always));
            if (c.district)
                wanted.push_back(district);
            if (c.ports)
                wanted.insert(wanted.end(), std::begin(portChildren), std::end(portChildren));
            unsigned children = 0;
            for (FrameId f = FrameGetRelative(panel, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(panel, FRAME_REL_NEXT_CHILD, f))
                ++children;
            EXPECT_EQ(children, wanted.size()) << c.what;
            const MathRect outer = frame->rect.m_outer;
            for (const Child & w : wanted) {
                const FrameId child = FrameGetChild(panel, w.id);
                ASSERT_TRUE(child) << c.what << " child " << w.id;
                Frame * named = IFrameFindByName(frame, StrHashI(w.name));
                // Forms place children by name while the code finds them by id; both ways must
                // lead to the same frame.
                EXPECT_EQ(named, IFrameLookup(child)) << c.what << " child " << w.id;
                EXPECT_EQ(FrameTestStyles(child, w.style), w.style) << c.what << " child " << w.id;
                // Hidden children, such as the tabard of a place nobody holds, take no part in the
                // layout, so their rectangles are not checked.
                if (!FrameIsShown(child))
                    continue;
                const MathRect r = IFrameLookup(child)->rect.m_outer;
                EXPECT_TRUE(r.x0 >= outer.x0 && r.x1 <= outer.x1 && r.y0 >= outer.y0 && r.y1 <= outer.y1 && r.x1 > r.x0 && r.y1 > r.y0) << c.what << " child " << w.id;
            }
            const auto rectOf = [] (FrameId f, int32_t id) { return IFrameLookup(FrameGetChild(f, id))->rect.m_outer; };
            const MathRect thumb = rectOf(panel, MAP_PANEL_CHILD_THUMB), border = rectOf(panel, MAP_PANEL_CHILD_BORDER_THUMB);
            // Strictly inside on all four sides: a picture flush with its border would cover it.
            EXPECT_TRUE(thumb.x0 > border.x0 && thumb.x1 < border.x1 && thumb.y0 > border.y0 && thumb.y1 < border.y1) << c.what;
            EXPECT_EQ(IFrameLookup(FrameGetChild(panel, MAP_PANEL_CHILD_TITLE))->textStyle, 8u) << c.what;
            if (c.ports) {
                const MathRect gap = rectOf(panel, MAP_PANEL_CHILD_PORTS_GAP), list = rectOf(panel, MAP_PANEL_CHILD_PORTS), heading = rectOf(panel, MAP_PANEL_CHILD_PORTS_TITLE);
                EXPECT_TRUE(list.x0 > gap.x0 && list.x1 < gap.x1 && list.y0 > gap.y0 && list.y1 < gap.y1) << c.what;
                EXPECT_EQ(IFrameLookup(FrameGetChild(panel, MAP_PANEL_CHILD_PORTS_TITLE))->textStyle, 8u) << c.what;
                TArray<wchar_t> coded;
                CtlTextGetCodedText(FrameGetChild(panel, MAP_PANEL_CHILD_PORTS_TITLE), &coded);
                // Coded texts are compared, not displayed ones, so no text file needs to be loaded
                // for this.
                EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(TextEncode(MAP_PANEL_TEXT_PORTS))) << c.what;
                // Between the picture and the district, the title on top.
                EXPECT_TRUE(heading.y1 <= thumb.y0 || heading.y0 >= thumb.y1) << c.what;
            }
            // The title names the destination.
            MapTravelDestination d = {};
            // For the port with a list, the destination is the selected port and not the location
            // the panel was opened for, and the title must follow it.
            FrameSendMessage(panel, MAP_PANEL_MSG_DESTINATION, &d, nullptr);
            TArray<wchar_t> coded;
            CtlTextGetCodedText(FrameGetChild(panel, MAP_PANEL_CHILD_TITLE), &coded);
            if (const uint32_t name = ConstMissionGetClientData(d.missionId).nameTextId) {
                EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(TextEncode(name))) << c.what;
            }
            FrameDestroy(panel);
        });
    }
    // The registered forms outlive this test and hold nothing but a title, so without this they
    // would also shape the panels of later tests.
    In([] { IFrameFormsResetForTest(); });
}

TEST_F(WorldMap, AMissionBelowTheWorldOffersItsMapByButtonHotkeyAndPreference) {
    // A mission of world 1 that lies wholly below the bottom of the world's map, yet has a point
    // on it, and has no minimap file.
    const unsigned below = FindMission([] (const MissionClientData & r, unsigned) {
        return r.world == 1 && r.gameRect.y0 > ConstWorldGetData(1).bottom && (r.mapX || r.mapY) && !r.minimapFile;
    });
    // The test writes this preference itself and makes the map write it, so the former value is
    // kept and put back at the end.
    const bool before = PrefGetFlag(70) != 0;
    In([&] {
        // Flag 70 remembers whether the mission map was showing. It must be off before the first
        // Open, or the map would start with the mission map already up.
        PrefSetFlag(70, 0);
        MissionCliContext()->missionId = below;
    });
    Open(1);
    const auto child = [&] (int32_t id) {
        FrameId f = 0;
        In([&] { f = FrameGetChild(m_map, id); });
        return f;
    };
    ASSERT_TRUE(child(WORLD_MAP_CHILD_MISSION_MAP_BUTTON));
    EXPECT_FALSE(child(WORLD_MAP_CHILD_MISSION_MAP));
    NotifyMap(WORLD_MAP_CHILD_MISSION_MAP_BUTTON, 6);
    const FrameId embedded = child(WORLD_MAP_CHILD_MISSION_MAP);
    ASSERT_TRUE(embedded);
    In([&] {
        EXPECT_NE(MapWindowGet(embedded), nullptr);
        // While the mission map is up the arrow of the world map is hidden; closing it has to
        // bring the arrow back.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(m_map, WORLD_MAP_CHILD_ARROW)));
        EXPECT_EQ(PrefGetFlag(70), 1u);
        // The key does the same as the button. With the mission map open it closes it, and the
        // preference goes back to 0 with it.
        FrameMsgKey key = { 182, 0, 0 };
        CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_KEY_DOWN, &key, nullptr);
        EXPECT_EQ(FrameGetChild(m_map, WORLD_MAP_CHILD_MISSION_MAP), 0u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_map, WORLD_MAP_CHILD_ARROW)));
        EXPECT_EQ(PrefGetFlag(70), 0u);
        // Remembered: the next map opens with it.
        PrefSetFlag(70, 1);
        // The first map has to go before the next Open, which creates another one under the same
        // child id.
        FrameDestroy(m_map);
    });
    Open(1);
    EXPECT_TRUE(child(WORLD_MAP_CHILD_MISSION_MAP));
    In([&] {
        PrefSetFlag(70, before ? 1 : 0);
        // TearDown does not reset the mission, so the test has to.
        MissionCliContext()->missionId = 0;
    });
}

TEST_F(WorldMap, ThePlayerArrowHasItsArtAndHidesWithoutAMissionRectangle) {
    unsigned inside = 0;
    In([&] {
        // Needs a rectangle with an area. A mission without one gets an empty rectangle at its map
        // position, which does not satisfy these comparisons.
        inside = FindMission([] (const MissionClientData & r, unsigned id) {
            uint32_t rect[4];
            MissionMapGetRect(id, rect);
            return r.world == 1 && rect[2] > rect[0] && rect[3] > rect[1];
        });
    });
    const struct {
        const char * what;
        uint32_t playerFlags;
        unsigned mission;
        bool shown;
    } cases[] = {
        { "a player in a mission", 0, inside, true },
        { "an observer", PLAYER_FLAG_OBSERVER, inside, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            // Set before Open, as the map reads the player's mission while it opens. Both cases
            // use the same mission, so only observing can make the difference.
            MissionCliContext()->playerFlags = c.playerFlags;
            MissionCliContext()->missionId = c.mission;
        });
        Open(1);
        In([&] {
            IFrameContentUpdate(0);

            const FrameId arrow = FrameGetChild(m_map, WORLD_MAP_CHILD_ARROW);
            ASSERT_TRUE(arrow);
            EXPECT_TRUE(FrameHasClass(arrow, CtlImgProc));
            EXPECT_EQ(FrameIsShown(arrow), c.shown);
            FrameDestroy(m_map);
        });
    }
    // The mission is not among the things TearDown resets; left set, it would give the maps of
    // later tests a position to start from.
    In([] {
        MissionCliContext()->playerFlags = 0;
        MissionCliContext()->missionId = 0;
    });
}

// Builds on the root interface and not on the listener, so that here the real game view creates
// the map, hears its notifications and closes it.
class WorldMapView : public uitest::RootInterface {};

TEST_F(WorldMapView, TheGameViewOpensTheWorldMapAndItsCloseButtonClosesIt) {
    In([] {
        MissionContext * c = MissionCliContext();
        c->mapKind = MISSION_MAP_GAME;
        // The context has to be filled in before the state changes to the game view, since that
        // change creates the view.
        c->playerFlags = PLAYER_FLAG_OBSERVER;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_TRUE(view);
        GmViewToggleWorldMap(view);
        const FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
        ASSERT_TRUE(map);
        WorldMapState s = {};
        EXPECT_TRUE(WorldMapGetState(map, &s));
        // The map counts as full only once its opening has run, hence the 0.4 seconds before the
        // check.
        IFrameTimersUpdate(0.4f);
        EXPECT_TRUE(GmViewIsWorldMapFull());
        // Written as the notification that pressing the close button would raise. The view must
        // stop counting the map as full at once, without any timer running.
        FrameNotify n = { FrameGetChild(map, WORLD_MAP_CHILD_CLOSE), WORLD_MAP_CHILD_CLOSE, 6, 0, nullptr };
        CMsg::Lookup(map)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        EXPECT_FALSE(GmViewIsWorldMapFull());
        // The map's frame still exists at this point, with its user data set to 1, so closing does
        // not destroy it immediately.
        EXPECT_EQ(FrameGetUserData(map), 1u);
        // Leaves the game view while the observer flag is still set, and only then clears the
        // flag.
        UiGameSetState(UI_GAME_STATE_LOADING);
        c->playerFlags = 0;
    });
}

} // namespace

// A contested territory's panel names its holder, side and count and shows
// the holder's tabard; the territory table changing refreshes both.
TEST_F(WorldMap, ThePanelOfAContestedTerritoryFollowsItsHolder) {
    // Contested means kind 6 in world 2 with a threshold that is not zero.
    const unsigned contested = FindMission([] (const MissionClientData & r, unsigned) { return r.world == 2 && r.missionType == 6 && r.words[MISSION_WORD_TERRITORY_THRESHOLD] && !(r.missionFlags & SPECIAL_FLAGS) && r.nameTextId; });
    In([&] {
        TArray<wchar_t> buffer;
        EXPECT_EQ(MapInfoDescription(MISSIONS, nullptr, &buffer), nullptr);
        // No record stands for a territory that nobody holds, which yields string 693 by itself.
        const wchar_t * none = MapInfoDescription(contested, nullptr, &buffer);
        ASSERT_TRUE(none);
        EXPECT_EQ(std::wstring(none), std::wstring(TextEncode(693)));
        std::vector<std::wstring> bySide;
        // The two real sides and one beyond them, which must get a name of its own and not pass
        // for either.
        for (uint32_t side : { 0u, 1u, 7u }) {
            GuildTerritory record = {};
            record.side = side;
            record.value1 = 1234;
            // The record was zeroed, so copying at most 31 characters leaves the name terminated.
            std::wcsncpy(record.name, L"Wardens", 31);
            std::wcsncpy(record.tag, L"WRD", 4);
            TArray<wchar_t> text;
            // Copied into a string because the description lives in a buffer that ends with this
            // round of the loop.
            const std::wstring held = MapInfoDescription(contested, &record, &text);
            EXPECT_TRUE(TextValidateCoded(held.c_str()));
            EXPECT_NE(held.find(L"Wardens"), std::wstring::npos);
            EXPECT_NE(held.find(L"WRD"), std::wstring::npos);
            bySide.push_back(held);
        }
        // Each side by its own name; a side past the two by string 3.
        EXPECT_NE(bySide[0], bySide[1]);
        EXPECT_NE(bySide[0], bySide[2]);
        EXPECT_NE(bySide[1], bySide[2]);
    });
    In([] { AllTravelBits(); });
    Open(2);
    NotifyMap(WORLD_MAP_CHILD_TAG_FIRST + (int32_t)contested, 6);
    FrameId panel = 0;
    In([&] { panel = FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL); });
    ASSERT_TRUE(panel);
    In([&] {
        const FrameId tabard = FrameGetChild(panel, MAP_PANEL_CHILD_TABARD);
        const FrameId description = FrameGetChild(panel, MAP_PANEL_CHILD_DESCRIPTION);
        ASSERT_TRUE(tabard && description);
        // The territory table has no entry for this mission yet, so there is no tabard to show,
        // but the text saying so is visible.
        EXPECT_FALSE(FrameIsShown(tabard));
        EXPECT_TRUE(FrameIsShown(description));
        GuildTerritory record = {};
        // Records are found by mission id, so this ties the holder to the place the panel shows.
        record.key = contested;
        record.cape.values[5] = 3;
        std::wcsncpy(record.name, L"Wardens", 31);
        GuildCliContext()->territories.entries.ArrayAdd(record);
        // Changing the table tells the panel nothing; this broadcast makes it read the record
        // again.
        FrameBroadcast(UI_MSG_GUILD_TERRITORIES_CHANGED, nullptr, nullptr);
        EXPECT_TRUE(FrameIsShown(tabard));
        TArray<wchar_t> coded;
        // The description is a scroll view, so its text belongs to the page inside it and not to
        // the child itself.
        CtlTextMlGetCodedText(CtlViewGetPage(description), &coded);
        EXPECT_NE(std::wstring(coded.Ptr()).find(L"Wardens"), std::wstring::npos);
        // Empties the table both to see the tabard go and because it is global and TearDown leaves
        // it alone.
        GuildCliContext()->territories.entries.ArrayTruncate(0);
        FrameBroadcast(UI_MSG_GUILD_TERRITORIES_CHANGED, nullptr, nullptr);
        EXPECT_FALSE(FrameIsShown(tabard));
    });
}

namespace {

// The district a travel prefers, without a login (current and home
// territory unknown): the territory preference where it names one, and
// the language preference where that territory offers it, else the
// district region's language, else the territory's first.
TEST_F(WorldMap, APreferredDistrictIsATerritoryAndALanguageItOffers) {
    // Shows the order of choice. In territory 2, language 3 is offered and taken; 7 is not, so the
    // region's 4 is used; with region 8, not offered either, the first language, 0, remains.
    // Territory 9 is out of range and falls back to the current one, which is -1 without a login.
    const struct {
        const char * name;
        uint32_t territory, language, region;
        int32_t wantTerritory;
        uint32_t wantLanguage;
    } cases[] = {
        { "both offered", 2, 3, 0, 2, 3 },
        { "a language the territory lacks: the region's", 2, 7, 4, 2, 4 },
        { "neither offered: the territory's first", 2, 7, 8, 2, 0 },
        { "a language past 10: the region's", 2, 11, 9, 2, 9 },
        { "a territory of one language", 0, 3, 4, 0, 0 },
        { "a territory past 6: the current one", 9, 3, 0, -1, 0 },
    };
    In([&] {
        const uint32_t region = MissionCliContext()->districtRegion;
        for (const auto & c : cases) {
            SCOPED_TRACE(c.name);
            PrefSetValue(4, c.territory);
            PrefSetValue(3, c.language);
            MissionCliContext()->districtRegion = c.region;
            // 99 is no valid answer, so an output that is left unwritten fails the comparison.
            int32_t territory = 99;
            uint32_t language = 99;
            UiGetPreferredDistrict(1, &territory, &language);
            EXPECT_EQ(territory, c.wantTerritory);
            EXPECT_EQ(language, c.wantLanguage);
        }
        // The region is global and was overwritten by every case; it goes back to its old value,
        // and the preferences go back to their defaults.
        MissionCliContext()->districtRegion = region;
        PrefReset();
    });
}

} // namespace
