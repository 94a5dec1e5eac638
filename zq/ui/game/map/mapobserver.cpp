// The mission map's agents in observer mode: a coloured square for every
// agent the filters select, a ring around the focus agent, the name of the
// agent under the mouse, and a click that selects an agent as a click in
// the game view would.
#include "zq/ui/game/map/maplocal.h"

#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

// The mask goes to AvEnumAgents as it stands. The style is two bits read by Update: bit 0 halves
// the colour's brightness, bit 1 takes the right half of the dot art instead of the left. Rows are
// drawn from in order, so the later ones are the first to be lost when the quad limit cuts the
// list.
const MapAgentFilter MAP_AGENT_FILTERS[7] = {
    { 0x00fc0008, 1 },
    { 0x00140900, 1 },
    { 0x00040001, 1 },
    { 0x0001f8d0, 2 },
    { 0x0001f808, 0 },
    { 0x0005f900, 0 },
    { 0x00000801, 0 },
};

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// Half a dot's side in window units, and also the reach of the mouse in Nearest.
constexpr float DOT_HALF = 7.0f;
constexpr uint32_t DOT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
constexpr uint32_t TIP_FLAGS = 10;

// The returned material is the caller's to close; the texture handle is closed here whether or not
// the material was made.
HGrMaterial ArtMaterial (uint32_t fileId, uint32_t op, uint32_t layerFlags, unsigned sort) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x20);
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0x3e0, sort);
    HandleCloseSafe(texture);
    return material;
}

// Places a model at a point in drawing units, y already negated, and restores the caller's world
// transform.
void SetTransform (HGrModel model, const MathVec2 & at, float scale) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { at.x, at.y, 0 });
    GrTransformScale(GR_TRANSFORM_WORLD, scale);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

} // namespace

CMapLayerObserverAgents::CMapLayerObserverAgents(CMapWindowView * view, FrameId frameId)
    : CMapLayer(view), m_frameId(frameId) {
    // The model is built once around this dynamic set; Update then rewrites the set's vertices and
    // indices without touching the model.
    m_dots = GrDynasetCreate(DOT_FVF, 0);
    if (HGrMaterial material = m_dots ? ArtMaterial(50465, 7, 0x1e2, 10) : nullptr) {
        // The dynamic set's handle stands in where GrModelCreate takes a geoset.
        HGrGeoset geoset = reinterpret_cast<HGrGeoset>(m_dots);
        m_dotsModel = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        HandleClose(material);
    }
    if (m_dotsModel) {
        GrModelSetLayer(m_dotsModel, 6);
        SetTransform(m_dotsModel, { 0, 0 }, 1);
    }
    if (HGrMaterial material = ArtMaterial(50466, 4, 0x99a, 11)) {
        m_ring = GrModelCreateQuad({ -0.5f, -0.5f, 0.5f, 0.5f }, 0, 0, material);
        HandleClose(material);
    }
    if (m_ring) {
        GrModelSetLayer(m_ring, 6);
        SetTransform(m_ring, { 0, 0 }, 7);
        // Colour 0 has no alpha, so the ring stays unseen until Update finds the focus agent among
        // the dots.
        const uint32_t none = 0;
        GrModelSetColor(m_ring, &none);
    }
    FrameSubscribe(frameId, UI_MSG_FOCUS_AGENT_CHANGED);
}

CMapLayerObserverAgents::~CMapLayerObserverAgents() {
    HandleCloseSafe(m_dotsModel);
    HandleCloseSafe(m_dots);
    HandleCloseSafe(m_ring);
}

// Rebuilds the dots from scratch: the filters fill three parallel arrays, then each entry within
// the limit becomes one quad. Nearest reads the same arrays, so mouse hits match the positions of
// the last update.
void CMapLayerObserverAgents::Update(float) {
    m_maxCorner = { -INF, -INF, 0 };
    m_minCorner = { INF, INF, 0 };
    m_focusAgent = AvGetFocusAgent();
    const uint32_t none = 0;
    // Hidden first and shown again only if the focus agent gets a dot below, so the ring does not
    // linger when that agent is gone or cut off.
    if (m_ring)
        GrModelSetColor(m_ring, &none);
    m_agentIds.clear();
    m_positions.clear();
    m_styles.clear();
    for (const MapAgentFilter & filter : MAP_AGENT_FILTERS) {
        m_scratch.ArraySetCount(0);
        AvEnumAgents(filter.mask, &m_scratch);
        for (unsigned i = 0; i < m_scratch.Count(); ++i) {
            float p[3] = {};
            AvGetPosition(m_scratch[i], p);
            const MathVec2 m = m_view->WorldToMap({ p[0], p[1] });
            // The y is negated here, once; everything that reads m_positions works in drawing
            // units.
            m_positions.push_back({ m.x, -m.y });
            m_agentIds.push_back(m_scratch[i]);
            m_styles.push_back((uint8_t)filter.style);
        }
    }
    // 16-bit indices reach 16384 quads a set.
    unsigned count = (unsigned)m_agentIds.size();
    // Quad 16383 starts at vertex 65532 and ends at 65535, the highest 16-bit index. The cut is
    // logged once per layer, not on each frame.
    if (count > MAP_QUADS_MAX) {
        if (!m_cutLogged)
            LogMsg(1, "Map: %u observed agents, %u drawn", count, MAP_QUADS_MAX);
        m_cutLogged = true;
        count = MAP_QUADS_MAX;
    }
    if (!m_dots)
        return;
    const float s = DOT_HALF / m_view->Zoom();
    auto * v = static_cast<MapMarkerVertex *>(GrDynasetLockVertices(m_dots, 4 * count));
    // A failed lock leaves v null: the loop and the unlock are then both skipped.
    for (unsigned k = 0; k < count && v; ++k) {
        uint32_t color = 0xffffffff;
        AvGetNameColor(&color, m_agentIds[k]);
        // Halves red, green and blue and keeps alpha. The mask drops the bit each channel shifts
        // into its neighbour: 0xffff8040 becomes 0xff7f4020.
        if (m_styles[k] & 1)
            color = (color & 0xff000000) | ((color >> 1) & 0x007f7f7f);
        // Style 2 samples u from 0.5 to 1, styles 0 and 1 from 0 to 0.5.
        const float u0 = (m_styles[k] & 2) ? 0.5f : 0.0f, u1 = u0 + 0.5f;
        const float x = m_positions[k].x, y = m_positions[k].y;
        v[4 * k] = { x - s, y + s, 0, color, u0, 0 };
        v[4 * k + 1] = { x + s, y + s, 0, color, u1, 0 };
        v[4 * k + 2] = { x - s, y - s, 0, color, u0, 0.484375f };
        v[4 * k + 3] = { x + s, y - s, 0, color, u1, 0.484375f };
        m_minCorner = { std::min(m_minCorner.x, x), std::min(m_minCorner.y, y), 0 };
        m_maxCorner = { std::max(m_maxCorner.x, x), std::max(m_maxCorner.y, y), 0 };
        if (m_agentIds[k] == m_focusAgent && m_ring) {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, { x, y, 0 });
            // The ring's unit quad becomes 21 / zoom wide, against 14 / zoom for a dot, so it
            // stands out around it.
            GrTransformScale(GR_TRANSFORM_WORLD, 3 * s);
            GrModelSetTransform(m_ring, 0);
            GrTransformPop(GR_TRANSFORM_WORLD);
            GrTransformPush(GR_TRANSFORM_TEXTURE);
            GrTransformIdentity(GR_TRANSFORM_TEXTURE);
            // The ring art is split like the dot art: with u0 at 0.5 the quad's 0 to 1 maps to 0.5
            // to 1 in u and 0 to 0.5 in v, so the ring matches the focus agent's style.
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, { u0, 0, 0 });
            GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 1 });
            GrModelSetTextureTransform(m_ring, 0);
            GrTransformPop(GR_TRANSFORM_TEXTURE);
            const uint32_t yellow = 0xffffff00;
            GrModelSetColor(m_ring, &yellow);
        }
    }
    // With no dots the corners still hold the starting infinities, so zeros are passed instead.
    if (v)
        GrDynasetUnlockVertices(m_dots, count ? m_minCorner : MathVec3{ 0, 0, 0 }, count ? m_maxCorner : MathVec3{ 0, 0, 0 });
    // Sized to the current count, so the set holds no indices of dots from an earlier, longer
    // list. Quad 1 gives 4, 5, 6, 6, 5, 7.
    m_indices.resize((size_t)6 * count);
    for (unsigned k = 0; k < count; ++k) {
        const uint16_t b = (uint16_t)(4 * k);
        const uint16_t q[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3) };
        std::copy(q, q + 6, m_indices.data() + 6 * k);
    }
    if (uint16_t * indices = GrDynasetLockIndices(m_dots, 6 * count)) {
        std::copy(m_indices.begin(), m_indices.end(), indices);
        GrDynasetUnlockIndices(m_dots);
    }
}

// Takes a point in map units and flips its y to match m_positions. Entries beyond the quad limit
// are left out because they were not drawn, and 0 means no hit.
AgentId CMapLayerObserverAgents::Nearest(const MathVec2 & map) const {
    const MathVec2 p = { map.x, -map.y };
    const float r = DOT_HALF / const_cast<CMapWindowView *>(m_view)->Zoom();
    float best = r * r;
    AgentId agent = 0;
    for (size_t k = 0; k < m_positions.size() && k < MAP_QUADS_MAX; ++k) {
        const float dx = m_positions[k].x - p.x, dy = m_positions[k].y - p.y, d2 = dx * dx + dy * dy;
        // The arrays date from the last update, so an agent may have gone since; validating it
        // here lets a farther live one win.
        if (d2 < best && AvValidate(m_agentIds[k])) {
            best = d2;
            agent = m_agentIds[k];
        }
    }
    return agent;
}

int CMapLayerObserverAgents::Click(const FrameMsgMouse & mouse) {
    const AgentId agent = Nearest(m_view->WindowToMap({ mouse.x, mouse.y }));
    if (!agent)
        return 0;
    // Set before the broadcast, so that a focus change coming from this click finds it in
    // UiMessage and the map is not recentred under the mouse.
    m_ownSelect = true;
    // A single click carries the no-interact flag; a double click carries the double-click flag in
    // its place.
    UiMsgGameSelect select = { (mouse.doubleClick & 1) ? GAME_SELECT_FLAG_DBL_CLICK | GAME_SELECT_FLAG_DUE_TO_CLICK : GAME_SELECT_FLAG_DUE_TO_CLICK | GAME_SELECT_FLAG_NO_INTERACT, agent };
    FrameBroadcast(UI_MSG_GAME_SELECT, &select, nullptr);
    return 1;
}

void CMapLayerObserverAgents::Hover(const FrameMsgMouse & mouse) {
    const AgentId agent = Nearest(m_view->WindowToMap({ mouse.x, mouse.y }));
    if (agent == m_hovered)
        return;
    // An agent that is no longer valid or has no name is treated as nothing hovered, which clears
    // a tooltip still showing.
    const wchar_t * name = agent && AvValidate(agent) ? CharCliAgentGetName(agent) : nullptr;
    if (name && name[0]) {
        m_hovered = agent;
        const wchar_t * coded = TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0);
        FrameSetTooltip(m_frameId, 0, UiTipProc, coded, (unsigned)((std::wcslen(coded) + 1) * sizeof(wchar_t)));
        MathVec2 at;
        FrameMapFromNormalized(&at, m_frameId, { mouse.x, mouse.y });
        FrameSetTooltipPlacement(m_frameId, TIP_FLAGS, TIP_FLAGS, { at.x + 32, at.y - 32 });
    } else if (m_hovered) {
        m_hovered = 0;
        FrameClearTooltip(m_frameId);
    }
}

void CMapLayerObserverAgents::UiMessage(uint32_t msgId, const void *) {
    if (msgId != UI_MSG_FOCUS_AGENT_CHANGED)
        return;
    // The flag covers one focus change and is then used up. Any other change of focus moves the
    // map smoothly to the new agent.
    if (m_ownSelect)
        m_ownSelect = false;
    else
        m_view->SetCentre(m_view->GetFocusPoint(), 0);
}

void CMapLayerObserverAgents::Render() {
    m_view->SetupLayerProjection();
    HGrModel models[2];
    unsigned n = 0;
    if (m_dotsModel)
        models[n++] = m_dotsModel;
    if (m_ring)
        models[n++] = m_ring;
    // Binding and drawing are skipped when neither model could be created.
    if (!n)
        return;
    GrModelBindTransforms(n, models);
    GrDeviceRenderModels(nullptr, n, models, 0);
}
