// The effects window: its grid and measure, icons by group, stacked buffs
// with their timers, blinks and ranks, the status icons and upkeep mode.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charmission.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the lowest skill id above `after` whose data row has the given type, or 0 when none is
// left. Passing the previous result back in yields distinct skills, as the tests do for a, b and
// c. The mission marker is passed over because its icon has a code of its own, not one counted
// from CTL_EFFECT_SKILL_FIRST.
uint32_t SkillOfType (unsigned type, uint32_t after = 0) {
    // A row counts only if it carries its own index as id; the search starts at 1 at the lowest,
    // which leaves 0 free to mean "none".
    for (uint32_t id = after + 1; id < SKILLS; ++id)
        if (ConstSkillGetData(id).Id() == id && ConstSkillGetData(id).Type() == type && id != GM_EFFECT_SKILL_MISSION_MARKER)
            return id;
    return 0;
}

// With a side of 50, a 100 by 100 area holds two icons to a line, so the third starts a new line.
// In the 150 by 50 case the fourth icon lands at x 150, past the area's edge: with one line there
// is nowhere to wrap to.
TEST(EffectGrid, LayoutFromTheScreenCorner) {
    struct Case {
        float w, h;
        uint32_t placement;
        unsigned count;
        std::vector<MathVec2> positions;
    };
    const Case cases[] = {
        // Along the bottom from the left, a second line above.
        { 100, 100, 0, 3, { { 0, 50 }, { 50, 50 }, { 0, 0 } } },
        // From the right, growing up from the bottom.
        { 100, 100, 3, 3, { { 50, 0 }, { 0, 0 }, { 50, 50 } } },
        // One line across: icons continue along it.
        { 150, 50, 0, 4, { { 0, 0 }, { 50, 0 }, { 100, 0 }, { 150, 0 } } },
        // Narrower than tall: lines run upward or downward.
        { 50, 150, 4, 2, { { 0, 100 }, { 0, 50 } } },
    };
    for (const Case & c : cases) {
        // The layout writes through a bare pointer, so the vector must already hold c.count
        // elements.
        std::vector<MathVec2> got(c.count);
        float side = 0;
        GmEffectGetLayout(c.w, c.h, 50, c.placement, c.count, got.data(), &side);
        EXPECT_FLOAT_EQ(side, 50);
        for (unsigned i = 0; i < c.count; ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.positions[i].x) << c.w << " " << c.placement << " " << i;
            EXPECT_FLOAT_EQ(got[i].y, c.positions[i].y) << c.w << " " << c.placement << " " << i;
        }
    }
}

// The measure is the extent of the icons, not of the area offered. In the first case 100 / 50
// gives two icons across the short side and five icons need three steps along the long one, hence
// 150 of the 200 available.
TEST(EffectGrid, Measure) {
    struct Case {
        float w, h;
        unsigned count;
        MathVec2 size;
    };
    const Case cases[] = {
        { 200, 100, 5, { 150, 100 } }, // two across, ceil(5 / 2) along
        { 100, 200, 1, { 50, 50 } },
        { 0.5f, 300, 4, { 0, 1 } }, // no room across: one line, no division by 0
    };
    for (const Case & c : cases) {
        const MathVec2 size = GmEffectMeasure(c.w, c.h, 50, c.count);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.w << " x " << c.h;
    }
}

// Morale is shown as its signed distance from 100, so 110 becomes +10% with the plus written out.
TEST(EffectGrid, MoraleTexts) {
    struct Case {
        uint32_t morale;
        std::wstring text;
    };
    const Case cases[] = { { 95, L"-5%" }, { 110, L"+10%" }, { 40, L"-60%" } };
    for (const Case & c : cases) {
        // The longest texts here, such as "-60%", take five characters with the terminator.
        wchar_t text[8];
        GmEffectMoraleText(c.morale, text);
        EXPECT_EQ(std::wstring(text), c.text);
    }
}

// Fixture that puts one effects window under the root frame and feeds it through the client's
// character calls. Tests change buffs, morale or counters and then read the window's child frames,
// so they check what is displayed rather than what was stored.
class Effects : public uitest::RootInterface {
protected:
    // ME is the controlled agent and the one Open shows; OTHER supplies events that the window has
    // to ignore until it is pointed at that agent.
    static constexpr unsigned ME = 10, OTHER = 11;
    // Zero means no window is open. A test that destroys the window itself must also zero this, or
    // TearDown would destroy it a second time.
    FrameId m_window = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] { CharCliAgentSetControlled(ME); });
    }
    // The window goes first, so the resets after it do not run against live icons. The character
    // state is not owned by the window and would otherwise carry over into the next test.
    void TearDown () override {
        In([&] {
            if (m_window)
                FrameDestroy(m_window);
            CharCliBuffReset();
            CharCliCountersReset();
            CharCliBarStateReset();
            PrefSetFlag(GM_EFFECT_PREF_NO_TIPS, 0);
            CharCliAgentSetControlled(0);
            GmTestAgentClear();
        });
        uitest::RootInterface::TearDown();
    }
    // The style bits choose the mode: the tests add 0x2000 for upkeep and 0x4000 for compact icons
    // to the default 0x1000. Open enters In by itself, so tests call it outside their own In
    // blocks.
    void Open (uint32_t style = 0x1000) {
        In([&] {
            m_window = FrameCreate(UiGetRootFrame(), style, 397, GmEffectProc, nullptr, L"Effects");
            FrameSetRect(m_window, { 0, 0 }, { 300, 60 });
            // The agent id itself travels in the pointer argument; it is not an address.
            FrameSendMessage(m_window, GM_EFFECT_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
        });
    }
    // Collects the child codes in sibling order, so a comparison with a list checks the order of
    // the icons as well as their presence.
    std::vector<int32_t> Codes () const {
        std::vector<int32_t> codes;
        for (FrameId c = FrameGetRelative(m_window, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_window, FRAME_REL_NEXT_CHILD, c))
            codes.push_back(FrameGetChildId(c));
        return codes;
    }
    // Gives 0 when the skill has no icon, which the tests use to check that an icon is gone.
    FrameId IconOf (uint32_t skill) const { return FrameGetChild(m_window, CTL_EFFECT_SKILL_FIRST + (int32_t)skill); }
    // Uses EXPECT because a googletest ASSERT cannot leave a function that returns a value; after
    // a failure the caller goes on with the state as it stands.
    GmEffectSkillState State (uint32_t skill) const {
        GmEffectSkillState s = {};
        EXPECT_TRUE(GmEffectSkillGetState(IconOf(skill), &s)) << skill;
        return s;
    }
    // The skill selects the icon and buffId names the single buff for later updates and removal.
    // The start time is the moment of the call, so a duration runs from there.
    static CharBuff Buff (uint32_t skill, uint32_t buffId, uint32_t rank = 5, float duration = 0) { return { skill, buffId, rank, 0, duration, TimeGetMs() }; }
    // Sends the tick straight to one icon, so its time advances by a chosen amount without waiting
    // and the other icons stay where they are.
    static void Tick (FrameId icon, float seconds) {
        const FrameMsgTick tick = { seconds, seconds };
        IFrameLookup(icon)->msg.Send(FRAME_MSG_TICK, const_cast<FrameMsgTick *>(&tick), nullptr);
    }
    // Returns the encoded form of the text, not the readable one, so expectations have to be built
    // with TextEncodeFormat too.
    static std::wstring Text (FrameId frame) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(frame, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
};

// The hex arrives first yet ends up last, since groups come before arrival. Among the enchantments
// the later one leads: enchant2 stands before enchant1, and the second enchant1 buff raises the
// stack count without moving its icon.
TEST_F(Effects, IconsByGroupAndArrival) {
    const uint32_t enchant1 = SkillOfType(8), enchant2 = SkillOfType(8, enchant1), hex = SkillOfType(4);
    // A missing skill would come back as 0 and make the icon codes below meaningless.
    ASSERT_TRUE(enchant1 && enchant2 && hex);
    Open();
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(hex, 1)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(enchant1, 2)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(GM_EFFECT_SKILL_MISSION_MARKER, 3)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(enchant2, 4)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(enchant1, 5))); // stacks on its icon
        ASSERT_TRUE(CharCliBuffAdd(OTHER, Buff(hex, 6))); // another agent's
        ASSERT_TRUE(CharCliSetMorale(ME, 95));
        const int32_t E1 = CTL_EFFECT_SKILL_FIRST + (int32_t)enchant1, E2 = CTL_EFFECT_SKILL_FIRST + (int32_t)enchant2, H = CTL_EFFECT_SKILL_FIRST + (int32_t)hex;
        EXPECT_EQ(Codes(), (std::vector<int32_t>{ CTL_EFFECT_MISSION, CTL_EFFECT_MORALE, E2, E1, H }));
        EXPECT_EQ(State(enchant1).stacks, 2u);
        // Removing the last buff of a skill removes its icon; one of two
        // keeps it.
        ASSERT_TRUE(CharCliBuffRemove(5));
        EXPECT_EQ(State(enchant1).stacks, 1u);
        // OTHER still has buff 6 of the same skill, so the icon disappears only if that buff was
        // never counted for ME.
        ASSERT_TRUE(CharCliBuffRemove(1));
        EXPECT_EQ(IconOf(hex), 0u);
    });
}

// The mission status icon's completion by the mission's kind and world,
// the character's mission bits and a counted map's count left.
TEST_F(Effects, TheMissionIconFollowsTheMissionsCompletion) {
    Open();
    // Kind ANY: one that cannot be completed, in any world.
    constexpr uint32_t ANY = 99;
    // Finds the first mission row that fits a case. MISSIONS stands for "no such row", which the
    // ASSERT_LT below turns into a failure instead of an index out of range.
    auto mission = [] (uint32_t kind, uint32_t world, bool counted) {
        for (unsigned id = 0; id < MISSIONS; ++id) {
            const MissionClientData & row = ConstMissionGetClientData(id);
            // ANY takes a type other than 5 and 6 and ignores the world; a specific kind must
            // match in both type and world.
            const bool kindFits = kind == ANY ? row.missionType != 5 && row.missionType != 6 : row.missionType == kind && row.world == world;
            // The counted flag has to match in both directions, so an uncounted case never picks a
            // counted map.
            if (kindFits && ((row.missionFlags & MISSION_FLAG_COUNTED) != 0) == counted)
                return id;
        }
        return MISSIONS;
    };
    struct Case {
        uint32_t kind, world;
        bool counted;
        uint32_t bits; // 1: the mission's bit in array 1, 2: in array 2
        uint32_t left;
        bool canComplete, complete, medals, good;
    };
    // The good image needs a mission that is either complete or not completable, and nothing left
    // on a counted map. Bits 1 alone leave a type 5 mission incomplete in world 0, bits 3 complete
    // it, and in world 1 even bits 3 do not.
    const Case cases[] = {
        { 1, 0, false, 0, 0, false, false, false, true }, // cannot be completed
        { 5, 0, false, 1, 0, true, false, false, false }, // one bit of two
        { 5, 0, false, 3, 0, true, true, false, true },
        { 6, 2, false, 2, 0, true, false, true, false },
        { 6, 2, false, 3, 0, true, true, true, true },
        { 5, 1, false, 3, 0, true, false, false, false }, // a world without the rule
        { ANY, 0, true, 0, 2, false, false, false, false }, // things left on a counted map
        { ANY, 0, true, 0, 0, false, false, false, true },
    };
    In([&] {
        // The marker buff creates the mission icon. The same icon serves all the cases, so it has
        // to follow each change rather than be built anew.
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(GM_EFFECT_SKILL_MISSION_MARKER, 3)));
        const FrameId icon = FrameGetChild(m_window, CTL_EFFECT_MISSION);
        ASSERT_NE(icon, 0u);
        for (const Case & c : cases) {
            const unsigned id = mission(c.kind, c.world, c.counted);
            ASSERT_LT(id, MISSIONS) << c.kind << " " << c.world;
            MissionCliContext()->missionId = id;
            uint32_t words[CHAR_MISSION_BIT_WORDS_MAX] = {};
            // Each mission has one bit: id 37 would be bit 5 of word 1, and the calls below would
            // then pass two words.
            words[id / 32] = 1u << (id % 32);
            const uint32_t none[CHAR_MISSION_BIT_WORDS_MAX] = {};
            // A case without the bit sends zeroed words instead of skipping the call, so a bit set
            // by an earlier case for the same mission does not linger.
            ASSERT_TRUE(CharCliSetMissionBitArray(1, id / 32 + 1, c.bits & 1 ? words : none));
            ASSERT_TRUE(CharCliSetMissionBitArray(2, id / 32 + 1, c.bits & 2 ? words : none));
            const GmEffectMissionState state = GmEffectGetMissionState();
            EXPECT_EQ(state.canComplete, c.canComplete) << id;
            EXPECT_EQ(state.complete, c.complete) << id;
            EXPECT_EQ(state.usesMedals, c.medals) << id;
            CharCliSetMissionCount(1, c.left);
            // The image is read after the count is set because it depends on the number left; the
            // state compared above is expected to be the same whatever the count.
            EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(icon, 1)), c.good ? 1 : 0) << id;
        }
        // TearDown does not touch the mission data, so it is put back here.
        MissionCliContext()->missionId = MISSION_NONE;
        CharCliMissionReset();
        CharCliSetMissionCount(0, 0);
    });
}

TEST_F(Effects, ABuffAnnouncedTwiceIsOneStack) {
    const uint32_t skill = SkillOfType(8);
    Open();
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(skill, 7)));
        // Same buff id with rank 9: the entry is updated in place. The single removal below then
        // clears the icon, which a second entry would have kept.
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(skill, 7, 9)));
        EXPECT_EQ(State(skill).stacks, 1u);
        EXPECT_EQ(State(skill).shownRank, 9u);
        ASSERT_TRUE(CharCliBuffRemove(7));
        EXPECT_EQ(IconOf(skill), 0u);
    });
}

TEST_F(Effects, TimersBlinkAndDim) {
    // Three different skills, so each duration gets an icon of its own instead of stacking.
    const uint32_t a = SkillOfType(8), b = SkillOfType(8, a), c = SkillOfType(8, b);
    Open();
    In([&] {
        struct Case {
            uint32_t skill;
            float duration;
            float nextBlink;
        };
        // nextBlink is below the full duration: 8 for a 10 second buff and 26 for 30 seconds. A
        // one second buff has none left, hence 0.
        const Case cases[] = { { a, 10, 8 }, { b, 30, 26 }, { c, 1, 0 } };
        for (const Case & k : cases) {
            ASSERT_TRUE(CharCliBuffAdd(ME, Buff(k.skill, 100 + k.skill, 5, k.duration)));
            EXPECT_NEAR(State(k.skill).nextBlink, k.nextBlink, 0.01f) << k.duration;
        }
        // A shorter extension does not shorten the display.
        ASSERT_TRUE(CharCliBuffUpdate(100 + a, 5, 4, TimeGetMs()));
        EXPECT_NEAR(State(a).duration, 10, 0.01f);
        // Past its end the icon dims and stays.
        const FrameId icon = IconOf(c);
        const FrameId image = FrameGetChild(icon, 0);
        // The two ticks add up to 1.1 seconds, past the one second c lasts. No removal is sent,
        // and the icon's existence depends on that, not on its timer.
        Tick(icon, 0.5f);
        Tick(icon, 0.6f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(image), 0.25f);
        EXPECT_NE(IconOf(c), 0u);
    });
}

TEST_F(Effects, RanksAndTooltips) {
    const uint32_t skill = SkillOfType(8);
    Open();
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(skill, 1, 3)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(skill, 2, 112)));
        EXPECT_EQ(State(skill).shownRank, 12u); // 112 less 100
        ASSERT_TRUE(CharCliBuffRemove(2));
        EXPECT_EQ(State(skill).shownRank, 3u);
        EXPECT_TRUE(FrameHasTooltip(IconOf(skill)));
        // The existing icon has to follow the preference at once in both directions; nothing
        // rebuilds it in between.
        PrefSetFlag(GM_EFFECT_PREF_NO_TIPS, 1);
        EXPECT_FALSE(FrameHasTooltip(IconOf(skill)));
        PrefSetFlag(GM_EFFECT_PREF_NO_TIPS, 0);
        EXPECT_TRUE(FrameHasTooltip(IconOf(skill)));
    });
}

TEST_F(Effects, MoraleAndCounterIcons) {
    Open();
    In([&] {
        struct Case {
            uint32_t morale;
            bool shown;
            int32_t image;
            const wchar_t * text;
        };
        // Below 100 the icon uses image 1, above it image 0, and at exactly 100 there is no icon,
        // so the last row's image and text are never read. The order matters: 110 changes the icon
        // made for 95, and 100 removes it.
        const Case cases[] = { { 95, true, 1, L"-5%" }, { 110, true, 0, L"+10%" }, { 100, false, -1, nullptr } };
        for (const Case & c : cases) {
            ASSERT_TRUE(CharCliSetMorale(ME, c.morale));
            const FrameId icon = FrameGetChild(m_window, CTL_EFFECT_MORALE);
            ASSERT_EQ(icon != 0, c.shown) << c.morale;
            if (!icon)
                continue;
            EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(icon, 1)), c.image);
            EXPECT_EQ(Text(FrameGetChild(icon, 2)), std::wstring(TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, c.text, 0)));
        }
        ASSERT_TRUE(CharCliSetAgentCounter(ME, 3));
        const FrameId counter = FrameGetChild(m_window, CTL_EFFECT_COUNTER);
        ASSERT_NE(counter, 0u);
        EXPECT_EQ(Text(FrameGetChild(counter, 2)), std::wstring(TextEncodeFormat(4, 1, 3, 0)));
        // A zero counter removes the icon only when it is for the agent on display.
        ASSERT_TRUE(CharCliSetAgentCounter(OTHER, 0)); // another agent's
        EXPECT_NE(FrameGetChild(m_window, CTL_EFFECT_COUNTER), 0u);
        ASSERT_TRUE(CharCliSetAgentCounter(ME, 0));
        EXPECT_EQ(FrameGetChild(m_window, CTL_EFFECT_COUNTER), 0u);
    });
}

// A plain buff and a morale of 90 would both give icons in the default mode; here they give none.
TEST_F(Effects, UpkeepModeShowsMaintainedEffectsOnly) {
    const uint32_t skill = SkillOfType(8);
    Open(0x3000);
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(skill, 1)));
        ASSERT_TRUE(CharCliSetMorale(ME, 90));
        EXPECT_TRUE(Codes().empty());
        // The icon's code is built from 40, the number given for this one effect, not from the
        // skill, and the removal below names the same 40.
        ASSERT_TRUE(CharCliBuffSourceAdd(ME, { skill, 40, 5, OTHER }));
        EXPECT_EQ(Codes(), (std::vector<int32_t>{ CTL_EFFECT_UPKEEP_FIRST + 40 }));
        ASSERT_TRUE(CharCliBuffSourceRemove(ME, 40));
        EXPECT_TRUE(Codes().empty());
    });
}

TEST_F(Effects, MovingAcrossTheMiddleFlipsTheFillCorner) {
    const uint32_t a = SkillOfType(8), b = SkillOfType(8, a);
    Open(0);
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(a, 1)));
        ASSERT_TRUE(CharCliBuffAdd(ME, Buff(b, 2)));
        struct Case {
            MathVec2 pos;
            MathVec2 first; // where the first icon sits
        };
        // The root size is read at run time so that the second case touches the right and top
        // edges on any screen size.
        MathVec2 root;
        FrameGetRootSize(&root);
        // The icons are 52 on a side here: in the 300 by 60 window the top right corner puts the
        // first one at 300 - 52 = 248 and 60 - 52 = 8.
        const Case cases[] = {
            { { 0, 0 }, { 0, 0 } }, // bottom left: from the left, rows from the bottom
            { { root.x - 300, root.y - 60 }, { 248, 8 } }, // top right: from the right, rows from the top
        };
        for (const Case & c : cases) {
            FrameSetRect(m_window, c.pos, { 300, 60 });
            IFrameLayoutPass();
            IFrameLayoutPass();
            MathVec2 pos, size;
            FrameGetRects(IconOf(a), &pos, &size, nullptr, nullptr);
            EXPECT_FLOAT_EQ(pos.x, c.first.x) << c.pos.x;
            EXPECT_FLOAT_EQ(pos.y, c.first.y) << c.pos.x;
        }
    });
}

// OTHER's buff and counter exist before the window does, so no event will announce them; the
// window has to read the current state when its agent is set.
TEST_F(Effects, ANewAgentRebuildsTheIcons) {
    const uint32_t skill = SkillOfType(8);
    In([&] {
        ASSERT_TRUE(CharCliBuffAdd(OTHER, Buff(skill, 1)));
        ASSERT_TRUE(CharCliSetAgentCounter(OTHER, 2));
    });
    Open();
    In([&] {
        EXPECT_TRUE(Codes().empty());
        FrameSendMessage(m_window, GM_EFFECT_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)OTHER), nullptr);
        EXPECT_EQ(Codes(), (std::vector<int32_t>{ CTL_EFFECT_COUNTER, CTL_EFFECT_SKILL_FIRST + (int32_t)skill }));
    });
}

// The status icons' numbers take the small text style on compact icons and
// the large one otherwise; their pop plays above the number.
TEST_F(Effects, StatusIconsTextStyleAndPop) {
    for (const uint32_t style : { 0x1000u, 0x5000u }) {
        // 0x5000 is the default 0x1000 plus the compact bit 0x4000.
        const bool compact = style & 0x4000;
        Open(style);
        In([&] {
            ASSERT_TRUE(CharCliSetAgentCounter(ME, 3));
            ASSERT_TRUE(CharCliSetMorale(ME, 90));
            ASSERT_TRUE(CharCliBuffAdd(ME, Buff(GM_EFFECT_SKILL_MISSION_MARKER, 3)));
            // On these two icons child 2 is the number and child 0 the floater. The mission icon
            // has its text at child 3, keeps text style 0 in both modes, and puts its floater on
            // layer 3.
            for (const int32_t code : { CTL_EFFECT_COUNTER, CTL_EFFECT_MORALE }) {
                const FrameId icon = FrameGetChild(m_window, code);
                ASSERT_NE(icon, 0u) << code;
                EXPECT_EQ(FrameGetTextStyle(FrameGetChild(icon, 2)), compact ? 0u : 8u) << code;
                const FrameId floater = FrameGetChild(icon, 0);
                ASSERT_NE(floater, 0u) << code;
                EXPECT_EQ(IFrameLookup(floater)->relation.m_layer, 2) << code;
            }
            const FrameId mission = FrameGetChild(m_window, CTL_EFFECT_MISSION);
            ASSERT_NE(mission, 0u);
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(mission, 3)), 0u);
            const FrameId floater = FrameGetChild(mission, 0);
            ASSERT_NE(floater, 0u);
            EXPECT_EQ(IFrameLookup(floater)->relation.m_layer, 3);
            // The next pass opens another window and overwrites the id, so this one is destroyed
            // here and the character state cleared for a fresh start.
            FrameDestroy(m_window);
            m_window = 0;
            CharCliBuffReset();
            CharCliCountersReset();
        });
    }
}

} // namespace
