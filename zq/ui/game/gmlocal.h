// What the game view's files share among themselves.
#pragma once

#include <cstdint>

// The facts that decide whether the camera may look through another
// character's eyes, gathered from the mission, party, character clients
// and the agent view by GmCanViewAgent and GmCanViewPlayer.
struct GmViewFacts {
    bool observing;
    unsigned ownPlayerId;
    bool ownCharacterDead; // the own character exists and is dead
    bool inOwnParty; // the player, or the henchman or hero, is of the own party
};
// The player rule over gathered facts.
bool GmCanViewPlayerBy (unsigned playerId, const GmViewFacts & facts);
// The rule for an agent that is no player's character: controlled agent
// (0 none) and the facts (inOwnParty for the agent as a henchman or hero).
bool GmCanViewOtherAgentBy (unsigned agentId, unsigned controlledAgent, const GmViewFacts & facts);
