// What moves on the compass: a dot for every agent within range, the
// player's arrow when the compass is locked north-up, and the quest arrow
// pointing at the active quest's target; and the quest effect's step.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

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
};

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
