// What the gadget client calls of modules beside it: the agent view, the map's props, the mission client's teams, the team colour
// table, the character module, the texture colour adjustment and the frame
// system. Each is declared here as its own module defines it; the program
// links their definitions.
#pragma once

#include "zq/gadget/cli/gadgetcli.h"

#include "zq/mission/cli/mcconst.h"

#include <cstdint>

// Agent view: a gadget agent's view.
unsigned AvGadgetCreate (unsigned agentId, unsigned typeIndex);
void AvGadgetDestroy (unsigned agentId);
void AvGadgetReset (unsigned agentId);
void AvGadgetSetValue (unsigned agentId, uint32_t value);
void AvGadgetSetTeam (unsigned agentId, uint32_t teamToken);
void AvGadgetSetStateOn (unsigned agentId, uint32_t flags);
void AvGadgetSetStateOff (unsigned agentId, uint32_t flags);
void AvGadgetSetFlag20 (unsigned agentId, uint32_t bit);
// Composites the guild's cape onto a texture.
void CompositeBlitTexture (HGrTexture texture, unsigned zero, const uint32_t * guild, unsigned colorId);

// Map: the current map's props by id; unknown props are ignored.
using FMapPropTextureProc = void (*)(HGrTexture texture, uint32_t teamToken, unsigned flag);
void MapPropAnimate (unsigned propId, uint32_t sequenceId, unsigned mode);
void MapPropSetColor (unsigned propId, const TeamColorInfo & color);
void MapPropResetColor (unsigned propId, unsigned channel);
void MapPropSetObstacle (unsigned propId, unsigned obstacle, bool enabled);
void MapPropSetState (unsigned propId, unsigned state);
void MapPropSetTextureProc (unsigned propId, bool on, FMapPropTextureProc proc);

// Mission client: the teams of the current map.
bool MissionCliValidateTeam (uint32_t teamKey);
unsigned MissionCliGetTeamOwner (uint32_t teamKey, unsigned skip);
unsigned MissionCliGetTeamColor (unsigned partyId);
const uint32_t * MissionCliGetTeamGuild (unsigned partyId);

// Character module: server message 0x10d's four values.
void CharCliOnGadgetNotice (uint32_t value8, const wchar_t text[], uint32_t value32, uint32_t value16);

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);
