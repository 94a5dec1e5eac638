// The part of a view record that every kind shares.
#include "zq/agentview/avagent.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avutil.h"

#include "zq/const/const.h"

#include "engine/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/model/model.h"
#include "engine/text/text.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cmath>
#include <limits>

namespace {

// Update drives a view record: it turns the facing, reads the agent's position and velocity, finds
// the ground below, places the model and moves the selection marker. m_flags is the state the
// methods share. SetFlag compares the name tag's state before and after a change and broadcasts
// the difference, while a direct write to m_flags posts nothing. The record owns its model and
// marker handles. Up is negative z throughout, so the top of an agent has a smaller z than its
// feet.
constexpr float INF = std::numeric_limits<float>::infinity();

// A zero vector has no direction and answers straight up, which also avoids a division by zero.
MathVec3 Normalize (const MathVec3 & v) {
    const float length = std::sqrt(MathDot3(v, v));
    return length > 0 ? MathScale3(v, 1 / length) : MathVec3{ 0, 0, -1 };
}

// An agent without a direction faces along +x. Orient divides by the squared length of the facing,
// so a zero vector must not get through.
MathVec2 AgentFacing (AgentId agent) {
    MathVec2 d;
    AgentGetDirection(agent, &d.x, &d.y);
    if (d.x == 0 && d.y == 0)
        d = { 1, 0 };
    return d;
}

} // namespace

// Hidden outranks the full tag, and the full tag outranks the nearby one. The kind is chosen apart
// from that, with hover before targeted.
AvTagState AvGetTagState (uint32_t flags) {
    AvTagState state;
    if (flags & AV_FLAG_HIDDEN) {
        state.shown = state.nearbyOnly = false;
    } else if (flags & AV_FLAG_TAG_FULL) {
        state.shown = true;
        state.nearbyOnly = false;
    } else {
        // Three bits are masked and two expected: the agent must be near and have the nearby tag,
        // and must not be dimmed.
        state.shown = state.nearbyOnly = (flags & (AV_FLAG_NEAR | AV_FLAG_TAG_NEARBY | AV_FLAG_DIMMED)) == (AV_FLAG_NEAR | AV_FLAG_TAG_NEARBY);
    }
    state.kind = (flags & AV_FLAG_HOVER) ? AV_TAG_KIND_HOVER : (flags & AV_FLAG_TARGETED) ? AV_TAG_KIND_TARGETED
                                                                                          : AV_TAG_KIND_PLAIN;
    return state;
}

// The infinite query point equals no real position, so the first GroundHeight call asks the map.
// The z of 0 stands until SetModel or a moving Update takes the ground height. For agent 0 nothing
// is read from the client world.
AvAgent::AvAgent(AgentId agent, uint32_t type)
    : m_agent(agent), m_queryPoint{ INF, INF, 0xffffffff, 0 }, m_type(type) {
    if (!agent)
        return;
    const AgentPoint point = AgentGetPoint(agent);
    m_position = { point.x, point.y, 0 };
    m_plane = point.plane;
    AgentGetVelocity(agent, &m_velocity.x, &m_velocity.y);
    m_facing = AgentFacing(agent);
    m_angle = std::atan2(m_facing.y, m_facing.x);
    m_forward = { m_facing.x, m_facing.y, 0 };
    if (!ManagerAgentsShown())
        m_flags |= AV_FLAG_HIDDEN;
}

// The record must have left the selection list before it is destroyed. The hide message carries
// the agent id itself in its pointer argument, not an address.
AvAgent::~AvAgent() {
    ASSERT(!m_selectLink.IsLinked());
    if (m_model)
        HandleClose(m_model);
    CloseMarker();
    if (IsTagShown())
        FrameBroadcast(UI_MSG_AGENT_TAG_HIDE, reinterpret_cast<void *>(static_cast<uintptr_t>(m_agent)), nullptr);
    m_managerLink.LinkUnlink();
    m_selectLink.LinkUnlink();
}

uint32_t AvAgent::GetMarkerColor(bool, AvMarkerStyle * out) {
    *out = { 0, 2 };
    return 0;
}

// RepostTag shows no tag for a name without text, so these empty answers mean an agent without a
// tag.
void AvAgent::GetNameInfo(AvTagInfo * name, AvTagInfo * title) {
    if (name)
        *name = {};
    if (title)
        *title = {};
}

unsigned AvAgent::Animate(bool, float, TArray<HGrModel> *) {
    return 0;
}

uint32_t AvAgent::FilterTest(uint32_t mask, float * weight) {
    if (weight)
        *weight = 0;
    return mask & m_type;
}

// Turns the facing toward the agent's direction and returns whether it changed or is still on its
// way, which tells Update to place the model again.
bool AvAgent::Turn(float seconds) {
    const MathVec2 target = AgentFacing(m_agent);
    if (target.x == m_facing.x && target.y == m_facing.y) {
        m_flags &= ~(AV_FLAG_TURN_LEFT | AV_FLAG_TURN_RIGHT);
        return false;
    }
    float d = std::atan2(target.y, target.x) - m_angle;
    AvWrapAngle(&d);
    if (std::fabs(d) < AV_TURN_SNAP) {
        // The target is copied exactly so that the equality test above succeeds on the next call
        // and the turn flags go; a facing rebuilt from cosine and sine could miss it by rounding.
        m_facing = target;
        m_angle = std::atan2(target.y, target.x);
    } else {
        // The rate shrinks with the angle left, so the turn eases out, and the minimum keeps it
        // from creeping ever slower toward the end.
        float rate = d * AV_TURN_RATE;
        if (std::fabs(rate) < AV_TURN_MIN_RATE)
            rate = d > 0 ? AV_TURN_MIN_RATE : -AV_TURN_MIN_RATE;
        const float step = seconds * rate;
        // The step is capped at the angle left, so a long frame does not overshoot: with d 0.5 and
        // a step of 0.8 the angle moves 0.5, and with -0.5 and -0.8 it moves -0.5.
        m_angle += d > 0 ? std::min(d, step) : std::max(d, step);
        AvWrapAngle(&m_angle);
        m_facing = { std::cos(m_angle), std::sin(m_angle) };
    }
    m_flags &= ~(AV_FLAG_TURN_LEFT | AV_FLAG_TURN_RIGHT);
    m_flags |= d > 0 ? AV_FLAG_TURN_LEFT : AV_FLAG_TURN_RIGHT;
    return true;
}

void AvAgent::Update(float seconds) {
    if (!m_agent)
        return;
    // The turn comes first because the model and the marker below are placed with the new facing.
    const bool turned = Turn(seconds);
    const AgentPoint point = AgentGetPoint(m_agent);
    MathVec3 normal = m_normal;
    bool moved = false;
    if (point.x != m_position.x || point.y != m_position.y) {
        MathVec2 v;
        AgentGetVelocity(m_agent, &v.x, &v.y);
        // Averaging with the old value smooths jumps: from 100 with a new reading of 50 the
        // velocity becomes 75, then 62.5.
        m_velocity.x = (m_velocity.x + v.x) / 2;
        m_velocity.y = (m_velocity.y + v.y) / 2;
        moved = true;
    } else if (m_velocity.x != 0 || m_velocity.y != 0 || point.plane != 0) {
        // The first still frame after a move clears the velocity and takes the height once more.
        // Off plane 0 this branch runs on every still frame, which lets GroundHeight retry where
        // it found no ground.
        m_velocity.x = m_velocity.y = 0;
        moved = true;
    }
    if (moved) {
        m_plane = point.plane;
        m_position.x = point.x;
        m_position.y = point.y;
        m_position.z = GroundHeight(point, &normal);
    }
    // After a turn without a move, normal still holds the one from the last ground query.
    if ((moved || turned) && m_model) {
        Orient(normal);
        PlaceModel();
    }
    const MathVec3 & focus = ManagerGetFocusPoint();
    const float dx = m_position.x - focus.x, dy = m_position.y - focus.y, dz = m_position.z - focus.z;
    const bool near = dx * dx + dy * dy + dz * dz < AV_NEAR_DISTANCE * AV_NEAR_DISTANCE;
    // The near flag decides whether a nearby tag shows, so it goes through SetFlag, which posts
    // the change.
    if (near != TestFlags(AV_FLAG_NEAR))
        SetFlag(AV_FLAG_NEAR, near);
    if (m_selectMarker)
        MapOverlaySetPosition(m_selectMarker, { m_position.x, m_position.y, m_plane, 0 }, m_facing);
}

// Answers from the last successful query while the point is the same. A failed query keeps the old
// height, normal and query point, so callers get the last known ground.
float AvAgent::GroundHeight(const AgentPoint & point, MathVec3 * normal) {
    const bool differs = point.x != m_queryPoint.x || point.y != m_queryPoint.y || point.plane != m_queryPoint.plane;
    if (differs || (point.plane != 0 && TestFlags(AV_FLAG_NO_GROUND))) {
        float altitude;
        MathVec3 n;
        if (MapQueryAltitude(point, GetRadius() / 4, &altitude, &n)) {
            m_queryPoint = point;
            m_flags &= ~AV_FLAG_NO_GROUND;
            m_normal = n;
            // One unit above the ground, as up is negative: an altitude of 100 gives 99.
            m_groundHeight = altitude - 1;
        } else {
            m_flags |= AV_FLAG_NO_GROUND;
        }
    }
    if (normal)
        *normal = m_normal;
    return m_groundHeight;
}

// Leaves the model upright unless its file flag 0x8 asks for pitch or the record aligns to the
// ground. The align flag wins when both are set.
void AvAgent::Orient(const MathVec3 & n) {
    m_forward = { m_facing.x, m_facing.y, 0 };
    m_up = { 0, 0, -1 };
    if (!(ModelGetFileFlags(m_model) & 0x8) && !TestFlags(AV_FLAG_ALIGN_GROUND))
        return;
    if (TestFlags(AV_FLAG_ALIGN_GROUND)) {
        m_up = Normalize(n);
    } else {
        // Pitch along the facing, never roll: the normal's part along the
        // forward vector, completed to a unit vector upward.
        MathVec3 p = MathScale3(m_forward, MathDot3(n, m_forward) / MathDot3(m_forward, m_forward));
        p.z = 0;
        // With normal (0.6, 0, -0.8) and facing (1, 0), p is (0.6, 0, 0), the horizontal part 0.36
        // and z -0.8. With facing (0, 1) the same slope gives p zero and an upright model. The
        // clamp keeps rounding from passing a negative number to the root.
        const float horizontal = MathDot3(p, p);
        p.z = -std::sqrt(std::max(0.0f, 1 - horizontal));
        m_up = p;
    }
    // Perpendicular to m_up with the heading kept: facing (1, 0) and up (0.6, 0, -0.8) give (0.8,
    // 0, 0.6), which points downhill.
    m_forward = Normalize({ -m_up.z * m_facing.x, -m_up.z * m_facing.y, m_up.x * m_facing.x + m_up.y * m_facing.y });
}

// Needs m_forward and m_up from Orient. The two columns hold the y and the z parts of the side,
// forward and up vectors.
void AvAgent::PlaceModel() {
    const MathVec3 side = Normalize(MathCross3(m_forward, m_up));
    const MathVec3 column1 = { side.y, m_forward.y, m_up.y }, column2 = { side.z, m_forward.z, m_up.z };
    ModelSetPositionUp(m_model, &m_position, &column1, &column2);
}

// The record keeps a duplicate of its own, so the caller still has its handle to close. Null just
// drops the current model.
void AvAgent::SetModel(HModel model) {
    if (m_model)
        HandleClose(m_model);
    m_model = model ? HandleDuplicateAs(model) : nullptr;
    if (!m_model)
        return;
    for (unsigned axis = 0; axis < 3; ++axis) {
        float size, second, third;
        ModelGetAxisBounds(m_model, axis, &size, &second, &third);
        // Bounds are kept already scaled; SetScale relies on that when it multiplies them by a
        // ratio.
        m_bounds[axis][0] = size * m_scale;
        m_bounds[axis][1] = (second - third) * m_scale;
    }
    MathVec3 normal;
    m_position.z = GroundHeight({ m_position.x, m_position.y, m_plane, 0 }, &normal);
    Orient(normal);
    PlaceModel();
    // UpdateDrawAlpha sends only changes, so a new model has to be given the current alpha here.
    if (m_drawAlpha != 255)
        ModelSetAlpha(m_model, m_drawAlpha);
}

// The handle passes to the manager, so it is cleared without being closed. Calling this without a
// model is an error.
void AvAgent::ReleaseModel() {
    ASSERT(m_model);
    ManagerReleaseModelLater(m_model);
    m_model = nullptr;
}

void AvAgent::SetScale(float scale, bool apply) {
    if (scale == 0)
        scale = 1;
    // Going from scale 2 to 3 multiplies the bounds by 1.5. Without apply only the record's
    // numbers change, not the model.
    const float ratio = scale / m_scale;
    for (auto & axis : m_bounds) {
        axis[0] *= ratio;
        axis[1] *= ratio;
    }
    m_scale = scale;
    if (apply && m_model)
        ModelSetScale(m_model, scale);
}

void AvAgent::SetAlignToGround(bool on) {
    if (on == TestFlags(AV_FLAG_ALIGN_GROUND))
        return;
    // The toggle sets the right value only because an unchanged request has returned above.
    m_flags ^= AV_FLAG_ALIGN_GROUND;
    MathVec3 normal;
    GroundHeight({ m_position.x, m_position.y, m_plane, 0 }, &normal);
    if (m_model) {
        Orient(normal);
        PlaceModel();
    }
}

// Takes effect at the next UpdateDrawAlpha, where it keeps the record's own alpha during a
// cinematic.
void AvAgent::SetOwnAlpha(bool on) {
    m_flags = on ? m_flags | AV_FLAG_OWN_ALPHA : m_flags & ~AV_FLAG_OWN_ALPHA;
}

void AvAgent::SetHover(bool on) {
    if (m_model && m_agent != ManagerGetFocusAgent()) {
        if (on)
            ModelAddEffect(m_model, 5);
        else
            ModelRemoveEffect(m_model, 5);
    }
    // A targeted agent keeps its target marker; hovering over it changes only the model effect and
    // the tag.
    if (!TestFlags(AV_FLAG_TARGETED)) {
        if (on)
            ShowMarker(false);
        else
            CloseMarker();
    }
    SetFlag(AV_FLAG_HOVER, on);
}

void AvAgent::SetTargeted(bool on) {
    if (on) {
        // ShowMarker returns early while the agents are hidden, so the old marker is closed here
        // first.
        CloseMarker();
        ShowMarker(true);
        SetFlag(AV_FLAG_TARGETED, true);
    } else {
        SetFlag(AV_FLAG_TARGETED, false);
        CloseMarker();
        // An agent still under the cursor falls back to its hover marker when it stops being the
        // target.
        if (TestFlags(AV_FLAG_HOVER))
            ShowMarker(false);
    }
}

void AvAgent::ShowMarker(bool selected) {
    if (!ManagerAgentsShown())
        return;
    AvMarkerStyle style = {};
    GetMarkerColor(selected, &style);
    CloseMarker();
    m_selectMarker = SelectCreateArt(GetRadius(), style.art);
    if (!m_selectMarker)
        return;
    MapOverlaySetPosition(m_selectMarker, { m_position.x, m_position.y, m_plane, 0 }, m_facing);
    const uint32_t c = style.color;
    // The style packs alpha in the top byte, then red, green and blue: 0xff804020 becomes 80 40 20
    // ff.
    const uint8_t rgba[4] = { (uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, (uint8_t)(c >> 24) };
    MapOverlaySetColour(m_selectMarker, rgba);
}

void AvAgent::CloseMarker() {
    if (m_selectMarker) {
        HandleClose(m_selectMarker);
        // Clearing the handle lets callers close twice in a row, as SetTargeted and ShowMarker
        // together do.
        m_selectMarker = nullptr;
    }
}

void AvAgent::SetSecondary(bool on) {
    SetFlag(AV_FLAG_SECONDARY, on);
}

void AvAgent::GetVelocity(MathVec3 * out) {
    // The vertical part is the gap to the ground spread over a tenth of a second: 5 units apart
    // reads as 50.
    const float ground = GroundHeight({ m_position.x, m_position.y, m_plane, 0 }, nullptr);
    *out = { m_velocity.x, m_velocity.y, (m_position.z - ground) / 0.1f };
}

void AvAgent::GetActionPoint(uint32_t key, MathVec3 * out) {
    // The fallback, half the height above the feet, also serves a drawn model that has no attach
    // point for the key.
    if (TestFlags(AV_FLAG_DRAWN) && m_model && AvGetAttachPoint(m_model, key, out))
        return;
    *out = { m_position.x, m_position.y, m_position.z - GetHeight() / 2 };
}

bool AvAgent::IntersectCylinder(const MathVec3 & o, const MathVec3 & r, float limit, float slack) {
    if (!m_drawAlpha)
        return false;
    const MathVec3 & p = m_position;
    const float denom = -(r.x * r.x + r.y * r.y);
    if (denom == 0) {
        // A vertical ray: its point against the disc, over the height.
        const float dx = o.x - p.x, dy = o.y - p.y;
        return dx * dx + dy * dy <= GetRadius() * GetRadius();
    }
    // The ray parameter nearest the axis, seen from above. From (0, 0) along (1, 0) to an agent at
    // (10, 3), denom is -1, t is 10 and the ray passes 3 units away.
    const float t = (r.x * (o.x - p.x) + r.y * (o.y - p.y)) / denom;
    if (t > limit)
        return false;
    // The tolerance grows with distance: at t 10 a slack of 0.25 adds 2.5, so a radius of 1 is hit
    // from 3 units away. It widens the height at both ends too.
    const float g = t * slack;
    if (GetRadius() + g < std::fabs(r.x * (o.y - p.y) - r.y * (o.x - p.x)) / std::fabs(denom))
        return false;
    const float z = o.z + t * r.z;
    return p.z - GetHeight() - g <= z && z <= p.z + g;
}

bool AvAgent::HitTest(const MathVec3 & origin, const MathVec3 & direction, float * distance) {
    // The lower z bound is the top of the agent and the upper one its feet. Neither alpha nor the
    // drawn flag is looked at here.
    const AvCylinder cylinder = { m_position.x, m_position.y, GetRadius(), m_position.z - GetHeight(), m_position.z };
    return AvIntersectCylinder(cylinder, origin, direction, distance);
}

bool AvAgent::IntersectDrawnModel(HGrModel model, const MathVec3 & origin, const MathVec3 & direction, float * distance) {
    if (!m_drawAlpha || !TestFlags(AV_FLAG_DRAWN))
        return false;
    return GrModelIntersectRay(model, origin, direction, 0, distance, 0) != 0;
}

void AvAgent::UpdateDrawAlpha() {
    const MathVec3 & eye = AvGetCameraEye();
    const MathVec3 d = MathSub3(m_position, eye);
    const float x = std::sqrt(MathDot3(d, d));
    if (x > AV_DRAW_DISTANCE) {
        // The zero is sent once; on later calls m_drawAlpha is already 0.
        if (m_drawAlpha && m_model)
            ModelSetAlpha(m_model, 0);
        m_drawAlpha = 0;
        return;
    }
    // A cinematic shows agents at full alpha, except records that keep their own.
    const int b = (ManagerTestFlags(MANAGER_FLAG_CINEMATIC) && !TestFlags(AV_FLAG_OWN_ALPHA)) ? 255 : m_alpha;
    int c = b;
    if (x > AV_FADE_START)
        c = std::max(0, b - (int)std::lround((x - AV_FADE_START) * b / (AV_DRAW_DISTANCE - AV_FADE_START)));
    if (c != m_drawAlpha) {
        m_drawAlpha = (uint8_t)c;
        if (m_model)
            ModelSetAlpha(m_model, (uint32_t)c);
    }
}

void AvAgent::SetFlag(uint32_t bits, bool on) {
    const uint32_t old = m_flags;
    m_flags = on ? m_flags | bits : m_flags & ~bits;
    // Flags that do not change the tag's state get this far, but RepostTag then posts nothing for
    // them.
    if (m_flags != old)
        RepostTag(old, m_flags, false);
}

bool AvAgent::IsTagShown() const {
    return AvGetTagState(m_flags).shown;
}

// force sends the tag again though its state is the same, as a changed name needs; it does not
// show a tag that the flags hide.
void AvAgent::RepostTag(uint32_t oldFlags, uint32_t newFlags, bool force) {
    const AvTagState before = AvGetTagState(oldFlags);
    const AvTagState after = AvGetTagState(newFlags);
    if (before.shown && !after.shown) {
        m_tagPosted = false;
        FrameBroadcast(UI_MSG_AGENT_TAG_HIDE, reinterpret_cast<void *>(static_cast<uintptr_t>(m_agent)), nullptr);
        return;
    }
    if (!force && before.kind == after.kind && before.shown == after.shown && before.nearbyOnly == after.nearbyOnly)
        return;
    if (!after.shown)
        return;
    AvTagInfo name, title = {};
    GetNameInfo(&name, (newFlags & AV_FLAG_HOVER) ? &title : nullptr);
    // A name that is gone, empty or no coded text shows no tag: a tag
    // shown before goes rather than keep the old name, and the next
    // usable one shows it again.
    if (!name.text || !TextValidateCoded(name.text)) {
        if (name.text && name.text[0])
            AvLog(2, "(AgentId=%u) name tag: the name is no coded text", (unsigned)m_agent);
        if (m_tagPosted) {
            m_tagPosted = false;
            FrameBroadcast(UI_MSG_AGENT_TAG_HIDE, reinterpret_cast<void *>(static_cast<uintptr_t>(m_agent)), nullptr);
        }
        return;
    }
    // A bad title is dropped alone, and the name still shows.
    if (title.text && !TextValidateCoded(title.text))
        title = {};
    const bool targeted = (newFlags & AV_FLAG_TARGETED) != 0;
    // 0 only for a nearby tag of style 0 that is not targeted. The nearby colour below follows the
    // same test without the style.
    const uint32_t plain = (name.style != 0 || !after.nearbyOnly || targeted) ? 1 : 0;
    AvMsgTag msg = { m_agent, plain, plain, name.text, after.kind, (after.nearbyOnly && !targeted) ? name.nearbyColor : name.color, name.extra, (newFlags & AV_FLAG_HOVER) << 8, title.text, title.color, title.extra };
    // The first post since the last hide is a show, and later ones are updates.
    const uint32_t msgId = m_tagPosted ? UI_MSG_AGENT_TAG_UPDATE : UI_MSG_AGENT_TAG_SHOW;
    m_tagPosted = true;
    FrameBroadcast(msgId, &msg, nullptr);
}

// Uses the record's own alpha, not the faded one, and counts both 0 and 1 as invisible.
bool AvAgent::CanPostFloater() const {
    return ManagerAgentsShown() && m_alpha > 1 && AvGetCameraDistance(m_position) <= AV_DRAW_DISTANCE;
}

void AvAgent::PostFloatText(uint32_t kind, const wchar_t text[], uint32_t color, uint32_t a, uint32_t b) {
    if (!CanPostFloater())
        return;
    AvMsgFloatText msg = { m_agent, kind, text, color, a, b };
    FrameBroadcast(UI_MSG_AGENT_FLOAT_TEXT, &msg, nullptr);
}

void AvAgent::PostFloatValue(int32_t amount, AgentId source, uint32_t flags) {
    if (!CanPostFloater())
        return;
    AvMsgFloatValue msg = { m_agent, flags, nullptr, 0, 0, 0, 0, 0, source, amount };
    FrameBroadcast(UI_MSG_AGENT_FLOAT_VALUE, &msg, nullptr);
}

void AvAgent::PostFloatSkillValue(uint32_t skill, int32_t amount, AgentId source, uint32_t flags) {
    if (!CanPostFloater())
        return;
    const wchar_t * name = TextEncode(ConstSkillGetData(skill).NameText());
    // The style is 2 while the manager has a floater context and 1 without one.
    const uint32_t style = ManagerGetFloaterContext() ? 2 : 1;
    AvMsgFloatValue msg = { m_agent, flags, name, 0, AV_FLOAT_KIND_SKILL, 0, skill, style, source, amount };
    FrameBroadcast(UI_MSG_AGENT_FLOAT_VALUE, &msg, nullptr);
}

void AvAgent::PostFloatNotice(const wchar_t text[], uint32_t color, uint32_t kind, uint32_t flags) {
    if (!CanPostFloater())
        return;
    // Shares the value message's record, with source and amount zero; the message id tells the two
    // apart.
    AvMsgFloatValue msg = { m_agent, flags, text, color, kind, 0, 0, 0, 0, 0 };
    FrameBroadcast(UI_MSG_AGENT_FLOAT_NOTICE, &msg, nullptr);
}
