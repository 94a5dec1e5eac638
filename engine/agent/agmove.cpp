// How an agent moves between its events: straight segments at constant
// velocity, turns at a constant rate, and a timer that wakes it only when a
// segment or rotation ends, it crosses into new cells, or it meets a
// path-map obstacle or another agent.
#include "engine/agent/agint.h"
#include "engine/map/map.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace {

// An agent's position is a base point, a base time and a velocity, from which the place at a given
// time is computed on demand. Commit brings that base up to date before velocity or rotation
// changes. A movement start or timer event then registers cells, checks obstacles, looks for
// contacts with other agents, updates the agents that may run into this one, and schedules the
// next wake-up; the cell rectangles from the first step bound the next two searches. A time of 0
// means that no event is pending.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2 * PI;
// Obstacles and agents share this budget. Failed attempts count too, and only a segment that is
// not a detour resets the count.
constexpr unsigned MAX_DETOURS = 6;

// One correction is enough for inputs within three PI of zero, such as the difference of two
// wrapped angles: 3.5 becomes about -2.78.
float WrapPi (float a) {
    if (a > PI)
        return a - TWO_PI;
    if (a < -PI)
        return a + TWO_PI;
    return a;
}

float Clamp (float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi
                                : v;
}

// Milliseconds until a contact T seconds away, within 1 .. 60000.
uint32_t ContactMs (float seconds) {
    // The cap is applied before the conversion, so an infinite time is fine. Rounding up and the
    // minimum of 1 put the wake-up after the present.
    float ms = std::ceil(std::fmin(seconds * 1000.0f, 60000.0f));
    return ms < 1 ? 1 : (uint32_t)ms;
}

// Seconds until two circles meet: a squared distance, b squared relative
// speed, c the dot of position and velocity, d the combined radius squared.
float TimeToContact (float a, float b, float c, float d) {
    // Circles that already overlap also give infinity; callers test for overlap themselves first.
    if (b == 0 || a < d)
        return INFINITY;
    float disc = c * c - b * (a - d);
    // The paths miss or merely graze each other.
    if (disc <= 0)
        return INFINITY;
    // The smaller root is the first touch. For 100 units apart, closing at 50 per second, with a
    // combined radius of 20: a = 10000, b = 2500, c = -5000, d = 400, so the root is 1000 and t =
    // (5000 - 1000) / 2500 = 1.6.
    float t = (-c - std::sqrt(disc)) / b;
    return t < 0 ? INFINITY : t;
}

} // namespace

float AgentCombinedRadius2 (const Agent & a, const Agent & b) {
    return AgentCombinedRadius2(AgentCtx(), a, b);
}

// The result is squared so that it compares directly with squared distances. Two agents of one
// definition and team, neither the other's target, use twice the smaller team radius: 10 and 12
// give 400. Targeting a teammate brings back the bounding radii and the definition's spacing.
float AgentCombinedRadius2 (const AgentContext & ctx, const Agent & a, const Agent & b) {
    float r;
    if (a.m_definition == b.m_definition) {
        if (a.m_teamToken && a.m_teamToken == b.m_teamToken && b.m_agent != a.m_targetAgent && a.m_agent != b.m_targetAgent)
            r = 2 * std::fmin(a.m_teamRadius, b.m_teamRadius);
        else
            r = a.m_boundingRadius + b.m_boundingRadius + ctx.def[a.m_definition].defaultRadius;
    } else {
        r = a.m_boundingRadius + b.m_boundingRadius;
    }
    return r * r;
}

namespace {

// Turns cell units into world units, in the order x0, y0, x1, y1 that the obstacle query takes.
void CellRectWorld (const AgentCellRect & c, float rect[4]) {
    rect[0] = c.x0 * CELL_SIZE;
    rect[1] = c.y0 * CELL_SIZE;
    rect[2] = c.x1 * CELL_SIZE;
    rect[3] = c.y1 * CELL_SIZE;
}

AgentWorld & WorldOf (const Agent & agent) {
    return AgentCtx().world[agent.m_world];
}

// Calls func for every agent of a layer over a rectangle but the agent
// itself, in the order of their ids, gathered into the scratch set given
// (its non-zero words marked in the second); func returns false to stop
// (it must, once it has changed any agent or cell). The agents are looked
// up in the world's array as it stands when each is reached.
template <class TFunc>
void ForEachIn (const AgentContext & ctx, const Agent & self, CBitArray & set, CBitArray & nonZero, unsigned layer, const AgentCellRect & rect, TFunc func) {
    const AgentWorld & world = ctx.world[self.m_world];
    // The set is shared scratch space, so a walk started inside another must use a different one.
    // StepClear runs within ContactPass's walk, which is why it uses scratch while ContactPass
    // uses scratch2.
    AgentMapGather(world.map, &set, layer, rect, &nonZero);
    const TArray<Agent *> & agents = world.agentArray;
    for (unsigned g = 0; g < nonZero.Count(); ++g) {
        // Each step drops the lowest set bit, which gives ascending order and skips empty words.
        for (uint32_t marks = nonZero.Ptr()[g]; marks; marks &= marks - 1) {
            const unsigned w = g * 32 + (unsigned)std::countr_zero(marks);
            for (uint32_t bits = set.Ptr()[w]; bits; bits &= bits - 1) {
                // Bit 5 of word 2 is agent 69.
                const AgentId id = w * 32 + (unsigned)std::countr_zero(bits);
                Agent * other = id != self.m_agent && id < agents.Count() ? agents.Ptr()[id] : nullptr;
                if (other && !(other->m_flags & INTERNAL_FLAG_DESTROYING) && !func(*other))
                    return;
            }
        }
    }
}

} // namespace

AgentPoint Agent::GetPointAt(uint32_t t) const {
    // From the end time on, the answer is the exact segment end, not a point extrapolated beyond
    // it.
    if (IsMoving() && AgentTimeReached(t, m_timeStopMovement))
        return m_segmentPoint;
    return GetPointAt(t, AgentCtx().worldDims);
}

AgentPoint Agent::GetPointAt(uint32_t t, const float d[4]) const {
    if (IsMoving() && AgentTimeReached(t, m_timeStopMovement))
        return m_segmentPoint;
    // The signed difference stays right when the millisecond clock wraps around.
    const float dt = (float)(int32_t)(t - m_pointTime);
    AgentPoint p;
    // Velocity is in units per second: 300 for 250 ms adds 75 units. The clamp holds the agent at
    // the world's edge.
    p.x = Clamp(m_point.x + (m_velocity[0] * 0.001f) * dt, d[0], d[2]);
    p.y = Clamp(m_point.y + (m_velocity[1] * 0.001f) * dt, d[1], d[3]);
    p.plane = m_point.plane;
    p.reserved = 0;
    return p;
}

float Agent::GetAngleAt(uint32_t t) const {
    // An infinite angle means that the direction changed and the angle is not yet worked out; it
    // is computed on first use.
    if (std::isinf(m_angle))
        m_angle = std::atan2(m_direction[1], m_direction[0]);
    if (!IsRotating())
        return m_angle;
    float sign;
    // An infinite target turns without end, in the direction of its sign. A finite one is reached
    // the short way round: from 3.0 to -3.0 the wrapped difference is about +0.28, so the turn is
    // positive.
    if (std::isinf(m_targetAngle))
        sign = m_targetAngle > 0 ? 1.0f : -1.0f;
    else
        sign = WrapPi(m_targetAngle - m_angle) >= 0 ? 1.0f : -1.0f;
    // The end of the rotation is not applied here, so callers limit t themselves.
    const float dt = (float)(int32_t)(t - m_pointTime);
    return WrapPi(std::fmod(m_angle + dt * (sign * m_rotationRate * 0.001f), TWO_PI));
}

void Agent::GetDirectionAt(uint32_t t, float * x, float * y) const {
    if (!IsRotating()) {
        *x = m_direction[0];
        *y = m_direction[1];
        return;
    }
    const uint32_t at = AgentTimeReached(t, m_timeRotationEnd) ? m_timeRotationEnd : t;
    const float a = GetAngleAt(at);
    *x = std::cos(a);
    *y = std::sin(a);
}

// Half the default radius on each side means that two agents of one definition reach as far
// together as their combined bounding radii and spacing in AgentCombinedRadius2.
float Agent::BodyRadius() const {
    return m_boundingRadius + AgentCtx().def[m_definition].defaultRadius * 0.5f;
}

void Agent::Commit() {
    AgentContext & ctx = AgentCtx();
    const uint32_t t = WorldTime();
    if (IsMoving())
        m_point = GetPointAt(t);
    if (IsRotating()) {
        // A rotation is never carried past its end.
        m_angle = GetAngleAt(AgentTimeReached(t, m_timeRotationEnd) ? m_timeRotationEnd : t);
        m_direction[0] = std::cos(m_angle);
        m_direction[1] = std::sin(m_angle);
    }
    // The base time moves only after point and angle are computed, since both are extrapolated
    // from the old one.
    m_pointTime = t;
    // The mix depends on order and on every Commit, so an added, dropped or moved call changes the
    // checksum even where the agent's position stays the same.
    uint32_t h = ctx.stateChecksum;
    h = AgentMix(h, MathFloatBits(m_point.x));
    h = AgentMix(h, MathFloatBits(m_point.y));
    h = AgentMix(h, m_point.plane);
    h = AgentMix(h, MathFloatBits(m_angle));
    h = AgentMix(h, m_timeStopMovement);
    h = AgentMix(h, m_timeRotationEnd);
    h = AgentMix(h, t);
    ctx.stateChecksum = h;
}

bool Agent::StartSegment(const AgentPoint & s, bool detour, bool applyFacing) {
    ASSERT(AgentPointIsValid(s) && AgentPointIsValid(m_point));
    ASSERT(AgentPointInside(s));
    Commit();
    const uint32_t t0 = m_pointTime;
    if (MapIsOnPathMap(m_point))
        m_validPoint = m_point;
    // Without the persistent flag a new segment cancels a turn in progress; the Commit above has
    // already kept the part turned so far.
    if (!(m_flags & AGENT_FLAG_PERSISTENT_ROTATION)) {
        m_rotationRate = 0;
        m_targetAngle = 0;
        m_timeRotationEnd = 0;
    }
    if (detour) {
        // The flag tells OnTimer that the end of this segment is not the destination and that the
        // way to m_targetPoint must be resumed.
        m_flags |= INTERNAL_FLAG_DETOUR;
    } else {
        m_detourCount = 0;
        m_flags &= ~INTERNAL_FLAG_DETOUR;
    }
    const float dx = s.x - m_point.x, dy = s.y - m_point.y;
    const float d2 = dx * dx + dy * dy;
    // Such a short way has no useful direction to divide out, so the agent is put on the end, and
    // arrival still comes through the timer.
    if (d2 <= 1.0f) {
        // The segment end is the point reached, so the end of this 1-ms
        // segment reads as where the agent stands.
        m_point = s;
        m_segmentPoint = s;
        m_velocity[0] = m_velocity[1] = 0;
        m_timeStopMovement = AgentTimeNonZero(t0 + 1);
        return true;
    }
    const float speed = m_moveSpeed * m_maxSpeed;
    // The comparison is also false for NaN. On this return no segment has been set up, so the
    // caller has to end the movement.
    if (!(speed > 0))
        return false;
    m_segmentPoint = s;
    const float dist = std::sqrt(d2);
    // 1000 units at 300 per second take 3333 ms. The fraction dropped here is made up at the end,
    // where GetPointAt returns the segment point itself.
    const float ms = std::floor(dist * 1000.0f / speed);
    // The limit is tested on the float, before a conversion that could overflow.
    m_timeStopMovement = AgentTimeNonZero(t0 + (ms >= (float)AGENT_FOREVER_MS ? AGENT_FOREVER_MS : (uint32_t)ms));
    m_velocity[0] = dx / dist * speed;
    m_velocity[1] = dy / dist * speed;
    if (applyFacing)
        SetDirection(dx / dist, dy / dist, m_facing);
    AgentTrackOnMove(this);
    return true;
}

void Agent::PostMoveResult(uint32_t code, AgentId other) {
    if (m_world == WORLD_CLIENT)
        AgentNotifyPost(code, m_agent, other, m_moveUserValue);
    // The value goes out with the first result; a later one without a new value carries 0.
    m_moveUserValue = 0;
}

void Agent::MoveTo(const AgentPoint & target, AgentId targetAgent, int plane) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    // This is the movement that SetSpeed announced, so the mark is taken off.
    m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    if (plane != -1)
        m_point.plane = (uint32_t)plane;
    m_segmentPoint = target;
    m_targetAgent = targetAgent;
    m_targetPoint = target;
    if (!StartSegment(target, false, true)) {
        // Without speed the movement cannot start: it ends where it is.
        PostMoveResult(AGENT_NOTIFY_MOVE_STOPPED, 0);
        // The agent now stands, and moving neighbours still have to learn of it through
        // ObserverPass.
        Arrive(m_point);
        ObserverPass(m_pointTime, m_point, true, false);
        Schedule(m_pointTime);
        return;
    }
    const uint32_t t = m_pointTime;
    // Cells come first: the obstacle query is bounded by m_cells[0] and the contact search by
    // m_cells[1]. Observers come last, because the two checks before may have changed the
    // velocity.
    RegisterCells(t, m_point);
    ObstacleCheck(t, m_point);
    ContactPass(t, m_point, true, false);
    ObserverPass(t, m_point, true, false);
    Schedule(t);
}

void Agent::Arrive(const AgentPoint & p) {
    ASSERT(AgentPointIsValid(p));
    // The way covered so far is committed at the old velocity before that is cleared.
    Commit();
    m_velocity[0] = m_velocity[1] = 0;
    m_point = p;
    // Infinite coordinates stand for no destination; SetMaxSpeed and OnTimer test for that before
    // using the target.
    m_segmentPoint = m_targetPoint = { INFINITY, INFINITY, 0, 0 };
    m_targetAgent = 0;
    if (MapIsOnPathMap(p))
        m_validPoint = p;
    // The contact time is left alone. If it comes due, ContactPass finds a standing agent and
    // clears it.
    m_timeCellUpdate = m_timeObstacleEvent = m_timeStopMovement = 0;
    AgentTrackOnMove(this);
}

// Puts the agent at a point at once. A movement under way ends there without a result being
// posted.
void Agent::SetPoint(const AgentPoint & p) {
    const uint32_t t = WorldTime();
    if (IsMoving()) {
        Arrive(p);
    } else {
        m_point = p;
        if (MapIsOnPathMap(p))
            m_validPoint = p;
        AgentTrackOnMove(this);
    }
    const AgentPoint now = GetPointAt(t);
    RegisterCells(t, now);
    m_timeObstacleEvent = 0;
    // With separating set, agents moving apart are considered as well, since a jump can land on
    // one that is already leaving.
    ContactPass(t, now, true, true);
    ObserverPass(t, now, true, true);
    Schedule(t);
}

void Agent::StopMovement() {
    if (!(m_flags & INTERNAL_FLAG_IN_WORLD))
        return;
    PostMoveResult(AGENT_NOTIFY_MOVE_STOPPED, 0);
    Commit();
    // Commit has made m_point the current position, so the agent stops where it is. Arrive commits
    // again, which changes the checksum only.
    Arrive(m_point);
    ASSERT(m_pointTime == WorldTime());
    ObserverPass(m_pointTime, m_point, true, false);
    Schedule(m_pointTime);
}

void Agent::Rotate(float targetAngle, float rate) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    ASSERT(rate > 0);
    // A moving agent turns on its own only with the persistent flag, since otherwise its facing
    // follows the segment.
    if (IsMoving() && !(m_flags & AGENT_FLAG_PERSISTENT_ROTATION))
        return;
    // The turn so far is committed before the new one takes over.
    Commit();
    m_targetAngle = targetAngle;
    m_rotationRate = rate;
    uint32_t span = AGENT_FOREVER_MS;
    if (!std::isinf(targetAngle)) {
        // The rate is in radians per second: a quarter turn at PI per second takes 500 ms. At
        // m_pointTime no time has passed, so GetAngleAt gives the starting angle even though the
        // new rate is already stored.
        const float ms = std::floor(std::fabs(WrapPi(targetAngle - GetAngleAt(m_pointTime))) * 1000.0f / rate);
        span = ms >= (float)AGENT_FOREVER_MS ? AGENT_FOREVER_MS : (uint32_t)ms;
    }
    m_timeRotationEnd = AgentTimeNonZero(m_pointTime + span);
    Schedule(m_pointTime);
}

void Agent::StopRotation() {
    if (!(m_flags & INTERNAL_FLAG_IN_WORLD))
        return;
    if (m_world == WORLD_CLIENT)
        AgentNotifyPost(AGENT_NOTIFY_ROTATE_STOPPED, m_agent, 0, m_rotateUserValue);
    m_rotateUserValue = 0;
    // The turn so far must be committed while rate and end time still stand, or it would be lost.
    Commit();
    m_rotationRate = 0;
    m_targetAngle = 0;
    m_timeRotationEnd = 0;
}

// Turns a movement direction into a body direction. For movement along (1, 0), facings 1 and 4
// look ahead and back, 7 and 8 along (0, -1) and (0, 1), 2 and 3 about 27 degrees to either side,
// and 5 and 6 135 degrees to either side. Other values leave the direction as it was.
void Agent::SetDirection(float x, float y, unsigned facing) {
    float d[2];
    switch (facing) {
        case 1:
            d[0] = x, d[1] = y;
            break;
        case 2:
            d[0] = 2 * x + y, d[1] = 2 * y - x;
            break;
        case 3:
            d[0] = 2 * x - y, d[1] = 2 * y + x;
            break;
        case 4:
            d[0] = -x, d[1] = -y;
            break;
        case 5:
            d[0] = -x + y, d[1] = -y - x;
            break;
        case 6:
            d[0] = -x - y, d[1] = -y + x;
            break;
        case 7:
            d[0] = y, d[1] = -x;
            break;
        case 8:
            d[0] = -y, d[1] = x;
            break;
        default:
            return;
    }
    // These four sums are longer than the input, by the root of 5 or of 2; the other facings keep
    // its length.
    if (facing == 2 || facing == 3 || facing == 5 || facing == 6) {
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        if (len > 0)
            d[0] /= len, d[1] /= len;
    }
    m_direction[0] = d[0];
    m_direction[1] = d[1];
    // Makes GetAngleAt work out the angle from the new direction.
    m_angle = INFINITY;
}

void Agent::SetFlags(uint32_t flags) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    const uint32_t old = m_flags;
    // Internal bits keep their old state whatever the caller passes.
    m_flags = (flags & ~INTERNAL_FLAGS) | (old & INTERNAL_FLAGS);
    if ((old ^ m_flags) & AGENT_FLAG_INVISIBLE) {
        // Visibility changes only while standing: a moving agent stops first.
        if (IsMoving())
            StopMovement();
        // Setting the same point again re-registers the cells, because an invisible agent has no
        // body cells.
        SetPoint(m_point);
    }
}

void Agent::SetMaxSpeed(float maxSpeed) {
    Commit();
    m_maxSpeed = maxSpeed;
    // Velocity is fixed when a segment starts, so a new maximum takes effect by starting the
    // movement again. This also drops a detour under way and renews the detour budget.
    if ((m_flags & INTERNAL_FLAG_IN_WORLD) && AgentPointIsValid(m_targetPoint))
        MoveTo(m_targetPoint, m_targetAgent, -1);
}

// The segment under way keeps its velocity; the new speed and facing are read when the next one
// starts.
void Agent::SetSpeed(float moveSpeed, unsigned facing) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    m_moveSpeed = moveSpeed;
    m_facing = facing & AGENT_FACING_MASK;
    m_flags |= INTERNAL_FLAG_MOVEMENT_STALE;
}

void Agent::SetTeamToken(uint32_t token) {
    m_teamToken = token;
    if (m_world == WORLD_CLIENT)
        AgentNotifyPost(AGENT_NOTIFY_TEAM_TOKEN, m_agent, 0, token);
}

void Agent::OnTimer() {
    const uint32_t t = GetTargetMs();
    if (m_flags & INTERNAL_FLAG_MOVEMENT_STALE) {
        // A speed change the server never followed with a movement: the
        // movement goes on at the stored speed.
        LogMsg(2, "Agent %u: speed change without a movement", m_agent);
        m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    }
    AgentPoint p = GetPointAt(t);
    bool segmentEnded = false;
    // Equality is enough because Schedule wakes at exactly this time. Cell, obstacle and contact
    // events may be served late and are tested with AgentTimeReached.
    if (IsMoving() && t == m_timeStopMovement) {
        segmentEnded = true;
        if (m_flags & INTERNAL_FLAG_DETOUR) {
            // The detour is over: the agent heads for the real target again, keeping its facing.
            if (!StartSegment(m_targetPoint, false, false))
                Arrive(p);
        } else {
            // The target is copied because Arrive overwrites it.
            const AgentPoint target = AgentPointIsValid(m_targetPoint) ? m_targetPoint : p;
            Arrive(target);
            PostMoveResult(AGENT_NOTIFY_MOVE_DONE, 0);
        }
        p = m_point;
    }
    if (IsRotating() && t == m_timeRotationEnd) {
        // A finite target is taken as it is, which leaves no rounding error from the
        // extrapolation. An endless turn keeps the angle it has reached.
        const float a = std::isinf(m_targetAngle) ? GetAngleAt(t) : m_targetAngle;
        m_timeRotationEnd = 0;
        Commit();
        m_angle = a;
        m_direction[0] = std::cos(a);
        m_direction[1] = std::sin(a);
        m_rotationRate = 0;
        m_targetAngle = 0;
        if (m_world == WORLD_CLIENT)
            AgentNotifyPost(AGENT_NOTIFY_ROTATE_DONE, m_agent, 0, m_rotateUserValue);
        m_rotateUserValue = 0;
    }
    // Each step can make the next one due: a segment end forces the cell and obstacle checks, and
    // changed cells force a new obstacle query, since its search area is the body's cells.
    const bool cells = ((m_timeCellUpdate && AgentTimeReached(t, m_timeCellUpdate)) || segmentEnded) ? RegisterCells(t, p) : false;
    bool obstacle = ((m_timeObstacleEvent && AgentTimeReached(t, m_timeObstacleEvent)) || segmentEnded || cells) ? ObstacleCheck(t, p) : false;
    const bool radiusDue = m_timeRadiusEvent && AgentTimeReached(t, m_timeRadiusEvent);
    if (radiusDue || segmentEnded || cells || obstacle) {
        // When only the cells changed, the contact already known still holds, and the pass just
        // looks for an earlier one.
        const bool recalc = radiusDue || segmentEnded || obstacle;
        obstacle |= ContactPass(t, IsMoving() ? GetPointAt(t) : m_point, recalc, false);
    }
    if (segmentEnded || obstacle)
        ObserverPass(t, GetPointAt(t), true, false);
    else if (cells)
        ObserverPass(t, GetPointAt(t), false, false);
    Schedule(t);
}

void Agent::Schedule(uint32_t t) {
    uint32_t next = AGENT_FOREVER_MS;
    bool any = false;
    auto exact = [&] (uint32_t time) {
        if (!time)
            return;
        any = true;
        // Unsigned differences from t keep the comparison right across a clock wrap.
        if (time - t < next)
            next = time - t;
    };
    auto block = [&] (uint32_t time) {
        if (!time)
            return;
        any = true;
        // These events wait for the last millisecond of their 64-ms block, so several can share
        // one wake-up: at t = 1000 an event at 1030 is served at 1087.
        if ((time | 63) - t < next)
            next = (time | 63) - t;
    };
    exact(m_timeStopMovement);
    exact(m_timeRotationEnd);
    block(m_timeCellUpdate);
    block(m_timeObstacleEvent);
    block(m_timeRadiusEvent);
    if (!any) {
        if (IsQueued())
            AgentTimerQueueRemove(this);
        return;
    }
    // The agent leaves the queue before its priority changes and goes back in under the new one.
    if (IsQueued())
        AgentTimerQueueRemove(this);
    m_link.m_priority = t + next;
    AgentTimerQueueAdd(WorldOf(*this).timerQueue, this);
}

bool Agent::RegisterCells(uint32_t t, const AgentPoint & p) {
    m_timeCellUpdate = 0;
    AgentMap & map = WorldOf(*this).map;
    const bool valid = AgentPointIsValid(p);
    const bool inWorld = (m_flags & INTERNAL_FLAG_IN_WORLD) != 0;
    const float bodyR = BodyRadius();
    // The client keeps no visibility radii: the sight area is the body.
    const float sightR = bodyR;
    AgentCellRect body = {}, sight = {};
    // An invisible agent is left out of the body layer, where others look for contacts, but stays
    // in the sight layer. Out of the world both rectangles are empty, which takes it off the map.
    if (valid && inWorld && !(m_flags & AGENT_FLAG_INVISIBLE))
        body = AgentMapRectFor(map, p, bodyR);
    if (valid && inWorld)
        sight = AgentMapRectFor(map, p, sightR);
    bool changed = AgentMapMove(map, 0, m_agent, &m_cells[0], body);
    changed |= AgentMapMove(map, 1, m_agent, &m_cells[1], sight);
    if (!inWorld)
        return changed;
    uint32_t best = 0;
    const AgentCellRect * rects[2] = { &m_cells[0], &m_cells[1] };
    const float radii[2] = { bodyR, sightR };
    for (unsigned i = 0; i < 2; ++i) {
        const AgentCellRect & r = *rects[i];
        if (r.IsEmpty())
            continue;
        for (unsigned axis = 0; axis < 2; ++axis) {
            const float v = m_velocity[axis];
            if (v == 0)
                continue;
            const float pos = axis ? p.y : p.x;
            // No cell lies ahead: the rectangle's leading edge is the map's,
            // or the agent stands at the world's edge, where its point stays.
            const float * dims = AgentCtx().worldDims;
            if (v > 0 ? ((axis ? r.y1 : r.x1) >= (axis ? map.m_dims.y1 : map.m_dims.x1) || pos >= dims[axis + 2]) : ((axis ? r.y0 : r.x0) <= (axis ? map.m_dims.y0 : map.m_dims.x0) || pos <= dims[axis]))
                continue;
            // The distance the leading edge can go before it needs another cell. At x = 5000 with
            // radius 100 and r.x1 = 3, that is 6144 - 5100 = 1044 units, or 3480 ms at 300 per
            // second.
            float slack = v > 0 ? (axis ? r.y1 : r.x1) * CELL_SIZE - (pos + radii[i]) : (pos - radii[i]) - (axis ? r.y0 : r.x0) * CELL_SIZE;
            if (slack < 0)
                slack = 0;
            float ms = std::ceil(std::fmin(slack * 1000.0f / std::fabs(v), 60000.0f));
            uint32_t time = ms < 1 ? 1 : (uint32_t)ms;
            // The earliest crossing over both layers and both axes wins.
            if (!best || time < best)
                best = time;
        }
    }
    if (best)
        m_timeCellUpdate = AgentTimeNonZero(t + best);
    return changed;
}

// Returns true when an obstacle was met now, not merely ahead. After a stop or side step the loop
// asks again from the same point with the new velocity, until the agent stands, the contact lies
// in the future or no side step is left.
bool Agent::ObstacleCheck(uint32_t t, const AgentPoint & p) {
    bool result = false;
    for (;;) {
        if ((m_velocity[0] == 0 && m_velocity[1] == 0) || !(m_flags & AGENT_FLAG_COLLIDE)) {
            m_timeObstacleEvent = 0;
            return result;
        }
        float rect[4], radius = 0;
        MathVec2 obstacle = {};
        CellRectWorld(m_cells[0], rect);
        const float T = MapQueryObstacle({ p.x, p.y }, { m_velocity[0], m_velocity[1] }, m_boundingRadius, { rect[0], rect[1], rect[2], rect[3] }, &obstacle, &radius);
        const float centre[2] = { obstacle.x, obstacle.y };
        // The negated test sends infinity and NaN to the no-contact case and keeps the rounding in
        // range. A contact under half a millisecond away rounds to 0 and is handled now.
        const uint32_t dt = !(T <= 536870.9375f) ? AGENT_FOREVER_MS : (uint32_t)std::lround(T * 1000.0f);
        if (dt) {
            m_timeObstacleEvent = dt == AGENT_FOREVER_MS ? 0 : AgentTimeNonZero(t + dt);
            return result;
        }
        result = true;
        const float r = m_boundingRadius + radius;
        const float r2 = r * r;
        const float tx = m_targetPoint.x - centre[0], ty = m_targetPoint.y - centre[1];
        // The target lies inside the obstacle widened by the agent's own radius, so no detour
        // could reach it.
        if (!(m_flags & AGENT_FLAG_PASS_BLOCKED_TARGET) && r2 > tx * tx + ty * ty) {
            PostMoveResult(AGENT_NOTIFY_MOVE_STOPPED, 0);
            Arrive(p);
            continue;
        }
        AgentPoint step;
        if (m_detourCount++ < MAX_DETOURS && SideStep(t, p, centre, r2, &step)) {
            StartSegment(step, true, false);
            // The agent has not moved yet, but the time of its next cell crossing depends on the
            // new velocity.
            RegisterCells(t, p);
            continue;
        }
        m_timeObstacleEvent = 0;
        return result;
    }
}

bool Agent::ContactPass(uint32_t t, const AgentPoint & p, bool recalc, bool separating) {
    AgentContext & ctx = AgentCtx();
    bool changed = false;
    // A contact further off than the timer's horizon is not looked for.
    float best = AGENT_FOREVER_MS * 0.001f;
    uint32_t next = 0;
    // The pending contact is the one to beat: 250 ms left means that only contacts within 0.25 s
    // replace it.
    if (!recalc && m_timeRadiusEvent) {
        best = (float)(int32_t)(m_timeRadiusEvent - t) * 0.001f;
        next = m_timeRadiusEvent - t;
    }
    bool restart = true;
    while (restart) {
        restart = false;
        ForEachIn(ctx, *this, ctx.scratch2, ctx.scratch2Words, 0, m_cells[1], [&] (Agent & other) {
            // Only a moving agent looks for contacts; a standing one ends the walk and leaves no
            // contact time.
            if (!IsMoving())
                return false;
            const AgentPoint q = other.GetPointAt(t, ctx.worldDims);
            const float rx = q.x - p.x, ry = q.y - p.y;
            const float vx = other.m_velocity[0] - m_velocity[0], vy = other.m_velocity[1] - m_velocity[1];
            const float dot = rx * vx + ry * vy;
            if (!(dot <= 0 || separating) || !(m_flags & AGENT_FLAG_COLLIDE) || !(other.m_flags & AGENT_FLAG_COLLIDE) || AgentPointSamePosition(q, p))
                return true;
            const float relLen = std::sqrt(rx * rx + ry * ry);
            const float speed = std::sqrt(m_velocity[0] * m_velocity[0] + m_velocity[1] * m_velocity[1]);
            // The quotient is the cosine between heading and neighbour, so agents 60 degrees or
            // more off the heading do not block.
            if (speed == 0 || (rx * m_velocity[0] + ry * m_velocity[1]) / (relLen * speed) <= 0.5f)
                return true;
            const float r2 = AgentCombinedRadius2(ctx, *this, other);
            const float a = rx * rx + ry * ry;
            // They touch already. Reaching the target agent completes the move; with another agent
            // a side step is tried, and failing that the movement stops.
            if (r2 >= a) {
                uint32_t code = AGENT_NOTIFY_MOVE_STOPPED;
                AgentId otherId = 0;
                if (other.m_agent == m_targetAgent) {
                    code = AGENT_NOTIFY_MOVE_DONE;
                    otherId = other.m_agent;
                } else if (!AgentPointSamePosition(m_point, m_targetPoint)) {
                    const float centre[2] = { q.x, q.y };
                    AgentPoint step;
                    if (m_detourCount++ < MAX_DETOURS && SideStep(t, p, centre, r2, &step)) {
                        StartSegment(step, true, false);
                        ObstacleCheck(t, p);
                        RegisterCells(t, p);
                        changed = true;
                        // The walk must end because this agent has changed, and the search starts
                        // over. It cannot go on for ever: the agent either stands or uses up its
                        // detours.
                        restart = true;
                        return false;
                    }
                }
                PostMoveResult(code, otherId);
                Arrive(p);
                changed = true;
                restart = true;
                return false;
            }
            const float T = TimeToContact(a, vx * vx + vy * vy, dot, r2);
            if (T < best) {
                best = T;
                next = ContactMs(T);
            }
            return true;
        });
    }
    m_timeRadiusEvent = next ? AgentTimeNonZero(t + next) : 0;
    return changed;
}

// The counterpart of ContactPass: it looks for moving agents whose sight cells this one touches
// and brings their contact time forward, so that they need not poll for changes here.
void Agent::ObserverPass(uint32_t t, const AgentPoint & p, bool recalc, bool separating) {
    if ((m_flags & AGENT_FLAG_INVISIBLE) && !recalc)
        return;
    if (!AgentPointIsValid(p) || !(m_flags & AGENT_FLAG_COLLIDE))
        return;
    AgentContext & ctx = AgentCtx();
    const AgentCellRect rect = AgentMapRectFor(ctx.world[m_world].map, p, m_boundingRadius + ctx.def[m_definition].defaultRadius * 0.5f);
    ForEachIn(ctx, *this, ctx.scratch2, ctx.scratch2Words, 1, rect, [&] (Agent & other) {
        if (!other.IsMoving() || !(other.m_flags & AGENT_FLAG_COLLIDE))
            return true;
        const AgentPoint q = other.GetPointAt(t, ctx.worldDims);
        if (AgentPointSamePosition(q, p))
            return true;
        const float rx = p.x - q.x, ry = p.y - q.y;
        const float vx = m_velocity[0] - other.m_velocity[0], vy = m_velocity[1] - other.m_velocity[1];
        const float dot = rx * vx + ry * vy;
        if (!(dot <= 0 || separating))
            return true;
        const float r2 = AgentCombinedRadius2(ctx, other, *this);
        const float a = rx * rx + ry * ry;
        // An overlap counts as contact now, which ContactMs turns into 1 ms.
        const float T = r2 >= a ? 0.0f : TimeToContact(a, vx * vx + vy * vy, dot, r2);
        if (!std::isfinite(T))
            return true;
        const uint32_t when = AgentTimeNonZero(t + ContactMs(T));
        // The signed difference survives a clock wrap. A time is only ever brought forward here;
        // the other agent replaces it when it runs its own pass.
        if (!other.m_timeRadiusEvent || (int32_t)(when - other.m_timeRadiusEvent) < 0) {
            other.m_timeRadiusEvent = when;
            other.Schedule(t);
        }
        return true;
    });
}

// Finds a point beside the agent from which the way past a circle at c is free. It writes *step
// only on success.
bool Agent::SideStep(uint32_t t, const AgentPoint & p, const float c[2], float r2, AgentPoint * step) {
    if (!AgentPointIsValid(m_targetPoint) || AgentPointSamePosition(m_targetPoint, p))
        return false;
    const float tx = m_targetPoint.x - c[0], ty = m_targetPoint.y - c[1];
    if (r2 > tx * tx + ty * ty)
        return false;
    const float ux0 = m_targetPoint.x - p.x, uy0 = m_targetPoint.y - p.y;
    const float ulen = std::sqrt(ux0 * ux0 + uy0 * uy0);
    const float ux = ux0 / ulen, uy = uy0 / ulen;
    const float nx = uy, ny = -ux;
    // The signed distance of the centre from the line to the target; the sign tells on which side
    // it lies.
    const float dist = nx * (c[0] - p.x) + ny * (c[1] - p.y);
    const float r = std::sqrt(r2);
    // The line clears the circle by more than a unit, so stepping aside would gain nothing.
    if (std::fabs(dist) > r + 1)
        return false;
    // With r = 50 and a distance of 20 the step is 40 units, which puts the centre 60 from the
    // path, 10 more than needed.
    const float offset = r + 10 - std::fabs(dist);
    const float vlen = std::sqrt(m_velocity[0] * m_velocity[0] + m_velocity[1] * m_velocity[1]);
    if (vlen == 0)
        return false;
    float sx, sy;
    // The step goes at right angles to the velocity, away from the centre; a centre straight ahead
    // takes the second case.
    if (dist < 0)
        sx = m_velocity[1] / vlen, sy = -m_velocity[0] / vlen;
    else
        sx = -m_velocity[1] / vlen, sy = m_velocity[0] / vlen;
    AgentPoint cand = { p.x + sx * offset, p.y + sy * offset, p.plane, 0 };
    if (!AgentPointInside(cand) || !MapIsOnPathMap(cand) || !StepClear(t, p, cand))
        return false;
    unsigned count = 0;
    AgentPoint points[4];
    MapFindPath(p, { cand.x - p.x, cand.y - p.y }, 1, 4, &count, points);
    // No points means no walkable way to the step, and the planes checked below must all be the
    // agent's own, so a side step never changes plane.
    if (!count || count > 4)
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (points[i].plane != p.plane)
            return false;
    *step = cand;
    return true;
}

bool Agent::StepClear(uint32_t t, const AgentPoint & p, const AgentPoint & step) const {
    const float sx0 = step.x - p.x, sy0 = step.y - p.y;
    const float slen = std::sqrt(sx0 * sx0 + sy0 * sy0);
    if (slen == 0)
        return false;
    const float sx = sx0 / slen, sy = sy0 / slen;
    bool clear = true;
    AgentContext & ctx = AgentCtx();
    ForEachIn(ctx, *this, ctx.scratch, ctx.scratchWords, 0, m_cells[0], [&] (Agent & other) {
        const AgentPoint q = other.GetPointAt(t, ctx.worldDims);
        const float qx = q.x - p.x, qy = q.y - p.y;
        const float qlen = std::sqrt(qx * qx + qy * qy);
        // As in ContactPass, only agents less than 60 degrees off the step can block it.
        if (qlen == 0 || (sx * qx + sy * qy) / qlen <= 0.5f)
            return true;
        // Agents are tested for touching now; those met later along the step are left to
        // ContactPass.
        if (qx * qx + qy * qy <= AgentCombinedRadius2(ctx, *this, other)) {
            clear = false;
            return false;
        }
        return true;
    });
    if (!clear)
        return false;
    // The same speed that StartSegment will give the step, so the query below sees the real
    // velocity.
    const float speed = m_moveSpeed * m_maxSpeed;
    const float v[2] = { sx * speed, sy * speed };
    float rect[4], radius = 0;
    MathVec2 centre = {};
    CellRectWorld(m_cells[0], rect);
    // Half a millisecond is where ObstacleCheck's rounding gives 1 instead of 0, so an accepted
    // step is not blocked again at once.
    return MapQueryObstacle({ p.x, p.y }, { v[0], v[1] }, m_boundingRadius, { rect[0], rect[1], rect[2], rect[3] }, &centre, &radius) >= 0.0005f;
}
