// The window-layout page of the options dialog: a check box per window of
// the game view, placement outlines over the windows while the page is
// open, reset to the defaults and undo to the placements of the moment the
// page opened.
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/uidlg.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

// Enable, Layout and the click handler look the page's children up by these ids, so each id has to
// stay unique under the page. CHILD_VIEW is the scrolling view whose content is WindowListProc.
enum : int32_t {
    CHILD_RESET = 0,
    CHILD_UNDO = 1,
    CHILD_TEXT_MOVE = 2,
    CHILD_TEXT_SHOW = 3,
    CHILD_HEADER = 4,
    CHILD_VIEW = 5,
};

constexpr uint32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t TEXT_LITERAL = 8;
// Width kept at the right for the texts and buttons. A page 560 wide puts that column at 350 and
// leaves the list 342, after a gap of 8.
constexpr float RIGHT_COLUMN = 210;
constexpr float BUTTON_WIDTH = 140;
constexpr float LINE = 16;

// One window the page can reset or undo. The saved placement is read once, in Create, and is what
// undo writes back and AnyChanged compares with.
struct CustomizeEntry {
    uint32_t code;
    uint32_t prefId;
    PrefWindow saved;
};

// The page's state, owned through *hdr.param from Create until FRAME_MSG_DESTROY. Entries hold
// preference ids already checked against PREF_WINDOWS, so the later loops use them unchecked. The
// outline of entry i has the child id m_firstOutline + i.
struct DlgCustomize {
    int32_t m_firstOutline = -1;
    TArray<CustomizeEntry> m_entries{ 9 };
    FrameId m_frame = 0;
};

// The window list: the query as it was answered.
struct ListParam {
    // The codes are child ids under this frame. When it is 0 no check box and no outline is made.
    FrameId parent;
    uint32_t count;
    // Parallel arrays: index i describes one window in all three. Their size is fixed, so Create
    // caps the count before it copies.
    uint32_t codes[DLG_WINDOW_LAYOUT_WINDOWS_MAX];
    uint32_t flags[DLG_WINDOW_LAYOUT_WINDOWS_MAX];
    uint32_t prefIds[DLG_WINDOW_LAYOUT_WINDOWS_MAX];
};

// Tested before a child found by id is handled as a check box.
bool IsBox (FrameId frame) {
    return FrameHasClass(frame, UiCtlBtnProc);
}

// The content of the view. Each box has its window's preference id as child id, so a click and a
// preference change both lead straight to the right box without a lookup table.
int32_t WindowListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message points at the creation parameter, which is itself a pointer to the list.
            // Create frees the list when it is done, so it is read here and never kept.
            const auto * list = *static_cast<const ListParam * const *>(msg);
            FrameSubscribe(hdr.frameId, UI_MSG_PREF_WINDOW_CHANGED);
            if (!list)
                break;
            for (uint32_t i = 0; i < list->count; ++i) {
                // An unlisted window gets no box but still becomes an entry of the page, so reset
                // and undo cover it too.
                if (list->flags[i] & DLG_WINDOW_LAYOUT_UNLISTED)
                    continue;
                // A code without a live child frame is passed over, since the box's label comes
                // from that frame's title.
                const FrameId window = list->parent ? FrameGetChild(list->parent, (int32_t)list->codes[i]) : 0;
                if (!window)
                    continue;
                // Two boxes with one id could not be told apart by FrameGetChild, so the first one
                // listed wins.
                if (FrameGetChild(hdr.frameId, (int32_t)list->prefIds[i])) {
                    LogMsg(1, L"Window layout: window preference %u listed twice", list->prefIds[i]);
                    continue;
                }
                const wchar_t * title = FrameGetTitle(window);
                const wchar_t * label = TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, title ? title : L"", 0);
                const FrameId box = FrameCreate(hdr.frameId, 0x8300, (int32_t)list->prefIds[i], UiCtlBtnProc, const_cast<wchar_t *>(label), nullptr);
                if (box)
                    CtlBtnSetChecked(box, PrefGetWindowVisible(list->prefIds[i]));
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->notifyId == CTL_BTN_NOTIFY_CHECKED || n->notifyId == CTL_BTN_NOTIFY_UNCHECKED) {
                // The child id is the preference id. The sign is tested before the cast, as a
                // negative id would turn into a huge unsigned one.
                if (n->childId >= 0 && (unsigned)n->childId < PREF_WINDOWS)
                    PrefSetWindowVisible((unsigned)n->childId, n->notifyId == CTL_BTN_NOTIFY_CHECKED);
            }
            return 0;
        }
        case UI_MSG_PREF_WINDOW_CHANGED: {
            const auto * change = static_cast<const PrefMsgWindowChanged *>(msg);
            if (const FrameId box = FrameGetChild(hdr.frameId, (int32_t)change->id); box && IsBox(box)) {
                const bool visible = (change->window.flags & PREF_WINDOW_VISIBLE) != 0;
                // After a click on the box itself the state already agrees; the box is set just
                // for changes made elsewhere, such as reset and undo.
                if (CtlBtnIsChecked(box) != visible)
                    CtlBtnSetChecked(box, visible);
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * layout = static_cast<const FrameMsgLayout *>(msg);
            // Heights count upwards from the bottom, so the boxes are stacked by subtracting from
            // the top: three boxes of 20 in a height of 60 land at 40, 20 and 0.
            float top = layout->height;
            for (FrameId box = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); box; box = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, box)) {
                MathVec2 size = {};
                FrameMeasure(&size, box, { layout->width, 0 });
                top -= size.y;
                FrameSetRect(box, { 0, top }, { layout->width, size.y });
            }
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const int32_t r = FrameDefProc(hdr, msg, result);
            auto * measure = static_cast<FrameMsgMeasure *>(msg);
            // The default's size is replaced by the widest box and the sum of the heights: 120 x
            // 20 and 90 x 20 give 120 x 40. Without boxes the size is zero.
            MathVec2 total = {};
            for (FrameId box = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); box; box = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, box)) {
                MathVec2 size = {};
                FrameGetNaturalSize(&size, box);
                total.x = MathMax(total.x, size.x);
                total.y += size.y;
            }
            *measure->size = total;
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Null once FRAME_MSG_DESTROY has freed the state, so the callers test the result.
DlgCustomize * Get (const FrameMsgHdr & hdr) {
    return static_cast<DlgCustomize *>(*hdr.param);
}

void Enable (FrameId page, int32_t id, bool enabled) {
    if (const FrameId frame = FrameGetChild(page, id))
        FrameEnable(frame, enabled ? 1 : 0);
}

// Decides whether reset has anything to do; with no entries it is false and the button stays
// disabled.
bool AnyNotDefault (const DlgCustomize & c) {
    for (unsigned i = 0; i < c.m_entries.Count(); ++i) {
        if (!PrefWindowIsDefault(c.m_entries[i].prefId))
            return true;
    }
    return false;
}

// Compares placements, not a history of edits: a window moved back by hand to where it was turns
// undo off again.
bool AnyChanged (const DlgCustomize & c) {
    for (unsigned i = 0; i < c.m_entries.Count(); ++i) {
        PrefWindow now;
        PrefGetWindow(c.m_entries[i].prefId, &now);
        if (!PrefWindowEqual(now, c.m_entries[i].saved))
            return true;
    }
    return false;
}

// Asks for the windows, builds the children, then fills the entries and creates the outlines.
// Until the entries are filled, a preference change matches none of them and is ignored.
void Create (const FrameMsgHdr & hdr) {
    auto * c = new (MemAlloc(sizeof(DlgCustomize), 0, __FILE__, __LINE__)) DlgCustomize;
    *hdr.param = c;
    c->m_frame = hdr.frameId;
    WindowLayoutQuery query = {};
    // Whoever owns the windows fills in the query. It starts zeroed, so without an answer the
    // count is 0 and the page opens with an empty list.
    FrameBroadcast(UI_MSG_WINDOW_LAYOUT_QUERY, &query, nullptr);
    ListParam * list = new (MemAlloc(sizeof(ListParam), 0, __FILE__, __LINE__)) ListParam{};
    list->parent = query.parent;
    list->count = query.count;
    if (list->count > DLG_WINDOW_LAYOUT_WINDOWS_MAX) {
        LogMsg(1, L"Window layout: %u windows, the first %u kept", list->count, DLG_WINDOW_LAYOUT_WINDOWS_MAX);
        list->count = DLG_WINDOW_LAYOUT_WINDOWS_MAX;
    }
    // Codes and preference ids are required. Flags are optional, and a missing array reads as 0,
    // which means listed.
    if (!query.codes || !query.prefIds)
        list->count = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        list->codes[i] = query.codes[i];
        list->flags[i] = query.flags ? query.flags[i] : 0;
        list->prefIds[i] = query.prefIds[i];
    }
    const FrameId page = hdr.frameId;
    FrameSubscribe(page, UI_MSG_PREF_WINDOW_CHANGED);
    FrameCreate(page, 0x20100, CHILD_RESET, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(41930)), nullptr);
    FrameCreate(page, 0x20100, CHILD_UNDO, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(41982)), nullptr);
    FrameCreate(page, 0x100, CHILD_TEXT_MOVE, CtlTextProc, const_cast<wchar_t *>(TextEncode(758)), nullptr);
    FrameCreate(page, 0x100, CHILD_TEXT_SHOW, CtlTextProc, const_cast<wchar_t *>(TextEncode(760)), nullptr);
    if (const FrameId header = FrameCreate(page, 0x100, CHILD_HEADER, CtlTextProc, const_cast<wchar_t *>(TextEncode(38704)), nullptr))
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
    // Hands the list on to WindowListProc as its creation parameter.
    CtlViewFrameDef def = { 0, WindowListProc, list };
    if (const FrameId view = FrameCreate(page, 0x20000, CHILD_VIEW, UiCtlViewProc, &def, nullptr))
        FrameAddClass(view, UiCtlBackgroundProc, 0);
    // The saved placements are about to be read from the current ones, so there is nothing to undo
    // yet.
    Enable(page, CHILD_UNDO, false);
    c->m_firstOutline = (int32_t)query.firstOutlineId;
    for (uint32_t i = 0; i < list->count; ++i) {
        CustomizeEntry entry = { list->codes[i], list->prefIds[i], {} };
        // A skipped window leaves no gap: if the third of five is bad, there are four entries and
        // the outline ids still run on from m_firstOutline without a hole.
        if (entry.prefId >= PREF_WINDOWS) {
            LogMsg(1, L"Window layout: no window preference %u", entry.prefId);
            continue;
        }
        PrefGetWindow(entry.prefId, &entry.saved);
        c->m_entries.ArrayAdd(entry);
    }
    if (list->parent && FrameIsValid(list->parent)) {
        // The outlines are children of the windows' parent, not of this page.
        // UI_MSG_WINDOW_LAYOUT_CLOSED announces the end of the page to the rest of the interface.
        for (unsigned i = 0; i < c->m_entries.Count(); ++i) {
            UiCtlPlaceCreate place = { c->m_entries[i].code, c->m_entries[i].prefId };
            FrameCreate(list->parent, 1, c->m_firstOutline + (int32_t)i, UiCtlPlaceProc, &place, nullptr);
        }
    }
    // Built by placement new in MemAlloc memory, so it is destroyed by hand and then freed. The
    // outlines above were its last use.
    list->~ListParam();
    MemFree(list);
    Enable(page, CHILD_RESET, AnyNotDefault(*c));
}

void Layout (FrameId page, const FrameMsgLayout & layout) {
    // A missing child counts as height 0, so the children below it move up.
    auto height = [page] (int32_t id) {
        MathVec2 size = {};
        if (const FrameId frame = FrameGetChild(page, id))
            FrameGetNaturalSize(&size, frame);
        return size.y;
    };
    // Takes the top edge and converts it to the lower one that FrameSetRect wants: top 492 and
    // height 20 give y 472. Negative sizes become 0.
    auto place = [page] (int32_t id, float x, float top, float width, float h) {
        if (const FrameId frame = FrameGetChild(page, id))
            FrameSetRect(frame, { x, top - h }, { MathMax(width, 0.0f), MathMax(h, 0.0f) });
    };
    float top = layout.height;
    place(CHILD_HEADER, 0, top, layout.width, height(CHILD_HEADER));
    top -= height(CHILD_HEADER) + LINE / 2;
    // On a page narrower than the column this is 0; the column then takes the whole width and the
    // list shrinks to none.
    const float right = MathMax(layout.width - RIGHT_COLUMN, 0.0f);
    float y = top;
    place(CHILD_TEXT_MOVE, right, y, layout.width - right, height(CHILD_TEXT_MOVE));
    y -= height(CHILD_TEXT_MOVE) + LINE;
    place(CHILD_TEXT_SHOW, right, y, layout.width - right, height(CHILD_TEXT_SHOW));
    y -= height(CHILD_TEXT_SHOW) + LINE;
    place(CHILD_RESET, right, y, BUTTON_WIDTH, height(CHILD_RESET));
    y -= height(CHILD_RESET) + 4;
    place(CHILD_UNDO, right, y, BUTTON_WIDTH, height(CHILD_UNDO));
    // The list reaches from the bottom of the page up to the header's gap, so its height equals
    // its top.
    place(CHILD_VIEW, 0, top, MathMax(right - 8, 0.0f), top);
}

} // namespace

// Reset and undo write preferences and touch no window or box. Those follow when
// UI_MSG_PREF_WINDOW_CHANGED arrives, which also recomputes both buttons.
int32_t DlgCustomizeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr);
            break;
        case FRAME_MSG_DESTROY:
            if (DlgCustomize * c = Get(hdr)) {
                FrameBroadcast(UI_MSG_WINDOW_LAYOUT_CLOSED, nullptr, nullptr);
                c->~DlgCustomize();
                MemFree(c);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            DlgCustomize * c = Get(hdr);
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!c || n->notifyId != CTL_BTN_NOTIFY_CLICK)
                return 0;
            if (n->childId == CHILD_RESET) {
                // The test comes before the decrement, so the unsigned index stops after 0 and an
                // empty array runs no round.
                for (unsigned i = c->m_entries.Count(); i-- > 0;)
                    PrefResetWindow(c->m_entries[i].prefId);
                // Disabled after the loop, because change messages handled during it may have set
                // the button from a half-finished reset.
                Enable(hdr.frameId, CHILD_RESET, false);
            } else if (n->childId == CHILD_UNDO) {
                // Puts back the whole saved record, visibility included, not just the position.
                for (unsigned i = 0; i < c->m_entries.Count(); ++i)
                    PrefSetWindow(c->m_entries[i].prefId, c->m_entries[i].saved);
                Enable(hdr.frameId, CHILD_UNDO, false);
            }
            return 0;
        }
        case UI_MSG_PREF_WINDOW_CHANGED: {
            DlgCustomize * c = Get(hdr);
            const auto * change = static_cast<const PrefMsgWindowChanged *>(msg);
            if (!c)
                return 0;
            // Changes to windows that are not entries are ignored. One match is enough, since both
            // tests below scan the full array.
            for (unsigned i = 0; i < c->m_entries.Count(); ++i) {
                if (c->m_entries[i].prefId != change->id)
                    continue;
                Enable(hdr.frameId, CHILD_RESET, AnyNotDefault(*c));
                Enable(hdr.frameId, CHILD_UNDO, AnyChanged(*c));
                break;
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            Layout(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
