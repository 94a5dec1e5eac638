// The mission map's base layers (the world map around the mission, or the
// mission's own image cut into tiles) and its flag layer (the party's flag
// and the flags of up to three heroes).
#include "zq/ui/game/map/maplocal.h"

#include "base/rtl/log.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charquest.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Feeds the window view's zoom, centre and bounds to an embedded world map, or builds engine
// models from them: image tiles, a fading border and four flag quads. Constructors load the art
// and set the starting state; UiMessage, Update and ZoomChanged then change only what moved, and
// Render submits the result. Map y grows downwards while the models built here use view space, so
// y is negated wherever a map point becomes geometry. Infinity stands for a flag or quest marker
// that has no position.
constexpr float INF = std::numeric_limits<float>::infinity();
// The explored map grows around the player within 5000 world units.
constexpr float EXPLORED_REACH = 52.083332f;
constexpr uint32_t AREA_TILE = 256;
// DXT1 stores 4 by 4 pixel blocks of 8 bytes, so a tile is 64 by 64 blocks, 32768 bytes.
constexpr unsigned AREA_TILE_BLOCKS = AREA_TILE / 4;
constexpr float AREA_FADE = 32.0f;
constexpr uint32_t FLAG_ART = 256682;
// A flag within this distance (world units, squared) of a shown marker
// takes the second icon row.
constexpr float FLAG_NEAR_MARKER2 = 147456.0f;

// Closes the gaps left by null models inside the caller's array, so callers pass an array they can
// afford to have changed. With no model left nothing is submitted.
void Draw (unsigned count, HGrModel models[]) {
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i)
        if (models[i])
            models[n++] = models[i];
    if (!n)
        return;
    GrModelBindTransforms(n, models);
    GrDeviceRenderModels(nullptr, n, models, 0);
}

// Builds the matrix on the shared world stack; the push and pop leave whatever the caller had
// there untouched. The scale applies about the model's own origin, so it does not shift the
// position.
void SetTransform (HGrModel model, const MathVec2 & at, float scale) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { at.x, at.y, 0 });
    GrTransformScale(GR_TRANSFORM_WORLD, scale);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// A marker counts as shown when it is flagged as always visible, when the map is the mission's own
// image, or when its spot is explored.
bool MarkerShown (const CMapWindowView & view, const CharMarker & m) {
    return (m.flags & CHAR_MARKER_FLAG_ALWAYS) || MapIsOwnImageMode() || MapWindowIsExplored(view.WorldToMap({ m.x, m.y }));
}

// The art holds four columns by two rows: slot 2 in row 1 takes u 0.5 to 0.75 and v 0.5 to 1. The
// quad is 32 units wide and centred on the origin, so scaling keeps it over its point.
HGrGeoset FlagGeoset (unsigned slot, unsigned row) {
    const float u0 = (float)slot / 4, r0 = row ? 0.5f : 0.0f;
    const MapMarkerVertex v[4] = {
        { -16, 16, 0, 0xffffffff, u0, r0 },
        { 16, 16, 0, 0xffffffff, u0 + 0.25f, r0 },
        { -16, -16, 0, 0xffffffff, u0, r0 + 0.5f },
        { 16, -16, 0, 0xffffffff, u0 + 0.25f, r0 + 0.5f },
    };
    static const uint16_t s_indices[6] = { 0, 1, 2, 2, 1, 3 };
    return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0, v, 6, s_indices, 0);
}

} // namespace

CMapLayerMapView::CMapLayerMapView(CMapWindowView * view)
    : CMapLayer(view), m_mapView(view->m_world, 0) {
    m_mapView.SetMapRect(view->m_missionRect);
    const uint32_t * b = view->m_bounds;
    m_mapView.SetContentRect({ (float)b[0], (float)b[1], (float)b[2], (float)b[3] });
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    // Footprints are left out in outposts and in missions that carry the rule map flag.
    m_mapView.SetShowFootprints(MissionCliGetMap() != MISSION_MAP_OUTPOST && !(row.missionFlags & MISSION_FLAG_RULE_MAP));
    m_mapView.SetDetailAmount(1.0f);
    m_mapView.SetTransparency(1.0f);
    uint32_t questId = 0;
    float pos[2];
    // Messages report only later changes, so a quest already active when the map opens has to be
    // fetched here.
    if (CharCliQuestGetActive(&questId, pos))
        SetQuestMarker(questId, { pos[0], pos[1] });
}

void CMapLayerMapView::SetQuestMarker(uint32_t questId, const MathVec2 & p) {
    // An infinite x means there is no point and is passed on unconverted; the test reads x alone.
    const MathVec2 point = p.x == INF ? p : m_view->WorldToMap(p);
    m_mapView.SetQuestMarkers((int32_t)questId, { INF, INF }, point);
}

void CMapLayerMapView::Update(float seconds) {
    const float zoom = m_view->Zoom();
    // The extent is in map units: a window 800 wide at zoom 2 shows 400. Fit may alter both size
    // and centre, so the rectangle is computed after it.
    MathVec2 s = { m_view->m_size.x / zoom, m_view->m_size.y / zoom };
    MathVec2 c = m_view->Centre();
    m_view->Fit(&s, &c);
    const MathRect r = { c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2 };
    m_mapView.SetVisibleRect(r);
    m_mapView.SetViewRect(r);
    m_mapView.SetPlayerPosition(m_view->GetFocusPoint());
    m_mapView.Update(seconds);
}

void CMapLayerMapView::UiMessage(uint32_t msgId, const void * payload) {
    switch (msgId) {
        case UI_MSG_MAP_EXPLORED_CHANGED: {
            const MathVec2 f = m_view->GetFocusPoint();
            // Refreshes only the square around the player that can have changed, not the whole
            // explored map.
            m_mapView.UpdateExploredArea({ f.x - EXPLORED_REACH, f.y - EXPLORED_REACH, f.x + EXPLORED_REACH, f.y + EXPLORED_REACH });
            break;
        }
        case UI_MSG_GUILD_TERRITORIES_CHANGED:
            m_mapView.RebuildFrontiers();
            break;
        case UI_MSG_QUEST_ADDED:
        case UI_MSG_QUEST_ACTIVE_SET:
        case UI_MSG_QUEST_UPDATED:
        case UI_MSG_QUEST_MARKER_CHANGED: {
            if (!payload)
                break;
            const auto * quest = static_cast<const UiMsgQuest *>(payload);
            uint32_t active = 0;
            float pos[2];
            // A quest's marker is taken when it is the active quest or when none is active; news
            // of other quests leaves the shown marker alone.
            if (!CharCliQuestGetActive(&active, pos) || active == quest->questId)
                SetQuestMarker(quest->questId, { quest->x, quest->y });
            break;
        }
        case UI_MSG_QUEST_REMOVED:
            // Removing a quest clears the marker only if it belongs to that quest.
            if (payload && m_mapView.m_questId == (int32_t) * static_cast<const uint32_t *>(payload))
                m_mapView.ClearQuestMarkers();
            break;
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            m_mapView.ClearQuestMarkers();
            break;
        default:
            break;
    }
}

void MapCutDxt1Tiles (const uint8_t * blocks, uint32_t w, uint32_t h, unsigned * tx, unsigned * ty, std::vector<std::vector<uint8_t>> * tiles) {
    *tx = (w + AREA_TILE - 1) / AREA_TILE;
    *ty = (h + AREA_TILE - 1) / AREA_TILE;
    // Rounded up, as a partial block is still stored whole. An image of 300 by 200 has 75 by 50
    // blocks and gives 2 by 1 tiles.
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    tiles->assign((size_t)*tx * *ty, std::vector<uint8_t>((size_t)AREA_TILE_BLOCKS * AREA_TILE_BLOCKS * 8, 0));
    for (unsigned y = 0; y < *ty; ++y)
        for (unsigned x = 0; x < *tx; ++x) {
            uint8_t * tile = (*tiles)[y * *tx + x].data();
            for (uint32_t br = 0; br < AREA_TILE_BLOCKS; ++br) {
                const uint32_t sy = y * AREA_TILE_BLOCKS + br, sx = x * AREA_TILE_BLOCKS;
                if (sy >= bh)
                    break;
                // In that example the second tile starts at block 64 and copies 11 blocks a row.
                // The subtraction cannot wrap: a tile column exists only if the image reaches past
                // its left edge, so sx stays below bw.
                const uint32_t count = std::min(AREA_TILE_BLOCKS, bw - sx);
                std::memcpy(tile + (size_t)br * AREA_TILE_BLOCKS * 8, blocks + ((size_t)sy * bw + sx) * 8, (size_t)count * 8);
            }
        }
}

CMapLayerAreaImage::CMapLayerAreaImage(CMapWindowView * view)
    : CMapLayer(view) {
    const uint32_t fileId = ConstMissionGetClientData(MissionCliGetMissionId()).minimapFile;
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    if (fileId) {
        wchar_t name[FILE_ID_PATH_CHARS];
        FileMakeIdPath(fileId, name);
        if (!GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels))
            bits = nullptr;
    }
    // Other formats are logged and not drawn, because the cutting copies raw DXT1 blocks. The
    // loaded image is still freed below.
    if (bits && format != GR_FORMAT_DXT1)
        LogMsg(1, "Map: image %u of the mission is not DXT1 (format %u)", fileId, format);
    if (bits && format == GR_FORMAT_DXT1 && dims.x && dims.y) {
        std::vector<std::vector<uint8_t>> tiles;
        MapCutDxt1Tiles(static_cast<const uint8_t *>(bits[0]), dims.x, dims.y, &m_tilesX, &m_tilesY, &tiles);
        std::vector<HGrMaterial> materials;
        for (const std::vector<uint8_t> & tile : tiles) {
            HGrTexture texture = nullptr;
            // If the allocation fails the texture stays null, but a material is pushed all the
            // same, so the list keeps one entry per grid cell in tile order.
            if (void ** image = GrImageAlloc(GR_FORMAT_DXT1, { AREA_TILE, AREA_TILE }, 1, nullptr)) {
                std::memcpy(image[0], tile.data(), tile.size());
                texture = GrTextureCreate({ image, GR_FORMAT_DXT1, { AREA_TILE, AREA_TILE }, 1, 32 });
                GrImageFree(image);
            }
            const uint32_t op = 7, flags = 0x19a;
            materials.push_back(GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3e0, 0));
            HandleCloseSafe(texture);
        }
        // The grid spans whole tiles, not the image's exact size: 300 pixels across gives a model
        // 512 wide. It hangs below y 0 because of the negated axis.
        m_tiles = MapBuildGridModel({ 0, -(float)(AREA_TILE * m_tilesY), (float)(AREA_TILE * m_tilesX), 0 }, m_tilesX, m_tilesY, AREA_TILE, AREA_TILE, 0, materials.data());
        for (HGrMaterial m : materials)
            HandleCloseSafe(m);
    }
    if (bits)
        GrImageFree(bits);
    // Builds the border at once, so there is one to render before the first timed update.
    Update(0);
}

CMapLayerAreaImage::~CMapLayerAreaImage() {
    HandleCloseSafe(m_border);
    HandleCloseSafe(m_tiles);
}

void CMapLayerAreaImage::Update(float) {
    const float zoom = m_view->Zoom();
    const MathVec2 s = { m_view->m_size.x / zoom, m_view->m_size.y / zoom }, c = m_view->Centre();
    const MathRect v = { c.x - s.x / 2, -c.y - s.y / 2, c.x + s.x / 2, -c.y + s.y / 2 };
    const MathRect & b = m_builtRect;
    // The border covers the rectangle it was last built for, so panning or zooming inside that
    // needs no work. Testing m_border as well retries the creation if it gave none.
    if (m_border && v.x0 >= b.x0 && v.y0 >= b.y0 && v.x1 <= b.x1 && v.y1 <= b.y1)
        return;
    m_builtRect = v;
    const uint32_t * r = m_view->m_bounds;
    // Negating y swaps top and bottom: bounds of 0, 0, 512, 256 become 0, -256, 512, 0.
    const MathRect inner = { (float)r[0], -(float)r[3], (float)r[2], -(float)r[1] };
    if (!m_border)
        m_border = MapCreateBorderModel(inner, AREA_FADE, v);
    else
        MapUpdateBorderModel(m_border, inner, AREA_FADE, v);
}

// The shade outside the bounds is drawn with or without the image.
void CMapLayerAreaImage::Render() {
    if (!m_tiles && !m_border)
        return;
    m_view->SetupLayerProjection();
    // The tiles come before the border in the submitted list; Draw drops whichever is null.
    HGrModel models[2] = { m_tiles, m_border };
    Draw(2, models);
}

// Slot 0 is the party's flag and slots 1 to 3 follow the hero enumeration, an order UiMessage
// counts on. The models must exist before SetSlot runs, as it sets their visibility, geoset and
// transform.
CMapLayerHeroFlags::CMapLayerHeroFlags(CMapWindowView * view)
    : CMapLayer(view) {
    HFrameImageList images = FrameImageListCreate(17, 7, 18, { 32, 32 }, { 128, 64 }, UiArtPath(FLAG_ART).chars, 8);
    for (unsigned i = 0; i < 4; ++i) {
        MathVec2 dims = {}, pos = {};
        HGrMaterial material = images ? FrameImageListGetImage(images, i, &dims, &pos) : nullptr;
        HGrGeoset geoset = FlagGeoset(i, 0);
        m_slots[i].model = material && geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
        if (m_slots[i].model)
            GrModelSetLayer(m_slots[i].model, 6);
        HandleCloseSafe(geoset);
        HandleCloseSafe(material);
    }
    CharFlagPos party;
    CharCliGetPartyFlag(&party);
    SetSlot(0, { party.x, party.y });
    unsigned cursor = 0, slot = 1;
    for (const CharHero * hero = CharCliHeroEnum(&cursor); hero && slot < 4; hero = CharCliHeroEnum(&cursor), ++slot) {
        CharFlagPos pos;
        CharCliHeroGetFlag(hero->heroId, &pos);
        SetSlot(slot, { pos.x, pos.y });
    }
    // Slots without a hero must be set to infinity, since ZoomChanged places every slot whose
    // point is anything else.
    for (; slot < 4; ++slot)
        SetSlot(slot, { INF, INF });
    HandleCloseSafe(images);
}

CMapLayerHeroFlags::~CMapLayerHeroFlags() {
    for (Slot & s : m_slots)
        HandleCloseSafe(s.model);
}

// Stores the world position, then hides the model or picks its icon row and places it. A slot
// without a model still keeps its point.
void CMapLayerHeroFlags::SetSlot(unsigned i, const MathVec2 & p) {
    Slot & s = m_slots[i];
    s.point = p;
    const bool placed = !(p.x == INF && p.y == INF);
    if (s.model)
        GrModelSetVisible(s.model, placed);
    if (!placed)
        return;
    unsigned row = 0;
    CharMarker marker;
    for (unsigned cursor = 0; CharCliMarkerEnum(&cursor, &marker);) {
        const float dx = marker.x - p.x, dy = marker.y - p.y;
        // The limit is 384 world units. Offsets of 300 and 200 sum to 130000 and take the second
        // row; 300 and 240 sum to 147600 and do not.
        if (dx * dx + dy * dy < FLAG_NEAR_MARKER2 && MarkerShown(*m_view, marker)) {
            row = 1;
            break;
        }
    }
    s.row = row;
    if (s.model)
        if (HGrGeoset geoset = FlagGeoset(i, row)) {
            // The row lives in the texture coordinates, so changing it means swapping the geoset.
            // If none could be created the model keeps its old one.
            GrModelSetGeosets(s.model, 1, &geoset);
            HandleClose(geoset);
        }
    Place(i);
}

void CMapLayerHeroFlags::Place(unsigned i) {
    if (!m_slots[i].model)
        return;
    const MathVec2 m = m_view->WorldToMap(m_slots[i].point);
    // Scaling by 1 / zoom keeps the flag's size in the window constant: at zoom 2 the quad spans
    // 16 map units, which is again 32 window units.
    SetTransform(m_slots[i].model, { m.x, -m.y }, 1 / m_view->Zoom());
}

void CMapLayerHeroFlags::ZoomChanged() {
    // The scale depends on the zoom, so placed flags need a new transform; infinite points are
    // skipped as they have no map position.
    for (unsigned i = 0; i < 4; ++i)
        if (!(m_slots[i].point.x == INF && m_slots[i].point.y == INF))
            Place(i);
}

void CMapLayerHeroFlags::UiMessage(uint32_t msgId, const void * payload) {
    if (!payload)
        return;
    if (msgId == UI_MSG_PARTY_COMMAND_FLAG_CHANGED) {
        const auto * pos = static_cast<const CharFlagPos *>(payload);
        SetSlot(0, { pos->x, pos->y });
    } else if (msgId == UI_MSG_HERO_COMMAND_FLAG_CHANGED) {
        const auto * msg = static_cast<const uint32_t *>(payload);
        CharFlagPos pos;
        // The payload is the hero's agent id followed directly by the flag position, which is
        // copied out rather than read through a cast pointer.
        std::memcpy(&pos, msg + 1, sizeof(pos));
        unsigned cursor = 0, slot = 1;
        // Counts up to the hero with that agent id, so the second hero gives slot 2 as in the
        // constructor. Heroes past the third land on slot 4 or more and are ignored.
        for (const CharHero * hero = CharCliHeroEnum(&cursor); hero && hero->agentId != msg[0]; hero = CharCliHeroEnum(&cursor))
            ++slot;
        if (slot < 4)
            SetSlot(slot, { pos.x, pos.y });
    }
}

void CMapLayerHeroFlags::Render() {
    m_view->SetupLayerProjection();
    // A local copy, because Draw compacts the array it is given and the slots must keep their
    // models.
    HGrModel models[4] = { m_slots[0].model, m_slots[1].model, m_slots[2].model, m_slots[3].model };
    Draw(4, models);
}
