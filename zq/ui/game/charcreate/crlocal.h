// The creation pages' procedures and what they share.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Every page gets the context as its create parameter.
int32_t CrAppearanceProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrBodyScaleProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrCameraHelpProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrChapterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrAppearanceDollProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrItemColorProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrNameProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The class of the appearance pickers' and the height page's labels: the
// label band's art under the text.
int32_t CrPickLabelArtProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The name page's children: the caption and the name entry.
constexpr int32_t CR_NAME_CHILD_CAPTION = 0;
constexpr int32_t CR_NAME_CHILD_ENTRY = 1;
int32_t CrProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrSexProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrStateProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrStateButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A state button's message: the current state (msg, as a word).
constexpr uint32_t CR_STATE_BUTTON_MSG_SET_CURRENT = 70;
int32_t CrStateCreateProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The item colour page's picks.
class CrContext;
struct CrItemPickParam {
    unsigned slot; // the context slot
    CrContext * context;
};
int32_t CrItemColorPickProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrShowHeadProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t CR_ITEM_PICK_MSG_SET_COLOR = 70; // msg: the colour as a word
constexpr uint32_t CR_ITEM_PICK_MSG_SET_ITEM = 71; // msg: the item id as a word
constexpr uint32_t CR_ITEM_PICK_MSG_INVALIDATE = 72;
constexpr uint32_t CR_ITEM_PICK_NOTIFY_SHOW_HEAD = 6; // value: the show flag
constexpr uint32_t CR_ITEM_PICK_NOTIFY_COLOR = 7; // param: CrItemPickNote
struct CrItemPickNote {
    unsigned slot;
    unsigned index; // in the creation colours
};

// The appearance pickers and their cells.
int32_t CrAppearancePickProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CrAppearanceCellProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t CR_PICK_MSG_EXPAND = 70; // msg: the flag as a word
constexpr uint32_t CR_CELL_MSG_SELECTED = 84; // msg: the flag as a word

// The doll's download list: the equipment slots whose item waits for its
// files.
int32_t CrDownloadProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t CR_DOWNLOAD_MSG_ADD = 70; // msg: the equipment slot as a word
constexpr uint32_t CR_DOWNLOAD_MSG_REMOVE = 71; // msg: the equipment slot as a word
// The list's entries in order (result: uint32_t[ITEM_EQUIP_SLOTS + 1], the
// count first), for tests.
constexpr uint32_t CR_DOWNLOAD_MSG_GET_ENTRIES = 72;

// The pages' notification that moves creation to the next state.
constexpr uint32_t CR_NOTIFY_NEXT = 6;

// The interface sound of the creation buttons.
constexpr uint32_t CR_SOUND_BUTTON = 0x2ACE0;
void CrPlayButtonSound ();
