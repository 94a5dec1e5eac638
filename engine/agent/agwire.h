// The agent channel's records as the wire carries them (net/PROTOCOL.md):
// the message codes of the server's messages and their records as the
// message layer hands them over (the code, then a slot a field, two for a
// vector), read by the agent worlds and written by the game servers.
#pragma once

#include <cstdint>
#include <limits>

struct AgentMsgCreateRec {
    uint32_t id;
    uint32_t agent;
    uint32_t defValue;
    uint32_t definition;
    uint32_t flags;
    float x, y;
    uint32_t plane;
    float dirX, dirY;
    uint32_t facing;
    float maxSpeed;
    float moveSpeed;
    float boundingRadius;
    uint32_t teamToken;
    float teamRadius;
    uint32_t timeStopMovement;
    uint32_t timeRotationEnd;
    uint32_t pointTime;
    uint32_t detourCount;
    float velX, velY;
    float targetX, targetY;
    uint32_t targetPlane;
    uint32_t targetAgent;
    float segX, segY;
    uint32_t segPlane;
};
static_assert(sizeof(AgentMsgCreateRec) == 29 * 4);

constexpr unsigned AGENT_MSG_LAGGING = 0x0C;
constexpr unsigned AGENT_MSG_NOT_LAGGING = 0x0D;
constexpr unsigned AGENT_MSG_TIME = 0x1F;
constexpr unsigned AGENT_MSG_TIME_BASE = 0x20;
constexpr unsigned AGENT_MSG_CREATE = 0x21;
constexpr unsigned AGENT_MSG_REMOVE = 0x22;
constexpr unsigned AGENT_MSG_NOTIFY = 0x23;
constexpr unsigned AGENT_MSG_CHECK = 0x24;
constexpr unsigned AGENT_MSG_SET_DEF_VALUE = 0x25;
constexpr unsigned AGENT_MSG_SET_DIRECTION = 0x26;
constexpr unsigned AGENT_MSG_SET_FLAGS = 0x27;
constexpr unsigned AGENT_MSG_SET_MAX_SPEED = 0x28;
constexpr unsigned AGENT_MSG_STOP = 0x29;
constexpr unsigned AGENT_MSG_MOVE = 0x2A;
constexpr unsigned AGENT_MSG_MOVE_TO_AGENT = 0x2B;
constexpr unsigned AGENT_MSG_SET_SPEED = 0x2C;
constexpr unsigned AGENT_MSG_SET_POINT = 0x2D;
constexpr unsigned AGENT_MSG_STOP_ROTATION = 0x2E;
constexpr unsigned AGENT_MSG_ROTATE = 0x2F;
constexpr unsigned AGENT_MSG_SET_TEAM_TOKEN = 0x30;

// Time (elapsed ms) and time base (the clock's ms).
struct AgentMsgTimeRec {
    uint32_t id;
    uint32_t ms;
};
// A message of one agent alone: remove, stop, stop rotation.
struct AgentMsgAgentRec {
    uint32_t id;
    uint32_t agent;
};
// A message of one agent and one word: notify (its value), check (the
// position hash), def value, flags (the low 8 bits) and team token.
struct AgentMsgValueRec {
    uint32_t id;
    uint32_t agent;
    uint32_t value;
};
struct AgentMsgSetDirectionRec {
    uint32_t id;
    uint32_t agent;
    float x, y;
    uint32_t facing;
};
struct AgentMsgSetMaxSpeedRec {
    uint32_t id;
    uint32_t agent;
    float maxSpeed;
};
// A move to a point (the target's plane, then the plane the agent moves
// on); a move to an agent has the agent after them.
struct AgentMsgMoveRec {
    uint32_t id;
    uint32_t agent;
    float x, y;
    uint32_t plane;
    uint32_t currentPlane;
};
struct AgentMsgMoveToAgentRec {
    uint32_t id;
    uint32_t agent;
    float x, y;
    uint32_t plane;
    uint32_t currentPlane;
    uint32_t targetAgent;
};
struct AgentMsgSetSpeedRec {
    uint32_t id;
    uint32_t agent;
    float moveSpeed;
    uint32_t facing;
};
struct AgentMsgSetPointRec {
    uint32_t id;
    uint32_t agent;
    float x, y;
    uint32_t plane;
};
// A turn toward an angle (an infinite one turns for ever its way) at a
// rate in radians a second.
struct AgentMsgRotateRec {
    uint32_t id;
    uint32_t agent;
    float angle;
    float rate;
};

// A standing agent's creation record: at (x, y) on plane 0, facing +x
// (direction (1, 0), facing code 1), at maxSpeed units a second with move
// speed 1, body radius 20 and team radius 10, colliding (flags 1), with no
// target and no segment end.
inline AgentMsgCreateRec AgentMsgStandingRec (uint32_t agent, uint32_t definition, uint32_t defValue, float x, float y, float maxSpeed) {
    constexpr float NONE = std::numeric_limits<float>::infinity();
    AgentMsgCreateRec r = {};
    r.id = AGENT_MSG_CREATE;
    r.agent = agent;
    r.defValue = defValue;
    r.definition = definition;
    r.flags = 1;
    r.x = x;
    r.y = y;
    r.dirX = 1;
    r.facing = 1;
    r.maxSpeed = maxSpeed;
    r.moveSpeed = 1;
    r.boundingRadius = 20;
    r.teamRadius = 10;
    r.targetX = r.targetY = NONE;
    r.segX = r.segY = NONE;
    return r;
}
