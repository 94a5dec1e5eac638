// The pre-game scene's cards on the device: the character cards rendered
// into their targets over their regions' art, and the carousel mid-flip
// over the page under it.
#include "zq/ui/device/uidevice.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichtest.h"
#include "zq/ui/ui.h"
#include "zq/ui/uicardselect.h"
#include "zq/ui/uicardselecttest.h"

#include "base/rtl/str.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"

namespace {

using uichtest::Character;

using namespace uidevice;

constexpr FileId CARD_ART = 164398;
constexpr FileId FRAME_ART = 0x281D3;

// Stripes of two colours, so that a face's orientation shows.
void StoreStripes (FileId id, uint32_t a, uint32_t b) {
    StoreArt(id, 32, 32, [=] (unsigned x, unsigned y) { return ((x / 8 + y / 16) & 1) ? a : b; });
}

// A map of the table in another region than the first one's.
unsigned MapOfOtherRegion (unsigned than) {
    for (unsigned id = 0; id < MISSIONS; ++id)
        if (ConstMissionGetClientData(id).region != than && ConstMissionGetClientData(id).region < 27)
            return id;
    return MISSIONS;
}

TEST_F(UiOnDevice, TheCharacterCards) {
    StoreStripes(CARD_ART, 0xff606060, 0xff303030);
    // The top strip: dark at its left edge, bright towards its middle, so
    // the mirrored right part shows.
    StoreArt(200570, 64, 32, [] (unsigned x, unsigned y) { return 0xff000000u | (uint32_t)(x * 3) << 16 | (uint32_t)(y * 4) << 8 | 0x40; });
    const unsigned first = 0, second = MapOfOtherRegion(ConstMissionGetClientData(0).region);
    ASSERT_LT(second, MISSIONS);
    StoreStripes(UiChSelectorBackgroundFile(ConstMissionGetClientData(first).region), 0xffc04020, 0xff602010);
    StoreStripes(UiChSelectorBackgroundFile(ConstMissionGetClientData(second).region), 0xff2060c0, 0xff103060);
    StoreStripes(UiChSelectorBackgroundFile(7), 0xff20c040, 0xff106020);
    const CharacterInfo ann = Character(L"Ann", first), bob = Character(L"Bob", second), cid = Character(L"Cid", MISSIONS);
    FrameId selector = 0;
    In([&] {
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        selector = FrameCreate(root, 0, 13, UiChSelectorProc, nullptr, L"Selector");
        FrameSetPos(selector, { 0, 100 });
        FrameSetSize(selector, { 792, 336 });
        const CharacterInfo * infos[5] = { &ann, nullptr, &bob, &cid, nullptr };
        for (const CharacterInfo * info : infos) {
            UiChSlotPair pair = { info, nullptr };
            FrameSendMessage(selector, UICH_SELECTOR_MSG_ADD, &pair, nullptr);
        }
        FrameSendMessage(selector, UICH_SELECTOR_MSG_SELECT, const_cast<wchar_t *>(L"Bob"), nullptr);
    });
    for (int i = 0; i < 30; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    CheckGolden("pregame_cards", pixels);
}

TEST_F(UiOnDevice, TheCarouselMidFlipOverItsPage) {
    StoreStripes(CARD_ART, 0xffe0e0e0, 0xff404040);
    // The cards' frame: a warm gold, brighter towards the middle.
    StoreArt(FRAME_ART, 32, 32, [] (unsigned x, unsigned y) { return 0xff000000u | (uint32_t)(0x90 + x * 2) << 16 | (uint32_t)(0x70 + y * 2) << 8 | 0x20; });
    FrameId carousel = 0;
    In([&] {
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        const FrameId page = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Page");
        FrameSetPos(page, { 96, 68 });
        FrameSetSize(page, { 600, 400 });
        static const UiCardSelectParams params = { 0.5f, 0.7f, 0.0f, 0.4f, 1.0f, 6 };
        carousel = FrameCreate(page, FRAME_STYLE_FILL_PARENT, 0, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(CARD_ART, path);
        HGrTexture texture = GrTextureCreateFromFile(path, 0);
        ASSERT_TRUE(texture);
        const uint32_t op = 7, flags = 384;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 448, 0);
        HandleClose(texture);
        for (unsigned i = 0; i < 4; ++i) {
            const UiCardSelectAdd add = { i != 2, material, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
        }
        HandleClose(material);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    });
    // Two frames start the flip-in; a quarter of a second later the first
    // cards face the camera, the last still turn.
    Draw(0.016f);
    Draw(0.016f);
    for (int i = 0; i < 5; ++i)
        Draw(0.05f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    In([&] {
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 0) & UI_CARD_DRAWN);
        EXPECT_TRUE(UiCardSelectGetFlags(carousel, 1) & UI_CARD_SELECTED);
    });
    CheckGolden("pregame_carousel_midflip", pixels);
}

} // namespace
