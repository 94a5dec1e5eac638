// Attribute records of the character and its heroes, their points, and the
// ranks bought and given back.
#pragma once

#include <cstdint>

// Attribute records of the character and its heroes, at most
// CHAR_ATTRIB_AGENTS_MAX agents (a set past that is refused, logged). A set
// broadcasts UI_MSG_ATTRIB_CHANGED {agent, record}.
constexpr unsigned CHAR_ATTRIB_AGENTS_MAX = 16;
constexpr uint32_t UI_MSG_ATTRIB_CHANGED = 0x10000030;
struct CharAttrib {
    uint32_t attribute;
    uint32_t baseRank;
    int32_t level; // the level that scales skills
    uint32_t refund;
    int32_t cost; // of the next rank, -1 when none
};
struct UiMsgAttribChanged {
    uint32_t agentId;
    const CharAttrib * attrib;
};
bool CharCliAttribSetRecord (unsigned agentId, const CharAttrib & attrib); // Only the tests call this.
// The record of an attribute below CHAR_ATTRIBS; {attribute, 0, 0, 0, -1}
// when the agent has none (and for an attribute past the table).
CharAttrib CharCliAttribGet (unsigned agentId, unsigned attribute);
void CharCliAttribRemoveAll (); // Only the tests call this.

// The agent's attribute records in attribute order from *cursor (0 at the
// start), advancing it; null at the end.
const CharAttrib * CharCliAttribGetState (unsigned agentId, unsigned * cursor);
// Drops one record and broadcasts UI_MSG_ATTRIB_REMOVED {agent, attribute};
// false when there was none.
constexpr uint32_t UI_MSG_ATTRIB_REMOVED = 0x1000002d;
struct UiMsgAttribRemoved {
    uint32_t agentId;
    uint32_t attribute;
};
bool CharCliAttribRemove (unsigned agentId, unsigned attribute); // Only the tests call this.
// The agent's attribute points, unspent and in total. A change of the
// unspent points broadcasts UI_MSG_ATTRIB_POINTS_CHANGED {agent, points},
// of the total UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED {agent, points}. An agent
// without records has none.
constexpr uint32_t UI_MSG_ATTRIB_POINTS_CHANGED = 0x1000002e;
constexpr uint32_t UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED = 0x1000002f;
struct UiMsgAttribPoints {
    uint32_t agentId;
    uint32_t points;
};
bool CharCliAttribSetPoints (unsigned agentId, uint32_t available, uint32_t total);
uint32_t CharCliAttribGetPointsAvail (unsigned agentId);
uint32_t CharCliAttribGetPointsTotal (unsigned agentId);
// A rank bought or given back: raising only while the cost is known and
// the unspent points cover it, lowering only above rank 0. The change is
// applied at once (the rank, the level and the points; the cost of the
// rank after a raise and the refund of the rank under a lowering are not
// known until the server's record comes), broadcast as
// UI_MSG_ATTRIB_CHANGED and the points' message, and the agent's ranks go
// to the server as CHAR_MSG_ATTRIBUTES. False, nothing changed, otherwise
// (logged).
bool CharCliAttribIncrease (unsigned agentId, unsigned attribute);
bool CharCliAttribDecrease (unsigned agentId, unsigned attribute);
