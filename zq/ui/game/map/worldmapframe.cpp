// The world map frame: its two zoom stages, the drag, the tags it places
// and the travel it asks the game frame for.
#include "zq/ui/game/map/worldmap.h"

#include "zq/ui/game/map/gmmapview.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/map/map.h"
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidistrict.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// m_state holds this value from construction until Setup picks the overview or the detail stage,
// and Tick does nothing while it lasts.
constexpr uint32_t STATE_SETUP = 6;
constexpr float SPRING_SMOOTHING = 0.25f;
constexpr uint32_t TIMER_CLOSE = 0;
constexpr uint32_t TIMER_ZOOM_OUT = 1;
// How long a left press in the detail stage waits before the map zooms out. The wait leaves time
// for the press to turn into a drag, which cancels it.
constexpr float CLICK_SECONDS = 0.2f;
// Squared distance in frame units, compared without a square root: the pointer must travel 3 units
// from the press. A move of (2, 2) gives 8 and is still a click; (3, 0) gives 9 and starts a drag.
constexpr float DRAG_START2 = 9.0f;
// Frame units by which the in-view test for tags is widened on each side, so that a tag whose
// centre lies just off the view can still reach into it.
constexpr float TAG_MARGIN_X = 200, TAG_MARGIN_Y = 100;
// Half the side, in map units, of the square around the player that is refreshed when the explored
// area changes.
constexpr float EXPLORED_HALF = 52.083332f;
constexpr float PANEL_GAP = 28.0f;
constexpr float BUTTON_MIN_WIDTH = 120;
// Bits of the held-button mask, not button numbers: the right button is bit 2 here but number 1 in
// the press message below.
constexpr uint32_t BUTTONS_LEFT = 1u << 0, BUTTONS_RIGHT = 1u << 2;
constexpr uint32_t MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1;
constexpr uint32_t MOUSE_FLAGS_OPEN = 0x15;
constexpr uint32_t TEXT_CLOSE = 40, TEXT_ALTERNATE = 512, TEXT_TITLE = 688, TEXT_TITLE_OBSERVER = 689;
constexpr uint32_t TEXT_TITLE_TAIL_1 = 2, TEXT_TITLE_TAIL_2 = 698;
constexpr uint32_t CURSOR_OVERVIEW = 52793, CURSOR_DETAIL = 52795, CURSOR_DRAG = 89821;
constexpr uint32_t MISSION_TYPE_ALTERNATE = 4;
constexpr float TAG_FADE = 0.08f, TAG_FADE_LONG = 0.16f;
constexpr uint32_t TEXT_MISSION_MAP = 699;
constexpr uint32_t KEY_MISSION_MAP = 182, KEY_MOVE_TO = 84;
constexpr uint32_t MODIFIER_CTRL = 1u << 1, MODIFIER_SHIFT = 1u << 2;
constexpr unsigned PREF_FLAG_MISSION_MAP = 70;
constexpr uint32_t MISSION_MAP_DIALOG_PARAM = 7;
constexpr float MISSION_MAP_GAP = 28.0f;
constexpr uint32_t ARROW_ART = 23867;
constexpr uint32_t ARROW_TEX_OP = 7, ARROW_TEX_FLAGS = 2450, ARROW_MATERIAL_FLAGS = 0x3e0;
constexpr float ARROW_SIZE = 32;

// Every UI message here has a case in UiMessage, and the tick drives Tick. A case added there
// needs its entry here as well. Setup subscribes to the render message separately.
const uint32_t s_subscriptions[] = {
    FRAME_MSG_TICK,
    UI_MSG_MAP_EXPLORED_CHANGED,
    UI_MSG_GUILD_INFO,
    UI_MSG_GUILD_CHANGED,
    UI_MSG_GUILD_HALL_CHANGED,
    UI_MSG_GUILD_TERRITORIES_CHANGED,
    UI_MSG_QUEST_ADDED,
    UI_MSG_QUEST_ACTIVE_CLEARED,
    UI_MSG_QUEST_ACTIVE_SET,
    UI_MSG_QUEST_UPDATED,
    UI_MSG_QUEST_REMOVED,
};

// Tag child ids form one block with a slot per mission id, so the child id minus the first id
// gives the mission. The upper bound is excluded.
bool IsTag (int32_t childId) {
    return childId >= WORLD_MAP_CHILD_TAG_FIRST && childId < WORLD_MAP_CHILD_TAG_FIRST + (int32_t)MISSIONS;
}

// State of one open world map. Input and timers change m_state and the spring's target; Tick moves
// the spring, turns spring and m_amount into m_viewRect, and then places the tags, arrow and
// mission map from that rectangle. Anything that converts between frame and map points reads
// m_viewRect, so it has to be computed before children are placed. Frame points have y growing
// upward, map points y growing downward.
class CWorldMap {
public:
    CWorldMap(FrameId frameId, uint32_t world)
        : m_frameId(frameId), m_world(world), m_mapView(world, GM_MAP_VIEW_CLOUDS) {
        m_spring.smoothingTime = SPRING_SMOOTHING;
        const ConstWorldData & w = ConstWorldGetData(world);
        // The rectangle is stored unsigned, so negative edges are raised to 0 before the cast
        // instead of wrapping to huge values.
        m_worldRect[0] = (uint32_t)std::max(w.left, 0);
        m_worldRect[1] = (uint32_t)std::max(w.top, 0);
        m_worldRect[2] = (uint32_t)std::max(w.right, 0);
        m_worldRect[3] = (uint32_t)std::max(w.bottom, 0);
    }
    void Setup ();
    void Tick (float dt);
    void MouseDown (const FrameMsgMouse & mouse);
    void MouseMove (const FrameMsgMouse & mouse);
    void MouseUp (const FrameMsgMouse & mouse);
    void Layout (float width, float height);
    void Child (const FrameNotify & notify);
    void Timer (uint32_t code);
    void UiMessage (uint32_t msgId, const void * payload);
    void PlacePanel ();

    FrameId m_frameId;
    uint32_t m_world;
    bool m_bigWorld = true;
    // Infinite until a press or the first pointer move sets it; MouseMove requires a finite value
    // before it measures a drag.
    MathVec2 m_pressPoint = { INFINITY, INFINITY };
    MathSpring2 m_spring = {};
    // Starts at 1 by 1 so that divisions by the size are defined before the first layout.
    // RebuildTags reads this size as not laid out yet.
    MathVec2 m_viewSize = { 1, 1 };
    // Blend between the stages: 0 shows the overview, 1 the detail stage at one map unit per frame
    // unit.
    float m_amount = 0;
    MathRect m_viewRect = {};
    // False asks the next Tick to apply the view rectangle and rebuild the tags. SetTarget and a
    // moving spring clear it, and ComputeViewRect sets it.
    bool m_rectValid = false;
    // Left, top, right, bottom in map units. SetTarget relies on this order: entries a and a + 2
    // are the two ends of axis a.
    uint32_t m_worldRect[4] = {};
    MathVec2 m_lastMouse = { INFINITY, INFINITY };
    GmMapView m_mapView;
    bool m_outsideWorld = false;
    uint32_t m_state = STATE_SETUP;
    float m_animTime = 1;
    // The current mission's place on the world map, in the same order as m_worldRect. It stays all
    // zero for an observer, which HasMissionRect reports as having none.
    uint32_t m_missionRect[4] = {};
    // Counts down from 2 to 0 while zooming in and up from 0 to 2 while zooming out. Each step
    // marks a style change or fade already done, so that it happens once per zoom.
    uint32_t m_animStep = 3;
    // The last position worked out from the controlled agent; PlayerPoint falls back on it when
    // there is no valid agent or no loaded map.
    MathVec2 m_lastPlayer = {};
    MathVec2 m_arrowDir = { 0, 1 };
    bool m_travelling = false;
    MathVec2 m_panelPoint = {}; // the info panel's location, frame units, y down

    MathVec2 Centre () const { return { m_spring.position[0], m_spring.position[1] }; }
    MathVec2 Target () const { return { m_spring.target[0], m_spring.target[1] }; }
    // Mouse messages carry coordinates from -1 to 1. On a view 800 wide, x = 0 becomes 400 and x =
    // 1 becomes 800.
    MathVec2 ToFrame (const MathVec2 & normalised) const { return { (normalised.x + 1) / 2 * m_viewSize.x, (normalised.y + 1) / 2 * m_viewSize.y }; }
    // Inverse of MapToFrame. The vertical share is flipped, so frame y = 0, the bottom edge, gives
    // the view rectangle's y1.
    MathVec2 FrameToMap (const MathVec2 & p) const {
        const float u = p.x / m_viewSize.x, v = 1 - p.y / m_viewSize.y;
        return { m_viewRect.x0 + u * (m_viewRect.x1 - m_viewRect.x0), m_viewRect.y0 + v * (m_viewRect.y1 - m_viewRect.y0) };
    }
    // Map point to frame units, y growing upward.
    MathVec2 MapToFrame (const MathVec2 & m) const {
        const float w = m_viewRect.x1 - m_viewRect.x0, h = m_viewRect.y1 - m_viewRect.y0;
        // Written as a negated comparison so that a NaN extent is caught together with an empty
        // one; the result is then the origin.
        if (!(w > 0) || !(h > 0))
            return {};
        return { (m.x - m_viewRect.x0) / w * m_viewSize.x, (1 - (m.y - m_viewRect.y0) / h) * m_viewSize.y };
    }
    void SetTarget (const MathVec2 & target, bool immediate);
    void ComputeViewRect ();
    void ApplyViewRect ();
    void RebuildTags (bool inViewOnly);
    void PlaceTags ();
    void RefreshTagStyle ();
    void FadeTags (float from, float to, float seconds);
    void UpdateArrow ();
    bool HasMissionRect () const;
    void ShowArrow ();
    void ZoomStep (float dt);
    void StartZoomOut ();
    void SetCursor (uint32_t art, uint32_t hot);
    void Travel (unsigned mission, int32_t territory, uint32_t language, int32_t district);
    void QuestMarkers (uint32_t questId, unsigned mission, const MathVec2 & world);
    void ToggleMissionMap ();
    void PlaceMissionMap ();
    void Hotkey (const FrameMsgKey & key);
    MathVec2 PlayerPoint ();
    // Tells which look the tags should have. During a zoom the answer changes at the step between
    // the fade out and the fade in: from step 1 on when zooming in the tags take the detail look,
    // and from step 1 on when zooming out the overview look.
    bool TagsOverview () const {
        return m_state == WORLD_MAP_STATE_OVERVIEW || (m_state == WORLD_MAP_STATE_ZOOM_IN && m_animStep == 2) || (m_state == WORLD_MAP_STATE_ZOOM_OUT && (m_animStep == 1 || m_animStep == 2));
    }
};

// Owns the maps: WorldMapProc adds one on create, and erases and deletes it on destroy. Messages
// find their map here by frame id.
std::vector<CWorldMap *> s_maps;

CWorldMap * Find (FrameId frameId) {
    for (CWorldMap * m : s_maps)
        if (m->m_frameId == frameId)
            return m;
    return nullptr;
}

void CWorldMap::SetCursor(uint32_t art, uint32_t hot) {
    FrameSetCursorImage(m_frameId, UiArtPath(art).chars, { hot, hot });
}

// Moves the wanted centre of the detail view, kept inside the world. An immediate move also places
// the spring there at rest; otherwise the spring glides to it over the following ticks.
void CWorldMap::SetTarget(const MathVec2 & target, bool immediate) {
    float t[2] = { target.x, target.y };
    const float size[2] = { m_viewSize.x, m_viewSize.y };
    for (unsigned a = 0; a < 2; ++a) {
        const float w0 = (float)m_worldRect[a], w1 = (float)m_worldRect[a + 2];
        // The view may not show past the world's edge. With a world from 0 to 1000 and a view of
        // 400, a target of 950 becomes 800 and one of 50 becomes 200. A view at least as large as
        // the world is centred instead, here at 500.
        t[a] = size[a] < w1 - w0 ? std::max(w0 + size[a] / 2, std::min(t[a], w1 - size[a] / 2)) : (w0 + w1) / 2;
        m_spring.target[a] = t[a];
        if (immediate) {
            m_spring.position[a] = t[a];
            // Leftover velocity would carry the spring away from the point it was just placed on.
            m_spring.velocity[a] = 0;
        }
    }
    m_rectValid = false;
}

void CWorldMap::ComputeViewRect() {
    const float ww = (float)m_worldRect[2] - (float)m_worldRect[0], wh = (float)m_worldRect[3] - (float)m_worldRect[1];
    const MathVec2 c = { ((float)m_worldRect[0] + (float)m_worldRect[2]) / 2, ((float)m_worldRect[1] + (float)m_worldRect[3]) / 2 };
    // Map units per frame unit in the overview, fitted along the view's shorter side. A 2000 by
    // 1000 world in an 800 by 500 view gives 1000 / 500 = 2, so the overview covers 1600 by 1000
    // map units.
    const float f = m_viewSize.x < m_viewSize.y ? ww / m_viewSize.x : wh / m_viewSize.y;
    const MathVec2 overview = { m_viewSize.x * f, m_viewSize.y * f };
    const float a = m_amount;
    // Centre and size are blended by the same amount. Continuing the example, an amount of 0.5
    // gives a size of 1200 by 750, centred halfway between the world's middle and the spring. At 0
    // the spring's position has no effect.
    const MathVec2 centre = { c.x * (1 - a) + m_spring.position[0] * a, c.y * (1 - a) + m_spring.position[1] * a };
    const MathVec2 size = { overview.x * (1 - a) + m_viewSize.x * a, overview.y * (1 - a) + m_viewSize.y * a };
    m_viewRect = { centre.x - size.x / 2, centre.y - size.y / 2, centre.x + size.x / 2, centre.y + size.y / 2 };
    m_rectValid = true;
}

void CWorldMap::ApplyViewRect() {
    ComputeViewRect();
    m_mapView.SetVisibleRect(m_viewRect);
    m_mapView.SetViewRect(m_viewRect);
    // Map units per frame unit, capped at 1: markers keep full size in the detail stage and shrink
    // only where the view is magnified beyond it.
    m_mapView.SetMarkerScale(std::min(1.0f, (m_viewRect.x1 - m_viewRect.x0) / m_viewSize.x));
}

// Brings the tag children in line with the missions that should be visible. It first marks the
// wanted ids, then destroys tags that are not wanted and creates missing ones; tags already
// present are kept untouched. With inViewOnly, locations outside the widened view lose their tags
// too.
void CWorldMap::RebuildTags(bool inViewOnly) {
    if (m_viewSize.x <= 1 && m_viewSize.y <= 1)
        return;
    // The margins are in frame units and the test is in map units, hence the scale. At two map
    // units per frame unit, the 200 margin widens the rectangle by 400 on each side.
    const float sx = (m_viewRect.x1 - m_viewRect.x0) / m_viewSize.x, sy = (m_viewRect.y1 - m_viewRect.y0) / m_viewSize.y;
    const MathRect test = { m_viewRect.x0 - TAG_MARGIN_X * sx, m_viewRect.y0 - TAG_MARGIN_Y * sy, m_viewRect.x1 + TAG_MARGIN_X * sx, m_viewRect.y1 + TAG_MARGIN_Y * sy };
    std::vector<uint32_t> ports;
    MapGetPortList(m_world, &ports);
    const bool hasPorts = !ports.empty();
    // In this case the guild hall checks below leave at most one tag: the hall that
    // GuildCliGetHallMapId names.
    const bool restricted = m_world == 3 && !CharCliIsFlag11Set() && !hasPorts;
    const uint32_t hall = GuildCliGetHallMapId();
    unsigned count = 0;
    const uint32_t * missions = ConstMissionGetWorldMissions(m_world, &count);
    std::vector<bool> shown(MISSIONS, false);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned id = missions[i];
        const MissionClientData & row = ConstMissionGetClientData(id);
        // A row whose map point and both rectangles are all zero has no place on the map. A single
        // nonzero coordinate is enough to count as one.
        const bool data = row.mapX || row.mapY || row.gameRect.x0 || row.gameRect.y0 || row.gameRect.x1 || row.gameRect.y1 || row.outpostRect.x0 || row.outpostRect.y0 || row.outpostRect.x1 || row.outpostRect.y1;
        if (!data || ((row.missionFlags & MISSION_FLAG_SEA_ROUTE) && !hasPorts))
            continue;
        if (restricted && row.missionType != MISSION_KIND_GUILD_HALL)
            continue;
        // Guild hall missions are several possible maps, and just the guild's own one is shown.
        if (row.missionType == MISSION_KIND_GUILD_HALL && id != hall)
            continue;
        if (!(MapGetLocationFlags(id) & (MAP_LOCATION_ICON | MAP_LOCATION_NAME)))
            continue;
        if (inViewOnly) {
            const MathVec2 p = WorldMapLocationPoint(id);
            if (p.x < test.x0 || p.x > test.x1 || p.y < test.y0 || p.y > test.y1)
                continue;
        }
        shown[id] = true;
    }
    const uint32_t overview = TagsOverview() ? 1 : 0;
    // Tags take input only when the map is at rest in one of its stages, not during a drag or a
    // zoom.
    const bool enabled = m_state == WORLD_MAP_STATE_DETAIL || m_state == WORLD_MAP_STATE_OVERVIEW;
    for (unsigned id = 0; id < MISSIONS; ++id) {
        FrameId tag = FrameGetChild(m_frameId, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id);
        if (!shown[id]) {
            if (tag)
                FrameDestroy(tag);
            continue;
        }
        // A kept tag is neither restyled nor enabled here. Callers that change the stage follow up
        // with RefreshTagStyle for that.
        if (tag)
            continue;
        // The mission id itself travels in the creation pointer; it is not an address to be read.
        tag = FrameCreate(m_frameId, 256, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id, MapLocationTagProc, reinterpret_cast<void *>((uintptr_t)id), nullptr);
        if (!tag)
            continue;
        FrameSetLayer(tag, 0);
        uint32_t style = overview;
        FrameSendMessage(tag, MAP_TAG_MSG_STYLE, &style, nullptr);
        FrameEnable(tag, enabled ? 1 : 0);
    }
    PlaceTags();
}

// Centres each existing tag on its location at its measured size. It has to run again whenever
// m_viewRect changes, because tags hold frame positions.
void CWorldMap::PlaceTags() {
    for (unsigned id = 0; id < MISSIONS; ++id) {
        const FrameId tag = FrameGetChild(m_frameId, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id);
        if (!tag)
            continue;
        const MathVec2 p = MapToFrame(WorldMapLocationPoint(id));
        MathVec2 size = {};
        FrameMeasure(&size, tag, { m_viewSize.x, m_viewSize.y });
        FrameSetRect(tag, { p.x - size.x / 2, p.y - size.y / 2 }, size);
    }
}

// Gives tags that already exist the look and input state of the current stage and step, so m_state
// and m_animStep must be set first.
void CWorldMap::RefreshTagStyle() {
    uint32_t overview = TagsOverview() ? 1 : 0;
    const bool enabled = m_state == WORLD_MAP_STATE_DETAIL || m_state == WORLD_MAP_STATE_OVERVIEW;
    for (unsigned id = 0; id < MISSIONS; ++id)
        if (const FrameId tag = FrameGetChild(m_frameId, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id)) {
            FrameSendMessage(tag, MAP_TAG_MSG_STYLE, &overview, nullptr);
            FrameEnable(tag, enabled ? 1 : 0);
        }
}

void CWorldMap::FadeTags(float from, float to, float seconds) {
    for (unsigned id = 0; id < MISSIONS; ++id)
        if (const FrameId tag = FrameGetChild(m_frameId, WORLD_MAP_CHILD_TAG_FIRST + (int32_t)id))
            FrameFade(tag, from, to, seconds, 0);
}

// The player's position in map units. It returns the origin for an observer, and Setup takes
// coordinates near zero as unknown.
MathVec2 CWorldMap::PlayerPoint() {
    if (MissionCliIsObserver())
        return {};
    const unsigned mission = MissionCliGetMissionId();
    // A mission lying off the world has no usable rectangle on it, so its location point stands in
    // for the player.
    if (m_outsideWorld)
        return WorldMapLocationPoint(mission);
    const uint32_t * r = m_missionRect;
    const MapRectF loaded = MapLoadedRect();
    const unsigned agent = CharCliAgentGetControlled();
    if (agent && AvValidate(agent) && loaded.x1 > loaded.x0 && loaded.y1 > loaded.y0) {
        float w3[3] = {};
        AvGetPosition(agent, w3);
        const MathVec2 w = { w3[0], w3[1] };
        // Share of the loaded map the agent has crossed, with y flipped because world y grows
        // upward. For loaded x from -5000 to 5000 and an agent at 0, the share is 0.5; a mission
        // rectangle from 100 to 200 then gives map x 150.
        const float fx = (w.x - loaded.x0) / (loaded.x1 - loaded.x0), fy = (loaded.y1 - w.y) / (loaded.y1 - loaded.y0);
        m_lastPlayer = { (float)r[0] + fx * (float)(r[2] - r[0]), (float)r[1] + fy * (float)(r[3] - r[1]) };
    }
    return m_lastPlayer;
}

bool CWorldMap::HasMissionRect() const {
    const uint32_t * r = m_missionRect;
    return r[2] > r[0] && r[3] > r[1];
}

// Without a mission rectangle there is no position to point at: the arrow
// stays hidden.
void CWorldMap::ShowArrow() {
    if (const FrameId arrow = FrameGetChild(m_frameId, WORLD_MAP_CHILD_ARROW))
        FrameShow(arrow, HasMissionRect() ? 1 : 0);
}

void CWorldMap::UpdateArrow() {
    const MathVec2 p = PlayerPoint();
    // The map view gets the position even when the arrow frame is missing or hidden, so this comes
    // before the early return.
    m_mapView.SetPlayerPosition(p);
    const FrameId arrow = FrameGetChild(m_frameId, WORLD_MAP_CHILD_ARROW);
    if (!arrow || !HasMissionRect())
        return;
    const MathVec2 f = MapToFrame(p);
    // 16 is half of ARROW_SIZE: the position is the frame's corner, and this puts the picture's
    // middle on the player.
    FrameSetPos(arrow, { f.x - 16, f.y - 16 });
    // The arrow turns with the camera about the picture's middle.
    MathVec3 view = {};
    GmCamGetViewVector(&view, false);
    m_arrowDir = WorldMapArrowDirection({ view.x, view.y }, m_arrowDir);
    const float c = m_arrowDir.y, sn = m_arrowDir.x;
    // A rotation by cosine c and sine sn whose last column keeps the point (0.5, 0.5) fixed.
    // Looking along (0, 1) gives the identity; looking along (1, 0) takes (u, v) to (1 - v, u), a
    // quarter turn.
    const CtlImgTransform turn = { 0, { { c, -sn, 0, 0.5f - 0.5f * c + 0.5f * sn }, { sn, c, 0, 0.5f - 0.5f * sn - 0.5f * c }, { 0, 0, 1, 0 } } };
    const CtlImgTransforms transforms = { 1, &turn };
    FrameSendMessage(arrow, CTL_IMG_MSG_SET_TRANSFORMS, const_cast<CtlImgTransforms *>(&transforms), nullptr);
}

// Does nothing while the mission map is closed, so Tick and Layout call it unconditionally. In the
// detail stage it runs every tick, which keeps the window attached to its spot while the map
// scrolls.
void CWorldMap::PlaceMissionMap() {
    const FrameId child = FrameGetChild(m_frameId, WORLD_MAP_CHILD_MISSION_MAP);
    if (!child)
        return;
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    const MapRectF loaded = MapLoadedRect();
    // The window is as large as the loaded map measured in map units; without a valid loaded
    // rectangle it shrinks to nothing instead of going negative.
    const float w = std::max(0.0f, (loaded.x1 - loaded.x0) / MAP_UNIT), h = std::max(0.0f, (loaded.y1 - loaded.y0) / MAP_UNIT);
    const float px = (float)row.mapX, py = (float)row.mapY;
    // Beside the mission's spot, on the side away from the world's far
    // half (the half extents themselves, not the middle of the rectangle).
    const float x0 = px < (float)(m_worldRect[2] - m_worldRect[0]) / 2 ? px + MISSION_MAP_GAP : px - w - MISSION_MAP_GAP;
    // In a world 1000 high, a spot at 300 puts the window's top at 328, while a spot at 800 with a
    // window 100 high puts it at 800 - 100 - 28 = 672.
    const float y0 = py < (float)(m_worldRect[3] - m_worldRect[1]) / 2 ? py + MISSION_MAP_GAP : py - h - MISSION_MAP_GAP;
    MathVec2 anchor = MapToFrame({ px, py });
    FrameSendMessage(child, MAP_WINDOW_MSG_SET_ANCHOR, &anchor, nullptr);
    // With y flipped, the map rectangle's lower left corner becomes the frame rectangle's origin
    // and its upper right corner the far end, so both differences come out positive.
    const MathVec2 a = MapToFrame({ x0, y0 + h }), b = MapToFrame({ x0 + w, y0 });
    FrameSetRect(child, { a.x, a.y }, { b.x - a.x, b.y - a.y });
    FrameInvalidate(child);
}

// The child's existence is the open state, and the preference follows it so that the next map
// opens the same way. The arrow and the mission map replace each other: opening hides the arrow
// and closing brings it back.
void CWorldMap::ToggleMissionMap() {
    const FrameId arrow = FrameGetChild(m_frameId, WORLD_MAP_CHILD_ARROW);
    if (const FrameId map = FrameGetChild(m_frameId, WORLD_MAP_CHILD_MISSION_MAP)) {
        FrameDestroy(map);
        ShowArrow();
        PrefSetFlag(PREF_FLAG_MISSION_MAP, 0);
        return;
    }
    if (arrow)
        FrameShow(arrow, 0);
    const FrameId map = FrameCreate(m_frameId, 0x1300, WORLD_MAP_CHILD_MISSION_MAP, MapWindow, nullptr, nullptr);
    if (!map)
        return;
    FrameAddClass(map, UiCtlDlgProc, MISSION_MAP_DIALOG_PARAM);
    FrameSetLayer(map, 1);
    PlaceMissionMap();
    PrefSetFlag(PREF_FLAG_MISSION_MAP, 1);
    uint32_t r[4];
    MissionMapGetRect(MissionCliGetMissionId(), r);
    const MathVec2 mid = { (float)(r[0] + r[2]) / 2, (float)(r[1] + r[3]) / 2 };
    // If the mission's middle is out of view, the map glides towards it. SetTarget still limits
    // the move to the world, so the point itself may stay beyond the edge.
    if (mid.x < m_viewRect.x0 || mid.x > m_viewRect.x1 || mid.y < m_viewRect.y0 || mid.y > m_viewRect.y1)
        SetTarget(mid, false);
}

void CWorldMap::Hotkey(const FrameMsgKey & key) {
    if (key.code == KEY_MOVE_TO && (key.modifiers & MODIFIER_CTRL) && (key.modifiers & MODIFIER_SHIFT) && MissionCliIsGameMaster() && !MissionCliIsObserver()) {
        // The pointer's position is infinite until it has first moved over the map, and no map
        // point can be made from that.
        if (!std::isfinite(m_lastMouse.x) || !std::isfinite(m_lastMouse.y))
            return;
        const MathVec2 m = FrameToMap(m_lastMouse);
        uint32_t mr[4];
        MissionMapGetRect(MissionCliGetMissionId(), mr);
        const MapRectF r = MapLoadedRect();
        // From map point back to world point: the offset from the mission rectangle's top left
        // corner is scaled by MAP_UNIT, x counted up from the loaded map's left edge and y down
        // from its top edge.
        CharCliSendMoveToPoint({ (m.x - (float)mr[0]) * MAP_UNIT + r.x0, r.y1 - (m.y - (float)mr[1]) * MAP_UNIT, 0, 0 });
    } else if (key.code == KEY_MISSION_MAP && m_state == WORLD_MAP_STATE_DETAIL)
        ToggleMissionMap();
}

// Chooses the opening stage, hands the map view its first data and creates the child frames. It
// runs before the size is known; Layout later fits everything to the real one.
void CWorldMap::Setup() {
    FrameSetHiddenWhileSuspended(m_frameId, 0);
    const bool observer = MissionCliIsObserver();
    const unsigned mission = MissionCliGetMissionId();
    bool footprints = false, offerMissionMap = false;
    const wchar_t * title = TextEncode(TEXT_TITLE_OBSERVER);
    if (!observer) {
        const MissionClientData & row = ConstMissionGetClientData(mission);
        MissionMapGetRect(mission, m_missionRect);
        footprints = MissionCliGetMap() != MISSION_MAP_OUTPOST && !(row.missionFlags & MISSION_FLAG_RULE_MAP);
        title = row.nameTextId ? TextEncodeFormat(TEXT_TITLE, TEXT_PARAM_CODED_FIRST, TextEncode(row.nameTextId), 0) : TextEncode(TEXT_TITLE);
        // True when the mission's rectangle begins below the world's bottom edge. PlayerPoint
        // reads both this flag and m_missionRect, so they have to be filled before it is called
        // below.
        m_outsideWorld = m_missionRect[1] > m_worldRect[3];
        offerMissionMap = m_outsideWorld && (row.mapX || row.mapY);
    }
    m_bigWorld = m_worldRect[2] - m_worldRect[0] > WORLD_MAP_BIG || m_worldRect[3] - m_worldRect[1] > WORLD_MAP_BIG;
    const MathVec2 p = PlayerPoint();
    // Either coordinate being practically zero counts as unknown.
    const bool known = std::fabs(p.x) >= 0.0001f && std::fabs(p.y) >= 0.0001f;
    // Only a big world has the overview stage. Without a player to centre on it opens there; a
    // smaller world always opens in detail, centred on its own middle if need be.
    if (m_bigWorld && !known) {
        m_state = WORLD_MAP_STATE_OVERVIEW;
        m_amount = 0;
        SetCursor(CURSOR_OVERVIEW, 11);
    } else {
        m_state = WORLD_MAP_STATE_DETAIL;
        m_amount = 1;
        const MathVec2 c = known ? p : MathVec2{ ((float)m_worldRect[0] + (float)m_worldRect[2]) / 2, ((float)m_worldRect[1] + (float)m_worldRect[3]) / 2 };
        // Clamped against the 1 by 1 starting size here; Layout clamps the same target again once
        // it knows the real size.
        SetTarget(c, true);
        if (m_bigWorld)
            SetCursor(CURSOR_DETAIL, 11);
    }
    ComputeViewRect();
    m_mapView.SetDetailAmount(m_amount);
    m_mapView.SetTransparency(std::clamp(FrameGetOpacity(m_frameId), 0.0f, 1.0f));
    m_mapView.SetMarkerScale(std::min(1.0f, (m_viewRect.x1 - m_viewRect.x0) / m_viewSize.x));
    m_mapView.SetMapRect(m_missionRect);
    m_mapView.SetContentRect({ (float)m_worldRect[0], (float)m_worldRect[1], (float)m_worldRect[2], (float)m_worldRect[3] });
    m_mapView.SetShowFootprints(footprints);
    uint32_t questId = 0;
    float questPos[2];
    if (CharCliQuestGetActive(&questId, questPos))
        QuestMarkers(questId, MapGetActiveQuestMission(), { questPos[0], questPos[1] });

    if (const FrameId arrow = FrameCreate(m_frameId, 0, WORLD_MAP_CHILD_ARROW, CtlImgProc, nullptr, nullptr)) {
        FrameSetLayer(arrow, 1);
        FrameSetSize(arrow, { ARROW_SIZE, ARROW_SIZE });
        // The local texture handle is closed once the material has been created from it, and the
        // material's once the image control has it. Both closes also run when creation failed and
        // the handle is null.
        HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ARROW_ART).chars, 0x10);
        HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &ARROW_TEX_OP, &ARROW_TEX_FLAGS, nullptr, nullptr, ARROW_MATERIAL_FLAGS, 0) : nullptr;
        HandleCloseSafe(texture);
        if (material)
            CtlImgSetImage(arrow, material, { ARROW_SIZE, ARROW_SIZE }, { 1, 1 }, { 0, 0 });
        HandleCloseSafe(material);
        ShowArrow();
    }
    if (const FrameId text = FrameCreate(m_frameId, 0x4100, WORLD_MAP_CHILD_TITLE, CtlTextProc, nullptr, nullptr)) {
        FrameAddClass(text, UiCtlTipProc, 0);
        FrameSetLayer(text, 2);
        FrameSetTextStyle(text, 8);
        TArray<wchar_t> buffer{ 64 };
        TextAppendCoded(&buffer, title);
        TextAppend(&buffer, TEXT_TITLE_TAIL_1);
        CtlTextSetCodedText(text, TextAppend(&buffer, TEXT_TITLE_TAIL_2));
    }
    if (const FrameId close = FrameCreate(m_frameId, 0x22100, WORLD_MAP_CHILD_CLOSE, UiCtlBtnProc, nullptr, nullptr))
        CtlBtnSetCodedText(close, TextEncode(TEXT_CLOSE));
    if (MissionCliGetMissionType() == MISSION_TYPE_ALTERNATE)
        if (const FrameId alt = FrameCreate(m_frameId, 0x20100, WORLD_MAP_CHILD_ALTERNATE, UiCtlBtnProc, nullptr, nullptr))
            CtlBtnSetCodedText(alt, TextEncode(TEXT_ALTERNATE));
    if (MissionCliIsGameMaster())
        FrameAddHotkey(m_frameId, KEY_MOVE_TO, 0x29);
    UpdateArrow();
    // This follows the arrow's creation, because reopening the mission map from the preference has
    // to find the arrow in order to hide it.
    if (offerMissionMap) {
        FrameAddHotkey(m_frameId, KEY_MISSION_MAP, 4);
        if (const FrameId button = FrameCreate(m_frameId, 0x20100, WORLD_MAP_CHILD_MISSION_MAP_BUTTON, UiCtlBtnProc, nullptr, nullptr))
            CtlBtnSetCodedText(button, TextEncode(TEXT_MISSION_MAP));
        if (PrefGetFlag(PREF_FLAG_MISSION_MAP))
            ToggleMissionMap();
    }
    // Done last, so that the stage, the map view and the children are in place when broadcasts
    // begin to arrive.
    for (uint32_t msgId : s_subscriptions)
        FrameSubscribe(m_frameId, msgId);
    FrameSubscribe(m_frameId, FRAME_MSG_RENDER);
}

// Starts the way from detail to overview. The state and step are set before the tags are touched,
// because RebuildTags and RefreshTagStyle derive look and input from them.
void CWorldMap::StartZoomOut() {
    m_state = WORLD_MAP_STATE_ZOOM_OUT;
    for (int32_t id : { WORLD_MAP_CHILD_MISSION_MAP, WORLD_MAP_CHILD_MISSION_MAP_BUTTON })
        if (const FrameId child = FrameGetChild(m_frameId, id))
            FrameShow(child, 0);
    m_animTime = 0;
    m_animStep = 0;
    // The widening view uncovers the whole world, so tags are created for locations outside the
    // present view as well.
    RebuildTags(false);
    RefreshTagStyle();
    FadeTags(1, 0, TAG_FADE);
    if (const FrameId arrow = FrameGetChild(m_frameId, WORLD_MAP_CHILD_ARROW))
        FrameFade(arrow, 1, 0, TAG_FADE, 0);
    if (const FrameId panel = FrameGetChild(m_frameId, WORLD_MAP_CHILD_PANEL)) {
        FrameFade(panel, 1, 0, TAG_FADE, 0);
        FrameEnable(panel, 0);
    }
}

// Advances a running zoom by one tick: progress, blend amount, due steps, then the view and
// everything placed by it.
void CWorldMap::ZoomStep(float dt) {
    // A long frame would carry the progress past the end: it stops there.
    m_animTime = std::min(1.0f, m_animTime + dt / WORLD_MAP_ZOOM_SECONDS);
    const uint32_t before = m_animStep, stateBefore = m_state;
    if (m_state == WORLD_MAP_STATE_ZOOM_IN) {
        m_amount = WorldMapZoomAmount(m_animTime);
        // Each step tests the one before it, so a long frame still passes them in order. Going
        // from 0.3 to 0.9 in one tick switches the look here and then starts the fade in below, in
        // the same call.
        if (m_animTime >= 0.4f && m_animStep == 2)
            m_animStep = 1;
        if (m_animTime >= 0.8f && m_animStep == 1) {
            FadeTags(0, 1, TAG_FADE);
            if (const FrameId arrow = FrameGetChild(m_frameId, WORLD_MAP_CHILD_ARROW))
                FrameFade(arrow, 0, 1, TAG_FADE, 0);
            m_animStep = 0;
        }
        if (m_animTime >= 1) {
            m_state = WORLD_MAP_STATE_DETAIL;
            // Pinned to exactly 1, so that the resting view has the detail scale whatever the
            // curve returned at its end.
            m_amount = 1;
            for (int32_t id : { WORLD_MAP_CHILD_MISSION_MAP, WORLD_MAP_CHILD_MISSION_MAP_BUTTON })
                if (const FrameId child = FrameGetChild(m_frameId, id))
                    FrameShow(child, 1);
            SetCursor(CURSOR_DETAIL, 11);
        }
    } else {
        // The same curve run backwards, so zooming out retraces the path of zooming in.
        m_amount = WorldMapZoomAmount(1 - m_animTime);
        if (m_animTime >= 0.2f && m_animStep == 0)
            m_animStep = 1;
        if (m_animTime >= 0.6f && m_animStep == 1) {
            FadeTags(0, 1, TAG_FADE_LONG);
            m_animStep = 2;
        }
        if (m_animTime >= 1) {
            m_state = WORLD_MAP_STATE_OVERVIEW;
            m_amount = 0;
            SetCursor(CURSOR_OVERVIEW, 11);
        }
    }
    m_mapView.SetDetailAmount(m_amount);
    ApplyViewRect();
    // On arrival in detail the tags outside the view are dropped. This needs the final rectangle,
    // so it comes after ApplyViewRect.
    if (m_state == WORLD_MAP_STATE_DETAIL && stateBefore != m_state)
        RebuildTags(true);
    // Tags kept by the rebuild still have their old look and are disabled; this updates them when
    // a step or the stage has changed.
    if (before != m_animStep || stateBefore != m_state)
        RefreshTagStyle();
    PlaceTags();
    UpdateArrow();
}

void CWorldMap::Tick(float dt) {
    if (m_state == STATE_SETUP)
        return;
    // Compared before the spring moves, so that the tick in which it reaches its target is still
    // applied to the view.
    if (m_spring.position[0] != m_spring.target[0] || m_spring.position[1] != m_spring.target[1])
        m_rectValid = false;
    MathSpringUpdate2(&m_spring, dt);
    if (!m_rectValid) {
        ApplyViewRect();
        // While dragging or in detail only the tags near the view exist; in the overview and
        // during zooms the whole world has them.
        RebuildTags(m_state <= WORLD_MAP_STATE_DETAIL);
    }
    if (m_state == WORLD_MAP_STATE_DETAIL) {
        // Needed even when the map is still, since the player may walk and the camera may turn.
        UpdateArrow();
        PlaceMissionMap();
    } else if (m_state == WORLD_MAP_STATE_ZOOM_IN || m_state == WORLD_MAP_STATE_ZOOM_OUT)
        ZoomStep(dt);
    m_mapView.Update(dt);
    // Follows the frame's opacity each tick, so the drawn map fades together with its frame.
    m_mapView.SetTransparency(std::clamp(FrameGetOpacity(m_frameId), 0.0f, 1.0f));
}

// In detail, a left press arms the zoom out and a right press starts a drag at once. In the
// overview, a left press zooms in on the pressed point.
void CWorldMap::MouseDown(const FrameMsgMouse & mouse) {
    const MathVec2 p = ToFrame({ mouse.x, mouse.y });
    if (m_state == WORLD_MAP_STATE_DETAIL) {
        if (mouse.button == MOUSE_BUTTON_LEFT) {
            if (m_bigWorld)
                FrameSetTimer(m_frameId, TIMER_ZOOM_OUT, CLICK_SECONDS);
            m_pressPoint = p;
        } else if (mouse.button == MOUSE_BUTTON_RIGHT) {
            if (const FrameId panel = FrameGetChild(m_frameId, WORLD_MAP_CHILD_PANEL))
                FrameDestroy(panel);
            m_state = WORLD_MAP_STATE_DRAGGING;
            SetCursor(CURSOR_DRAG, 6);
        }
    } else if (m_state == WORLD_MAP_STATE_OVERVIEW && mouse.button == MOUSE_BUTTON_LEFT) {
        m_animTime = 0;
        m_state = WORLD_MAP_STATE_ZOOM_IN;
        m_animStep = 2;
        // The spring may jump here without a visible jump: m_amount is still 0, so the view starts
        // at the world's middle and moves to the new centre as the amount grows.
        SetTarget(FrameToMap(p), true);
        const MathVec2 c = Target();
        // The area where the zoom will land, at one map unit per frame unit, taken from the
        // clamped target and not from the pressed point.
        m_mapView.SetVisibleRect({ c.x - m_viewSize.x / 2, c.y - m_viewSize.y / 2, c.x + m_viewSize.x / 2, c.y + m_viewSize.y / 2 });
        FadeTags(1, 0, TAG_FADE_LONG);
        RefreshTagStyle();
    }
}

void CWorldMap::MouseMove(const FrameMsgMouse & mouse) {
    const MathVec2 p = ToFrame({ mouse.x, mouse.y });
    // The first move has no earlier point to compare with. Using the present one makes the first
    // drag distance zero instead of infinite.
    if (std::isinf(m_lastMouse.x) && std::isinf(m_lastMouse.y))
        m_lastMouse = m_pressPoint = p;
    if (m_state == WORLD_MAP_STATE_DETAIL && (mouse.buttonState & BUTTONS_LEFT) && std::isfinite(m_pressPoint.x)) {
        const float dx = p.x - m_pressPoint.x, dy = p.y - m_pressPoint.y;
        if (dx * dx + dy * dy >= DRAG_START2) {
            // The press has become a drag, so it must no longer zoom the map out when its time is
            // up.
            FrameKillTimer(m_frameId, TIMER_ZOOM_OUT);
            if (const FrameId panel = FrameGetChild(m_frameId, WORLD_MAP_CHILD_PANEL))
                FrameDestroy(panel);
            m_state = WORLD_MAP_STATE_DRAGGING;
            SetCursor(CURSOR_DRAG, 6);
        }
    }
    if (m_state == WORLD_MAP_STATE_DRAGGING) {
        // Both points are converted with the same view rectangle, so their difference is the
        // pointer's movement alone. Moving 10 units right in detail shifts the centre 10 map units
        // left, and the map follows the pointer.
        const MathVec2 now = FrameToMap(p), before = FrameToMap(m_lastMouse), c = Centre();
        SetTarget({ c.x - (now.x - before.x), c.y - (now.y - before.y) }, true);
        ApplyViewRect();
        RebuildTags(true);
        UpdateArrow();
    }
    // Stored after the drag has used the previous value; earlier, every drag distance would be
    // zero.
    m_lastMouse = p;
}

void CWorldMap::MouseUp(const FrameMsgMouse & mouse) {
    // Releases matter only while dragging or in detail, and a drag goes on until both buttons are
    // up.
    if (m_state > 1 || (mouse.buttonState & (BUTTONS_LEFT | BUTTONS_RIGHT)))
        return;
    // Set before the tags are rebuilt so that new ones are created enabled; RefreshTagStyle then
    // enables those made during the drag.
    m_state = WORLD_MAP_STATE_DETAIL;
    RebuildTags(true);
    RefreshTagStyle();
    if (m_bigWorld)
        SetCursor(CURSOR_DETAIL, 11);
    else
        FrameClearCursor(m_frameId);
}

// Fits the map to its frame: first the view and the tags, then the buttons, the title and the
// windows placed from the view.
void CWorldMap::Layout(float width, float height) {
    if (!(width > 0) || !(height > 0))
        return;
    if (width != m_viewSize.x || height != m_viewSize.y) {
        m_viewSize = { width, height };
        m_rectValid = false;
        // The limits depend on the view's size, so the old target is clamped again, without a
        // glide.
        SetTarget(Target(), true);
    }
    ComputeViewRect();
    m_mapView.SetViewRect(m_viewRect);
    m_mapView.SetMarkerScale(std::min(1.0f, (m_viewRect.x1 - m_viewRect.x0) / m_viewSize.x));
    if (m_state <= WORLD_MAP_STATE_DETAIL)
        m_mapView.SetVisibleRect(m_viewRect);
    RebuildTags(m_state <= WORLD_MAP_STATE_DETAIL);
    MathRect margins = { 0, 0, width - 4, height };
    // Collects the height of the tallest button and the left edge of the leftmost one, which
    // decide where the title can go. Without buttons the edge stays at the right margin.
    float buttonsHeight = 0, buttonsLeft = width - 4;
    for (int32_t id : { WORLD_MAP_CHILD_CLOSE, WORLD_MAP_CHILD_ALTERNATE }) {
        const FrameId button = FrameGetChild(m_frameId, id);
        if (!button)
            continue;
        FrameMarginsParams params = {};
        params.inputMask = 4;
        params.width = BUTTON_MIN_WIDTH;
        FrameMarginsPlace(button, 0x89, &margins, &params);
        buttonsHeight = std::max(buttonsHeight, params.outHeight);
        buttonsLeft = std::min(buttonsLeft, params.x);
    }
    if (const FrameId title = FrameGetChild(m_frameId, WORLD_MAP_CHILD_TITLE)) {
        MathVec2 size = {};
        FrameMeasure(&size, title, { width, height });
        const float x = (width - size.x) / 2;
        // The title is centred at y = 0 and raised by the button height if it would run into the
        // buttons. At width 800 a title 300 wide ends at 550: a button edge at 540 raises it, one
        // at 560 does not.
        FrameSetRect(title, { x, x + size.x > buttonsLeft ? buttonsHeight : 0 }, size);
    }
    if (const FrameId button = FrameGetChild(m_frameId, WORLD_MAP_CHILD_MISSION_MAP_BUTTON)) {
        MathVec2 size = {};
        FrameMeasure(&size, button, { width, height });
        FrameSetRect(button, { 4, 4 }, { std::max(size.x, BUTTON_MIN_WIDTH), size.y });
    }
    PlaceMissionMap();
    UpdateArrow();
    PlacePanel();
}

// The info panel beside its location, at its measured size. Its texts
// arrive after it opens and it grows with them: it is placed again each
// time it lays itself out and each time the map does, so that it stays
// whole inside the map.
void CWorldMap::PlacePanel() {
    const FrameId panel = FrameGetChild(m_frameId, WORLD_MAP_CHILD_PANEL);
    if (!panel)
        return;
    MathVec2 size = {};
    FrameMeasure(&size, panel, m_viewSize);
    const MathVec2 at = WorldMapPanelPos(m_panelPoint, size, m_viewSize);
    // The corner rule works with y down from the top, the frame with y up from the bottom. In a
    // view 600 high, a panel 200 high placed 100 from the top gets y = 600 - 100 - 200 = 300.
    const MathVec2 pos = { at.x, m_viewSize.y - at.y - size.y };
    MathVec2 oldPos = {}, oldSize = {}, parent = {};
    uint32_t align = 0;
    FrameGetRects(panel, &oldPos, &oldSize, &parent, &align);
    // The panel reports each time it has laid itself out, and that report leads back here. Setting
    // the rectangle only when it differs lets the exchange come to rest.
    if (oldPos.x != pos.x || oldPos.y != pos.y || oldSize.x != size.x || oldSize.y != size.y)
        FrameSetRect(panel, pos, size);
}

// Broadcasts the travel request and starts the timer that closes the map. Ids outside the mission
// range and sea routes are dropped, and then the map stays open.
void CWorldMap::Travel(unsigned mission, int32_t territory, uint32_t language, int32_t district) {
    const MissionClientData & row = ConstMissionGetClientData(mission);
    if (mission >= MISSIONS || (row.missionFlags & MISSION_FLAG_SEA_ROUTE))
        return;
    if (row.missionType == MISSION_KIND_GUILD_HALL) {
        GuildContext * guild = GuildCliContext();
        // The guild's alliance list goes along as payload, or null when there is no guild context.
        FrameBroadcast(UI_MSG_TRAVEL_GUILD_HALL, guild ? &guild->allianceList : nullptr, nullptr);
    } else {
        UiMsgDistrictTravel travel = { mission, territory, language, district };
        FrameBroadcast(UI_MSG_DISTRICT_TRAVEL, &travel, nullptr);
    }
    m_travelling = true;
    FrameSetTimer(m_frameId, TIMER_CLOSE, WORLD_MAP_CLOSE_SECONDS);
}

// Acts on what the children report. A tag opens the info panel on notify 6 and travels at once on
// notify 7; locations without the travel flag ignore both.
void CWorldMap::Child(const FrameNotify & notify) {
    if (IsTag(notify.childId)) {
        const unsigned mission = (unsigned)(notify.childId - WORLD_MAP_CHILD_TAG_FIRST);
        if (!(MapGetLocationFlags(mission) & MAP_LOCATION_TRAVEL))
            return;
        if (notify.notifyId == 6) {
            // There is one panel at a time, so an older one makes room under the same child id.
            if (const FrameId old = FrameGetChild(m_frameId, WORLD_MAP_CHILD_PANEL))
                FrameDestroy(old);
            const MathVec2 f = MapToFrame(WorldMapLocationPoint(mission));
            MapInfoPanelCreate create = { mission, f.x, f.y };
            const FrameId panel = FrameCreate(m_frameId, 0, WORLD_MAP_CHILD_PANEL, GmMapInfoProc, &create, nullptr);
            if (!panel)
                return;
            FrameSetLayer(panel, 3);
            // The tag's point with y down, as the panel's corner rule reads it.
            m_panelPoint = { f.x, m_viewSize.y - f.y };
            PlacePanel();
        } else if (notify.notifyId == 7) {
            int32_t territory = 0;
            uint32_t language = 0;
            // Travelling straight from a tag uses the player's preferred territory and language
            // with district 0; through the panel, its own choice is used.
            UiGetPreferredDistrict(mission, &territory, &language);
            Travel(MapTravelMission(mission), territory, language, 0);
        }
        return;
    }
    switch (notify.childId) {
        case WORLD_MAP_CHILD_CLOSE:
            if (notify.notifyId == 6)
                FrameNotifyParent(m_frameId, 6, 0, nullptr);
            break;
        case WORLD_MAP_CHILD_MISSION_MAP_BUTTON:
            if (notify.notifyId == 6)
                ToggleMissionMap();
            break;
        case WORLD_MAP_CHILD_MISSION_MAP:
            if (notify.notifyId == 1) {
                // The window closed itself, so just the other half of ToggleMissionMap's closing
                // branch is left to do.
                ShowArrow();
                PrefSetFlag(PREF_FLAG_MISSION_MAP, 0);
            }
            break;
        case WORLD_MAP_CHILD_ALTERNATE:
            if (notify.notifyId == 6)
                FrameBroadcast(UI_MSG_TRAVEL_ALTERNATE, nullptr, nullptr);
            break;
        case WORLD_MAP_CHILD_PANEL:
            if (notify.notifyId == MAP_PANEL_NOTIFY_LAID_OUT) {
                PlacePanel();
            } else if (notify.notifyId == 6) {
                MapTravelDestination d = {};
                // Preset to one past the last mission id; the panel writes its selection over it.
                d.missionId = MISSIONS;
                FrameSendMessage(notify.frameId, MAP_PANEL_MSG_DESTINATION, &d, nullptr);
                Travel(MapTravelMission(d.missionId), d.territory, d.language, d.district);
                // Travel has sent a broadcast, and a receiver may have destroyed the panel
                // meanwhile, so the frame is checked before it is destroyed.
                if (FrameIsValid(notify.frameId))
                    FrameDestroy(notify.frameId);
            }
            break;
        default:
            break;
    }
}

void CWorldMap::Timer(uint32_t code) {
    // Killed first, so that each timer acts once for each time it is set.
    FrameKillTimer(m_frameId, code);
    if (code == TIMER_CLOSE) {
        if (const FrameId close = FrameGetChild(m_frameId, WORLD_MAP_CHILD_CLOSE)) {
            uint32_t on = 1;
            FrameSendMessage(close, FRAME_MSG_EX, &on, nullptr);
        }
        FrameNotifyParent(m_frameId, 6, 0, nullptr);
    } else if (code == TIMER_ZOOM_OUT && m_state == WORLD_MAP_STATE_DETAIL && m_bigWorld)
        StartZoomOut();
}

// Places the markers of the quest to be shown. Infinity stands for a point that does not exist.
void CWorldMap::QuestMarkers(uint32_t questId, unsigned mission, const MathVec2 & world) {
    const MapRectF loaded = MapLoadedRect();
    const uint32_t * r = m_missionRect;
    const auto toMap = [&] (const MathVec2 & w) -> MathVec2 {
        // An infinite quest position stays infinite, and without a loaded map there is no scale to
        // convert with. Otherwise this is the same conversion as in PlayerPoint.
        if (std::isinf(w.x) || !(loaded.x1 > loaded.x0) || !(loaded.y1 > loaded.y0))
            return { INFINITY, INFINITY };
        return { (float)r[0] + (w.x - loaded.x0) / (loaded.x1 - loaded.x0) * (float)(r[2] - r[0]), (float)r[1] + (loaded.y1 - w.y) / (loaded.y1 - loaded.y0) * (float)(r[3] - r[1]) };
    };
    // A quest in this mission, or with no valid mission, fills the last point alone. For another
    // mission the position on the current map comes first and the marker point of the target
    // mission second.
    if (mission >= MISSIONS || mission == MissionCliGetMissionId())
        m_mapView.SetQuestMarkers((int32_t)questId, { INFINITY, INFINITY }, toMap(world));
    else
        m_mapView.SetQuestMarkers((int32_t)questId, toMap(world), MapGetMissionMarkerPoint(m_missionRect, mission));
    RebuildTags(false);
}

void CWorldMap::UiMessage(uint32_t msgId, const void * payload) {
    switch (msgId) {
        case UI_MSG_MAP_EXPLORED_CHANGED: {
            const MathVec2 p = PlayerPoint();
            // Only the square around the player is refreshed, about 104 map units on a side, not
            // the whole map.
            m_mapView.UpdateExploredArea({ p.x - EXPLORED_HALF, p.y - EXPLORED_HALF, p.x + EXPLORED_HALF, p.y + EXPLORED_HALF });
            break;
        }
        case UI_MSG_GUILD_INFO:
        case UI_MSG_GUILD_CHANGED:
        case UI_MSG_GUILD_HALL_CHANGED:
            // A change in the guild can change which hall is shown, and the hall decides which
            // tags exist.
            RebuildTags(false);
            break;
        case UI_MSG_GUILD_TERRITORIES_CHANGED:
            m_mapView.RebuildFrontiers();
            break;
        case UI_MSG_QUEST_ADDED:
        case UI_MSG_QUEST_ACTIVE_SET:
        case UI_MSG_QUEST_UPDATED: {
            if (!payload)
                break;
            const auto * quest = static_cast<const UiMsgQuest *>(payload);
            uint32_t active = 0;
            float pos[2];
            // The quest is shown if it is the active one or if none is active; news about other
            // quests leaves the markers alone.
            if (!CharCliQuestGetActive(&active, pos) || active == quest->questId)
                QuestMarkers(quest->questId, MapGetActiveQuestMission(), { quest->x, quest->y });
            break;
        }
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            m_mapView.ClearQuestMarkers();
            break;
        case UI_MSG_QUEST_REMOVED:
            // The payload is the bare quest id. Removing a quest other than the one on display
            // must not clear the markers.
            if (payload && m_mapView.m_questId == (int32_t) * static_cast<const uint32_t *>(payload))
                m_mapView.ClearQuestMarkers();
            break;
        default:
            break;
    }
}

} // namespace

// Copies a snapshot of the map's state. It returns false and leaves the output untouched when the
// frame has no map.
bool WorldMapGetState (FrameId frameId, WorldMapState * out) {
    const CWorldMap * m = Find(frameId);
    if (!m)
        return false;
    *out = { m->m_world, m->m_state, m->m_amount, m->m_animTime, m->m_animStep, m->m_viewRect, m->Centre(), m->Target(), { m->m_worldRect[0], m->m_worldRect[1], m->m_worldRect[2], m->m_worldRect[3] }, m->m_bigWorld };
    return true;
}

// Frame procedure of the world map. Class query, create and destroy are handled first because they
// must work without a map object; other messages for a frame without one go to the default
// procedure.
int32_t WorldMapProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CWorldMap * map = Find(hdr.frameId);
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (auto * query = static_cast<FrameClassQuery *>(msg); query && query->style)
                *query->style |= FRAME_STYLE_VIEW;
            return 0;
        case FRAME_MSG_CREATE: {
            if (map)
                return 0;
            // The message points to a pointer-sized slot whose value is the world id itself.
            // Without a message the world is 0.
            const uint32_t world = msg ? (uint32_t) reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : 0;
            map = new CWorldMap(hdr.frameId, world);
            // Registered before Setup runs, so that messages raised while it creates children
            // already find their map.
            s_maps.push_back(map);
            map->Setup();
            return 0;
        }
        case FRAME_MSG_DESTROY:
            // Taken out of the list before being deleted, so Find cannot return a dead map. If
            // there is no map, both lines have no effect.
            s_maps.erase(std::remove(s_maps.begin(), s_maps.end(), map), s_maps.end());
            delete map;
            return 0;
        default:
            break;
    }
    if (!map)
        return FrameDefProc(hdr, msg, result);
    // Cases that return 0 end the message here, while those that break also pass it on to the
    // default procedure.
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (msg)
                map->MouseDown(*static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_MOVE:
            if (msg)
                map->MouseMove(*static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_UP:
            if (msg)
                map->MouseUp(*static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            // Children may still report while the frame is being destroyed; acting on that could
            // create or place frames in a dying parent.
            if (msg && !FrameIsDestroying(hdr.frameId))
                map->Child(*static_cast<const FrameNotify *>(msg));
            break;
        case FRAME_MSG_RENDER:
            map->m_mapView.Render();
            map->m_mapView.RenderMarker();
            return 0;
        case FRAME_MSG_LAYOUT:
            if (msg) {
                const auto * layout = static_cast<const FrameMsgLayout *>(msg);
                map->Layout(layout->width, layout->height);
            }
            break;
        case FRAME_MSG_MEASURE:
            // The map asks for all the space it is offered.
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                *measure->size = { measure->width, measure->height };
            return 0;
        case FRAME_MSG_KEY_DOWN:
            if (msg)
                map->Hotkey(*static_cast<const FrameMsgKey *>(msg));
            break;
        case FRAME_MSG_TIMER:
            if (msg)
                map->Timer(static_cast<const FrameMsgTimer *>(msg)->code);
            return 0;
        case FRAME_MSG_TICK:
            if (msg)
                map->Tick(static_cast<const FrameMsgTick *>(msg)->smoothed);
            break;
        case WORLD_MAP_MSG_OPEN:
            // A nonzero value turns on the mouse flags and zero turns them off; the mask limits
            // the change to those bits.
            if (msg)
                FrameSetMouseFlags(hdr.frameId, *static_cast<const uint32_t *>(msg) ? MOUSE_FLAGS_OPEN : 0, MOUSE_FLAGS_OPEN);
            return 0;
        default:
            if (hdr.msgId >= FRAME_MSG_INTERFACE) {
                map->UiMessage(hdr.msgId, msg);
                return 0;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Scales the camera's horizontal direction to length 1: (3, 4) becomes (0.6, 0.8). Looking
// straight up or down leaves almost no horizontal part, so the arrow keeps its last direction.
MathVec2 WorldMapArrowDirection (const MathVec2 & view, const MathVec2 & last) {
    const float length = std::hypot(view.x, view.y);
    // The negated comparison also catches NaN, and the second test catches infinity; dividing by
    // any of these would spoil the arrow's rotation.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return last;
    return { view.x / length, view.y / length };
}
