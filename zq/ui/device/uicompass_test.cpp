// The compass on the device.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

// Art in a block format (DXT1, DXTL), encoded here from the texel
// function's ARGB colours by the image layer.
template <class F>
void StoreBlockArt (FileId id, uint32_t format, unsigned w, unsigned h, F texel) {
    const Coord2u dims = { w, h };
    void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    auto * p = static_cast<uint32_t *>(argb[0]);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            p[y * w + x] = texel(x, y);
    void ** blocks = GrImageAlloc(format, dims, 1, nullptr);
    GrImageBlt(blocks, nullptr, format, argb, nullptr, GR_FORMAT_ARGB8888, dims, 1, 0);
    GrWriterImage image;
    image.tag = "DDS ";
    image.format = format;
    image.x = w;
    image.y = h;
    image.levels = 1;
    const auto * bytes = static_cast<const uint8_t *>(blocks[0]);
    image.pixels.assign(bytes, bytes + ImgCalcFormatLevelSize(format, dims, 0));
    StoreFile(id, GrWriterImageFile(image));
    GrImageFree(blocks);
    GrImageFree(argb);
}

// The compass's art: dots (white on the left, a ring on the right), the
// highlight, arrows, the ping's ring and disc, the dial's face.
void StoreCompassArt () {
    StoreArt(50465, 64, 64, [] (unsigned x, unsigned y) { return x < 32 ? RingTexel(x, y, 32, 0, 0.4f) : RingTexel(x, y, 32, 0.25f, 0.45f); });
    StoreArt(50466, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.35f, 0.5f); });
    StoreArt(23867, 32, 32, [] (unsigned x, unsigned y) { return (x + 1 >= 16 - y / 2 && x <= 16 + y / 2) ? 0xffffffffu : 0u; });
    StoreArt(111829, 64, 32, [] (unsigned x, unsigned y) { return (x % 32 + 1 >= 16 - y / 2 && x % 32 <= 16 + y / 2) ? 0xffffc000u : 0u; });
    StoreArt(50468, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.4f, 0.48f); });
    StoreArt(49225, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.3f, 0.4f); });
    // The dial: a fixed rim, a face turned with the direction that is clear
    // but for its needle, and the glass, which doubles what is under it:
    // neutral grey with a brighter patch at its top left.
    StoreArt(143015, 64, 64, [] (unsigned x, unsigned y) { return x >= 30 && x < 34 && y < 20 ? 0xff4040ffu : 0u; });
    StoreArt(143016, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.46f, 0.5f, 0xff808080); });
    StoreBlockArt(143017, GR_FORMAT_DXTL, 64, 64, [] (unsigned x, unsigned y) {
        const uint32_t l = x < 20 && y < 20 ? 0xb0 : 0x80;
        return 0xff000000u | l << 16 | l << 8 | l;
    });
    // The ring's background and its 27 button images (discs of a colour
    // by image), and the eight flag icons (a triangle each).
    StoreArt(256680, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.36f, 0.49f, 0xff303848); });
    StoreArt(256681, 256, 512, [] (unsigned x, unsigned y) {
        const unsigned image = (y / 64) * 4 + x / 64;
        const uint32_t colors[3] = { 0xff4080ffu, 0xffffa040u, 0xff808080u };
        return RingTexel(x, y, 64, 0, 0.3f, colors[image / 8 % 3]);
    });
    StoreArt(256682, 128, 64, [] (unsigned x, unsigned y) { return (x % 32 <= 4 + (y % 32) / 2) ? 0xff60ff60u : 0u; });
}


// The compass of 200 by 220: the disc, dots of agents around the player,
// a ping and a path.
TEST_F(UiOnDevice, TheCompass) {
    StoreCompassArt();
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


// The compass over its map, read from the world map's chunk, with map
// markers, the quest arrow on the rim, the ring of two heroes and a hero's
// flag, north-up and turned with the camera.
class CompassOnDevice : public UiOnDevice {
protected:
    void OverItsMap (bool locked, const char * golden);
};

void CompassOnDevice::OverItsMap(bool locked, const char * golden) {
    StoreCompassArt();
    // Mission 1 lies at texels (704, 32) of world 1's map, inside its
    // chunk (1, 0): a chequer of 16 texels, green and brown, with a light
    // line every 64 texels of the world map.
    const MissionClientData & row = ConstMissionGetClientData(1);
    ASSERT_EQ(row.minimapFile, 0u);
    ASSERT_EQ(row.gameRect.x0, 704);
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    ASSERT_TRUE(ConstWorldMapGetChunkFile(row.world, 1, 0, name));
    unsigned stream;
    StoreBlockArt(ExtractArchiveFileId(name, &stream), GR_FORMAT_DXT1, 512, 512, [] (unsigned x, unsigned y) {
        if ((x + 512) % 64 < 4 || y % 64 < 4)
            return 0xffd0d0a0u;
        return ((x / 16 + y / 16) & 1) ? 0xff407030u : 0xff705030u;
    });
    // The blank tile outside the map: dark blue.
    StoreArt(9153, 8, 8, [] (unsigned, unsigned) { return 0xff182038u; });
    // Marker icons: a diamond and a square, white (the team colour tints).
    StoreArt(60001, 32, 32, [] (unsigned x, unsigned y) { return (x > 15 ? x - 16 : 15 - x) + (y > 15 ? y - 16 : 15 - y) < 14 ? 0xffffffffu : 0u; });
    StoreArt(60002, 32, 32, [] (unsigned x, unsigned y) { return x > 6 && x < 26 && y > 6 && y < 26 ? 0xffffffffu : 0u; });
    // The quest effect's rings.
    StoreArt(111831, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.42f, 0.5f); });
    FrameId compass = 0;
    GmFlatMap * map = nullptr;
    In([&] {
        map = new GmFlatMap;
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        MissionCliContext()->missionId = 1;
        PrefSetFlag(92, locked ? 1 : 0);
        // Two heroes: the ring shows, flag 3 unusable; hero 1's flag is
        // placed north-west.
        ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSet({ 2, 102, 0, 0 }));
        ASSERT_TRUE(CharCliSetHeroFlag(101, { -1500, 1800, 0, 0 }));
        const float me[3] = { 0, 0, 0 }, south[3] = { 0, -2500, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestAgentSet(2, south, 100);
        GmTestAgentSetLook(2, 0, 0xff40c0ff, 1, 1, 0);
        GmTestSetFocusAgent(1);
        // Markers always shown (flags 3): a diamond west (no team colour),
        // a square north-east in team colour 4, a diamond far east.
        struct M {
            uint32_t id;
            float x, y;
            uint32_t team, icon;
        };
        for (const M & m : { M{ 1, -2600, 400, 0, 60001 }, M{ 2, 1800, 2000, 4, 60002 }, M{ 3, 9000, 0, 3, 60001 } }) {
            CharMarker marker = {};
            marker.id = m.id;
            marker.x = m.x;
            marker.y = m.y;
            marker.teamColor = m.team;
            marker.flags = 3;
            marker.iconFileId = m.icon;
            ASSERT_TRUE(CharCliMarkerSet(marker));
        }
        HideRootChildren();
        compass = FrameCreate(UiGetRootFrame(), 0, 13, CompassFrameProc, nullptr, L"Compass");
        FrameSetPos(compass, { 296, 158 });
        FrameSetSize(compass, { 200, 220 });
    });
    Draw(0.016f);
    // The quest's target far to the east: the arrow stands on the rim.
    In([] { CharCliQuestSetActive(77, 20000, 3000); });
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(2.0f);
    In([&] {
        CompassContext * c = CompassFrameGetContext(compass);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->minimap, nullptr);
        EXPECT_EQ(c->minimap->chunkLoads, 1u);
        // The marker past the rim stands on it, at alpha 191.
        ASSERT_EQ(c->markers->quads.size(), 3u);
        EXPECT_EQ(c->markers->quads[2].alpha, 191u);
    });
    CheckGolden(golden, pixels);
    In([&] {
        FrameDestroy(compass);
        CharCliQuestClearActive();
        CharCliMarkerRemoveAll();
        CharCliHeroRemoveAll();
        CharCliFlagReset();
        GmTestAgentClear();
        GmTestSetFocusAgent(0);
        MissionCliContext()->missionId = 0;
        delete map;
    });
}

TEST_F(CompassOnDevice, OverItsMapLocked) {
    OverItsMap(true, "compass_map_locked");
}

TEST_F(CompassOnDevice, OverItsMapUnlocked) {
    OverItsMap(false, "compass_map_unlocked");
}

} // namespace
