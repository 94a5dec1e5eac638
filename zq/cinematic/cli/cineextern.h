// What the cinematic client calls of modules that have no header of their
// own yet: the agent view, the map's terrain option and the environment,
// and the downloader, each declared here as its module defines it (the
// program links their definitions); and the frame system's broadcast
// through its own header.
#pragma once

#include "engine/frame/frame.h"

#include "engine/sound/snd.h"

#include <cstdint>

// Agent view.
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

// The map's terrain option and the environment's fades (the map core and
// post-processing are called through their own headers).
void MapSetTerrainOption (uint32_t value);
void EnvFade (uint32_t tag, uint32_t target, float seconds);

// Downloader: a cinematic begins (1) or ends (0).
void DownloadSetCinematicMode (unsigned flag);
