// What the mission client calls of modules that sit above it or beside it
// in the program: the frame system's broadcast, the text engine's coded
// texts, the log-in connection and the downloader, the preferences, the
// map, the agents and the cinematic client, each declared here as its own
// module defines it (the program links their definitions); and the party,
// guild, communication and trade clients' own headers.
#pragma once

#include "zq/comm/comm.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/party/cli/partycli.h"
#include "zq/trade/cli/tradecli.h"

#include "base/rtl/array.h"

#include <cstdint>

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);

// Text engine: coded texts in per-thread temporary buffers. Pairs are
// (code, value) ended by a code of 0: codes 1..6 and 13..15 numbers, 7..9
// plain wide strings, 10..12 coded texts.
const wchar_t * TextEncode (unsigned stringId);
const wchar_t * TextEncodeFormat (unsigned stringId, ...);

// Log-in connection and downloader.
void GcRequestDefaultGameServer ();
void GcRequestGameServer (unsigned gameType, unsigned missionId, uint32_t value, int region, const wchar_t characterName[], const uint8_t characterKey[16], const uint8_t block[16], int extra);
void GcGetLoginGuid (uint8_t guid[16]);
int GcGetTerritory ();
int GcGetHomeTerritory ();
bool ITrackIsLoadingScreenActive ();
constexpr unsigned DOWNLOAD_FLAG_CANCELABLE = 0x01;
constexpr unsigned DOWNLOAD_FLAG_LOW_PRIORITY = 0x08;
void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags);
void DownloadWhenIdle (void (*proc)(), unsigned flag);
void DownloadCancelWhenIdle (void (*proc)());
void DownloadCancelAll ();

// Preferences: 10 the text language, 11 the other language use.
uint32_t PrefGetValue (unsigned valueId);

// Map core and environment.
bool MapIsCreated ();
bool MapIsPathDataInSync ();
void EnvFade (unsigned tag, unsigned target, float seconds);
void EnvSwitchOn (unsigned mode);
void EnvSwitchOff ();

// Agent view and composites.
void AvPlaySoundCue (unsigned cue);
void CompositeCollectAllFiles (TArray<uint32_t> * files);
void CompositeCollectFiles (unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files);
