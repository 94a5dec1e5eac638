// Effect models: models of spells, hits and splashes that a view spawns on
// or around an agent as ghosts (avghost.h), or links to the agent's model.
// A model whose file is not downloaded yet waits in the pending list; every
// frame the waiting ones, in the order they came, are spawned as soon as
// their file is there.
//
// The list holds at most AV_EFFECTS_PENDING_MAX: a further one makes the
// oldest go, with a log line.
//
// Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned AV_EFFECTS_PENDING_MAX = 256;

// Modes.
constexpr uint32_t AV_EFFECT_ATTACH = 0x1; // on the owner's model at the file's attachment key
constexpr uint32_t AV_EFFECT_SCALE = 0x2; // by the owner's radius / 14
constexpr uint32_t AV_EFFECT_FOLLOW = 0x4; // the ghost follows the owner
constexpr uint32_t AV_EFFECT_AT_POINT = 0x8; // the ghost stands at the point

// Attachment keys with a second copy of the model.
constexpr uint32_t AV_EFFECT_KEY_PAIR = 0x1d0cf4fe;
constexpr uint32_t AV_EFFECT_KEY_PAIR_FIRST = 0x5f19ea9b;
constexpr uint32_t AV_EFFECT_KEY_PAIR_SECOND = 0x932b878;

struct AvEffectModel {
    AgentId owner;
    // The ghost's life in seconds: 0 one pass of its sequence.
    float duration;
    // The file by id, or (id 0) by a plain name, spawned at once.
    FileId fileId;
    const wchar_t * fileName;
    uint32_t mode;
    uint32_t sequence;
    uint32_t ghostFlags;
    uint32_t modelFlags;
    MathVec3 point;
    // Beamed to or faced, when alive.
    AgentId target;
    // Tinted in this team colour (0 none).
    uint32_t teamColor;
};

struct AvGhost;

// The ghost when the model is spawned at once as one; null when it is
// linked to the owner's model, waits for its file, or its owner has no view
// (a model standing at a point needs none).
AvGhost * AvEffectSubmit (const AvEffectModel & effect);
// An effect's model file from the effect table: the special client kinds'
// variant when the row has one, else its main file; 0 for an effect
// without a model (logged).
FileId AvEffectGetFile (uint32_t effectId);
// The frame: spawns the waiting models whose file came.
void AvEffectUpdatePending ();
// The owner's view goes: its waiting models and those aimed at it go too.
void AvEffectForgetAgent (AgentId agent);
unsigned AvEffectPendingCount ();
void AvEffectShutdown ();
