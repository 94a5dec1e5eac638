// The frame system: every window and control of the user interface.
//
// A frame is a record named by a FrameId, placed under a parent, carrying a
// stack of frame procedures (its classes). Messages enter at the most
// derived class that is ready for them and travel down the stack through
// FrameDefProc. A child tells its parent about itself through
// notifications; modules tell every subscribed frame about changes through
// broadcasts. The frame loop is driven by the tick and frame events of the
// game's event context, on whose thread everything here runs: nothing is
// locked.
//
// Frame ids are checked on every call ("frameId", then "Validate(id)"). Any
// call that can run frame procedures can destroy frames, so ids kept
// across it must be checked again with FrameIsValid.
#pragma once

#include <cstdint>

// Index into the frame id table; 0 never names a frame. Calls that take a
// parent read 0 as the root frame.
using FrameId = uint32_t;

// What every frame procedure receives beside the message record.
struct FrameMsgHdr {
    FrameId frameId; // 0 for class init, class query and class term
    uint32_t msgId;
    void ** param; // this class's instance-data slot, null without a frame
    uint32_t style; // the frame's style flags
    uint32_t classFlags; // this class entry's flags
    uint32_t reserved; // this class entry's index; 0 for create and destroy
};

using FrameProc = int32_t (*)(const FrameMsgHdr & hdr, void * msg, void * result);

// Style flags read by the frame system; the other bits belong to the
// control families.
constexpr uint32_t FRAME_STYLE_HIDDEN = 0x1;
constexpr uint32_t FRAME_STYLE_DISABLED = 0x2;
constexpr uint32_t FRAME_STYLE_EPHEMERAL = 0x8;
constexpr uint32_t FRAME_STYLE_MODAL = 0x10;
constexpr uint32_t FRAME_STYLE_POPUP = 0x20;
constexpr uint32_t FRAME_STYLE_VIEW = 0x40;
constexpr uint32_t FRAME_STYLE_FILL_PARENT = 0x80;
constexpr uint32_t FRAME_STYLE_PARENT_RELAYOUT = 0x100;
constexpr uint32_t FRAME_STYLE_PARENT_UPDATE = 0x200;
constexpr uint32_t FRAME_STYLE_OVERLAY = 0x400;

// State bits.
constexpr uint32_t FRAME_STATE_SCROLLED = 0x1;
constexpr uint32_t FRAME_STATE_CLIPPED = 0x2;
constexpr uint32_t FRAME_STATE_CREATED = 0x4;
constexpr uint32_t FRAME_STATE_DESTROYING = 0x8;
constexpr uint32_t FRAME_STATE_DISABLED = 0x10;
constexpr uint32_t FRAME_STATE_FOCUS = 0x20;
constexpr uint32_t FRAME_STATE_MOUSE_OVER = 0x40;
constexpr uint32_t FRAME_STATE_DROP_TARGET = 0x80;
constexpr uint32_t FRAME_STATE_FIXED = 0x100; // set at creation, never changed
constexpr uint32_t FRAME_STATE_HIDDEN = 0x200;
constexpr uint32_t FRAME_STATE_OWN_OPACITY = 0x400;
constexpr uint32_t FRAME_STATE_LAID_OUT = 0x800;
constexpr uint32_t FRAME_STATE_NO_RENDER = 0x1000;
constexpr uint32_t FRAME_STATE_LAYOUT_REQUESTED = 0x2000;
constexpr uint32_t FRAME_STATE_HIDE_WHILE_INPUT_OFF = 0x4000;
constexpr uint32_t FRAME_STATE_TITLE_DRAG = 0x8000;
constexpr uint32_t FRAME_STATE_BORDER_DRAG = 0x10000;
constexpr uint32_t FRAME_STATE_TRANSPARENT = 0x20000;
// A frame with any of these bits is not drawn, nor are its descendants.
constexpr uint32_t FRAME_STATE_VISIBILITY = FRAME_STATE_CLIPPED | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;
constexpr uint32_t FRAME_STATE_INITIAL = FRAME_STATE_HIDE_WHILE_INPUT_OFF | FRAME_STATE_FIXED;

// Class flags: the frame system's own bit; the others are the base flags
// a derived class declared for its base.
constexpr uint32_t CLASS_FLAG_DISPATCHABLE = 0x80000000;

// Built-in messages. Private messages of a control family count from
// FRAME_MSG_EX; ids from FRAME_MSG_INTERFACE are the game modules'
// broadcasts.
constexpr uint32_t FRAME_MSG_ADD_ELEMENT = 1;
constexpr uint32_t FRAME_MSG_ACTIVATE = 2;
constexpr uint32_t FRAME_MSG_CHAR = 3;
constexpr uint32_t FRAME_MSG_CLASS_QUERY = 4;
constexpr uint32_t FRAME_MSG_CLASS_INIT = 5;
constexpr uint32_t FRAME_MSG_CLASS_TERM = 6;
constexpr uint32_t FRAME_MSG_CLOSE_QUERY = 7;
constexpr uint32_t FRAME_MSG_UPDATE_CONTENT = 8;
constexpr uint32_t FRAME_MSG_CREATE = 9;
constexpr uint32_t FRAME_MSG_CREATED = 10;
constexpr uint32_t FRAME_MSG_DESTROY = 11;
constexpr uint32_t FRAME_MSG_ENABLE = 12;
constexpr uint32_t FRAME_MSG_GET_MARGINS = 19;
constexpr uint32_t FRAME_MSG_HIT_TEST = 20;
constexpr uint32_t FRAME_MSG_BOUNDS_TEST = 21;
constexpr uint32_t FRAME_MSG_IME_CANDIDATE_CHANGE = 22;
constexpr uint32_t FRAME_MSG_IME_CANDIDATE_CLOSE = 23;
constexpr uint32_t FRAME_MSG_IME_CANDIDATE_OPEN = 24;
constexpr uint32_t FRAME_MSG_IME_STATUS = 25;
constexpr uint32_t FRAME_MSG_IME_READING_CLOSE = 26;
constexpr uint32_t FRAME_MSG_IME_READING = 27;
constexpr uint32_t FRAME_MSG_IME_SELECTION = 28;
constexpr uint32_t FRAME_MSG_IME_COMPOSITION = 29;
constexpr uint32_t FRAME_MSG_KEY_DOWN = 30;
constexpr uint32_t FRAME_MSG_FOCUS = 31;
constexpr uint32_t FRAME_MSG_KEY_UP = 32;
constexpr uint32_t FRAME_MSG_OPACITY = 33;
constexpr uint32_t FRAME_MSG_MOUSE_DOWN = 34;
constexpr uint32_t FRAME_MSG_MOUSE_OVER = 35;
constexpr uint32_t FRAME_MSG_MOUSE_OP_END = 36;
constexpr uint32_t FRAME_MSG_DRAG_MOVE = 37;
constexpr uint32_t FRAME_MSG_DRAG_DROP = 38;
constexpr uint32_t FRAME_MSG_DROP_TARGET = 39;
constexpr uint32_t FRAME_MSG_DRAG_OVER = 40;
constexpr uint32_t FRAME_MSG_NONCLIENT = 41;
constexpr uint32_t FRAME_MSG_MOUSE_MOVE = 42;
constexpr uint32_t FRAME_MSG_MOUSE_DELTA = 43;
constexpr uint32_t FRAME_MSG_MOUSE_UP = 44;
constexpr uint32_t FRAME_MSG_WHEEL = 45;
constexpr uint32_t FRAME_MSG_CHILD_NOTIFY = 46;
constexpr uint32_t FRAME_MSG_NOTIFY = 47;
constexpr uint32_t FRAME_MSG_RECT_CHANGED = 48;
constexpr uint32_t FRAME_MSG_RENDER = 49;
constexpr uint32_t FRAME_MSG_SHOW = 50;
constexpr uint32_t FRAME_MSG_LAYOUT = 51;
constexpr uint32_t FRAME_MSG_MEASURE = 52;
constexpr uint32_t FRAME_MSG_TEXT_STYLE = 53;
constexpr uint32_t FRAME_MSG_DECODED_TEXT = 54;
constexpr uint32_t FRAME_MSG_TIMER = 55;
constexpr uint32_t FRAME_MSG_MOVE_BEGIN = 56;
constexpr uint32_t FRAME_MSG_MOVE_END = 57;
constexpr uint32_t FRAME_MSG_SIZE_BEGIN = 58;
constexpr uint32_t FRAME_MSG_SIZE_END = 59;
// Broadcasts of the frame loop, delivered only to subscribed frames.
constexpr uint32_t FRAME_MSG_FRAME = 60;
constexpr uint32_t FRAME_MSG_TICK = 61;
constexpr uint32_t FRAME_MSG_INPUT_LANGUAGE = 62;
constexpr uint32_t FRAME_MSG_KEY_REMAP = 63;
constexpr uint32_t FRAME_MSG_LANGUAGE = 64;
constexpr uint32_t FRAME_MSG_MOUSE_FRAME = 65;
constexpr uint32_t FRAME_MSG_APP_MESSAGE = 66;
constexpr uint32_t FRAME_MSG_PRE_DRAW = 67;
constexpr uint32_t FRAME_MSG_END_FRAME = 68;
constexpr uint32_t FRAME_MSG_SCREEN_SIZE = 69;
constexpr uint32_t FRAME_MSG_EX = 70;
constexpr uint32_t FRAME_MSG_INTERFACE = 0x10000000;

// Notifications (records of messages 46 and 47).
constexpr uint32_t FRAME_NOTIFY_CLOSE = 1; // param: the veto word
constexpr uint32_t FRAME_NOTIFY_CREATED = 2;
constexpr uint32_t FRAME_NOTIFY_DESTROYED = 3;
constexpr uint32_t FRAME_NOTIFY_RECT_CHANGED = 4;
constexpr uint32_t FRAME_NOTIFY_MOUSE_DOWN = 5;
constexpr uint32_t FRAME_NOTIFY_EX = 6;

constexpr unsigned FRAME_CONTENT_LAYERS = 10;

// Message records.

// Message 4, sent to each class while the stack is built (frame id 0).
struct FrameClassQuery {
    FrameId parentId; // 0 when the new frame has no parent
    uint32_t * style; // the new frame's style flags, which a class may change
    void * createParam; // the param this class will receive
    FrameProc * baseProc; // out: the class's base, null for none
    uint32_t * baseFlags; // out: flags for the base's entry (bit 31 clear)
    void ** baseParam; // in: this class's param; out: the base's
};

// Messages 46 and 47.
struct FrameNotify {
    FrameId frameId; // the frame that raised it
    int32_t childId;
    uint32_t notifyId;
    uint32_t value;
    void * param;
};
static_assert(sizeof(FrameNotify) == 20);

// Message 1. y grows upward: y0 is the bottom edge.
struct FrameElement {
    uint32_t kind;
    uint32_t state;
    float rect[4]; // {x0, y0, x1, y1} in the frame's coordinates
    uint32_t layer;
    struct HGrModel__ ** model; // receives the model made, when not null
};

// The record of FrameSendTextMessage.
struct FrameTextMsg {
    const wchar_t * text;
    int32_t chars;
    float rect[4];
    uint32_t words[3];
    const void * params;
    void * models;
};

// Message 55.
struct FrameMsgTimer {
    uint32_t code;
    float elapsed; // seconds, at least the delay
};
static_assert(sizeof(FrameMsgTimer) == 8);

// Broadcast 60.
struct FrameMsgFrame {
    float smoothed;
    float raw;
    struct EventFrameRecord * frame; // handlers may shorten its interval
};
// Broadcast 61.
struct FrameMsgTick {
    float smoothed;
    float raw;
};
// Broadcast 62.
struct FrameMsgInputLanguage {
    uint32_t previous;
    uint32_t current;
};
// Broadcast 64.
struct FrameMsgLanguage {
    uint32_t language;
    uint32_t flag;
};
// Broadcast 65.
struct FrameMsgMouseFrame {
    FrameId current;
    FrameId previous;
};
// Broadcast 66: the EVENT_MESSAGE payload's three words and its bytes.
struct FrameMsgAppMessage {
    uint32_t code;
    uint32_t source;
    uint32_t bytes;
    const void * data;
};
// Broadcast 67.
struct FrameMsgPreDraw {
    float renderSeconds; // at most 1
};

// Lifetime.

// Creates a frame under parent (0: the root) with the most derived class
// proc (null: no classes). The result is the new id even when a handler
// destroyed the frame meanwhile.
FrameId FrameCreate (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, void * createParam, const wchar_t name[]);
// Destroys the frame and its descendants; an id that no longer names a
// live frame is ignored.
void FrameDestroy (FrameId frameId);
void FrameDestroyChildren (FrameId frameId);
// Asks the frame (message 7) and then the frame and its parent (close
// notification) whether it may close, then destroys it unless vetoed.
void FrameClose (FrameId frameId);
bool FrameIsValid (FrameId frameId);
void FrameAssertValid (FrameId frameId);
void FrameCheckRect (FrameId frameId, const void * rect);
int32_t FrameGetChildId (FrameId frameId);

// Class stacks.

int32_t FrameDefProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The deepest base of every procedure; answers message 1 with a solid quad
// of its layer's colour.
int32_t FrameRootProc (const FrameMsgHdr & hdr, void * msg, void * result);
unsigned FrameAddClass (FrameId frameId, FrameProc proc, uint32_t flags);
void FrameSetClass (FrameId frameId, unsigned index, FrameProc proc, uint32_t flags);
void FrameRemoveClass (FrameId frameId, unsigned index);
void FrameSetClassFlags (FrameId frameId, FrameProc proc, uint32_t set, uint32_t clear);
bool FrameHasClass (FrameId frameId, FrameProc proc);

// Messages.

int32_t FrameSendMessage (FrameId frameId, uint32_t msgId, void * msg, void * result);
int32_t FrameSendTextMessage (FrameId frameId, uint32_t msgId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t word0, uint32_t word1, uint32_t word2, const void * params, void * models);
int32_t FrameAddElementContent (FrameId frameId, uint32_t kind, uint32_t state, const float rect[4], uint32_t layer, struct HGrModel__ ** model);
void FrameNotifyParent (FrameId childId, uint32_t notifyId, uint32_t value, void * param);

// Broadcasts.

void FrameSubscribe (FrameId frameId, uint32_t msgId);
void FrameUnsubscribe (FrameId frameId, uint32_t msgId);
void FrameBroadcast (uint32_t msgId, void * msg, void * result);

// Relations, layers and popups.

constexpr unsigned FRAME_REL_FIRST_DEPTH = 0;
constexpr unsigned FRAME_REL_FIRST_CHILD = 1;
constexpr unsigned FRAME_REL_NEXT_DEPTH = 2;
constexpr unsigned FRAME_REL_LAST_CHILD = 3;
constexpr unsigned FRAME_REL_PREV_DEPTH = 4;
constexpr unsigned FRAME_REL_NEXT_CHILD = 5;
constexpr unsigned FRAME_REL_PREV_CHILD = 6;
constexpr unsigned FRAME_REL_LAST_DEPTH = 7;

FrameId FrameGetParent (FrameId frameId);
// The earliest created live child of parent (0: the root) with childId.
FrameId FrameGetChild (FrameId parent, int32_t childId);
// The related frame, or 0 at the end of the list; child is the given child
// for relations 2, 4, 5 and 6.
FrameId FrameGetRelative (FrameId frameId, unsigned relation, FrameId child);
bool FrameIsAncestor (FrameId ancestor, FrameId frameId);
void FrameSetLayer (FrameId frameId, int32_t layer);
// Side 0: right after sibling (none: first); side 1: right before it
// (none: last). Child order only.
void FrameReorder (FrameId frameId, unsigned side, FrameId sibling);
void FrameActivate (FrameId frameId);

// State and style.

// Returns 1 when the frame is shown (enabled) and nothing changed, 0 when
// hidden (disabled); after a change, the frame's answer to message 50 (12).
int32_t FrameShow (FrameId frameId, uint32_t show);
int32_t FrameEnable (FrameId frameId, uint32_t enable);
bool FrameIsShown (FrameId frameId);
bool FrameIsVisible (FrameId frameId);
bool FrameIsEnabled (FrameId frameId);
bool FrameIsEnabledInTree (FrameId frameId);
bool FrameIsDestroying (FrameId frameId);
bool FrameHasFocus (FrameId frameId);
bool FrameIsMouseOver (FrameId frameId);
void FrameSetOwnOpacity (FrameId frameId, uint32_t flag);
void FrameSetHiddenWhileSuspended (FrameId frameId, uint32_t flag);
void FrameEnableRender (FrameId frameId, uint32_t flag);
uint32_t FrameTestStyles (FrameId frameId, uint32_t mask);
void FrameSetUserData (FrameId frameId, uint32_t data);
uint32_t FrameGetUserData (FrameId frameId);
// Input is enabled while the nesting counter is 0 or more.
bool FrameEnableInput (uint32_t enable);
bool FrameIsInputEnabled ();

// Timers: one-shot, on frame time (the raw seconds of each frame pass).

void FrameSetTimer (FrameId frameId, uint32_t code, float seconds);
void FrameKillTimer (FrameId frameId, uint32_t code);

// The frame loop, screen size and UI scale.

struct HGrDevice__;
void FrameInit (struct HGrDevice__ * device);
void FrameTerm ();
float FrameGetPixelScale ();
float FrameSnapValue (float value);
void FrameSnapPoint (float point[2]);
void FrameSnapRect (float rect[4]);
void FrameSetUiScale (int32_t level);
int32_t FrameGetUiScale ();
bool FrameIsUiScaleAuto ();
// The scale factor of the current UI scale level and font set.
float FrameGetUiScaleFactor ();
// Flag 1 keeps the font set and the layout; flag 2 is passed on in
// broadcast 64.
void FrameSetLanguage (uint32_t language, uint32_t flags);
