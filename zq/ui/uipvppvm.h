// The PvP/PvE choice page: the first page of character creation, child
// UI_PREGAME_CHILD_CREATE_PAGE of the pre-game scene. It notifies its
// parent UI_PVPPVM_NOTIFY_BACK when Back is pressed and
// UI_PVPPVM_NOTIFY_PROCEED with the choice (0 PvE, 1 PvP) to go on.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr int32_t UI_PVPPVM_CHILD_TITLE = 1;
constexpr int32_t UI_PVPPVM_CHILD_CAROUSEL = 2;
constexpr int32_t UI_PVPPVM_CHILD_BACK = 3;
constexpr int32_t UI_PVPPVM_CHILD_NEXT = 4;
constexpr uint32_t UI_PVPPVM_NOTIFY_BACK = 6;
constexpr uint32_t UI_PVPPVM_NOTIFY_PROCEED = 7; // value: the choice
constexpr uint32_t UI_PVPPVM_CHOICE_PVE = 0;
constexpr uint32_t UI_PVPPVM_CHOICE_PVP = 1;

int32_t UiPvpPvmPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
