// The upkeep tooltip: a maintained effect in the upkeep part of the
// effects window: the skill's name, the agent it is kept on, and a fixed
// line. Its texts are those of the moment it opened. Given to
// FrameSetTooltip with a GmUpkeepInfoCreate; its base class is the
// tooltip window (UiCtlTipProc).
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct GmUpkeepInfoCreate {
    uint32_t buffId; // not read
    uint32_t skillId;
    uint32_t targetAgentId;
};
static_assert(sizeof(GmUpkeepInfoCreate) == 12);

constexpr int32_t GM_UPKEEP_INFO_CHILD_SKILL = 0;
constexpr int32_t GM_UPKEEP_INFO_CHILD_TARGET = 1;
constexpr int32_t GM_UPKEEP_INFO_CHILD_LINE = 2;
constexpr uint32_t GM_UPKEEP_INFO_SKILL_COLOR = 0xffffff80;
constexpr uint32_t GM_UPKEEP_INFO_TEXT_COLOR = 0xffffffff;
constexpr uint32_t GM_UPKEEP_INFO_TEXT_NO_NAME = 704;
constexpr uint32_t GM_UPKEEP_INFO_TEXT_LINE = 1114;
// The agent view's type of a character.
constexpr uint32_t GM_UPKEEP_INFO_AGENT_TYPE_CHARACTER = 219;
constexpr uint32_t GM_UPKEEP_INFO_CLASS_FLAG = 0x20;

int32_t GmUpkeepInfoProc (const FrameMsgHdr & hdr, void * msg, void * result);
