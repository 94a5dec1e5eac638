// The music driver: once a second it weighs the danger around the camera
// (the live enemies' levels against the party's) and, with the manager's
// alert count, switches the sound engine's music state between
// exploration (0) and battle (2). States 1 and 3 are the music scripts'
// own; while one holds, the driver keeps notes of nearby agent events for
// them.
//
// Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/math.h"

#include <cstdint>

constexpr int32_t MUSIC_STATE_NORMAL = 0;
constexpr int32_t MUSIC_STATE_BATTLE = 2;
// The sound engine's values the driver sets.
constexpr uint32_t MUSIC_KEY_COMBAT = 0x8f249bb0;
constexpr uint32_t MUSIC_KEY_STRONG_ENEMY = 0xccbdd8bd;
constexpr uint32_t MUSIC_KEY_HIGH_DANGER = 0x44f40ce5;
// The music scripts' callback that may end the battle music.
constexpr uint32_t MUSIC_CALLBACK_KEY = 0x4f262824;
// The filter masks of the party (live allies and players) and of the
// threat (live enemies).
constexpr uint32_t MUSIC_PARTY_MASK = 0x1f981;
constexpr uint32_t MUSIC_THREAT_MASK = 0x1f808;
constexpr float MUSIC_THREAT_RANGE = 2400;
constexpr float MUSIC_THREAT_NEAR = 1200;
constexpr float MUSIC_COMBAT_SECONDS = 30;
// The character flag of a strong enemy.
constexpr uint32_t MUSIC_CHAR_FLAG_STRONG = 0x800;
// The music codes MusicSetState takes.
constexpr unsigned MUSIC_CODES = 23;
// Notes: seven event kinds, four notes each, within this range of the
// camera, kept this many seconds.
constexpr unsigned MUSIC_NOTE_KINDS = 7;
constexpr unsigned MUSIC_NOTES_PER_KIND = 4;
constexpr float MUSIC_NOTE_RANGE = 1800;
constexpr float MUSIC_NOTE_SECONDS = 12;

void MusicInit ();
void MusicShutdown ();
// Once a frame.
void MusicUpdate (float seconds);
// The own character was hurt.
void MusicResetCombatTimer ();
// A music code (0..22) through the game's music table; others do nothing.
void MusicSetState (unsigned code);
void MusicNoteEvent (AgentId agent, const MathVec3 & position, uint32_t key);
void MusicForgetAgent (AgentId agent);

// What the driver holds.
bool MusicInCombat ();
float MusicGetDanger ();
float MusicGetCombatTimer ();
unsigned MusicNoteCount ();
