// Books: the "Book" window of the game view, the book context its controls
// read, and the four book controls (page-turning, cipher, grid and
// single-page books), their pages and the book art they share.
#pragma once

#include "engine/frame/frame.h"
#include "zq/const/const.h"

#include <cstdint>

// The window: child GM_VIEW_CHILD_BOOK of the game view, its book control
// child BOOK_CHILD_CONTROL.
constexpr int32_t BOOK_CHILD_CONTROL = 0;
constexpr uint32_t BOOK_WINDOW_STYLE = 0x20;
constexpr uint32_t BOOK_CONTROL_STYLE = 0x200;
// Window message: {item id, sound file id} (UiMsgBookOpen), opens or
// toggles the book.
constexpr uint32_t BOOK_MSG_OPEN = FRAME_MSG_EX;

// Book control messages and the notifications a control raises.
constexpr uint32_t BOOK_CTL_MSG_OPEN = FRAME_MSG_EX; // show the first page
constexpr uint32_t BOOK_CTL_MSG_REFRESH = FRAME_MSG_EX + 1; // the book item changed
constexpr uint32_t BOOK_CTL_MSG_INVENTORY = FRAME_MSG_EX + 2; // the inventory changed
constexpr uint32_t BOOK_NOTIFY_CLOSE = 6;
constexpr uint32_t BOOK_NOTIFY_REQUEST = 7;
constexpr uint32_t BOOK_NOTIFY_REMOVE_PAGE = 8; // value: page number
constexpr uint32_t BOOK_NOTIFY_ADD_PAGE = 9; // value: page number

constexpr unsigned PAGE_INDEX_TOC = 0;
constexpr uint32_t BOOK_TEXT_TOC = 71972;

// Sounds (file ids).
constexpr uint32_t BOOK_SOUND_DROP = 332785;
constexpr uint32_t BOOK_SOUND_TURN = 332789;
constexpr uint32_t BOOK_SOUND_FLIP = 332791;

// The book context, one per process while the window exists.
struct BookContext {
    uint32_t itemId; // 0: none
    uint32_t bookId; // CONST_BOOK_NONE: none
    struct {
        uint32_t flags;
        uint32_t coverFileId;
        uint32_t description;
        uint32_t bookType; // CONST_BOOK_TYPES: none
        uint32_t pageCount; // the page records plus the table of contents
        uint32_t pageMask; // bit n - 1: page n is in the book
    } bookDef;
};

struct BookPageTexts {
    const wchar_t * title;
    const wchar_t * missingTitle;
    const wchar_t * body;
    const wchar_t * description;
};
struct BookPageInfo {
    unsigned page;
    uint32_t item; // the first inventory item holding the page item, 0 none
    uint32_t present;
    BookPageTexts texts;
    const BookPageDef * pageDef; // null for the table of contents
};

void BookContextCreate ();
void BookContextDestroy ();
// Null while no book window exists.
const BookContext * BookContextGet ();

// Opens or refreshes the book of the item in the window (Book window
// procedure). False, nothing opened, for an item without a known book
// (logged); page-mask bits past the book's pages are dropped.
bool BookOpen (FrameId window, unsigned itemId, bool toggle, uint32_t soundFileId);
// The queries answer for the open book: a page past its records (or no
// context) reads as a missing page without item or texts (false).
bool BookGetPageInfo (unsigned page, BookPageInfo * info);
unsigned BookGetPageItem (unsigned page);
// The page number of the first page whose page item is the item's file,
// -1 when none.
int32_t BookFindItemPage (unsigned itemId);
const wchar_t * BookGetName ();
const wchar_t * BookGetPageTitle (const BookPageInfo & info);
unsigned BookGetTablePageCount ();
// The control of a book type; null for a type past the four.
FrameProc BookGetControlProc (uint32_t bookType);

// Sounds go through one place; a test sets a hook that hears each file id
// instead (null: the interface plays them).
using FBookSoundHook = void (*)(uint32_t fileId);
void BookSetSoundHook (FBookSoundHook hook);
void BookPlaySound (uint32_t fileId);
void BookPlaySoundAtCharacter (uint32_t fileId);

int32_t BkMainProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Page-turning book.
constexpr float BOOK_WIDTH = 512;
constexpr float BOOK_HEIGHT = 450;
constexpr float BOOK_HALF_WIDTH = 256;
constexpr int32_t BOOK_CHILD_SHEET0 = 0;
constexpr int32_t BOOK_CHILD_SHEET1 = 1;
constexpr int32_t BOOK_CHILD_CLOSE = 2;
constexpr int32_t BOOK_CHILD_CONTENTS = 3;
constexpr int32_t BOOK_SHEET_CHILD_LEFT = 0;
constexpr int32_t BOOK_SHEET_CHILD_RIGHT = 1;
constexpr int32_t BOOK_SHEET_CHILD_SHADOW_LEFT = 2;
constexpr int32_t BOOK_SHEET_CHILD_SHADOW_RIGHT = 3;
constexpr int32_t BOOK_SHEET_CHILD_TOC_LEFT = 4;
constexpr int32_t BOOK_SHEET_CHILD_TOC_RIGHT = 5;
constexpr uint32_t BOOK_DIRECTION_BACK = 0;
constexpr uint32_t BOOK_DIRECTION_FORWARD = 1;
constexpr uint32_t BOOK_DIRECTION_NONE = 2;
constexpr uint32_t BOOK_DRAG_IDLE = 6;
constexpr uint32_t BOOK_SHEET_MSG_PLACE = FRAME_MSG_EX; // BookSheetPlace
constexpr uint32_t BOOK_SHEET_MSG_SHOW = FRAME_MSG_EX + 1; // page number as a word (-1 none)
struct BookSheetPlace {
    float position;
    uint32_t front;
    uint32_t direction;
};
// The page-turn state of a page-turning book.
struct BookTurnState {
    float t;
    float position;
    float target;
    float velocity;
    uint32_t flags;
    uint32_t direction;
    uint32_t dragState;
    float dragStartX, dragStartY;
    uint32_t dragStartMs;
    int32_t turningPage;
    int32_t pageCount;
    int32_t pageFront;
    int32_t pageTarget;
};
// One spring step of x seconds toward the target (landing within 1 unit).
void BookSpringStep (BookTurnState * state, float seconds);
// The hot region of a point of the book (0..5; 6 none).
unsigned BookHitRegion (float x, float y);
bool BkBookGetTurnState (FrameId book, BookTurnState * state);
// Turns to page n (a page past the book is refused, logged).
void BkBookGoToPage (FrameId book, int32_t page);
int32_t BkBookProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkSheetProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Page host: its message BOOK_HOST_MSG_SET replaces its page.
constexpr uint32_t BOOK_HOST_MSG_SET = 0x7fffffff; // BookHostPage
struct BookHostPage {
    uint32_t style;
    FrameProc proc;
    void * param;
};
int32_t BkPageHostProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Pages of the page-turning book (and the cipher book's entries).
constexpr uint32_t BOOK_PAGE_MSG_MISSING = FRAME_MSG_EX; // background: missing flag
constexpr uint32_t BOOK_PAGE_MSG_SIDE = FRAME_MSG_EX + 1; // background: side
constexpr uint32_t BOOK_PAGE_MSG_SHOW = FRAME_MSG_EX + 2; // page number, or a BookTocDef
constexpr uint32_t BOOK_ENTRY_MSG_SET = FRAME_MSG_EX; // page number
constexpr uint32_t BOOK_SIDE_LEFT = 0;
constexpr uint32_t BOOK_SIDE_RIGHT = 1;
constexpr uint32_t BOOK_SIDE_NONE = 2;
struct BookTocDef {
    int32_t min; // first entry
    int32_t max; // end (not included)
    uint32_t side;
};
constexpr int32_t BOOK_TOC_CHILD_BORDER = 0;
constexpr int32_t BOOK_TOC_CHILD_COVER = 1;
constexpr int32_t BOOK_TOC_CHILD_VIEW = 2;
constexpr int32_t BOOK_TOC_CHILD_DESCRIPTION = 3;
constexpr int32_t BOOK_TOC_CHILD_NAME = 4;
constexpr int32_t BOOK_ENTRY_CHILD_STATE = 0;
constexpr int32_t BOOK_ENTRY_CHILD_TITLE = 1;
constexpr int32_t BOOK_ENTRY_CHILD_LEADER = 2;
constexpr int32_t BOOK_ENTRY_CHILD_NUMBER = 3;
constexpr int32_t BOOK_INFO_CHILD_REMOVE = 0;
constexpr int32_t BOOK_INFO_CHILD_REQUEST = 1;
constexpr int32_t BOOK_INFO_CHILD_BORDER = 2;
constexpr int32_t BOOK_INFO_CHILD_PICTURE = 3;
constexpr int32_t BOOK_INFO_CHILD_NAME = 4;
constexpr int32_t BOOK_TEXT_CHILD_ADD = 0;
constexpr int32_t BOOK_TEXT_CHILD_BORDER = 1;
constexpr int32_t BOOK_TEXT_CHILD_MISSING_PICTURE = 2;
constexpr int32_t BOOK_TEXT_CHILD_VIEW = 3;
constexpr int32_t BOOK_TEXT_CHILD_ADD_TEXT = 4;
constexpr int32_t BOOK_TEXT_CHILD_TITLE = 5;
constexpr int32_t BOOK_TEXT_CHILD_MISSING_TEXT = 6;
constexpr int32_t BOOK_TEXT_CHILD_NUMBER = 7;
int32_t BkPageBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkTocPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkTocEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkInfoPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkTextPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Whether a page frame shows its corner (the hot corners of the book).
bool BookPageHasCorner (FrameId page);

// Cipher book.
constexpr float BOOK_CIPHER_HEIGHT = 490;
constexpr int32_t BOOK_CIPHER_CHILD_CLOSE = 0;
constexpr int32_t BOOK_CIPHER_CHILD_MODEL = 1;
constexpr int32_t BOOK_CIPHER_CHILD_TOC = 2;
constexpr int32_t BOOK_CIPHER_CHILD_TEXT = 3;
constexpr int32_t BOOK_CIPHER_CHILD_SIDE = 4;
constexpr int32_t BOOK_CIPHER_TOC_CHILD_DESCRIPTION = 0;
constexpr int32_t BOOK_CIPHER_TOC_CHILD_CIPHER = 2;
constexpr int32_t BOOK_CIPHER_TOC_CHILD_VIEW = 3;
constexpr int32_t BOOK_CIPHER_TOC_CHILD_HINT = 5;
constexpr int32_t BOOK_CIPHER_TEXT_CHILD_REMOVE = 0;
constexpr uint32_t BOOK_CIPHER_TEXT_MSG_ENABLE = FRAME_MSG_EX + 3;
constexpr uint32_t BOOK_TEXT_CIPHER_EMPTY = 72194;
constexpr uint32_t BOOK_TEXT_CIPHER_HINT = 77603;
struct BookCipherState {
    uint32_t open;
    int32_t currentItem; // -1 none
    int32_t shownPage;
    float openness;
    float target;
};
bool BkCipherBookGetState (FrameId book, BookCipherState * state);
int32_t BkCipherBookProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkCipherTocPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkCipherProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkCipherPageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Grid and single-page books.
// A page dragged out of a grid book (MOUSE_OP_DRAG_BOOK_PAGE, the
// inventory's): the record copied with the operation.
struct BookDragPage {
    uint32_t bookItemId;
    uint32_t pageIndex; // 0-based
};
constexpr int32_t BOOK_GRID_CHILD_PICTURE = 0;
constexpr int32_t BOOK_GRID_CHILD_GRID = 1;
constexpr int32_t BOOK_GRID_GRID_CHILD_LIST = 0;
constexpr int32_t BOOK_SLOT_CHILD_FRAME = 0;
constexpr int32_t BOOK_SLOT_CHILD_IMAGE = 3;
constexpr int32_t BOOK_SINGLE_CHILD_CLOSE = 0;
constexpr int32_t BOOK_SINGLE_CHILD_PAGE = 1;
constexpr int32_t BOOK_SINGLE_PAGE_CHILD_VIEW = 1;
int32_t BkGridBookProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkGridProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkGridSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkSinglePageBookProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkSinglePageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Book art: the art files a book type loads, as materials.
constexpr unsigned ART_FILES = 11;
struct BookArtDims {
    float width;
    float height;
};
void BookArtCreate (uint32_t bookType);
void BookArtDestroy ();
// A new handle to the art's material, the caller's to close; null (logged)
// when the art is not loaded for the book type shown.
[[nodiscard]] struct HGrMaterial__ * BookArtGetMaterial (unsigned file);
bool BookArtIsLoaded (unsigned file);
BookArtDims BookArtGetDims (unsigned file);
// Adds the page corner (art 10) as content layer 1.
void BookArtAddCorner (FrameId frameId, bool left, const MathRect & rect);
// The art drawn stretched over a rect with the texture rectangle
// (0, 0)-(u, v); the rect's x0 and x1 swapped mirror it.
void BookArtDraw (FrameId frameId, unsigned file, const MathRect & rect, float u, float v, uint32_t layer);

constexpr uint32_t BOOK_BUTTON_STYLE_CLOSE = 0x800000;
constexpr uint32_t BOOK_BUTTON_STYLE_CONTENTS = 0x1000000;
constexpr uint32_t BOOK_STATE_MSG_COLUMN = FRAME_MSG_EX + 11; // 81
constexpr uint32_t BOOK_STATE_MSG_ROW = FRAME_MSG_EX + 12; // 82
constexpr uint32_t BOOK_STATE_COLUMN_MOUSE = 3;
constexpr uint32_t BOOK_STATE_ROW_NONE = 5;
constexpr uint32_t BOOK_SHADOW_MSG_MIRROR = FRAME_MSG_EX;
constexpr uint32_t BOOK_IMAGE_MSG_SET = FRAME_MSG_EX; // BookImage
constexpr uint32_t BOOK_IMAGE_LAYOUT_ICON = 0; // 64 x 64
constexpr uint32_t BOOK_IMAGE_LAYOUT_PICTURE = 1; // 240 x 330
struct BookImage {
    uint32_t fromFile;
    uint32_t fileId;
    uint32_t layout;
    uint32_t darkened;
};
// The state button's image index (-1: draws nothing).
int32_t BookStateButtonImage (FrameId button);
int32_t BkButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkStateButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkImageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkViewProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkShadowLeftProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkShadowRightProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkText12Proc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkText13Proc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkText14Proc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t BkTextMl12Proc (const FrameMsgHdr & hdr, void * msg, void * result);
