// What the gadget client calls of modules that have no header of their own
// yet: the agent view, the map's props and the texture colour adjustment,
// each declared here as its module defines it (the program links their
// definitions); and the mission client's teams, the team colour table, the
// character module's notice and the frame system's broadcast through their
// own headers.
#pragma once

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"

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
