// The network wait dialog and the timeout dialog: message boxes over a
// window while a server request runs, and with a countdown.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The wait dialog: a child of the window that starts a request (no create
// parameter). It stays hidden for DLG_NET_CANCEL_DELAY seconds, then shows
// itself with text 342 and a cancel button (text 24) and takes the focus.
// The cancel button notifies the parent DLG_NET_CANCEL_NOTIFY; the parent
// cancels the request, disables the dialog and destroys it with the reply.
constexpr float DLG_NET_CANCEL_DELAY = 3.0f;
constexpr uint32_t DLG_NET_CANCEL_NOTIFY = 7;
constexpr uint32_t DLG_TEXT_NET_WAIT = 342;
constexpr uint32_t DLG_TEXT_CANCEL = 24;
int32_t DlgNetCancelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The timeout dialog: its create parameter is the coded message (copied).
// The creator sets the buttons' texts through the message box's messages
// and starts the countdown with DlgTimeoutStart; the message then reads
// text 1416 with the message and the seconds left, once a second. At zero
// it notifies the parent DLG_TIMEOUT_NOTIFY (as the box's No button does)
// and destroys itself. A frame that stalls counts all the seconds that
// passed at once, never below zero.
constexpr uint32_t DLG_TIMEOUT_NOTIFY = 9;
constexpr uint32_t DLG_TEXT_TIMEOUT = 1416;
int32_t DlgTimeoutProc (const FrameMsgHdr & hdr, void * msg, void * result);
void DlgTimeoutStart (FrameId frameId, unsigned seconds);
