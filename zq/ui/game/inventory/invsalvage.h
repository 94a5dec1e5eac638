// The salvage window ("Salvage"): what to take from an item a salvage kit
// takes apart, one of up to three components or its materials. Cancel or
// any close gives the salvage up; Salvage takes the chosen option, asking
// first before materials are taken when a component was offered.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create record.
struct InvSalvageCreate {
    uint32_t salvagedId; // the item as the server names it
    uint32_t components[3]; // 0: none
    uint32_t itemId; // the pending item
    uint32_t kitId; // the pending kit
};

constexpr unsigned INV_SALVAGE_OPTION_MATERIALS = 3;
constexpr unsigned INV_SALVAGE_OPTION_NONE = 4;
constexpr int32_t INV_SALVAGE_CHILD_CONFIRM = 0;
constexpr int32_t INV_SALVAGE_CHILD_CANCEL = 1;
constexpr int32_t INV_SALVAGE_CHILD_SALVAGE = 2;
constexpr int32_t INV_SALVAGE_CHILD_CHANCE = 3;
constexpr int32_t INV_SALVAGE_CHILD_PROMPT = 4;
constexpr int32_t INV_SALVAGE_CHILD_OPTIONS = 5;
constexpr int32_t INV_SALVAGE_CHILD_PICTURE = 6;
// For owners' tests: the selected option.
constexpr uint32_t INV_SALVAGE_MSG_GET_SELECTED = 70; // result: uint32_t

constexpr uint32_t INV_SALVAGE_TEXT_PROMPT_STACK = 50580;
constexpr uint32_t INV_SALVAGE_TEXT_PROMPT_COMPONENTS = 38527;
constexpr uint32_t INV_SALVAGE_TEXT_PROMPT_MATERIALS = 51162;
constexpr uint32_t INV_SALVAGE_TEXT_CHANCE = 38528;
constexpr uint32_t INV_SALVAGE_TEXT_MATERIALS = 52136;
constexpr uint32_t INV_SALVAGE_TEXT_CONFIRM = 44177;
constexpr uint32_t INV_SALVAGE_TEXT_SALVAGE = 38526;
// The kit kind that never takes a component nor materials apart.
constexpr uint32_t INV_SALVAGE_KIT_PLAIN = 6;

int32_t InvSalvageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t SalvageOptionProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The chance in percent shown for a component: 0 with the plain kit,
// else 50 less 3 for each rank of the character's titles 45 and 46, at
// least 0.
unsigned InvSalvageChance (uint32_t kitId);
// Whether the salvaged item offers its materials with the kit.
bool InvSalvageHasMaterials (uint32_t salvagedId, uint32_t kitId);

// The item client's broadcasts of the salvage exchange: the server's
// answer {salvaged item, three components} and the end of the exchange.
constexpr uint32_t UI_MSG_SALVAGE_ANSWER = 0x100000fb;
constexpr uint32_t UI_MSG_SALVAGE_CLOSE = 0x100000fc;
constexpr uint32_t INV_SALVAGE_TEXT_NOT_SALVAGEABLE = 2516;
constexpr uint32_t INV_SALVAGE_TEXT_ASK_KIT = 31618;
constexpr uint32_t INV_SALVAGE_TEXT_ASK_RARE = 44178;
// The kit kind that takes materials at once.
constexpr uint32_t INV_SALVAGE_KIT_MATERIALS = 3;
