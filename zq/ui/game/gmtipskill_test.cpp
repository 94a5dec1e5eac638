// The skill tooltip: its stat icons and width, its description at the
// rank the caller asks for, the hero key hint, and the rebuilds.
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtipskill.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

class TipSkill : public uitest::RootInterface {
protected:
    FrameId m_tip = 0;
    void TearDown () override {
        In([&] {
            if (m_tip)
                FrameDestroy(m_tip);
            PrefSetFlag(GM_SKILL_PREF_CONCISE, 0);
            CharCliAttribRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    void Open (const TipSkillMsgCreate & create) {
        In([&] {
            if (m_tip)
                FrameDestroy(m_tip);
            TipSkillMsgCreate copy = create;
            m_tip = FrameCreate(UiGetRootFrame(), 0, 300, GmTipSkillProc, &copy, nullptr);
        });
    }
    std::wstring Description () {
        std::wstring text;
        In([&] {
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(FrameGetChild(m_tip, TIP_SKILL_CHILD_DESCRIPTION), &coded);
            text.assign(coded.Count() ? coded.Ptr() : L"");
        });
        return text;
    }
    std::vector<int32_t> Stats () {
        std::vector<int32_t> stats;
        In([&] {
            for (int32_t c = 0; c < TIP_SKILL_CHILD_STAT_TERM; ++c)
                if (FrameGetChild(m_tip, c))
                    stats.push_back(c);
        });
        return stats;
    }
    // The tooltip's measured width inside its border, and its name's.
    std::pair<float, float> Widths () {
        MathVec2 size = {}, name = {};
        MathRect margins = {};
        In([&] {
            FrameMeasure(&size, m_tip, { 2000, 2000 });
            FrameMeasure(&name, FrameGetChild(m_tip, TIP_SKILL_CHILD_NAME), { 100000, 100000 });
            FrameGetMargins(m_tip, &margins);
        });
        return { size.x - margins.x0 - margins.x1, name.x };
    }
};

// A skill with no cost and no time: every sixth without an energy index,
// recharge or activation, and none of the other costs.
constexpr uint32_t PLAIN_SKILL = 30;
// Every 1000th skill has every cost and time.
constexpr uint32_t EVERY_STAT_SKILL = 2000;

TEST_F(TipSkill, StatIconsAndWidth) {
    Open({ EVERY_STAT_SKILL, 0, TIP_SKILL_POWER_EXPLICIT, 0, 3 });
    EXPECT_EQ(Stats(), (std::vector<int32_t>{ 1, 3, 4, 5, 6, 7, 9 }));
    const auto every = Widths();
    // Seven stats of at least 35 beside the name (the stand-in stat
    // controls measure as nothing).
    EXPECT_FLOAT_EQ(every.first, every.second + 2 + 7 * TIP_SKILL_STAT_WIDTH);
    Open({ PLAIN_SKILL, 0, TIP_SKILL_POWER_EXPLICIT, 0, 3 });
    EXPECT_TRUE(Stats().empty());
    const auto plain = Widths();
    EXPECT_GE(plain.first, plain.second + 2);
    EXPECT_LT(plain.first, every.first);
}

TEST_F(TipSkill, StatsLineUpRightOfTheNameInTheirOrder) {
    Open({ EVERY_STAT_SKILL, 0, TIP_SKILL_POWER_EXPLICIT, 0, 3 });
    In([&] {
        FrameSetRect(m_tip, { 0, 0 }, { 400, 200 });
        IFrameLayoutPass();
        // Recharge, activation, adrenaline, energy, upkeep, sacrifice and
        // the energy upkeep, from the right edge leftwards.
        const int32_t order[] = { 6, 5, 1, 3, 9, 4, 7 };
        float previous = 1e9f;
        MathVec2 namePos = {}, nameSize = {};
        FrameGetRects(FrameGetChild(m_tip, TIP_SKILL_CHILD_NAME), &namePos, &nameSize, nullptr, nullptr);
        for (int32_t c : order) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(m_tip, c), &pos, &size, nullptr, nullptr);
            EXPECT_FLOAT_EQ(size.x, TIP_SKILL_STAT_WIDTH) << c;
            EXPECT_LT(pos.x, previous) << c;
            EXPECT_GE(pos.x, namePos.x + nameSize.x) << c;
            previous = pos.x;
        }
        // The description lies below the line of the name and the stats.
        MathVec2 dPos = {};
        FrameGetRects(FrameGetChild(m_tip, TIP_SKILL_CHILD_DESCRIPTION), &dPos, nullptr, nullptr, nullptr);
        EXPECT_LT(dPos.y, namePos.y);
    });
}

TEST_F(TipSkill, DescriptionAtTheCallersRank) {
    Open({ PLAIN_SKILL, 0, TIP_SKILL_POWER_EXPLICIT, 0, 7 });
    std::wstring expected;
    In([&] { expected = GmSkillGetDescriptionAtRank(PLAIN_SKILL, 7); });
    EXPECT_EQ(Description(), expected);
    Open({ PLAIN_SKILL, 0, TIP_SKILL_POWER_RANGE, 0, 0 });
    In([&] { expected = GmSkillGetDescriptionRange(PLAIN_SKILL); });
    EXPECT_EQ(Description(), expected);
    // The agent's rank, rebuilt when its attribute changes.
    const unsigned attrib = ConstSkillGetData(PLAIN_SKILL).Attribute();
    ASSERT_LT(attrib, CHAR_ATTRIBS);
    In([] { CharCliAgentSetControlled(10); });
    Open({ PLAIN_SKILL, 0, TIP_SKILL_POWER_AGENT, 10, 0 });
    In([&] { expected = GmSkillGetDescriptionAtRank(PLAIN_SKILL, 0); });
    EXPECT_EQ(Description(), expected);
    In([&] {
        ASSERT_TRUE(CharCliAttribSetRecord(10, { attrib, 9, 9, 0, 1 }));
        expected = GmSkillGetDescriptionAtRank(PLAIN_SKILL, 9);
    });
    EXPECT_EQ(Description(), expected);
    // Another attribute or another agent leaves it.
    In([&] {
        ASSERT_TRUE(CharCliAttribSetRecord(11, { attrib, 3, 3, 0, 1 }));
        ASSERT_TRUE(CharCliAttribSetRecord(10, { (attrib + 1) % CHAR_ATTRIBS, 3, 3, 0, 1 }));
    });
    EXPECT_EQ(Description(), expected);
    // The concise preference rewrites it at once.
    In([&] {
        PrefSetFlag(GM_SKILL_PREF_CONCISE, 1);
        expected = GmSkillGetDescriptionAtRank(PLAIN_SKILL, 9);
    });
    EXPECT_EQ(Description(), expected);
    In([&] { PrefSetFlag(GM_SKILL_PREF_CONCISE, 0); });
    EXPECT_NE(Description(), expected);
}

TEST_F(TipSkill, HeroSlotsNameTheKeyOfCommand208) {
    struct Case {
        uint32_t flags, hint;
    };
    const Case cases[] = {
        { TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT, TIP_SKILL_TEXT_DISABLE_AI_HINT },
        { TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT, TIP_SKILL_TEXT_ENABLE_AI_HINT },
    };
    for (const Case & c : cases) {
        Open({ PLAIN_SKILL, c.flags, TIP_SKILL_POWER_EXPLICIT, 0, 4 });
        std::wstring expected;
        In([&] {
            unsigned index = 0;
            uint32_t osKey = 0;
            const uint32_t key = FrameFindOsKey(TIP_SKILL_KEY_HERO_SKILL_TOGGLE, &index, &osKey) ? osKey : TIP_SKILL_KEY_HERO_SKILL_TOGGLE;
            const wchar_t * name = ConstKeyGetName(key);
            const wchar_t * keyText = name ? TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(GM_SKILL_TEXT_EMPTY);
            expected = TextConcatFormat(TextConcat(GmSkillGetDescriptionAtRank(PLAIN_SKILL, 4), 7), c.hint, TEXT_PARAM_CODED_FIRST, keyText, 0);
        });
        EXPECT_EQ(Description(), expected) << c.hint;
    }
}

} // namespace
