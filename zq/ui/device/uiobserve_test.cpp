// The observer's game-select window on the device: two categories of
// games, the selected one highlighted, and its card under the list.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/observe/observe.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiart.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

// Games straight into the mission client's published list.
void AddGame (uint32_t key, uint32_t server, uint32_t event, uint32_t mission, uint32_t minutes, const wchar_t * team1, const wchar_t * team2) {
    // The block comes zeroed, so the fields not set below read as 0. Adding the game to the list
    // sends no message; the test broadcasts the change itself.
    auto * game = static_cast<ObservedGame *>(MemAlloc(sizeof(ObservedGame), MEM_FLAG_ZERO, __FILE__, __LINE__));
    game->gameKey = key;
    game->gameMissionId = mission;
    game->gameMinutes = minutes;
    game->gameValue3 = server;
    game->gameValue4 = event;
    // A null team2 makes a game of one team and leaves teams[1] zeroed, as for Lone Band below.
    game->teamCount = team2 ? 2 : 1;
    game->teams[0] = { 2, 0, 0, {}, team1 };
    if (team2)
        game->teams[1] = { 5, 0, 0, {}, team2 };
    MissionCliContext()->observed.ArrayAdd(game);
}

// The edge is two texels wide: with w = 32 the fill runs from x = 2 to 29. The far side is tested
// by adding to x, since w - 2 would wrap for a width under 2.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

TEST_F(UiOnDevice, TheObserverGameSelectWindow) {
    StoreArt(UI_ART_BG, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    // The highlight images: highlighted, selected, both.
    StoreArt(UI_ART_HIGHLIGHT, 128, 32, [] (unsigned x, unsigned y) {
        // One colour for each 32-texel cell: x = 64 is the left edge of cell 2 and takes
        // 0xfff0d080. The fourth cell has no edge, just the faint fill.
        const uint32_t edges[4] = { 0xff6080a0u, 0xffd0b060u, 0xfff0d080u, 0 };
        return Tile(x % 32, y, 32, 32, 0x30ffffffu, edges[x / 32]);
    });
    StoreArt(UI_ART_BTN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303038u, 0xff606068u); });
    // Entry icons: coloured discs in a grid of 24-texel cells.
    StoreArt(OB_ART_ENTRY_ICONS, 256, 128, [] (unsigned x, unsigned y) {
        // Ten cells to a row: x = 50, y = 30 lies in cell 12, which takes colour 0. The 16 columns
        // and 8 rows left over stay transparent.
        const unsigned cell = (y / 24) * 10 + x / 24;
        const uint32_t colors[3] = { 0xff40c0ffu, 0xffffc040u, 0xffe06060u };
        return x < 240 && y < 120 ? RingTexel(x % 24, y % 24, 24, 0.15f, 0.45f, colors[cell % 3]) : 0;
    });
    // The mission picture: a framed gradient.
    StoreArt(ConstMissionGetPictureFile(40), 256, 256, [] (unsigned x, unsigned y) {
        if (x < 8 || y < 8 || x >= 248 || y >= 248)
            return 0xffc0a060u;
        // Red grows with x and green with y. Halving keeps each under 128, so neither spills into
        // the next channel: x = 100, y = 200 gives 0xff326460.
        return 0xff000000u | (x / 2) << 16 | (y / 2) << 8 | 0x60u;
    });
    std::vector<std::wstring> names;
    // All names are in place before AddGame takes their c_str pointers, as a later push_back could
    // move them.
    for (const wchar_t * n : { L"Iron Wolves", L"Dawn Guard", L"Red Ravens", L"Silent Oak", L"Lone Band" })
        names.push_back(TextEncodeFormat(8, 7, n, 0));
    FrameId window = 0;
    In([&] {
        HideRootChildren();
        AddGame(11, 0, 2, 40, 75, names[0].c_str(), names[1].c_str());
        AddGame(12, 2, 0, 40, 12, names[2].c_str(), names[3].c_str());
        AddGame(13, 2, 0, 75, 40, names[4].c_str(), nullptr);
        window = FrameCreate(UiGetRootFrame(), 0, 13, ObserveSelect, nullptr, nullptr);
        FrameAddClass(window, UiCtlBackgroundProc, 0);
        FrameSetPos(window, { 176, 18 });
        FrameSetSize(window, { 440, 500 });
        FrameBroadcast(UI_MSG_MISSION_OBSERVE_CHANGED, nullptr, nullptr);
    });
    Draw(0.016f);
    CheckGolden("observe_select", Draw(0.1f));
    In([&] {
        // The window goes before the games it lists.
        FrameDestroy(window);
        MissionObserveReset(MissionCliContext());
    });
}

} // namespace
