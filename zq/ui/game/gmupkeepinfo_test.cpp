// The upkeep tooltip's lines: the skill, the target by name when it is a
// character, and the fixed line.
#include "zq/ui/game/gmupkeepinfo.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

// Creates the tooltip under the root frame for three targets and compares the coded text of its
// lines with freshly encoded ones. The agents and their names live outside the fixture, so the
// teardown removes them before the base class takes the interface down. Work on frames and agents
// runs inside In.
class UpkeepInfo : public uitest::RootInterface {
protected:
    void TearDown () override {
        In([] {
            GmTestAgentClear();
            CharCliAgentRemoveAll();
        });
        uitest::RootInterface::TearDown();
    }
    static std::wstring Line (FrameId tip, int32_t child) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(tip, child), &coded);
        // A line without coded text reads as an empty string, so a missing text fails the
        // comparison instead of dereferencing an empty array.
        return coded.Count() ? coded.Ptr() : L"";
    }
};

TEST_F(UpkeepInfo, NamesACharacterTargetOnly) {
    In([] {
        const float p[3] = { 0, 0, 0 };
        GmTestAgentSet(20, p, 100); // a character
        GmTestAgentSet(21, p, 100);
        GmTestAgentSetKind(21, 200, 0, false); // not a character
        ASSERT_TRUE(CharCliAgentSetName(20, L"Mara Wood"));
        // Agent 21 has a name as well, so its no-name line shows that the agent's type decides and
        // not a missing name.
        ASSERT_TRUE(CharCliAgentSetName(21, L"Stone"));
        struct Case {
            unsigned target;
            // A string of its own keeps each expected text independent of later encoder calls.
            std::wstring name;
        };
        const Case cases[] = {
            { 20, TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Mara Wood", 0) },
            { 21, TextEncode(GM_UPKEEP_INFO_TEXT_NO_NAME) },
            { 22, TextEncode(GM_UPKEEP_INFO_TEXT_NO_NAME) }, // gone
        };
        const uint32_t rootStyle = FrameGetTextStyle(UiGetRootFrame());
        // Any style but 0 would do: lines that took over the root's style would read 8 and fail
        // the check for 0 below.
        FrameSetTextStyle(UiGetRootFrame(), 8);
        for (const Case & c : cases) {
            // The first value, 5, is the buff id, which the tooltip does not read; skill 44 stays
            // the same, so only the target line varies between cases.
            GmUpkeepInfoCreate create = { 5, 44, c.target };
            const FrameId tip = FrameCreate(UiGetRootFrame(), 0, 301, GmUpkeepInfoProc, &create, nullptr);
            EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_SKILL), std::wstring(TextEncode(ConstSkillGetData(44).NameText())));
            EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_TARGET), c.name) << c.target;
            EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_LINE), std::wstring(TextEncode(GM_UPKEEP_INFO_TEXT_LINE)));
            // The lines keep the small style whatever the tooltip's parent uses.
            for (const int32_t child : { GM_UPKEEP_INFO_CHILD_SKILL, GM_UPKEEP_INFO_CHILD_TARGET, GM_UPKEEP_INFO_CHILD_LINE })
                EXPECT_EQ(FrameGetTextStyle(FrameGetChild(tip, child)), 0u) << child;
            MathVec2 size = {};
            FrameMeasure(&size, tip, { 1000, 1000 });
            EXPECT_GE(size.y, 0);
            // Each case creates its tooltip under the same child id, 301, so the previous one goes
            // first.
            FrameDestroy(tip);
        }
        FrameSetTextStyle(UiGetRootFrame(), rootStyle);
    });
}

} // namespace
