// The engine's controls: frame procedures that turn frames into widgets.
//
// Each control is a frame procedure with private messages from
// FRAME_MSG_EX on, one-line wrappers that send them, and notifications to
// its parent from FRAME_NOTIFY_EX on. A control never picks its art: it
// asks its own class stack for each element (message 1) and metric
// (private messages sent to itself), and the engine procedure answers with
// flat colours; a skin pushed above it answers first. Everything runs on
// the interface's event-context thread; nothing is locked.
//
// Contract violations (missing result pointers, bad codes, values out of
// range) are fatal assertions naming the condition.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "engine/frame/frame.h"

#include <cstdint>

// Engine key codes the controls read.
constexpr uint32_t CTL_KEY_ESCAPE = 9;
constexpr uint32_t CTL_KEY_ENTER = 20;
constexpr uint32_t CTL_KEY_SPACE = 21;
constexpr uint32_t CTL_KEY_TAB = 22;
constexpr uint32_t CTL_KEY_PAGE_DOWN = 26;
constexpr uint32_t CTL_KEY_PAGE_UP = 27;
constexpr uint32_t CTL_KEY_DOWN = 28;
constexpr uint32_t CTL_KEY_LEFT = 29;
constexpr uint32_t CTL_KEY_RIGHT = 30;
constexpr uint32_t CTL_KEY_UP = 31;
constexpr uint32_t CTL_KEY_KEYPAD_ENTER = 105;

// Modifier bits of the key messages.
constexpr uint32_t CTL_MOD_ALT = 1;
constexpr uint32_t CTL_MOD_CTRL = 2;
constexpr uint32_t CTL_MOD_SHIFT = 4;

// The accelerator message: {word, 1 = activate}; a button that takes it
// writes 1 to the result.
constexpr uint32_t CTL_MSG_ACCELERATOR = 15;

// ---------------------------------------------------------------------------
// Default procedures and the focus walk.

// The frame takes the keyboard focus when clicked with button 0 or reached
// with Tab.
constexpr uint32_t CTL_STYLE_TAB_STOP = 0x1000;

// The base class of every control: no background element of its own,
// click-to-focus and Tab / Shift+Tab inside the nearest dialog.
int32_t CtlDefProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The bottom class of a dialog: moves the focus into the dialog when it is
// activated, clicked or focused, and enables or disables its children with
// it (popups spared).
int32_t CtlDefDlgProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr uint32_t CTL_FOCUS_BACKWARD = 1;
constexpr uint32_t CTL_FOCUS_SKIP_SELF = 2;
using FCtlFocusProc = int32_t (*)(FrameId frameId, void * userData);

// Walks the frames of the start frame's dialog in tab order from the start
// frame and offers each control that is enabled and visible in its tree to
// the callback. In either direction a frame comes after its children (a
// group that is a tab stop is reached after its own tab stops); backward
// takes the children last first. With CTL_FOCUS_SKIP_SELF the start
// frame's own subtree is not searched. The walk wraps inside the nearest
// dialog. Returns non-zero when
// the callback accepted a frame or the walk came back to its start, 0 when
// it ran out of frames (no dialog above) or the start is 0.
int32_t CtlFocusNext (FrameId start, uint32_t flags, FCtlFocusProc callback, void * userData);
// Focuses the frame and returns 1 when it has CTL_STYLE_TAB_STOP, else 0.
int32_t CtlSetFocusIfTabStop (FrameId frameId, void * userData);
// Enables or disables every descendant that is not a popup, depth first in
// child order; a popup's subtree is left as it is.
void CtlEnableChildren (FrameId frameId, bool enabled);

// ---------------------------------------------------------------------------
// Button (push button, check box and radio button).

constexpr uint32_t CTL_BTN_STYLE_CANCEL = 0x2000;
constexpr uint32_t CTL_BTN_STYLE_DEFAULT = 0x4000;
constexpr uint32_t CTL_BTN_STYLE_CHECK = 0x8000;
constexpr uint32_t CTL_BTN_STYLE_CLICK_ON_PRESS = 0x10000;
constexpr uint32_t CTL_BTN_STYLE_PUSHLIKE = 0x20000;
constexpr uint32_t CTL_BTN_STYLE_RADIO = 0x40000;
constexpr uint32_t CTL_BTN_STYLE_GROUP = 0x80000;
constexpr uint32_t CTL_BTN_STYLE_WIDTH_MASK = 0x300000;
constexpr uint32_t CTL_BTN_STYLE_ENTER = 0x400000;

constexpr uint32_t CTL_BTN_MSG_CLICK = 70;
constexpr uint32_t CTL_BTN_MSG_SET_CHECKED = 71; // msg: bool as a word
constexpr uint32_t CTL_BTN_MSG_GET_CHECKED = 72; // result: uint32_t
constexpr uint32_t CTL_BTN_MSG_GET_PUSHED = 73; // result: uint32_t
constexpr uint32_t CTL_BTN_MSG_SET_IMAGE_INDEX = 74; // msg: index as a word
constexpr uint32_t CTL_BTN_MSG_SET_IMAGE_LIST = 75; // msg: HFrameImageList or null
constexpr uint32_t CTL_BTN_MSG_SET_CODED_TEXT = 76; // msg: coded text
constexpr uint32_t CTL_BTN_MSG_SET_FLASH = 77; // msg: const float * seconds, or null
constexpr uint32_t CTL_BTN_MSG_SET_TEXT = 78; // msg: plain text
constexpr uint32_t CTL_BTN_MSG_DRAW_LABEL = 79; // msg: FrameTextMsg
constexpr uint32_t CTL_BTN_MSG_GET_CHECK_METRICS = 80; // result: CtlBtnCheckMetrics

constexpr uint32_t CTL_BTN_NOTIFY_CLICK = 6;
constexpr uint32_t CTL_BTN_NOTIFY_CHECKED = 7;
constexpr uint32_t CTL_BTN_NOTIFY_UNCHECKED = 8;

// Bit 0 of the label record's third word: the flash phase hides the label.
constexpr uint32_t CTL_BTN_LABEL_FLASH_HIDDEN = 0x1;

struct CtlBtnCheckMetrics {
    float height;
    float width;
    float gap;
};

// The create parameter is the coded label, or null.
int32_t CtlBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlBtnSetChecked (FrameId frameId, bool checked);
bool CtlBtnIsChecked (FrameId frameId);
bool CtlBtnIsPushed (FrameId frameId);
void CtlBtnSetCodedText (FrameId frameId, const wchar_t codedText[]);
void CtlBtnSetText (FrameId frameId, const wchar_t text[]);

// ---------------------------------------------------------------------------
// Text label.

constexpr uint32_t CTLTEXT_STYLE_CENTER_H = 0x4000;
constexpr uint32_t CTLTEXT_STYLE_RIGHT = 0x8000;
constexpr uint32_t CTLTEXT_STYLE_BOTTOM = 0x10000;
constexpr uint32_t CTLTEXT_STYLE_CENTER_V = 0x20000;
constexpr uint32_t CTLTEXT_STYLE_SINGLE_LINE = 0x80000;
constexpr uint32_t CTLTEXT_STYLE_MODEL = 0x100000;

constexpr uint32_t CTLTEXT_MSG_GET_CODED_TEXT = 70; // result: TArray<wchar_t>
constexpr uint32_t CTLTEXT_MSG_GET_COLOR = 71; // result: uint32_t
constexpr uint32_t CTLTEXT_MSG_GET_DECODED_TEXT = 72; // result: TArray<wchar_t>
constexpr uint32_t CTLTEXT_MSG_SET_MODEL_COLOR = 73; // msg: const uint32_t *
constexpr uint32_t CTLTEXT_MSG_SET_COLOR = 74; // msg: const uint32_t *
constexpr uint32_t CTLTEXT_MSG_SET_STYLE_FLAGS = 75; // msg: flags as a word
constexpr uint32_t CTLTEXT_MSG_SET_CODED_TEXT = 76; // msg: coded text
constexpr uint32_t CTLTEXT_MSG_SET_TEXT = 77; // msg: plain text

// Value: the decode code.
constexpr uint32_t CTL_TEXT_NOTIFY_DECODED = 6;

// The create parameter is a coded text, or null.
int32_t CtlTextProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlTextGetCodedText (FrameId frameId, TArray<wchar_t> * codedText);
void CtlTextGetDecodedText (FrameId frameId, TArray<wchar_t> * decodedText);
void CtlTextSetColor (FrameId frameId, uint32_t color);
void CtlTextSetCodedText (FrameId frameId, const wchar_t codedText[]);
void CtlTextSetText (FrameId frameId, const wchar_t text[]);

// ---------------------------------------------------------------------------
// Picture.

constexpr uint32_t CTL_IMG_STYLE_CROP_CENTER = 0x2000;
constexpr uint32_t CTL_IMG_STYLE_CROP_CORNER = 0x4000;
constexpr uint32_t CTL_IMG_STYLE_FIT = 0x8000;

constexpr uint32_t CTL_IMG_MSG_PICTURE_TO_FRAME = 70; // msg: const MathVec2 *; result: MathVec2
constexpr uint32_t CTL_IMG_MSG_FRAME_TO_PICTURE = 71; // msg: const MathVec2 *; result: MathVec2
constexpr uint32_t CTL_IMG_MSG_SET_IMAGE = 72; // msg: const CtlImgImage *
constexpr uint32_t CTL_IMG_MSG_SET_TRANSFORMS = 73; // msg: const CtlImgTransforms *

// Notifications of the picture and the image-list control.
constexpr uint32_t CTL_IMG_NOTIFY_MOUSE_OVER = 6; // value: the new state
constexpr uint32_t CTL_IMG_NOTIFY_MOUSE_DOWN = 7; // value: the mouse record's address
constexpr uint32_t CTL_IMG_NOTIFY_MOUSE_OP_END = 8; // value: the message's argument

// The create parameter and message 72. v of a picture point counts from
// the picture's top.
struct CtlImgImage {
    struct HGrMaterial__ * material;
    MathVec2 texDims;
    MathVec2 texPos;
    MathVec2 size;
};
struct CtlImgTransform {
    uint32_t slot;
    float axes[3][4];
};
struct CtlImgTransforms {
    unsigned count;
    const CtlImgTransform * transforms;
};

int32_t CtlImgProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlImgSetImage (FrameId frameId, struct HGrMaterial__ * material, const MathVec2 & size, const MathVec2 & texDims, const MathVec2 & texPos);

// ---------------------------------------------------------------------------
// Image-list image.

constexpr uint32_t CTL_IMAGELIST_MSG_GET_IMAGE = 70; // result: CtlImageListImage (a new handle)
constexpr uint32_t CTL_IMAGELIST_MSG_GET_INDEX = 71; // result: int32_t
constexpr uint32_t CTL_IMAGELIST_MSG_SET_INDEX = 72; // msg: index as a word
constexpr uint32_t CTL_IMAGELIST_MSG_SET_IMAGE = 73; // msg: const CtlImageListImage *

struct CtlImageListImage {
    HFrameImageList imageList;
    int32_t index; // -1: none
};

// The create parameter is a CtlImageListImage, or null.
int32_t CtlImageListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Either out may be null; a list handed out is the caller's to close.
void CtlImageListGetImage (FrameId frameId, HFrameImageList * imageList, int32_t * index);
int32_t CtlImageListGetIndex (FrameId frameId);
void CtlImageListSetImage (FrameId frameId, HFrameImageList imageList, int32_t index);

// ---------------------------------------------------------------------------
// Edit box.

// Style bits of the frame's style word.
constexpr uint32_t CTL_EDIT_STYLE_ALPHA = 0x2000;
constexpr uint32_t CTL_EDIT_STYLE_CASE_LOWER = 0x4000;
constexpr uint32_t CTL_EDIT_STYLE_CASE_UPPER = 0x8000;
constexpr uint32_t CTL_EDIT_STYLE_CASE_WORDS = 0xc000; // both case bits
constexpr uint32_t CTL_EDIT_STYLE_NO_PASTE = 0x10000;
constexpr uint32_t CTL_EDIT_STYLE_ENABLE_IME = 0x20000;
constexpr uint32_t CTL_EDIT_STYLE_NO_SCROLLBAR = 0x40000;
constexpr uint32_t CTL_EDIT_STYLE_MULTILINE = 0x80000;
constexpr uint32_t CTL_EDIT_STYLE_MULTIWORD = 0x100000;
constexpr uint32_t CTL_EDIT_STYLE_NO_NEWLINE = 0x200000;
constexpr uint32_t CTL_EDIT_STYLE_NO_WHITESPACE = 0x400000;
constexpr uint32_t CTL_EDIT_STYLE_NUMERIC = 0x800000;
constexpr uint32_t CTL_EDIT_STYLE_PASSWORD = 0x1000000;
constexpr uint32_t CTL_EDIT_STYLE_KEEP_SELECTION = 0x2000000;

constexpr uint32_t CTL_EDIT_MSG_GET_READ_ONLY = 70; // result: uint32_t
constexpr uint32_t CTL_EDIT_MSG_GET_TEXT = 71; // msg: buffer size as a word; result: wchar_t buffer
constexpr uint32_t CTL_EDIT_MSG_GET_TEXT_LENGTH = 72; // result: uint32_t
constexpr uint32_t CTL_EDIT_MSG_SET_MARKS = 73; // msg: const CtlEditMarks *
constexpr uint32_t CTL_EDIT_MSG_SET_MAX_CHARS = 74; // msg: count as a word, >= 1
constexpr uint32_t CTL_EDIT_MSG_SET_READ_ONLY = 75; // msg: bool as a word
constexpr uint32_t CTL_EDIT_MSG_SET_PROMPT = 76; // msg: coded text or null
constexpr uint32_t CTL_EDIT_MSG_SET_SELECTION = 77; // msg: const CtlEditSelection *
constexpr uint32_t CTL_EDIT_MSG_SET_TEXT = 78; // msg: text
constexpr uint32_t CTL_EDIT_MSG_DRAW_TEXT = 79; // msg: FrameTextMsg, sent to itself
constexpr uint32_t CTL_EDIT_MSG_GET_CAPS_WARNING = 80; // result: CtlEditCapsWarning, zeroed
constexpr uint32_t CTL_EDIT_MSG_GET_CHILD_PROCS = 81; // result: CtlEditChildProcs
constexpr uint32_t CTL_EDIT_MSG_WIPE = 84; // empties the box, its whole buffer zeroed
constexpr uint32_t CTL_EDIT_MSG_SET_SECRET = 85; // msg: bool as a word

constexpr uint32_t CTL_EDIT_NOTIFY_CHANGED = 6;
constexpr uint32_t CTL_EDIT_NOTIFY_FOCUS_GAINED = 7;
constexpr uint32_t CTL_EDIT_NOTIFY_FOCUS_LOST = 8;
constexpr uint32_t CTL_EDIT_NOTIFY_ENTER = 9;
constexpr uint32_t CTL_EDIT_NOTIFY_ESCAPE = 10;
constexpr uint32_t CTL_EDIT_NOTIFY_TAB = 11;

// Elements the box asks its class stack for (message 1): a mark value v
// is element v + 2, a clause of attribute t element t + 5.
constexpr uint32_t CTL_EDIT_ELEMENT_BACKGROUND = 0;
constexpr uint32_t CTL_EDIT_ELEMENT_CARET = 1;
constexpr uint32_t CTL_EDIT_ELEMENT_IME_INDICATOR = 12;
constexpr uint32_t CTL_EDIT_ELEMENT_SELECTION = 13;

struct CtlEditSelection {
    uint32_t cursorIndex;
    uint32_t selectionTermIndex;
};
// One mark value a character.
struct CtlEditMarks {
    uint32_t count;
    const uint32_t * values;
};
// A skin's Caps Lock warning: a coded text and a class pushed over the
// warning's text control (either may be null).
struct CtlEditCapsWarning {
    const wchar_t * codedText;
    FrameProc classProc;
};
struct CtlEditChildProcs {
    FrameProc candidateProc;
    FrameProc readingProc;
    FrameProc scrollBarProc;
};

int32_t CtlEditProc (const FrameMsgHdr & hdr, void * msg, void * result);
bool CtlEditIsReadOnly (FrameId frameId);
// Copies at most size - 1 characters, always terminated.
void CtlEditGetText (FrameId frameId, unsigned size, wchar_t text[]);
unsigned CtlEditGetTextLength (FrameId frameId);
void CtlEditSetSelection (FrameId frameId, unsigned cursorIndex, unsigned selectionTermIndex);
void CtlEditSetText (FrameId frameId, const wchar_t text[]);
// Empties the box and zeroes every character it held, whatever its style
// (payment data that must not stay in memory).
void CtlEditWipe (FrameId frameId);
// A secret box (card numbers, security codes) is kept like a password box
// without hiding its characters: typed keys stay out of event recordings,
// its text is never copied, and what held it is zeroed as it is replaced
// and when the box goes.
void CtlEditSetSecret (FrameId frameId, bool secret);

// Auto-complete edit box: an edit box that drops down the candidates that
// begin with the typed text, completes the first of them and walks them
// with the arrow keys. Its base class is CtlEditProc.

constexpr uint32_t CTL_EDITAC_STYLE_OPEN_ON_FOCUS = 0x4000000;

constexpr int32_t CTL_EDITAC_CHILD_CANDIDATE_LIST = 0;

constexpr uint32_t CTL_EDITAC_MSG_SET_CANDIDATES = 82; // msg: const CtlEditAutoCompleteCandidates *
constexpr uint32_t CTL_EDITAC_MSG_GET_STYLE = 83; // result: CtlEditAutoCompleteStyle, pre-filled

// Coded candidate texts back to back, each ended by a 0, in chars
// characters.
struct CtlEditAutoCompleteCandidates {
    const wchar_t * strings;
    uint32_t reserved;
    uint32_t chars;
};
struct CtlEditAutoCompleteStyle {
    FrameProc itemProc;
    FrameProc listProc;
    float leftInset;
    float extraWidth;
    float offsetAbove;
    float offsetBelow;
    float maxHeight;
};

int32_t CtlEditAutoCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Input-method windows: the candidate window lists a page of the input
// method's conversion candidates and lets the player pick one; the reading
// window shows the composition's reading strings. The edit box keeps them
// as its children 1 and 2 and feeds them with their message 70.

constexpr uint32_t CTL_IME_CAND_MSG_SET = 70; // msg: const CtlImeCandList *
constexpr uint32_t CTL_IME_CAND_MSG_GET_METRICS = 71; // result: CtlImeCandMetrics, pre-filled
constexpr uint32_t CTL_IME_READING_MSG_SET = 70; // msg: const CtlImeReadingList *
constexpr uint32_t CTL_IME_READING_MSG_DRAW_TEXT = 71; // msg: FrameTextMsg, sent to itself

// Items shown at most on a page; reading strings kept at most.
constexpr unsigned CTL_IME_CAND_PAGE_MAX = 10;
constexpr unsigned CTL_IME_READING_MAX = 20;

// The input method's candidate page. The strings are curPageSize
// zero-terminated texts back to back in textBytes bytes.
struct CtlImeCandList {
    uint32_t vertical;
    uint32_t count;
    uint32_t labelFirst;
    uint32_t selection; // absolute index, -1: none
    uint32_t first;
    uint32_t pageSize;
    uint32_t curPageSize;
    uint32_t textBytes;
    const wchar_t * strings;
};
// The reading strings: count zero-terminated texts back to back in bytes
// bytes.
struct CtlImeReadingList {
    uint32_t horizontal;
    uint32_t count;
    uint32_t selection;
    uint32_t bytes;
    const wchar_t * strings;
};
// Procedures of the next and previous buttons, the items, the scroll bar
// and the page counter; the gaps after the previous button, the scroll bar
// and the counter; the label widths and a vertical list's least width.
struct CtlImeCandMetrics {
    FrameProc nextProc;
    FrameProc prevProc;
    FrameProc itemProc;
    FrameProc scrollProc;
    FrameProc counterProc;
    float prevGap;
    float scrollGap;
    float counterGap;
    float labelWidthHorz;
    float minWidthVert;
    float labelWidthVert;
};

int32_t CtlImeCandProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CtlImeReadingProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// List: rows of cells in columns, each cell a coded text, a row of images
// from one image list, a data block and a word; rows stay in the order they
// were inserted and moved, scroll by whole rows and keep one selection.
// Coordinates grow up and right; a cell's position is its lower left.

constexpr uint32_t CTL_LIST_STYLE_HEADER = 0x2000;
constexpr uint32_t CTL_LIST_STYLE_SCROLL_LEFT = 0x4000;
constexpr uint32_t CTL_LIST_STYLE_NO_SELECT = 0x8000;
constexpr uint32_t CTL_LIST_STYLE_ORIGIN_BOTTOM = 0x10000; // not with the header
constexpr uint32_t CTL_LIST_STYLE_OWNER_DRAW = 0x20000;
constexpr uint32_t CTL_LIST_STYLE_SCROLL_ALWAYS = 0x40000;

constexpr uint32_t CTL_LIST_INDEX_HEADER = 0;
constexpr uint32_t CTL_LIST_INDEX_NULL = 0xffffffff;

constexpr uint32_t CTL_LIST_MSG_INSERT_ROW = 70; // msg: CtlListItem[columns]
constexpr uint32_t CTL_LIST_MSG_CLEAR = 71;
constexpr uint32_t CTL_LIST_MSG_DELETE_ROW = 72; // msg: row as a word, -1: the selection
constexpr uint32_t CTL_LIST_MSG_REFRESH = 73; // msg: const CtlListField *, -1: all
constexpr uint32_t CTL_LIST_MSG_FIND = 74; // msg: CtlListItem *
constexpr uint32_t CTL_LIST_MSG_HIT_TEST = 75; // msg: CtlListHitTest *
constexpr uint32_t CTL_LIST_MSG_GET_ITEM = 76; // msg: CtlListItem *
constexpr uint32_t CTL_LIST_MSG_GET_COUNT = 77; // result: uint32_t, the header included
constexpr uint32_t CTL_LIST_MSG_GET_METRICS = 78; // result: CtlListMetrics, zeroed; a skin fills it
constexpr uint32_t CTL_LIST_MSG_GET_TOP = 79; // result: uint32_t
constexpr uint32_t CTL_LIST_MSG_GET_SELECTION = 80; // result: uint32_t
constexpr uint32_t CTL_LIST_MSG_CLICK = 81; // msg: const CtlListClick *
constexpr uint32_t CTL_LIST_MSG_MOVE_ROW = 82; // msg: const CtlListMove *
constexpr uint32_t CTL_LIST_MSG_RCLICK = 83; // msg: const CtlListClick *
constexpr uint32_t CTL_LIST_MSG_SET_IMAGE_LIST = 84; // msg: HFrameImageList or null
constexpr uint32_t CTL_LIST_MSG_SET_ITEM = 85; // msg: const CtlListItem *
constexpr uint32_t CTL_LIST_MSG_SCROLL_TO = 86; // msg: row as a word
constexpr uint32_t CTL_LIST_MSG_SET_SCROLL_CLASS = 87; // msg: FrameProc
constexpr uint32_t CTL_LIST_MSG_SET_SELECTION = 88; // msg: row as a word, -1: none
constexpr uint32_t CTL_LIST_MSG_DRAW_TEXT = 89; // msg: FrameTextMsg, sent to itself
constexpr uint32_t CTL_LIST_MSG_DRAW_TEXT_DISABLED = 90; // as 89
constexpr uint32_t CTL_LIST_MSG_DRAW_TEXT_SELECTED = 91; // as 89

constexpr uint32_t CTL_LIST_NOTIFY_DBLCLICK = 6; // value: const CtlListNotifyClick *
constexpr uint32_t CTL_LIST_NOTIFY_DELETE_ROW = 7; // value: the row
constexpr uint32_t CTL_LIST_NOTIFY_PRESS = 8; // value: const CtlListNotifyPress *
constexpr uint32_t CTL_LIST_NOTIFY_DRAW_CELL = 9; // value: const CtlListNotifyDrawCell *
constexpr uint32_t CTL_LIST_NOTIFY_CLICK = 10; // value: const CtlListNotifyClick *
constexpr uint32_t CTL_LIST_NOTIFY_MEASURE_CELL = 11; // value: const CtlListNotifyMeasureCell *
constexpr uint32_t CTL_LIST_NOTIFY_DRAG_END = 12; // value: const CtlListNotifyMouseOp *
constexpr uint32_t CTL_LIST_NOTIFY_DRAG_MOVE = 13;
constexpr uint32_t CTL_LIST_NOTIFY_DROP = 14;
constexpr uint32_t CTL_LIST_NOTIFY_DRAG_OVER = 15;
constexpr uint32_t CTL_LIST_NOTIFY_RCLICK = 16; // value: const CtlListNotifyClick *
constexpr uint32_t CTL_LIST_NOTIFY_SELECT = 17; // value: the selection
constexpr uint32_t CTL_LIST_NOTIFY_HOVER_ENTER = 18; // value: const CtlListNotifyHover *
constexpr uint32_t CTL_LIST_NOTIFY_HOVER_LEAVE = 19;

// A cell's fields in a request.
struct CtlListItem {
    static constexpr uint32_t FIELD_DATA = 0x01;
    static constexpr uint32_t FIELD_FLAGS = 0x02;
    static constexpr uint32_t FIELD_IMAGES = 0x04;
    static constexpr uint32_t FIELD_INDEX = 0x08;
    static constexpr uint32_t FIELD_PARAM = 0x10;
    static constexpr uint32_t FIELD_TEXT = 0x20;
    static constexpr uint32_t FIELD_COLOR = 0x40;
    // Cell flags.
    static constexpr uint32_t FLAG_DISABLED = 0x1;
    static constexpr uint32_t FLAG_SINGLE_LINE = 0x2;
    static constexpr uint32_t FLAG_PLAIN_TEXT = 0x4; // the text is shown as it is

    uint32_t fieldMask;
    uint32_t dataBytes;
    const void * data; // written by a get
    uint32_t flags;
    uint32_t imageCount;
    const uint32_t * images; // written by a get
    uint32_t index;
    uint32_t column;
    uint32_t param;
    uint32_t textChars; // room of text for a get
    const wchar_t * text; // coded in, decoded out (written by a get)
    uint32_t color;
    uint32_t renderFlags;
};
// The create parameter, or null for one column.
struct CtlListCreate {
    uint32_t columns;
    const float * widths; // columns - 1 fractions of the width
    const CtlListItem * headerItems; // one a column, with the header style
};
struct CtlListMetrics {
    FrameProc scrollProc;
    float leftBorder;
    float bottomBorder;
    float rightBorder;
    float topBorder;
    float rowSpacing;
    float columnSpacing;
};
struct CtlListField {
    uint32_t row;
    uint32_t column;
};
struct CtlListHitTest {
    float x, y;
    uint32_t row; // out, -1: none
    uint32_t column; // out
};
struct CtlListClick {
    uint32_t row; // -1: the selection
    uint32_t column;
    float x, y;
};
struct CtlListMove {
    uint32_t srcIndex;
    uint32_t dstIndex;
};
// Points "in the parent" are mapped to the list's parent, points "in the
// cell" are relative to its lower left.
struct CtlListNotifyClick {
    uint32_t row;
    uint32_t column;
    float x, y;
};
struct CtlListNotifyPress {
    uint32_t row;
    uint32_t column;
    uint32_t param;
    float x, y;
    float cellX, cellY;
    float cellWidth, cellHeight;
    uint32_t buttons;
    uint32_t modifiers;
};
struct CtlListNotifyDrawCell {
    uint32_t row;
    uint32_t column;
    float rect[4];
    float x, y;
    TArray<struct HGrModel__ *> * models; // the cell's kept models
};
struct CtlListNotifyMeasureCell {
    uint32_t row;
    uint32_t column;
    float width, height;
    MathVec2 * size;
};
struct CtlListNotifyMouseOp {
    uint32_t row;
    uint32_t param;
    float x, y;
    float cellX, cellY;
    const void * msg;
};
struct CtlListNotifyHover {
    uint32_t row;
    uint32_t column;
    uint32_t param;
    float x, y;
    float cellX, cellY;
};

int32_t CtlListProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Drop list: a one-line chooser of texts with data words that opens a list
// child below (or above) it; letters typed while open jump to an item.

constexpr uint32_t CTL_DROPLIST_STYLE_SINGLE_LINE = 0x2000; // the list's items single-line

constexpr int32_t CTL_DROPLIST_CHILD_LIST = 0;
constexpr uint32_t CTL_DROPLIST_INDEX_NULL = 0xffffffff;
// Characters the type-ahead holds.
constexpr unsigned CTL_DROPLIST_TYPE_AHEAD = 32;

constexpr uint32_t CTL_DROPLIST_MSG_ADD_CODED = 70; // msg: const CtlDropListItem *
constexpr uint32_t CTL_DROPLIST_MSG_ADD_TEXT = 71; // msg: const CtlDropListItem *
constexpr uint32_t CTL_DROPLIST_MSG_CLEAR = 72;
constexpr uint32_t CTL_DROPLIST_MSG_CLOSE = 73;
constexpr uint32_t CTL_DROPLIST_MSG_GET_COUNT = 74; // result: uint32_t
constexpr uint32_t CTL_DROPLIST_MSG_GET_STYLE = 75; // result: CtlDropListStyle, zeroed
constexpr uint32_t CTL_DROPLIST_MSG_GET_SELECTION = 76; // result: uint32_t
constexpr uint32_t CTL_DROPLIST_MSG_GET_TEXT = 77; // msg: const CtlDropListText *
constexpr uint32_t CTL_DROPLIST_MSG_GET_DATA = 78; // msg: CtlDropListData *
constexpr uint32_t CTL_DROPLIST_MSG_DROP = 79;
constexpr uint32_t CTL_DROPLIST_MSG_SET_LIST_SIZE = 80; // msg: const float *
constexpr uint32_t CTL_DROPLIST_MSG_SET_SELECTION = 81; // msg: index as a word, -1: the last
constexpr uint32_t CTL_DROPLIST_MSG_SET_SORT = 82; // msg: FCtlDropListSort
constexpr uint32_t CTL_DROPLIST_MSG_SET_DATA = 83; // msg: const CtlDropListData *, index -1: the last
constexpr uint32_t CTL_DROPLIST_MSG_DRAW_TEXT = 84; // msg: FrameTextMsg, sent to itself
// An item enabled (data non-zero) or disabled (data 0), index -1: the last.
// A disabled item is drawn dimmed in the list and cannot be chosen by the
// mouse or the keys; the program may still select it.
constexpr uint32_t CTL_DROPLIST_MSG_SET_ENABLED = 85; // msg: const CtlDropListData *
constexpr uint32_t CTL_DROPLIST_MSG_GET_ENABLED = 86; // msg: CtlDropListData *, data out

constexpr uint32_t CTL_DROPLIST_NOTIFY_CHANGED = 6; // value: the new index
constexpr uint32_t CTL_DROPLIST_NOTIFY_CLOSED = 7;
constexpr uint32_t CTL_DROPLIST_NOTIFY_OPENED = 8;

struct CtlDropListItem {
    const wchar_t * text;
    uint32_t data;
};
struct CtlDropListText {
    uint32_t index;
    uint32_t chars; // room, terminator included
    wchar_t * buffer;
};
struct CtlDropListData {
    uint32_t index;
    uint32_t data;
};
// A skin's list procedure and the list's place: x offset, extra width,
// offsets below and above the control.
struct CtlDropListStyle {
    FrameProc listProc;
    float dx, dw, db, da;
};
// True when a comes before b; the texts are the decoded ones.
using FCtlDropListSort = bool (*)(const wchar_t a[], uint32_t dataA, const wchar_t b[], uint32_t dataB);

// The create parameter is null or texts back to back, each ended by a 0,
// the whole ended by an empty text; each becomes a coded item.
int32_t CtlDropListProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlDropListAddCodedItem (FrameId frameId, const wchar_t text[], uint32_t data);
void CtlDropListAddTextItem (FrameId frameId, const wchar_t text[], uint32_t data);
void CtlDropListClose (FrameId frameId);
unsigned CtlDropListGetCount (FrameId frameId);
uint32_t CtlDropListGetSelection (FrameId frameId);
// An empty text before the item is decoded, or for an index past the end.
void CtlDropListGetItemText (FrameId frameId, uint32_t index, unsigned chars, wchar_t buffer[]);
uint32_t CtlDropListGetItemData (FrameId frameId, uint32_t index);
bool CtlDropListIsOpen (FrameId frameId);
void CtlDropListDrop (FrameId frameId);
void CtlDropListSetListSize (FrameId frameId, float size);
void CtlDropListSetSelection (FrameId frameId, uint32_t index);
void CtlDropListSetSortFunc (FrameId frameId, FCtlDropListSort sort);
void CtlDropListSetItemData (FrameId frameId, uint32_t index, uint32_t data);
void CtlDropListEnableItem (FrameId frameId, uint32_t index, bool enabled);
// False for a disabled item or an index past the end.
bool CtlDropListIsItemEnabled (FrameId frameId, uint32_t index);

// ---------------------------------------------------------------------------
// Drag model: the frame that follows the mouse during a drag shows one
// caller-made model. It never takes mouse input.

constexpr uint32_t CTL_DRAG_MODEL_MSG_SET = 70; // msg: const HGrModel * (the handle may be null)

// The create parameter is a pointer to a model handle, or null. The
// control keeps a duplicate of the handle.
int32_t CtlDragModelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// 3D model: a model file shown in the control's own small 3D view, with
// its own camera, light and animation, drawn in the frame system's 3D
// pass. Without a model nothing is drawn; without a light it is unlit.

constexpr uint32_t CTL_3D_MODEL_MSG_SET_EYE = 70; // msg: const MathVec3 *
constexpr uint32_t CTL_3D_MODEL_MSG_SET_LIGHT = 71; // msg: const Ctl3dModelLight *
constexpr uint32_t CTL_3D_MODEL_MSG_SET_MODEL = 73; // msg: const Ctl3dModelFile *
constexpr uint32_t CTL_3D_MODEL_MSG_PLAY = 74; // msg: const Ctl3dModelSequence *
constexpr uint32_t CTL_3D_MODEL_MSG_SET_TARGET = 75; // msg: const MathVec3 *

// A directional light; both intensities 0 leave the control unlit.
struct Ctl3dModelLight {
    uint8_t secondaryColor[3]; // red, green, blue
    float secondaryIntensity;
    MathVec3 direction;
    uint8_t color[3];
    float intensity;
};
struct Ctl3dModelFile {
    const wchar_t * fileName;
};
struct Ctl3dModelSequence {
    uint32_t flags;
    uint32_t sequenceId;
};
// The view's field of view (radians) and far distance.
constexpr float CTL_3D_MODEL_FOV = 0.5235988f;
constexpr float CTL_3D_MODEL_FAR = 1000;
// The model's creation flags.
constexpr uint32_t CTL_3D_MODEL_CREATE_FLAGS = 50;

int32_t Ctl3dModelProc (const FrameMsgHdr & hdr, void * msg, void * result);
void Ctl3dModelSetEye (FrameId frameId, const MathVec3 & eye);
void Ctl3dModelSetTarget (FrameId frameId, const MathVec3 & target);
void Ctl3dModelSetLight (FrameId frameId, const Ctl3dModelLight & light);
void Ctl3dModelSetModel (FrameId frameId, const wchar_t fileName[]);
void Ctl3dModelPlay (FrameId frameId, uint32_t flags, uint32_t sequenceId);

// ---------------------------------------------------------------------------
// Slider.

constexpr uint32_t CTL_SLIDER_STYLE_VERTICAL = 0x2000;

constexpr uint32_t CTL_SLIDER_MSG_SET_RANGE = 70; // msg: const CtlSliderRange *
constexpr uint32_t CTL_SLIDER_MSG_SET_VALUE = 71; // msg: int32_t as a word
constexpr uint32_t CTL_SLIDER_MSG_GET_VALUE = 72; // result: int32_t
constexpr uint32_t CTL_SLIDER_MSG_GET_METRICS = 73; // result: CtlSliderMetrics

constexpr uint32_t CTL_SLIDER_NOTIFY_PRESSED = 6;
constexpr uint32_t CTL_SLIDER_NOTIFY_CHANGED = 7; // value: the new value
constexpr uint32_t CTL_SLIDER_NOTIFY_RELEASED = 8; // value: the final value

constexpr uint32_t CTL_SLIDER_ELEMENT_TRACK = 1;
constexpr uint32_t CTL_SLIDER_ELEMENT_THUMB = 2;

// The step timer's first delay; later steps come every 1 / (max - min)
// seconds.
constexpr float CTL_SLIDER_REPEAT_DELAY = 0.25f;

struct CtlSliderRange {
    int32_t min;
    int32_t max;
};
struct CtlSliderMetrics {
    float trackThickness;
    float thumbHeight;
    float thumbWidth;
};

// The create parameter is a CtlSliderRange, or null for {0, 0}. A range
// with min = max holds the value min at fraction 0 and never steps.
int32_t CtlSliderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CtlSliderGetValue (FrameId frameId);
void CtlSliderSetValue (FrameId frameId, int32_t value);
void CtlSliderSetRange (FrameId frameId, int32_t min, int32_t max);

// ---------------------------------------------------------------------------
// Paged control.

constexpr uint32_t CTL_PAGE_STYLE_HIDE_SINGLE_TAB = 0x2000;
constexpr uint32_t CTL_PAGE_STYLE_FIT_HEIGHT = 0x8000;
constexpr uint32_t CTL_PAGE_STYLE_FIT_WIDTH = 0x10000;
constexpr uint32_t CTL_PAGE_STYLE_MULTI_ROW = 0x20000;

constexpr uint32_t CTL_PAGE_MSG_ADD = 70; // msg: const CtlPageItem *; result: FrameId or null
constexpr uint32_t CTL_PAGE_MSG_DISABLE = 71; // msg: page code as a word
constexpr uint32_t CTL_PAGE_MSG_ENABLE = 72; // msg: page code as a word
constexpr uint32_t CTL_PAGE_MSG_GET_CODE = 73; // result: int32_t
constexpr uint32_t CTL_PAGE_MSG_GET_PAGE = 74; // msg: page code; result: FrameId
constexpr uint32_t CTL_PAGE_MSG_PAGE_OF_BTN = 75; // msg: button code; result: int32_t
constexpr uint32_t CTL_PAGE_MSG_IS_ENABLED = 76; // msg: page code; result: uint32_t
constexpr uint32_t CTL_PAGE_MSG_SELECT = 77; // msg: page code as a word
constexpr uint32_t CTL_PAGE_MSG_GET_METRICS = 78; // msg: 1 without a tab row; result: CtlPageMetrics

constexpr uint32_t CTL_PAGE_NOTIFY_SELECT = 6; // value: the page code
constexpr uint32_t CTL_PAGE_NOTIFY_PAGE = 7; // value: const CtlPageNotify *

struct CtlPageItem {
    const wchar_t * btnText; // coded text of the tab button
    uint32_t style;
    int32_t code; // 0 or more
    FrameProc proc;
    void * param;
};
struct CtlPageMetrics {
    FrameProc pageProc;
    FrameProc btnProc;
    float tabIndent;
    float tabGap;
    float pageGap;
    float tabHeight;
    float tabMinWidth;
};
struct CtlPageNotify {
    int32_t pageCode;
    uint32_t notifyId;
    uint32_t value;
};

// A page's tab button has the child id ~pageCode.
constexpr bool CtlPageIsBtnCode (int32_t code) {
    return code < 0;
}

int32_t CtlPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
FrameId CtlPageAdd (FrameId frameId, const wchar_t btnText[], uint32_t style, int32_t code, FrameProc proc, void * param);
FrameId CtlPageGetItemFrame (FrameId frameId, int32_t pageCode);
int32_t CtlPageGetPageCode (FrameId frameId, int32_t btnCode);
bool CtlPageIsEnabled (FrameId frameId, int32_t pageCode);

// ---------------------------------------------------------------------------
// Progress bar.

constexpr uint32_t CTL_PROGRESS_STYLE_TEXT_PERCENT = 0x2000;
constexpr uint32_t CTL_PROGRESS_STYLE_TEXT_VALUES = 0x4000;
constexpr uint32_t CTL_PROGRESS_AUTO_TEXT_STYLE_MASK = 0x6000;

constexpr uint32_t CTL_PROGRESS_MSG_GET_CURR = 70; // result: uint32_t
constexpr uint32_t CTL_PROGRESS_MSG_GET_MAX = 71; // result: uint32_t
constexpr uint32_t CTL_PROGRESS_MSG_SET_CURR = 72; // msg: value as a word
constexpr uint32_t CTL_PROGRESS_MSG_SET_RATE = 73; // msg: const float *
constexpr uint32_t CTL_PROGRESS_MSG_SET_MAX = 74; // msg: value as a word
constexpr uint32_t CTL_PROGRESS_MSG_SET_PERCENT = 75; // msg: percent as a word
constexpr uint32_t CTL_PROGRESS_MSG_SET_TEXT = 76; // msg: coded text or null
constexpr uint32_t CTL_PROGRESS_MSG_DRAW_TEXT = 77; // msg: FrameTextMsg
constexpr uint32_t CTL_PROGRESS_MSG_DRAW = 78; // msg: const CtlProgressDraw *
constexpr uint32_t CTL_PROGRESS_MSG_INVALIDATE = 79; // msg: part bits as a word

constexpr uint32_t CTL_PROGRESS_PART_BAR = 0x3;
constexpr uint32_t CTL_PROGRESS_PART_TEXT = 0x4;

constexpr uint32_t CTL_PROGRESS_NOTIFY_DONE = 6;

// The text of the bar is drawn in this text style.
constexpr int32_t CTL_PROGRESS_TEXT_STYLE = 21;

struct CtlProgressDraw {
    FrameMsgUpdateContent update; // the paint record
    const wchar_t * text; // null when there is none
    uint32_t curr;
    uint32_t max;
};

int32_t CtlProgressProc (const FrameMsgHdr & hdr, void * msg, void * result);
uint32_t CtlProgressGetMax (FrameId frameId);
void CtlProgressSetRate (FrameId frameId, float incrementsPerSecond);
// A rectangle taller than it is wide.
bool CtlProgressRectIsVertical (const MathRect & rect);
// A vertical rectangle {l, b, r, t} as the horizontal {b, -r, t, -l} that
// its fill is computed in.
void CtlProgressRotateRect (MathRect * rect);
// Gives each model the quarter turn that maps the horizontal rectangle of
// CtlProgressRotateRect back onto the vertical bar.
void CtlProgressRotateModels (unsigned count, struct HGrModel__ * const models[]);

// ---------------------------------------------------------------------------
// Scroll bar.

constexpr uint32_t CTL_SCROLL_STYLE_HORZ = 0x2000;
constexpr uint32_t CTL_SCROLL_STYLE_REVERSE = 0x4000;
constexpr uint32_t CTL_SCROLL_STYLE_NO_THUMB = 0x8000;

constexpr uint32_t CTL_SCROLL_MSG_GET_METRICS = 70; // result: CtlScrollMetrics
constexpr uint32_t CTL_SCROLL_MSG_GET_ELEMENT = 71; // result: uint32_t
constexpr uint32_t CTL_SCROLL_MSG_GET_PAGE = 72; // result: int32_t
constexpr uint32_t CTL_SCROLL_MSG_GET_POS = 73; // result: int32_t
constexpr uint32_t CTL_SCROLL_MSG_GET_RANGE = 74; // result: CtlScrollRange
constexpr uint32_t CTL_SCROLL_MSG_GLIDE = 75; // msg: signed distance as a word
constexpr uint32_t CTL_SCROLL_MSG_SHOW_RANGE = 76; // msg: const CtlScrollRange *
constexpr uint32_t CTL_SCROLL_MSG_SET_PAGE = 77; // msg: page as a word
constexpr uint32_t CTL_SCROLL_MSG_SET_POS = 78; // msg: position as a word
constexpr uint32_t CTL_SCROLL_MSG_SET_RANGE = 79; // msg: const CtlScrollRange *

constexpr uint32_t CTL_SCROLL_NOTIFY_NEXT = 6;
constexpr uint32_t CTL_SCROLL_NOTIFY_PREV = 7;
constexpr uint32_t CTL_SCROLL_NOTIFY_PAGE_NEXT = 8;
constexpr uint32_t CTL_SCROLL_NOTIFY_PAGE_PREV = 9;
constexpr uint32_t CTL_SCROLL_NOTIFY_POS = 10; // value: the position

// Parts of the bar: elements of its paint requests and of the press.
constexpr uint32_t CTL_SCROLL_ELEMENT_NEXT = 1;
constexpr uint32_t CTL_SCROLL_ELEMENT_PREV = 2;
constexpr uint32_t CTL_SCROLL_ELEMENT_TRACK_NEXT = 3; // the track after the thumb; also the track element
constexpr uint32_t CTL_SCROLL_ELEMENT_TRACK_PREV = 4; // the track before the thumb; also the thumb element
constexpr uint32_t CTL_SCROLL_ELEMENT_THUMB = 5;

// The repeat timer of a held part: first after this, then every
// CTL_SCROLL_REPEAT seconds; a glide lasts CTL_SCROLL_GLIDE_SECONDS.
constexpr float CTL_SCROLL_REPEAT_DELAY = 0.5f;
constexpr float CTL_SCROLL_REPEAT = 0.1f;
constexpr float CTL_SCROLL_GLIDE_SECONDS = 0.25f;
// A proportional thumb shorter than this is half the track, but no more.
constexpr float CTL_SCROLL_MIN_THUMB = 32.0f;

struct CtlScrollRange {
    int32_t min;
    int32_t max;
};
struct CtlScrollMetrics {
    float thickness;
    float arrowLength;
};

// The owner keeps the bar told of its range, page and position; the bar
// only asks its owner to move (notifications 6 to 10).
int32_t CtlScrollProc (const FrameMsgHdr & hdr, void * msg, void * result);
// True when the page is smaller than the range.
bool CtlScrollIsNeeded (FrameId frameId);
void CtlScrollGetRange (CtlScrollRange * range, FrameId frameId);

// ---------------------------------------------------------------------------
// Scroll view: one page shown through a clipping frame (child 0; the page
// is its child 0), an optional header (child 1) and up to two scroll bars
// (children 2, horizontal, and 3, vertical).

constexpr uint32_t CTL_VIEW_STYLE_ALIGN_BOTTOM = 0x2000;
constexpr uint32_t CTL_VIEW_STYLE_ALIGN_RIGHT = 0x4000;
constexpr uint32_t CTL_VIEW_STYLE_SCROLL_ON_BOTTOM = 0x8000;
constexpr uint32_t CTL_VIEW_STYLE_SCROLL_ON_LEFT = 0x10000;
constexpr uint32_t CTL_VIEW_STYLE_SCROLL_ON_RIGHT = 0x20000;
constexpr uint32_t CTL_VIEW_STYLE_SCROLL_ON_TOP = 0x40000;
constexpr uint32_t CTL_VIEW_STYLE_SCROLL_ALWAYS = 0x80000;

constexpr int32_t CTL_VIEW_CHILD_CLIP = 0;
constexpr int32_t CTL_VIEW_CHILD_HEADER = 1;
constexpr int32_t CTL_VIEW_CHILD_SCROLL_H = 2;
constexpr int32_t CTL_VIEW_CHILD_SCROLL_V = 3;

// The view's own messages; every other private message goes on to the
// page.
constexpr uint32_t CTL_VIEW_MSG_SHOW_HEADER = 0x7ffffff3; // msg: bool as a word
constexpr uint32_t CTL_VIEW_MSG_SET_SCROLL_POS_V = 0x7ffffff4; // msg: position as a word
constexpr uint32_t CTL_VIEW_MSG_SET_PAGE = 0x7ffffff5; // msg: const CtlViewFrameDef *
constexpr uint32_t CTL_VIEW_MSG_SET_SCROLL_STEP = 0x7ffffff6; // msg: step as a word
constexpr uint32_t CTL_VIEW_MSG_SET_SCROLL_POS_H = 0x7ffffff7; // msg: position as a word
constexpr uint32_t CTL_VIEW_MSG_SET_HEADER = 0x7ffffff8; // msg: const CtlViewFrameDef *
constexpr uint32_t CTL_VIEW_MSG_SHOW_RECT = 0x7ffffff9; // msg: const MathRect * of the page
constexpr uint32_t CTL_VIEW_MSG_SHOW_SCROLLBARS = 0x7ffffffa; // msg: bool as a word
constexpr uint32_t CTL_VIEW_MSG_GET_SCROLL_DATA_V = 0x7ffffffb; // result: CtlViewScrollData
constexpr uint32_t CTL_VIEW_MSG_GET_PAGE = 0x7ffffffc; // result: FrameId
constexpr uint32_t CTL_VIEW_MSG_GET_SCROLL_CLASS = 0x7ffffffd; // result: FrameProc, zeroed
constexpr uint32_t CTL_VIEW_MSG_GET_SCROLL_DATA_H = 0x7ffffffe; // result: CtlViewScrollData
constexpr uint32_t CTL_VIEW_MSG_GET_HEADER = 0x7fffffff; // result: FrameId

// Value: const CtlViewPageResized *. The page's own notifications (6 and
// up) reach the view's parent under their own ids.
constexpr uint32_t CTL_VIEW_NOTIFY_PAGE_RESIZED = 0x7fffffff;

// A wheel notch or arrow step, and the gap beside a bar.
constexpr int32_t CTL_VIEW_SCROLL_STEP = 32;
constexpr float CTL_VIEW_BAR_GAP = 4;

struct CtlViewFrameDef {
    uint32_t style;
    FrameProc proc;
    void * param;
};
// All zero without the bar.
struct CtlViewScrollData {
    int32_t page;
    int32_t min;
    int32_t max;
    int32_t pos;
};
struct CtlViewPageResized {
    float width;
    float height;
    CtlViewScrollData horizontal;
    CtlViewScrollData vertical;
};

// The create parameter is the first page's CtlViewFrameDef, or null.
int32_t CtlViewProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlViewShowHeader (FrameId frameId, bool show);
void CtlViewSetScrollPosV (FrameId frameId, int32_t pos);
void CtlViewSetPage (FrameId frameId, uint32_t style, FrameProc proc, void * param);
void CtlViewSetScrollStep (FrameId frameId, int32_t step);
void CtlViewSetScrollPosH (FrameId frameId, int32_t pos);
void CtlViewSetHeader (FrameId frameId, uint32_t style, FrameProc proc, void * param);
void CtlViewShowRect (FrameId frameId, const MathRect & rect);
void CtlViewShowScrollBars (FrameId frameId, bool show);
void CtlViewGetScrollDataV (FrameId frameId, CtlViewScrollData * data);
FrameId CtlViewGetPage (FrameId frameId);
void CtlViewGetScrollDataH (FrameId frameId, CtlViewScrollData * data);
FrameId CtlViewGetHeader (FrameId frameId);

// ---------------------------------------------------------------------------
// Text button: a clickable text in one colour, another under the mouse.

constexpr uint32_t CTL_TEXTBTN_STYLE_CLICK_ON_PRESS = 0x2000;
constexpr uint32_t CTL_TEXTBTN_STYLE_KEEP_MODELS = 0x4000;

constexpr uint32_t CTL_TEXTBTN_MSG_CLICK = 70;
constexpr uint32_t CTL_TEXTBTN_MSG_GET_COLOR = 71; // result: uint32_t
constexpr uint32_t CTL_TEXTBTN_MSG_GET_HOVER_COLOR = 72; // result: uint32_t
constexpr uint32_t CTL_TEXTBTN_MSG_GET_TEXT = 73; // msg: CtlTextBtnBuffer *
constexpr uint32_t CTL_TEXTBTN_MSG_GET_TEXT_LENGTH = 74; // msg: uint32_t *
constexpr uint32_t CTL_TEXTBTN_MSG_SET_COLOR = 75; // msg: ARGB as a word
constexpr uint32_t CTL_TEXTBTN_MSG_SET_TEXT_STYLE = 76; // msg: const uint32_t *
constexpr uint32_t CTL_TEXTBTN_MSG_SET_HOVER_COLOR = 77; // msg: ARGB as a word
constexpr uint32_t CTL_TEXTBTN_MSG_SET_MODEL_COLOR = 78; // msg: ARGB as a word
constexpr uint32_t CTL_TEXTBTN_MSG_SET_CODED_TEXT = 79; // msg: coded text
constexpr uint32_t CTL_TEXTBTN_MSG_SET_TEXT = 80; // msg: const CtlTextBtnText *

constexpr uint32_t CTL_TEXTBTN_NOTIFY_CLICK = 6; // param: the double-click flag of a press
constexpr uint32_t CTL_TEXTBTN_NOTIFY_HOVER = 7; // value: 1 or 0
constexpr uint32_t CTL_TEXTBTN_NOTIFY_TEXT_READY = 8; // value: the decode code

struct CtlTextBtnBuffer {
    wchar_t * buffer;
    unsigned chars; // room, terminator included
};
struct CtlTextBtnText {
    const wchar_t * text;
    unsigned maxChars;
};

// The create parameter is a coded text, or null.
int32_t CtlTextBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlTextBtnGetText (FrameId frameId, wchar_t buffer[], unsigned chars);
void CtlTextBtnSetTextStyle (FrameId frameId, uint32_t style);
void CtlTextBtnSetCodedText (FrameId frameId, const wchar_t codedText[]);
void CtlTextBtnSetText (FrameId frameId, const wchar_t text[], unsigned maxChars);

// ---------------------------------------------------------------------------
// Marked-up text: coded text in the markup language (ctlmarkup.h) with
// inline images (child pictures) and anchors (child text buttons).

constexpr uint32_t CTL_TEXTML_STYLE_SINGLE_LINE = 0x2000;
constexpr uint32_t CTL_TEXTML_STYLE_ANCHORS_TO_PARENT = 0x4000; // anchors hidden, told to the parent
constexpr uint32_t CTL_TEXTML_STYLE_CLICK_ON_PRESS = 0x8000;

constexpr int32_t CTL_TEXTML_CHILD_IMAGE = 0;
constexpr int32_t CTL_TEXTML_CHILD_ANCHOR_IMAGE = 1;
constexpr int32_t CTL_TEXTML_CHILD_ANCHOR = 2;

constexpr uint32_t CTL_TEXTML_MSG_REDECODE = 70;
constexpr uint32_t CTL_TEXTML_MSG_GET_ANCHOR_TEXT = 71; // msg: const CtlTextMlAnchorQuery *; result: wchar_t[maxChars]
constexpr uint32_t CTL_TEXTML_MSG_GET_ANCHOR_PARAM_TEXT = 72; // as 71
constexpr uint32_t CTL_TEXTML_MSG_GET_DECODED_TEXT = 73; // result: TArray<wchar_t>
constexpr uint32_t CTL_TEXTML_MSG_GET_CODED_TEXT = 74; // result: TArray<wchar_t>
constexpr uint32_t CTL_TEXTML_MSG_SET_ANCHOR_COLOR = 75; // msg: const uint32_t *
constexpr uint32_t CTL_TEXTML_MSG_SET_ANCHOR_STYLE_FLAGS = 76; // msg: flags as a word
constexpr uint32_t CTL_TEXTML_MSG_SET_ANCHOR_HOVER_COLOR = 77; // msg: const uint32_t *
constexpr uint32_t CTL_TEXTML_MSG_SET_TEXT_COLOR = 78; // msg: const uint32_t *
constexpr uint32_t CTL_TEXTML_MSG_SET_REDECODE = 79; // msg: flag as a word
constexpr uint32_t CTL_TEXTML_MSG_SET_STYLE_FLAGS = 80; // msg: flags as a word
constexpr uint32_t CTL_TEXTML_MSG_SET_STYLE = 81; // msg: const CtlTextMl::Style *; no relayout
constexpr uint32_t CTL_TEXTML_MSG_SET_CODED_TEXT = 82; // msg: coded text
constexpr uint32_t CTL_TEXTML_MSG_SET_IMAGES = 83; // msg: const CtlTextMlImages *

constexpr uint32_t CTL_TEXTML_NOTIFY_ANCHORS = 6; // value: const CtlTextMlAnchors *
constexpr uint32_t CTL_TEXTML_NOTIFY_ANCHOR = 7; // value: the anchor id; param: the child's FrameNotify
constexpr uint32_t CTL_TEXTML_NOTIFY_REDECODED = 8; // param: TArray<wchar_t> *, changeable
constexpr uint32_t CTL_TEXTML_NOTIFY_DECODED = 9; // value: the decode code

// The anchors a text may hand its parent, and the characters kept of an
// anchor's text.
constexpr unsigned CTL_TEXTML_ANCHORS_MAX = 256;
constexpr unsigned CTL_TEXTML_ANCHOR_CHARS = 128;
// Image files given with a text.
constexpr unsigned CTL_TEXTML_IMAGES_MAX = 64;

struct CtlTextMlAnchorQuery {
    uint32_t anchorId;
    unsigned maxChars;
};
struct CtlTextMlAnchor {
    int32_t anchorId;
    wchar_t text[CTL_TEXTML_ANCHOR_CHARS];
};
struct CtlTextMlAnchors {
    const CtlTextMlAnchor * anchors; // null when there are none
    unsigned count;
};
struct CtlTextMlImages {
    const wchar_t * codedText;
    unsigned imageCount;
    const wchar_t * const * imageFilenames;
};

// The create parameter is a coded text, or null.
int32_t CtlTextMlProc (const FrameMsgHdr & hdr, void * msg, void * result);
void CtlTextMlRedecode (FrameId frameId);
void CtlTextMlGetAnchorText (FrameId frameId, uint32_t anchorId, wchar_t decodedText[], unsigned maxChars);
void CtlTextMlGetAnchorParamText (FrameId frameId, uint32_t anchorId, wchar_t text[], unsigned maxChars);
void CtlTextMlGetDecodedText (FrameId frameId, TArray<wchar_t> * decodedText);
void CtlTextMlGetCodedText (FrameId frameId, TArray<wchar_t> * codedText);
void CtlTextMlSetAnchorColor (FrameId frameId, uint32_t color);
void CtlTextMlSetAnchorHoverColor (FrameId frameId, uint32_t color);
void CtlTextMlSetTextColor (FrameId frameId, uint32_t color);
void CtlTextMlSetRedecode (FrameId frameId, bool redecode);
void CtlTextMlSetStyleFlags (FrameId frameId, uint32_t flags);
// The base text style flags (as CtlTextMlSetStyleFlags).
void CtlTextMlSetFlags (FrameId frameId, uint32_t flags);
void CtlTextMlSetCodedText (FrameId frameId, const wchar_t codedText[]);

// ---------------------------------------------------------------------------
// Frame list: items are child frames addressed by their item codes (child
// ids), kept in child order (by a sort handler when one is set), stacked
// from the top; their notifications (6 and up) reach the list's parent as
// its notification 6. The selectable list adds one selected item.

constexpr uint32_t CTL_FRAMELIST_STYLE_LAYOUT_HIDDEN = 0x2000;
constexpr uint32_t CTL_FRAMELIST_STYLE_FIT_WIDTH = 0x4000;
constexpr uint32_t CTL_FRAMELIST_STYLE_SELECT_NEIGHBOR = 0x8000;
constexpr uint32_t CTL_FRAMELIST_STYLE_SELECT_FIRST = 0x10000;

constexpr uint32_t CTL_FRAMELIST_REL_AFTER = 0;
constexpr uint32_t CTL_FRAMELIST_REL_BEFORE = 1;
constexpr uint32_t CTL_FRAMELIST_REL_FIRST = 2;
constexpr uint32_t CTL_FRAMELIST_REL_LAST = 3;

constexpr uint32_t CTL_FRAMELIST_MSG_CLEAR = 70;
constexpr uint32_t CTL_FRAMELIST_MSG_ADD_ITEM = 71; // msg: const CtlFrameListItem *; result: FrameId
constexpr uint32_t CTL_FRAMELIST_MSG_REMOVE_ITEM = 72; // msg: code as a word
constexpr uint32_t CTL_FRAMELIST_MSG_GET_ITEM = 73; // msg: const CtlFrameListQuery *
constexpr uint32_t CTL_FRAMELIST_MSG_GET_SHOWN_ITEM = 74; // msg: const CtlFrameListQuery *
constexpr uint32_t CTL_FRAMELIST_MSG_GET_ITEM_FRAME = 75; // msg: code as a word; result: FrameId
constexpr uint32_t CTL_FRAMELIST_MSG_GET_ITEM_RECT = 76; // msg: code as a word; result: MathRect
constexpr uint32_t CTL_FRAMELIST_MSG_IS_EMPTY = 77; // result: uint32_t
constexpr uint32_t CTL_FRAMELIST_MSG_IS_ITEM_SHOWN = 78; // msg: code as a word; result: uint32_t
constexpr uint32_t CTL_FRAMELIST_MSG_MOVE_ITEM = 79; // msg: const CtlFrameListMove *
constexpr uint32_t CTL_FRAMELIST_MSG_SORT = 80;
constexpr uint32_t CTL_FRAMELIST_MSG_PLACE_ITEM = 81; // msg: code as a word
constexpr uint32_t CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER = 82; // msg: FCtlFrameListLayout
constexpr uint32_t CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER = 83; // msg: FCtlFrameListMeasure
constexpr uint32_t CTL_FRAMELIST_MSG_SET_SORT_HANDLER = 84; // msg: FCtlFrameListSort
constexpr uint32_t CTL_FRAMELIST_MSG_SHOW_ITEM = 85; // msg: const CtlFrameListShow *
constexpr uint32_t CTL_FRAMELIST_MSG_CLEAR_SELECTION = 86;
constexpr uint32_t CTL_FRAMELIST_MSG_GET_SELECTION = 87; // result: CtlFrameListSelection
constexpr uint32_t CTL_FRAMELIST_MSG_SET_SELECTION = 88; // msg: code as a word

// Sent by the selectable list to its items.
constexpr uint32_t CTL_FRAMELIST_ITEM_MSG_DESELECTED = 70;
constexpr uint32_t CTL_FRAMELIST_ITEM_MSG_SELECTED = 71;

constexpr uint32_t CTL_FRAMELIST_NOTIFY_ITEM = 6; // value: const FrameNotify * (a copy)
constexpr uint32_t CTL_FRAMELIST_NOTIFY_DESELECTED = 7; // value: the code
constexpr uint32_t CTL_FRAMELIST_NOTIFY_SELECTED = 8; // value: the code

// Handlers get the items in child order (hidden ones only with
// CTL_FRAMELIST_STYLE_LAYOUT_HIDDEN).
using FCtlFrameListLayout = void (*)(const TArray<FrameId> & items, const FrameMsgLayout & layout);
using FCtlFrameListMeasure = void (*)(const TArray<FrameId> & items, FrameMsgMeasure & measure);
// True when a sorts after b.
using FCtlFrameListSort = bool (*)(FrameId a, FrameId b);

struct CtlFrameListItem {
    uint32_t style;
    int32_t code;
    FrameProc proc;
    void * param;
};
struct CtlFrameListQuery {
    uint32_t relation;
    int32_t siblingCode;
    FrameId * frame; // optional
    int32_t * code; // optional
};
struct CtlFrameListMove {
    int32_t code;
    uint32_t relation;
    int32_t siblingCode;
};
struct CtlFrameListShow {
    int32_t code;
    uint32_t show;
};
struct CtlFrameListSelection {
    uint32_t hasSelection;
    int32_t code;
};

int32_t CtlFrameListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t CtlFrameListSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);
FrameId CtlFrameListAddItem (FrameId frameId, uint32_t style, int32_t code, FrameProc proc, void * param);
void CtlFrameListGetItem (FrameId frameId, uint32_t relation, int32_t siblingCode, FrameId * item, int32_t * code);
void CtlFrameListGetShownItem (FrameId frameId, uint32_t relation, int32_t siblingCode, FrameId * item, int32_t * code);
FrameId CtlFrameListGetItemFrameId (FrameId frameId, int32_t code);
void CtlFrameListGetItemRect (FrameId frameId, int32_t code, MathRect * itemRect);
bool CtlFrameListIsEmpty (FrameId frameId);
bool CtlFrameListIsItemShown (FrameId frameId, int32_t code);
void CtlFrameListMoveItem (FrameId frameId, int32_t code, uint32_t relation, int32_t siblingCode);
void CtlFrameListSort (FrameId frameId);
void CtlFrameListSetSortHandler (FrameId frameId, FCtlFrameListSort handler);
void CtlFrameListShowItem (FrameId frameId, int32_t code, bool show);
void CtlFrameListClearSelection (FrameId frameId);
bool CtlFrameListGetSelection (FrameId frameId, int32_t * selectedCode);
void CtlFrameListSetSelection (FrameId frameId, int32_t code);

// ---------------------------------------------------------------------------
// Selectable text: a one-line item of a selectable frame list, with an
// optional number column; and the natural string order.

constexpr uint32_t CTL_TEXTSEL_STYLE_CLICK_ON_RELEASE = 0x2000;
constexpr uint32_t CTL_TEXTSEL_STYLE_TEXT_FLAG = 0x4000;
constexpr uint32_t CTL_TEXTSEL_STYLE_SELECT_ON_HOVER = 0x8000;

constexpr uint32_t CTL_TEXTSEL_MSG_DESELECT = 70;
constexpr uint32_t CTL_TEXTSEL_MSG_SELECT = 71;
constexpr uint32_t CTL_TEXTSEL_MSG_GET_NUMBER = 72; // result: CtlTextSelNumber
constexpr uint32_t CTL_TEXTSEL_MSG_IS_SELECTABLE = 73; // result: uint32_t
constexpr uint32_t CTL_TEXTSEL_MSG_IS_SELECTED = 74; // result: uint32_t
constexpr uint32_t CTL_TEXTSEL_MSG_GET_TEXT = 75; // result: TArray<wchar_t>
constexpr uint32_t CTL_TEXTSEL_MSG_SET_NUMBER = 76; // msg: const CtlTextSelNumber *
constexpr uint32_t CTL_TEXTSEL_MSG_SET_SELECTABLE = 77; // msg: bool as a word
constexpr uint32_t CTL_TEXTSEL_MSG_SET_CODED_TEXT = 78; // msg: coded text or null
constexpr uint32_t CTL_TEXTSEL_MSG_SET_TEXT = 79; // msg: plain text or null
constexpr uint32_t CTL_TEXTSEL_MSG_DRAW_TEXT = 80; // msg: FrameTextMsg
constexpr uint32_t CTL_TEXTSEL_MSG_DRAW_NUMBER = 81; // msg: FrameTextMsg
constexpr uint32_t CTL_TEXTSEL_MSG_DRAW_HIGHLIGHT = 82; // msg: const FrameMsgUpdateContent *

constexpr uint32_t CTL_TEXTSEL_NOTIFY_LOST = 6;
constexpr uint32_t CTL_TEXTSEL_NOTIFY_SELECT_ME = 7;
constexpr uint32_t CTL_TEXTSEL_NOTIFY_CLICK = 8; // value: the mouse record's address
constexpr uint32_t CTL_TEXTSEL_NOTIFY_TEXT_READY = 9; // value: the decode code

struct CtlTextSelNumber {
    int32_t number; // -1: none
    float width;
};

// The create parameter is a coded text, or null.
int32_t CtlTextSelectableProc (const FrameMsgHdr & hdr, void * msg, void * result);
bool CtlTextSelectableIsSelectable (FrameId frameId);
bool CtlTextSelectableIsSelected (FrameId frameId);
void CtlTextSelectableGetText (FrameId frameId, TArray<wchar_t> * unencodedText);
void CtlTextSelectableSetNumber (FrameId frameId, int32_t number, float width);
// Runs of digits compare as numbers ("0x" hexadecimal, a leading 0
// octal); -1, 0 or 1.
int CtlStrCmpNatural (const wchar_t str1[], const wchar_t str2[]);
// A frame-list sort handler: true when a's text sorts after b's.
bool CtlTextSelectableSortHandler (FrameId a, FrameId b);

// ---------------------------------------------------------------------------
// Senders of a control's private messages 72, 75 and 76, without or with one
// value as the message word; each returns the control's answer.

int32_t CtlSendMsg72 (FrameId frameId);
int32_t CtlSendMsg72Param (FrameId frameId, uint32_t value);
int32_t CtlSendMsg75Param (FrameId frameId, uint32_t value);
int32_t CtlSendMsg76Param (FrameId frameId, uintptr_t value);
