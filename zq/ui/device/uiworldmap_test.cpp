// The world map on the device: the overview of a big world with its
// frontier, and the detail
// stage of a small one with its tags and an open info panel.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charmission.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/map/worldmap.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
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
    // Each side's frontier band: its colour, strongest on the line and
    // fading towards the band's outer edge.
    for (const auto & [art, colour] : { std::pair<FileId, uint32_t>{ 265588u, 0xd03020u }, std::pair<FileId, uint32_t>{ 265590u, 0x2050d0u } })
        StoreArt(art, 32, 32, [colour = colour] (unsigned, unsigned v) { return (0xf0u - v * 7) << 24 | colour; });
    for (FileId cloud : { 78881u, 78880u })
        StoreArt(cloud, 32, 32, [] (unsigned u, unsigned v) {
            const int dx = (int)u - 16, dy = (int)v - 16;
            return dx * dx + dy * dy < 64 ? 0x60ffffffu : 0x00ffffffu;
        });
}

// Icons of world 1: its missions (an orange ring, brighter when hovered),
// towns (a blue disc) and kind 10 (a green ring), two images side by side;
// the compact marks (sixteen small discs, the pulse rings); world 2's
// missions (a cyan square frame), their pulse (a white ring) and the
// territory fill (a white disc the owner's colour tints).
void StoreIconArt () {
    StoreArt(79517, 128, 128, [] (unsigned u, unsigned v) { return RingTexel(u, v, 32, 0, 0.3f, 0xffe0e040); });
    StoreArt(79518, 128, 128, [] (unsigned u, unsigned v) { return RingTexel(u, v, 32, 0.34f, 0.46f, 0xffffffff); });
    StoreArt(175155, 128, 64, [] (unsigned u, unsigned v) {
        const unsigned x = u % 64, y = v % 64;
        const bool frame = x >= 16 && x < 48 && y >= 13 && y < 51 && (x < 20 || x >= 44 || y < 17 || y >= 47);
        return frame ? (u < 64 ? 0xff20c0c0u : 0xff80ffffu) : 0u;
    });
    StoreArt(175156, 128, 64, [] (unsigned u, unsigned v) { return RingTexel(u, v, 64, 0.36f, 0.44f, 0xffffffff); });
    StoreArt(175153, 128, 64, [] (unsigned u, unsigned v) { return RingTexel(u, v, 64, 0, 0.22f, 0xffd0d0d0); });
    const struct {
        FileId art;
        float r0, r1;
        uint32_t color, hover;
    } icons[] = {
        { 80201, 0.16f, 0.3f, 0xffe08020, 0xffffc040 },
        { 80205, 0, 0.28f, 0xff3060e0, 0xff80a0ff },
        { 80206, 0.2f, 0.3f, 0xff30c050, 0xff80ff90 },
    };
    for (const auto & icon : icons)
        StoreArt(icon.art, 128, 64, [&] (unsigned u, unsigned v) { return RingTexel(u, v, 64, icon.r0, icon.r1, u < 64 ? icon.color : icon.hover); });
}

// Every location's name (text 60000 + mission): a made-up place name of
// two words.
void UseLocationNames (const std::wstring & path) {
    static const wchar_t * const s_first[] = { L"Amber", L"Cinder", L"Hollow", L"Raven", L"Silver", L"Thorn", L"Winter", L"Golden", L"Misty", L"Stone", L"Iron" };
    static const wchar_t * const s_second[] = { L"Ford", L"Gate", L"Reach", L"Hold", L"Watch", L"Harbour", L"Vale", L"Keep", L"Falls", L"Pass", L"Point", L"Cross", L"Mire" };
    std::map<uint32_t, std::wstring> names;
    for (unsigned id = 0; id < MISSIONS; ++id)
        if (const uint32_t text = ConstMissionGetClientData(id).nameTextId)
            names[text] = std::wstring(s_first[id % 11]) + L" " + s_second[id / 11 % 13];
    // The info panel's buttons.
    names[24] = L"Cancel";
    names[687] = L"Travel";
    names[697] = L"Sail to";
    UseStrings(path, names);
}

void AllTravelBits () {
    std::vector<uint32_t> words((MISSIONS + 31) / 32, 0xffffffffu);
    ASSERT_TRUE(CharCliSetTravelBits((unsigned)words.size(), words.data()));
}

class WorldMapOnDevice : public WindowsOnDevice {
protected:
    CFileTestDir m_dir{ L"zq-uiworldmap" };
    FrameId m_map = 0;
    GmFlatMap * m_flat = nullptr;

    void Open (unsigned world) {
        StoreParchment(world);
        StoreViewArt();
        StoreIconArt();
        // The info panel's skins.
        StorePanelArt(UI_ART_BG, 0xe0181c28u, 0xff786850u, 64, 64);
        for (const uint32_t id : { UI_ART_DLG_FRAME, UI_ART_DLG_BODY, UI_ART_DLG_BODY_GRIP, UI_ART_DLG_BODY_GRIP_X })
            StorePanelArt(id, 0xf01c2333u, 0xff8090b0u, 128, 128);
        StorePanelArt(UI_ART_DLG_TITLE, 0xff2a3550u, 0xff8090b0u, 128, 32);
        // The picture's border (a frame with a clear middle), the district
        // chooser's box and every location's picture: a sky over green
        // hills.
        StoreArt(UI_ART_BG_OVERLAY, 32, 32, [] (unsigned x, unsigned y) { return x < 3 || y < 3 || x + 3 >= 32 || y + 3 >= 32 ? 0xffc0a060u : 0u; });
        for (const uint32_t id : { UI_ART_DROPLIST, UI_ART_DROPLIST_OPEN, UI_ART_DROPLIST_DISABLED, UI_ART_DROPLIST_PANEL })
            StorePanelArt(id, 0xff303848u, 0xff8090b0u);
        std::vector<uint32_t> pictures;
        for (unsigned id = 0; id < MISSIONS; ++id)
            if (const uint32_t file = ConstMissionGetClientData(id).world == world ? ConstMissionGetPictureFile(id) : 0; file && std::find(pictures.begin(), pictures.end(), file) == pictures.end())
                pictures.push_back(file);
        for (const uint32_t file : pictures)
            StoreArt(file, UI_MISSION_ART_SIZE, UI_MISSION_ART_SIZE, [] (unsigned x, unsigned y) { return y > 160 + (x % 64 < 32 ? x % 32 : 32 - x % 32) ? 0xff305828u : 0xff6090c0u; });
        for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
            StorePanelArt(id, 0xff306030u, 0xff80c080u);
        In([&] {
            UseLocationNames(m_dir.Path(L"strings.dat"));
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

TEST_F(WorldMapOnDevice, TheOverviewOfABigWorldWithItsFrontier) {
    Open(2);
    Draw(0.016f);
    In([] { SettleText(); });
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
        mouse(FRAME_MSG_MOUSE_MOVE, 0.58f, -0.9f, 1, 4);
        mouse(FRAME_MSG_MOUSE_UP, 0.58f, -0.9f, 1, 0);
        WorldMapState s = {};
        ASSERT_TRUE(WorldMapGetState(m_map, &s));
        EXPECT_EQ(s.state, WORLD_MAP_STATE_DETAIL);
    });
    Settled(2);
    In([&] {
        // A tag whose middle lies inside the map's 600 by 400.
        for (unsigned id = 0; id < MISSIONS && tagged == MISSIONS; ++id) {
            const FrameId tag = FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id);
            if (!tag || !(MapGetLocationFlags(id) & MAP_LOCATION_TRAVEL))
                continue;
            MathVec2 pos = {}, size = {}, parent = {};
            uint32_t align = 0;
            FrameGetRects(tag, &pos, &size, &parent, &align);
            const float x = pos.x + size.x / 2, y = pos.y + size.y / 2;
            if (x > 60 && x < 540 && y > 60 && y < 340)
                tagged = id;
        }
        ASSERT_LT(tagged, MISSIONS);
        FrameNotify n = { FrameGetChild(m_map, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)tagged), WORLD_MAP_CHILD_TAG_FIRST + (int32_t)tagged, 6, 0, nullptr };
        CMsg::Lookup(m_map)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        EXPECT_TRUE(FrameGetChild(m_map, WORLD_MAP_CHILD_PANEL));
    });
    In([] { SettleText(); });
    for (int i = 0; i < 3; ++i)
        Draw(0.1f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    CheckGolden("worldmap_detail_panel", pixels);
    Close();
}

// Location tags side by side inside an outline: a world 1 mission, the same
// hovered and done, a town, compact marks, a world 2 territory mission
// (base, owner's fill, pulse) and a kind without pictures (magenta).
TEST_F(WorldMapOnDevice, LocationIconsOfTwoWorlds) {
    StoreIconArt();
    const auto find = [] (unsigned world, unsigned kind) {
        for (unsigned id = 1; id < MISSIONS; ++id) {
            const MissionClientData & r = ConstMissionGetClientData(id);
            if (r.world == world && !(r.missionFlags & (MISSION_FLAG_TRAVEL_SUCCESSOR | MISSION_FLAG_SEA_ROUTE)) && GmMissionGetDisplayKind(id) == kind && r.nameTextId)
                return id;
        }
        return MISSIONS;
    };
    const unsigned mission = find(1, 5), town = find(1, 1), territory = find(2, 6), bare = find(0, 0);
    for (unsigned m : { mission, town, territory, bare })
        ASSERT_LT(m, MISSIONS);
    std::vector<FrameId> tags;
    In([&] {
        UseLocationNames(m_dir.Path(L"strings.dat"));
        AllTravelBits();
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        const FrameId back = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Outline");
        FrameSetPos(back, { 16, 120 });
        FrameSetSize(back, { 760, 300 });
        const struct {
            unsigned mission;
            uint32_t compact;
            bool hover;
        } shown[] = { { mission, 0, false }, { mission, 0, true }, { town, 0, false }, { mission, 1, false }, { territory, 1, false }, { territory, 0, false }, { bare, 0, false } };
        int32_t id = 0x7d20;
        for (const auto & t : shown) {
            const FrameId tag = FrameCreate(root, 0, id++, MapLocationTagProc, reinterpret_cast<void *>((uintptr_t)t.mission), nullptr);
            ASSERT_TRUE(tag);
            uint32_t compact = t.compact;
            FrameSendMessage(tag, MAP_TAG_MSG_STYLE, &compact, nullptr);
            if (t.hover) {
                const FrameId icon = FrameGetChild(tag, MAP_TAG_CHILD_ICON);
                IFrameLookup(icon)->state.Change(FRAME_STATE_MOUSE_OVER, 0, 0);
                CMsg::Lookup(icon)->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
            }
            tags.push_back(tag);
        }
        // The hovered mission is done as well: its marks under the base.
        std::vector<uint32_t> done((MISSIONS + 31) / 32, 0);
        done[mission / 32] |= 1u << (mission % 32);
        ASSERT_TRUE(CharCliSetMissionBitArray(3, (unsigned)done.size(), done.data()));
        ASSERT_TRUE(CharCliSetMissionBitArray(5, (unsigned)done.size(), done.data()));
        CMsg::Lookup(FrameGetChild(tags[1], MAP_TAG_CHILD_ICON))->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
        // The pulses still: at their low point.
        for (FrameId tag : tags) {
            const FrameId icon = FrameGetChild(tag, MAP_TAG_CHILD_ICON);
            FrameKillTimer(icon, 0);
            FrameKillTimer(icon, 1);
        }
    });
    // Side by side once the names have arrived.
    In([&] {
        SettleText();
        float x = 24;
        for (FrameId tag : tags) {
            MathVec2 size = {};
            FrameMeasure(&size, tag, { 200, 300 });
            FrameSetPos(tag, { x, 270 - size.y / 2 });
            FrameSetSize(tag, size);
            x += std::max(size.x, 60.0f) + 14;
        }
    });
    Settled(2);
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.1f);
    CheckGolden("worldmap_icons", pixels);
    In([&] {
        for (FrameId tag : tags)
            FrameDestroy(tag);
        CharCliMissionReset();
        (void)CharCliSetTravelBits(0, nullptr);
    });
}

} // namespace
