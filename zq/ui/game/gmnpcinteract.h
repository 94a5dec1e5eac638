// The NPC interaction window: what a character or an object says and the
// answers the player may give, of which one is sent back.
#pragma once

#include "engine/frame/frame.h"
#include "zq/gadget/cli/gadgetcli.h"

// The game view opens the window on the gadget client's long text, an
// object's speech (its record {agent, text}); the server's options arrive
// one by one; a web page opened or declined releases a pending answer
// (each with the page's URL text).
constexpr uint32_t UI_MSG_DIALOG_BUTTON = 0x100000a1; // const GmDialogButton *
constexpr uint32_t UI_MSG_NPC_INTERACT = UI_MSG_GADGET_LONG_TEXT; // const UiMsgGadgetText *
constexpr uint32_t UI_MSG_URL_PROMPT_DECLINED = 0x1000017c;
constexpr uint32_t UI_MSG_URL_OPENED = 0x1000017d;

constexpr uint32_t GM_NPC_KIND_GADGET = 0;
constexpr uint32_t GM_NPC_KIND_CHARACTER = 1;
struct GmNpcInteraction {
    uint32_t kind; // GM_NPC_KIND_*
    uint32_t agentId;
    const wchar_t * codedText;
};

// Option types with a meaning of their own to the window.
constexpr uint32_t GM_NPC_TYPE_EDGE_BUTTON = 12;
constexpr uint32_t GM_NPC_TYPE_SKILL = 27;
constexpr uint32_t GM_NPC_TYPE_WEB_PAGE = 28;
constexpr uint32_t GM_NPC_TYPE_NONE = 29;
// The value of an option that closes the window without answering.
constexpr uint32_t GM_NPC_VALUE_CLOSE = 128;
struct GmDialogButton {
    uint32_t type;
    const wchar_t * codedLabel;
    uint32_t value;
    uint32_t extraId; // a skill id for type 27, a URL id for type 28
};

// The page's children, the window's and the page's message and
// notifications.
constexpr int32_t GM_NPC_PAGE_SPEECH = 0;
constexpr int32_t GM_NPC_PAGE_SERVER_OPTION = 1;
constexpr int32_t GM_NPC_PAGE_LINK_OPTION = 2;
constexpr int32_t GM_NPC_WINDOW_NAME = 0;
constexpr int32_t GM_NPC_WINDOW_EDGE_BUTTON = 1;
constexpr int32_t GM_NPC_WINDOW_VIEW = 2;
constexpr uint32_t GM_NPC_PAGE_MSG_ANSWER = 70; // msg: value as a word
constexpr uint32_t GM_NPC_NOTIFY_CHOSEN = 6; // option: param const GmNpcChoice *; page: close
constexpr uint32_t GM_NPC_NOTIFY_EDGE_BUTTON = 7; // page: param const GmDialogButton *
struct GmNpcChoice {
    uint32_t type;
    uint32_t value;
    uint32_t extraId;
};
// The icon of an option type: the large list's index, the small list's
// index with GM_NPC_ICON_SMALL, or GM_NPC_ICON_NONE.
constexpr int32_t GM_NPC_ICON_SMALL = 0x100;
constexpr int32_t GM_NPC_ICON_NONE = -1;
int32_t GmNpcOptionIcon (uint32_t type);

// True when the record's text is not empty and whole coded text.
bool GmNpcInteractionIsWhole (const GmNpcInteraction & record);
// Opens the window under the view for the record; a text that is empty
// or not whole coded text opens nothing (0, logged).
FrameId GmViewOpenNpcInteract (FrameId view, const GmNpcInteraction & record);
// The view's answer to UI_MSG_NPC_INTERACT: with a text, the NPC dialogs
// close and the window opens for the object, which becomes the vendor
// agent; without one the window closes.
void GmViewOnNpcInteract (FrameId view, const UiMsgGadgetText * msg);
unsigned GmViewGetVendorAgent ();
// A vendor interaction's start records its vendor.
void GmViewSetVendorAgent (unsigned agentId);

// The window (the view's dialog row), its page and an option.
int32_t NpcInteractProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t NpcDialogueProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t NpcOptionProc (const FrameMsgHdr & hdr, void * msg, void * result);
