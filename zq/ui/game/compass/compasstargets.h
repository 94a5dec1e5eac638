// What moves on the compass: a dot for every agent within range, the
// player's arrow when the compass is locked north-up, and the quest arrow
// pointing at the active quest's target; and the quest effect's step.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grmodel.h"

#include <cstdint>
#include <vector>

constexpr unsigned COMPASS_AGENT_GROUPS = 7;

struct CompassDot {
    uint32_t agent;
    MathVec2 point; // in the frame
    uint32_t drawFlags; // 1 dimmed, 2 the second dot image
};

struct CompassQuestArrow {
    bool inside;
    MathVec2 point; // in the frame
    float angle;
    float pulse;
    uint32_t alpha;
};

struct CompassTargets {
    MathRect rect;
    std::vector<CompassDot> dots;
    TArray<uint32_t> found; // the agent view's list of one group, kept between frames
    int32_t questId = -1;
    bool hasQuest = false;
    MathVec2 questPos = {};
    float spin = 0;
    CompassQuestArrow arrow = {};
    // The models, made by CompassTargetsCreate: the dots in one dynaset,
    // the target's highlight, the quest arrow and the player's arrow.
    FrameId frameId = 0;
    HGrDynaset dotSet = nullptr;
    HGrModel dotModel = nullptr;
    std::vector<uint16_t> indices; // the dots' quads, kept between frames
    bool dotsCut = false; // logged once
    HGrModel highlight = nullptr;
    HGrModel questArrow = nullptr;
    HGrModel playerArrow = nullptr;
    bool observing = false; // which art the player's arrow shows
};

// The compass's agents and quest target over the disc rectangle of the
// compass frame; the quest shown at first is the character client's
// active one. Destroy takes null.
CompassTargets * CompassTargetsCreate (FrameId frameId, const MathRect & rect);
void CompassTargetsDestroy (CompassTargets * targets);
void CompassTargetsResize (CompassTargets * targets, const MathRect & rect);
void CompassTargetsAddContent (CompassTargets * targets, FrameId frameId);
// One frame around centre c turned by d: the dots, the highlight, the
// player's arrow turned to the heading, the quest arrow and its effect.
void CompassTargetsUpdate (CompassTargets * targets, const MathVec2 & centre, const MathVec2 & dir, const MathVec2 & heading, float seconds);
// The quest arrow points at the position; with the effect, the quest
// effect's flourish and sound start over it.
void CompassTargetsSetQuest (CompassTargets * targets, uint32_t questId, const MathVec2 & position, bool effect);
void CompassTargetsClearQuest (CompassTargets * targets);
// The quest the arrow shows, -1 none.
int32_t CompassTargetsGetQuest (const CompassTargets * targets);

// The agents of the seven groups inside the disc around centre c turned
// by d, the excluded agent left out (0 none).
void CompassTargetsCollect (CompassTargets * targets, const MathVec2 & centre, const MathVec2 & dir, uint32_t excluded);
// The quest arrow after t seconds; false while there is no quest target.
bool CompassTargetsUpdateQuest (CompassTargets * targets, const MathVec2 & centre, const MathVec2 & dir, float seconds);

// The quest effect: two rings that swell and shrink in one second.
struct CompassQuestEffect {
    struct HGrModel__ * model = nullptr; // the two rings
    float size = 65.0f;
    float smoothTime = 0.5f;
    float scale = 0.0001f;
    float target = 0;
    float velocity = 0;
    float time = 0;
};
// One step of t seconds: the colour word; *done once the effect is over.
uint32_t CompassQuestEffectStep (CompassQuestEffect * effect, float seconds, bool * done);
