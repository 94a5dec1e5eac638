// Character creation on the device.
#include "zq/ui/device/uidevice.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

// The sex state: the state bar along the top, its two passed states
// marked (yellow), the current one on its green highlight bar under its
// label, the later three grey.
TEST_F(UiOnDevice, CreationStateBarInTheSexState) {
    const auto card = [] (uint32_t color) {
        return [color] (unsigned x, unsigned y) { return x < 8 || y < 8 || x >= 120 || y >= 248 ? 0xffe0e0e0u : color; };
    };
    StoreArt(0x28273, 128, 256, card(0xff3050c0u));
    StoreArt(0x28271, 128, 256, card(0xffc03040u));
    StoreArt(0x23495, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.3f, x >= 32 && y < 32 ? 0xffffd040u : 0xffa0a0a0u); });
    // The current state's highlight bar: green, its left edge darker.
    StoreArt(0x28248, 64, 64, [] (unsigned x, unsigned) { return x < 8 ? 0xff207020u : 0xff40c040u; });
    FrameId frame = 0;
    In([&] {
        HideRootChildren();
        CharCreateParam param = { 0, 0 };
        frame = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 13, CharCreateProc, &param, L"CharCreate");
        ASSERT_TRUE(frame);
        CrContext * ctx = nullptr;
        FrameSendMessage(frame, CHAR_CREATE_MSG_GET_CONTEXT, nullptr, &ctx);
        ASSERT_TRUE(ctx);
        ctx->SetSex(1);
        ctx->SetState(CR_STATE_SEX);
    });
    for (int i = 0; i < 4; ++i)
        Draw(0.5f);
    const std::vector<uint32_t> pixels = Draw(0.5f);
    CheckGolden("charcreate_sex", pixels);
    In([&] { FrameDestroy(frame); });
}

// The selection box of the appearance pickers (an animated selection
// frame of 85 x 85): its two rings of art show over the interface, the
// outer one gold, the inner one a pale band.
TEST_F(UiOnDevice, TheAnimatedSelectionBoxShows) {
    StoreArt(UI_ART_ANIM_SELECTION, 128, 32, [] (unsigned, unsigned y) { return y < 16 ? 0xffffe8a0u : 0xffd0a040u; });
    FrameId frame = 0;
    In([&] {
        HideRootChildren();
        frame = FrameCreate(UiGetRootFrame(), 0, 400, UiCtlAnimSelectionProc, nullptr, L"Selection");
        FrameSetPos(frame, { 100, 150 });
        FrameSetSize(frame, { 85, 85 });
    });
    for (int i = 0; i < 5; ++i)
        Draw(0.033f);
    CheckGolden("anim_selection", Draw(0.033f));
    In([&] { FrameDestroy(frame); });
}

} // namespace
