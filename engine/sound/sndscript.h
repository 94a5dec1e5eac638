// Sound scripts: a sound file may hold a small program instead of audio.
// Its code is loaded once and shared; every play of it runs in a context of
// its own, on the game's event context.
#pragma once
#include "base/rtl/handle.h"
#include "base/services/riff.h"
#include "engine/sound/snd.h"
#include <cstdint>

HANDLE_TYPE(HSndScriptCode);
HANDLE_TYPE(HSndScriptContext);

constexpr uint32_t SND_SCRIPT_CODE_KEY = HandleKey('s', 'c', 'o', 'd');
constexpr uint32_t SND_SCRIPT_CONTEXT_KEY = HandleKey('s', 'c', 't', 'x');
constexpr unsigned SND_SCRIPT_RIFF_TYPE = 8;
constexpr uint32_t SND_SCRIPT_CHUNK_STRINGS = 1;
constexpr uint32_t SND_SCRIPT_CHUNK_CODE = 2;
constexpr unsigned SND_SCRIPT_STACK = 32;
constexpr unsigned SND_SCRIPT_VARS = 32;
// The instructions one run may execute before the script is ended.
constexpr unsigned SND_SCRIPT_MAX_STEPS = 500;
// What a script may grow over its runs: the keyed values of its context and
// the keys of each envelope of its next sound; more are refused.
constexpr unsigned SND_SCRIPT_MAX_VALUES = 1024;
constexpr unsigned SND_SCRIPT_MAX_ENVELOPE_KEYS = 256;

// Loads the code of a script container; a container of another type is
// logged and gives null. The base directory is the path's directory, empty
// for an archive file id path.
HSndScriptCode SndScriptCodeLoad (const wchar_t path[], HRiff riff);
HSndScriptContext SndScriptContextCreate (HSndScriptCode code, const SndVector & position, float distance, uint32_t flags);
// Milliseconds until the script wants to run again; 0 when it has finished.
unsigned SndScriptRun (HSndScriptContext context);
void SndScriptStop (HSndScriptContext context, unsigned fadeMs);
void SndScriptSetPosition (HSndScriptContext context, const SndVector & position);
void SndScriptSetVolume (HSndScriptContext context, float volume);
int32_t SndScriptGetEnvironment (HSndScriptContext context);
float SndScriptGetLevel (HSndScriptContext context);
bool SndScriptTakeEnvFlag (HSndScriptContext context);
void SndScriptReset (HSndScriptContext context);
void SndScriptSetValue (HSndScriptContext context, uint32_t key, int32_t value);
void SndScriptSeedRandom (uint32_t seed);

// For tests: the context's program counter (-1 when ended), stack, variables
// and the record the next played sound takes.
int32_t SndScriptGetPc (HSndScriptContext context);
unsigned SndScriptGetStack (HSndScriptContext context, int32_t out[SND_SCRIPT_STACK]);
int32_t SndScriptGetVariable (HSndScriptContext context, unsigned index);
const SndInfo * SndScriptGetInfo (HSndScriptContext context);
unsigned SndScriptGetSoundCount (HSndScriptContext context);
