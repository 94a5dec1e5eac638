// What the cinematic client calls of modules beside it: the agent view, the map, post-processing, the downloader, the text
// engine and the frame system. Each is declared here as its own module
// defines it; the program links their definitions.
#pragma once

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

// Map.
void MapEnterCinematic ();
void MapLeaveCinematic ();
unsigned MapGetMissionId ();
float MapGetTerrainAltitude (float x, float y);
void MapSetTerrainOption (uint32_t value);
void EnvFade (uint32_t tag, uint32_t target, float seconds);

// Post-processing overrides.
void PostProcBlendBloom (float amount);
void PostProcBlendContrast (float strength, float contrast);
void PostProcBlendTint (float amount, const uint8_t rgb[3], float saturation);
void PostProcFadeIn (float seconds);
void PostProcFadeOut (float seconds);

// Downloader: a cinematic begins (1) or ends (0).
void DownloadSetCinematicMode (unsigned flag);

// Text engine: a coded text with (code, value) pairs ended by code 0.
const wchar_t * TextEncodeFormat (uint32_t stringId, ...);

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);
