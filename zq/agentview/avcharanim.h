// The characters' animation tables: 63 logical animations (idles,
// movement, attacks, casts, reactions, postures, death), each a sequence
// base or two that a model's sequence ids extend by the letter of the
// weapon kind in the hands; and a cache of per-model tables
// (CharAnimData) that resolve an animation and weapon kind to one of the
// model's sequences, trying the weapon kind's fallbacks and the sequence
// fallbacks, and remember what they found (or that nothing was found).
//
// A table no character holds any longer stays a minute before it goes.
//
// Game thread only.
#pragma once

#include "engine/model/mdlapi.h"

#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned CHAR_ANIMATIONS = 63;
constexpr unsigned CHAR_ANIM_NONE = 63;
constexpr unsigned CHAR_WEAPON_KINDS = 12;
constexpr unsigned CHAR_WEAPON_FALLBACKS = 8;
// Bases the caller supplies the sequence of; never looked up.
constexpr int32_t CHAR_ANIM_BASE_NONE = -1;
// A model's table holds at most this many rows of distinct sequence ids.
constexpr unsigned CHAR_ANIM_ROWS_MAX = 65535;
// The cache's purge runs at most this often, and drops tables released
// longer ago than the idle time (milliseconds of the view's clock).
constexpr unsigned CHAR_ANIM_PURGE_MS = 15000;
constexpr unsigned CHAR_ANIM_IDLE_MS = 60000;

struct CharAnimRow {
    int32_t baseA;
    int32_t baseB; // CHAR_ANIM_BASE_NONE when none
    uint32_t priority;
    uint32_t flags; // 0x1: the own weapon kind only on the first attempt
    uint32_t setA;
    uint32_t setB;
    uint32_t keep;
    uint32_t playFlags;
};
const CharAnimRow & CharAnimGetRow (unsigned animation);
char CharWeaponLetter (unsigned kind);
const uint8_t * CharWeaponFallbacks (unsigned kind);

// The movement animation for a horizontal velocity against the facing:
// standing, a turn (the record's turn flags, AV_FLAG_TURN_LEFT and
// AV_FLAG_TURN_RIGHT) or none (CHAR_ANIM_NONE); moving, one of eight
// directions in a row by the status (bit 0x8), a player's run, the speed
// and the alert.
unsigned CharAnimMovement (const MathVec2 & velocity, const MathVec2 & facing, uint32_t recordFlags, uint32_t status, bool player, bool alert);
// The idle animation: the dead pose, a posture's idle, the alert idles
// (also at random for a restless class), else the standing idle.
unsigned CharAnimIdle (uint32_t status, bool alert, bool restless);

struct CharAnimData;

// A counted reference to the model's table (by its file name, compared
// without case), built on first use; every call first purges the idle
// tables. idleVariants also collects the model's fidget variants.
CharAnimData * CharAnimGet (HModel model, bool idleVariants);
void CharAnimRelease (CharAnimData * data);
// The sequence id and index of the animation for the weapon kind; false
// (id 0xffffffff, index 0) when the model has none. A kind or animation
// out of range is refused (logged, false).
bool CharAnimResolve (CharAnimData * data, unsigned weaponKind, unsigned animation, uint32_t * id, unsigned * index);
// A skill's sequence of base: by the weapon kind's letter, its second and
// third fallbacks' and the unarmed letter, the first present; false and 0
// when none is.
bool CharAnimFindSkillSequence (const CharAnimData * data, unsigned weaponKind, uint32_t base, unsigned * index);
bool CharAnimHasAttachKey (const CharAnimData * data, uint32_t key);
// A random fidget variant, 0xffffffff when there is none.
uint32_t CharAnimRandomIdle (const CharAnimData * data);
// How many tables the cache holds, and how many of those wait idle.
unsigned CharAnimCacheCount ();
unsigned CharAnimIdleCount ();
void CharAnimShutdown ();
