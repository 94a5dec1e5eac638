// The start menu on the device: the button low on the left with its popup
// open above it, the entries' icons, labels and key names.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/ui.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace uidevice;

// The button's and the entries' labels.
const std::map<uint32_t, std::wstring> s_strings = {
    { 842, L"Menu" },
    { 843, L"All Bags" },
    { 844, L"Attributes" },
    { 35893, L"Skills" },
    { 846, L"Options" },
    { 847, L"Friends" },
    { 848, L"Guild" },
    { 69098, L"Help" },
    { 849, L"Inventory" },
    { 850, L"World Map" },
    { 851, L"Mission Map" },
    { 852, L"Observe" },
    { 853, L"Leave" },
    { 854, L"Exit" },
    { 855, L"Party" },
    { 47732, L"Party Search" },
    { 856, L"Quest Log" },
    { 1151, L"Scores" },
};

// The button's four looks stacked 27 rows each: a slate bar, lighter when
// hovered, darker when pushed, with a bright rim.
uint32_t ButtonTexel (unsigned x, unsigned y) {
    static const uint32_t LOOKS[4] = { 0xff405878u, 0xff5070a0u, 0xff283850u, 0xff384868u };
    const unsigned look = y / 27 < 4 ? y / 27 : 3;
    const unsigned row = y % 27;
    if (row == 0 || row == 26 || x < 2 || x > 125)
        return 0xffc0c8d8u;
    return LOOKS[look];
}

// Icons of 24 x 24, ten a row: a disc whose hue moves with the icon.
uint32_t IconTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 24) * 10 + x / 24;
    const int dx = (int)(x % 24) - 12, dy = (int)(y % 24) - 12;
    if (dx * dx + dy * dy > 100)
        return 0x00000000u;
    const unsigned icon = cell / 4;
    const uint32_t r = 0x40 + (icon * 37) % 0xc0, g = 0x40 + (icon * 71) % 0xc0, b = 0x40 + (icon * 113) % 0xc0;
    return 0xff000000u | r << 16 | g << 8 | b;
}

// The popup's panel: dark, with a light frame in the outer third.
uint32_t PopupTexel (unsigned x, unsigned y) {
    return (x < 3 || y < 3 || x > 124 || y > 124) ? 0xffa09070u : 0xe0202428u;
}

TEST_F(UiOnDevice, TheStartMenuOpenAboveItsButton) {
    StoreArt(143780, 128, 128, ButtonTexel);
    StoreArt(143781, 256, 256, IconTexel);
    StoreArt(143778, 128, 128, PopupTexel);
    FrameId button = 0;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), s_strings);
        MissionCliContext()->mapKind = 0;
        MissionCliContext()->playerFlags = 0;
        HideRootChildren();
        button = FrameCreate(UiGetRootFrame(), 0, 110, GmStartMenuButtonProc, nullptr, L"StartMenuBar");
        FrameSetPos(button, { 20, 20 });
        FrameSetSize(button, { 84, 21 });
    });
    (void)Draw(0.016f);
    In([&] { GmStartMenuToggle(button); });
    for (unsigned i = 0; i < 10; ++i)
        (void)Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    In([&] { EXPECT_TRUE(FrameGetChild(button, 0)); });
    CheckGolden("start_menu", pixels);
    // The three separators are grey lines across the popup (the golden's
    // tolerance would pass a picture without them).
    unsigned lines = 0;
    for (unsigned y = 0; y < HEIGHT; ++y) {
        unsigned grey = 0;
        for (unsigned x = 40; x < 180; ++x) {
            const uint32_t p = pixels[y * WIDTH + x];
            const int r = (int)(p >> 16 & 0xff), g = (int)(p >> 8 & 0xff), b = (int)(p & 0xff);
            grey += r > 0x70 && std::abs(r - g) < 16 && std::abs(g - b) < 16;
        }
        lines += grey > 120;
    }
    EXPECT_EQ(lines, 3u);
    In([&] { FrameDestroy(button); });
}

} // namespace
