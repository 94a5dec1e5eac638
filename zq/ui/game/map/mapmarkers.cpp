// The mission map's markers: the character client's map markers packed
// into pages of 16 icons, one geometry set a page, hidden where the map is
// unexplored; the focus marker's highlight, the tooltips and the observer's
// clicks.
#include "zq/ui/game/map/maplocal.h"

#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charcompass.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// A page is a 4 by 4 grid of 32-texel icons filling 128 by 128 texels. A marker's slot gives both
// its page (slot / 16) and its cell (slot % 16): slot 21 is cell 5 of page 1, which is column 1,
// row 1.
constexpr unsigned MARKER_PAGE_IMAGE_COUNT = 16;
constexpr uint32_t PAGE_TEXELS = 128;
constexpr uint32_t ICON_TEXELS = 32;
constexpr uint32_t ICON_TEX_FLAGS = 0x70;
constexpr uint32_t HIGHLIGHT_ART = 191421;
// In window units: Click and Hover divide it by the zoom, so the reach on screen stays the same
// while the reach on the map shrinks. At zoom 2 it is 6.5 map units.
constexpr float CLICK_RADIUS = 13.0f;
constexpr uint32_t TIP_FLAGS = 10;
constexpr uint32_t MARKER_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;

// Gives the model the world transform on top of the stack; the push and pop leave the caller's own
// transform as it was.
void Identity (HGrModel model) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// A null geoset is the mark of a stale page: Update looks for it and rebuilds the page's quads on
// the next frame.
void CloseGeoset (MapMarkerPage * page) {
    HandleCloseSafe(page->geoset);
    page->geoset = nullptr;
}

} // namespace

// Takes a point in map units. Without explored data (a zero first dimension) every point counts as
// explored.
bool MapWindowIsExplored (const MathVec2 & p) {
    const MapExplored e = MapGetExplored();
    if (!e.dims[0])
        return true;
    // West or north of the explored map is off it.
    if (!(p.x >= 0 && p.y >= 0))
        return false;
    // The range is checked on the floats, before the conversion to integers, so a point far off
    // the map cannot overflow the cast or index outside the explored bits.
    const float bx = p.x / MAP_EXPLORED_BLOCK, by = p.y / MAP_EXPLORED_BLOCK;
    if (bx >= (float)e.dims[0] || by >= (float)e.dims[1])
        return false;
    return MapExploredTest(e, (int32_t)MathFloorPositive(bx), (int32_t)MathFloorPositive(by));
}

// Markers that already exist are packed here; later ones arrive through the subscription and
// UiMessage, and both ways end in UpdateMarker.
CMapLayerMarkers::CMapLayerMarkers(CMapWindowView * view, FrameId frameId)
    : CMapLayer(view), m_frameId(frameId) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(HIGHLIGHT_ART).chars, 0x20);
    const uint32_t op = 4, flags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3e0, 0);
    HandleCloseSafe(texture);
    // The quad has side 1 and is centred on the origin, so the scale Update sets is its side in
    // map units and the translation is its centre.
    m_highlight = material ? GrModelCreateQuad({ -0.5f, -0.5f, 0.5f, 0.5f }, 0, 0, material) : nullptr;
    HandleCloseSafe(material);
    if (m_highlight) {
        GrModelSetLayer(m_highlight, 6);
        Identity(m_highlight);
    }
    CharMarker marker;
    for (unsigned cursor = 0; CharCliMarkerEnum(&cursor, &marker);)
        UpdateMarker(marker.id);
    FrameSubscribe(frameId, UI_MSG_MAP_MARKER_CHANGED);
}

CMapLayerMarkers::~CMapLayerMarkers() {
    // The model goes before the geosets and materials it was built from.
    HandleCloseSafe(m_pagesModel);
    HandleCloseSafe(m_highlight);
    for (MapMarkerPage & page : m_pages) {
        HandleCloseSafe(page.geoset);
        HandleCloseSafe(page.material);
        HandleCloseSafe(page.texture);
    }
}

// Brings one marker's entry up to date: gives it a slot on first sight, works out whether it
// shows, and copies its icon into the page. Geometry is not built here; the page's geoset is
// dropped and Update makes a new one.
void CMapLayerMarkers::UpdateMarker(uint32_t id) {
    if (!id)
        return;
    // The entries are indexed by the server's marker id: bounded.
    if (id >= MAP_MARKER_IDS_MAX) {
        LogMsg(1, "Map: marker %u refused: ids stop at %u", id, MAP_MARKER_IDS_MAX);
        return;
    }
    // The vector is indexed by id, so gaps are filled with entries whose markerId is 0, meaning no
    // slot yet. The reference below is taken after the resize, which may move the storage.
    if (m_entries.size() <= id)
        m_entries.resize(id + 1, MapMarkerEntry{ 0, 0, 0 });
    MapMarkerEntry & entry = m_entries[id];
    CharMarker marker;
    if (!CharCliMarkerGet(id, &marker)) {
        if (!entry.markerId)
            return;
        // A marker that is gone keeps its id and slot and is merely hidden. Slots are never handed
        // back, so the other markers' cells stay valid, and the same id returning later reuses its
        // old cell.
        entry.visible = 0;
        CloseGeoset(&m_pages[entry.slot / MARKER_PAGE_IMAGE_COUNT]);
        return;
    }
    const uint32_t visible = (marker.flags & CHAR_MARKER_FLAG_ALWAYS) || MapIsOwnImageMode() || MapWindowIsExplored(m_view->WorldToMap({ marker.x, marker.y }));
    if (!entry.markerId) {
        // Slots are dealt out in sequence, so the 1st, 17th and 33rd markers each open a page. The
        // flag makes Update build a new model, since the existing one has no place for the added
        // page.
        if (m_slotCount % MARKER_PAGE_IMAGE_COUNT == 0) {
            MapMarkerPage page;
            page.texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { PAGE_TEXELS, PAGE_TEXELS }, 0, ICON_TEX_FLAGS);
            const uint32_t op = 7, flags = 0x42;
            page.material = GrMaterialCreate(1, &page.texture, &op, &flags, nullptr, nullptr, 0x3e0, 0);
            m_pages.push_back(page);
            m_pagesChanged = true;
        }
        // The slot is the count before the increment, so the first marker gets slot 0 on the page
        // just pushed.
        entry = { id, m_slotCount++, visible };
        CloseGeoset(&m_pages[entry.slot / MARKER_PAGE_IMAGE_COUNT]);
    } else if (entry.visible != visible) {
        entry.visible = visible;
        CloseGeoset(&m_pages[entry.slot / MARKER_PAGE_IMAGE_COUNT]);
    }
    // Icon 0 names no file: the slot keeps what it has.
    if (!marker.iconFileId)
        return;
    MapMarkerPage & page = m_pages[entry.slot / MARKER_PAGE_IMAGE_COUNT];
    HGrTexture icon = GrTextureCreateFromFile(UiArtPath(marker.iconFileId).chars, ICON_TEX_FLAGS);
    if (!icon)
        return;
    // The tint is applied to the loaded icon before the copy, so the page holds the coloured
    // texels and the quads can stay white.
    if (marker.teamColor)
        UiArtAdjustForTeam(icon, marker.teamColor);
    const unsigned i = entry.slot % MARKER_PAGE_IMAGE_COUNT;
    // Cell 5 lands at texel (32, 32), cell 15 at (96, 96). Update derives the texture coordinates
    // from the same cell number, so the two formulas must change together.
    if (page.texture)
        GrTextureCopy(page.texture, { (int32_t)(ICON_TEXELS * (i % 4)), (int32_t)(ICON_TEXELS * ((i / 4) % 4)) }, icon, 0);
    HandleClose(icon);
    ++m_iconLoads;
}

// Works in three steps whose order matters: stale geosets are rebuilt, then the model if a page
// was added, then the highlight is moved to the focus marker.
void CMapLayerMarkers::Update(float) {
    const bool stale = std::any_of(m_pages.begin(), m_pages.end(), [] (const MapMarkerPage & p) { return !p.geoset; });
    if (stale) {
        // Half an icon's side in map units. Dividing by the zoom keeps icons 32 units wide in the
        // window, and is why a zoom change makes the geosets stale.
        const float h = 16 / m_view->Zoom();
        // Vertices are gathered for all pages as soon as one is stale, but only the stale pages
        // turn them into a geoset below.
        m_pageVertices.assign(m_pages.size(), {});
        for (const MapMarkerEntry & e : m_entries) {
            if (!e.markerId)
                continue;
            const unsigned p = e.slot / MARKER_PAGE_IMAGE_COUNT, i = e.slot % MARKER_PAGE_IMAGE_COUNT;
            // Slot 21 gives cell 5, so left and top are both 32 / 128 = 0.25, and right and bottom
            // 0.5.
            const float left = (float)(ICON_TEXELS * (i % 4)) / PAGE_TEXELS, top = (float)(ICON_TEXELS * (i / 4)) / PAGE_TEXELS;
            const float right = left + 0.25f, bottom = top + 0.25f;
            CharMarker marker;
            MathVec2 m = { 0, 0 };
            if (CharCliMarkerGet(e.markerId, &marker))
                m = m_view->WorldToMap({ marker.x, marker.y });
            // A hidden entry still gets its quad, with alpha 0, so it takes up space in the page
            // but shows nothing.
            const uint32_t color = e.visible ? 0xffffffff : 0x00ffffff;
            std::vector<MapMarkerVertex> & v = m_pageVertices[p];
            // Map y grows downwards and drawing y upwards, hence the minus on m.y. The corners go
            // top left, top right, bottom left, bottom right, the order the index pattern below
            // relies on.
            v.push_back({ m.x - h, -m.y + h, 0, color, left, top });
            v.push_back({ m.x + h, -m.y + h, 0, color, right, top });
            v.push_back({ m.x - h, -m.y - h, 0, color, left, bottom });
            v.push_back({ m.x + h, -m.y - h, 0, color, right, bottom });
        }
        for (size_t p = m_pages.size(); p-- > 0;) {
            MapMarkerPage & page = m_pages[p];
            if (page.geoset)
                continue;
            const std::vector<MapMarkerVertex> & v = m_pageVertices[p];
            const unsigned quads = (unsigned)v.size() / 4;
            std::vector<uint16_t> indices;
            for (unsigned k = 0; k < quads; ++k) {
                // Quad 2 starts at vertex 8 and yields 8, 9, 10, 10, 9, 11. A page has at most 16
                // quads, 64 vertices, so 16-bit indices suffice.
                const uint16_t b = (uint16_t)(4 * k);
                for (uint16_t d : { 0, 1, 2, 2, 1, 3 })
                    indices.push_back((uint16_t)(b + d));
            }
            page.geoset = GrGeosetCreate((unsigned)v.size(), MARKER_FVF, v.data(), (unsigned)indices.size(), indices.data(), 0);
            // With the set of pages unchanged the new geoset is swapped into the live model;
            // otherwise the model is replaced as a whole below.
            if (m_pagesModel && !m_pagesChanged && page.geoset)
                GrModelSetGeoset(m_pagesModel, (unsigned)p, page.geoset);
        }
    }
    if (m_pagesChanged) {
        HandleCloseSafe(m_pagesModel);
        m_pagesModel = nullptr;
        std::vector<HGrGeoset> geosets;
        std::vector<HGrMaterial> materials;
        for (const MapMarkerPage & page : m_pages) {
            geosets.push_back(page.geoset);
            materials.push_back(page.material);
        }
        m_pagesModel = GrModelCreate((unsigned)geosets.size(), geosets.data(), materials.data(), nullptr, nullptr);
        if (m_pagesModel) {
            GrModelSetLayer(m_pagesModel, 6);
            Identity(m_pagesModel);
        }
        m_pagesChanged = false;
    }
    CharMarker focus;
    if (const uint32_t id = AvGetFocusMarker(); id && m_highlight && CharCliMarkerGet(id, &focus)) {
        const MathVec2 m = m_view->WorldToMap({ focus.x, focus.y });
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, { m.x, -m.y, 0 });
        // The side 32 / zoom equals an icon's full width, twice the h used above.
        GrTransformScale(GR_TRANSFORM_WORLD, 32 / m_view->Zoom());
        GrModelSetTransform(m_highlight, 0);
        GrTransformPop(GR_TRANSFORM_WORLD);
    }
}

// Leaves early when there is neither a page model nor a highlight to show, before touching the
// view and projection transforms.
void CMapLayerMarkers::Render() {
    const bool focus = AvGetFocusMarker() != 0 && m_highlight;
    if (!m_pagesModel && !focus)
        return;
    m_view->SetupLayerProjection();
    HGrModel models[2];
    unsigned n = 0;
    if (focus)
        models[n++] = m_highlight;
    if (m_pagesModel)
        models[n++] = m_pagesModel;
    GrModelBindTransforms(n, models);
    GrDeviceRenderModels(nullptr, n, models, 0);
}

// Point and radius are in map units, and 0 means no hit. Hidden markers are skipped, so a marker
// in unexplored land cannot be clicked or hovered. The comparison is strict and entries run by id,
// so of two equally near markers the lower id wins.
uint32_t CMapLayerMarkers::Nearest(const MathVec2 & p, float radius) const {
    uint32_t best = 0;
    float bestD2 = radius * radius;
    for (const MapMarkerEntry & e : m_entries) {
        CharMarker marker;
        if (!e.markerId || !e.visible || !CharCliMarkerGet(e.markerId, &marker))
            continue;
        const MathVec2 m = m_view->WorldToMap({ marker.x, marker.y });
        const float d2 = (m.x - p.x) * (m.x - p.x) + (m.y - p.y) * (m.y - p.y);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = e.markerId;
        }
    }
    return best;
}

int CMapLayerMarkers::Click(const FrameMsgMouse & mouse) {
    const uint32_t id = Nearest(m_view->WindowToMap({ mouse.x, mouse.y }), CLICK_RADIUS / m_view->Zoom());
    if (!id)
        return 0;
    // Only an observer sends the focus, but a hit returns 1 for anyone, which keeps
    // CMapWindow::MouseDown from starting a drag on a marker.
    if (MissionCliIsObserver())
        (void)CharCliSendMarkerFocus(id);
    return 1;
}

void CMapLayerMarkers::Hover(const FrameMsgMouse & mouse) {
    const uint32_t id = Nearest(m_view->WindowToMap({ mouse.x, mouse.y }), CLICK_RADIUS / m_view->Zoom());
    // Staying on the same marker leaves the tooltip alone instead of setting it again on every
    // mouse move.
    if (id == m_hovered)
        return;
    CharMarker marker;
    // A marker without text counts as nothing hovered: moving onto it from one with a tooltip
    // takes the branch below and clears that tooltip.
    if (id && CharCliMarkerGet(id, &marker) && marker.text[0]) {
        m_hovered = id;
        const wchar_t * coded = TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, marker.text, 0);
        // The size is in bytes and includes the terminator: a coded string of 5 characters passes
        // 6 * sizeof(wchar_t).
        FrameSetTooltip(m_frameId, 0, UiTipProc, coded, (unsigned)((std::wcslen(coded) + 1) * sizeof(wchar_t)));
        MathVec2 at;
        FrameMapFromNormalized(&at, m_frameId, { mouse.x, mouse.y });
        FrameSetTooltipPlacement(m_frameId, TIP_FLAGS, TIP_FLAGS, { at.x + 32, at.y - 32 });
    } else if (m_hovered) {
        m_hovered = 0;
        FrameClearTooltip(m_frameId);
    }
}

void CMapLayerMarkers::UiMessage(uint32_t msgId, const void * payload) {
    // Newly explored land can reveal any marker, so all of them are tested again; the marker
    // message instead carries the id of the one to refresh.
    if (msgId == UI_MSG_MAP_EXPLORED_CHANGED) {
        CharMarker marker;
        for (unsigned cursor = 0; CharCliMarkerEnum(&cursor, &marker);)
            UpdateMarker(marker.id);
    } else if (msgId == UI_MSG_MAP_MARKER_CHANGED && payload)
        UpdateMarker(*static_cast<const uint32_t *>(payload));
}

// The quads have the zoom baked into their corners, so all pages go stale together.
void CMapLayerMarkers::ZoomChanged() {
    for (MapMarkerPage & page : m_pages)
        CloseGeoset(&page);
}
