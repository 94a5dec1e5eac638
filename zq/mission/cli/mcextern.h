// What the mission client calls of modules that have no header of their
// own yet: the log-in connection and the downloader, the map's path state
// and the environment, the agents and the composites, each declared here
// as its module defines it (the program links their definitions); and the
// party, guild, communication, trade, preference, text and frame modules
// through their own headers.
#pragma once

#include "engine/frame/frame.h"

#include "zq/comm/comm.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/map/map.h"

#include "engine/text/text.h"

#include "base/rtl/array.h"

#include <cstdint>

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

// The map's path state (the rest of the map core through its header) and
// the environment.
bool MapIsPathDataInSync ();
void EnvFade (unsigned tag, unsigned target, float seconds);
void EnvSwitchOn (unsigned mode);
void EnvSwitchOff ();

// Agent view and composites.
void AvPlaySoundCue (unsigned cue);
void CompositeCollectAllFiles (TArray<uint32_t> * files);
void CompositeCollectFiles (unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files);
