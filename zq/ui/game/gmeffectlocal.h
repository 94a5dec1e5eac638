// Shared by the effects window's files only.
#pragma once

#include "zq/ui/game/gmhud.h"

#include "engine/gr/grmodel.h"
#include "zq/char/cli/charbuff.h"

struct GmEffectSkillCreate {
    uint32_t agentId;
    uint32_t skillId;
};
struct GmEffectUpkeepCreate {
    uint32_t sourceAgentId;
    const CharBuffSource * buff;
};
// An icon's instance, for GmEffectSkillGetState (out instance pointer).
constexpr uint32_t GM_EFFECT_ICON_MSG_GET_STATE = FRAME_MSG_EX + 9;
// The tooltip side of an icon for the container's placement flags.
void GmEffectIconPlacement (FrameId icon, uint32_t placement);
// The icon's pop from a model of its image (the floater keeps its own
// reference) on the given layer, hiding the image child while it plays.
void GmEffectIconPop (FrameId icon, int32_t imageChild, int32_t floaterChild, int32_t layer, HGrModel model);
