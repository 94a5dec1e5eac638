// A feat board on the device: a category's rows with their medals, the
// bands of even ranks, scores and texts.
#include "zq/ui/device/uidevice.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/feat/feat.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

// Border two texels wide round a single picture of w by h. It does not repeat: at a width of 32, x
// = 29 is still fill and 30 is edge.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

// Opens the board by broadcast, adds five feats straight to its first page and compares the
// picture. The window is a local, so the test destroys it itself at the end.
TEST_F(UiOnDevice, AFeatBoardsRows) {
    StoreArt(UI_ART_PAGE_PANEL, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_PAGE_TAB_SHOWN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_PAGE_TAB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff283040u, 0xff606880u); });
    // Gold, silver and bronze discs.
    StoreArt(FEAT_ART_ICONS, 128, 32, [] (unsigned x, unsigned y) {
        // Each 32 texel column holds one disc, so x / 32 runs from 0 to 3. The fourth is black.
        const uint32_t colors[4] = { 0xffffd040u, 0xffd0d0e0u, 0xffc08040u, 0xff000000u };
        return RingTexel(x, y, 32, 0, 0.45f, colors[x / 32]);
    });
    FrameId window = 0;
    std::vector<std::wstring> texts;
    In([&] {
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 13, FeatBoard, nullptr, nullptr);
        FrameAddClass(window, UiCtlBackgroundProc, 0);
        FrameSetPos(window, { 196, 118 });
        FrameSetSize(window, { 400, 300 });
        // The second word is the same 4 that each feat below carries as its group.
        const uint32_t open[2] = { 0, 4 };
        FrameBroadcast(UI_MSG_FEAT_BOARD_OPEN, const_cast<uint32_t *>(open), nullptr);
        const FrameId page = CtlViewGetPage(CtlPageGetItemFrame(FrameGetChild(window, FEAT_CHILD_PAGES), 0));
        // Slots count from 0 while the texts count from 1, and the values fall by 750 a row: 9000
        // for the first, 9000 - 4 * 750 = 6000 for the last.
        for (uint32_t rank = 0; rank < 5; ++rank) {
            texts.push_back(TextEncodeFormat(8, 7, (L"Hall of Heroes run " + std::to_wstring(rank + 1)).c_str(), 0));
            Feat f = {};
            f.group = 4;
            f.slot = rank;
            f.value = 9000 - rank * 750;
            f.text = texts.back().c_str();
            FrameSendMessage(page, FEAT_PAGE_MSG_ADD, &f, nullptr);
        }
    });
    // The first draw only moves the frames on by a short step. The picture compared is the second,
    // a tenth of a second later.
    Draw(0.016f);
    CheckGolden("feat_board", Draw(0.1f));
    In([&] { FrameDestroy(window); });
}

} // namespace
