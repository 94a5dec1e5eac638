// The reconnect question: an icon, a message and Yes and No, optionally
// with Yes held back for a few seconds while a countdown runs.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr int32_t UI_RECONNECT_CHILD_ICON = 0;
constexpr int32_t UI_RECONNECT_CHILD_MESSAGE = 1;
constexpr int32_t UI_RECONNECT_CHILD_TIMER = 2;
constexpr int32_t UI_RECONNECT_CHILD_YES = 3;
constexpr int32_t UI_RECONNECT_CHILD_NO = 4;

// Notifications to the parent.
constexpr uint32_t UI_RECONNECT_NOTIFY_YES = 6;
constexpr uint32_t UI_RECONNECT_NOTIFY_NO = 7;

// The seconds Yes waits in the timed form.
constexpr int UI_RECONNECT_WAIT_SECONDS = 3;

// The create parameter, required.
struct UiReconnectParam {
    uint32_t timed;
    const wchar_t * codedText;
};

int32_t UiReconnectProc (const FrameMsgHdr & hdr, void * msg, void * result);
