// The world map on the device: the overview of a big world, and the detail
// stage of a small one with its tags and an open info panel.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charcli.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/map/worldmap.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

using namespace uidevice;

FileId IdOf (const wchar_t * path) {
    unsigned stream = 0;
    return ExtractArchiveFileId(path, &stream);
}

// Parchment of a warm paper with a faint grid, darker towards each tile's
// south-east so that the tiles show.
void StoreParchment (unsigned world) {
    const ConstWorldData & row = ConstWorldGetData(world);
    for (int32_t y = 0; y < row.parchmentCY; ++y)
        for (int32_t x = 0; x < row.parchmentCX; ++x)
            if (const wchar_t * path = ConstWorldMapGetParchmentFile(world, x, y))
                StoreArt(IdOf(path), 64, 64, [] (unsigned u, unsigned v) {
                    if (u % 16 == 0 || v % 16 == 0)
                        return 0xffb09870u;
                    const uint32_t shade = 0xd8 - (u + v) / 8;
                    return 0xff000000u | shade << 16 | (shade - 0x10) << 8 | 0xa0u;
                });
}

// The detail texture and the overlay a plain mid grey, the clouds soft
// white puffs.
void StoreViewArt () {
    StoreArt(72168, 32, 32, [] (unsigned u, unsigned v) { return ((u + v) & 7) ? 0xff808080u : 0xff909090u; });
    StoreArt(72304, 32, 32, [] (unsigned, unsigned) { return 0xff808080u; });
    for (FileId cloud : { 78881u, 78880u })
        StoreArt(cloud, 32, 32, [] (unsigned u, unsigned v) {
            const int dx = (int)u - 16, dy = (int)v - 16;
            return dx * dx + dy * dy < 64 ? 0x60ffffffu : 0x00ffffffu;
        });
}

void AllTravelBits () {
    std::vector<uint32_t> words((MISSIONS + 31) / 32, 0xffffffffu);
    ASSERT_TRUE(CharCliSetTravelBits((unsigned)words.size(), words.data()));
}

class WorldMapOnDevice : public UiOnDevice {
protected:
    FrameId m_map = 0;
    GmFlatMap * m_flat = nullptr;

    void Open (unsigned world) {
        StoreParchment(world);
        StoreViewArt();
        In([&] {
            m_flat = new GmFlatMap;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
            AllTravelBits();
            HideRootChildren();
            const FrameId root = UiGetRootFrame();
            const FrameId outline = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Outline");
            FrameSetPos(outline, { 96, 68 });
            FrameSetSize(outline, { 600, 400 });
            m_map = FrameCreate(root, 0x40, 15, WorldMapProc, reinterpret_cast<void *>((uintptr_t)world), L"WorldMap");
            ASSERT_TRUE(m_map);
            FrameSetPos(m_map, { 96, 68 });
            FrameSetSize(m_map, { 600, 400 });
        });
    }
    void Close () {
        In([&] {
            FrameDestroy(m_map);
            delete m_flat;
            (void)CharCliSetTravelBits(0, nullptr);
            MissionCliContext()->playerFlags = 0;
        });
    }
};

TEST_F(WorldMapOnDevice, TheOverviewOfABigWorld) {
    Open(6);
    Draw(0.016f);
    for (int i = 0; i < 3; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    In([&] {
        WorldMapState s = {};
        ASSERT_TRUE(WorldMapGetState(m_map, &s));
        EXPECT_EQ(s.state, WORLD_MAP_STATE_OVERVIEW);
    });
    CheckGolden("worldmap_overview", pixels);
    Close();
}

TEST_F(WorldMapOnDevice, TheDetailOfASmallWorldWithItsPanel) {
    Open(1);
    Draw(0.016f);
    unsigned tagged = MISSIONS;
    In([&] {
        // Dragged with the right button towards the world's north-west.
        const auto mouse = [&] (uint32_t msgId, float x, float y, uint32_t button, uint32_t held) {
            FrameMsgMouse m = {};
            m.button = button;
            m.x = x;
            m.y = y;
            m.buttonState = held;
            CMsg::Lookup(m_map)->msg.Send(msgId, &m, nullptr);
        };
        mouse(FRAME_MSG_MOUSE_DOWN, 0, 0, 1, 4);
        mouse(FRAME_MSG_MOUSE_MOVE, 0, 0, 1, 4);
        mouse(FRAME_MSG_MOUSE_MOVE, 0.58f, -2.2f, 1, 4);
        mouse(FRAME_MSG_MOUSE_UP, 0.58f, -2.2f, 1, 0);
        WorldMapState s = {};
        ASSERT_TRUE(WorldMapGetState(m_map, &s));
        EXPECT_EQ(s.state, WORLD_MAP_STATE_DETAIL);
        for (unsigned id = 0; id < MISSIONS && tagged == MISSIONS; ++id)
            if (FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id) && (MapGetLocationFlags(id) & MAP_LOCATION_TRAVEL))
                tagged = id;
        ASSERT_LT(tagged, MISSIONS);
        FrameNotify n = { FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)tagged), WORLD_MAP_CHILD_TAG_FIRST + (int32_t)tagged, 6, 0, nullptr };
        CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        EXPECT_TRUE(FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL));
    });
    for (int i = 0; i < 3; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    CheckGolden("worldmap_detail_panel", pixels);
    Close();
}

} // namespace
