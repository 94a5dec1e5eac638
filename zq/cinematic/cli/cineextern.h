// What the cinematic client calls of modules beside it: the agent module
// and agent view, the map, the downloader, the text engine and the frame
// system, each declared here as its own module defines it (the program
// links their definitions); post-processing through its own header.
#pragma once

#include "engine/services/postproc/postproc.h"
#include "engine/sound/snd.h"

#include <cstdint>

// Agent module: the definition's factory receives the new agent's id (and
// its server data, which this one expects none of) and returns the agent's
// procedure and record.
using FAgentProc = unsigned (*)(void * record, unsigned op);
using FAgentCreate = FAgentProc (*)(unsigned agentId, const void * data, unsigned bytes, void ** record);
void AgentRegisterDef (unsigned def, FAgentCreate create);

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

// Map.
void MapEnterCinematic ();
void MapLeaveCinematic ();
unsigned MapGetMissionId ();
float MapGetTerrainAltitude (float x, float y);
void MapSetTerrainOption (uint32_t value);
void EnvFade (uint32_t tag, uint32_t target, float seconds);

// Downloader: a cinematic begins (1) or ends (0).
void DownloadSetCinematicMode (unsigned flag);

// Text engine: a coded text with (code, value) pairs ended by code 0.
const wchar_t * TextEncodeFormat (uint32_t stringId, ...);

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);
