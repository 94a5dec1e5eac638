// Flags: up to AV_FLAGS marker models that the compass stands on the
// ground, each an endless ghost of its flag's model.
//
// Flag numbers come from the game modules: one at or past AV_FLAGS is
// refused with a log line.
//
// Game thread only.
#pragma once

#include "zq/agentview/av.h"

#include "engine/agent/agentpoint.h"

#include "base/rtl/exe/file.h"

#include <cstdint>

// The model file of each flag.
constexpr FileId AV_FLAG_FILES[AV_FLAGS] = { 254690, 254695, 254696, 254697, 254695, 254695, 254695, 254695 };
// The ghost flags of a flag's ghost.
constexpr uint32_t AV_FLAG_GHOST_FLAGS = 0x2;

struct AvGhost;

// Moves the flag to the point (a flag already placed is taken away
// first); while the agents are hidden it is only taken away.
void AvFlagPlace (unsigned flag, const AgentPoint & point);
void AvFlagRemove (unsigned flag);
// The flag's ghost, null when it is not placed.
AvGhost * AvFlagGetGhost (unsigned flag);
void AvFlagShutdown ();
