// The message box: a dialog with an optional icon, a scrolling marked-up
// text, an optional check box and one to three push buttons chosen by
// style bits. The window that opens it (FrameCreate with the coded text
// as the create parameter, then the button labels by messages 73 to 78)
// hears the answer as a notification; the box then destroys itself unless
// DLG_MSG_STYLE_STAY_OPEN is set. A skin stacks a procedure above it that
// answers DLG_MSG_MSG_GET_SKIN. Interface thread only.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr uint32_t DLG_MSG_STYLE_BTN_CANCEL = 0x1000;
constexpr uint32_t DLG_MSG_STYLE_BTN_CHECK = 0x2000;
constexpr uint32_t DLG_MSG_STYLE_BTN_NO = 0x4000;
constexpr uint32_t DLG_MSG_STYLE_BTN_OK = 0x8000;
constexpr uint32_t DLG_MSG_STYLE_BTN_YES = 0x10000;
constexpr uint32_t DLG_MSG_STYLE_ICON_2 = 0x20000;
constexpr uint32_t DLG_MSG_STYLE_ICON_1 = 0x40000;
constexpr uint32_t DLG_MSG_STYLE_ICON_0 = 0x80000;
constexpr uint32_t DLG_MSG_STYLE_STAY_OPEN = 0x100000;
constexpr uint32_t DLG_MSG_STYLE_WIDE = 0x400000;
constexpr uint32_t DLG_MSG_STYLE_ICONS = DLG_MSG_STYLE_ICON_0 | DLG_MSG_STYLE_ICON_1 | DLG_MSG_STYLE_ICON_2;

// Children.
constexpr int32_t DLG_MSG_CHILD_ICON = 0;
constexpr int32_t DLG_MSG_CHILD_TEXT = 1; // a scroll view whose page is the marked-up text
constexpr int32_t DLG_MSG_CHILD_CANCEL = 2;
constexpr int32_t DLG_MSG_CHILD_CHECK = 3;
constexpr int32_t DLG_MSG_CHILD_NO = 4;
constexpr int32_t DLG_MSG_CHILD_OK = 5;
constexpr int32_t DLG_MSG_CHILD_YES = 6;

constexpr uint32_t DLG_MSG_MSG_GET_SKIN = 70; // result: DlgMsgSkin, preset null
constexpr uint32_t DLG_MSG_MSG_GET_CHECK = 71; // result: uint32_t
constexpr uint32_t DLG_MSG_MSG_SET_TEXT = 72; // msg: coded text
constexpr uint32_t DLG_MSG_MSG_SET_CANCEL_TEXT = 73; // msg: coded text
constexpr uint32_t DLG_MSG_MSG_SET_CHECK = 74; // msg: bool as a word
constexpr uint32_t DLG_MSG_MSG_SET_CHECK_TEXT = 75;
constexpr uint32_t DLG_MSG_MSG_SET_NO_TEXT = 76;
constexpr uint32_t DLG_MSG_MSG_SET_OK_TEXT = 77;
constexpr uint32_t DLG_MSG_MSG_SET_YES_TEXT = 78;
constexpr uint32_t DLG_MSG_MSG_SET_ICON = 79; // msg: const CtlImgImage *

constexpr uint32_t DLG_MSG_NOTIFY_LINK = 6; // value: the anchor id
constexpr uint32_t DLG_MSG_NOTIFY_CANCEL = 7;
constexpr uint32_t DLG_MSG_NOTIFY_CHECK = 8; // value: 1 checked, 0 unchecked
constexpr uint32_t DLG_MSG_NOTIFY_NO = 9;
constexpr uint32_t DLG_MSG_NOTIFY_OK = 10;
constexpr uint32_t DLG_MSG_NOTIFY_YES = 11;

// The preferred size is at least this.
constexpr float DLG_MSG_MIN_WIDTH = 330;
constexpr float DLG_MSG_MIN_HEIGHT = 130;

struct DlgMsgSkin {
    FrameProc buttonProc;
    FrameProc viewProc;
};

// The create parameter is the coded text, or null.
int32_t DlgMsgProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The icons of every box: a duplicate is kept (the previous one closed)
// until the quit event.
void DlgMsgSetImageList (HFrameImageList imageList);
