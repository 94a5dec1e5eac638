// A page of the PvP item window on the device: the catalogue's armour
// pieces for the player's profession with their icons and the upgrade
// lists, the template's item selected.
#include "zq/ui/device/uidevice.h"

#include "engine/controls/ctl.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/pvpitem/pvpitem.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiart.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace uidevice;

// Stores made-up art, puts the client into a known state for one player, creates the item page
// over that state and compares the drawn page with a golden picture. The art's colours are
// computed from the row number, so a wrong icon shows as a wrong tint. The client state lives
// outside the page, so the test sets it before the page is created and resets it after the page is
// destroyed.
constexpr unsigned PLAYER = 7;

// The border is two texels wide. The far sides add to x and y instead of subtracting from w and h,
// which could wrap below zero in unsigned arithmetic.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

TEST_F(UiOnDevice, APvpItemPage) {
    StoreArt(UI_ART_BG, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_HIGHLIGHT, 128, 32, [] (unsigned x, unsigned y) {
        const uint32_t edges[4] = { 0xff6080a0u, 0xffd0b060u, 0xfff0d080u, 0 };
        return Tile(x % 32, y, 32, 32, 0x30ffffffu, edges[x / 32]);
    });
    // Icons of the rows: a tint by row, a ring for the upgrades.
    for (unsigned row = 1; row < ITEM_PVP_UNLOCK_COUNT; ++row) {
        // Each channel stays within 40 to 239, so it fits its byte and is never black: row 67
        // gives red 191, green 139 and blue 117.
        const uint32_t tint = 0xff000000u | (row * 53 % 200 + 40) << 16 | (row * 97 % 200 + 40) << 8 | (row * 31 % 200 + 40);
        StoreArt(CONST_PVP_ITEM_ICON_FIRST + row, 64, 64, [=] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, tint, 0xffe0e0e0u); });
        StoreArt(CONST_PVP_UNLOCK_ICON_FIRST + row, 64, 64, [=] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.2f, 0.45f, tint); });
    }
    FrameId page = 0;
    In([&] {
        HideRootChildren();
        CharCliBuildReset();
        CharCliAgentSetControlled(PLAYER);
        ItemCliSetInventory(PLAYER);
        CharCliAgentSetProfessions(PLAYER, 1, 0);
        CharCliSetPlayerFlags(1u << 11);
        uint32_t words[ACCOUNT_PVP_UNLOCK_WORDS];
        // Bits 16 to 19 of each word stay clear, so the page meets both set and clear unlock bits.
        std::fill(std::begin(words), std::end(words), 0xfff0ffffu);
        AccountCliSetPvpUnlocks(ACCOUNT_PVP_UNLOCK_WORDS, words);
        ItemEquipTemplate t = {};
        t.count = 1;
        // Row 67, an armour piece of the player's profession.
        t.entry[0] = { 4, 67, 0, {}, 0 };
        ItemCliSetEquipTemplate(PLAYER, t);
        PvpPageCreate create = { PLAYER, 3 };
        page = FrameCreate(UiGetRootFrame(), 0, 13, PvpItemPageProc, &create, nullptr);
        FrameAddClass(page, UiCtlBackgroundProc, 0);
        FrameSetPos(page, { 96, 18 });
        FrameSetSize(page, { 600, 500 });
        FrameSendMessage(page, PVP_PAGE_MSG_REFRESH, nullptr, nullptr);
    });
    Draw(0.016f);
    Draw(0.3f);
    CheckGolden("pvpitem_page", Draw(0.1f));
    In([&] {
        FrameDestroy(page);
        CharCliBuildReset();
        CharCliSetPlayerFlags(0);
        ItemCliSetInventory(0);
        CharCliAgentSetControlled(0);
        AccountCliPvpUnlocksReset();
    });
}

} // namespace
