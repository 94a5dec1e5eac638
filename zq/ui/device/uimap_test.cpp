// The mission map on the device: the floating window over a generated
// world (parchment, chunk tiles faded where unexplored, markers, a flag,
// the quest marker and the arrow), and the map embedded in a parent with
// its wedge.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

using namespace uidevice;

constexpr unsigned WORLD = 1;
constexpr unsigned MISSION = 1; // on world 1, game rectangle {704, 32, 960, 224}

FileId IdOf (const wchar_t * path) {
    unsigned stream = 0;
    return ExtractArchiveFileId(path, &stream);
}

// World 1's art: parchment tiles of a warm paper with a faint grid, chunk
// tiles of green land with a blue river, the explored fade's lookup, the
// detail texture, the markers' icons, the flag icons, the quest marker and
// the arrow.
void StoreWorldArt () {
    const ConstWorldData & row = ConstWorldGetData(WORLD);
    for (int32_t y = 0; y < row.parchmentCY; ++y)
        for (int32_t x = 0; x < row.parchmentCX; ++x)
            StoreArt(IdOf(ConstWorldMapGetParchmentFile(WORLD, x, y)), 64, 64, [] (unsigned u, unsigned v) { return (u % 16 == 0 || v % 16 == 0) ? 0xffb09870u : 0xffd8c8a0u; });
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 1; x < 3; ++x)
            StoreArt(IdOf(ConstWorldMapGetChunkFile(WORLD, x, y, name)), 64, 64, [x, y] (unsigned u, unsigned v) {
                const unsigned gx = (unsigned)x * 64 + u, gy = (unsigned)y * 64 + v;
                if ((gx + gy / 2) % 48 < 4)
                    return 0xff3060c0u;
                return ((gx / 8 + gy / 8) & 1) ? 0xff508040u : 0xff609048u;
            });
    // The lookup: alpha grows with the explored fraction along the diagonal.
    StoreArt(52024, 32, 32, [] (unsigned u, unsigned) { return (u * 255 / 31) << 24 | 0xffffffu; });
    // The detail darkens by its texels' complement: faint lines.
    StoreArt(72168, 32, 32, [] (unsigned u, unsigned v) { return ((u + v) & 7) ? 0xff000000u : 0xff303030u; });
    StoreArt(60001, 32, 32, [] (unsigned x, unsigned y) { return (x > 15 ? x - 16 : 15 - x) + (y > 15 ? y - 16 : 15 - y) < 14 ? 0xffffffffu : 0u; });
    StoreArt(191421, 32, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.38f, 0.5f, 0xffffff00); });
    StoreArt(256682, 128, 64, [] (unsigned x, unsigned y) { return (x % 32 <= 4 + (y % 32) / 2) ? 0xffff6060u : 0u; });
    StoreArt(111829, 64, 32, [] (unsigned x, unsigned y) { return (x % 32 + 1 >= 16 - y / 2 && x % 32 <= 16 + y / 2) ? 0xffffc000u : 0u; });
    StoreArt(23867, 32, 32, [] (unsigned x, unsigned y) { return (x + 1 >= 16 - y / 2 && x <= 16 + y / 2) ? 0xffffffffu : 0u; });
}

// The explored map of world 1 (64 by 128 blocks): w by h blocks from
// block (bx0, by0).
void Explore (unsigned bx0, unsigned by0, unsigned w, unsigned h) {
    std::vector<uint32_t> bits(64 * 128 / 32, 0);
    for (unsigned y = by0; y < by0 + h; ++y)
        for (unsigned x = bx0; x < bx0 + w; ++x) {
            const unsigned bit = y * 64 + x;
            bits[bit / 32] |= 1u << (bit % 32);
        }
    ASSERT_TRUE(CharCliSetMapExplored(64, 128, (unsigned)bits.size(), bits.data()));
}

// A parent drawn grey, so that the wedge's shadow shows on it.
int32_t GreyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const uint32_t color = 0xff707070;
        HGrMaterial solid = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        HandleClose(solid);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class MapOnDevice : public UiOnDevice {
protected:
    GmFlatMap * m_map = nullptr;

    void Prepare () {
        StoreWorldArt();
        In([&] {
            m_map = new GmFlatMap;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            MissionCliContext()->missionId = MISSION;
            GmContextGet().mapZoom = 1.0f;
            HideRootChildren();
        });
    }
    void Finish () {
        In([&] {
            CharCliMarkerRemoveAll();
            CharCliFlagReset();
            CharCliQuestClearActive();
            (void)CharCliSetMapExplored(0, 0, 0, nullptr);
            GmTestAgentClear();
            GmTestSetFocusAgent(0);
            MissionCliContext()->missionId = 0;
            delete m_map;
        });
    }
};

TEST_F(MapOnDevice, TheFloatingMapOverItsWorld) {
    const MissionClientData & row = ConstMissionGetClientData(MISSION);
    ASSERT_EQ(row.world, WORLD);
    ASSERT_EQ(row.gameRect.x0, 704);
    ASSERT_EQ(row.minimapFile, 0u);
    Prepare();
    FrameId map = 0;
    In([&] {
        // The player at map point (736, 300): world y = 3072 - (300 - 32) * 96.
        const float me[3] = { 0, 3072 - 268 * 96, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
        GmTestAgentSetFacing(1, 0.6f, 0.8f);
        Explore(736 / 32 - 3, 300 / 32 - 2, 6, 4);
        CharMarker marker = {};
        marker.id = 3;
        marker.x = me[0] + 40 * 96;
        marker.y = me[1] + 30 * 96;
        marker.flags = CHAR_MARKER_FLAG_ALWAYS;
        marker.iconFileId = 60001;
        ASSERT_TRUE(CharCliMarkerSet(marker));
        CharCliSetPartyFlag({ me[0] - 60 * 96, me[1] - 20 * 96, 0, 0 });
        CharCliQuestSetActive(77, me[0] + 90 * 96, me[1] - 50 * 96);
        const FrameId root = UiGetRootFrame();
        const FrameId outline = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Outline");
        FrameSetPos(outline, { 246, 168 });
        FrameSetSize(outline, { 300, 200 });
        map = FrameCreate(root, 0x40, 15, MapWindow, nullptr, L"MapWindow");
        FrameSetPos(map, { 246, 168 });
        FrameSetSize(map, { 300, 200 });
    });
    Draw(0.016f);
    // Chunk tiles decode one a frame and fade in over 0.25 s.
    for (int i = 0; i < 6; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.3f);
    In([&] {
        CMapWindow * w = MapWindowGet(map);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->m_arrowDrawn);
        const MathVec2 c = w->m_view->Centre();
        EXPECT_NEAR(c.x, 736, 0.5f);
        EXPECT_NEAR(c.y, 300, 0.5f);
        FrameDestroy(map);
    });
    CheckGolden("map_floating", pixels);
    Finish();
}

// The embedded map inside a parent that anchors its wedge above it (the
// frame system's y grows upward): the wedge reaches out of the map.
TEST_F(MapOnDevice, TheEmbeddedMapWithItsWedge) {
    Prepare();
    FrameId parent = 0, map = 0;
    In([&] {
        // The player at map point (832, 250).
        const float me[3] = { (832 - 704) * 96 - 3072, 3072 - (250 - 32) * 96, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
        Explore(832 / 32 - 4, 250 / 32 - 3, 8, 6);
        const FrameId root = UiGetRootFrame();
        parent = FrameCreate(root, 0, 16, GreyProc, nullptr, L"Parent");
        FrameSetPos(parent, { 196, 68 });
        FrameSetSize(parent, { 400, 400 });
        map = FrameCreate(parent, MAP_WINDOW_STYLE_EMBEDDED | 0x40, 6, MapWindow, nullptr, L"MapWindow");
        FrameSetPos(map, { 100, 40 });
        FrameSetSize(map, { 200, 160 });
        // The anchor above the map, in the parent's units.
        const MathVec2 anchor = { 200, 330 };
        FrameSendMessage(map, MAP_WINDOW_MSG_SET_ANCHOR, const_cast<MathVec2 *>(&anchor), nullptr);
    });
    Draw(0.016f);
    for (int i = 0; i < 6; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.3f);
    In([&] {
        CMapWindow * w = MapWindowGet(map);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->m_view->GetZoom(), 1);
        EXPECT_NE(w->m_wedge, nullptr);
        FrameDestroy(parent);
    });
    CheckGolden("map_embedded", pixels);
    Finish();
}

// A mission shown in its own image: a DXT1 picture of 96 by 80 pixels cut
// into one tile (black beyond the picture), shaded outside the map's
// bounds, at zoom 2.5.
TEST_F(MapOnDevice, TheMissionsOwnImage) {
    unsigned mission = 0;
    for (unsigned id = 1; id < MISSIONS && !mission; ++id) {
        const MissionClientData & r = ConstMissionGetClientData(id);
        if (r.minimapFile && (r.missionFlags & MISSION_FLAG_RULE_MAP))
            mission = id;
    }
    ASSERT_NE(mission, 0u);
    const uint32_t fileId = ConstMissionGetClientData(mission).minimapFile;
    {
        const Coord2u dims = { 96, 80 };
        void ** argb = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
        auto * p = static_cast<uint32_t *>(argb[0]);
        for (unsigned y = 0; y < dims.y; ++y)
            for (unsigned x = 0; x < dims.x; ++x)
                p[y * dims.x + x] = ((x / 8 + y / 8) & 1) ? 0xff806040u : ((x + y) % 24 < 3 ? 0xffe0e0c0u : 0xff405830u);
        void ** blocks = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
        GrImageBlt(blocks, nullptr, GR_FORMAT_DXT1, argb, nullptr, GR_FORMAT_ARGB8888, dims, 1, 0);
        GrWriterImage image;
        image.tag = "DDS ";
        image.format = GR_FORMAT_DXT1;
        image.x = dims.x;
        image.y = dims.y;
        image.levels = 1;
        const auto * bytes = static_cast<const uint8_t *>(blocks[0]);
        image.pixels.assign(bytes, bytes + ImgCalcFormatLevelSize(GR_FORMAT_DXT1, dims, 0));
        StoreFile(fileId, GrWriterImageFile(image));
        GrImageFree(blocks);
        GrImageFree(argb);
    }
    Prepare();
    FrameId map = 0;
    In([&] {
        MissionCliContext()->missionId = mission;
        const float me[3] = { -1000, 1500, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestSetFocusAgent(1);
        map = FrameCreate(UiGetRootFrame(), 0x40, 15, MapWindow, nullptr, L"MapWindow");
        FrameSetPos(map, { 246, 168 });
        FrameSetSize(map, { 300, 200 });
    });
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    In([&] {
        CMapWindow * w = MapWindowGet(map);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->m_view->GetZoom(), 2.5f);
        // The visible part is 120 by 80 map units: the bounds' width is
        // less, so the centre keeps the bounds' middle.
        EXPECT_FLOAT_EQ(w->m_view->Centre().x, 32);
        bool tiles = false;
        for (CMapLayer * l : w->m_layers)
            if (auto * area = dynamic_cast<CMapLayerAreaImage *>(l))
                tiles = area->m_tiles && area->m_tilesX == 1 && area->m_tilesY == 1;
        EXPECT_TRUE(tiles);
        FrameDestroy(map);
    });
    CheckGolden("map_own_image", pixels);
    Finish();
}

} // namespace
