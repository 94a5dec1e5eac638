// The upgrade confirmation ("InvUpgrade"): the last step of applying an
// upgrade component to an item. It shows the item as it will be after the
// upgrade; Confirm sends the confirmation, any other way of closing the
// window cancels the upgrade.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create record: target, kind, preview item, component.
struct InvUpgradeCreate {
    uint32_t targetId;
    uint32_t kind;
    uint32_t previewId;
    uint32_t componentId;
};

// The item client's answers in the exchange: the server's preview of the
// upgraded item {first word, preview item, three more}, and the component
// accepted {two words}.
constexpr uint32_t UI_MSG_UPGRADE_PREVIEW = 0x10000106;
constexpr uint32_t UI_MSG_UPGRADE_READY = 0x10000107;

constexpr int32_t INV_UPGRADE_CHILD_CANCEL = 0;
constexpr int32_t INV_UPGRADE_CHILD_CONFIRM = 1;
constexpr int32_t INV_UPGRADE_CHILD_TEXT = 2;
constexpr int32_t INV_UPGRADE_CHILD_DESCRIPTION = 3;
constexpr int32_t INV_UPGRADE_CHILD_ICON = 4;
constexpr int32_t INV_UPGRADE_CHILD_NAME = 5;
constexpr uint32_t INV_UPGRADE_TEXT_PROMPT = 52391;
constexpr uint32_t INV_UPGRADE_TEXT_CONFIRM = 39909;

int32_t InvUpgrade (const FrameMsgHdr & hdr, void * msg, void * result);
