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

#include "base/rtl/handle.h"
#include "base/rtl/math.h"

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
// Draws and presents what the frames show now, outside the frame loop: a
// screen whose progress must show while one long piece of work holds the
// loop (the map's load) calls it between the work's steps. No frame
// message goes out and no timer runs; nothing happens without a valid
// screen, or inside a frame being drawn.
void FrameDrawNow ();
// The device given to FrameInit (no new reference).
struct HGrDevice__ * FrameGetDevice ();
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

// Rectangles and placement. Coordinates are UI units in the root's space:
// origin at the root's bottom left, y upward.

// Align flags: each axis is read on its own.
constexpr uint32_t FRAME_ALIGN_AUTO = 0x1;
constexpr uint32_t FRAME_ALIGN_LEFT = 0x2;
constexpr uint32_t FRAME_ALIGN_BOTTOM = 0x4;
constexpr uint32_t FRAME_ALIGN_RIGHT = 0x8;
constexpr uint32_t FRAME_ALIGN_TOP = 0x10;

// Where a frame wants to be, anchored to edges of its parent's client
// area: left and bottom belong to the lower edges, right and top to the
// upper ones.
struct FramePosition {
    uint32_t align;
    float left;
    float bottom;
    float right;
    float top;
};

// Messages 20 and 21.
struct FrameMsgHitTest {
    float x, y; // relative to the client (20) or outer (21) origin
    float width, height;
    uint32_t * result;
};
// Message 48.
struct FrameMsgRectChanged {
    float x, y; // the outer rect relative to the parent's client origin
    float width, height;
    float parentWidth, parentHeight;
};
// Message 51.
struct FrameMsgLayout {
    float width, height; // the client size
    MathRect rect; // the outer rect relative to the client origin
    MathRect rect2;
};
// Message 52.
struct FrameMsgMeasure {
    float width, height; // available, less the margins
    MathVec2 * size; // zero on entry
};

// Unsigned sizes.
struct FrameDims {
    uint32_t x;
    uint32_t y;
};

void FrameSetRect (FrameId frameId, const MathVec2 & pos, const MathVec2 & size);
void FrameSetRectAligned (FrameId frameId, const MathVec2 & pos, const MathVec2 & size, uint32_t align);
void FrameSetPos (FrameId frameId, const MathVec2 & pos);
void FrameSetSize (FrameId frameId, const MathVec2 & size);
void FrameSetWidth (FrameId frameId, float width);
void FrameSetHeight (FrameId frameId, float height);
void FrameSetPosition (FrameId frameId, const FramePosition & position);
void FrameGetPosition (FrameId frameId, FramePosition * position);
// 0: the root. Any out may be null.
void FrameGetRects (FrameId frameId, MathVec2 * pos, MathVec2 * size, MathVec2 * parentSize, uint32_t * align);
void FrameGetMargins (FrameId frameId, MathRect * margins);
void FrameGetVisibleRect (FrameId frameId, MathRect * rect);
void FrameGetMinSize (FrameId frameId, FrameDims * size);
void FrameSetMinSize (FrameId frameId, int16_t width, int16_t height);
void FrameSetSizeLimit (FrameId frameId, int16_t width, int16_t height);
void FrameSetScrollOffset (FrameId frameId, const MathVec2 & offset);
void FrameGetRootSize (MathVec2 * size);
void FrameMapPoint (MathVec2 * out, FrameId srcFrameId, const MathVec2 & point, FrameId dstFrameId);
void FrameMapFromNormalized (MathVec2 * out, FrameId frameId, const MathVec2 & point);
void FrameSetPerspective (FrameId frameId, float fov, float zFar, uint32_t type);

// Layout.

void FrameUpdateLayout (FrameId frameId);
void FrameInvalidateLayout (FrameId frameId);
void FrameMeasure (MathVec2 * size, FrameId frameId, const MathVec2 & available);
void FrameGetNaturalSize (MathVec2 * size, FrameId frameId);

struct FrameMarginsParams {
    static constexpr uint32_t INPUT_ILLEGAL_BIT_FIRST = 0x40;
    uint32_t inputMask; // 1/2/4 width fixed/at most/at least, 8/0x10/0x20 height
    float width, height;
    float x, y; // out
    float outWidth, outHeight; // out
};

constexpr uint32_t FRAME_MARGINS_BOTTOM = 0x1;
constexpr uint32_t FRAME_MARGINS_CENTER = 0x2;
constexpr uint32_t FRAME_MARGINS_LEFT = 0x4;
constexpr uint32_t FRAME_MARGINS_RIGHT = 0x8;
constexpr uint32_t FRAME_MARGINS_TOP = 0x10;
constexpr uint32_t FRAME_MARGINS_EDGE_FLAGS = 0x1d;
constexpr uint32_t FRAME_MARGINS_FILL_WIDTH = 0x20;
constexpr uint32_t FRAME_MARGINS_FILL_HEIGHT = 0x40;
constexpr uint32_t FRAME_MARGINS_CONSUME_WIDTH = 0x80;
constexpr uint32_t FRAME_MARGINS_CONSUME_HEIGHT = 0x100;

void FrameMarginsPlace (FrameId frameId, uint32_t marginsFlags, MathRect * margins, FrameMarginsParams * params);
void FrameMarginsPlaceMeasure (FrameId frameId, uint32_t marginsFlags, MathRect * margins, MathVec2 * occupiedDims, FrameMarginsParams * params);
void FrameMarginsConsume (float amount, uint32_t marginsFlags, MathRect * margins);
void FrameMarginsConsumeMeasure (float amount, uint32_t marginsFlags, MathRect * margins, MathVec2 * occupiedDims);

// Anchor layout item flags.
constexpr uint32_t FRAME_LAYOUT_BOTTOM = 0x40;
constexpr uint32_t FRAME_LAYOUT_LEFT = 0x100;
constexpr uint32_t FRAME_LAYOUT_RIGHT = 0x200;
constexpr uint32_t FRAME_LAYOUT_TOP = 0x400;
constexpr uint32_t FRAME_LAYOUT_AREA = 0x800;

void FrameLayoutAdd (FrameId frameId, uint32_t childId, uint32_t itemFlags, int32_t anchorKey);

// Named forms.

constexpr uint32_t FRAME_FORM_B = 0x1;
constexpr uint32_t FRAME_FORM_L = 0x2;
constexpr uint32_t FRAME_FORM_R = 0x4;
constexpr uint32_t FRAME_FORM_T = 0x8;
constexpr uint32_t FRAME_FORM_S = 0x10;

// One control of FrameRegisterForm; the low 16 bits of each number count.
struct FrameFormControl {
    uint32_t childId;
    int32_t x, y; // y downward from the parent's top edge
    uint32_t width, height;
    uint32_t flags;
    uint32_t minWidth, minHeight;
};

// A frame may ask for a form before the form file that holds it is
// loaded (the file may still be on its way): the last form each frame
// asked for waits, for at most FRAME_FORMS_PENDING_MAX frames, and is
// applied when FrameLoadForms loads it. A file that cannot be read, or
// holds no form, gives nothing (logged): a file of the archive is refused
// then (FileRefuse), and *again (optional) tells whether its copy is
// fetched again, to be loaded once it comes.
constexpr unsigned FRAME_FORMS_PENDING_MAX = 1024;
[[nodiscard]] bool FrameLoadForms (const wchar_t filename[], bool * again = nullptr);
void FrameRegisterForm (FrameId frameId, const wchar_t formName[], const FrameDims & size, unsigned formControlCount, const FrameFormControl formControls[]);
void FrameApplyForm (FrameId frameId, const wchar_t formName[]);
// True when a control of an applied form places the frame: code that lays
// out children only where no form does leaves such a child to its form.
bool FrameHasFormControl (FrameId frameId);

// Image lists: many images of one size in a few page textures.

HANDLE_TYPE(HFrameImageList);
struct HGrModel__;
struct HGrTexture__;
struct HGrMaterial__;

constexpr unsigned FRAME_IMAGE_LIST_LAYERS = 2;

[[nodiscard]] HFrameImageList FrameImageListCreate (uint32_t format, uint32_t texOp, uint32_t texFlags, const FrameDims & imgDims, const FrameDims & artDims, const wchar_t artFilename[], unsigned imageCount);
[[nodiscard]] HFrameImageList FrameImageListCreateBlank (uint32_t format, uint32_t texOp, uint32_t texFlags, const FrameDims & imgDims);
void FrameImageListAddLayer (HFrameImageList imgList, uint32_t format, uint32_t texOp, uint32_t texFlags);
void FrameImageListSetMaterialFlags (HFrameImageList imgList, uint32_t materialFlags, uint32_t second);
// A word the list's owner keeps with it (0 at creation).
void FrameImageListSetOwnerWord (HFrameImageList imgList, uint32_t word);
uint32_t FrameImageListGetOwnerWord (HFrameImageList imgList);
void FrameImageListGetDims (MathVec2 * dims, HFrameImageList imgList);
unsigned FrameImageListAllocImage (HFrameImageList imgList);
void FrameImageListFreeImage (HFrameImageList imgList, unsigned index);
// A new handle on the image's page material; the caller closes it.
[[nodiscard]] struct HGrMaterial__ * FrameImageListGetImage (HFrameImageList imgList, unsigned index, MathVec2 * texDims, MathVec2 * texPos);
// A new texture of the image alone; the caller closes it.
[[nodiscard]] struct HGrTexture__ * FrameImageListGetImageBits (HFrameImageList imgList, unsigned index, MathVec2 * texDims, MathVec2 * texPos);
// Options: bit 1 selects the layer written, bit 0 goes to the blit.
void FrameImageListUpdateImage (HFrameImageList imgList, unsigned index, struct HGrTexture__ * source, const FrameDims & sourcePos, uint32_t bltFlags, uint32_t options);
void FrameImageListUpdateRect (HFrameImageList imgList, unsigned index, const FrameDims & offset, struct HGrTexture__ * source, const uint32_t sourceRect[4], uint32_t bltFlags, uint32_t options);
void FrameImageListCopyImage (HFrameImageList dstList, unsigned dstIndex, HFrameImageList srcList, unsigned srcIndex, uint32_t options);

// Content layers, opacity and fades. Models are added to a layer only
// while it is rebuilt: from the frame's answer to message 1 or 8.

// Message 8.
struct FrameMsgUpdateContent {
    uint32_t invalidLayers;
    float width, height;
    MathRect rect; // {0, 0, width, height}
    MathRect client; // in the frame's coordinates
    uint32_t clickElement;
    uint32_t trackElement;
};
// Message 49.
struct FrameMsgRender {
    MathRect viewport; // fractions of the render target
    float time;
};

// Fade flags.
constexpr uint32_t FRAME_FADE_DESTROY = 0x1;
constexpr uint32_t FRAME_FADE_FOCUS = 0x2;
constexpr uint32_t FRAME_FADE_FROM_SOURCE = 0x4;

void FrameAddModelContent (FrameId frameId, unsigned modelCount, HGrModel__ * const models[], uint32_t layer);
void FrameAddImageContent (FrameId frameId, const MathRect & rect, HFrameImageList imgList, unsigned index, uint32_t layer, HGrModel__ ** model);
void FrameAddMaterialContent (FrameId frameId, const MathRect & rect, struct HGrMaterial__ * material, const MathVec2 & texDims, const MathVec2 & texPos, uint32_t layer, HGrModel__ ** model);
// texRect: {x, y, width, height} in art pixels; texFlags and texOp as the
// graphics core reads them.
void FrameAddArtContent (FrameId frameId, const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, const uint32_t texRect[4], uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel__ ** model);
struct FrameColorContent {
    FrameId frameId;
    MathRect rect;
    uint32_t color; // ARGB
    uint32_t flags; // the dash mask
    uint32_t layer;
    HGrModel__ ** model;
};
void FrameAddColorContent (const FrameColorContent & content);
// borders: {left, bottom, right, top} in art pixels.
void FrameAddArtGridContent (FrameId frameId, const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel__ ** model);
void FrameAddArtGridContentThirds (FrameId frameId, const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel__ ** model);
// Art grid options: FRAME_ART_GRID_FLIP_V lays the art upside down (its top
// row and top border at the rect's bottom) while the rect keeps its
// winding, so the back end does not cull it.
constexpr uint32_t FRAME_ART_GRID_FLIP_V = 0x1;
void FrameAddArtGridContentEx (FrameId frameId, const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t layer, HGrModel__ ** model, uint32_t options);
// Releases the cached art textures.
void FrameFlushModels ();

void FrameInvalidate (FrameId frameId);
void FrameInvalidateLayers (FrameId frameId, uint32_t layerFlags);
void FrameFade (FrameId frameId, float sourceOpacity, float targetOpacity, float seconds, uint32_t flags);
void FrameSetOpacity (FrameId frameId, float opacity);
float FrameGetOpacity (FrameId frameId);

// Keyboard focus, hotkeys, key captures and key remaps.

// Registration flags of hotkeys and captures.
constexpr uint32_t FRAME_KEY_HIGH = 0x1;
constexpr uint32_t FRAME_KEY_ALT = 0x2;
constexpr uint32_t FRAME_KEY_ANY_MODIFIERS = 0x4; // loses to an exact match
constexpr uint32_t FRAME_KEY_CTRL = 0x8;
// Key repeats while not the focus; captured characters with a second word.
constexpr uint32_t FRAME_KEY_REPEATS = 0x10;
constexpr uint32_t FRAME_KEY_SHIFT = 0x20;
constexpr uint32_t FRAME_KEY_HOTKEY = 0x40; // set on every hotkey node
// The engine's key codes, each remapped to a command code.
constexpr unsigned FRAME_KEY_REMAP_COUNT = 117;

// Messages 3 (character), 30 (key down: code, repeat count, modifiers) and
// 32 (key up: code and the key-up event's other two words).
struct FrameMsgKey {
    uint32_t code;
    uint32_t second;
    uint32_t modifiers;
};
// Messages 22 and 24: the candidate event's header and its texts.
struct FrameMsgImeCandidates {
    uint32_t header[8];
    const wchar_t * text;
};
// Message 25.
struct FrameMsgImeStatus {
    uint32_t status;
    uint32_t language;
};
// Message 27.
struct FrameMsgImeReading {
    uint32_t words[4];
    const void * data;
};
// Message 28.
struct FrameMsgImeSelection {
    uint32_t words[3];
};
// Message 29.
struct FrameMsgImeComposition {
    uint32_t words[5];
    const wchar_t * text;
    uint32_t chars;
    const void * clauses; // null without clauses
    uint32_t clauseCount;
};

// Non-zero when the focus changed; 0 clears the focus.
int32_t FrameSetFocus (FrameId frameId);
FrameId FrameGetFocus ();
void FrameAddHotkey (FrameId frameId, uint32_t code, uint32_t flags);
void FrameRemoveHotkey (FrameId frameId, uint32_t code, uint32_t flags);
void FrameClearHotkeys (FrameId frameId);
void FrameCaptureKeys (FrameId frameId, uint32_t flags);
void FrameReleaseKeys (FrameId frameId);
void FrameSetKeyRemap (unsigned count, const uint32_t table[]);
void FrameGetKeyRemap (unsigned count, uint32_t table[]);
// The next engine key from *enumIndex on that is remapped to code.
bool FrameFindOsKey (uint32_t code, unsigned * enumIndex, uint32_t * osKey);
bool FrameIsKeyDown (uint32_t key);
bool FrameIsKeyDownAsync (uint32_t key);

// The mouse cursor and the drag frame.

// System cursors: 0 the arrow, 2 to 5 the resize cursors (2 horizontal,
// 3 vertical, 4 and 5 the diagonals).
constexpr uint32_t FRAME_CURSORS = 6;

// A cursor's hot spot in pixels from its image's top left.
struct FrameHotSpot {
    uint32_t x;
    uint32_t y;
};

void FrameSetSystemCursor (uint32_t cursor, const wchar_t filename[], const FrameHotSpot & hotSpot);
// A frame's own cursor, shown while the mouse hovers it.
void FrameSetCursor (FrameId frameId, uint32_t cursor);
void FrameSetCursorImage (FrameId frameId, const wchar_t filename[], const FrameHotSpot & hotSpot);
void FrameSetCursorTexture (FrameId frameId, struct HGrTexture__ * texture);
void FrameSetCursorFile (FrameId frameId, const wchar_t filename[]);
void FrameClearCursor (FrameId frameId);
// Counts hides and shows: the cursor is visible while shows >= hides.
void FrameShowCursor (bool show);
bool FrameIsCursorVisible ();
// A popup that follows the mouse (less hotSpot, UI units) and is never
// hit, until FrameDragEnd or the end of a mouse operation.
FrameId FrameDragBegin (uint32_t style, FrameProc frameProc, void * createParam, const MathVec2 & size, const MathVec2 & hotSpot);
void FrameDragEnd ();

// The mouse: hover, buttons, the wheel and mouse operations.

// Mouse flags of a frame (default FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_HOVER).
constexpr uint32_t FRAME_MOUSE_BUTTON0 = 0x1;
constexpr uint32_t FRAME_MOUSE_BUTTON1 = 0x2;
constexpr uint32_t FRAME_MOUSE_BUTTON2 = 0x4;
constexpr uint32_t FRAME_MOUSE_DROP = 0x8;
constexpr uint32_t FRAME_MOUSE_HOVER = 0x10;
constexpr uint32_t FRAME_MOUSE_WHEEL = 0x20;

// Messages 34, 42, 43, 44 and 45: x and y relative to the client origin,
// or from -1 to 1 over the client rect of a view frame.
struct FrameMsgMouse {
    uint32_t button; // the wheel delta for message 45
    uint32_t doubleClick;
    float x;
    float y;
    uint32_t underMouse;
    uint32_t buttonState;
    uint32_t modifiers;
};
// Messages 36, 37, 38 and 40. accept is the value for the source, a
// pointer to the accept word for the target.
struct FrameMsgDrag {
    float x;
    float y;
    uint32_t code;
    void * data;
    void * accept;
    uint32_t modifiers;
    uint32_t doubleClick;
};

// Message 41: bit e of changed is set for each element e that stopped or
// started being the click or the track element.
struct FrameMsgNonclient {
    uint32_t doubleClick;
    uint32_t changed;
    uint32_t clickElement;
    uint32_t trackElement;
};

// Titles and hotkey labels, given as coded text and shown decoded (an
// empty text until the decoding finished).
void FrameSetTitle (FrameId frameId, const wchar_t encodedTitle[]);
void FrameSetHotkeyText (FrameId frameId, const wchar_t encodedHotkey[]);
const wchar_t * FrameGetTitle (FrameId frameId);
const wchar_t * FrameGetHotkeyText (FrameId frameId);

// Tooltips. Anchor flags pick the owner's point, alignment flags the
// tooltip's point on it: 1 bottom, 2 left, 4 right, 8 top, else the centre.
void FrameSetTooltip (FrameId frameId, uint32_t style, FrameProc frameProc, const void * createParam, unsigned createBytes);
void FrameSetTooltipPlacement (FrameId frameId, uint32_t anchorFlags, uint32_t alignFlags, const MathVec2 & offset);
void FrameClearTooltip (FrameId frameId);
bool FrameHasTooltip (FrameId frameId);

void FrameSetMouseFlags (FrameId frameId, uint32_t set, uint32_t clear);
FrameId FrameGetMouseFrame ();
// With flags bit 0 the operation ends on the next press of button, else
// on its release. data of bytes bytes is copied; with 0 bytes the pointer
// itself is kept.
void FrameMouseOpBegin (FrameId sourceFrameId, uint32_t button, uint32_t flags, uint32_t code, const void * data, unsigned bytes);
void FrameMouseOpCancel ();
void FrameCaptureMouse (uint32_t button);
bool FrameIsButtonDown (uint32_t button);
