// The characters of the map: the agent definition's factory, the view sink
// and the server's records of the map's characters.
#pragma once

#include <cstdint>

// The characters of the map: agents of definition ZQ_AGENTDEF_CHAR. The
// character client registers the definition's factory
// (CharCliWorldRegister, with the game context); an agent's def value
// names what it is: a player id (below CHAR_CLASS_MONSTER_BASE) or a
// monster class (CHAR_CLASS_MONSTER_BASE + class id). Once the agent stands
// in both worlds its view is made through the view sink, removed with the
// agent; a def value that names no known monster class (no model file) or
// neither kind gets no view (logged). The view of the controlled agent
// takes the camera's focus, so do later changes of the controlled agent.
constexpr uint32_t CHAR_CLASS_MONSTER_BASE = 0x20000000;
constexpr uint32_t CHAR_CLASS_PLAYER_BASE = 0x30000000;
void CharCliWorldRegister ();
struct CharViewSink {
    void (*create)(uint32_t agent, uint32_t classKey); // a monster
    void (*createEx)(uint32_t agent, uint32_t classKey, uint32_t player); // a player's character
    void (*destroy)(uint32_t agent);
    void (*equip)(uint32_t agent, unsigned hand, uint16_t item); // item 0: the hand empties
    void (*refresh)(uint32_t agent); // the appearance is built again
    void (*focus)(uint32_t agent);
    bool (*exists)(uint32_t agent);
    void (*renamed)(uint32_t agent); // the display name changed
    // Every professions record of an agent, with or without a view (null:
    // not heard): a view made again meanwhile takes them again.
    void (*professions)(uint32_t agent, uint8_t primary, uint8_t secondary);
};
// Installs the sink (null removes it); the sink must outlive its use.
void CharCliSetViewSink (const CharViewSink * sink);
// The views that records changed are built again here, once a frame
// before the agents are drawn: an agent changed by many records within a
// frame is built once. An agent gone meanwhile is skipped.
void CharCliViewFlush ();
// The agent's def value as its factory took it (0 for an agent of no
// character).
uint32_t CharCliAgentGetDefValue (unsigned agentId);
// The game server's records of the map's characters (net/PROTOCOL.md,
// "Characters in the map"): a monster class {class id, model file, skin
// file} (CHAR_MSG_MONSTER_CLASS; a class past the table or a model file
// id that names no file is refused, logged) and what a character holds in
// a hand (CHAR_MSG_HAND_ITEM {agent, hand 0 or 1, item, 0 none}; refused,
// logged, for an agent with no character or a hand past the two); the
// hand goes to the view.
constexpr uint32_t CHAR_MSG_MONSTER_CLASS = 0x7e62;
constexpr uint32_t CHAR_MSG_HAND_ITEM = 0x7e63;
struct CharMsgMonsterClass {
    uint32_t code;
    uint32_t classId;
    uint32_t modelFile;
    uint32_t skinFile;
};
struct CharMsgHandItem {
    uint32_t code;
    uint32_t agent;
    uint32_t hand;
    uint32_t item;
};
