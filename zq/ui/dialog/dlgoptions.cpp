// The options dialog: its title, the paged control with its pages, the
// remembered page and the remembered window position.
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/err.h"
#include "base/rtl/path.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

namespace {

// The page shown last, for the next dialog of this run.
int32_t s_rememberedPage = DLG_OPTIONS_PAGE_GENERAL;

// Passed with the title's style flags message in OnCreate, not as a style at creation.
constexpr uint32_t TEXT_FLAGS_BUILD = 16;
constexpr uint32_t PAGE_CONTROL_STYLE = 0x20000;
constexpr uint32_t WRAPPED_VIEW_STYLE = 0x20000;
// The one flag pair RestorePosition accepts, with the visible bit set aside, and the pair that
// saving writes. Both sides must keep using this constant.
constexpr uint32_t POSITION_FLAGS = PREF_WINDOW_LEFT | PREF_WINDOW_TOP;
constexpr uint32_t POSITION_ALIGN = FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP;

// One options page. A row's index in s_pages is its page code: the number given to CtlPageAdd,
// sent with select messages and kept in s_rememberedPage.
struct PageRow {
    uint32_t tabText;
    FrameProc proc;
    // A wrapped page becomes an item of a list inside a view. The others are handed to the page
    // control directly.
    bool wrapped;
    // In the front end such a page keeps its tab, but the tab is disabled and has no procedure
    // behind it.
    bool gameOnly;
};

// The order must agree with the DLG_OPTIONS_PAGE constants, since selecting, remembering and the
// layout broadcast all compare against the index. The tab text ids do not follow that order.
const PageRow s_pages[DLG_OPTIONS_PAGES] = {
    { 38697, DlgOptGeneralProc, true, false },
    { 38700, DlgOptGrProc, true, false },
    { 38701, DlgOptSoundProc, true, false },
    { 38699, DlgKeyProc, false, true },
    { 38698, DlgCustomizeProc, false, true },
};

// The front end and the game keep separate window records. Saving and restoring both pick theirs
// here, so a place saved in one does not move the dialog in the other.
unsigned PrefOf (FrameId frameId) {
    return FrameTestStyles(frameId, DLG_OPTIONS_STYLE_FRONT_END) ? DLG_OPTIONS_PREF_FRONT_END : DLG_OPTIONS_PREF_GAME;
}

// The message points at a local struct, so a receiver must copy the value and not keep the
// pointer.
void BroadcastLayoutShown (bool shown) {
    UiMsgCustomizeShow show = { shown ? 1u : 0u };
    FrameBroadcast(UI_MSG_WINDOW_LAYOUT_SHOWN, &show, nullptr);
}

// Adds a tab for each row, including unavailable ones, so page codes mean the same in the front
// end and in a game.
void AddPages (FrameId dialog, FrameId pages) {
    const bool frontEnd = FrameTestStyles(dialog, DLG_OPTIONS_STYLE_FRONT_END) != 0;
    for (int32_t index = 0; index < DLG_OPTIONS_PAGES; ++index) {
        const PageRow & row = s_pages[index];
        const FrameProc proc = frontEnd && row.gameOnly ? nullptr : row.proc;
        const wchar_t * tab = TextEncode(row.tabText);
        if (!proc) {
            CtlPageAdd(pages, tab, 0, index, nullptr, nullptr);
            // The page code travels as the pointer value itself; there is no object behind it. The
            // select messages in OnCreate do the same.
            FrameSendMessage(pages, CTL_PAGE_MSG_DISABLE, reinterpret_cast<void *>((uintptr_t)index), nullptr);
            continue;
        }
        if (!row.wrapped) {
            CtlPageAdd(pages, tab, 0, index, proc, nullptr);
            continue;
        }
        // Three levels are built here: the tab's view, a list as the view's page, and the real
        // page as the list's item.
        CtlViewFrameDef list = { 0, CtlFrameListProc, nullptr };
        const FrameId view = CtlPageAdd(pages, tab, WRAPPED_VIEW_STYLE, index, UiCtlViewProc, &list);
        // Starts at 0 so that a view that could not be made, or one that gives no list, skips
        // adding the item.
        FrameId listFrame = 0;
        if (view)
            FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &listFrame);
        if (listFrame)
            CtlFrameListAddItem(listFrame, 0, 0, proc, nullptr);
    }
}

// A stored rectangle {left, top gap, right, bottom gap}, the gaps from the
// parent's top edge, moved inside a parent of the size given: a position
// saved on a larger screen must not leave the dialog out of reach.
void KeepInside (PrefWindow * window, const MathVec2 & parent) {
    const float width = window->x2 - window->x1;
    const float height = window->y2 - window->y1;
    // An empty or inverted rectangle has no size to preserve, so it is left as stored.
    if (width <= 0 || height <= 0)
        return;
    // Moves the rectangle and keeps its width: with a parent 800 wide, 700..1000 becomes 500..800.
    if (window->x2 > parent.x) {
        window->x1 = parent.x - width;
        window->x2 = parent.x;
    }
    // Checked after the right edge so that the left edge wins when the dialog is wider than the
    // parent: a width of 1000 in 800 ends at 0..1000 and overhangs on the right.
    if (window->x1 < 0) {
        window->x1 = 0;
        window->x2 = width;
    }
    if (window->y2 > parent.y) {
        window->y1 = parent.y - height;
        window->y2 = parent.y;
    }
    // As with the left edge, the top wins for a dialog taller than its parent, and the excess
    // hangs below the bottom.
    if (window->y1 < 0) {
        window->y1 = 0;
        window->y2 = height;
    }
}

void RestorePosition (FrameId dialog) {
    PrefWindow window;
    PrefGetWindow(PrefOf(dialog), &window);
    // The visible bit may be either way. With any other flags the four numbers are not distances
    // from left and top, so the dialog keeps the place it was created with.
    if ((window.flags & ~PREF_WINDOW_VISIBLE) != POSITION_FLAGS)
        return;
    MathVec2 parentSize = {};
    FrameGetRects(FrameGetParent(dialog), nullptr, &parentSize, nullptr, nullptr);
    KeepInside(&window, parentSize);
    // Anchored at the parent's left and top: the bottom and top fields hold
    // the edges' distances from the top.
    const FramePosition position = { POSITION_ALIGN, window.x1, window.y2, window.x2, window.y1 };
    FrameSetPosition(dialog, position);
}

} // namespace

// Writes the fields in the form RestorePosition reads: x1 and x2 from the parent's left, y1 and y2
// down from its top.
void DlgOptionsSavePosition (FrameId dialog) {
    const unsigned pref = PrefOf(dialog);
    PrefWindow window;
    // PrefSetWindow gets a whole record, so the stored visible bit is read back and carried over;
    // otherwise saving a place would clear it.
    window.flags = POSITION_FLAGS | (PrefGetWindowVisible(pref) ? PREF_WINDOW_VISIBLE : 0);
    // A drag or a resize leaves the new place in the position, anchored
    // left and top, before the next layout pass moves the rectangle there:
    // the rectangle would still be where the last frame drew it.
    FramePosition position;
    FrameGetPosition(dialog, &position);
    if (position.align == POSITION_ALIGN && position.right > position.left && position.bottom > position.top) {
        window.x1 = position.left;
        window.y1 = position.top;
        window.x2 = position.right;
        window.y2 = position.bottom;
    } else {
        // These rectangles measure y upward from the parent's bottom, so both gaps are flipped.
        // With a parent 600 high, y 100 and height 300, the top gap is 600 - 400 = 200 and the
        // bottom gap 600 - 100 = 500.
        MathVec2 pos = {}, size = {}, parentSize = {};
        FrameGetRects(dialog, &pos, &size, &parentSize, nullptr);
        window.x1 = pos.x;
        window.y1 = parentSize.y - (pos.y + size.y);
        window.x2 = pos.x + size.x;
        window.y2 = parentSize.y - pos.y;
    }
    PrefSetWindow(pref, window);
}

namespace {

void OnCreate (FrameId dialog) {
    FrameCreate(dialog, 0, DLG_OPTIONS_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(DLG_OPTIONS_TEXT_BUILD, TEXT_PARAM_NUMBER_FIRST, AppGetBuildId(), TEXT_PARAM_LITERAL_FIRST, AppGetShortName(), 0)), nullptr);
    // The build line's text flags (its shadow), not a text style: there are
    // fewer styles than 16.
    if (const FrameId title = FrameGetChild(dialog, DLG_OPTIONS_CHILD_TITLE))
        FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)TEXT_FLAGS_BUILD), nullptr);
    const FrameId pages = FrameCreate(dialog, PAGE_CONTROL_STYLE, DLG_OPTIONS_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
    // The steps below need the page control; without it the dialog has only its title and its
    // stored position is not applied.
    if (!FrameIsValid(pages))
        return;
    AddPages(dialog, pages);
    // A dialog with this style opens on the layout page whatever page was remembered.
    if (FrameTestStyles(dialog, DLG_OPTIONS_STYLE_LAYOUT)) {
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)DLG_OPTIONS_PAGE_LAYOUT), nullptr);
        BroadcastLayoutShown(true);
    } else if (CtlPageIsEnabled(pages, s_rememberedPage)) {
        // A page remembered in a game can be disabled in the front end. Then no select message is
        // sent from here and the layout state is not broadcast.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)s_rememberedPage), nullptr);
        BroadcastLayoutShown(s_rememberedPage == DLG_OPTIONS_PAGE_LAYOUT);
    }
    RestorePosition(dialog);
}

} // namespace

int32_t DlgOptionsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            OnCreate(hdr.frameId);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * notify = static_cast<const FrameNotify *>(msg);
            if (notify->childId != DLG_OPTIONS_CHILD_PAGES || notify->notifyId != CTL_PAGE_NOTIFY_SELECT)
                break;
            // A dialog forced onto the layout page must not replace the page the user last chose
            // in an ordinary one.
            if (!FrameTestStyles(hdr.frameId, DLG_OPTIONS_STYLE_LAYOUT)) {
                // The -1 stands for no answer, and the range check below keeps the remembered page
                // a valid index into s_pages.
                int32_t code = -1;
                FrameSendMessage(FrameGetChild(hdr.frameId, DLG_OPTIONS_CHILD_PAGES), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
                if (code >= 0 && code < DLG_OPTIONS_PAGES)
                    s_rememberedPage = code;
            }
            BroadcastLayoutShown(notify->value == (uint32_t)DLG_OPTIONS_PAGE_LAYOUT);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            // Both placements share this area. The title goes first and consumes its height, so
            // the pages fill what is left; in the other order they would take the whole dialog.
            MathRect area = { 0, 0, layout->width, layout->height };
            if (const FrameId title = FrameGetChild(hdr.frameId, DLG_OPTIONS_CHILD_TITLE))
                FrameMarginsPlace(title, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
            if (const FrameId pages = FrameGetChild(hdr.frameId, DLG_OPTIONS_CHILD_PAGES))
                FrameMarginsPlace(pages, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &area, nullptr);
            return 0;
        }
        // Saved once when the drag ends, not on each step of it. The message still goes on to the
        // default procedure.
        case FRAME_MSG_MOVE_END:
        case FRAME_MSG_SIZE_END:
            DlgOptionsSavePosition(hdr.frameId);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void DlgOptionsResetRememberedPage () {
    s_rememberedPage = DLG_OPTIONS_PAGE_GENERAL;
}
