// The common floater: its anchor over the agent, its rectangle in the game
// view and the messages every kind shares.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/err.h"
#include "engine/gr/grtrans.h"
#include "zq/agentview/av.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include <algorithm>

namespace {

constexpr uint32_t BACKGROUND_COLOR = 0x40000000;
constexpr uint32_t BACKGROUND_COLOR_DARK = 0x80000000;
// Subtracted from world z together with the height, so it lifts head and body anchors further up;
// the foot anchor does not use it.
constexpr float ANCHOR_CLEARANCE = 12;

// Set by AgentTextInit and cleared by AgentTextDestroy, so a second destroy in a row returns at
// once.
bool s_initialized;
// The floater whose agent the pointer made the hover agent.
FrameId s_hoverFrame;

} // namespace

CAgentText::CAgentText(FrameId frameId, unsigned agent)
    : m_agent(agent), m_frameId(frameId) {}

CAgentText::~CAgentText() {
    // A floater that goes under the pointer hands the hover back.
    if (m_frameId && s_hoverFrame == m_frameId) {
        // Compared by frame id, so a floater that does not hold the hover leaves it alone when it
        // goes.
        s_hoverFrame = 0;
        GmViewForceHover(0);
    }
}

// Divides by w, which arrives in projected.z, and maps -1..1 on both axes to 0..parentSize. For
// example, {1, -2, 4} in an 800 by 600 view gives x 0.25 and y -0.5, so the anchor is (500, 150).
// On false the anchor is left unwritten.
bool AgentTextMapAnchor (const MathVec3 & projected, const MathVec2 & parentSize, MathVec2 * anchor) {
    const float w = projected.z;
    // Written as a negated test so that a w that is not a number is refused too. A w of zero
    // passes, but the division then gives an infinity or a NaN, which the range test below
    // refuses.
    if (!(w >= 0))
        return false;
    const float x = projected.x / w, y = projected.y / w;
    if (!(x >= -1 && x <= 1 && y >= -1 && y <= 1))
        return false;
    anchor->x = (x + 1) * 0.5f * parentSize.x;
    anchor->y = (y + 1) * 0.5f * parentSize.y;
    return true;
}

// Only the horizontal position is kept inside the view, with a margin of 1. With centre x 790,
// width 40 and view width 800, right is 810, the shift is -11 and the rectangle spans 759 to 799.
// The right edge is tested first, so it wins for a rectangle too wide for both.
AtRect AgentTextPlaceRect (const MathVec2 & centre, const MathVec2 & size, float viewWidth) {
    AtRect r{ centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.x + size.x * 0.5f, centre.y + size.y * 0.5f };
    float shift = 0;
    if (r.right > viewWidth - 1)
        shift = (viewWidth - 1) - r.right;
    else if (r.left < 1)
        shift = 1 - r.left;
    r.left += shift;
    r.right += shift;
    return r;
}

// The off-screen flag remembers the last outcome, so FrameShow is called only when it changes.
// AgentTextAvoidUpdate reads the same flag right after Update to leave hidden floaters out. While
// off screen, m_anchor keeps its last value.
bool CAgentText::UpdateAnchor() {
    bool onScreen = false;
    if (AvValidate(m_agent)) {
        float p[3];
        AvGetPosition(m_agent, p);
        const float height = AvGetHeight(m_agent);
        // World z grows downward.
        if (m_flags & AT_FLAG_ANCHOR_HEAD)
            p[2] -= height + ANCHOR_CLEARANCE;
        else if (m_flags & AT_FLAG_ANCHOR_BODY)
            p[2] -= 0.75f * height + ANCHOR_CLEARANCE;
        else
            p[2] += 2;
        MathVec3 point{ p[0], p[1], p[2] };
        // Both transforms work in place and the order matters: world to view, then view to
        // projection.
        GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &point);
        GrTransformPoints(GR_TRANSFORM_PROJECTION, false, 1, &point);
        float size[2];
        GmViewGetSize(size);
        MathVec2 anchor;
        onScreen = AgentTextMapAnchor(point, MathVec2{ size[0], size[1] }, &anchor);
        if (onScreen)
            m_anchor = anchor;
    }
    // An agent that no longer validates also lands here, so its floater is hidden like one outside
    // the view.
    if (!onScreen) {
        if (!(m_flags & AT_FLAG_OFFSCREEN)) {
            m_flags |= AT_FLAG_OFFSCREEN;
            if (m_frameId)
                FrameShow(m_frameId, 0);
        }
        return false;
    }
    if (m_flags & AT_FLAG_OFFSCREEN) {
        m_flags &= ~AT_FLAG_OFFSCREEN;
        if (m_frameId)
            FrameShow(m_frameId, 1);
    }
    return true;
}

// Only computes m_rect and m_pos; the frame is not moved here. The avoidance pass raises both by
// the same amount and then hands m_pos to FrameSetPos.
void CAgentText::Update() {
    if (!UpdateAnchor() || !m_frameId)
        return;
    // With a child, the first line alone sets the rectangle; without one, the whole frame is
    // measured.
    const FrameId first = FrameGetChild(m_frameId, 0);
    MathVec2 size{};
    FrameMeasure(&size, first ? first : m_frameId, MathVec2{ 0, 0 });
    size.x += 3;
    size.y += 3;
    float view[2];
    GmViewGetSize(view);
    m_rect = AgentTextPlaceRect(MathVec2{ m_anchor.x + m_offset.x, m_anchor.y + m_offset.y }, size, view[0]);
    m_pos = MathVec2{ m_rect.left, m_rect.bottom };
    if (first) {
        // The further lines hang below the anchored first line; the
        // rectangle keeps covering the first line only.
        MathVec2 whole{};
        FrameMeasure(&whole, m_frameId, MathVec2{ 0, 0 });
        m_pos.y -= (whole.y + 3) - size.y;
    }
}

bool AgentTextIsInitialized () {
    return s_initialized;
}

void AgentTextInit () {
    ASSERT(!s_initialized);
    s_initialized = true;
    AtPartyInit();
}

void AgentTextDestroy () {
    if (!s_initialized)
        return;
    // Deletes only floaters without a valid frame; the others are left to their frames.
    AgentTextAvoidDeleteAll();
    AtModelNumberRelease();
    AtPartyDestroy();
    AtMonologRelease();
    s_initialized = false;
}

// hdr.param points to the slot holding the floater; while either is null, the message gets default
// handling. Cases that break also reach FrameDefProc, those that return 0 do not.
int32_t AtBaseProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const CAgentText * text = hdr.param ? static_cast<const CAgentText *>(*hdr.param) : nullptr;
    if (!text)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * content = static_cast<const FrameMsgUpdateContent *>(msg);
            if (content && (text->m_flags & AT_FLAG_BACKGROUND) && (content->invalidLayers & 1)) {
                // A filled quad: the frame system's colour content is only
                // the rectangle's outline.
                GmAddSolidQuad(hdr.frameId, content->rect, (text->m_flags & AT_FLAG_BACKGROUND_DARK) ? BACKGROUND_COLOR_DARK : BACKGROUND_COLOR, 0, nullptr);
            }
            break;
        }
        case FRAME_MSG_HIT_TEST: {
            const FrameMsgHitTest * hit = static_cast<const FrameMsgHitTest *>(msg);
            if (!hit || !hit->result)
                return 0;
            if (!(text->m_flags & AT_FLAG_CLICKABLE)) {
                *hit->result = 0;
                return 0;
            }
            const FrameId name = FrameGetChild(hdr.frameId, 0);
            const FrameId description = FrameGetChild(hdr.frameId, 1);
            // With a description shown, only the strip around the name at the top takes the
            // pointer. For height 60 and a name 80 by 14, a hit needs y above 36 and x below 90.
            if (name && description && FrameIsShown(description)) {
                MathVec2 pos{}, size{};
                FrameGetRects(name, &pos, &size, nullptr, nullptr);
                *hit->result = (hit->y > hit->height - (size.y + 10) && hit->x < size.x + 10) ? 1 : 0;
                return 0;
            }
            *hit->result = 1;
            return 0;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg);
            // The agent is validated again because it may have gone since the last update.
            if (mouse && (text->m_flags & AT_FLAG_CLICKABLE) && AvValidate(text->m_agent) && mouse->button == 0 && mouse->underMouse) {
                UiMsgGameSelect select{ (mouse->doubleClick & 1) ? GAME_SELECT_FLAG_DUE_TO_CLICK | GAME_SELECT_FLAG_DBL_CLICK : GAME_SELECT_FLAG_DUE_TO_CLICK, text->m_agent };
                FrameBroadcast(UI_MSG_GAME_SELECT, &select, nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            // A clickable floater stands for its agent under the pointer:
            // the agent is the hover agent while the pointer is over it.
            // The frame system passes 1 on entering, null on leaving.
            if (msg && (text->m_flags & AT_FLAG_CLICKABLE) && AvValidate(text->m_agent)) {
                uint32_t hover = text->m_agent;
                // Remembers which floater forced the hover. If another floater is entered before
                // this one is left, the late leave message no longer matches and cannot clear the
                // newer hover.
                s_hoverFrame = hdr.frameId;
                FrameBroadcast(UI_MSG_AGENT_HOVER_FORCE, &hover, nullptr);
            } else if (!msg && s_hoverFrame == hdr.frameId) {
                // Also when the agent went meanwhile: the forced hover
                // would stay on for good.
                uint32_t hover = 0;
                s_hoverFrame = 0;
                FrameBroadcast(UI_MSG_AGENT_HOVER_FORCE, &hover, nullptr);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
