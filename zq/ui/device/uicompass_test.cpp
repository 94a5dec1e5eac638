// The compass on the device.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

// The compass of 200 by 220: the disc, dots of agents around the player,
// a ping and a path.
TEST_F(UiOnDevice, TheCompass) {
    // The compass's art: dots (white on the left, a ring on the right),
    // the highlight, arrows, the ping's ring and disc, the dial's face.
    StoreArt(50465, 64, 64, [] (unsigned x, unsigned y) { return x < 32 ? RingTexel(x, y, 32, 0, 0.4f) : RingTexel(x, y, 32, 0.25f, 0.45f); });
    StoreArt(50466, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.35f, 0.5f); });
    StoreArt(23867, 32, 32, [] (unsigned x, unsigned y) { return (x + 1 >= 16 - y / 2 && x <= 16 + y / 2) ? 0xffffffffu : 0u; });
    StoreArt(111829, 64, 32, [] (unsigned x, unsigned y) { return (x % 32 + 1 >= 16 - y / 2 && x % 32 <= 16 + y / 2) ? 0xffffc000u : 0u; });
    StoreArt(50468, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.4f, 0.48f); });
    StoreArt(49225, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.3f, 0.4f); });
    StoreArt(143015, 64, 64, [] (unsigned x, unsigned y) { return x >= 30 && x < 34 && y < 20 ? 0xff4040ffu : 0xffffffffu; });
    StoreArt(143016, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.44f, 0.5f, 0xff808080) | 0x40000000u; });
    StoreArt(143017, 64, 64, [] (unsigned, unsigned) { return 0xffffffffu; });
    // The ring's background and its 27 button images (discs of a colour
    // by image), and the eight flag icons (a triangle each).
    StoreArt(256680, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.36f, 0.49f, 0xff303848); });
    StoreArt(256681, 256, 512, [] (unsigned x, unsigned y) {
        const unsigned image = (y / 64) * 4 + x / 64;
        const uint32_t colors[3] = { 0xff4080ffu, 0xffffa040u, 0xff808080u };
        return RingTexel(x, y, 64, 0, 0.3f, colors[image / 8 % 3]);
    });
    StoreArt(256682, 128, 64, [] (unsigned x, unsigned y) { return (x % 32 <= 4 + (y % 32) / 2) ? 0xff60ff60u : 0u; });
    FrameId compass = 0;
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSet({ 2, 102, 0, 0 }));
        PrefSetFlag(92, 1);
        const float me[3] = { 100, 100, 0 }, north[3] = { 100, 2350, 0 }, east[3] = { 2300, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestAgentSet(2, north, 100);
        GmTestAgentSet(3, east, 100);
        GmTestAgentSetLook(2, 0, 0xffff4040, 1, 1, 0);
        GmTestAgentSetLook(3, 0, 0xff40ff40, 1, 1, 0);
        GmTestSetFocusAgent(1);
        // Only the compass shows over the black screen.
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        const FrameId outline = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Outline");
        FrameSetPos(outline, { 296, 158 });
        FrameSetSize(outline, { 200, 220 });
        compass = FrameCreate(root, 0, 13, CompassFrameProc, nullptr, L"Compass");
        FrameSetPos(compass, { 296, 158 });
        FrameSetSize(compass, { 200, 220 });
    });
    Draw(0.016f);
    In([&] {
        CompassContext * c = CompassFrameGetContext(compass);
        ASSERT_NE(c, nullptr);
        CompassCanvasPingAt(c->canvas, { 100, -2000 }, 0xffffff00);
        // The party flag east of the rim stands on it.
        CompassCanvasShowFlag(c->canvas, 0, { 7000, 1500, 0, 0 }, false);
        const MathVec2 points[3] = { { 100, 100 }, { -1500, 800 }, { -2500, -500 } };
        CompassPath path = { 3, points };
        FrameSendMessage(compass, COMPASS_MSG_SHOW_PATH, &path, nullptr);
    });
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] {
        EXPECT_TRUE(FrameIsVisible(compass));
        EXPECT_GT(IFrameLookup(compass)->content.m_layers[4].Count(), 0u);
    });
    CheckGolden("compass", pixels);
    In([&] {
        FrameDestroy(compass);
        CharCliHeroRemoveAll();
        CharCliFlagReset();
        GmTestAgentClear();
        GmTestSetFocusAgent(0);
    });
}


} // namespace
