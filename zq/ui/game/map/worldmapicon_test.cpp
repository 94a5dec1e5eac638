// The world map's location icons: the layers of each world and kind, hover
// and compact forms, the pulse, and the tag around the icon.
#include "zq/ui/game/map/worldmap.h"

#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charmission.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/game/gm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Checks which picture layers a world map location gets and how a live tag and its icon behave.
// The table tests call MapBuildLocationImages directly and compare token lists in order. The frame
// tests build a real tag with MapLocationTagProc and look at its children, their opacity and their
// sizes. Missions are searched for in the constant data by world and icon kind. Mission bits, the
// party flag, travel bits and guild territories are shared client state, so the fixtures reset
// what the tests touch before the next test runs.
constexpr uint32_t SPECIAL = MISSION_FLAG_TRAVEL_SUCCESSOR | MISSION_FLAG_SEA_ROUTE;

// Returns the lowest id that passes, starting at 1 and stepping over GM_MISSION_SPLIT_KIND.
// MISSIONS means nothing matched, so callers check the result against it before using it as a
// mission.
unsigned Find (const std::function<bool(const MissionClientData &, unsigned)> & test) {
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (id != GM_MISSION_SPLIT_KIND && test(ConstMissionGetClientData(id), id))
            return id;
    return MISSIONS;
}

// A mission of the world whose icon kind is the kind, with no special row
// flags; owned asks for a world 2 territory (true), none (false) or either.
unsigned Location (unsigned world, unsigned kind, int owned = -1) {
    return Find([&] (const MissionClientData & r, unsigned id) {
        // Rows with a travel successor or a sea route are refused because they get other pictures
        // than their world and kind would give.
        if (r.world != world || (r.missionFlags & SPECIAL) || GmMissionGetDisplayKind(id) != kind)
            return false;
        // Owner 4 is the "no owner" value. With owned 1 a row whose owner is 0 or 1 passes, with 0
        // only owner 4 passes, and with the default -1 the owner is not looked at.
        return owned < 0 || (MapGetTerritoryOwner(id) != 4) == (owned == 1);
    });
}

// Packs mission ids into 32-bit words, lowest bit first: mission 70 becomes bit 6 of word 2. The
// word count is rounded up so that the last missions have a word too.
void Bits (unsigned array, const std::vector<unsigned> & missions) {
    std::vector<uint32_t> words((MISSIONS + 31) / 32, 0);
    for (unsigned m : missions)
        words[m / 32] |= 1u << (m % 32);
    // An ASSERT leaves just this helper, so the calling test goes on after a failure here.
    ASSERT_TRUE(CharCliSetMissionBitArray(array, (unsigned)words.size(), words.data()));
}

// Writes the flag straight into the party client's state. No message goes out from here, so a tag
// that already exists is not told of the change.
void PartyMode (bool on) {
    if (on)
        PartyCliContext()->client.flags |= PARTY_FLAG_OPTION;
    else
        PartyCliContext()->client.flags &= ~PARTY_FLAG_OPTION;
}

// Shortens the expected lists: a token for one image of one row in MAP_LOCATION_LISTS.
MapImageToken L (uint32_t list, uint32_t image, uint32_t flags = 0) {
    return { MAP_IMAGE_LIST, list, image, flags };
}
constexpr uint32_t P = MAP_IMAGE_PULSE;
// 58 equals MAP_LOCATION_IMAGE_LISTS, one past the last row (57), so the fill and emblem tokens
// name no row of that table. Their hover forms differ in the image number alone.
const MapImageToken FILL = { MAP_IMAGE_TERRITORY_FILL, 58, 0, 0 };
const MapImageToken EMBLEM = { MAP_IMAGE_TERRITORY_EMBLEM, 58, 0, 0 };
const MapImageToken FILL_HOVER = { MAP_IMAGE_TERRITORY_FILL, 58, 1, 0 };
const MapImageToken EMBLEM_HOVER = { MAP_IMAGE_TERRITORY_EMBLEM, 58, 1, 0 };

class LocationIcon : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        In([] { CharCliMissionReset(); PartyMode(false); });
    }
    // The state is put back before the base fixture goes. The territory records are cut too,
    // because the emblem test adds its own.
    void TearDown () override {
        In([] { CharCliMissionReset(); PartyMode(false); GuildCliContext()->territories.entries.ArrayTruncate(0); });
        uitest::Interface::TearDown();
    }
    // Returns the tokens in the order they were built. That order is part of what the tests
    // compare.
    std::vector<MapImageToken> Images (unsigned mission, bool hover, bool compact) {
        std::vector<MapImageToken> set;
        In([&] { MapBuildLocationImages(mission, hover, compact, &set); });
        return set;
    }
};

TEST_F(LocationIcon, LayersByWorldKindCompletionAndMode) {
    const unsigned w1k5 = Location(1, 5);
    const unsigned w2 = Location(2, 6, 1);
    const unsigned w2k2 = Location(2, 2);
    const unsigned w0k4 = Location(0, 4);
    const unsigned w3k11 = Location(3, 11);
    const unsigned w0k0 = Location(0, 0);
    // A kind that the data no longer holds stops the test here, before MISSIONS is used as a
    // mission.
    for (unsigned m : { w1k5, w2, w2k2, w0k4, w3k11, w0k0 })
        ASSERT_LT(m, MISSIONS);
    struct Case {
        const char * what;
        unsigned mission;
        bool mode, hover, compact;
        // Pairs of a bit array's number and the missions set in it. The rows use arrays 3 and 5
        // outside party mode, 1 and 2 inside it, and 6 for kind 2.
        std::vector<std::pair<unsigned, std::vector<unsigned>>> bits;
        std::vector<MapImageToken> layers;
    };
    // In the compact rows the image is the mission id modulo 5, so mission 12 would show image 2
    // of list 1. The hovered world 2 row shows that hover moves base, fill and emblem to image 1
    // while the pulse keeps image 0.
    const Case cases[] = {
        { "world 1 mission: its base only (no pulse outside worlds 0, 2, 4, 5)", w1k5, false, false, false, {}, { L(7, 0) } },
        { "hovered: the base's second image", w1k5, false, true, false, {}, { L(7, 1) } },
        { "done with its bonus: both marks under the base", w1k5, false, false, false, { { 3, { w1k5 } }, { 5, { w1k5 } } }, { L(10, 0), L(9, 0), L(7, 0) } },
        { "party mode, both done: the mode's own lists", w1k5, true, false, false, { { 1, { w1k5 } }, { 2, { w1k5 } } }, { L(53, 0), L(52, 0), L(55, 0) } },
        { "party mode, done without bonus", w1k5, true, true, false, { { 1, { w1k5 } } }, { L(52, 0), L(50, 1) } },
        { "compact: the mark of its slot", w1k5, false, false, true, {}, { L(1, w1k5 % 5) } },
        { "compact world 2 mission, not done: mark and its pulse", w2, false, false, true, {}, { L(1, w2 % 5), L(2, w2 % 5, P) } },
        { "outpost", w0k4, false, true, false, {}, { L(0, 1) } },
        { "world 3 kind 11", w3k11, false, false, false, {}, { L(5, 0) } },
        { "a kind without pictures: the placeholder", w0k0, false, true, false, {}, { { MAP_IMAGE_SOLID, 0, 1, 0 } } },
        { "world 2, state 3 in party mode: territory, three marks and the full base", w2, true, false, false, { { 1, { w2 } }, { 2, { w2 } } }, { FILL, EMBLEM, L(52, 0), L(53, 0), L(54, 0), L(55, 0) } },
        { "world 2, state 1 in party mode", w2, true, false, false, { { 2, { w2 } } }, { FILL, EMBLEM, L(52, 0), L(50, 0) } },
        { "world 2, state 2 outside it", w2, false, false, false, { { 3, { w2 } } }, { L(16, 0), FILL, EMBLEM, L(18, 0), L(19, 0) } },
        { "world 2 territory, not done: base, fill, emblem, pulse", w2, false, true, false, {}, { L(16, 1), FILL_HOVER, EMBLEM_HOVER, L(17, 0, P) } },
        { "kind 2 in party mode, its bit clear", w2k2, true, false, false, {}, { L(49, 1) } },
        { "kind 2 in party mode, its bit set", w2k2, true, false, false, { { 6, { w2k2 } } }, { L(49, 0) } },
        { "kind 2 outside party mode: nothing", w2k2, false, false, false, {}, {} },
    };
    for (const Case & c : cases) {
        In([&] {
            // Each row starts from cleared bits, otherwise the bits of the row before would add
            // marks to this one.
            CharCliMissionReset();
            PartyMode(c.mode);
            for (const auto & [array, missions] : c.bits)
                Bits(array, missions);
        });
        // EXPECT lets the remaining rows run after a mismatch, and the row's text tells which one
        // failed.
        EXPECT_EQ(Images(c.mission, c.hover, c.compact), c.layers) << c.what;
    }
}

TEST_F(LocationIcon, SpecialRowsAndUnknownWorldsShowTheirOwnOrThePlaceholder) {
    // The named ids are left out of the search, so the placeholder is expected just of a successor
    // row outside them.
    const unsigned special = Find([] (const MissionClientData & r, unsigned id) { return (r.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) && id != 374 && id != 383 && (id < 756 || id > 758); });
    const unsigned farWorld = Find([] (const MissionClientData & r, unsigned) { return r.world > 5 && !(r.missionFlags & SPECIAL); });
    ASSERT_LT(special, MISSIONS);
    EXPECT_EQ(Images(special, false, false), (std::vector<MapImageToken>{ { MAP_IMAGE_SOLID, 0, 0, 0 } }));
    EXPECT_EQ(Images(special, true, false), (std::vector<MapImageToken>{ { MAP_IMAGE_SOLID, 0, 1, 0 } }));
    // The data may hold no world above 5; the check is then skipped instead of failing.
    if (farWorld < MISSIONS) {
        EXPECT_EQ(Images(farWorld, false, false), (std::vector<MapImageToken>{ { MAP_IMAGE_SOLID, 0, 0, 0 } }));
    }
    // MISSIONS is one past the last id and must give the placeholder like an unknown world. The
    // loop below starts at 0 and so also covers the two ids that Find steps over.
    EXPECT_EQ(Images(MISSIONS, false, false), (std::vector<MapImageToken>{ { MAP_IMAGE_SOLID, 0, 0, 0 } }));
    // Every token of every location names a picture of its list.
    for (unsigned id = 0; id < MISSIONS; ++id)
        for (bool compact : { false, true })
            for (const MapImageToken & t : Images(id, true, compact)) {
                MapImageGeometry g = {};
                EXPECT_TRUE(MapImageTokenGeometry(t, &g)) << "mission " << id << " list " << t.list << " image " << t.image;
            }
}

// Adds a live tag to the fixture. Icon and Layer look their frames up anew on each call, because a
// style or mission change can destroy layers and leave an old id stale.
class LocationIconFrame : public LocationIcon {
protected:
    // 0 means no tag. A test that destroys the tag itself has to set this back to 0, or TearDown
    // would destroy it a second time.
    FrameId m_tag = 0;
    FrameId Icon () {
        FrameId icon = 0;
        In([&] { icon = FrameGetChild(m_tag, MAP_TAG_CHILD_ICON); });
        return icon;
    }
    // Layer k is the icon's child for token k of its list; 0 says that the list is shorter.
    FrameId Layer (unsigned k) {
        FrameId layer = 0;
        In([&] { layer = FrameGetChild(Icon(), MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k); });
        return layer;
    }
    void MakeTag (unsigned mission) {
        In([&] {
            uint32_t words[(MISSIONS + 31) / 32];
            // With every travel bit set, MapGetLocationFlags does not count the mission as closed
            // for want of its bit, so the tag can get its icon and name.
            std::fill(std::begin(words), std::end(words), 0xffffffffu);
            ASSERT_TRUE(CharCliSetTravelBits((unsigned)std::size(words), words));
            // The mission goes in as the creation parameter, which the tag prefers over working it
            // out from its child id.
            m_tag = FrameCreate(UiGetRootFrame(), 0, 0x7d10, MapLocationTagProc, reinterpret_cast<void *>((uintptr_t)mission), nullptr);
            ASSERT_TRUE(m_tag);
            FrameSetPos(m_tag, { 100, 100 });
            FrameSetSize(m_tag, { 120, 120 });
            // Lays the frames out at once, so that a test can look at them without waiting for a
            // pass.
            IFrameLayoutPass();
        });
    }
    void TearDown () override {
        In([&] {
            // The tag goes first, while the client state it was built from still stands.
            if (m_tag)
                FrameDestroy(m_tag);
            (void)CharCliSetTravelBits(0, nullptr);
        });
        LocationIcon::TearDown();
    }
};

TEST_F(LocationIconFrame, HoverTouchesOnlyTheLayersThatChange) {
    const unsigned mission = Location(2, 6);
    ASSERT_LT(mission, MISSIONS);
    MakeTag(mission);
    ASSERT_TRUE(Icon());
    // Its base, the territory's fill and emblem, and the pulse.
    const FrameId base = Layer(0), fill = Layer(1), pulse = Layer(3);
    ASSERT_TRUE(base && fill && pulse);
    // Four layers and no fifth: the mission is not done, so it has no marks.
    EXPECT_FALSE(Layer(4));
    In([&] {
        // An opacity that the icon itself would not set serves as a marker: a layer that is still
        // at 0.33 afterwards was not touched.
        for (FrameId f : { base, fill, pulse })
            FrameSetOpacity(f, 0.33f);
        // No mouse moves in the test, so the hover state is set by hand and the message that goes
        // with it is sent after it.
        IFrameLookup(Icon())->state.Change(FRAME_STATE_MOUSE_OVER, 0, 0);
        CMsg::Lookup(Icon())->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
    });
    Pass(16);
    In([&] {
        // The same frame id proves that the layer got a new image in place and was not destroyed
        // and made again.
        EXPECT_EQ(FrameGetChild(Icon(), MAP_ICON_CHILD_IMAGE_FIRST), base);
        // The base and the fill swapped to their hover images and show
        // whole again; the pulse's token is the same, so it was left alone.
        EXPECT_NEAR(FrameGetOpacity(base), 1.0f, 1e-3f);
        EXPECT_NEAR(FrameGetOpacity(fill), 1.0f, 1e-3f);
        EXPECT_NEAR(FrameGetOpacity(pulse), 0.33f, 1e-3f);
    });
    // Done with its bonus: three marks in place of the pulse.
    In([&] {
        Bits(3, { mission });
        Bits(5, { mission });
        // Setting the bits sends nothing to the icon; the repeated hover message makes it build
        // its list again.
        CMsg::Lookup(Icon())->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
    });
    Pass(16);
    // Base, fill and emblem plus three marks make layers 0 to 5.
    EXPECT_TRUE(Layer(5));
    EXPECT_FALSE(Layer(6));
    // Layer 3 was the pulse at 0.33. As a mark it has to show whole, so the old opacity must not
    // stay with the reused frame.
    In([&] { EXPECT_NEAR(FrameGetOpacity(Layer(3)), 1.0f, 1e-3f); });
    // Compact: two marks left, the rest destroyed.
    In([&] {
        uint32_t compact = 1;
        FrameSendMessage(m_tag, MAP_TAG_MSG_STYLE, &compact, nullptr);
    });
    // Layer 1 is gone because the mission is done. One that is not done would keep its compact
    // pulse there.
    EXPECT_TRUE(Layer(0));
    EXPECT_FALSE(Layer(1));
}

TEST_F(LocationIconFrame, ThePulseRisesInAFifthOfASecondAndFallsInOnePointOne) {
    const unsigned mission = Location(2, 6);
    ASSERT_LT(mission, MISSIONS);
    MakeTag(mission);
    const FrameId pulse = Layer(3);
    ASSERT_TRUE(pulse);
    In([&] {
        EXPECT_NEAR(FrameGetOpacity(pulse), MAP_PULSE_LOW, 1e-3f);
        // The random start replaced by an up stroke now.
        FrameKillTimer(Icon(), 0);
        // Sends the timer message by hand, so that the stroke starts at a known moment.
        FrameMsgTimer timer = { 0, 0 };
        CMsg::Lookup(Icon())->msg.Send(FRAME_MSG_TIMER, &timer, nullptr);
    });
    // ms is the time since the step before, not since the start: the checks fall at 100, 200, 750,
    // 1300 and 1400 ms.
    struct Step {
        unsigned ms;
        float opacity;
    };
    // Up 0.2 -> 0.5 over 200 ms, then down to 0.2 over 1100 ms, again.
    const Step steps[] = { { 100, 0.35f }, { 100, 0.5f }, { 550, 0.35f }, { 550, 0.2f }, { 100, 0.35f } };
    for (const Step & s : steps) {
        In([&] {
            // The fades advance before the timers, so a stroke that a timer starts begins with the
            // next step and does not also use up this one.
            IFrameContentUpdate((float)s.ms / 1000);
            IFrameTimersUpdate((float)s.ms / 1000);
        });
        // A tolerance of 0.04 is about 27 ms of the up stroke and 147 ms of the down stroke, so a
        // missed turn still shows.
        In([&] { EXPECT_NEAR(FrameGetOpacity(pulse), s.opacity, 0.04f) << "after " << s.ms << " ms more"; });
    }
}

TEST_F(LocationIconFrame, TheTagNamesItsLocationAndPassesClicksOn) {
    const unsigned mission = Location(2, 6);
    ASSERT_LT(mission, MISSIONS);
    MakeTag(mission);
    In([&] {
        const FrameId name = FrameGetChild(m_tag, MAP_TAG_CHILD_NAME);
        ASSERT_TRUE(name);
        MathVec2 tag = {}, icon = {}, text = {};
        // The three are measured with the same room, so that their heights can be added up.
        FrameMeasure(&tag, m_tag, { 400, 400 });
        FrameMeasure(&icon, Icon(), { 400, 400 });
        FrameMeasure(&text, name, { 400, 400 });
        // The icon in the middle, the name below it: one name's height
        // spare above.
        EXPECT_FLOAT_EQ(tag.y, 2 * text.y + icon.y);
        // Guards the sum above: an icon without size would satisfy it as well.
        EXPECT_GT(icon.x, 0);
        // Compact: the name hides, the icon takes the compact form.
        uint32_t compact = 1;
        FrameSendMessage(m_tag, MAP_TAG_MSG_STYLE, &compact, nullptr);
        EXPECT_FALSE(FrameIsShown(name));
        std::vector<MapImageToken> expected;
        MapBuildLocationImages(mission, false, true, &expected);
        EXPECT_EQ(expected.front().list, 1u);
        // Layer 1 turned from the territory fill into the compact pulse:
        // it stays at the pulse's low point once the frame's fades run.
        IFrameContentUpdate(0.016f);
        EXPECT_NEAR(FrameGetOpacity(FrameGetChild(Icon(), MAP_ICON_CHILD_IMAGE_FIRST + 1)), MAP_PULSE_LOW, 1e-3f);
        // A style above 1 is refused and the tag stays as it was, so the name is still hidden.
        uint32_t bad = 7;
        FrameSendMessage(m_tag, MAP_TAG_MSG_STYLE, &bad, nullptr);
        EXPECT_FALSE(FrameIsShown(name));
        // Starts at the "none" value, so a message that nobody answers fails the check.
        uint32_t out = MISSIONS;
        FrameSendMessage(Icon(), MAP_TAG_MSG_MISSION, &out, nullptr);
        EXPECT_EQ(out, mission);
    });
}

// The holder's emblem: a row of emblem 0 names no file and the layer goes
// without a picture; a named one opens its file. Neither asserts.
TEST_F(LocationIconFrame, AnEmblemWithoutAFileLeavesItsLayerEmpty) {
    const unsigned mission = Location(2, 6);
    ASSERT_LT(mission, MISSIONS);
    for (uint32_t emblem : { 0u, 3u, 200u }) {
        In([&] {
            GuildTerritory record = {};
            record.key = mission;
            record.cape.values[5] = emblem;
            // Leaves one record in the list, so the icon cannot pick up the emblem of the round
            // before.
            GuildCliContext()->territories.entries.ArrayTruncate(0);
            GuildCliContext()->territories.entries.ArrayAdd(record);
        });
        // The tag is made after the record, because the icon builds its layers when it is created.
        MakeTag(mission);
        // Base, fill, emblem and pulse.
        EXPECT_TRUE(Layer(2)) << "emblem " << emblem;
        EXPECT_TRUE(Layer(3)) << "emblem " << emblem;
        In([&] {
            // MakeTag overwrites m_tag, so this round's tag must go before the next one is made.
            FrameDestroy(m_tag);
            m_tag = 0;
        });
    }
}

} // namespace

namespace {

// The fill is list 14's picture adjusted by the owner's team colour row:
// each side's row (and the row of no side) keeps a white texel visible,
// with a contrast and a value above nothing.
TEST(LocationIconFill, EachOwnersTeamColourKeepsThePictureVisible) {
    // The owners map to colour rows 1, 2, 5 and 5: 8 stands for a value outside the known ones and
    // falls to the same row as 4.
    for (const uint32_t owner : { 0u, 1u, 4u, 8u }) {
        SCOPED_TRACE(owner);
        const TeamColorInfo & row = ConstColorGetTeamColorInfo(MapTerritoryColourId(owner));
        // The row keeps its numbers as raw 32-bit words; bit_cast reads the same bits as a float,
        // where a plain cast would convert the integer.
        const float contrast = std::bit_cast<float>(row.values[1]), value = std::bit_cast<float>(row.values[4]);
        // An infinite number would pass the comparison, so finiteness is tested as well.
        EXPECT_TRUE(std::isfinite(contrast) && contrast > 0.1f) << contrast;
        EXPECT_TRUE(std::isfinite(value) && value > 0.1f) << value;
    }
}

} // namespace
