// The agents' sounds: footsteps by ground and tile, weapon impacts with a
// crowd layer when many land at once, whooshes, voices, effect sounds and
// the sounds a model's data lists under a key, each a 3D sound of the
// sound engine at a world position.
//
// The "own" sounds are the focus character's: they play at a raised
// priority. Game thread only.
#pragma once

#include "engine/model/mdlapi.h"
#include "engine/sound/snd.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"

#include <cstdint>

// Flags of the one-shot sounds, and of those whose script values are set
// after the start (then detached and closed).
constexpr uint32_t AV_SOUND_FLAGS = 0x41;
constexpr uint32_t AV_SOUND_FLAGS_OWN = 0x2041;
constexpr uint32_t AV_SOUND_FLAGS_SCRIPTED = 0x1;
constexpr uint32_t AV_SOUND_FLAGS_SCRIPTED_OWN = 0x2001;

// Impact classes 1..7 of the sound sets, hit bits 0x1..0x200.
constexpr unsigned AV_IMPACT_CLASSES = 8;
constexpr unsigned AV_IMPACT_BITS = 10;
// The rate window: four windows of this many seconds.
constexpr float AV_IMPACT_WINDOW = 1.5f;
// More impacts than this in the four windows make the crowd layer possible.
constexpr unsigned AV_IMPACT_CROWD = 15;
// The model key an impact of class 0 falls back to.
constexpr uint32_t AV_IMPACT_FALLBACK_KEY = 0x371374d6;
constexpr unsigned AV_IMPACT_FALLBACK_CLASS = 3;

// Model sound keys of AvPlayModelSound's indexes.
constexpr unsigned AV_MODEL_SOUNDS = 6;

// Tile sounds: tile types 1..12, step kinds 1..10 (0 counts as 2), two
// feet.
constexpr unsigned AV_TILE_TYPES = 12;
constexpr unsigned AV_TILE_STEP_KINDS = 10;
constexpr unsigned AV_TILE_SOUND_KEYS = 240;

constexpr FileId AV_SOUND_WHOOSH = 301114;
constexpr FileId AV_SOUND_VOICE = 276806;
constexpr uint32_t AV_SCRIPT_WHOOSH_SPEED = 0xf604410c;
constexpr uint32_t AV_SCRIPT_VOICE_A = 0x590ba63d;
constexpr uint32_t AV_SCRIPT_VOICE_C = 0x590bc47e;
constexpr uint32_t AV_SCRIPT_VOICE_B_BIT = 0x590bc668;
constexpr uint32_t AV_SCRIPT_IMPACT_A = 0xd2064289;
constexpr uint32_t AV_SCRIPT_IMPACT_B = 0xd204d98e;

// The game's effect sounds (only effect 0 has one).
constexpr unsigned SOUND_EFFECTS = 1;

void AvSoundInit ();
void AvSoundShutdown ();

// One of the sound files the model's data lists under the key (chosen at
// random among several); null when none.
const wchar_t * AvSoundPickFile (HModel model, uint32_t key);

// The sound handles returned are null for the one-shot sounds.
HSound AvPlaySound3d (const wchar_t file[], const MathVec3 & position, bool own);
HSound AvPlaySound3dId (FileId file, const MathVec3 & position, bool own);
// index < AV_MODEL_SOUNDS; another plays nothing.
HSound AvPlayModelSound (HModel model, unsigned index, const MathVec3 & position, bool own);
// Kinds 0 and 1 by the first of the surface bits 0x20, 0x2, 0x200, 0x40;
// only at sound quality 2 and up, or 1 and up for own steps.
void AvPlayFootstep (unsigned kind, uint32_t surface, const MathVec3 & position, bool own);
// The model's sound for the tile type (1..12), step kind and foot (0, 1).
void AvPlayTileStep (HModel model, unsigned foot, unsigned stepKind, unsigned tileType, const MathVec3 & position, bool own);
void AvPlayEffectSound (unsigned effect, const MathVec3 & position, bool own);
// Nine tenths of the way from from to to; the speed goes to the script.
void AvPlayWhoosh (float speed, const MathVec3 & from, const MathVec3 & to, bool own);
void AvPlayVoice (uint32_t a, uint32_t b, uint32_t c, const MathVec3 & position, bool own);
// One impact: counted toward the crowd layer, then one of the hit bits
// sounds (chosen at random when several are set; none for 0 bits).
void AvPlayImpact (HModel model, unsigned impactClass, uint32_t hitBits, const MathVec3 & position, float distance, bool flagA, bool flagB, bool own);
// The impacts counted in the four windows.
unsigned AvSoundImpactTotal ();
unsigned AvGetWeaponSoundClass (unsigned itemType);

// The tables' files, for the views and the tests.
FileId AvSoundImpactFile (unsigned impactClass, uint32_t hitBit);
FileId AvSoundCrowdFile (unsigned impactClass);
FileId AvSoundFootstepFile (unsigned kind, uint32_t surface);
uint32_t AvSoundTileKey (unsigned foot, unsigned stepKind, unsigned tileType);
