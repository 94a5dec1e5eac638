// The weapon bar: its grid, selecting and cycling sets with a change
// pending, the held item, reports, the key glyphs, growth and hits, and
// weapons dropped on its slots.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <vector>

namespace {

// Checks the grid and key-glyph functions against tables, then drives a live bar through frame
// messages. Results are read from the slots' state, from the last request recorded by the
// character client and from a listener frame that collects equip requests. The fixture prepares
// items, preferences and the controlled agent, and undoes them afterwards because they are global.
// A test calls MakeBar before using the slots, and plays the server's part by broadcasting the
// changed or failed message.
TEST(WeaponBarGrid, ColumnsAndOverlap) {
    struct Case {
        float w, h;
        unsigned columns, rows;
        float size;
    };
    const Case cases[] = {
        { 3.25f * 40, 40, 4, 1, 40 }, // one row of four overlapping by a quarter
        { 40, 3.25f * 40, 1, 4, 40 },
        { 70, 70, 2, 2, 40 }, // 70 = 1.75 x 40
        { 100, 0, 4, 1, 0 },
    };
    for (const Case & c : cases) {
        const GmWeaponBarGrid g = GmWeaponBarGetGrid(c.w, c.h);
        EXPECT_EQ(g.columns, c.columns) << c.w << " x " << c.h;
        EXPECT_EQ(g.rows, c.rows) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(g.size, c.size) << c.w << " x " << c.h;
    }
}

// Takes both ends of the key ranges, where an off-by-one would show: 95 gives cell 9 while 96
// starts again at 0, and 43 gives the last range's final cell while 44 falls to the default.
TEST(WeaponBarGrid, KeyGlyphCells) {
    struct Case {
        uint32_t key;
        unsigned cell;
    };
    const Case cases[] = { { 49, 0 }, { 57, 8 }, { 48, 9 }, { 95, 9 }, { 96, 0 }, { 104, 8 }, { 32, 10 }, { 43, 21 }, { 44, 24 }, { 117, 24 } };
    for (const Case & c : cases)
        EXPECT_EQ(GmWeaponSlotGlyph(c.key), c.cell) << c.key;
}

// Shared setup for the tests that need a live bar. Set 1 holds a weapon and an off-hand; the other
// sets are empty.
class WeaponBar : public uitest::RootInterface {
protected:
    static constexpr unsigned ME = 10;
    FrameId m_bar = 0;
    // Stands in for whatever handles equip requests, so that drops can be observed.
    FrameId m_listener = 0;
    // Static because Listen is a plain callback with no fixture to reach. It outlives a test,
    // which is why SetUp clears it.
    static std::vector<std::vector<uint32_t>> & Heard () {
        static std::vector<std::vector<uint32_t>> s_heard;
        return s_heard;
    }
    // Copies the item and agent out of the message and passes other messages on to FrameDefProc.
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_EQUIP_ITEM_REQUEST) {
            const auto * w = static_cast<const uint32_t *>(msg);
            Heard().push_back({ w[0], w[1] });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Heard().clear();
        In([&] {
            CharCliAgentSetControlled(ME);
            ItemCliRemoveAllData();
            ItemCliWeaponSetsReset();
            ASSERT_TRUE(ItemCliSetData(100, { 1, 2, 0, 0, 0, 0 })); // a weapon
            ASSERT_TRUE(ItemCliSetData(101, { 1, 12, 0, 0, 0, 0 })); // an off-hand
            ASSERT_TRUE(ItemCliSetData(102, { 1, 0, 0, 0, 0, 0 })); // armour
            // Arguments name the agent, the set, the weapon and the off-hand. Set 1 is the one
            // with something to show, report or put in a tooltip.
            ASSERT_TRUE(ItemCliSetWeaponSetItems(ME, 1, 100, 101));
            m_listener = FrameCreate(UiGetRootFrame(), 0, 399, Listen, nullptr, nullptr);
            FrameSubscribe(m_listener, UI_MSG_EQUIP_ITEM_REQUEST);
        });
    }
    // The bar goes before the flags are reset, so those changes no longer reach it. Destroying it
    // also releases the shared background, which the next bar's creation asserts to be empty.
    void TearDown () override {
        In([&] {
            // Stays 0 when a test has not made a bar.
            if (m_bar)
                FrameDestroy(m_bar);
            FrameDestroy(m_listener);
            for (unsigned k = 0; k < 4; ++k)
                PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + k, 0);
            ItemCliWeaponSetsReset();
            ItemCliRemoveAllData();
            CharCliAgentSetHeldItem(ME, 0);
            CharCliAgentRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    // Creates a bar with just the given sets enabled. The flags have to be in place first, because
    // the bar reads them while it is being created.
    void MakeBar (std::vector<unsigned> sets) {
        In([&] {
            for (unsigned k = 0; k < 4; ++k)
                PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + k, 0);
            for (unsigned k : sets)
                PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + k, 1);
            m_bar = FrameCreate(UiGetRootFrame(), 0, 398, GmWeaponBarProc, nullptr, L"WeaponBar");
            // 169 x 52 gives one row of four slots of size 52, so slot scale is 1 and hit
            // coordinates can be read in model units.
            FrameSetRect(m_bar, { 0, 0 }, { 3.25f * 52, 52 });
            // Gives the slots their rectangles now, before a test looks at them.
            IFrameLayoutPass();
        });
    }
    FrameId Slot (unsigned set) const { return FrameGetChild(m_bar, WEAPON_SLOT_CHILD_FIRST + (int32_t)set); }
    // A failed lookup is recorded but does not stop the test; the zeroed state is returned.
    GmWeaponSlotState State (unsigned set) const {
        GmWeaponSlotState s = {};
        EXPECT_TRUE(GmWeaponSlotGetState(Slot(set), &s)) << set;
        return s;
    }
    // Tests compare its count before and after an action to tell whether a request was sent.
    static CharBarRequest LastRequest () {
        CharBarRequest r;
        CharCliGetLastBarRequest(&r);
        return r;
    }
    // Plays the server's confirmation. The bar takes the set from the second word and clears its
    // pending change.
    static void Reported (unsigned set) {
        uint32_t words[2] = { ME, set };
        FrameBroadcast(UI_MSG_WEAPON_SET_CHANGED, words, nullptr);
    }
};

TEST_F(WeaponBar, SlotsForTheEnabledSetsOnly) {
    MakeBar({ 1, 3 });
    In([&] {
        EXPECT_EQ(Slot(0), 0u);
        EXPECT_NE(Slot(1), 0u);
        EXPECT_NE(Slot(3), 0u);
        MathVec2 pos, size;
        FrameGetRects(Slot(3), &pos, &size, nullptr, nullptr);
        // Three steps of 39 put it at 117, although set 2 has no slot.
        EXPECT_FLOAT_EQ(pos.x, 3 * 0.75f * 52); // set 3 keeps its place
        EXPECT_FLOAT_EQ(size.x, 52);
        MathVec2 measured;
        // The offered 160 x 40 would fit slots of 49 by width, but the height limits them to 40;
        // with overlaps the width comes to 130.
        FrameMeasure(&measured, m_bar, { 4 * 40, 40 });
        EXPECT_FLOAT_EQ(measured.x, 3.25f * 40);
        EXPECT_FLOAT_EQ(measured.y, 40);
        EXPECT_EQ(State(1).weaponId, 100u);
        EXPECT_EQ(State(1).offHandId, 101u);
        EXPECT_TRUE(FrameHasTooltip(Slot(1)));
        EXPECT_FALSE(FrameHasTooltip(Slot(3))); // no items
        // The running bar reacts within the call, so the slot can be looked up on the next line.
        PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + 0, 1);
        EXPECT_NE(Slot(0), 0u);
        PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + 3, 0);
        EXPECT_EQ(Slot(3), 0u);
    });
}

// Walks one bar through request, refusal, a differing confirmation and a held item. Set 2 is left
// disabled on purpose, and the steps build on each other, so their order matters.
TEST_F(WeaponBar, SelectingWithAChangePending) {
    MakeBar({ 0, 1, 3 });
    In([&] {
        const unsigned before = LastRequest().count;
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(1), nullptr);
        EXPECT_EQ(LastRequest().count, before + 1);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_CHANGE_WEAPON_SET);
        EXPECT_EQ(LastRequest().words[1], 1u);
        // The slots already show set 1, though no confirmation has come.
        EXPECT_TRUE(State(1).current);
        EXPECT_FALSE(State(0).current);
        // A second select while one is pending is ignored.
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(3), nullptr);
        EXPECT_EQ(LastRequest().count, before + 1);
        // The refusal shows the current set again.
        FrameBroadcast(UI_MSG_WEAPON_SET_CHANGE_FAILED, nullptr, nullptr);
        EXPECT_TRUE(State(0).current);
        EXPECT_FALSE(State(1).current);
        // A disabled set is not selected.
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(2), nullptr);
        EXPECT_EQ(LastRequest().count, before + 1);
        // The server reports another set than the one asked for: the
        // reported set is the player's and becomes current.
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(1), nullptr);
        // Set 1 is still pending here; the confirmation for set 3 both moves the current set and
        // ends the wait.
        Reported(3);
        EXPECT_TRUE(State(3).current);
        EXPECT_FALSE(State(1).current);
        // Selecting the current set while holding a bundle drops it and asks
        // for no change.
        ASSERT_TRUE(CharCliAgentSetHeldItem(ME, 77));
        // Taken again after the earlier requests, so the drop is counted on its own.
        const unsigned count = LastRequest().count;
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(3), nullptr);
        EXPECT_EQ(LastRequest().count, count + 1);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_DROP_BUNDLE);
        // A set past the four is refused.
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(9), nullptr);
        // Number 9 is turned away in the bar's message handler, before Select is reached.
        EXPECT_EQ(LastRequest().count, count + 1);
    });
}

TEST_F(WeaponBar, TheReportKeyReportsTheSelectedSet) {
    MakeBar({ 0, 1 });
    // Kept outside the blocks so that the last one can restore the mapping, which outlives the
    // bar.
    uint32_t saved[FRAME_KEY_REMAP_COUNT] = {};
    const uint32_t key = 70;
    In([&] {
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
        uint32_t remap[FRAME_KEY_REMAP_COUNT];
        std::copy(saved, saved + FRAME_KEY_REMAP_COUNT, remap);
        // The table is indexed by key and holds the command, so key 70 now triggers the report.
        remap[key] = GM_KEY_COMMAND_REPORT;
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
        const EventKey down = { key, 0, 0 };
        EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
    });
    In([&] {
        ASSERT_TRUE(GmIsReportKeyDown());
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(1), nullptr);
        // Select sends the set change first and the report second, so the report is the last
        // request seen.
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_REPORT_WEAPON_SET);
        EXPECT_EQ(LastRequest().words[1], ME);
        EXPECT_EQ(LastRequest().words[2], 100u);
        EXPECT_EQ(LastRequest().words[3], 101u);
        // A set without items reports nothing.
        FrameBroadcast(UI_MSG_WEAPON_SET_CHANGE_FAILED, nullptr, nullptr);
        // The failure message above ended the pending change. Without it, Select would stop early
        // and the unchanged count would say nothing about empty sets.
        const unsigned count = LastRequest().count;
        // Set 0 is current and nothing is held, so neither a set change nor a drop can add to the
        // count.
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(0), nullptr);
        EXPECT_EQ(LastRequest().count, count);
        const EventKey up = { key, 0, 0 };
        EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
    });
    In([&] {
        EXPECT_FALSE(GmIsReportKeyDown());
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
    });
}

// Covers a skip in the middle and a wrap at each end. Forward from 1 passes 2 and reaches 3,
// forward from 3 passes 0 and reaches 1, and backward from 1 passes 0 and reaches 3.
TEST_F(WeaponBar, CyclingSkipsDisabledSets) {
    MakeBar({ 1, 3 });
    In([&] {
        // Starts the bar from an enabled set. The later confirmations are needed as well, since a
        // pending change would block the next cycle.
        Reported(1);
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_CYCLE, reinterpret_cast<void *>(1), nullptr);
        EXPECT_EQ(LastRequest().words[1], 3u);
        Reported(3);
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_CYCLE, reinterpret_cast<void *>(1), nullptr);
        EXPECT_EQ(LastRequest().words[1], 1u);
        Reported(1);
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_CYCLE, nullptr, nullptr);
        EXPECT_EQ(LastRequest().words[1], 3u);
    });
}

TEST_F(WeaponBar, GrowthAndHits) {
    MakeBar({ 0, 1 });
    In([&] {
        EXPECT_FLOAT_EQ(State(0).growth, 1.0f);
        EXPECT_FLOAT_EQ(State(1).growth, 0.75f);
        FrameSendMessage(m_bar, WEAPON_BAR_MSG_SELECT, reinterpret_cast<void *>(1), nullptr);
        Reported(1);
        // Brings the item client into line with the bar, because a content update takes the
        // current set from there and would otherwise turn the slots back.
        ASSERT_TRUE(ItemCliSetWeaponSet(ME, 1));
    });
    In([&] {
        // Ticks of 0.05 s: a quarter takes 0.125 s.
        const FrameMsgTick tick = { 0.05f, 0.05f };
        for (unsigned k : { 0u, 1u })
            IFrameLookup(Slot(k))->msg.Send(FRAME_MSG_TICK, const_cast<FrameMsgTick *>(&tick), nullptr);
        // One tick moves growth by 2 x 0.05 = 0.1: up from 0.75 for set 1, down from 1 for set 0.
        EXPECT_FLOAT_EQ(State(1).growth, 0.85f);
        EXPECT_FLOAT_EQ(State(0).growth, 0.9f);
        // Two more ticks reach the limits, where growth is clamped; the third finds it at its
        // target and ends the ticking.
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned k : { 0u, 1u })
                IFrameLookup(Slot(k))->msg.Send(FRAME_MSG_TICK, const_cast<FrameMsgTick *>(&tick), nullptr);
        EXPECT_FLOAT_EQ(State(1).growth, 1.0f);
        EXPECT_FALSE(State(0).current);
        EXPECT_FLOAT_EQ(State(0).growth, 0.75f);
        // The dimmed slot is hit only inside its smaller square.
        struct Case {
            float x, y;
            uint32_t hit;
        };
        // At growth 0.75 the drawn square runs from 6.5 to 45.5, so 5 and 47 miss while 45 still
        // hits.
        const Case cases[] = { { 26, 26, 1 }, { 5, 5, 0 }, { 45, 26, 1 }, { 47, 26, 0 } };
        for (const Case & c : cases) {
            // Neither 0 nor 1, so a hit test that writes no answer would fail the comparison.
            uint32_t hit = 9;
            FrameMsgHitTest h = { c.x, c.y, 52, 52, &hit };
            IFrameLookup(Slot(0))->msg.Send(FRAME_MSG_HIT_TEST, &h, nullptr);
            EXPECT_EQ(hit, c.hit) << c.x;
        }
    });
}

TEST_F(WeaponBar, WeaponsDroppedOnSlots) {
    MakeBar({ 0, 1 });
    In([&] {
        struct Case {
            unsigned item;
            uint32_t answer;
        };
        // Item 102 exists but is no weapon-set item, and 999 has no data; for both the answer has
        // to stay at its initial 0.
        const Case cases[] = { { 100, GM_DROP_ANSWER_EQUIP }, { 101, GM_DROP_ANSWER_EQUIP }, { 102, 0 }, { 999, 0 } };
        for (const Case & c : cases) {
            uint32_t answer = 0;
            FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)c.item), &answer, 0, 0 };
            IFrameLookup(Slot(1))->msg.Send(FRAME_MSG_DRAG_OVER, &d, nullptr);
            EXPECT_EQ(answer, c.answer) << c.item;
        }
        // On the current set: equipped at once.
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)100), nullptr, 0, 0 };
        // Set 0 is current, so the equip request goes out without asking for a set change.
        IFrameLookup(Slot(0))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
        ASSERT_EQ(Heard().size(), 1u);
        EXPECT_EQ(Heard()[0], (std::vector<uint32_t>{ 100, ME }));
        // On another set: the set is asked for and shown, then equipped.
        IFrameLookup(Slot(1))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_CHANGE_WEAPON_SET);
        EXPECT_EQ(LastRequest().words[1], 1u);
        // The second equip request follows in the same call, since the early display has already
        // made slot 1 current.
        EXPECT_EQ(Heard().size(), 2u);
        // While that change is pending a drop on set 0 asks nothing.
        const unsigned count = LastRequest().count;
        // Slot 0 stopped being shown as current when set 1 was requested, so it asks the bar
        // first. The bar refuses while set 1 is pending, and the item is not equipped.
        IFrameLookup(Slot(0))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
        EXPECT_EQ(LastRequest().count, count);
        EXPECT_EQ(Heard().size(), 2u);
    });
}

} // namespace
