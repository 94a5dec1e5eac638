// The attributes window's title page and the deck builder in list mode on
// the device.
#include "zq/ui/device/uidevice.h"

#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/chartitle.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

using uidevice::StoreArt;
using uidevice::UiOnDevice;

// Plain art for the controls these windows draw: a grey panel with a light
// border, bar fills of one colour each, a white check box.
void StoreControlArt () {
    // The rim is two texels wide and its far edge is fixed at 62, so the lambda fits only a 64 by
    // 64 image, the size passed for each id below.
    const auto panel = [] (unsigned x, unsigned y) { return x < 2 || y < 2 || x >= 62 || y >= 62 ? 0xffa0a0a0u : 0xff283038u; };
    for (uint32_t id : { UI_ART_BG, UI_ART_BG_A, UI_ART_BG_B, UI_ART_BG_C, UI_ART_BG_INSET, UI_ART_BTN, UI_ART_BTN_DISABLED, UI_ART_BTN_HOVER, UI_ART_BTN_ACTIVE })
        StoreArt(id, 64, 64, panel);
    StoreArt(UI_ART_SEPARATOR, 64, 8, [] (unsigned, unsigned y) { return y == 4 ? 0xffc0c0c0u : 0u; });
    // A fill's colour is derived from its id, so it is the same on each run, as a golden picture
    // needs. The mask keeps the top two bits of each channel and the last OR adds 0x30: a channel
    // is 0x30, 0x70, 0xb0 or 0xf0, never black.
    for (uint32_t id = UI_ART_PROGRESS_STAT_FILL; id <= UI_ART_PROGRESS_STAT_FILL_LAST; ++id)
        StoreArt(id, 64, 16, [id] (unsigned, unsigned) { return 0xff000000u | ((id * 0x3a5f1du) & 0x00c0c0c0u) | 0x00303030u; });
    for (uint32_t id : { UI_ART_PROGRESS_STAT_FRAME, UI_ART_PROGRESS_STAT_FRAME_WIDE })
        StoreArt(id, 64, 16, [] (unsigned x, unsigned y) { return x < 1 || y < 1 || x >= 63 || y >= 15 ? 0xffe0e0e0u : 0u; });
    // The image is two 32 by 32 cells side by side. Taking x % 32 draws the same box in both: x =
    // 33 is rim just as x = 1 is.
    for (uint32_t id : { UI_ART_CHECK, UI_ART_CHECK_ACTIVE, UI_ART_CHECK_DISABLED, UI_ART_CHECK_IMAGES })
        StoreArt(id, 64, 32, [] (unsigned x, unsigned y) { return (x % 32) < 2 || y < 2 || (x % 32) >= 30 || y >= 30 ? 0xffffffffu : 0xff404040u; });
}

TEST_F(UiOnDevice, TheTitlePage) {
    FrameId page = 0;
    // The tier is handed a raw pointer into this string, so it is static and its buffer must stay
    // unchanged until the tiers are removed at the end.
    static std::wstring s_tier;
    StoreControlArt();
    In([&] {
        uidevice::HideRootChildren();
        const FrameId outline = FrameCreate(UiGetRootFrame(), 0, 14, uidevice::OutlineProc, nullptr, L"Outline");
        FrameSetPos(outline, { 246, 168 });
        FrameSetSize(outline, { 300, 200 });
        s_tier = TextEncodeFormat(8, 7, L"Tier", 0);
        ASSERT_TRUE(CharCliTitleTierSet(2, { 0, 2, { s_tier.c_str(), nullptr }, { nullptr, nullptr } }));
        ASSERT_TRUE(CharCliTitleSet(0, { 10, 0, 100 }));
        ASSERT_TRUE(CharCliTitleSetProgress(0, { 0, 700 }));
        // Both states start with 2, the number the tier was set under. Title 0's progress of 700
        // lies between its 500 and 1500, while title 1 has -1 in the place of the 1500, so the
        // page shows both forms.
        ASSERT_TRUE(CharCliTitleSetState(0, { 2, 500, 3, 1500, 1, nullptr, nullptr }));
        ASSERT_TRUE(CharCliTitleSet(1, { 11, 1, 100 }));
        ASSERT_TRUE(CharCliTitleSetProgress(1, { 0, 90 }));
        ASSERT_TRUE(CharCliTitleSetState(1, { 2, 0, 0, -1, 1, nullptr, nullptr }));
        page = FrameCreate(UiGetRootFrame(), 0, 15, AttribTitlePageProc, nullptr, L"Titles");
        FrameSetPos(page, { 246, 168 });
        FrameSetSize(page, { 300, 200 });
    });
    // The pixels of this first frame are dropped; the golden is compared with the second.
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    uidevice::CheckGolden("attribtitles", pixels);
    // The page is destroyed before the titles and tiers it was created over.
    In([&] {
        FrameDestroy(page);
        CharCliTitleRemoveAll();
        CharCliTitleTierRemoveAll();
    });
}

TEST_F(UiOnDevice, TheDeckBuilderInListMode) {
    FrameId window = 0;
    StoreControlArt();
    In([&] {
        uidevice::HideRootChildren();
        // The agent, its professions, its skill bar of eight zeros, the map kind and the list mode
        // flag are set before the window is created, so it starts out with them.
        CharCliAgentSetControlled(60);
        ASSERT_TRUE(CharCliAgentSetProfessions(60, 1, 0));
        const uint32_t bar[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(60, 8, bar));
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        PrefSetFlag(GM_DECK_PREF_LIST_MODE, 1);
        window = FrameCreate(UiGetRootFrame(), 0, 15, GmDeckBuilderProc, nullptr, L"Deck");
        FrameSetPos(window, { 146, 68 });
        FrameSetSize(window, { 500, 400 });
        // Most of its controls draw art this test does not make: outlines
        // show where the window lays them.
        for (int32_t c = GM_DECK_CHILD_ATTRIBS; c <= GM_DECK_CHILD_TEMPLATES; ++c)
            FrameAddClass(FrameGetChild(window, c), uidevice::OutlineProc, 0);
        // A child of the pane may be absent, so each one is looked up and tested before it gets
        // the outline class.
        const FrameId pane = FrameGetChild(window, GM_DECK_CHILD_PANE);
        for (int32_t c = GM_DECK_PANE_CHILD_TOGGLE; c <= GM_DECK_PANE_CHILD_OUTPOST_HINT; ++c)
            if (const FrameId child = FrameGetChild(pane, c))
                FrameAddClass(child, uidevice::OutlineProc, 0);
    });
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    uidevice::CheckGolden("deckbuilder", pixels);
    In([&] {
        FrameDestroy(window);
        CharCliBuildReset();
        CharCliAgentSetControlled(0);
    });
}

} // namespace
