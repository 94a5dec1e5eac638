// The skill tooltip: over any skill icon, the skill's name, a row of its
// cost and time icons, and its description at the rank that matters to
// the caller, with an optional hint naming the key that lets a hero use
// the skill or not. Given to FrameSetTooltip with a TipSkillMsgCreate;
// its base class is the tooltip window (UiCtlTipProc).
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct TipSkillMsgCreate {
    static constexpr uint32_t FLAG_SHOW_DISABLE_AI_HINT = 0x1;
    static constexpr uint32_t FLAG_SHOW_ENABLE_AI_HINT = 0x2;
    uint32_t m_skillId; // not 0
    uint32_t m_tipSkillFlags; // at most one of the hint flags
    uint32_t m_powerType; // TIP_SKILL_POWER_*
    uint32_t m_agentId; // whose rank counts, for TIP_SKILL_POWER_AGENT
    uint32_t m_powerValue; // the rank, for TIP_SKILL_POWER_EXPLICIT
};
static_assert(sizeof(TipSkillMsgCreate) == 20);
constexpr uint32_t TIP_SKILL_POWER_AGENT = 0;
constexpr uint32_t TIP_SKILL_POWER_RANGE = 1;
constexpr uint32_t TIP_SKILL_POWER_EXPLICIT = 2;

// Children: the stat controls by their stat type, the name and the
// description.
constexpr int32_t TIP_SKILL_CHILD_ADRENALINE = 1;
constexpr int32_t TIP_SKILL_CHILD_ENERGY = 3;
constexpr int32_t TIP_SKILL_CHILD_SACRIFICE = 4;
constexpr int32_t TIP_SKILL_CHILD_ACTIVATION = 5;
constexpr int32_t TIP_SKILL_CHILD_RECHARGE = 6;
constexpr int32_t TIP_SKILL_CHILD_UPKEEP_CODE = 7;
constexpr int32_t TIP_SKILL_CHILD_UPKEEP = 9;
constexpr int32_t TIP_SKILL_CHILD_STAT_TERM = 10;
constexpr int32_t TIP_SKILL_CHILD_DESCRIPTION = 11;
constexpr int32_t TIP_SKILL_CHILD_NAME = 12;
constexpr uint32_t TIP_SKILL_NAME_COLOR = 0xffffeab8;
constexpr uint32_t TIP_SKILL_DESCRIPTION_COLOR = 0xfff0f0f0;
// The key command whose key the hints name, and the hints' texts.
constexpr uint32_t TIP_SKILL_KEY_HERO_SKILL_TOGGLE = 208;
constexpr uint32_t TIP_SKILL_TEXT_DISABLE_AI_HINT = 54515;
constexpr uint32_t TIP_SKILL_TEXT_ENABLE_AI_HINT = 56680;
constexpr float TIP_SKILL_MIN_WIDTH = 200;
constexpr float TIP_SKILL_STAT_WIDTH = 35;

int32_t GmTipSkillProc (const FrameMsgHdr & hdr, void * msg, void * result);
