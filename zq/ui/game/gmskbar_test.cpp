// The skill bar: its grid, what each slot tells its icon, clicks, drags
// between slots and drops from other windows, and the placing of skills
// with their copies, conflicts and sealed decks.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/log.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"

#include "base/rtl/math.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the lowest id above after whose record carries that same id and passes fits. Id 0 is
// never tried, so 0 can mean that nothing was found. Passing the last result as after gives the
// next match: after = 12 starts at 13.
uint32_t FindSkill (const std::function<bool(const SkillData &)> & fits, uint32_t after = 0) {
    for (uint32_t id = after + 1; id < SKILLS; ++id)
        if (ConstSkillGetData(id).Id() == id && fits(ConstSkillGetData(id)))
            return id;
    return 0;
}

constexpr uint32_t SPECIAL = SKILLFLAG_ELITE | SKILLFLAG_LIMITED | SKILLFLAG_TWICE_ON_BAR | SKILLFLAG_LINKED_STANDS_IN;

// Skills picked through this filter carry none of the SPECIAL flags, so the tests can place them
// without meeting the limited-skill rule, which has a test with its own filter.
bool Plain (const SkillData & r) {
    return !(r.Flags() & SPECIAL) && r.Title() != 5 && r.Title() != 6 && r.Id() != 3068 && r.Id() != 411;
}

TEST(SkillBarGrid, ColumnsByAspect) {
    struct Case {
        float w, h;
        bool singleRow;
        unsigned columns, rows;
        float icon;
    };
    // The icon is the side of a square cell. 256 x 128 fits 4 by 2 cells of 64, while a single row
    // must divide the width by eight: 256 / 8 = 32. A height of 0 still gives a usable 8 by 1
    // grid, with icons of size 0.
    const Case cases[] = {
        { 64, 512, false, 1, 8, 64 },
        { 512, 64, false, 8, 1, 64 },
        { 256, 128, false, 4, 2, 64 },
        { 100, 320, false, 1, 8, 40 }, // 1 and 2 columns tie: the fewer win
        { 256, 128, true, 8, 1, 32 },
        { 300, 0, false, 8, 1, 0 },
    };
    for (const Case & c : cases) {
        const GmSkillBarGrid g = GmSkillBarGetGrid(c.w, c.h, c.singleRow);
        EXPECT_EQ(g.columns, c.columns) << c.w << " x " << c.h;
        EXPECT_EQ(g.rows, c.rows) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(g.icon, c.icon) << c.w << " x " << c.h;
    }
}

// Gives each test two agents with the same bar, a third agent to target, a game map and a
// listening frame. The bar frame is left to MakeBar because style and agent differ between tests,
// and because a test may first change the character to see that a new bar picks the state up.
class SkillBar : public uitest::RootInterface {
protected:
    // ME is the controlled agent and HERO is registered as a hero. FOE is a plain agent without a
    // bar.
    static constexpr unsigned ME = 10, HERO = 40, FOE = 30;
    // Three different skills in ascending id order. SetUp puts m_a in slot 0 and m_b in slot 1 of
    // both bars; m_c starts on neither, which makes it the skill to add.
    uint32_t m_a = 0, m_b = 0, m_c = 0;
    // Stays 0 until MakeBar runs, and TearDown destroys the bar on a nonzero value.
    FrameId m_bar = 0;
    FrameId m_listener = 0;
    // Holds the key table while a test binds its own keys. The test that fills it also writes it
    // back; TearDown does not.
    uint32_t m_remap[FRAME_KEY_REMAP_COUNT] = {};
    // Static because Listen is a static procedure and has no fixture pointer. The list therefore
    // outlives a test, and SetUp has to clear it.
    static std::vector<std::pair<uint32_t, uint32_t>> & Heard () {
        static std::vector<std::pair<uint32_t, uint32_t>> s_heard;
        return s_heard;
    }
    static uint32_t & Suppressed () {
        static uint32_t s_value;
        return s_value;
    }
    // Plays the rest of the interface for the bar. The suppression query passes a pointer to a
    // uint32_t that receives the answer, while the deck builder message carries the agent number
    // in the pointer value itself, which must not be dereferenced.
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_ACTIONS_SUPPRESSED_QUERY) {
            *static_cast<uint32_t *>(msg) = Suppressed();
            return 0;
        }
        if (hdr.msgId == UI_MSG_DECK_BUILDER_OPEN) {
            Heard().push_back({ hdr.msgId, (uint32_t)(uintptr_t)msg });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    // The base class comes first because the root frame and In are used below. Each skill search
    // starts after the previous find, which keeps the three ids apart.
    void SetUp () override {
        uitest::RootInterface::SetUp();
        m_a = FindSkill(Plain);
        m_b = FindSkill(Plain, m_a);
        m_c = FindSkill(Plain, m_b);
        Heard().clear();
        Suppressed() = 0;
        // An ASSERT that fails inside this lambda returns from the lambda alone; the code after
        // the In call still runs.
        In([&] {
            const float p[3] = { 0, 0, 0 };
            for (unsigned a : { ME, HERO, FOE })
                GmTestAgentSet(a, p, 100);
            CharCliAgentSetControlled(ME);
            ASSERT_TRUE(CharCliHeroSet({ 3, HERO, 0, 0 }));
            // Slots 2 to 7 are empty. ME and HERO get identical bars, so skill and slot alone
            // cannot tell their messages apart and the agent has to be compared.
            const uint32_t bar[] = { m_a, m_b, 0, 0, 0, 0, 0, 0 };
            ASSERT_TRUE(CharCliSkillBarSet(ME, 8, bar));
            ASSERT_TRUE(CharCliSkillBarSet(HERO, 8, bar));
            // A game map is the default here; tests about outposts switch the kind themselves.
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            m_listener = FrameCreate(UiGetRootFrame(), 0, 399, Listen, nullptr, nullptr);
            FrameSubscribe(m_listener, UI_MSG_ACTIONS_SUPPRESSED_QUERY);
            FrameSubscribe(m_listener, UI_MSG_DECK_BUILDER_OPEN);
        });
    }
    // Frames go first, while the agents and bars they show still exist. The character, account,
    // preference and mission state lives outside the fixture and would otherwise carry over into
    // the next test.
    void TearDown () override {
        In([&] {
            if (m_bar)
                FrameDestroy(m_bar);
            FrameDestroy(m_listener);
            GmTestAgentClear();
            CharCliBuildReset();
            CharCliBarStateReset();
            CharCliSkillOwnedReset();
            CharCliHeroRemoveAll();
            CharCliAgentRemoveAll();
            CharCliAgentSetControlled(0);
            AccountCliUnlockedSkillsReset();
            PrefSetFlag(SKILL_SLOT_PREF_NO_TIPS, 0);
            MissionCliContext()->mapKind = 0;
            MissionCliContext()->missionId = 0;
        });
        uitest::RootInterface::TearDown();
    }
    // A bar of the style under the root, 512 x 64, showing the agent.
    void MakeBar (uint32_t style, unsigned agent) {
        In([&] {
            // Child id 398 must differ from the listener's 399 and from the 397 of the second bar
            // in the tooltip test, as all three are children of the root.
            m_bar = FrameCreate(UiGetRootFrame(), style, 398, GmSkillBarProc, nullptr, L"SkillBar");
            FrameSetRect(m_bar, { 0, 0 }, { 512, 64 });
            // The agent number travels as the pointer value, not as an address.
            FrameSendMessage(m_bar, SKILL_BAR_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
            FrameUpdateLayout(UiGetRootFrame());
        });
    }
    // Slot k is the bar's child with id k, the icon is a child of the slot, and the overlays are
    // children of the icon. These helpers need MakeBar to have run.
    FrameId Slot (unsigned k) const { return FrameGetChild(m_bar, (int32_t)k); }
    FrameId Icon (unsigned k) const { return FrameGetChild(Slot(k), SKILL_SLOT_CHILD_ICON); }
    // An icon state counts as shown when its child frame exists; how it is drawn is not examined.
    bool Overlay (unsigned k, int32_t child) const { return FrameGetChild(Icon(k), child) != 0; }
    unsigned IconSkill (unsigned k) const {
        unsigned skill = 0;
        FrameSendMessage(Icon(k), GM_CTL_SKILL_IMAGE_MSG_GET_SKILL, nullptr, &skill);
        return skill;
    }
    // Reads the character's stored bar, not the icon, as a pair of skill and copy. A skill of 0 is
    // an empty slot.
    static std::pair<uint32_t, uint32_t> HotKey (unsigned agent, unsigned k) {
        uint32_t skill, copy;
        CharCliSkillGetHotKeyState(agent, k, &skill, &copy);
        return { skill, copy };
    }
    // Sends the button press straight to the slot, so no hit test by position takes part. No
    // release follows: the slot's reaction to the press alone is what the tests see.
    void Press (unsigned k) {
        FrameMsgMouse down = { 0, 0, 1, 1, 1, 1, 0 };
        IFrameLookup(Slot(k))->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
    }
    uint32_t Query (unsigned k, const GmSkillDrag & record) {
        // The preset 77 makes an untouched answer visible: an expected 0 can come only from the
        // slot writing it.
        uint32_t answer = 77;
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_SKILL, const_cast<GmSkillDrag *>(&record), &answer, 0, 0 };
        IFrameLookup(Slot(k))->msg.Send(FRAME_MSG_DRAG_OVER, &d, nullptr);
        return answer;
    }
    void DropOn (unsigned k, const GmSkillDrag & record) {
        // The answer starts as an accepted move, as if the hover had already agreed. A refusal
        // after this call thus comes from the slot's handling of the drop itself.
        uint32_t answer = GM_DROP_ANSWER_MOVE;
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_SKILL, const_cast<GmSkillDrag *>(&record), &answer, 0, 0 };
        IFrameLookup(Slot(k))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
    }
    static CharBarRequest LastRequest () {
        CharBarRequest r;
        CharCliGetLastBarRequest(&r);
        return r;
    }
};

// Shows that y grows upward. In a 64 x 512 bar the eight cells are 64 high, so slot 0 at the top
// starts at 512 - 64 = 448 and slot 7 at 0.
TEST_F(SkillBar, LaysOutSlotZeroTopLeft) {
    MakeBar(0xc000, ME);
    In([&] {
        FrameSetRect(m_bar, { 0, 0 }, { 64, 512 });
        IFrameLayoutPass();
        MathVec2 pos, size;
        FrameGetRects(Slot(0), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.y, 448);
        EXPECT_FLOAT_EQ(size.x, 64);
        FrameGetRects(Slot(7), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.y, 0);
        MathVec2 dims = {};
        FrameSendMessage(m_bar, SKILL_BAR_MSG_GET_ICON_DIMS, &dims, nullptr);
        EXPECT_FLOAT_EQ(dims.x, 64);
        MathVec2 measured;
        // Measuring works from the size offered, not the current 64 x 512 rectangle: 256 x 128
        // takes 4 by 2 icons of 64 and is filled exactly.
        FrameMeasure(&measured, m_bar, { 256, 128 });
        EXPECT_FLOAT_EQ(measured.x, 256);
        EXPECT_FLOAT_EQ(measured.y, 128);
    });
}

TEST_F(SkillBar, SlotsShowTheCharactersState) {
    In([&] {
        // Set before the bar exists, so the first checks below cover what a new slot reads for
        // itself; the later ones cover changes that arrive while it is shown.
        ASSERT_TRUE(CharCliSkillSetRecharge(ME, 1, 30000, 40));
        ASSERT_TRUE(CharCliSkillSetHotKeyDisabled(ME, 0, true));
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, m_remap);
        // Starting from a zeroed table leaves key 49 as the one binding, which is why slot 1 must
        // show no key.
        uint32_t remap[FRAME_KEY_REMAP_COUNT] = {};
        remap[49] = 164; // slot 0 on key 49
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
    });
    MakeBar(0xc000, ME);
    In([&] {
        EXPECT_EQ(IconSkill(0), m_a);
        EXPECT_EQ(IconSkill(1), m_b);
        EXPECT_EQ(IconSkill(2), 0u);
        EXPECT_TRUE(Overlay(1, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE));
        EXPECT_FALSE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE));
        EXPECT_TRUE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_MARK_0)); // disabled
        EXPECT_TRUE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY));
        EXPECT_FALSE(Overlay(1, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY)); // no key bound
        // Broadcasts reach the slot of their skill and copy.
        ASSERT_TRUE(CharCliSkillSetPending(ME, m_b, 0, true));
        EXPECT_TRUE(Overlay(1, GM_CTL_SKILL_IMAGE_CHILD_GLOW));
        EXPECT_FALSE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_GLOW));
        ASSERT_TRUE(CharCliSkillSetActiveHotKey(ME, 0));
        EXPECT_TRUE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_MARK_10));
        ASSERT_TRUE(CharCliSkillSetRecharge(ME, 1, 0, 40));
        EXPECT_FALSE(Overlay(1, GM_CTL_SKILL_IMAGE_CHILD_RECHARGE));
        // Adrenaline fills toward the skill's cost in a game map.
        const uint32_t cost = ConstSkillGetData(m_a).Adrenaline();
        // One point short of the cost keeps the skill uncharged, and the test for 0 stops the
        // unsigned subtraction from wrapping. A cost of 5 stores 4 and expects the overlay; costs
        // of 1 and 0 both store 0 and expect none, hence cost > 1.
        ASSERT_TRUE(CharCliSkillSetHotKeyAdrenaline(ME, 0, cost ? cost - 1 : 0));
        EXPECT_EQ(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_CHARGE), cost > 1);
        // Another agent's broadcast is not this bar's.
        ASSERT_TRUE(CharCliSkillSetHotKeyDisabled(HERO, 1, true));
        EXPECT_FALSE(Overlay(1, GM_CTL_SKILL_IMAGE_CHILD_MARK_0));
        // A new skill in a game map plays the capture flash.
        ASSERT_TRUE(CharCliSkillSetHotKey(ME, 3, m_c, 0));
        EXPECT_EQ(IconSkill(3), m_c);
        EXPECT_TRUE(Overlay(3, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE));
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, m_remap);
    });
}

TEST_F(SkillBar, AStaleCacheIsReadAgain) {
    MakeBar(0xc000, ME);
    In([&] {
        // The bar changes without its broadcast reaching the slots first.
        const uint32_t bar[] = { m_c, m_b };
        ASSERT_TRUE(CharCliSkillBarSet(ME, 2, bar));
        // The message names m_c, while slot 0 was created showing m_a. The glow can appear there
        // only if the slot matches against the present bar.
        ASSERT_TRUE(CharCliSkillSetPending(ME, m_c, 0, true));
        EXPECT_EQ(IconSkill(0), m_c);
        EXPECT_TRUE(Overlay(0, GM_CTL_SKILL_IMAGE_CHILD_GLOW));
    });
}

TEST_F(SkillBar, TooltipsFollowFlag52) {
    MakeBar(0xc000, ME);
    In([&] {
        FrameId other = FrameCreate(UiGetRootFrame(), 0x11100, 397, GmSkillBarProc, nullptr, nullptr);
        // Both bars show the same agent, so a difference in tooltips comes from the style.
        FrameSendMessage(other, SKILL_BAR_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
        EXPECT_TRUE(FrameHasTooltip(Slot(0)));
        EXPECT_FALSE(FrameHasTooltip(Slot(2))); // empty
        // The flag is changed with the bars already up: the tooltip has to go and come back
        // without rebuilding a slot.
        PrefSetFlag(SKILL_SLOT_PREF_NO_TIPS, 1);
        EXPECT_FALSE(FrameHasTooltip(Slot(0)));
        EXPECT_TRUE(FrameHasTooltip(FrameGetChild(other, 0))); // the deck builder's keeps it
        PrefSetFlag(SKILL_SLOT_PREF_NO_TIPS, 0);
        EXPECT_TRUE(FrameHasTooltip(Slot(0)));
        // TearDown knows m_bar but not this second bar, so the test destroys it.
        FrameDestroy(other);
    });
}

TEST_F(SkillBar, Clicks) {
    MakeBar(0xc000, ME);
    In([&] {
        // Use on click in a game map.
        CharSkillUse before;
        // The fixture does not reset the use counter, so the test compares against a count taken
        // beforehand rather than against fixed numbers.
        CharCliGetLastSkillUse(&before);
        // The hero part below relies on this target too: its use request must carry FOE in word 4.
        AvSetTarget(FOE);
        Press(1);
        CharSkillUse use;
        CharCliGetLastSkillUse(&use);
        EXPECT_EQ(use.count, before.count + 1);
        EXPECT_EQ(use.skillId, m_b);
        Press(2); // empty
        CharCliGetLastSkillUse(&use);
        EXPECT_EQ(use.count, before.count + 1);

        // A hero's bar: use on the target, cancel the active one, toggle while
        // actions are suppressed.
        FrameSendMessage(m_bar, SKILL_BAR_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        Press(0);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_HERO_SKILL_USE);
        EXPECT_EQ(LastRequest().words[4], FOE);
        // With hot key 0 active, the very same press on slot 0 becomes a cancel instead of a use.
        ASSERT_TRUE(CharCliSkillSetActiveHotKey(HERO, 0));
        Press(0);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_HERO_SKILL_CANCEL);
        // Listen now answers the bar's query with 1, and the press turns into a toggle. Word 2 of
        // the request is the slot, here 1.
        Suppressed() = 1;
        Press(1);
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_HERO_SKILL_TOGGLE);
        EXPECT_EQ(LastRequest().words[2], 1u);
        Suppressed() = 0;
    });
}

TEST_F(SkillBar, AClickOutsideAGameMapDragsTheSkill) {
    MakeBar(0xe000, ME);
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        CharSkillUse before;
        CharCliGetLastSkillUse(&before);
        Press(1);
        CharSkillUse use;
        CharCliGetLastSkillUse(&use);
        EXPECT_EQ(use.count, before.count); // not used
        // The drag ends without a target: the slot keeps its skill.
        FrameMouseOpCancel();
        EXPECT_EQ(HotKey(ME, 1).first, m_b);
    });
}

// With the report key held a click in an outpost reports the bar to the
// party (agent action 9) and neither uses nor drags the skill; in a game
// map the key changes nothing.
TEST_F(SkillBar, TheReportKeyReportsTheBarInAnOutpost) {
    MakeBar(0xc000, ME);
    const uint32_t key = 70;
    In([&] {
        uint32_t remap[FRAME_KEY_REMAP_COUNT];
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, m_remap);
        // Works on a copy of the full table, so that key 70 is the one entry that changes.
        std::copy(m_remap, m_remap + FRAME_KEY_REMAP_COUNT, remap);
        remap[key] = GM_KEY_COMMAND_REPORT;
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
        const EventKey down = { key, 0, 0 };
        EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
    });
    In([&] {
        // The key press was raised in the In block before. Without this check, a key that never
        // registered would show up merely as a missing report.
        ASSERT_TRUE(GmIsReportKeyDown());
        // No game connection here: each request shows as its log line.
        LogQueue * log = LogQueueCreate(0);
        // Counting also drains the queue, so each call sees just the lines written since the one
        // before: 1 after the outpost press, then 0 after the press in the game map.
        auto reports = [log] {
            unsigned n = 0;
            int severity = 0;
            while (const wchar_t * line = LogQueueNext(log, &severity))
                n += std::wstring(line).find(L"message 38 not sent") != std::wstring::npos;
            return n;
        };
        CharSkillUse before;
        CharCliGetLastSkillUse(&before);
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        Press(1);
        EXPECT_EQ(reports(), 1u);
        CharSkillUse use;
        CharCliGetLastSkillUse(&use);
        EXPECT_EQ(use.count, before.count);
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        Press(1);
        EXPECT_EQ(reports(), 0u);
        CharCliGetLastSkillUse(&use);
        // The key is still held here, yet the skill is used as usual because the map kind has
        // changed.
        EXPECT_EQ(use.count, before.count + 1);
        LogQueueDestroy(log);
        // Releases the key while it is still bound to the report command; the old table comes back
        // in the next block.
        const EventKey up = { key, 0, 0 };
        EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
    });
    In([&] { FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, m_remap); });
}

TEST_F(SkillBar, DeckBuilderButtonsOpenTheDeckBuilderAndDarken) {
    MakeBar(0x14100 | SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON, HERO);
    In([&] {
        // Slot 4 is empty, but as a deck builder button it still responds.
        Press(4);
        ASSERT_EQ(Heard().size(), 1u);
        EXPECT_EQ(Heard()[0].second, HERO);
        // Names the agent whose deck is being built. A match with the bar's agent darkens the
        // slots, and the null broadcast, agent 0, clears them again.
        FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        EXPECT_NE(FrameGetChild(Slot(4), SKILL_SLOT_CHILD_DARKENER), 0u);
        FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, nullptr, nullptr);
        EXPECT_EQ(FrameGetChild(Slot(4), SKILL_SLOT_CHILD_DARKENER), 0u);
    });
}

TEST_F(SkillBar, DragsBetweenSlotsAndFromLists) {
    MakeBar(0xc000, ME);
    In([&] {
        struct Case {
            unsigned map;
            GmSkillDrag record;
            unsigned target;
            uint32_t answer;
        };
        // A record is the skill, its agent and the source slot. The first two rows send the same
        // record, so the map kind alone turns 0 into a move. The last three all start from slot 0
        // in a game map, where a move within the bar is still allowed.
        const Case cases[] = {
            { MISSION_MAP_GAME, { m_c, ME, GM_SKILL_DRAG_ELSEWHERE }, 3, 0 }, // from a list in a game map
            { MISSION_MAP_OUTPOST, { m_c, ME, GM_SKILL_DRAG_ELSEWHERE }, 3, GM_DROP_ANSWER_MOVE },
            { MISSION_MAP_GAME, { m_a, ME, 0 }, 5, GM_DROP_ANSWER_MOVE }, // within the bar
            { MISSION_MAP_GAME, { m_a, ME, 0 }, 0, 0 }, // onto its own skill
            { MISSION_MAP_GAME, { m_a, HERO, 0 }, 5, 0 }, // another agent's
        };
        for (const Case & c : cases) {
            MissionCliContext()->mapKind = c.map;
            EXPECT_EQ(Query(c.target, c.record), c.answer) << c.record.skillId << " to " << c.target;
        }
        // Slot 0 to slot 5 swaps (a move onto the empty slot).
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        // Afterwards slot 0 holds what slot 5 had, which is nothing. The steps below build on m_a
        // being in slot 5.
        DropOn(5, { m_a, ME, 0 });
        EXPECT_EQ(HotKey(ME, 5).first, m_a);
        EXPECT_EQ(HotKey(ME, 0).first, 0u);
        // A source that changed meanwhile: nothing happens.
        DropOn(3, { m_b, ME, 5 });
        EXPECT_EQ(HotKey(ME, 5).first, m_a);
        EXPECT_EQ(HotKey(ME, 3).first, 0u);
        EXPECT_FALSE(Overlay(3, GM_CTL_SKILL_IMAGE_CHILD_SELECTED));
        // A skill leaving the bar (answer 5) empties its slot.
        FrameMsgDrag end = { 0, 0, MOUSE_OP_DRAG_SKILL, nullptr, reinterpret_cast<void *>((uintptr_t)GM_DROP_ANSWER_LEAVE), 0, 0 };
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        // Goes to the slot the skill came from, not to a target. The answer is the pointer value
        // itself here, whereas Query passes the address of a variable.
        IFrameLookup(Slot(5))->msg.Send(FRAME_MSG_MOUSE_OP_END, &end, nullptr);
        EXPECT_EQ(HotKey(ME, 5).first, 0u);
    });
}

TEST_F(SkillBar, PlacingCopiesConflictsAndDecks) {
    uint32_t lim[4] = {};
    // Each search continues after the previous find, which gives four different limited skills:
    // one more than the bar may hold.
    for (unsigned i = 0; i < 4; ++i)
        lim[i] = FindSkill([] (const SkillData & r) { return (r.Flags() & SKILLFLAG_LIMITED) && !(r.Flags() & (SKILLFLAG_ELITE | SKILLFLAG_LINKED_STANDS_IN)) && r.Title() != 5 && r.Title() != 6; }, i ? lim[i - 1] : 0);
    ASSERT_NE(lim[3], 0u);
    MakeBar(0xe000, ME);
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        // Not owned: not placed.
        GmSkillSlotPlaceSkill(ME, 4, m_c);
        // CharCliSkillBarSet put skills on the bar without any owned copies, but placing one
        // through GmSkillSlotPlaceSkill asks for ownership, and none was set for m_c.
        EXPECT_EQ(HotKey(ME, 4).first, 0u);
        // One copy owned and on the bar: it moves.
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(m_a, 1));
        GmSkillSlotPlaceSkill(ME, 4, m_a);
        EXPECT_EQ(HotKey(ME, 4), std::make_pair(m_a, 0u));
        EXPECT_EQ(HotKey(ME, 0).first, 0u);
        // Two copies owned, both on the bar: copy 0 moves.
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(m_b, 2));
        // Now slot 1 holds copy 0 and slot 2 copy 1, so no owned copy is free and one on the bar
        // has to move.
        ASSERT_TRUE(CharCliSkillSetHotKey(ME, 2, m_b, 1));
        GmSkillSlotPlaceSkill(ME, 6, m_b);
        EXPECT_EQ(HotKey(ME, 6), std::make_pair(m_b, 0u));
        EXPECT_EQ(HotKey(ME, 1).first, 0u);
        EXPECT_EQ(HotKey(ME, 2), std::make_pair(m_b, 1u));
        // The server says more copies are on the bar than owned: copy 0 moves.
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(m_b, 1));
        GmSkillSlotPlaceSkill(ME, 7, m_b);
        EXPECT_EQ(HotKey(ME, 7), std::make_pair(m_b, 0u));
        EXPECT_EQ(HotKey(ME, 6).first, 0u);

        // A fourth limited skill: the third found from hot key 7 down goes,
        // and the chat says which.
        const uint32_t bar[] = { lim[0], lim[1], lim[2], 0, 0, 0, 0, 0 };
        // Replaces the whole bar, so the copies of m_b from the steps above no longer count.
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, bar));
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(lim[3], 1));
        GmSkillSlotPlaceSkill(ME, 5, lim[3]);
        EXPECT_EQ(HotKey(ME, 5).first, lim[3]);
        // Counting down from hot key 7, lim[2] in slot 2 is the first limited skill, lim[1] the
        // second and lim[0] in slot 0 the third, so slot 0 is emptied.
        EXPECT_EQ(HotKey(ME, 0).first, 0u);
        EXPECT_EQ(HotKey(ME, 1).first, lim[1]);

        // Sealed decks: the deck decides, whatever is owned.
        MissionCliContext()->missionId = 830;
        PrefSetValue(GM_SKILL_PREF_SEALED_SEED, 0);
        // m_c is still not owned, so under the ownership rule slot 3 has to keep this value.
        const uint32_t before = HotKey(ME, 3).first;
        GmSkillSlotPlaceSkill(ME, 3, m_c); // no seed: ownership counts
        EXPECT_EQ(HotKey(ME, 3).first, before);
        MissionCliContext()->missionId = 722; // every skill may be placed
        // The same call as before, with nothing more owned; the mission id alone makes it succeed.
        GmSkillSlotPlaceSkill(ME, 3, m_c);
        EXPECT_EQ(HotKey(ME, 3).first, m_c);
        MissionCliContext()->missionId = 0;
    });
}

TEST_F(SkillBar, HeroesPlaceUnlockedSkillsOnly) {
    MakeBar(0x16100, HERO);
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        GmSkillSlotPlaceSkill(HERO, 3, m_c); // no unlock array: refused
        EXPECT_EQ(HotKey(HERO, 3).first, 0u);
        std::vector<uint32_t> words(ACCOUNT_UNLOCKED_SKILL_WORDS, 0);
        // One bit per skill id, 32 to a word: id 70 would be bit 6 of word 2.
        words[m_c / 32] |= 1u << (m_c % 32);
        ASSERT_TRUE(AccountCliSetUnlockedSkills((unsigned)words.size(), words.data()));
        // No owned copies are set for m_c, so for a hero the unlock bit is enough.
        GmSkillSlotPlaceSkill(HERO, 3, m_c);
        EXPECT_EQ(HotKey(HERO, 3).first, m_c);
        // A drop of a skill past the table is refused.
        DropOn(4, { SKILLS + 7, HERO, GM_SKILL_DRAG_ELSEWHERE });
        // Valid ids lie below SKILLS, so SKILLS + 7 has no record to look up and the slot must
        // stay empty.
        EXPECT_EQ(HotKey(HERO, 4).first, 0u);
        // Another agent's bar takes nothing from outside.
        GmSkillSlotPlaceSkill(FOE, 3, m_c);
    });
}

} // namespace
