// The guild cape page on the device: its colour, pattern and emblem
// pickers over generated art, the guild's cape chosen.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charvendor.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildlocal.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/ui.h"

#include <iterator>
#include <vector>

namespace {

using namespace uidevice;

constexpr unsigned OWN = 3;

uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreCapeArt () {
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d0e0u : 0xffffd040u); });
    // The emblem cells' frame, selection and ground, 64 each.
    StoreArt(61201, 256, 64, [] (unsigned x, unsigned y) {
        const unsigned image = x / 64, cx = x % 64;
        if (image == 0)
            return (cx < 3 || y < 3 || cx + 3 >= 64 || y + 3 >= 64) ? 0xffa0a0b0u : 0u;
        if (image == 1)
            return (cx < 6 || y < 6 || cx + 6 >= 64 || y + 6 >= 64) ? 0xffffd040u : 0u;
        return 0xff30343cu;
    });
    // The arrows: ten images of 21 in two rows, a colour by pair.
    StoreArt(111776, 128, 64, [] (unsigned x, unsigned y) {
        const unsigned image = (y / 21) * 6 + x / 21;
        const uint32_t colors[5] = { 0xffc08040u, 0xff40c080u, 0xff4080c0u, 0xffc040c0u, 0xffc0c040u };
        return y < 42 && x < 126 ? Tile(x % 21, y % 21, 21, 21, colors[image / 2 % 5], image % 2 ? 0xffffffffu : 0xff000000u) : 0u;
    });
    // The colour swatches: frame, spare, highlighted frame and the shape
    // the colours tint (a red their hues turn), 32 each.
    StoreArt(175123, 128, 32, [] (unsigned x, unsigned y) {
        const unsigned image = x / 32, cx = x % 32;
        const bool edge = cx < 2 || y < 2 || cx + 2 >= 32 || y + 2 >= 32;
        if (image == 3)
            return cx >= 3 && y >= 3 && cx + 3 < 32 && y + 3 < 32 ? 0xffc03030u : 0u;
        return edge ? (image == 2 ? 0xffffd040u : 0xff808080u) : 0u;
    });
    // Emblems: rings of growing size, the first dozen shown.
    for (unsigned e = 1; e < 16; ++e)
        StoreArt(ConstGuildEmblemGet(e), 64, 64, [e] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.05f * (float)(e % 6), 0.2f + 0.02f * (float)e); });
}

void RegisterCapeForms (FrameId page) {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 15, nullptr, nullptr, nullptr);
    const FrameFormControl color[] = {
        { (uint32_t)VN_TABARD_COLOR_CHILD_EMBLEM, 0, 0, 90, 24, LT, 0, 0 },
        { (uint32_t)VN_TABARD_COLOR_CHILD_BACKGROUND, 96, 0, 90, 24, LT, 0, 0 },
        { (uint32_t)VN_TABARD_COLOR_CHILD_PATTERN, 192, 0, 90, 24, LT, 0, 0 },
        { (uint32_t)VN_TABARD_COLOR_CHILD_PICK, 0, 30, 160, 80, LT, 0, 0 },
        { (uint32_t)VN_TABARD_COLOR_CHILD_BRIGHTNESS, 170, 60, 110, 20, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnGuildTabardColor", { 290, 110 }, (unsigned)std::size(color), color);
    const FrameFormControl pattern[] = {
        { (uint32_t)VN_TABARD_PATTERN_CHILD_TEXT, 0, 0, 120, 21, LT, 0, 0 },
        { (uint32_t)VN_TABARD_PATTERN_CHILD_LEFT_LARGE, 130, 0, 21, 21, LT, 0, 0 },
        { (uint32_t)VN_TABARD_PATTERN_CHILD_LEFT, 155, 0, 21, 21, LT, 0, 0 },
        { (uint32_t)VN_TABARD_PATTERN_CHILD_RIGHT, 180, 0, 21, 21, LT, 0, 0 },
        { (uint32_t)VN_TABARD_PATTERN_CHILD_RIGHT_LARGE, 205, 0, 21, 21, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnGuldTabardPattern", { 230, 21 }, (unsigned)std::size(pattern), pattern);
    const FrameFormControl emblem[] = {
        { (uint32_t)VN_TABARD_EMBLEM_CHILD_VIEW, 0, 0, 440, 148, LT, 0, 0 },
    };
    FrameRegisterForm(scratch, L"VnGuildTabardEmblem", { 440, 148 }, (unsigned)std::size(emblem), emblem);
    FrameDestroy(scratch);
    const FrameFormControl full[] = {
        { (uint32_t)VN_CAPE_CHILD_HELP, 8, 8, 440, 20, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_DOLL, 8, 36, 120, 150, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_COLOR, 140, 36, 290, 110, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_PATTERN, 140, 156, 230, 21, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_ZOOM, 100, 164, 21, 21, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_EMBLEM, 8, 190, 440, 148, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_GOLD, 8, 346, 140, 24, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_RANDOM, 160, 346, 90, 24, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_ACCEPT, 258, 346, 90, 24, LT, 0, 0 },
        { (uint32_t)VN_CAPE_CHILD_CANCEL, 356, 346, 90, 24, LT, 0, 0 },
    };
    FrameRegisterForm(page, L"VnGuildTabard-Full", { 456, 378 }, (unsigned)std::size(full), full);
}

// The graphics core takes ids given back last first: a run of materials
// made and released in turn leaves the next collages ids that fall as they
// are made, the newest lowest. Models of one batch that share a depth are
// drawn in the order of their collages' ids, so a page whose picture rested
// on the order its pieces were added would show it here every time, not
// only after whatever tests ran before.
void MakeCollageIdsFall () {
    constexpr unsigned SPARE = 400;
    std::vector<HGrMaterial> spare;
    for (unsigned i = 0; i < SPARE; ++i) {
        const uint32_t color = 0xff000000u | (i + 1);
        spare.push_back(GrMaterialCreateSolidEx(&color, 0x3e0, 0));
    }
    for (HGrMaterial m : spare)
        HandleClose(m);
}

TEST_F(UiOnDevice, TheGuildCapePagesPickers) {
    StoreCapeArt();
    FrameId window = 0;
    In([&] {
        MakeCollageIdsFall();
        // The guild's data as this test gives it, whatever tests before
        // it left.
        GuildCliReset();
        CharCliAgentSetControlled(7);
        ItemCliSetGold(5000);
        GuildCape cape = {};
        cape.values[0] = ConstColorGuildPack(8, 12);
        cape.values[1] = ConstColorGuildPack(4, 15);
        cape.values[2] = ConstColorGuildPack(0, 15);
        cape.values[3] = 2;
        cape.values[4] = 5;
        cape.values[5] = 3;
        uint8_t guid[16] = {};
        guid[0] = OWN;
        const GuildRecordFields f = { OWN, guid, L"Own Guild", L"OWN", 45, cape, 1, 0, 0, true, 0, 0, 0, GUILD_TERRITORY_NONE };
        (void)GuildCliStore(f);
        GuildContext & g = GuildCtx();
        g.guildIndex = OWN;
        g.guildGuid[0] = OWN;
        g.playerRank = 5;
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 13, VnFrameProc, nullptr, L"Vendor");
        FrameSetPos(window, { 160, 100 });
        FrameSetSize(window, { 470, 400 });
        UiMsgVendorService s = {};
        s.kind = CHAR_TRANSACTION_GUILD_TABARD;
        s.vendorAgent = 31;
        s.value = 2500;
        s.newInteraction = 1;
        // The forms are registered before the page applies them.
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 16, nullptr, nullptr, nullptr);
        RegisterCapeForms(scratch);
        FrameDestroy(scratch);
        FrameSendMessage(window, VN_MSG_ADD_SERVICE, &s, nullptr);
        const FrameId pages = FrameGetChild(window, VN_CHILD_PAGES);
        FrameSetPos(pages, { 0, 0 });
        FrameSetSize(pages, { 470, 400 });
    });
    Draw(0.016f);
    Draw(0.2f);
    // The emblems' art loads in the background and reaches the device a
    // share a frame.
    SettleArt();
    CheckGolden("vendor_cape", Draw(0.1f));
    In([&] {
        FrameDestroy(window);
        GuildCliReset();
        ItemCliSetGold(0);
        CharCliAgentSetControlled(0);
    });
}

} // namespace
