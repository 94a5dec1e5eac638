// The controlled character's actions on another agent.
#pragma once

#include <cstdint>

// The controlled character's actions on another agent, on the game
// connection (the core action menu and the game view's clicks send them):
// CHAR_MSG_ATTACK_AGENT {agent, call-out}, CHAR_MSG_GO_TO_AGENT {agent},
// CHAR_MSG_TALK_TO_AGENT {agent, call-out}, CHAR_MSG_PICK_UP_ITEM {agent,
// call-out} and CHAR_MSG_USE_GADGET {agent, call-out}. False, nothing
// sent (logged): no controlled character, one that is blocked, agent 0 or
// no game connection.
constexpr uint32_t CHAR_MSG_ATTACK_AGENT = 45;
constexpr uint32_t CHAR_MSG_GO_TO_AGENT = 58;
constexpr uint32_t CHAR_MSG_TALK_TO_AGENT = 64;
constexpr uint32_t CHAR_MSG_PICK_UP_ITEM = 70;
constexpr uint32_t CHAR_MSG_USE_GADGET = 88;
bool CharCliAttackAgent (unsigned agentId, bool callOut);
bool CharCliGoToAgent (unsigned agentId);
bool CharCliTalkToAgent (unsigned agentId, bool callOut);
bool CharCliPickUpItem (unsigned agentId, bool callOut);
bool CharCliUseGadget (unsigned agentId, bool callOut);
