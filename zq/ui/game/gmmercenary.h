// The mercenary roster: up to eight hero slots dressed as the player's
// characters. A row of portraits picks a slot, a preview shows it, a
// spinner chooses the mercenary's chatter line; the current character is
// made the slot's mercenary, or the slot's mercenary deleted once its name
// is typed.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr int32_t MERCENARY_CHILD_APPLY = 0;
constexpr int32_t MERCENARY_CHILD_CANCEL = 1;
constexpr int32_t MERCENARY_CHILD_RANDOM = 2;
constexpr int32_t MERCENARY_CHILD_PREVIEW = 3;
constexpr int32_t MERCENARY_CHILD_SPINNER = 4;
constexpr int32_t MERCENARY_CHILD_COST = 5;
constexpr int32_t MERCENARY_CHILD_INFO = 6;
constexpr int32_t MERCENARY_CHILD_PICKER = 7;
constexpr int32_t MERCENARY_CHILD_CONFIRM = 8;

constexpr unsigned MERCENARY_SLOTS = 8;
// The account features whose counts add up to the slots.
constexpr unsigned MERCENARY_FEATURES[3] = { 121, 120, 119 };

// Picker messages and its notification (value: the slot).
constexpr uint32_t MERCENARY_PICKER_MSG_SET_VALUE = 84;
constexpr uint32_t MERCENARY_PICKER_MSG_SELECT = 85;
constexpr uint32_t MERCENARY_PICKER_MSG_SET_COUNT = 86;
constexpr uint32_t MERCENARY_PICKER_MSG_REFRESH = 87;
constexpr uint32_t MERCENARY_PICKER_NOTIFY_SLOT = 8;
// The preview's slot (below MERCENARY_SLOTS) and a portrait's selected flag.
constexpr uint32_t MERCENARY_PREVIEW_MSG_SET_SLOT = 85;
constexpr uint32_t MERCENARY_ICON_MSG_SET_SELECTED = 84;
// A portrait's art over its doll: the selected one's frame, the others'
// shade.
constexpr uint32_t MERCENARY_ART_SELECTED = 257163;
constexpr uint32_t MERCENARY_ART_SHADE = 144524;

// The window's state, for its owners' checks.
struct GmMercenaryState {
    int32_t selected;
    unsigned chatter;
    unsigned slotCount;
};
bool GmMercenaryGetState (FrameId window, GmMercenaryState * state);

// The chatter lines' text ids (index 0 .. 13) and the step through them,
// wrapping at both ends.
constexpr unsigned MERCENARY_CHATTER_LINES = 14;
uint32_t GmMercenaryChatterText (unsigned index);
unsigned GmMercenaryStepChatter (unsigned index, int32_t step);
// The slot count of the account's unlocks (at most MERCENARY_SLOTS).
unsigned GmMercenarySlotCount ();

int32_t MercenaryRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t MercenaryRosterPickerProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t MercenaryRosterIconProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t MercenaryPreviewProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t MercenaryConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result);
