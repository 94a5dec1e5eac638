// The agent view: what shows the agents (views, animation, sounds), as the
// game clients call it. Its library is not part of the program yet:
// Zq.exe links a stand-in (zq/main/standin).
#pragma once

#include "engine/sound/snd.h"

#include <cstdint>

bool AvValidate (unsigned agentId);
void AvGetPosition (unsigned agentId, float point[3]);
float AvGetHeight (unsigned agentId);
void AvAnimate (unsigned agentId, uint32_t animation, unsigned loop, uint32_t offset);
void AvAnimationOpVariant (unsigned agentId, uint32_t value, unsigned variant);
void AvAnimationOpValue (unsigned agentId, uint32_t value);
void AvAnimationOpScaled (unsigned agentId, uint32_t value, float scale);
void AvAttachSound (unsigned agentId, HSound sound);
void AvDetachSounds (unsigned agentId);
void AvSetScale (unsigned agentId, float scale, uint32_t value);
void AvSetViewOption (unsigned agentId, uint32_t value);
void AvStopAnimation (unsigned agentId);
void AvEnterCinematic ();
void AvLeaveCinematic ();
void AvPlaySoundCue (unsigned cue);

// Character views.
void AvCharRefresh (unsigned agentId);
void AvCharRefreshAll ();

// Gadget views.
unsigned AvGadgetCreate (unsigned agentId, unsigned typeIndex);
void AvGadgetDestroy (unsigned agentId);
void AvGadgetReset (unsigned agentId);
void AvGadgetSetValue (unsigned agentId, uint32_t value);
void AvGadgetSetTeam (unsigned agentId, uint32_t teamToken);
void AvGadgetSetStateOn (unsigned agentId, uint32_t flags);
void AvGadgetSetStateOff (unsigned agentId, uint32_t flags);
void AvGadgetSetFlag20 (unsigned agentId, uint32_t bit);

// The agent's player (0 when it is no player's character) and its status
// bits (0x10 dead); 0 for an agent without a view.
unsigned AvGetPlayerId (unsigned agentId);
uint32_t AvGetStatus (unsigned agentId);
