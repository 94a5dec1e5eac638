// The paged control: pages of which one is shown, each with a tab button
// in one row (or several) along the top.
#include "engine/controls/ctllocal.h"

#include <vector>

namespace {

// Runs a frame whose children come in pairs, a page and its tab button, and shows one page at a
// time. The button's child id is the bitwise complement of the page's code, so either is found
// from the other without a table. Add creates a pair, Select swaps the page shown, and Layout and
// Measure work from the child list and the metrics the frame answers by message. CtlPageProc
// routes messages to these functions, and the CtlPage calls at the end wrap some of those
// messages. The kept record holds just the frame and the selected code.
struct Pages {
    FrameId m_frame;
    // Code of the selected page, -1 until the first page is added or selected.
    int32_t m_code;
};

// Valid between the create and destroy messages; outside that span the parameter slot is empty and
// the assert fires.
Pages * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Pages *>(*hdr.param);
}

bool IsBtnCode (int32_t code) {
    return CtlPageIsBtnCode(code);
}

// Counts hidden buttons too, unlike ShownButtons. HasNoTabRow relies on this, since a single tab's
// button may be hidden and must still count.
unsigned CountButtons (FrameId frameId) {
    unsigned count = 0;
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c))
        if (IsBtnCode(FrameGetChildId(c)))
            ++count;
    return count;
}

// The answer can change when a page is added, so it is worked out afresh on each call and not
// stored.
bool HasNoTabRow (FrameId frameId) {
    return FrameTestStyles(frameId, CTL_PAGE_STYLE_HIDE_SINGLE_TAB) && CountButtons(frameId) <= 1;
}

// Asks by message, so a class laid over this one can answer with its own look. The message value
// is 1 when there is no tab row; the answer built into CtlPageProc ignores it. Fields left
// unanswered stay zero.
CtlPageMetrics Metrics (FrameId frameId) {
    CtlPageMetrics m = {};
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_METRICS, reinterpret_cast<void *>((uintptr_t)(HasNoTabRow(frameId) ? 1 : 0)), &m);
    return m;
}

// Hides the old page, releases its button and puts it on layer -1, then shows the new page and
// puts its button on layer 1. Selecting the current code does nothing and sends no notification. A
// code without a page still hides the old one and is stored.
void Select (Pages * p, int32_t code, bool notify) {
    if (code == p->m_code)
        return;
    const FrameId frameId = p->m_frame;
    // Before the first selection the code is -1 and there is nothing to hide.
    if (p->m_code >= 0) {
        if (FrameId old = FrameGetChild(frameId, p->m_code))
            FrameShow(old, 0);
        if (FrameId oldBtn = FrameGetChild(frameId, ~p->m_code)) {
            CtlBtnSetChecked(oldBtn, false);
            FrameSetLayer(oldBtn, -1);
        }
    }
    const FrameId page = FrameGetChild(frameId, code);
    if (page)
        FrameShow(page, 1);
    if (FrameId btn = FrameGetChild(frameId, ~code)) {
        CtlBtnSetChecked(btn, true);
        FrameSetLayer(btn, 1);
    }
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
    if (FrameTestStyles(frameId, CTL_PAGE_STYLE_FIT_HEIGHT | CTL_PAGE_STYLE_FIT_WIDTH))
        FrameUpdateLayout(frameId);
    // Stored before the page is activated and the parent told, so that a handler asking for the
    // current code gets the new one.
    p->m_code = code;
    if (page && FrameIsValid(page))
        FrameActivate(page);
    // Activation can run code that destroys the frame, and the record goes with it. From here on
    // the function uses its local copy of the frame id and not p.
    if (notify && FrameIsValid(frameId))
        FrameNotifyParent(frameId, CTL_PAGE_NOTIFY_SELECT, (uint32_t)code, nullptr);
}

// Creates the page hidden and the button unselected, then gives both their look. The first page is
// selected at once, without a notification.
FrameId Add (Pages * p, const CtlPageItem & item) {
    ASSERT(!IsBtnCode(item.code));
    const FrameId frameId = p->m_frame;
    // Has to be read before the page is created; afterwards there would be a child in every case.
    const bool hadChild = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0) != 0;
    const FrameId page = FrameCreate(frameId, item.style | FRAME_STYLE_PARENT_UPDATE, item.code, item.proc, item.param, nullptr);
    FrameShow(page, 0);
    // The complement keeps the two ids apart: page 3 gets button -4.
    const FrameId btn = FrameCreate(frameId, CTL_BTN_STYLE_CLICK_ON_PRESS | FRAME_STYLE_PARENT_RELAYOUT, ~item.code, CtlBtnProc, const_cast<wchar_t *>(item.btnText), nullptr);
    FrameSetLayer(btn, -1);
    // Asked for after both children exist, so the new button is counted: a second page already
    // gets the metrics of a tab row.
    const CtlPageMetrics m = Metrics(frameId);
    // The value FrameAddClass returns is kept in the child's user data, because FrameSetClass
    // needs it later to swap the procedure. The user data of pages and buttons is therefore taken
    // by this control.
    FrameSetUserData(btn, FrameAddClass(btn, m.btnProc, 0));
    FrameSetUserData(page, FrameAddClass(page, m.pageProc, 0));
    if (!hadChild) {
        Select(p, item.code, false);
        if (FrameTestStyles(frameId, CTL_PAGE_STYLE_HIDE_SINGLE_TAB))
            FrameShow(btn, 0);
    } else if (FrameTestStyles(frameId, CTL_PAGE_STYLE_HIDE_SINGLE_TAB)) {
        // More than one tab now: the earlier pages and buttons take the
        // procedures of a tab row.
        for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c)) {
            // The new pair already has these procedures.
            if (c == page || c == btn)
                continue;
            const bool isBtn = IsBtnCode(FrameGetChildId(c));
            FrameSetClass(c, FrameGetUserData(c), isBtn ? m.btnProc : m.pageProc, 0);
            // Brings back the button that was hidden while it was the only one. With later pages
            // this repeats without effect.
            if (isBtn)
                FrameShow(c, 1);
        }
    }
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
    return page;
}

struct Tab {
    FrameId frame;
    // The button's own measured width, before Layout applies the cap and the minimum.
    float width;
};

// Lists the visible buttons in child order, which is also the order of the tabs in the row.
std::vector<Tab> ShownButtons (FrameId frameId) {
    std::vector<Tab> tabs;
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c)) {
        if (!IsBtnCode(FrameGetChildId(c)) || !FrameIsShown(c))
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, c, { 0, 0 });
        tabs.push_back({ c, size.x });
    }
    return tabs;
}

} // namespace

// Finds the width at which to cut the widest tabs so that the row fits, leaving narrower ones
// whole; 1e30 means no cut is needed. Widths 100, 60 and 20 with room 150 and no gap add up to
// 180. Cap 100 changes nothing, cap 60 gives 140, which fits, so 60 is returned. The count must be
// above zero when the room is too small, as the room is divided by it.
float ICtlPageWidthCap (const float widths[], unsigned count, float room, float gap) {
    float cap = 1e30f;
    for (;;) {
        float sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += MathMin(widths[i], cap) + gap;
        if (sum <= room)
            return cap;
        // Stays -1 if no width lies below the cap.
        float largest = -1;
        for (unsigned i = 0; i < count; ++i)
            if (widths[i] < cap)
                largest = MathMax(largest, widths[i]);
        // With no width left below the cap the row cannot fit: share the
        // room out.
        if (largest < 0 || largest < room / (float)count)
            return room / (float)count;
        // Each round takes a strictly smaller width from the list, so the loop ends after at most
        // one round per distinct width and a last one.
        cap = largest;
    }
}

namespace {

void Layout (Pages * p, float w, float h) {
    const FrameId frameId = p->m_frame;
    const CtlPageMetrics m = Metrics(frameId);
    std::vector<FrameId> pages;
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c))
        if (!IsBtnCode(FrameGetChildId(c)))
            pages.push_back(c);
    // Without a tab row the pages, hidden ones included, get the whole area.
    if (HasNoTabRow(frameId)) {
        for (FrameId page : pages)
            FrameSetRect(page, { 0, 0 }, { w, h });
        return;
    }
    const bool multiRow = FrameTestStyles(frameId, CTL_PAGE_STYLE_MULTI_ROW) != 0;
    std::vector<Tab> tabs = ShownButtons(frameId);
    float cap = 1e30f;
    // Several rows wrap instead of shrinking, so the cap is for the single row.
    if (!multiRow && !tabs.empty()) {
        std::vector<float> widths;
        for (const Tab & t : tabs)
            widths.push_back(t.width);
        // A frame narrower than the indent counts as no room, not as negative room.
        cap = ICtlPageWidthCap(widths.data(), (unsigned)widths.size(), MathMax(w - m.tabIndent, 0.0f), m.tabGap);
    }
    float x = m.tabIndent;
    float y = h - m.tabHeight;
    for (const Tab & t : tabs) {
        // The minimum is applied last and wins over the cap.
        const float width = MathMax(MathMin(t.width, cap), m.tabMinWidth);
        // The first tab of a row stays there even if it is too wide; without the check on x it
        // would leave an empty row above it.
        if (multiRow && x > m.tabIndent && x + width + m.tabGap > w) {
            x = m.tabIndent;
            y -= m.tabHeight;
        }
        FrameSetRect(t.frame, { x, y }, { width, m.tabHeight });
        x += width + m.tabGap;
    }
    // The pages end below the lowest row. With a height of 200, tabs 20 high and two rows, y is
    // 160, less the page gap.
    const float pageHeight = MathMax(y - m.pageGap, 0.0f);
    for (FrameId page : pages) {
        FrameSetRect(page, { 0, 0 }, { w, pageHeight });
        if (multiRow)
            FrameUpdateLayout(page);
    }
}

// Takes the largest width and height over all pages, so that switching pages does not change the
// size. The fit styles replace either one by that of the selected page.
void Measure (Pages * p, FrameMsgMeasure & measure) {
    const FrameId frameId = p->m_frame;
    MathVec2 out = { 0, 0 }, shown = { 0, 0 };
    for (FrameId c = FrameGetRelative(frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frameId, FRAME_REL_NEXT_CHILD, c)) {
        const int32_t code = FrameGetChildId(c);
        if (IsBtnCode(code))
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, c, { measure.width, measure.height });
        out = { MathMax(out.x, size.x), MathMax(out.y, size.y) };
        if (code == p->m_code)
            shown = size;
    }
    if (FrameTestStyles(frameId, CTL_PAGE_STYLE_FIT_HEIGHT))
        out.y = shown.y;
    if (FrameTestStyles(frameId, CTL_PAGE_STYLE_FIT_WIDTH))
        out.x = shown.x;
    const CtlPageMetrics m = Metrics(frameId);
    if (FrameTestStyles(frameId, CTL_PAGE_STYLE_MULTI_ROW)) {
        // The number of rows is read from where the last layout put the buttons. Buttons at y 180
        // and 160 that are 20 high give (180 - 160) / 20 = 1 row beyond the first, which is added
        // further down.
        float top = -1e30f, bottom = 1e30f, tallest = 0;
        bool any = false;
        for (const Tab & t : ShownButtons(frameId)) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(t.frame, &pos, &size, nullptr, nullptr);
            top = MathMax(top, pos.y);
            bottom = MathMin(bottom, pos.y);
            tallest = MathMax(tallest, size.y);
            any = true;
        }
        // Before the first layout the buttons have no height: no rows yet.
        const int32_t height = (int32_t)tallest;
        if (any && height > 0)
            out.y += (float)(((int32_t)top - (int32_t)bottom) / height) * m.tabHeight;
    }
    if (!HasNoTabRow(frameId))
        out.y += m.tabHeight;
    *measure.size = out;
}

} // namespace

// Messages that return 0 end here; those that break go on to FrameDefProc as well.
int32_t CtlPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            void * obj = *hdr.param;
            ASSERT(!obj);
            Pages * p = CtlNewRecord<Pages>();
            *p = { frameId, -1 };
            *hdr.param = p;
            break;
        }
        case FRAME_MSG_DESTROY:
            // The record has to be fetched and freed before the slot is cleared, as Get asserts on
            // an empty slot.
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            Pages * p = Get(hdr);
            // Ids below FRAME_NOTIFY_EX are left to the default handling.
            if (note.notifyId < FRAME_NOTIFY_EX)
                break;
            if (!IsBtnCode(note.childId)) {
                // Adds the page's code so that the parent can tell which page spoke. The struct is
                // on the stack, so the parent may use it during the call but must not keep its
                // address.
                CtlPageNotify forward = { note.childId, note.notifyId, note.value };
                FrameNotifyParent(frameId, CTL_PAGE_NOTIFY_PAGE, (uint32_t) reinterpret_cast<uintptr_t>(&forward), nullptr);
            } else if (note.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // A click passes true, so the parent is told; a selection by CTL_PAGE_MSG_SELECT
                // passes false and is silent.
                Select(p, ~note.childId, true);
            }
            // The parent's handler may have destroyed this frame, and the default procedure must
            // not run on it then.
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            Layout(Get(hdr), layout.width, layout.height);
            break;
        }
        case FRAME_MSG_MEASURE:
            Measure(Get(hdr), *static_cast<FrameMsgMeasure *>(msg));
            break;
        case CTL_PAGE_MSG_ADD: {
            const CtlPageItem * item = static_cast<const CtlPageItem *>(msg);
            ASSERT(item);
            const FrameId page = Add(Get(hdr), *item);
            if (result)
                *static_cast<FrameId *>(result) = page;
            return 0;
        }
        case CTL_PAGE_MSG_DISABLE:
        case CTL_PAGE_MSG_ENABLE: {
            const int32_t pageCode = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(!IsBtnCode(pageCode));
            // Acts on the button alone: the page keeps its state and can still be chosen by
            // message. A code without a button is ignored here, while CTL_PAGE_MSG_IS_ENABLED
            // asserts on it.
            if (FrameId btn = FrameGetChild(frameId, ~pageCode))
                FrameEnable(btn, hdr.msgId == CTL_PAGE_MSG_ENABLE);
            return 0;
        }
        case CTL_PAGE_MSG_GET_CODE: {
            int32_t * code = static_cast<int32_t *>(result);
            ASSERT(code);
            *code = Get(hdr)->m_code;
            return 0;
        }
        case CTL_PAGE_MSG_GET_PAGE: {
            const int32_t pageCode = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(!IsBtnCode(pageCode));
            FrameId * itemFrame = static_cast<FrameId *>(result);
            ASSERT(itemFrame);
            *itemFrame = FrameGetChild(frameId, pageCode);
            return 0;
        }
        // Pure arithmetic on the id; it does not check that such a page exists.
        case CTL_PAGE_MSG_PAGE_OF_BTN: {
            const int32_t btnCode = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(IsBtnCode(btnCode));
            int32_t * pageCode = static_cast<int32_t *>(result);
            ASSERT(pageCode);
            *pageCode = ~btnCode;
            return 0;
        }
        case CTL_PAGE_MSG_IS_ENABLED: {
            const int32_t pageCode = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(!IsBtnCode(pageCode));
            uint32_t * isEnabled = static_cast<uint32_t *>(result);
            ASSERT(isEnabled);
            const FrameId btnFrame = FrameGetChild(frameId, ~pageCode);
            ASSERT(btnFrame);
            *isEnabled = FrameIsEnabled(btnFrame) ? 1 : 0;
            return 0;
        }
        case CTL_PAGE_MSG_SELECT: {
            const int32_t code = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(!IsBtnCode(code));
            Select(Get(hdr), code, false);
            return 0;
        }
        // The fallback look, used when no class above answers first. It names no procedures for
        // buttons or pages.
        case CTL_PAGE_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlPageMetrics *>(result) = { nullptr, nullptr, 0, 1.0f, 0, 20.0f, 0 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The item is on the stack and is read while the message is handled. The result is 0 if nobody
// answers.
FrameId CtlPageAdd (FrameId frameId, const wchar_t btnText[], uint32_t style, int32_t code, FrameProc proc, void * param) {
    CtlPageItem item = { btnText, style, code, proc, param };
    FrameId page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_ADD, &item, &page);
    return page;
}

FrameId CtlPageGetItemFrame (FrameId frameId, int32_t pageCode) {
    FrameId page = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_GET_PAGE, reinterpret_cast<void *>((intptr_t)pageCode), &page);
    return page;
}

// Takes a button's child id, such as -4 for page 3, and gives -1 if the message is not answered.
int32_t CtlPageGetPageCode (FrameId frameId, int32_t btnCode) {
    int32_t pageCode = -1;
    FrameSendMessage(frameId, CTL_PAGE_MSG_PAGE_OF_BTN, reinterpret_cast<void *>((intptr_t)btnCode), &pageCode);
    return pageCode;
}

bool CtlPageIsEnabled (FrameId frameId, int32_t pageCode) {
    uint32_t isEnabled = 0;
    FrameSendMessage(frameId, CTL_PAGE_MSG_IS_ENABLED, reinterpret_cast<void *>((intptr_t)pageCode), &isEnabled);
    return isEnabled != 0;
}
