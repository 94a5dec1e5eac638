// The map's ambient sound and area music, from its "Sound" chunk: a global
// ambient sound and music track and emitters placed in the map, each with
// an ambient sound, a music track or both, and three radii.
//
// Each frame the ambient sounds of the emitters around the listener are
// mixed by distance weight and the music of the one most relevant emitter
// cross-fades with the global music; two mixers start, re-level and stop
// the sounds. Names are pooled by the module, so they compare by pointer.
#pragma once

#include "engine/sound/snd.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t MAPSOUND_CHUNK_SIGNATURE = 0x6D736E64;
constexpr uint32_t MAPSOUND_CHUNK_VERSION = 2;
// A mixer plays this many sounds at most.
constexpr unsigned MAPSOUND_MIXER_PLAYING = 4;
constexpr unsigned MAPSOUND_STOP_FADE_MS = 1000;
constexpr unsigned MAPSOUND_DISABLE_FADE_MS = 500;
// The mixer key of the global record.
constexpr int32_t MAPSOUND_KEY_GLOBAL = -1;

struct MapSoundRecord {
    const wchar_t * ambient;
    const wchar_t * music;
    float x;
    float y;
    float innerSq;
    float midSq;
    float outerSq;
};

struct MapSoundMixerEntry {
    // Starting the sound gave no handle; it is not tried again.
    uint32_t failed;
    uint32_t stamp;
    // The emitter's index, MAPSOUND_KEY_GLOBAL for the global record.
    int32_t key;
    const wchar_t * name;
    HSound sound;
    float weight;
};

struct MapSoundMixer {
    uint32_t enabled = 1;
    // The update count.
    uint32_t stamp = 0;
    TArray<MapSoundMixerEntry> entries{ 10 };
};

struct MapSound {
    // Its position and radii take no part.
    MapSoundRecord global = {};
    TArray<MapSoundRecord> emitters{ 9 };
    MapSoundMixer ambient;
    MapSoundMixer music;
};

[[nodiscard]] MapSound * MapSoundCreate ();
// The sounds of a stripped chunk; null for a corrupt one. names is the
// chunk's dependency list (zero-terminated names ending at an empty one)
// or null.
[[nodiscard]] MapSound * MapSoundDataImport (unsigned bytes, const void * data, const wchar_t names[]);
void MapSoundDestroy (MapSound * sound);

void MapSoundSetEnabled (MapSound * sound, bool music, bool ambient);
void MapSoundUpdate (MapSound * sound, const MathVec2 & listener);

// Adds weight to the entry of key for this update (a new entry for a new
// key); nothing while disabled.
void MapSoundMixerAdd (MapSoundMixer * mixer, int32_t key, const wchar_t name[], float weight);
// Keeps the strongest MAPSOUND_MIXER_PLAYING entries of this update,
// starts their sounds of soundType and sets each volume to its share;
// the others fade out.
void MapSoundMixerUpdate (MapSoundMixer * mixer, unsigned soundType);
// Disabling fades every sound out and empties the mixer.
void MapSoundMixerEnable (MapSoundMixer * mixer, bool enabled);

// The references the module's pool holds to a name; 0 for one not held.
unsigned IMapSoundNameCount (const wchar_t name[]);
