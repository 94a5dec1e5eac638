// The mission map: its view's conversions and bounds, the window's input
// (clicks, drags, the wheel, drops), the markers' pages, the observer's
// agents, the flags, and the map view's batches, chunk tiles and explored
// area.
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/prop.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

// Infinity in a point's x stands for "no position". Flag slots that were never set and quest
// markers that were cleared are compared with it, and SetQuestMarkers is given it for a marker
// that is absent.
constexpr float INF = std::numeric_limits<float>::infinity();

// The first mission whose row passes the test.
unsigned FindMission (const std::function<bool(const MissionClientData &, unsigned)> & test) {
    // The search starts at 1, which leaves 0 free as the "not found" result. A failed search
    // records a test failure but does not stop the caller, which then goes on with row 0.
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (test(ConstMissionGetClientData(id), id))
            return id;
    ADD_FAILURE() << "no such mission";
    return 0;
}

// The tests read four zeros as "the row has no such rectangle". A rectangle with a single nonzero
// edge counts as present.
bool Zero (const MissionWorldMapRect & r) {
    return !r.x0 && !r.y0 && !r.x1 && !r.y1;
}

// The edges are inclusive, so a rectangle of no size, such as a mission's map spot given twice,
// passes when it lies on the world's border.
bool InWorld (const MissionWorldMapRect & r, unsigned world) {
    const ConstWorldData & w = ConstWorldGetData(world);
    return r.x0 >= w.left && r.x1 <= w.right && r.y0 >= w.top && r.y1 <= w.bottom;
}

// This is not the opposite of InWorld. It looks for a rectangle that starts at or past the world's
// east or south edge; one that merely sticks out passes neither test.
bool OffWorld (const MissionWorldMapRect & r, unsigned world) {
    const ConstWorldData & w = ConstWorldGetData(world);
    return r.x0 >= w.right || r.y0 >= w.bottom;
}

// The result is copied into a string before the local name buffer goes out of scope. The same
// strings are the keys of FakeFiles::files, so the path the map view opens has to match this one
// character for character.
std::wstring ChunkFile (unsigned world, int32_t x, int32_t y) {
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    return ConstWorldMapGetChunkFile(world, x, y, name);
}

// A corner's fraction is the share of explored blocks among the four that meet there. With block
// (1, 1) alone explored, each of its corners touches one explored block of four and gets 0.25; on
// the west edge the two outer blocks are missing, so the west corners get 0.5.
TEST(MapExplored, CornerFractionsOfNeighbours) {
    // A 4 by 3 explored map, one word: bit y * 4 + x.
    struct Case {
        const char * what;
        uint32_t bits;
        int32_t x, y;
        MapCorners corners;
    };
    // Twelve set bits, one for each of the 4 by 3 blocks.
    const uint32_t all = 0xfff;
    const Case cases[] = {
        { "surrounded", all, 1, 1, { 1, 1, 1, 1 } },
        { "alone", 1u << 5, 1, 1, { 0.25f, 0.25f, 0.25f, 0.25f } },
        { "unexplored with its north-east neighbour", 1u << 2, 1, 1, { 0, 0.25f, 0, 0 } },
        { "west edge: outside counts as unexplored", all, 0, 1, { 0.5f, 1, 0.5f, 1 } },
        { "north-west corner", all, 0, 0, { 0.25f, 0.5f, 0.5f, 1 } },
        { "past the last row", all, 1, 3, { 0.5f, 0.5f, 0, 0 } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        // The last value is the number of 32-bit words behind the pointer, not the number of
        // blocks. MapExploredTest needs it to tell a block that is unexplored from one whose bit
        // was not sent.
        const MapExplored e = { { 4, 3 }, &k.bits, 1 };
        const MapCorners c = MapCornerFractions(MapExploredNeighbourMask(e, k.x, k.y));
        EXPECT_FLOAT_EQ(c.tl, k.corners.tl);
        EXPECT_FLOAT_EQ(c.tr, k.corners.tr);
        EXPECT_FLOAT_EQ(c.bl, k.corners.bl);
        EXPECT_FLOAT_EQ(c.br, k.corners.br);
    }
    // Rows past the words the server sent count as unexplored; no bits at
    // all give an empty mask.
    const uint32_t word = ~0u;
    // Four rows of 32 blocks need four words, but one is given. Block (31, 0) is bit 31 of that
    // word; block (0, 1) is bit 32 and falls in a second word that is not there. The neighbours of
    // (5, 3) lie in rows 2 to 4, so the whole mask is 0.
    const MapExplored shortArray = { { 32, 4 }, &word, 1 };
    EXPECT_TRUE(MapExploredTest(shortArray, 31, 0));
    EXPECT_FALSE(MapExploredTest(shortArray, 0, 1));
    EXPECT_EQ(MapExploredNeighbourMask(shortArray, 5, 3), 0u);
    const MapExplored none = { { 4, 3 }, nullptr, 0 };
    EXPECT_EQ(MapExploredNeighbourMask(none, 1, 1), 0u);
}

// DXT1 packs 4 by 4 pixels into 8 bytes, so a tile of 256 pixels is 64 blocks on a side. An image
// 75 blocks wide fills one tile and 11 columns of a second.
TEST(MapAreaImage, CutsDxt1IntoTilesOf256) {
    // 300 by 200 pixels: 75 by 50 blocks numbered from 1.
    const uint32_t w = 300, h = 200, bw = 75, bh = 50;
    // A 64-bit number has the size of a DXT1 block, so numbering the blocks lets the test
    // recognise each one after it has been moved into a tile. Numbering from 1 keeps 0 for the
    // padding.
    std::vector<uint64_t> blocks(bw * bh);
    for (uint32_t i = 0; i < blocks.size(); ++i)
        blocks[i] = i + 1;
    unsigned tx = 0, ty = 0;
    std::vector<std::vector<uint8_t>> tiles;
    MapCutDxt1Tiles(reinterpret_cast<const uint8_t *>(blocks.data()), w, h, &tx, &ty, &tiles);
    ASSERT_EQ(tx, 2u);
    ASSERT_EQ(ty, 1u);
    ASSERT_EQ(tiles.size(), 2u);
    // The row pitch is 64 blocks in both tiles, also in the second one, of which the image covers
    // only 11 columns. The value is copied out because the tile is a plain byte array.
    auto at = [&] (unsigned tile, unsigned bx, unsigned by) {
        uint64_t v;
        std::memcpy(&v, tiles[tile].data() + (by * 64 + bx) * 8, 8);
        return v;
    };
    EXPECT_EQ(at(0, 0, 0), 1u);
    EXPECT_EQ(at(0, 63, 0), 64u);
    EXPECT_EQ(at(1, 0, 0), 65u);
    // Column 10 of tile 1 is image column 64 + 10 = 74, the last one, and row 49 is the last row.
    // Counting from 1, that block is 49 * 75 + 74 + 1.
    EXPECT_EQ(at(1, 10, 49), 49u * 75 + 75);
    // Beyond the image: zero blocks (black).
    EXPECT_EQ(at(1, 11, 0), 0u);
    EXPECT_EQ(at(0, 0, 50), 0u);
    EXPECT_EQ(at(1, 63, 63), 0u);
}

// The anchor is the first point of a triangle whose other two points are an edge of the wedge
// rectangle. Each side the anchor lies beyond gives one triangle: { 300, 10 } is past x 96 but
// between y 4 and 83, so it gives 3 points, while { -50, -50 } is past the west and south sides
// and gives 6.
TEST(MapWedge, TrianglesTowardsTheAnchor) {
    const MathRect rect = { 0, 0, 100, 80 }; // wedge rectangle {5, 4, 96, 83}
    struct Case {
        const char * what;
        MathVec2 anchor;
        unsigned points;
        MathVec2 first, second;
    };
    const Case cases[] = {
        { "inside", { 50, 40 }, 0, {}, {} },
        { "below", { 50, -30 }, 3, { 5, 4 }, { 96, 4 } },
        { "above", { 20, 200 }, 3, { 5, 83 }, { 96, 83 } },
        { "east", { 300, 10 }, 3, { 96, 4 }, { 96, 83 } },
        { "south-west, off both ways", { -50, -50 }, 6, { 5, 4 }, { 96, 4 } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        MathVec2 out[6];
        // The count is asserted before the points are read, because out holds no more valid points
        // than the count says. For the case with two triangles only the first one, on the south
        // edge, is compared.
        ASSERT_EQ(MapWedgeTriangles(rect, k.anchor, out), k.points);
        if (!k.points)
            continue;
        EXPECT_FLOAT_EQ(out[0].x, k.anchor.x);
        EXPECT_FLOAT_EQ(out[1].x, k.first.x);
        EXPECT_FLOAT_EQ(out[1].y, k.first.y);
        EXPECT_FLOAT_EQ(out[2].x, k.second.x);
        EXPECT_FLOAT_EQ(out[2].y, k.second.y);
    }
}

// The ramp is linear over 32 texels and drops the fraction before subtracting: 255 * 16 / 31 is
// 131.6, cut to 131, which leaves 124. Rounding to the nearest would give 123 and fail.
TEST(MapBorder, RampRunsFromFullToNothing) {
    EXPECT_EQ(MapBorderTexel(0), 255);
    EXPECT_EQ(MapBorderTexel(31), 0);
    EXPECT_EQ(MapBorderTexel(16), 255 - 131);
}

// Chunk files the tests hand the map view: open gives a handle for a file
// id path the table holds; a file is loaded once the test says so.
struct FakeFiles {
    std::map<std::wstring, std::vector<uint8_t>> files;
    // Kept apart from files so that a test can have a chunk open whose data has not arrived, and
    // then let it arrive by adding the path here.
    std::set<std::wstring> loaded;
    std::map<uintptr_t, std::wstring> open;
    // Handles start at 1, because a handle of 0 would be the null pointer that means the open
    // failed.
    uintptr_t next = 1;
    // opens counts successful opens only. The tests compare these counters to see whether a chunk
    // was reused or opened again, and whether a bad file was closed.
    unsigned opens = 0, closes = 0;
};
// The file operations are plain functions without captures, so they reach the running test's table
// through this pointer. It is set in SetUp and must stay valid for as long as s_fakeOps is
// installed.
FakeFiles * s_files;

// The entries are positional: open, has the data arrived, get the data and its size, release the
// data, close. Swapping two of them may still compile where their signatures agree.
const GmMapFileOps s_fakeOps = {
    [] (const wchar_t path[]) -> HFile {
        auto it = s_files->files.find(path);
        // A path missing from the table fails to open and is not counted, so tests that add no
        // files run with a map view without chunk images.
        if (it == s_files->files.end())
            return nullptr;
        ++s_files->opens;
        const uintptr_t h = s_files->next++;
        s_files->open[h] = path;
        return reinterpret_cast<HFile>(h);
    },
    [] (HFile f) { return s_files->loaded.count(s_files->open[reinterpret_cast<uintptr_t>(f)]) != 0; },
    [] (HFile f, unsigned * bytes) -> const void * {
        // The pointer goes straight into the table's vector, not to a copy. That is why the
        // release operation has nothing to do, and why a test must not change an entry while the
        // view may be reading it.
        const std::vector<uint8_t> & data = s_files->files[s_files->open[reinterpret_cast<uintptr_t>(f)]];
        *bytes = (unsigned)data.size();
        return data.data();
    },
    [] (HFile, const void *) {},
    [] (HFile f) {
        ++s_files->closes;
        s_files->open.erase(reinterpret_cast<uintptr_t>(f));
    },
};

// Builds the bytes of a small uncompressed image file with four bytes a pixel and one level. Its
// sides are free, so a test can ask for 8 by 8, which becomes a texture, or 6 by 8, which the map
// view refuses.
std::vector<uint8_t> Tile (unsigned w, unsigned h) {
    GrWriterImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = w;
    image.y = h;
    image.levels = 1;
    image.pixels.assign((size_t)w * h * 4, 0x80);
    return GrWriterImageFile(image);
}

// The client state the map reads is global, so SetUp and TearDown both reset it. A test then picks
// a mission, perhaps loads a terrain map, creates the window and drives it by sending frame
// messages, and checks the window's view and layers through W, V and Layer.
class Map : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    FakeFiles m_files;
    MapRecord * m_map = nullptr;

    // A loaded map of 6144 by 6144 world units (64 by 64 map units).
    void LoadMap () {
        In([&] {
            MapParams params;
            MapParamsCreate(&params, { 2 * CHUNK_DIMS, 2 * CHUNK_DIMS });
            const MapBytes file = MapWriteTerrainMap({ 2 * CHUNK_DIMS, 2 * CHUNK_DIMS }, MapWriterTerrain(params.rect, 0));
            MsProgress progress;
            m_map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), &progress);
            // A failed assertion returns from this lambda only: the slot stays empty and the test
            // that called LoadMap runs on with m_map null.
            ASSERT_TRUE(m_map);
            PropSet(MAP_PROP_SLOT, m_map);
        });
    }

    void SetUp () override {
        uitest::Interface::SetUp();
        // Set before the operations are installed, since every one that looks up a file follows
        // this pointer.
        s_files = &m_files;
        In([] {
            GmMapViewSetFileOps(&s_fakeOps);
            GmTestAgentClear();
            CharCliMarkerRemoveAll();
            CharCliHeroRemoveAll();
            CharCliFlagReset();
            (void)CharCliSetMapExplored(0, 0, 0, nullptr);
            MissionCliContext()->playerFlags = 0;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            // The zoom is kept in the game context and not in the window, so without this a test
            // would start at the zoom an earlier one left behind.
            GmContextGet().mapZoom = 1.0f;
        });
    }
    void TearDown () override {
        In([&] {
            // The window goes first, while the map it may refer to still exists. A test whose
            // window was destroyed along with a parent sets m_frame to 0 so that it is not
            // destroyed here again.
            if (m_frame)
                FrameDestroy(m_frame);
            if (m_map) {
                // The slot is emptied before the record is destroyed, so no lookup can find a map
                // that is gone.
                PropSet(MAP_PROP_SLOT, nullptr);
                MapDataDestroy(m_map);
            }
            // The default operations come back before s_files is cleared below; the other way
            // round, a late file call would follow a null pointer.
            GmMapViewSetFileOps(nullptr);
            GmTestAgentClear();
            CharCliMarkerRemoveAll();
            CharCliHeroRemoveAll();
            CharCliFlagReset();
            CharCliQuestClearActive();
            (void)CharCliSetMapExplored(0, 0, 0, nullptr);
            CharCliAgentSetControlled(0);
            MissionCliContext()->playerFlags = 0;
        });
        s_files = nullptr;
        uitest::Interface::TearDown();
    }
    // Writes the mission context directly and sends no message, so the tests call it before they
    // create a window or a view.
    static void Mission (unsigned id, unsigned kind = MISSION_MAP_GAME) {
        MissionCliContext()->missionId = id;
        MissionCliContext()->mapKind = kind;
    }
    // A window of 200 by 100 laid out, on the mission of the test.
    void Create (uint32_t style = 0, float w = 200, float h = 100) {
        // Child id 40 under the root frame is arbitrary here. The layout pass runs at once so that
        // the view knows its size when Create returns; at zoom 1 the default window shows 200 by
        // 100 map units.
        In([&] {
            m_frame = FrameCreate(UiGetRootFrame(), style, 40, MapWindow, nullptr, L"MapWindow");
            FrameSetPos(m_frame, { 0, 0 });
            FrameSetSize(m_frame, { w, h });
            IFrameLayoutPass();
        });
    }
    CMapWindow * W () { return MapWindowGet(m_frame); }
    CMapWindowView * V () { return W()->m_view; }
    template <class T>
    T * Layer () {
        // Returns the first layer of the wanted type, or null when the window built none. Tests
        // use the null as proof that a mode leaves a layer out, such as the map view in own-image
        // mode.
        for (CMapLayer * l : W()->m_layers)
            if (auto * t = dynamic_cast<T *>(l))
                return t;
        return nullptr;
    }
    void Send (uint32_t msgId, void * msg) {
        In([&] { CMsg::Lookup(m_frame)->msg.Send(msgId, msg, nullptr); });
    }
    // The point is normalised to the window: -1 to 1 on both axes, y upward, { 0, 0 } in the
    // middle. The buttons are bits: 1 left, 2 middle, 4 right. The last argument goes into the
    // message's double-click field.
    void Mouse (uint32_t msgId, MathVec2 p, uint32_t buttons = 1, uint32_t modifiers = 0, uint32_t flag = 0) {
        FrameMsgMouse m = {};
        m.x = p.x;
        m.y = p.y;
        m.buttonState = buttons;
        m.modifiers = modifiers;
        m.doubleClick = flag;
        Send(msgId, &m);
    }
    void Wheel (int32_t delta) {
        FrameMsgMouse m = {};
        // A wheel message carries its signed delta in the unsigned button field. The cast keeps
        // the bit pattern, so a negative delta survives the trip.
        m.button = (uint32_t)delta;
        Send(FRAME_MSG_WHEEL, &m);
    }
    // Stands for one drawn frame that took the given seconds. Markers' pages, the observed agents
    // and the follow delay are brought up to date by this message and not by the change itself, so
    // tests send it before they look at them.
    void PreDraw (float seconds) {
        In([&] {
            FrameMsgPreDraw m = { seconds };
            CMsg::Lookup(m_frame)->msg.Send(FRAME_MSG_PRE_DRAW, &m, nullptr);
        });
    }
    // The default flag shows the marker whether or not its block is explored, which keeps the
    // explored map out of tests that are about something else. Icon 0 names no file, so nothing is
    // loaded.
    static void Marker (uint32_t id, MathVec2 world, uint32_t flags = CHAR_MARKER_FLAG_ALWAYS, const wchar_t text[] = L"") {
        CharMarker m = {};
        m.id = id;
        m.x = world.x;
        m.y = world.y;
        m.flags = flags;
        m.iconFileId = 0;
        // The last character is left out of the copy and m starts zeroed, so a text that is too
        // long is cut and still ends in a null.
        wcsncpy(m.text, text, CHAR_MARKER_TEXT_CHARS - 1);
        ASSERT_TRUE(CharCliMarkerSet(m));
    }
};

// A mission on a game rectangle inside its world.
unsigned GameMission () {
    // The row must also have no image of its own, so that the window shows the world's map unless
    // the test makes the player an observer.
    return FindMission([] (const MissionClientData & r, unsigned) { return !Zero(r.gameRect) && InWorld(r.gameRect, r.world) && !r.minimapFile; });
}

// Without a loaded map, world point { 0, 0 } is the north-west corner of the mission's rectangle.
// World y falls to the south while map y grows, so { 960, -480 } is 960 / 96 = 10 units east and
// 480 / 96 = 5 units south of it.
TEST_F(Map, TheViewConvertsBetweenWorldMapAndWindow) {
    const unsigned id = GameMission();
    In([&] { Mission(id); });
    Create();
    const MissionClientData & row = ConstMissionGetClientData(id);
    const ConstWorldData & world = ConstWorldGetData(row.world);
    CMapWindowView * v = V();
    // The mission's game rectangle, bounded by its world's.
    EXPECT_EQ(v->m_missionRect[0], (uint32_t)row.gameRect.x0);
    EXPECT_EQ(v->m_missionRect[3], (uint32_t)row.gameRect.y1);
    EXPECT_EQ(v->m_bounds[2], (uint32_t)world.right);
    EXPECT_FLOAT_EQ(v->m_size.x, 200);
    // Without a loaded map the world rectangle is all 0: world y 0 is the
    // mission's north edge.
    struct Case {
        MathVec2 world, map;
    };
    const float x0 = (float)row.gameRect.x0, y0 = (float)row.gameRect.y0;
    const Case cases[] = {
        { { 0, 0 }, { x0, y0 } },
        { { 960, -480 }, { x0 + 10, y0 + 5 } },
        { { 96 * 100, -96 * 50 }, { x0 + 100, y0 + 50 } },
    };
    for (const Case & k : cases) {
        const MathVec2 m = v->WorldToMap(k.world);
        EXPECT_FLOAT_EQ(m.x, k.map.x);
        EXPECT_FLOAT_EQ(m.y, k.map.y);
        const MathVec2 w = v->MapToWorld(m);
        EXPECT_FLOAT_EQ(w.x, k.world.x);
        EXPECT_FLOAT_EQ(w.y, k.world.y);
    }
    // Window points: normalised, y up; at zoom 2 the window shows 100 by
    // 50 map units.
    In([&] {
        v->SetZoom(2);
        v->SetCentre({ 1000, 700 }, 1);
    });
    // The centre is read back instead of assumed, because SetCentre may have moved the requested
    // point to keep the window inside the bounds. The corner { 1, 1 } is the north-east one: 200 /
    // 2 / 2 = 50 units east and 25 north, which lowers y.
    const MathVec2 c = v->Centre();
    const MathVec2 corner = v->WindowToMap({ 1, 1 });
    EXPECT_FLOAT_EQ(corner.x, c.x + 50);
    EXPECT_FLOAT_EQ(corner.y, c.y - 25);
}

TEST_F(Map, TheCentreStaysInsideTheBoundsAndTheZoomInItsRange) {
    const unsigned id = GameMission();
    In([&] { Mission(id); });
    Create(0, 200, 100);
    CMapWindowView * v = V();
    struct Case {
        float zoom, stored;
        MathVec2 ask, centre;
    };
    const float b0 = (float)v->m_bounds[0], b1 = (float)v->m_bounds[1], b2 = (float)v->m_bounds[2], b3 = (float)v->m_bounds[3];
    const Case cases[] = {
        { 1, 1, { -1e6f, -1e6f }, { b0 + 100, b1 + 50 } },
        { 2, 2, { 1e6f, 1e6f }, { b2 - 50, b3 - 25 } },
        { 0.2f, 1, { (b0 + b2) / 2, (b1 + b3) / 2 }, { (b0 + b2) / 2, (b1 + b3) / 2 } },
        { 9, 3.5f, { b0, b3 }, { b0 + 100 / 3.5f, b3 - 50 / 3.5f } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.zoom);
        In([&] {
            // The zoom is set first because the limits of the centre depend on it. The requests
            // 0.2 and 9 are pulled to 1 and 3.5, and the game context holds the clamped value.
            v->SetZoom(k.zoom);
            v->SetCentre(k.ask, 1);
        });
        EXPECT_FLOAT_EQ(GmContextGet().mapZoom, k.stored);
        EXPECT_NEAR(v->Centre().x, k.centre.x, 1e-3);
        EXPECT_NEAR(v->Centre().y, k.centre.y, 1e-3);
    }
    // A window wider than its bounds keeps the middle of the bounds.
    In([&] {
        // Half of this size is 50000 units, far more than the bounds, so the lower limit of the
        // centre lies above the upper one. The view must then take the middle instead of either
        // limit.
        v->m_size = { 1e5f, 1e5f };
        v->SetZoom(1);
        v->SetCentre({ b0, b1 }, 1);
    });
    EXPECT_FLOAT_EQ(v->Centre().x, (b0 + b2) / 2);
    EXPECT_FLOAT_EQ(v->Centre().y, (b1 + b3) / 2);
}

// The mission's rectangle is chosen from its row: the outpost rectangle in an outpost, the game
// rectangle in a mission, and the map spot as a rectangle of no size when the row has neither. The
// bounds are the world's, except when the rectangle lies outside the world.
TEST_F(Map, MissionRectanglesFallBackAndBound) {
    struct Case {
        const char * what;
        std::function<bool(const MissionClientData &, unsigned)> row;
        unsigned kind;
    };
    const Case cases[] = {
        { "no rectangles: the spot", [] (const MissionClientData & r, unsigned) { return Zero(r.gameRect) && Zero(r.outpostRect) && !r.minimapFile && InWorld({ (int32_t)r.mapX, (int32_t)r.mapY, (int32_t)r.mapX, (int32_t)r.mapY }, r.world); }, MISSION_MAP_GAME },
        { "in an outpost: the outpost rectangle", [] (const MissionClientData & r, unsigned) { return InWorld(r.outpostRect, r.world) && !Zero(r.outpostRect) && !r.minimapFile; }, MISSION_MAP_OUTPOST },
        { "beyond its world", [] (const MissionClientData & r, unsigned) { return !Zero(r.gameRect) && OffWorld(r.gameRect, r.world) && !r.minimapFile; }, MISSION_MAP_GAME },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        const unsigned id = FindMission(k.row);
        const MissionClientData & r = ConstMissionGetClientData(id);
        const ConstWorldData & world = ConstWorldGetData(r.world);
        In([&] {
            Mission(id, k.kind);
            // The view is made without a window here, so the test owns it and deletes it below.
            // The checks in between are expectations, not assertions, so a failed one cannot skip
            // the delete.
            CMapWindowView * v = MapViewCreate(0);
            if (Zero(r.gameRect) && Zero(r.outpostRect)) {
                EXPECT_EQ(v->m_missionRect[0], r.mapX);
                EXPECT_EQ(v->m_missionRect[2], r.mapX);
                // A point-sized rectangle maps every world point to itself.
                const MathVec2 m = v->WorldToMap({ 12345, -678 });
                EXPECT_FLOAT_EQ(m.x, (float)r.mapX);
                EXPECT_FLOAT_EQ(m.y, (float)r.mapY);
                EXPECT_EQ(v->m_bounds[2], (uint32_t)world.right);
            } else if (k.kind == MISSION_MAP_OUTPOST) {
                EXPECT_EQ(v->m_missionRect[0], (uint32_t)r.outpostRect.x0);
                EXPECT_EQ(v->m_missionRect[3], (uint32_t)r.outpostRect.y1);
                EXPECT_EQ(v->m_bounds[0], (uint32_t)world.left);
            } else {
                // The game rectangle outside the world bounds itself.
                EXPECT_EQ(v->m_missionRect[0], (uint32_t)r.gameRect.x0);
                // Were the world's bounds kept here, the centre would be held inside the world and
                // the mission could not be brought into view.
                EXPECT_EQ(v->m_bounds[0], (uint32_t)r.gameRect.x0);
                EXPECT_EQ(v->m_bounds[3], (uint32_t)r.gameRect.y1);
            }
            delete v;
        });
    }
}

TEST_F(Map, OwnImageModeNeedsTheRuleFlagOutsideOutpostsOrObserving) {
    const unsigned rule = FindMission([] (const MissionClientData & r, unsigned) { return r.minimapFile && (r.missionFlags & MISSION_FLAG_RULE_MAP); });
    const unsigned plain = FindMission([] (const MissionClientData & r, unsigned) { return r.minimapFile && !(r.missionFlags & MISSION_FLAG_RULE_MAP); });
    struct Case {
        unsigned id, kind;
        uint32_t flags;
        bool own;
    };
    // The two mission rows have an image file and differ in the rule flag. The flag counts in a
    // mission but not in an outpost; observing decides by itself, even in an outpost and without
    // the flag.
    const Case cases[] = {
        { rule, MISSION_MAP_GAME, 0, true },
        { rule, MISSION_MAP_OUTPOST, 0, false },
        { plain, MISSION_MAP_GAME, 0, false },
        { plain, MISSION_MAP_OUTPOST, PLAYER_FLAG_OBSERVER, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.id << " " << k.kind << " " << k.flags);
        In([&] {
            Mission(k.id, k.kind);
            MissionCliContext()->playerFlags = k.flags;
            EXPECT_EQ(MapIsOwnImageMode(), k.own);
        });
    }
    // The window shows the area image at zoom 2.5.
    In([&] {
        Mission(rule);
        MissionCliContext()->playerFlags = 0;
    });
    Create();
    // The area image takes the place of the map view layer, so one of the two is present and the
    // other is not.
    EXPECT_NE(Layer<CMapLayerAreaImage>(), nullptr);
    EXPECT_EQ(Layer<CMapLayerMapView>(), nullptr);
    EXPECT_FLOAT_EQ(V()->GetZoom(), 2.5f);
    // No image file in the archive: no tiles, but the shade outside the
    // bounds is there.
    EXPECT_EQ(Layer<CMapLayerAreaImage>()->m_tiles, nullptr);
    EXPECT_NE(Layer<CMapLayerAreaImage>()->m_border, nullptr);
}

TEST_F(Map, WheelStepsZoomByHalvesUpTo3Point5) {
    In([] { Mission(GameMission()); });
    Create();
    struct Step {
        int32_t delta;
        float zoom;
    };
    // A delta of 120 is one notch and half a zoom step, and the steps build on each other. From
    // 3.5, a delta of -600 is five notches, 3.5 - 2.5 = 1; the next notch down and the second one
    // at the top change nothing.
    const Step steps[] = { { 120, 1.5f }, { 120, 2 }, { 240, 3 }, { 120, 3.5f }, { 120, 3.5f }, { -600, 1 }, { -120, 1 } };
    for (const Step & s : steps) {
        Wheel(s.delta);
        EXPECT_FLOAT_EQ(V()->GetZoom(), s.zoom) << s.delta;
    }
}

// Neither the wheel nor a new centre has an effect on the embedded map: after both, the zoom is 1
// and the centre is the middle of the mission's rectangle, although { 0, 0 } was asked for.
TEST_F(Map, TheEmbeddedMapKeepsZoomOneCentredOnTheMission) {
    const unsigned id = GameMission();
    In([&] { Mission(id); });
    Create(MAP_WINDOW_STYLE_EMBEDDED);
    EXPECT_EQ(V()->IsFloating(), 0);
    Wheel(240);
    EXPECT_FLOAT_EQ(V()->GetZoom(), 1);
    const uint32_t * r = V()->m_missionRect;
    In([&] { V()->SetCentre({ 0, 0 }, 0); });
    const MathVec2 c = V()->Centre();
    EXPECT_FLOAT_EQ(c.x, ((float)r[0] + (float)r[2]) / 2);
    EXPECT_FLOAT_EQ(c.y, ((float)r[1] + (float)r[3]) / 2);
}

// The frame system clips a frame's content to its rectangle: the wedge is
// drawn by a frame beside the window that covers the window and its anchor
// and takes no clicks; it goes with the window. A floating window has none.
TEST_F(Map, TheEmbeddedWedgeHasAFrameCoveringTheWindowAndTheAnchor) {
    In([] { Mission(GameMission()); });
    Create();
    // The floating window is checked first and then destroyed, so that the embedded one can be
    // created under the same parent and child id.
    In([&] { EXPECT_EQ(FrameGetChild(UiGetRootFrame(), MAP_WINDOW_WEDGE_CHILD), 0u); FrameDestroy(m_frame); });
    Create(MAP_WINDOW_STYLE_EMBEDDED, 200, 100);
    In([&] {
        // The anchor is in the parent's units. With the window at { 0, 0 } and 200 wide, x 300
        // lies 100 to the right of it, so the wedge frame has to reach past the window.
        const MathVec2 anchor = { 300, 50 };
        FrameSendMessage(m_frame, MAP_WINDOW_MSG_SET_ANCHOR, const_cast<MathVec2 *>(&anchor), nullptr);
    });
    Pass(20);
    In([&] {
        const FrameId wedge = FrameGetChild(UiGetRootFrame(), MAP_WINDOW_WEDGE_CHILD);
        ASSERT_NE(wedge, 0u);
        // The wedge frame's rectangle is read right afterwards, so the layout must be brought up
        // to date first.
        IFrameLayoutPass();
        const MathRect outer = IFrameLookup(wedge)->rect.m_outer;
        const MathRect window = IFrameLookup(m_frame)->rect.m_outer;
        EXPECT_LE(outer.x0, window.x0);
        EXPECT_LE(outer.y0, window.y0);
        EXPECT_GE(outer.x1, window.x0 + 300);
        EXPECT_GE(outer.y1, window.y1);
        // Its content: the wedge model.
        FrameInvalidate(wedge);
        // The wedge's model is built when the frame's content is updated, not when the anchor
        // arrives, so the frame is invalidated and updated before the model is looked for.
        IFrameContentUpdate(0);
        EXPECT_NE(W()->m_wedge, nullptr);
        // Clicks go through it.
        EXPECT_EQ(IFrameLookup(wedge)->mouse.m_flags, 0u);
        FrameDestroy(m_frame);
        EXPECT_EQ(FrameGetChild(UiGetRootFrame(), MAP_WINDOW_WEDGE_CHILD), 0u);
    });
}

// When part of the embedded window is hidden, the size shrinks to the visible part and the centre
// shifts towards the cut side by half of what is lost. At zoom 1, a cut of 50 on the right gives
// 500 + 25, a cut of 50 on the left 500 - 25, and a cut of 10 at the bottom 300 + 5.
TEST_F(Map, TheEmbeddedMapFitsItsVisiblePart) {
    In([] { Mission(GameMission()); });
    Create(MAP_WINDOW_STYLE_EMBEDDED, 200, 100);
    struct Case {
        const char * what;
        MathRect visible;
        MathVec2 size, centre;
    };
    const Case cases[] = {
        { "all visible", { 0, 0, 200, 100 }, { 200, 100 }, { 500, 300 } },
        { "cut on the right", { 0, 0, 150, 100 }, { 150, 100 }, { 525, 300 } },
        { "cut on the left and at the bottom", { 50, 10, 200, 100 }, { 150, 90 }, { 475, 305 } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            // The visible rectangle is written straight into the frame, which spares the test a
            // parent that clips the window. Fit reads it and changes both of its arguments in
            // place.
            IFrameLookup(m_frame)->rect.m_visible = k.visible;
            MathVec2 size = { 200, 100 }, centre = { 500, 300 };
            V()->Fit(&size, &centre);
            EXPECT_FLOAT_EQ(size.x, k.size.x);
            EXPECT_FLOAT_EQ(size.y, k.size.y);
            EXPECT_FLOAT_EQ(centre.x, k.centre.x);
            EXPECT_FLOAT_EQ(centre.y, k.centre.y);
        });
    }
    // The floating map takes the size and centre as they are.
    In([] {
        CMapWindowView * floating = MapViewCreate(0);
        MathVec2 size = { 200, 100 }, centre = { 500, 300 };
        floating->Fit(&size, &centre);
        EXPECT_FLOAT_EQ(size.x, 200);
        EXPECT_FLOAT_EQ(centre.x, 500);
        delete floating;
    });
}

TEST_F(Map, ClicksDragsAndTheButtonsThatMoveTheMap) {
    In([] { Mission(GameMission()); });
    Create();
    In([&] {
        V()->SetZoom(2);
        V()->SetCentre({ V()->m_home.x, V()->m_home.y }, 1);
        // The marker is put at the world point under { 0.5, 0.5 }, so that the first click hits it
        // whatever the mission's rectangle is.
        Marker(5, V()->MapToWorld(V()->WindowToMap({ 0.5f, 0.5f })));
    });
    // A click on the marker is taken: no drag.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.5f, 0.5f });
    EXPECT_FALSE(W()->m_dragging);
    // The background: a drag. Left pans by what the mouse moved.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 });
    ASSERT_TRUE(W()->m_dragging);
    const MathVec2 before = V()->Centre();
    // At zoom 2 half the window is 50 map units wide. The mouse goes 0.2 to the left and the map
    // goes with it, so the centre moves 0.2 * 50 = 10 units east.
    Mouse(FRAME_MSG_MOUSE_MOVE, { -0.2f, 0 }, 1);
    EXPECT_NEAR(V()->Centre().x, before.x + 0.2f * 50, 1e-3);
    // Right: neither pans nor zooms.
    const MathVec2 held = V()->Centre();
    Mouse(FRAME_MSG_MOUSE_MOVE, { -0.6f, 0.4f }, 4);
    EXPECT_FLOAT_EQ(V()->Centre().x, held.x);
    EXPECT_FLOAT_EQ(V()->GetZoom(), 2);
    // Middle: zooms by a quarter of the vertical move.
    Mouse(FRAME_MSG_MOUSE_MOVE, { -0.6f, -1.6f }, 2);
    EXPECT_FLOAT_EQ(V()->GetZoom(), 1.5f);
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0);
    EXPECT_FALSE(W()->m_dragging);
}

// Three things are needed for the move: Ctrl, Shift and the server's flag. If one is missing, the
// click falls through to the drag as an ordinary one.
TEST_F(Map, CtrlShiftClickMovesTheCharacterWhenTheServerAllowsIt) {
    In([] {
        Mission(GameMission());
        CharCliAgentSetControlled(9);
    });
    Create();
    CharMoveRequest before;
    // The count of move requests is not reset between tests, so it is read first and later
    // compared as a difference.
    CharCliGetLastMove(&before);
    // Bit 2 is Ctrl and bit 4 is Shift.
    constexpr uint32_t CTRL_SHIFT = 6;
    // Without the server's flag 0x04 the click starts a drag.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.5f, 0 }, 1, CTRL_SHIFT);
    EXPECT_TRUE(W()->m_dragging);
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0);
    In([] { MissionCliContext()->playerFlags = PLAYER_FLAG_SERVER_04; });
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.5f, 0 }, 1, 2);
    EXPECT_TRUE(W()->m_dragging) << "Ctrl alone drags";
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0);
    CharMoveRequest unchanged;
    CharCliGetLastMove(&unchanged);
    EXPECT_EQ(unchanged.count, before.count);
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.5f, 0 }, 1, CTRL_SHIFT);
    EXPECT_FALSE(W()->m_dragging);
    CharMoveRequest move;
    CharCliGetLastMove(&move);
    EXPECT_EQ(move.count, before.count + 1);
    EXPECT_TRUE(move.send);
    const MathVec2 expected = V()->MapToWorld(V()->WindowToMap({ 0.5f, 0 }));
    EXPECT_FLOAT_EQ(move.point.x, expected.x);
    EXPECT_FLOAT_EQ(move.point.y, expected.y);
}

// The move request reaches the loopback server: the point's bits, plane 0.
TEST_F(Map, CtrlShiftClickPutsTheMoveOnTheWire) {
    In([] {
        Mission(GameMission());
        CharCliAgentSetControlled(9);
        MissionCliContext()->playerFlags = PLAYER_FLAG_SERVER_04;
        // The network client is started by the test itself, and has to be shut down again before
        // the server is stopped.
        GcStartup();
    });
    GcSrv * srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(srv)));
    In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    // Runs frames against the real clock until the condition holds or the helper gives up. The
    // sockets need real time to pass; simulated frames alone would not bring the data across.
    auto pump = [&] (const std::function<bool()> & done) { return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done); };
    // Both ends have to be ready before the click: the server has seen the connection request and
    // the client holds a game connection. A move made earlier would have no connection to go out
    // on.
    ASSERT_TRUE(pump([&] { return GcSrvRequests(srv) > 0 && GcGetGameConn() != nullptr; }));
    Create();
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.5f, 0 }, 1, 6);
    const MathVec2 expected = V()->MapToWorld(V()->WindowToMap({ 0.5f, 0 }));
    // Messages are collected on the connection, so it is flushed here to send the move without
    // waiting for more to join it.
    In([] {
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    uint32_t record[5] = {};
    // The server may have received other messages as well. The loop looks for one of exactly five
    // words with the move's id and leaves it in record; its words 1 and 2 are the bits of x and y,
    // and word 3 is the plane.
    EXPECT_TRUE(pump([&] {
        for (unsigned i = 0; i < GcSrvMessages(srv); ++i)
            if (GcSrvGetMessage(srv, i, record, sizeof(record)) == sizeof(record) && record[0] == CHAR_MSG_MOVE_TO_POINT)
                return true;
        return false;
    }));
    float x, y;
    // The bits are copied rather than converted, since the message carries the float's pattern in
    // an integer word.
    std::memcpy(&x, &record[1], 4);
    std::memcpy(&y, &record[2], 4);
    EXPECT_FLOAT_EQ(x, expected.x);
    EXPECT_FLOAT_EQ(y, expected.y);
    EXPECT_EQ(record[3], 0u);
    // A blocked character sends none.
    In([] {
        // Both refusals are tested while the connection is still up, so it is the blocked flag,
        // and then the NaN coordinate, that stops the move and not a missing connection.
        CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
        EXPECT_FALSE(CharCliSendMoveToPoint({ 1, 2, 0, 0 }));
        CharCliControlledSetFlags(0);
        EXPECT_FALSE(CharCliSendMoveToPoint({ std::nanf(""), 2, 0, 0 }));
        GcShutdown();
    });
    GcSrvStop(srv);
}

// The drops a parent of the map hears of: the world points.
std::vector<MathVec2> s_drops;
// Stands in for the map's parent. It keeps a copy of the point, so the list does not depend on the
// message after the call, and passes every message on to the default procedure, including the
// drops it has recorded.
int32_t DropParent (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId == MAP_WINDOW_NOTIFY_DROP && n->param)
            s_drops.push_back(*static_cast<const MathVec2 *>(n->param));
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(Map, DropsAndDragOversOnlyInsideTheLoadedMap) {
    In([] { Mission(GameMission()); });
    FrameId parent = 0;
    In([&] {
        parent = FrameCreate(UiGetRootFrame(), 0, 42, DropParent, nullptr, L"Parent");
        FrameSetPos(parent, { 0, 0 });
        FrameSetSize(parent, { 400, 300 });
        m_frame = FrameCreate(parent, 0, 6, MapWindow, nullptr, L"MapWindow");
        FrameSetPos(m_frame, { 0, 0 });
        FrameSetSize(m_frame, { 200, 100 });
        IFrameLayoutPass();
    });
    // The list is global, so drops recorded by an earlier run are thrown away first.
    s_drops.clear();
    LoadMap();
    In([&] {
        // The view starts 10 units inside the corner so that one window covers both ground on the
        // loaded map and ground off it.
        V()->SetCentre({ (float)V()->m_missionRect[0] + 10, (float)V()->m_missionRect[1] + 10 }, 1);
    });
    struct Case {
        MathVec2 at;
        uint32_t accept;
    };
    // The window's centre lies 10 map units inside the map's north-west
    // corner; the window's left edge 90 west of it.
    const Case cases[] = { { { 0, 0 }, 1 }, { { -1, 0 }, 0 }, { { 0, 1 }, 0 }, { { 0.05f, -0.1f }, 1 } };
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.at.x << ", " << k.at.y);
        // The value 7 is neither of the two answers, so a message that is left unanswered shows as
        // an untouched 7.
        uint32_t accept = 7;
        FrameMsgDrag drag = {};
        drag.x = k.at.x;
        drag.y = k.at.y;
        drag.accept = &accept;
        Send(FRAME_MSG_DRAG_OVER, &drag);
        EXPECT_EQ(accept, k.accept);
        // Another kind of drag-over is not answered.
        drag.code = 5;
        accept = 7;
        Send(FRAME_MSG_DRAG_OVER, &drag);
        EXPECT_EQ(accept, 7u);
        // A drop there tells the parent the world point, or nothing.
        const size_t drops = s_drops.size();
        // The drop is sent with code 5 still set, so unlike the drag-over it is taken whatever the
        // code is. The expected growth of the list is the accept value itself, 0 or 1.
        Send(FRAME_MSG_DRAG_DROP, &drag);
        EXPECT_EQ(s_drops.size(), drops + k.accept);
        if (k.accept) {
            MathVec2 w;
            In([&] { w = V()->MapToWorld(V()->WindowToMap(k.at)); });
            EXPECT_FLOAT_EQ(s_drops.back().x, w.x);
            EXPECT_FLOAT_EQ(s_drops.back().y, w.y);
        }
    }
    In([&] {
        FrameDestroy(parent);
        // The parent took the map window with it, so TearDown must not destroy it again.
        m_frame = 0;
    });
}

// A marker gets the next free slot the first time its id is seen, and a page holds 16 slots of
// four vertices each. The ids here are 3, 6, 9 and so on, so that id and slot differ: id 9 arrives
// third and has slot 2.
TEST_F(Map, TheSeventeenthMarkerOpensASecondPage) {
    In([] { Mission(GameMission()); });
    Create();
    CMapLayerMarkers * markers = Layer<CMapLayerMarkers>();
    ASSERT_NE(markers, nullptr);
    In([] {
        for (uint32_t id = 1; id <= 16; ++id)
            Marker(id * 3, { (float)id * 96, -96 });
    });
    PreDraw(0.016f);
    EXPECT_EQ(markers->m_pages.size(), 1u);
    ASSERT_NE(markers->m_pagesModel, nullptr);
    EXPECT_EQ(IGrModelGetSubmodelCount(IGrModelFromHandle(markers->m_pagesModel)), 1u);
    In([] { Marker(100, { 0, 0 }); });
    PreDraw(0.016f);
    EXPECT_EQ(markers->m_pages.size(), 2u);
    EXPECT_EQ(IGrModelGetSubmodelCount(IGrModelFromHandle(markers->m_pagesModel)), 2u);
    // Slot 16 is the first quad of the second page. The entries are indexed by marker id, the
    // pages' vertices by slot.
    EXPECT_EQ(markers->m_entries[100].slot, 16u);
    // A removed marker keeps its slot and is drawn transparent; back under
    // the same id it takes the same slot.
    In([] { CharCliMarkerRemove(9); });
    EXPECT_EQ(markers->m_entries[9].visible, 0u);
    // A change drops the geometry of the page it touches; the next frame builds it again. Until
    // then the old vertices must not be taken for the marker's state.
    EXPECT_EQ(markers->m_pages[0].geoset, nullptr);
    PreDraw(0.016f);
    // Slot 2 starts at vertex 2 * 4 = 8. Its alpha is 0 while slot 1, from vertex 4, stays opaque:
    // the quad remains in the page, which spares moving the markers after it.
    EXPECT_EQ(markers->m_pageVertices[0][8].color, 0x00ffffffu);
    EXPECT_EQ(markers->m_pageVertices[0][4].color, 0xffffffffu);
    In([] { Marker(9, { 5, 5 }); });
    EXPECT_EQ(markers->m_entries[9].slot, 2u);
    EXPECT_EQ(markers->m_entries[9].visible, 1u);
    // Still 17: neither the removal nor the return changed the number of slots.
    EXPECT_EQ(markers->m_slotCount, 17u);
    // Zooming rebuilds every page at the icons' new size.
    Wheel(240);
    EXPECT_EQ(markers->m_pages[1].geoset, nullptr);
    PreDraw(0.016f);
    const MapMarkerVertex & v = markers->m_pageVertices[1][0];
    // An icon is 32 units wide at zoom 1 and is divided by the zoom, 16 units at zoom 2, which
    // keeps its size on the screen. That is why a change of zoom touches every page.
    EXPECT_NEAR(markers->m_pageVertices[1][1].x - v.x, 32 / V()->GetZoom(), 1e-3);
}

// A render pass of the window draws the map view's batches, the markers'
// pages and the arrow; the marker's quad stands at its map point.
TEST_F(Map, TheRenderPassDrawsTheLayersThenTheArrow) {
    In([] { Mission(GameMission()); });
    LoadMap();
    Create();
    In([&] { Marker(5, V()->MapToWorld({ V()->Centre().x + 10, V()->Centre().y + 20 })); });
    PreDraw(0.016f);
    CMapLayerMarkers * markers = Layer<CMapLayerMarkers>();
    ASSERT_NE(markers->m_pagesModel, nullptr);
    const std::vector<MapMarkerVertex> quad = frgr::Vertices<MapMarkerVertex>(markers->m_pagesModel);
    ASSERT_EQ(quad.size(), 4u);
    // At zoom 1 the icon reaches 16 units to each side of its point. The first vertex is the
    // north-west corner: x minus 16, and y negated for the upward axis, plus 16.
    EXPECT_FLOAT_EQ(quad[0].x, V()->Centre().x + 10 - 16);
    EXPECT_FLOAT_EQ(quad[0].y, -(V()->Centre().y + 20) + 16);
    // Forgets the draw calls made so far, so that the counts below belong to this one render
    // message.
    In([] { frgr::ClearCalls(); });
    FrameMsgRender render = { { 0, 0, 1, 1 }, 0 };
    Send(FRAME_MSG_RENDER, &render);
    EXPECT_TRUE(W()->m_arrowDrawn);
    // Parchment, detail, footprints with the border; the page; the arrow.
    const std::vector<double> counts = frgr::DrawCounts();
    // Asserted before entries 3 and 4 are read. The order is part of the check: three batches of
    // the map view, then the single marker page, then the arrow on top.
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[4], 1);
    In([] { frgr::Submit(); });
}

TEST_F(Map, MarkerIdsPastTheBoundAndIconZeroAreRefused) {
    In([] { Mission(GameMission()); });
    Create();
    CMapLayerMarkers * markers = Layer<CMapLayerMarkers>();
    In([] {
        Marker(0xffffffffu, { 0, 0 });
        Marker(MAP_MARKER_IDS_MAX, { 0, 0 });
        Marker(MAP_MARKER_IDS_MAX - 1, { 0, 0 });
    });
    // The table is indexed by id and grows to the highest one it takes, so an unbounded id would
    // ask for billions of entries. Id 4095 is the last one accepted and makes the table 4096 long;
    // the two refused markers take no slot.
    EXPECT_EQ(markers->m_entries.size(), (size_t)MAP_MARKER_IDS_MAX);
    EXPECT_EQ(markers->m_slotCount, 1u);
    // Icon 0 names no file: nothing is drawn into the page.
    EXPECT_EQ(markers->m_iconLoads, 0u);
}

TEST_F(Map, UnexploredMarkersHideUntilTheMapIsExplored) {
    In([] { Mission(GameMission()); });
    Create();
    CMapLayerMarkers * markers = Layer<CMapLayerMarkers>();
    const uint32_t * r = V()->m_missionRect;
    // An explored map of 512 by 64 blocks with nothing explored.
    const unsigned dims[2] = { 512, 64 };
    std::vector<uint32_t> bits(dims[0] * dims[1] / 32, 0);
    In([&] { ASSERT_TRUE(CharCliSetMapExplored(dims[0], dims[1], (unsigned)bits.size(), bits.data())); });
    // A marker at map point (x0 + 40, y0 + 40): block ((x0 + 40) / 32, ...).
    const MathVec2 map = { (float)r[0] + 40, (float)r[1] + 40 };
    In([&] {
        Marker(7, V()->MapToWorld(map), 0);
        Marker(8, V()->MapToWorld(map), CHAR_MARKER_FLAG_ALWAYS);
    });
    // With the same point, flags decide: marker 7 follows the explored map and is hidden, marker 8
    // has the "always" flag and is shown.
    EXPECT_EQ(markers->m_entries[7].visible, 0u);
    EXPECT_EQ(markers->m_entries[8].visible, 1u);
    const unsigned bx = (unsigned)map.x / 32, by = (unsigned)map.y / 32;
    // The bits run row by row. A point is divided by 32 to get its block, the row is multiplied by
    // the map's width, and the result is split into a word and a bit of that word.
    const unsigned bit = by * dims[0] + bx;
    bits[bit / 32] |= 1u << (bit % 32);
    // Sending the explored map again is enough to bring the marker back; no frame is drawn before
    // the entry is checked.
    In([&] { ASSERT_TRUE(CharCliSetMapExplored(dims[0], dims[1], (unsigned)bits.size(), bits.data())); });
    EXPECT_EQ(markers->m_entries[7].visible, 1u);
    // Points off the explored map: west, north, beyond; and with no
    // explored map everything counts as explored.
    In([&] {
        EXPECT_TRUE(MapWindowIsExplored(map));
        EXPECT_FALSE(MapWindowIsExplored({ -1, 10 }));
        // Converted to a block first, -0.5 would be cut to 0 and pass as the first row, so the
        // sign has to be tested on the float. NaN, which fails every comparison, must also end up
        // as "not explored".
        EXPECT_FALSE(MapWindowIsExplored({ 10, -0.5f }));
        // 512 * 32 is the first point past the east edge; the range is half open.
        EXPECT_FALSE(MapWindowIsExplored({ 512 * 32, 10 }));
        EXPECT_FALSE(MapWindowIsExplored({ NAN, 10 }));
        ASSERT_TRUE(CharCliSetMapExplored(0, 0, 0, nullptr));
        EXPECT_TRUE(MapWindowIsExplored({ -1, -1 }));
    });
}

TEST_F(Map, MarkerTooltipsFollowTheMouse) {
    In([] { Mission(GameMission()); });
    Create();
    In([&] {
        V()->SetCentre(V()->m_home, 1);
        Marker(3, V()->MapToWorld(V()->WindowToMap({ 0.5f, 0 })), CHAR_MARKER_FLAG_ALWAYS, L"Gate");
        Marker(4, V()->MapToWorld(V()->WindowToMap({ -0.5f, 0 })), CHAR_MARKER_FLAG_ALWAYS, L"");
        Marker(6, V()->MapToWorld(V()->WindowToMap({ 0, 0.5f })), CHAR_MARKER_FLAG_ALWAYS, L"Keep");
    });
    CMapLayerMarkers * markers = Layer<CMapLayerMarkers>();
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0.5f, 0 }, 0);
    EXPECT_EQ(markers->m_hovered, 3u);
    EXPECT_TRUE(FrameHasTooltip(m_frame));
    // The mouse goes from one marker straight to another, so the hovered id must be replaced and
    // not merely cleared on leaving.
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0, 0.5f }, 0);
    EXPECT_EQ(markers->m_hovered, 6u);
    // A marker without text shows none.
    Mouse(FRAME_MSG_MOUSE_MOVE, { -0.5f, 0 }, 0);
    // Hovering over a marker without text resets the id to 0 and takes away the tooltip of the
    // previous marker.
    EXPECT_EQ(markers->m_hovered, 0u);
    EXPECT_FALSE(FrameHasTooltip(m_frame));
}

// The game-select broadcasts the observer layer posts.
std::vector<UiMsgGameSelect> s_selects;
// Subscribes to the broadcast when its frame is created, and records a copy of each game-select
// message in the order of arrival.
int32_t SelectListener (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_GAME_SELECT);
    if (hdr.msgId == UI_MSG_GAME_SELECT)
        s_selects.push_back(*static_cast<const UiMsgGameSelect *>(msg));
    return FrameDefProc(hdr, msg, result);
}

TEST_F(Map, ObserversSelectAgentsAndTheEchoKeepsTheMap) {
    In([] {
        Mission(GameMission());
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
    });
    // Observers see the map's own image: its rectangle is the loaded map's.
    LoadMap();
    Create();
    // The loaded map is 6144 / 96 = 64 units wide. LoadMap has to run before Create here, because
    // in this mode the rectangle comes from the map and not from the mission's row.
    EXPECT_EQ(V()->m_missionRect[2], 64u);
    s_selects.clear();
    FrameId listener = 0;
    In([&] { listener = FrameCreate(UiGetRootFrame(), FRAME_STYLE_HIDDEN, 41, SelectListener, nullptr, L"Listener"); });
    CMapLayerObserverAgents * agents = Layer<CMapLayerObserverAgents>();
    ASSERT_NE(agents, nullptr);
    In([&] {
        const MathVec2 w = V()->MapToWorld(V()->WindowToMap({ 0.25f, 0.25f }));
        const float p[3] = { w.x, w.y, 0 };
        GmTestAgentSet(21, p, 100);
    });
    PreDraw(0.016f);
    // The double lists every agent for every filter: seven squares.
    EXPECT_EQ(agents->m_agentIds.size(), 7u);
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.25f, 0.25f }, 1, 0, 1);
    // The click remembers that the selection came from the map itself. The next focus change uses
    // this up, which is how the map tells its own echo from a change made elsewhere.
    EXPECT_TRUE(agents->m_ownSelect);
    EXPECT_FALSE(W()->m_dragging);
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.25f, 0.25f }, 1, 0, 0);
    // The two clicks differ in the double-click field alone and post different select flags: 3
    // with it set, 6 without.
    ASSERT_EQ(s_selects.size(), 2u);
    EXPECT_EQ(s_selects[0].selectFlags, 3u);
    EXPECT_EQ(s_selects[1].selectFlags, 6u);
    EXPECT_EQ(s_selects[0].id, 21u);
    EXPECT_FALSE(W()->m_dragging);
    // The focus change that answers the click leaves the target; one from
    // elsewhere glides the map to the focus.
    In([] { GmTestSetFocusAgent(21); });
    const MathVec2 target = V()->Target();
    In([] {
        uint32_t agent = 21;
        FrameBroadcast(UI_MSG_FOCUS_AGENT_CHANGED, &agent, nullptr);
    });
    // The first broadcast is the echo: it clears m_ownSelect and leaves the view alone. The
    // second, identical one finds the mark gone and moves the target to the focus agent.
    EXPECT_FLOAT_EQ(V()->Target().x, target.x);
    EXPECT_FALSE(agents->m_ownSelect);
    In([] {
        uint32_t agent = 21;
        FrameBroadcast(UI_MSG_FOCUS_AGENT_CHANGED, &agent, nullptr);
    });
    EXPECT_NE(V()->Target().y, target.y);
    // The agent under the mouse is named in a tooltip; an agent without a
    // name shows none.
    In([] { ASSERT_TRUE(CharCliAgentSetName(21, L"Observed")); });
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0);
    Mouse(FRAME_MSG_MOUSE_MOVE, { 0.25f, 0.25f }, 0);
    EXPECT_EQ(agents->m_hovered, 21u);
    EXPECT_TRUE(FrameHasTooltip(m_frame));
    Mouse(FRAME_MSG_MOUSE_MOVE, { -0.9f, -0.9f }, 0);
    EXPECT_EQ(agents->m_hovered, 0u);
    EXPECT_FALSE(FrameHasTooltip(m_frame));
    In([] { CharCliAgentRemove(21); });
    // A removed agent takes no click: the click drags.
    In([] { GmTestAgentRemove(21); });
    // With no agent left under the point, the layer does not take the click; no further selection
    // is posted and the window starts a drag.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0.25f, 0.25f }, 1);
    EXPECT_EQ(s_selects.size(), 2u);
    EXPECT_TRUE(W()->m_dragging);
    In([&] { FrameDestroy(listener); });
}

TEST_F(Map, ObservedAgentsPastOneIndexedSetAreCut) {
    In([] {
        Mission(GameMission());
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
    });
    LoadMap();
    Create();
    // 2400 agents, each accepted by the seven filters: 16800 squares, past
    // the 16384 that 16-bit indices reach.
    In([] {
        // The agents stand in a grid of 60 by 40, 90 world units apart and centred near the
        // origin, so they fall within the loaded map.
        for (unsigned i = 0; i < 2400; ++i) {
            const float p[3] = { (float)(i % 60) * 90 - 2700, (float)(i / 60) * 90 - 1800, 0 };
            GmTestAgentSet(1000 + i, p, 100);
        }
    });
    PreDraw(0.016f);
    CMapLayerObserverAgents * agents = Layer<CMapLayerObserverAgents>();
    EXPECT_EQ(agents->m_agentIds.size(), 16800u);
    // All 16800 squares keep their agent ids; it is the index list that stops at 16384 squares of
    // six indices.
    EXPECT_EQ(agents->m_indices.size(), 6u * MAP_QUADS_MAX);
    EXPECT_TRUE(agents->m_cutLogged);
    // The last square kept is number 16383, and its last vertex is 4 * 16383 + 3 = 65535, the
    // largest value a 16-bit index can hold. One more square would wrap around to the first
    // vertices.
    EXPECT_EQ(agents->m_indices.back(), 4 * (MAP_QUADS_MAX - 1) + 3);
}

// Slot 0 is the party's flag, the heroes follow in list order, and the slot after them is for an
// agent that is not a listed hero. With two heroes, agent 102 has slot 2 and agent 555 slot 3.
TEST_F(Map, FlagsTakeTheSecondRowNearAShownMarker) {
    In([] {
        Mission(GameMission());
        ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSet({ 2, 102, 0, 0 }));
    });
    Create();
    CMapLayerHeroFlags * flags = Layer<CMapLayerHeroFlags>();
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->m_slots[1].point.x, INF);
    In([] {
        Marker(4, { 1000, 1000 }, CHAR_MARKER_FLAG_ALWAYS);
        // The limit is 384 world units, or 4 map units, and is exclusive: a flag 383 from the
        // marker takes the second row, at 384 it is back in the first.
        CharCliSetPartyFlag({ 1000 + 383, 1000, 0, 0 });
    });
    EXPECT_EQ(flags->m_slots[0].row, 1u);
    In([] { CharCliSetPartyFlag({ 1000 + 384, 1000, 0, 0 }); });
    EXPECT_EQ(flags->m_slots[0].row, 0u);
    // Hero 2's flag: its slot by hero order; an agent that is no listed
    // hero gets the slot after the last hero.
    In([] {
        // Mirrors the layout of the broadcast's payload, the agent id followed by the flag's
        // position. Its fields have to stay in this order.
        struct {
            uint32_t agent;
            CharFlagPos pos;
        } msg = { 102, { 1000, 1100, 0, 0 } };
        FrameBroadcast(UI_MSG_HERO_COMMAND_FLAG_CHANGED, &msg, nullptr);
        msg = { 555, { 50, 60, 0, 0 } };
        FrameBroadcast(UI_MSG_HERO_COMMAND_FLAG_CHANGED, &msg, nullptr);
    });
    EXPECT_FLOAT_EQ(flags->m_slots[2].point.y, 1100);
    // This flag is 100 world units from the marker at { 1000, 1000 }, well inside the limit.
    EXPECT_EQ(flags->m_slots[2].row, 1u);
    EXPECT_FLOAT_EQ(flags->m_slots[3].point.x, 50);
    EXPECT_EQ(flags->m_slots[1].point.x, INF);
}

TEST_F(Map, TheMapFollowsThePlayerUnlessMovedByHand) {
    const unsigned id = GameMission();
    In([&] { Mission(id); });
    // A small window leaves the centre room to move: it has to stay just 20 and 10 units away from
    // the bounds, so the player's point is not clamped.
    Create(0, 40, 20);
    In([&] {
        const MathVec2 w = V()->MapToWorld({ (float)V()->m_missionRect[0] + 100, (float)V()->m_missionRect[1] + 60 });
        const float p[3] = { w.x, w.y, 0 };
        GmTestAgentSet(30, p, 100);
        GmTestSetFocusAgent(30);
    });
    PreDraw(0.016f);
    // The target is compared and not the centre, because the view may still be gliding towards it.
    EXPECT_FLOAT_EQ(V()->Target().x, (float)V()->m_missionRect[0] + 100);
    // While dragging, a move of the player starts the follow delay.
    Mouse(FRAME_MSG_MOUSE_DOWN, { 0, 0 });
    In([&] {
        const MathVec2 w = V()->MapToWorld({ (float)V()->m_missionRect[0] + 120, (float)V()->m_missionRect[1] + 60 });
        const float p[3] = { w.x, w.y, 0 };
        GmTestAgentSet(30, p, 100);
    });
    PreDraw(0.016f);
    // The move is noticed during the drag, but instead of pulling the map from under the mouse it
    // starts the delay. The target therefore still is the old point after the button is released.
    EXPECT_FLOAT_EQ(W()->m_followDelay, MAP_FOLLOW_DELAY);
    Mouse(FRAME_MSG_MOUSE_UP, { 0, 0 }, 0);
    EXPECT_FLOAT_EQ(V()->Target().x, (float)V()->m_missionRect[0] + 100);
    PreDraw(0.5f);
    // The delay counts down with the frame time: half a second leaves 0.5 of the full second.
    EXPECT_FLOAT_EQ(W()->m_followDelay, 0.5f);
    // The arrow stays without a focus agent at the last point.
    In([] { GmTestSetFocusAgent(0); });
    // This frame outlasts the remaining 0.5 seconds, yet there is no focus agent to follow; the
    // home point keeps the last known position, 120 units from the rectangle's edge.
    PreDraw(0.6f);
    EXPECT_FLOAT_EQ(V()->m_home.x, (float)V()->m_missionRect[0] + 120);
}

// Adds nothing to the fixture; it groups the tests that drive a GmMapView directly, without a
// window. Such a view is destroyed at the end of the lambda, while the fake file operations are
// still installed.
class MapView : public Map {};

TEST_F(MapView, AmountsChooseTheImageLayersAndTheMarker) {
    In([] {
        GmMapView view(1, 0);
        view.SetTransparency(1);
        view.SetViewRect({ 0, 0, 400, 300 });
        struct Case {
            float amount;
            unsigned batches;
            unsigned marker;
            uint32_t alpha;
        };
        // No frontiers, footprints or clouds: parchment, the image layers,
        // detail and border.
        const Case cases[] = { { 0, 4, 1, 255 }, { 0.5f, 4, 1, 127 }, { 1, 3, 1, 255 } };
        for (const Case & k : cases) {
            SCOPED_TRACE(k.amount);
            view.SetDetailAmount(k.amount);
            view.Render();
            frgr::Submit();
            EXPECT_EQ(view.LastBatchCount(), k.batches);
            EXPECT_EQ(view.m_markerToDraw, k.marker);
            EXPECT_EQ(view.m_markerAlpha, k.alpha);
        }
        // The parchment is the background, so it must be the first thing drawn.
        EXPECT_EQ(view.LastBatch(0)[0], view.m_parchment);
        // Marker 0 set: at amount 1 it is the one drawn.
        const uint32_t rect[4] = { 0, 0, 100, 100 };
        view.SetMapRect(rect);
        view.SetQuestMarkers(3, { 50, 20 }, { INF, INF });
        view.Render();
        frgr::Submit();
        // While marker 0 has no position, marker 1 is drawn at every amount tried above. Giving it
        // one makes it the choice at amount 1.
        EXPECT_EQ(view.m_markerToDraw, 0u);
        // Out-of-range values are clamped, not refused.
        view.SetDetailAmount(1.0001f);
        EXPECT_FLOAT_EQ(view.m_amount, 1);
        view.SetTransparency(-0.2f);
        EXPECT_FLOAT_EQ(view.m_transparency, 0);
        // A NaN passes through a plain minimum and maximum unpredictably, so the setter has to
        // turn it into a definite value, here 0.
        view.SetDetailAmount(NAN);
        EXPECT_FLOAT_EQ(view.m_amount, 0);
        frgr::Submit();
    });
}

TEST_F(MapView, TheFrontierOfWorldTwoIsTracedOnlyWhenItsPointsChange) {
    In([] {
        GmMapView other(1, 0);
        EXPECT_TRUE(other.m_frontiers.empty());
        EXPECT_TRUE(other.FrontierPoints().empty());
        GmMapView view(2, 0);
        const std::vector<MapFrontierPoint> points = view.FrontierPoints();
        bool owners[2] = {};
        for (const MapFrontierPoint & p : points) {
            // Asserted, not merely expected, because the owner is used as an index into a
            // two-element array on the next line.
            ASSERT_LE(p.owner, 1);
            owners[p.owner] = true;
            const MissionClientData & row = ConstMissionGetClientData(p.mission);
            EXPECT_EQ(row.world, 2u);
            EXPECT_TRUE(row.mapX && row.mapY);
            // Map y is negated since the points are in the geometry's upward axis. A row without a
            // map spot has zeros there and must not become a point.
            EXPECT_EQ(p.pos.y, -(float)row.mapY);
        }
        EXPECT_FALSE(points.empty());
        const HGrModel band = view.m_frontierBands[0] ? view.m_frontierBands[0] : view.m_frontierBands[1];
        // Both sides hold places 576 units apart: each side has a band,
        // drawn where its vertices are (an identity world transform).
        EXPECT_TRUE(owners[0] && owners[1]);
        for (HGrModel side : view.m_frontierBands) {
            ASSERT_TRUE(side);
            const GrMatrix & m = *IGrModelGetWorldTransform(IGrModelFromHandle(side), 0);
            for (unsigned r = 0; r < 3; ++r)
                for (unsigned c = 0; c < 4; ++c)
                    EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f) << r << ", " << c;
        }
        view.RebuildFrontiers();
        // An unchanged set of points must leave the existing band in place: the same handle shows
        // that nothing was traced or built again.
        EXPECT_EQ(view.m_frontierBands[0] ? view.m_frontierBands[0] : view.m_frontierBands[1], band);
        EXPECT_EQ(view.m_frontiers.size(), (size_t)(view.m_frontierBands[0] != nullptr) + (view.m_frontierBands[1] != nullptr));
        frgr::Submit();
    });
}

// A side's band draws through the two-stage pass when the device takes it,
// else through its texture as one layer.
TEST_F(MapView, TheFrontierMaterialFallsBackToOneLayerWhenTheDeviceRefusesIt) {
    In([] {
        for (const int refused : { 0, 1 }) {
            SCOPED_TRACE(refused);
            HGrTexture texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 4, 4 }, 0, 0);
            GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, refused);
            HGrMaterial material = MapFrontierMaterial(texture);
            // The refusal is a setting of the recording device and would hit later materials too,
            // so it is lifted as soon as this one is made.
            GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
            // The test gives up its own handle first; the material has to hold on to the texture
            // by itself.
            HandleClose(texture);
            ASSERT_TRUE(material);
            uint32_t shader = 0, shaderFlags = 0, collage = 0, flags = 0;
            unsigned sort = 0;
            IGrMaterialGetDrawInfo(IGrMaterialFromHandle(material), &shader, &shaderFlags, &collage, &flags, &sort);
            // This flag tells the two results apart: set when the device takes the two-stage pass,
            // clear when the material has fallen back to one layer.
            EXPECT_EQ(flags & 0x1000000u, refused ? 0u : 0x1000000u);
            HandleClose(material);
        }
        frgr::Submit();
    });
}

TEST_F(MapView, QuestMarkerAimsOnceThePlayerIsKnownAndTheWorldMarkerTurns) {
    In([] {
        GmMapView view(1, 0);
        const uint32_t rect[4] = { 100, 100, 200, 200 };
        view.SetMapRect(rect);
        view.SetQuestMarkers(4, { 300, 150 }, { 10, 10 });
        // From the map's centre (150, 150) to the marker: east.
        EXPECT_NEAR(view.m_markers[0].angle, 0, 1e-5);
        view.SetQuestMarkers(4, { 150, 300 }, { 10, 10 });
        // Angles are counted with y upward, so a marker south of the centre gives minus a quarter
        // turn.
        EXPECT_NEAR(view.m_markers[0].angle, -3.14159265f / 2, 1e-5);
        // The player south of the marker with the centre north of it:
        // towards the player's side.
        view.SetPlayerPosition({ 150, 400 });
        // Once the player is known, the direction runs from the player and no longer from the
        // centre. The player at y 400 is south of the marker at y 300, so the marker lies to the
        // north: plus a quarter turn.
        EXPECT_NEAR(view.m_markers[0].angle, 3.14159265f / 2, 1e-5);
        view.Update(4);
        // Four seconds turn the world marker by a quarter in the negative direction, and the angle
        // is kept positive by adding a full turn: 2π - π/2.
        EXPECT_NEAR(view.m_markers[1].angle, 2 * 3.14159265f - 3.14159265f / 2, 1e-4);
        view.ClearQuestMarkers();
        EXPECT_EQ(view.m_questId, -1);
        EXPECT_EQ(view.m_markers[0].x, INF);
    });
}

// An update starts no more than one decode, so tiles that arrive together are spread over several
// frames. A tile then fades in for 0.25 seconds, and a chunk out of view is kept for ten seconds
// in case the view returns.
TEST_F(MapView, ChunkTilesDecodeOneAFrameFadeInAndLeaveAfterTenSeconds) {
    // World 1: 4 by 8 chunks. The visible rectangle of 100 by 100 at the
    // origin selects 2 by 2 of them.
    for (int32_t y = 0; y < (int32_t)CONST_WORLD_CHUNKS_Y; ++y)
        for (int32_t x = 0; x < 4; ++x)
            m_files.files[ChunkFile(1, x, y)] = Tile(8, 8);
    m_files.files[ChunkFile(1, 1, 1)] = Tile(6, 8);
    // Far away, a chunk whose bytes are no image at all.
    m_files.files[ChunkFile(1, 3, 4)] = std::vector<uint8_t>(300, 0xa5);
    In([&] {
        GmMapView view(1, 0);
        view.SetVisibleRect({ 0, 0, 100, 100 });
        EXPECT_EQ(view.m_visCols, 2u);
        EXPECT_EQ(view.m_cache.pending.size(), 4u);
        // Data not arrived: nothing decodes.
        view.Update(0.1f);
        EXPECT_EQ(view.m_cache.decodes, 0u);
        // All files arrive at the same moment, which makes it visible that the updates below still
        // decode them one by one.
        for (auto & f : m_files.files)
            m_files.loaded.insert(f.first);
        view.Update(0.1f);
        EXPECT_EQ(view.m_cache.decodes, 1u);
        ASSERT_EQ(view.m_cache.fading.size(), 1u);
        MapViewChunk * first = view.m_cache.fading[0];
        // The field holds the time that is left. The update that decodes a tile already counts for
        // it: 0.25 - 0.1 = 0.15, then 0.05, and the third update ends the fade.
        EXPECT_FLOAT_EQ(first->fade, 0.15f);
        view.Update(0.1f);
        view.Update(0.1f);
        EXPECT_EQ(view.m_cache.decodes, 3u);
        EXPECT_EQ(std::count(view.m_cache.fading.begin(), view.m_cache.fading.end(), first), 0) << "faded in after 0.25 s";
        // The 6 by 8 tile is no texture: a bad decode, its file closed and
        // its record kept without a model.
        view.Update(0.1f);
        EXPECT_TRUE(view.m_cache.pending.empty());
        const unsigned closes = m_files.closes;
        // The bad tile's record stays in the cache without a model. Dropping it would make the
        // view open and decode the same file again on every frame.
        EXPECT_EQ(closes, 1u);
        unsigned models = 0;
        for (auto & c : view.m_cache.chunks)
            models += c.second->model != nullptr;
        EXPECT_EQ(models, 3u);
        // Away for less than ten seconds and back: reused, no new open.
        const unsigned opens = m_files.opens;
        view.SetVisibleRect({ 1100, 1600, 1200, 1700 });
        view.Update(9.5f);
        view.SetVisibleRect({ 0, 0, 100, 100 });
        view.Update(0.1f);
        // Just the four far chunks were opened. The near ones were away for 9.5 seconds, less than
        // the limit, so their records, the bad one's among them, are used again.
        EXPECT_EQ(m_files.opens, opens + 4);
        EXPECT_EQ(view.m_cache.chunks.size(), 8u);
        // The far ones decode meanwhile, the garbage one as a bad decode.
        for (int i = 0; i < 4; ++i)
            view.Update(0.1f);
        EXPECT_TRUE(view.m_cache.pending.empty());
        EXPECT_EQ(m_files.closes, 2u);
        // Ten seconds out of view: the four far ones go.
        view.Update(9.6f);
        EXPECT_EQ(view.m_cache.chunks.size(), 4u);
    });
}

TEST_F(MapView, SatelliteAlphaIsWrittenInPowerOfTwoBlocksAndFitsOnly) {
    In([&] {
        GmMapView view(1, 0);
        // World 1: one satellite column of 256 pixels, two rows; the
        // explored map must be 64 blocks wide.
        EXPECT_TRUE(view.m_satelliteUnfit);
        EXPECT_EQ(view.m_alphaWrites, 0u);
        std::vector<uint32_t> bits(64 * 128 / 32, ~0u);
        ASSERT_TRUE(CharCliSetMapExplored(64, 128, (unsigned)bits.size(), bits.data()));
        // 112 pixels near the right edge: a block of 128 moved left to end
        // at the edge.
        view.UpdateSatelliteAlpha(140, 0, 252, 16);
        EXPECT_EQ(view.m_alphaWrites, 1u);
        EXPECT_EQ(view.m_lastAlphaRect[0], 128);
        EXPECT_EQ(view.m_lastAlphaRect[1], 0);
        EXPECT_EQ(view.m_lastAlphaRect[2], 128);
        EXPECT_EQ(view.m_lastAlphaRect[3], 16);
        // Across the two tiles' boundary: one write in each.
        view.UpdateSatelliteAlpha(0, 250, 20, 262);
        EXPECT_EQ(view.m_alphaWrites, 3u);
        // The explored area around a point: within the image.
        view.UpdateExploredArea({ 10, 10, 20, 20 });
        EXPECT_EQ(view.m_alphaWrites, 4u);
        EXPECT_EQ(view.m_lastAlphaRect[0], 0);
        EXPECT_EQ(view.m_lastAlphaRect[2], 32);
        // Server dims that do not fit leave the alpha alone.
        ASSERT_TRUE(CharCliSetMapExplored(65, 3, 1, bits.data()));
        view.UpdateExploredArea({ 10, 10, 20, 20 });
        // A width of 65 blocks does not match the image, so the call returns without writing; the
        // one word passed with these dimensions is never enough for them either.
        EXPECT_EQ(view.m_alphaWrites, 4u);
    });
}

TEST_F(MapView, FootprintsFromTheGridAndAnEmptyGridDrawsNone) {
    In([] {
        GmMapView view(1, 0);
        const uint32_t rect[4] = { 100, 100, 200, 200 };
        view.SetMapRect(rect);
        view.SetShowFootprints(true);
        view.SetViewRect({ 0, 0, 400, 300 });
        // A grid 0 wide: nothing, and no assertion on the clamp.
        GmTestSetFootprintGrid(0, 5, nullptr);
        view.SetPlayerPosition({ 150, 150 });
        view.Render();
        frgr::Submit();
        // An empty grid has no last cell to clamp to, so the view must leave before it works out a
        // cell; the remembered cell stays at 0.
        EXPECT_EQ(view.m_lastFootCell[0], 0);
        const uint16_t cells[4] = { 0, 63 | 63 << 6, 0, 0 };
        GmTestSetFootprintGrid(2, 2, cells);
        view.Render();
        frgr::Submit();
        // The player stands halfway across the rectangle from 100 to 200: 0.5 * 2 cells = cell 1
        // on both axes.
        EXPECT_EQ(view.m_lastFootCell[0], 1);
        EXPECT_EQ(view.m_lastFootCell[1], 1);
        // The footprints batch with the border.
        EXPECT_EQ(view.LastBatch(view.LastBatchCount() - 1).size(), 2u);
        frgr::Submit();
    });
}

// The game view's "MapWindow" row (command key 182) opens the mission map
// as a dialog of the view, with its title.
class MapDialog : public uitest::RootInterface {};

TEST_F(MapDialog, TheGameViewOpensTheMissionMap) {
    In([] {
        MissionContext * c = MissionCliContext();
        c->mapKind = MISSION_MAP_GAME;
        c->playerFlags = 0;
        // The mission is set before the game view is entered, so that whatever the view creates
        // finds it in place.
        c->missionId = GameMission();
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_TRUE(view);
        // GM_DIALOGS is one past the last row and serves as "not found". The assertion after the
        // loop stops the test before that value is used to read a row.
        unsigned row = GM_DIALOGS;
        for (unsigned r = 0; r < GM_DIALOGS; ++r)
            if (!wcscmp(GmViewGetDialogRow(r).name, L"MapWindow"))
                row = r;
        ASSERT_LT(row, GM_DIALOGS);
        EXPECT_EQ(GmViewGetDialogRow(row).commandKey, 182u);
        EXPECT_EQ(GmViewGetDialogRow(row).proc, MapWindow);
        const FrameId dialog = GmViewToggleDialog(view, row, nullptr);
        ASSERT_TRUE(dialog);
        CMapWindow * window = MapWindowGet(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->m_view->IsFloating(), 1);
        EXPECT_TRUE(FrameTestStyles(dialog, FRAME_STYLE_VIEW));
        // The same call closes an open dialog and then returns 0 instead of a frame. The window
        // object goes with the frame, so looking it up by the old id gives null.
        EXPECT_EQ(GmViewToggleDialog(view, row, nullptr), 0u);
        EXPECT_EQ(MapWindowGet(dialog), nullptr);
        // Leaves the game view again, so the next test does not start inside it.
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

} // namespace
