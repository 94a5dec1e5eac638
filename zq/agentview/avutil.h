// Small shared functions of the agent view: attachment points of models,
// angle wrapping, the vertical-cylinder ray test of picking, the choice of
// a sequence among a model's variants, the table of sequence fallbacks and
// the agent view's log lines.
//
// Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned SEQ_FALLBACKS = 2;
constexpr uint32_t SEQ_NONE = 0xffffffff;
// Slots of the fallback hash: twice the smallest power of two above the
// row count + 1.
constexpr unsigned SEQ_HASH_SLOTS = 128;
// The letters that extend a sequence id into its variants.
constexpr unsigned SEQ_VARIANT_LETTERS = 8;
// The string of AvLogText's lines (a coded parameter, then the text).
constexpr uint32_t AV_LOG_TEXT_STRING = 1864;

// The first attachment point of model for key: 1 and the point, or 0 and
// (0, 0, 0) when it has none.
int AvGetAttachPoint (HModel model, uint32_t key, MathVec3 * out);
// The first n points: 1, or 0 (out untouched) when the model has fewer.
int AvGetAttachPoints (HModel model, uint32_t key, unsigned n, MathVec3 out[]);
// Frees the scratch of the attachment-point calls (at the agent view's stop).
void AvUtilShutdown ();

// One correction of 2 pi into [-pi, pi].
void AvWrapAngle (float * angle);

// A vertical cylinder; up is toward smaller z, so top < bottom.
struct AvCylinder {
    float x;
    float y;
    float radius;
    float top;
    float bottom;
};
// Whether the ray origin + t * direction (t >= 0) meets the cylinder's
// side nearer than *distance; on a hit *distance is the nearest crossing
// at t >= 0 (from inside the column, the far one). A vertical ray tests
// its point against the disc and crosses at the top and bottom planes.
bool AvIntersectCylinder (const AvCylinder & cylinder, const MathVec3 & origin, const MathVec3 & direction, float * distance);

// The id of the name extended by letter (a lower-case letter).
uint32_t SeqExtendId (uint32_t id, char letter);
// The row index for the sequence id: -1 when the model has none; with
// several rows, variant v > 0 gives row (v - 1) mod count, 0 a random one.
int SeqPick (HModel model, uint32_t id, unsigned variant);
// 1 for index -1, else the row's duration.
float SeqGetDuration (HModel model, int index);
// The time of the row's first event of kind key; +infinity for index -1
// or none.
float SeqGetEventTime (HModel model, int index, uint32_t key);
// Attempt 0 is the id itself; 1 and 2 the row's fallbacks (SEQ_NONE when
// the id has no row or the column is empty). attempt <= SEQ_FALLBACKS.
uint32_t SeqGetFallback (uint32_t id, unsigned attempt);
// At the agent view's start: fills the fallback hash and registers the
// letter variants with the model layer (once per program).
void SeqInitialize ();

// Formats into 256 characters and logs.
void AvLog (int severity, const char format[], ...) __attribute__((format(ms_printf, 2, 3)));
// Formats into 256 characters, puts the text after the coded parameter in
// AV_LOG_TEXT_STRING and logs the decoded line.
void AvLogText (int severity, const wchar_t parameter[], const char format[], ...) __attribute__((format(ms_printf, 3, 4)));

// The map point's ground position: {x, y, the ground height from a start
// height of 1}.
MathVec3 AvMapMakePoint (const AgentPoint & point);
