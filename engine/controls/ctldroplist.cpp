// The drop list: a one-line chooser that shows its selected text and, when
// opened, a list child from which an item is picked with the mouse or the
// keys; letters typed while it is open jump to a matching item.
#include "engine/controls/ctllocal.h"

#include "base/rtl/log.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

// Runs a chooser whose items live in a DropList record in the frame's parameter slot, while the
// open list is a separate popup child that is created on opening and destroyed on closing. Rows
// are inserted in item order, so a row number serves as an item index. Mouse, key and list
// messages end in Choose, which stores the selection, updates the list and then tells the parent.
// Coded texts are decoded by request and matched by code when the answer arrives. A parent may
// destroy the control while it is being notified, so the handlers report through alive whether
// they may go on.
constexpr uint32_t NONE = CTL_DROPLIST_INDEX_NULL;
constexpr int32_t CHILD_LIST = CTL_DROPLIST_CHILD_LIST;
constexpr uint32_t LIST_STYLE = FRAME_STYLE_EPHEMERAL | FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT;
constexpr uint32_t KEY_CAPTURE_MODE = 1;
constexpr uint32_t TIMER_TYPE_AHEAD = 0;
// The pause after which typed letters no longer join the earlier ones.
constexpr float TYPE_AHEAD_SECONDS = 1.0f;
// The height offered to the list when it is measured, unless the owner sets another one.
constexpr float LIST_SIZE = 2000;
constexpr uint32_t COLOR_TEXT_AREA = 0xff202020;
constexpr uint32_t COLOR_BUTTON_OPEN = 0xff8080ff;
constexpr uint32_t COLOR_BUTTON_CLOSED = 0xff404040;
constexpr uint32_t COLOR_LIST = 0xff000000;
constexpr uint32_t DRAW_TEXT_FLAGS = FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER;

// Every decoding request of every drop list gets a new code.
uint32_t s_decodeCode;

template <class T>
void * Word (T value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

struct Item {
    // The code of the latest decoding request, or 0 if none was made; codes are handed out from 1
    // up.
    uint32_t code = 0;
    // Where the decoded text starts in the buffer: NONE while it is awaited, 0 for plain text,
    // which is its own decoded form. A coded "abc" takes 4 characters, so its decoded text starts
    // at 4.
    uint32_t offset = NONE;
    uint32_t data = 0;
    TArray<wchar_t> text{ 128 };
    uint32_t coded = 0;
    bool disabled = false;

    // The pointer goes into the buffer, so it must not be kept across a change of the text.
    const wchar_t * Decoded () const { return offset != NONE ? text.Ptr() + offset : nullptr; }
};

struct DropList {
    FrameId m_frame = 0;
    TArray<Item *> m_items{ 8 };
    // Holds m_typed characters without a terminator, so it has to be read together with that
    // count.
    wchar_t m_typeAhead[CTL_DROPLIST_TYPE_AHEAD] = {};
    unsigned m_typed = 0;
    float m_listSize = LIST_SIZE;
    // An index into m_items, or NONE. Code that removes or reorders items has to adjust it as
    // well.
    uint32_t m_selection = NONE;
    FCtlDropListSort m_sort = nullptr;

    ~DropList() {
        // The array holds plain pointers, so the records have to be deleted one by one.
        for (Item * item : m_items)
            CtlDeleteRecord(item);
    }
    // Looked up anew on each call, so a list that was destroyed from elsewhere is simply no longer
    // found.
    FrameId List () const { return FrameGetChild(m_frame, CHILD_LIST); }
    // An index past the end, NONE included, is not choosable, so callers may pass a hit test
    // result straight in.
    bool Choosable (uint32_t index) const { return index < m_items.Count() && !m_items[index]->disabled; }
    bool IsTabStop () const { return FrameTestStyles(m_frame, CTL_STYLE_TAB_STOP) != 0; }
    void Redraw () const {
        FrameInvalidate(m_frame);
        FrameInvalidateLayout(m_frame);
    }
    // For changes that alter the measured size or the text shown: the layout is brought up to date
    // at once instead of waiting for the next pass.
    void RedrawNow () const {
        Redraw();
        FrameUpdateLayout(m_frame);
    }
    CtlDropListStyle Style () const {
        CtlDropListStyle style = {};
        // The control asks itself by message, so a procedure layered over it can supply the style.
        // The record is zeroed first, since the default answer writes nothing: no offsets and the
        // default list.
        FrameSendMessage(m_frame, CTL_DROPLIST_MSG_GET_STYLE, nullptr, &style);
        return style;
    }
};

// Asserts that the record exists, so it can serve messages after create and before destroy, but
// not outside that span.
DropList * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<DropList *>(*hdr.param);
}

// The default list: a list on black.
int32_t ListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlListProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0) {
                CtlAddSolid(hdr.frameId, { e.rect[0], e.rect[1], e.rect[2], e.rect[3] }, COLOR_LIST, e.layer, e.model);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

uint32_t HitRow (FrameId list, const MathVec2 & point) {
    // The row starts as NONE and keeps that value when the list finds nothing under the point.
    CtlListHitTest test = { point.x, point.y, NONE, NONE };
    FrameSendMessage(list, CTL_LIST_MSG_HIT_TEST, &test, nullptr);
    return test.row;
}

// Over the list: the row under the mouse is highlighted while no button is
// held.
int32_t HoverProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MOUSE_MOVE) {
        const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
        // While a button is held, OnMouseMove of the drop list moves the highlight instead. The
        // highlight belongs to the list: m_selection changes when a row is chosen.
        if (!mouse.buttonState) {
            const uint32_t row = HitRow(hdr.frameId, { mouse.x, mouse.y });
            if (row != NONE)
                FrameSendMessage(hdr.frameId, CTL_LIST_MSG_SET_SELECTION, Word(row), nullptr);
        }
    }
    return FrameDefProc(hdr, msg, result);
}

// The code and the cleared offset are set before the request goes out, so an answer that came back
// during the call would already match.
void AskDecode (DropList * d, Item * item) {
    item->code = ++s_decodeCode;
    item->offset = NONE;
    FrameDecodeText(d->m_frame, item->text.Ptr(), item->code);
}

void AddItem (DropList * d, const wchar_t text[], uint32_t data, bool coded) {
    ASSERT(text);
    // Coded text may come from the server: a text that is not whole coded
    // text is an empty item, which keeps its place and data.
    if (coded && !TextValidateCoded(text)) {
        LogMsg(2, "Drop list item %u of invalid coded text shown empty", data);
        text = L"";
        coded = false;
    }
    // From here the item is owned by m_items and is freed by the clear message or by the
    // destructor.
    Item * item = CtlNewRecord<Item>();
    item->data = data;
    item->coded = coded;
    item->text.ArrayAssign(text, (unsigned)wcslen(text) + 1);
    // The item joins the array before its text is requested, because Decoded looks for it there.
    d->m_items.ArrayAdd(item);
    if (coded)
        AskDecode(d, item);
    else
        item->offset = 0;
}

uint32_t CellFlags (const DropList * d, const Item * item) {
    uint32_t flags = 0;
    if (FrameTestStyles(d->m_frame, CTL_DROPLIST_STYLE_SINGLE_LINE))
        flags |= CtlListItem::FLAG_SINGLE_LINE;
    // The list is given the source text, so it has to be told which texts are not coded.
    if (!item->coded)
        flags |= CtlListItem::FLAG_PLAIN_TEXT;
    if (item->disabled)
        flags |= CtlListItem::FLAG_DISABLED;
    return flags;
}

void TellList (const DropList * d) {
    // Does nothing while the list is closed; opening passes the selection on again.
    if (const FrameId list = d->List())
        FrameSendMessage(list, CTL_LIST_MSG_SET_SELECTION, Word(d->m_selection), nullptr);
}

void CtlDropListOpenList (DropList * d) {
    const FrameId frameId = d->m_frame;
    ASSERT(!FrameGetChild(frameId, CHILD_LIST));
    const CtlDropListStyle style = d->Style();
    const FrameId list = FrameCreate(frameId, LIST_STYLE, CHILD_LIST, style.listProc ? style.listProc : ListProc, nullptr, nullptr);
    // Creating the child can run foreign code that destroys either frame. If the control is gone,
    // so is d, and nothing below may touch it.
    if (!FrameIsValid(list) || !FrameIsValid(frameId))
        return;
    // Added as a class over the list, so hovering works for a list procedure supplied by the style
    // as well as for the default one.
    FrameAddClass(list, HoverProc, 0);
    for (const Item * item : d->m_items) {
        CtlListItem cell = {};
        cell.fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_FLAGS;
        cell.flags = CellFlags(d, item);
        // The source text and not the decoded one, together with the flag that says whether it is
        // coded.
        cell.text = item->text.Ptr();
        FrameSendMessage(list, CTL_LIST_MSG_INSERT_ROW, &cell, nullptr);
    }
    if (d->m_selection != NONE)
        TellList(d);
}

void CtlDropListCloseList (DropList * d) {
    if (const FrameId list = d->List())
        FrameDestroy(list);
    // Also runs when no list was open; a control that is not a tab stop did not capture the keys
    // in Drop.
    if (d->IsTabStop())
        FrameReleaseKeys(d->m_frame);
}

void Drop (DropList * d) {
    if (d->List())
        return;
    CtlDropListOpenList(d);
    // Validity is tested first, since opening may have destroyed the control and its record. A
    // control that is not a tab stop opens without taking keys or focus.
    if (FrameIsValid(d->m_frame) && d->IsTabStop()) {
        FrameCaptureKeys(d->m_frame, KEY_CAPTURE_MODE);
        FrameSetFocus(d->m_frame);
    }
}

// False when the parent destroyed the control meanwhile.
bool Choose (DropList * d, uint32_t index) {
    // Choosing the current item again sends no notification, so the parent hears of real changes
    // only.
    if (index == d->m_selection)
        return true;
    // Copied out because the record may be gone once the parent has been told.
    const FrameId frameId = d->m_frame;
    d->m_selection = index;
    d->Redraw();
    TellList(d);
    // Comes last: by now the selection and the list agree, so a parent that queries the control in
    // its handler sees the new state.
    FrameNotifyParent(frameId, CTL_DROPLIST_NOTIFY_CHANGED, index, nullptr);
    return FrameIsValid(frameId);
}

// The decoded items sorted among themselves in their own places; items
// still without a text stay where they are, and the selection stays on its
// item.
void Sort (DropList * d) {
    if (!d->m_sort)
        return;
    // Remembered by item and not by index, since the sort moves items under the index.
    const Item * selected = d->m_selection < d->m_items.Count() ? d->m_items[d->m_selection] : nullptr;
    TArray<unsigned> slots;
    TArray<Item *> decoded;
    for (unsigned i = 0; i < d->m_items.Count(); ++i)
        if (d->m_items[i]->Decoded()) {
            slots.ArrayAdd(i);
            decoded.ArrayAdd(d->m_items[i]);
        }
    const FCtlDropListSort sort = d->m_sort;
    // Stable, so items that the sort function treats as equal keep their order each time another
    // decoded text arrives.
    std::stable_sort(decoded.begin(), decoded.end(), [sort] (const Item * a, const Item * b) { return sort(a->Decoded(), a->data, b->Decoded(), b->data); });
    // With Z, an undecoded item and A, the slots are 0 and 2: A goes to 0, Z to 2, and the middle
    // one stays. A selection of 0 on Z becomes 2.
    for (unsigned k = 0; k < slots.Count(); ++k)
        d->m_items[slots[k]] = decoded[k];
    for (unsigned i = 0; selected && i < d->m_items.Count(); ++i)
        if (d->m_items[i] == selected)
            d->m_selection = i;
}

// A decoded text for an item that was removed meanwhile finds none and is
// dropped.
void Decoded (DropList * d, const FrameMsgDecodedText & decoded) {
    for (Item * item : d->m_items) {
        // The code alone is not enough: an item whose text has already arrived is skipped, so a
        // repeated answer is not appended twice.
        if (item->code != decoded.code || item->offset != NONE)
            continue;
        // The count before appending is the place where the decoded text begins, just past the
        // terminator of the source.
        item->offset = item->text.Count();
        item->text.ArrayAppend(decoded.text, (unsigned)wcslen(decoded.text) + 1);
        Sort(d);
        d->RedrawNow();
        // Leaves at once, since Sort may have rearranged the array this loop runs over.
        return;
    }
}

void Language (DropList * d) {
    for (Item * item : d->m_items) {
        // Plain text does not depend on the language, and an item without a decoded text has
        // nothing to cut off here.
        if (!item->coded || item->offset == NONE)
            continue;
        // Drops the text in the old language and keeps the coded source with its terminator, which
        // is what gets decoded again.
        item->text.ArrayTruncate(item->offset);
        AskDecode(d, item);
    }
}

bool StartsWith (const wchar_t text[], const wchar_t prefix[], unsigned chars) {
    // Letter case is ignored: "ap" matches "Apple". A text shorter than the prefix fails at its
    // terminator, before anything past it is read.
    for (unsigned i = 0; i < chars; ++i)
        if (!text[i] || towupper(text[i]) != towupper(prefix[i]))
            return false;
    return true;
}

// The next choosable item below (down) or above the index, from none the
// first or the last; the index itself when there is none.
uint32_t Step (const DropList * d, uint32_t index, bool down) {
    const uint32_t count = d->m_items.Count();
    uint32_t i = index;
    for (;;) {
        // NONE is handled apart from the numbers, so that the step from it lands on the first or
        // the last item.
        if (down)
            i = i == NONE ? 0 : i + 1;
        else
            i = i == NONE ? count - 1 : i - 1;
        // One test covers both ends and the empty list: stepping up from 0 wraps to the largest
        // unsigned value, which is also past the count. With item 1 of 3 disabled, a step down
        // from 0 gives 2.
        if (i >= count)
            return index;
        if (d->Choosable(i))
            return i;
    }
}

// True when the key was used.
bool OnKey (DropList * d, uint32_t key, bool * alive) {
    const FrameId frameId = d->m_frame;
    const bool open = d->List() != 0;
    const uint32_t count = d->m_items.Count();
    uint32_t index = d->m_selection;
    switch (key) {
        case CTL_KEY_ESCAPE:
        case CTL_KEY_ENTER:
        case CTL_KEY_KEYPAD_ENTER:
            // A closed drop list leaves these keys to the default handling, so a surrounding
            // dialog may still use them.
            if (!open)
                return false;
            CtlDropListCloseList(d);
            return true;
        case CTL_KEY_DOWN:
        case CTL_KEY_RIGHT:
            // The first press just opens the list; the selection moves from the next press on.
            if (!open) {
                Drop(d);
                FrameNotifyParent(frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
                *alive = FrameIsValid(frameId);
                return true;
            }
            index = Step(d, index, true);
            break;
        case CTL_KEY_UP:
        case CTL_KEY_LEFT:
            if (!open)
                return false;
            index = Step(d, index, false);
            break;
        default: {
            if (!open || !d->IsTabStop())
                return false;
            // Further letters are ignored once the buffer is full, and the search goes on with
            // those already in it.
            if (d->m_typed < CTL_DROPLIST_TYPE_AHEAD)
                d->m_typeAhead[d->m_typed++] = key == CTL_KEY_SPACE ? L' ' : (wchar_t)key;
            // Searches from the top each time, whatever is selected. If nothing matches, index is
            // still the current selection and Choose does nothing.
            for (uint32_t i = 0; i < count; ++i) {
                const wchar_t * text = d->m_items[i]->Decoded();
                if (text && d->Choosable(i) && StartsWith(text, d->m_typeAhead, d->m_typed)) {
                    index = i;
                    break;
                }
            }
            // Restarted at each key, so the second is counted from the last letter. "b" and then
            // "l" within that time look for "bl"; after a longer pause "l" starts a new search.
            FrameKillTimer(frameId, TIMER_TYPE_AHEAD);
            FrameSetTimer(frameId, TIMER_TYPE_AHEAD, TYPE_AHEAD_SECONDS);
            break;
        }
    }
    *alive = Choose(d, index);
    return true;
}

void OnMouseDown (DropList * d, const FrameMsgMouse & mouse, bool * alive) {
    if (mouse.button != 0)
        return;
    // A press on the control while it is open closes it again, so the button works as a toggle.
    if (d->List()) {
        CtlDropListCloseList(d);
        return;
    }
    const FrameId frameId = d->m_frame;
    Drop(d);
    FrameNotifyParent(frameId, CTL_DROPLIST_NOTIFY_OPENED, 0, nullptr);
    *alive = FrameIsValid(frameId);
}

uint32_t RowAt (const DropList * d, FrameId list, const FrameMsgMouse & mouse) {
    MathVec2 point = {};
    // The mouse position is relative to the control, but the list tests points in its own
    // coordinates.
    FrameMapPoint(&point, d->m_frame, { mouse.x, mouse.y }, list);
    return HitRow(list, point);
}

void OnMouseMove (const DropList * d, const FrameMsgMouse & mouse) {
    const FrameId list = d->List();
    // Bit 0 is the button that opened the list: dragging from the control into the list moves the
    // highlight before anything is chosen.
    if (list && (mouse.buttonState & 1))
        FrameSendMessage(list, CTL_LIST_MSG_SET_SELECTION, Word(RowAt(d, list, mouse)), nullptr);
}

void OnMouseUp (DropList * d, const FrameMsgMouse & mouse, bool * alive) {
    const FrameId list = d->List();
    if (!list || mouse.button != 0)
        return;
    const uint32_t row = RowAt(d, list, mouse);
    // A release off the rows or on a disabled item leaves the list open, so a plain click on the
    // control opens it and it stays open.
    if (!d->Choosable(row))
        return;
    // The list is closed after the choice, and not at all if the parent destroyed the control,
    // since d is then gone.
    if (!(*alive = Choose(d, row)))
        return;
    CtlDropListCloseList(d);
}

void OnListNotify (DropList * d, const FrameNotify & note, bool * alive) {
    const FrameId frameId = d->m_frame;
    switch (note.notifyId) {
        case FRAME_NOTIFY_CREATED:
            // The button colour and the layout depend on whether the list exists, so both its
            // creation and its end call for a redraw.
            d->Redraw();
            break;
        case FRAME_NOTIFY_DESTROYED:
            d->Redraw();
            // Sent when the list is destroyed, whatever the cause, so the parent also hears of a
            // closing that did not go through the mouse or the keys.
            FrameNotifyParent(frameId, CTL_DROPLIST_NOTIFY_CLOSED, 0, nullptr);
            *alive = FrameIsValid(frameId);
            break;
        case CTL_LIST_NOTIFY_CLICK:
        case CTL_LIST_NOTIFY_RCLICK: {
            // The notification carries a pointer to the row, not the row itself.
            const uint32_t row = *reinterpret_cast<const uint32_t *>((uintptr_t)note.value);
            // A click on a disabled item is ignored and the list stays open. A click that hits no
            // item passes both tests and closes the list without a choice.
            if (row < d->m_items.Count() && !d->Choosable(row))
                return;
            if (row < d->m_items.Count() && !(*alive = Choose(d, row)))
                return;
            CtlDropListCloseList(d);
            break;
        }
        default:
            break;
    }
}

void Layout (DropList * d, const FrameMsgLayout & layout) {
    const FrameId list = d->List();
    if (!list)
        return;
    const CtlDropListStyle style = d->Style();
    const MathRect & r = layout.rect;
    const float w = r.x1 - r.x0;
    MathVec2 size = {};
    // The stored size is the limit offered to the list; the height it answers with is the one used
    // below.
    FrameMeasure(&size, list, { w, d->m_listSize });
    const float h = size.y;
    MathVec2 pos = { r.x0 + style.dx, r.y0 - h + style.db };
    MathVec2 root = {};
    FrameMapPoint(&root, d->m_frame, pos, 0);
    // The first place tried ends at the control's y0. With the rect from y 30 to 50, a list 60
    // high, no style offsets and the control at the root's origin, it would start at -30, so it
    // goes to 50 instead.
    if (root.y < 0)
        pos.y = r.y1 + style.da;
    // The width loses dx because the left edge has moved by it; the right edge therefore ends at
    // x1 plus dw.
    FrameSetRect(list, pos, { w - style.dx + style.dw, h });
}

void Measure (const DropList * d, const FrameMsgMeasure & measure) {
    const float line = FrameGetTextHeight(d->m_frame);
    // Starts at one line height, so an empty drop list still has a width.
    float width = line;
    const float rect[4] = { 0, 0, 1e6f, 1e6f };
    // Measures all items and not just the selected one, so the control keeps its width when the
    // selection changes. Texts still being decoded do not count; RedrawNow follows when they
    // arrive.
    for (const Item * item : d->m_items)
        if (const wchar_t * text = item->Decoded())
            width = MathMax(width, FrameMeasureText(d->m_frame, text, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width);
    *measure.size = { width, line };
}

void Paint (const DropList * d, const FrameMsgUpdateContent & update) {
    // Covers NONE as well, which leaves the text area empty.
    if (d->m_selection >= d->m_items.Count())
        return;
    if (const wchar_t * text = d->m_items[d->m_selection]->Decoded()) {
        // Text goes in client coordinates: the client's own size.
        const float rect[4] = { 0, 0, update.client.x1 - update.client.x0, update.client.y1 - update.client.y0 };
        // Goes through a message to the control itself, so a procedure layered over it can draw
        // the text differently; the default handler adds it as content.
        FrameSendTextMessage(d->m_frame, CTL_DROPLIST_MSG_DRAW_TEXT, text, -1, rect, DRAW_TEXT_FLAGS, 0, 0, nullptr, nullptr);
    }
}

void Background (const DropList * d, const FrameElement & e) {
    const float h = e.rect[3] - e.rect[1];
    // The button is a square at the x1 end: a rect 100 wide and 20 high is split at 80.
    const float split = e.rect[2] - h;
    CtlAddSolid(d->m_frame, { e.rect[0], e.rect[1], split, e.rect[3] }, COLOR_TEXT_AREA, e.layer, nullptr);
    CtlAddSolid(d->m_frame, { split, e.rect[1], e.rect[2], e.rect[3] }, d->List() ? COLOR_BUTTON_OPEN : COLOR_BUTTON_CLOSED, e.layer, nullptr);
}

} // namespace

int32_t CtlDropListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    // Handlers clear this when a notified parent has destroyed the control. The record is then
    // gone too, and the message must not travel on.
    bool alive = true;
    switch (hdr.msgId) {
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind != 0)
                break;
            Background(Get(hdr), e);
            return 0;
        }
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            DropList * d = CtlNewRecord<DropList>();
            // The record is filled in and stored in the slot before any item is added, because
            // adding a coded item already uses the frame id.
            d->m_frame = frameId;
            *hdr.param = d;
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            if (const wchar_t * texts = *static_cast<const wchar_t * const *>(msg)) {
                // The texts lie one behind the other and end with an empty one: "One", "Two" and
                // an empty string make two items.
                for (const wchar_t * t = texts; *t; t += wcslen(t) + 1)
                    AddItem(d, t, 0, true);
                // The first item is selected without a notification to the parent.
                d->m_selection = d->m_items.Count() ? 0 : NONE;
            }
            break;
        }
        case FRAME_MSG_DESTROY:
            // The slot is cleared right after the record is deleted, so a later message trips the
            // assert in Get instead of reading freed memory.
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 16, 0 };
            return 0;
        case FRAME_MSG_KEY_DOWN:
            if (OnKey(Get(hdr), static_cast<const FrameMsgKey *>(msg)->code, &alive))
                return 0;
            break;
        case FRAME_MSG_FOCUS:
            // A null msg means that the focus was lost, which closes the list.
            if (!msg) {
                CtlDropListCloseList(Get(hdr));
                Get(hdr)->Redraw();
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            OnMouseDown(Get(hdr), *static_cast<const FrameMsgMouse *>(msg), &alive);
            break;
        case FRAME_MSG_MOUSE_MOVE:
            OnMouseMove(Get(hdr), *static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_UP:
            OnMouseUp(Get(hdr), *static_cast<const FrameMsgMouse *>(msg), &alive);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.childId == CHILD_LIST)
                OnListNotify(Get(hdr), note, &alive);
            break;
        }
        case FRAME_MSG_SHOW:
            if (!msg)
                CtlDropListCloseList(Get(hdr));
            break;
        case FRAME_MSG_LAYOUT:
            Layout(Get(hdr), *static_cast<const FrameMsgLayout *>(msg));
            break;
        case FRAME_MSG_MEASURE:
            Measure(Get(hdr), *static_cast<const FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_TEXT_STYLE:
            Get(hdr)->RedrawNow();
            break;
        case FRAME_MSG_DECODED_TEXT:
            Decoded(Get(hdr), *static_cast<const FrameMsgDecodedText *>(msg));
            break;
        case FRAME_MSG_TIMER:
            // Forgets the typed letters by resetting the count; the buffer itself needs no
            // clearing.
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_TYPE_AHEAD)
                Get(hdr)->m_typed = 0;
            break;
        case FRAME_MSG_LANGUAGE:
            Language(Get(hdr));
            break;
        case CTL_DROPLIST_MSG_ADD_CODED:
        case CTL_DROPLIST_MSG_ADD_TEXT: {
            ASSERT(msg);
            const CtlDropListItem & item = *static_cast<const CtlDropListItem *>(msg);
            // The two add messages differ just in whether the text is to be decoded.
            AddItem(Get(hdr), item.text, item.data, hdr.msgId == CTL_DROPLIST_MSG_ADD_CODED);
            Get(hdr)->Redraw();
            return 0;
        }
        case CTL_DROPLIST_MSG_CLEAR: {
            DropList * d = Get(hdr);
            // The list goes first, as its rows stand for the items deleted next.
            CtlDropListCloseList(d);
            for (Item * item : d->m_items)
                CtlDeleteRecord(item);
            d->m_items.ArraySetCount(0);
            d->m_selection = NONE;
            d->RedrawNow();
            return 0;
        }
        case CTL_DROPLIST_MSG_CLOSE:
            CtlDropListCloseList(Get(hdr));
            return 0;
        case CTL_DROPLIST_MSG_GET_COUNT:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_items.Count();
            return 0;
        case CTL_DROPLIST_MSG_GET_STYLE:
            // Leaves the caller's zeroed record as it is, which means the default style.
            return 0;
        case CTL_DROPLIST_MSG_GET_SELECTION:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_selection;
            return 0;
        case CTL_DROPLIST_MSG_GET_TEXT: {
            ASSERT(msg);
            const CtlDropListText & get = *static_cast<const CtlDropListText *>(msg);
            // Without room for even a terminator nothing is written.
            if (!get.chars || !get.buffer)
                return 0;
            const DropList * d = Get(hdr);
            // A bad index and a text still being decoded both give the empty string, so a caller
            // cannot tell them apart from an item with no text.
            const wchar_t * text = get.index < d->m_items.Count() ? d->m_items[get.index]->Decoded() : nullptr;
            if (!text)
                text = L"";
            // One place is kept for the terminator: "Green" into a buffer of 4 gives "Gre".
            const unsigned chars = std::min((unsigned)wcslen(text), get.chars - 1);
            std::wmemcpy(get.buffer, text, chars);
            get.buffer[chars] = 0;
            return 0;
        }
        case CTL_DROPLIST_MSG_GET_DATA: {
            ASSERT(msg);
            CtlDropListData & get = *static_cast<CtlDropListData *>(msg);
            const DropList * prop = Get(hdr);
            ASSERT(get.index < prop->m_items.Count());
            get.data = prop->m_items[get.index]->data;
            return 0;
        }
        case CTL_DROPLIST_MSG_DROP:
            Drop(Get(hdr));
            return 0;
        case CTL_DROPLIST_MSG_SET_LIST_SIZE: {
            ASSERT(msg);
            DropList * d = Get(hdr);
            d->m_listSize = *static_cast<const float *>(msg);
            // A closed list needs nothing, since the size is read when an open one is laid out.
            if (d->List())
                FrameInvalidateLayout(frameId);
            return 0;
        }
        case CTL_DROPLIST_MSG_SET_SELECTION: {
            DropList * prop = Get(hdr);
            uint32_t selection = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // Here NONE stands for the last item and does not clear the selection, unless there
            // are no items.
            if (selection == NONE)
                selection = prop->m_items.Count() ? prop->m_items.Count() - 1 : NONE;
            ASSERT(selection == (unsigned)-1 || selection < prop->m_items.Count());
            // Unlike Choose, this does not notify the parent, so an owner can set the selection
            // without hearing its own change back.
            if (selection != prop->m_selection) {
                prop->m_selection = selection;
                prop->Redraw();
                TellList(prop);
            }
            return 0;
        }
        case CTL_DROPLIST_MSG_SET_SORT:
            Get(hdr)->m_sort = reinterpret_cast<FCtlDropListSort>(msg);
            // A null function stops later sorting but leaves the items in their present order.
            if (Get(hdr)->m_sort) {
                Sort(Get(hdr));
                Get(hdr)->RedrawNow();
            }
            return 0;
        case CTL_DROPLIST_MSG_SET_DATA: {
            ASSERT(msg);
            CtlDropListData set = *static_cast<const CtlDropListData *>(msg);
            DropList * prop = Get(hdr);
            ASSERT(set.index == (unsigned)-1 || set.index < prop->m_items.Count());
            // As for the selection, NONE means the last item; this is handy right after adding
            // one.
            if (set.index == NONE) {
                if (!prop->m_items.Count())
                    return 0;
                set.index = prop->m_items.Count() - 1;
            }
            prop->m_items[set.index]->data = set.data;
            return 0;
        }
        case CTL_DROPLIST_MSG_DRAW_TEXT:
            ASSERT(msg);
            FrameAddTextContentRec(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        case CTL_DROPLIST_MSG_SET_ENABLED: {
            ASSERT(msg);
            CtlDropListData set = *static_cast<const CtlDropListData *>(msg);
            DropList * d = Get(hdr);
            if (set.index == NONE && d->m_items.Count())
                set.index = d->m_items.Count() - 1;
            ASSERT(set.index < d->m_items.Count());
            Item * item = d->m_items[set.index];
            // The data field carries the enable flag here: 0 disables. The current selection
            // stays, even if it is the item being disabled.
            item->disabled = !set.data;
            if (const FrameId list = d->List()) {
                CtlListItem cell = {};
                // Just the flags are sent, so the row keeps its text. The row number equals the
                // item index.
                cell.fieldMask = CtlListItem::FIELD_FLAGS;
                cell.flags = CellFlags(d, item);
                cell.index = set.index;
                FrameSendMessage(list, CTL_LIST_MSG_SET_ITEM, &cell, nullptr);
            }
            return 0;
        }
        case CTL_DROPLIST_MSG_GET_ENABLED: {
            ASSERT(msg);
            CtlDropListData & get = *static_cast<CtlDropListData *>(msg);
            // An index past the end counts as not enabled and does not assert.
            get.data = Get(hdr)->Choosable(get.index) ? 1 : 0;
            return 0;
        }
        default:
            break;
    }
    // Handlers that broke out of the switch meet here; a control that is gone gets no default
    // handling.
    if (!alive || !FrameIsValid(frameId))
        return 0;
    return FrameDefProc(hdr, msg, result);
}

void CtlDropListAddCodedItem (FrameId frameId, const wchar_t text[], uint32_t data) {
    ASSERT(text);
    // The record lives on this stack, which is enough because AddItem copies the text before the
    // message returns.
    CtlDropListItem item = { text, data };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD_CODED, &item, nullptr);
}

void CtlDropListAddTextItem (FrameId frameId, const wchar_t text[], uint32_t data) {
    ASSERT(text);
    CtlDropListItem item = { text, data };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_ADD_TEXT, &item, nullptr);
}

void CtlDropListClose (FrameId frameId) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
}

unsigned CtlDropListGetCount (FrameId frameId) {
    uint32_t count = 0;
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_COUNT, nullptr, &count);
    return count;
}

uint32_t CtlDropListGetSelection (FrameId frameId) {
    // Preset, so a frame that does not answer the message reads as having no selection.
    uint32_t selection = NONE;
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_SELECTION, nullptr, &selection);
    return selection;
}

void CtlDropListGetItemText (FrameId frameId, uint32_t index, unsigned chars, wchar_t buffer[]) {
    CtlDropListText get = { index, chars, buffer };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_TEXT, &get, nullptr);
}

uint32_t CtlDropListGetItemData (FrameId frameId, uint32_t index) {
    CtlDropListData get = { index, 0 };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_DATA, &get, nullptr);
    return get.data;
}

bool CtlDropListIsOpen (FrameId frameId) {
    ASSERT(frameId);
    // Asks for the child directly, without a message, so it does not need the control's record.
    return FrameGetChild(frameId, CHILD_LIST) != 0;
}

void CtlDropListDrop (FrameId frameId) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_DROP, nullptr, nullptr);
}

void CtlDropListSetListSize (FrameId frameId, float size) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_LIST_SIZE, &size, nullptr);
}

void CtlDropListSetSelection (FrameId frameId, uint32_t index) {
    // The index travels in the message pointer itself; passing NONE selects the last item.
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_SELECTION, Word(index), nullptr);
}

void CtlDropListSetSortFunc (FrameId frameId, FCtlDropListSort sort) {
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_SORT, reinterpret_cast<void *>(sort), nullptr);
}

void CtlDropListSetItemData (FrameId frameId, uint32_t index, uint32_t data) {
    CtlDropListData set = { index, data };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_DATA, &set, nullptr);
}

void CtlDropListEnableItem (FrameId frameId, uint32_t index, bool enabled) {
    CtlDropListData set = { index, enabled ? 1u : 0u };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_SET_ENABLED, &set, nullptr);
}

bool CtlDropListIsItemEnabled (FrameId frameId, uint32_t index) {
    CtlDropListData get = { index, 0 };
    FrameSendMessage(frameId, CTL_DROPLIST_MSG_GET_ENABLED, &get, nullptr);
    return get.data != 0;
}
