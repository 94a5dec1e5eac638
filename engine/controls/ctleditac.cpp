// The auto-complete edit box: over the edit box, a drop-down of the owner's
// candidates that begin with the typed text (a scroll view whose page is a
// selectable frame list of selectable texts in natural order); the first
// shown candidate completes what was typed, the arrow keys walk them and a
// click takes one.
#include "engine/controls/ctllocal.h"

#include "base/rtl/hash.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int32_t CHILD_CANDIDATE_LIST = CTL_EDITAC_CHILD_CANDIDATE_LIST;
constexpr uint32_t LIST_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_POPUP | FRAME_STYLE_EPHEMERAL;
// Items start hidden. Each is shown once its text is known and matches, by Filter or by the
// text-ready branch of OnListNotify.
constexpr uint32_t ITEM_STYLE = CTL_TEXTSEL_STYLE_CLICK_ON_RELEASE | CTL_TEXTSEL_STYLE_TEXT_FLAG | CTL_TEXTSEL_STYLE_SELECT_ON_HOVER | FRAME_STYLE_HIDDEN;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_UP = 31;

struct Candidate {
    TArray<wchar_t> m_text{ 128 };
    // Holds 0 or 1. SetCandidates compares it with the current generation to tell which candidates
    // the latest set still names.
    uint32_t m_generation = 0;
    // The item's code in the frame list, which also comes back as childId in the item's
    // notifications. It stays fixed for the candidate's life.
    uint32_t m_code = 0;
    THashLink<Candidate> m_link;

    Candidate() = default;
    virtual ~Candidate() = default;
    Candidate(const Candidate &) = delete;
    Candidate & operator= (const Candidate &) = delete;
    const wchar_t * GetKey () const { return m_text.Ptr(); }
};

struct AutoComplete {
    FrameId m_frameId = 0;
    // The text as typed, without the completion added after it. OnChanged compares lengths with it
    // to see whether the text grew, and OnArrow puts it back when the walk runs off either end.
    TArray<wchar_t> m_lastText{ 128 };
    // Source of the next item code. It isn't lowered when candidates go, so a new candidate can't
    // take the code of one that was removed.
    uint32_t m_candidateCount = 0;
    THash<Candidate> m_candidates;
    uint32_t m_generation = 0;

    AutoComplete() {
        // A lone terminator makes the last text a valid empty string before the first change,
        // since OnChanged calls wcslen on it.
        m_lastText.ArrayAdd(0);
        m_candidates.HashSetLinkOffset(LinkOffsetOf(&Candidate::m_link));
        m_candidates.HashSetSlotCount(16);
    }
    ~AutoComplete() {
        while (Candidate * c = m_candidates.HashHead()) {
            // Unlinked before the delete, so the table doesn't hold a freed node when the loop
            // asks for the head again.
            m_candidates.HashRemove(c);
            delete c;
        }
    }
    AutoComplete(const AutoComplete &) = delete;
    AutoComplete & operator= (const AutoComplete &) = delete;

    FrameId List () const { return FrameGetChild(m_frameId, CHILD_CANDIDATE_LIST); }
    CtlEditAutoCompleteStyle Style () const {
        // The defaults are filled in before the message goes out. CtlEditAutoCompleteProc returns
        // from that message without touching them, so they hold unless another handler changes
        // them.
        CtlEditAutoCompleteStyle style = { CtlTextSelectableProc, CtlViewProc, 0, 0, 0, 0, 100 };
        FrameSendMessage(m_frameId, CTL_EDITAC_MSG_GET_STYLE, nullptr, &style);
        return style;
    }
};

AutoComplete * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<AutoComplete *>(*hdr.param);
}

void BoxText (FrameId box, TArray<wchar_t> * text) {
    const unsigned length = CtlEditGetTextLength(box);
    // One more than the length, to leave room for the terminator.
    text->ArraySetCount(length + 1);
    CtlEditGetText(box, length + 1, text->Ptr());
}

void ItemText (FrameId item, TArray<wchar_t> * text) {
    // Filter reuses one array for many items, so it is emptied first. Ending with at least a
    // terminator lets callers test the first character or call wcslen even when the item has no
    // text yet.
    text->ArraySetCount(0);
    CtlTextSelectableGetText(item, text);
    if (!text->Count())
        text->ArrayAdd(0);
}

// The letters A-Z of either case match; every other character exactly.
bool BeginsWith (const wchar_t text[], const wchar_t prefix[]) {
    // Folds to upper case without the locale: "Plum" begins with "p", but an accented letter
    // matches just itself.
    auto fold = [] (wchar_t c) { return c >= L'a' && c <= L'z' ? (wchar_t)(c - L'a' + L'A') : c; };
    // Running out of text before the prefix ends is a mismatch: "pea" doesn't begin with "peach".
    // An empty prefix matches everything, which is what an empty box opened on focus relies on.
    for (; *prefix; ++text, ++prefix)
        if (!*text || fold(*text) != fold(*prefix))
            return false;
    return true;
}

void AddItem (FrameId list, const Candidate * c, FrameProc itemProc) {
    CtlFrameListAddItem(list, ITEM_STYLE, (int32_t)c->m_code, itemProc, const_cast<wchar_t *>(c->m_text.Ptr()));
}

// Builds the drop-down from the current candidates. The caller must make sure none is open. If the
// list can't be created it returns quietly, so callers look the list up again instead of assuming
// it exists.
void Open (AutoComplete * ac) {
    ASSERT(!FrameGetChild(ac->m_frameId, CHILD_CANDIDATE_LIST));
    const CtlEditAutoCompleteStyle style = ac->Style();
    CtlViewFrameDef page = { 0, CtlFrameListSelectProc, nullptr };
    const FrameId list = FrameCreate(ac->m_frameId, LIST_STYLE, CHILD_CANDIDATE_LIST, style.listProc, &page, nullptr);
    if (!FrameIsValid(list))
        return;
    FrameSetLayer(list, -1);
    for (const Candidate * c = ac->m_candidates.HashHead(); c; c = ac->m_candidates.HashNext(c))
        AddItem(list, c, style.itemProc);
    CtlFrameListSetSortHandler(list, CtlTextSelectableSortHandler);
}

void Close (const AutoComplete * ac) {
    if (const FrameId list = ac->List())
        FrameDestroy(list);
}

// Shows exactly the items that begin with the text; items whose text has
// not arrived are left alone.
void Filter (const AutoComplete * ac, FrameId list, const wchar_t text[]) {
    TArray<wchar_t> itemText;
    for (const Candidate * c = ac->m_candidates.HashHead(); c; c = ac->m_candidates.HashNext(c)) {
        const FrameId item = CtlFrameListGetItemFrameId(list, (int32_t)c->m_code);
        if (!item)
            continue;
        ItemText(item, &itemText);
        if (itemText[0])
            CtlFrameListShowItem(list, (int32_t)c->m_code, BeginsWith(itemText.Ptr(), text));
    }
}

// Runs after the box's text changed. An empty box closes the drop-down unless the open-on-focus
// style is set; a focused one opens or filters it and may then complete the text; otherwise the
// text is just remembered.
void OnChanged (AutoComplete * ac) {
    const FrameId box = ac->m_frameId;
    TArray<wchar_t> text;
    BoxText(box, &text);
    const unsigned length = (unsigned)wcslen(text.Ptr());
    if (!length && !FrameTestStyles(box, CTL_EDITAC_STYLE_OPEN_ON_FOCUS)) {
        Close(ac);
    } else if (FrameHasFocus(box)) {
        if (const FrameId list = ac->List())
            Filter(ac, list, text.Ptr());
        else
            Open(ac);
        const FrameId list = ac->List();
        // Completes only when the text grew past what was last typed. With "p" remembered, "pe" (2
        // > 1) becomes "peach" with "ach" selected, and "pe" is remembered. Backspace then removes
        // "ach", leaving "pe" (2 > 2 fails), so the completion isn't forced back in.
        if (list && length > wcslen(ac->m_lastText.Ptr())) {
            FrameId item = 0;
            int32_t code = 0;
            CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
            TArray<wchar_t> itemText;
            if (item)
                ItemText(item, &itemText);
            // The length is at least 1 here, so an item without text fails this test and can't
            // wipe what was typed.
            if (item && wcslen(itemText.Ptr()) >= length) {
                CtlEditSetText(box, itemText.Ptr());
                CtlEditSetSelection(box, (unsigned)wcslen(itemText.Ptr()), length);
            }
        } else if (list) {
            CtlFrameListClearSelection(list);
        }
    }
    // Destroying the box deletes the record, so the box's id, copied at the start, is checked
    // before the record is written. The text saved is the one read on entry, not the completion.
    if (FrameIsValid(box))
        ac->m_lastText.ArrayAssign(text.Ptr(), length + 1);
}

// Puts the drop-down under the box, or over it when there is no room below. Y grows upward, so the
// lower edge is the box's bottom minus the height.
void Place (const AutoComplete * ac, const FrameMsgLayout & layout) {
    const FrameId list = ac->List();
    if (!list)
        return;
    const CtlEditAutoCompleteStyle style = ac->Style();
    const MathRect & r = layout.rect;
    const float width = MathMax(r.x1 - r.x0 - style.leftInset + style.extraWidth, 0.0f);
    MathVec2 size = {};
    FrameMeasure(&size, list, { width, style.maxHeight });
    const float height = MathMin(size.y, style.maxHeight);
    MathVec2 pos = { r.x0 + style.leftInset, r.y0 + style.offsetBelow - height };
    MathVec2 root = {};
    FrameMapPoint(&root, ac->m_frameId, pos, 0);
    // Below zero in root coordinates means off the bottom of the screen. With zero offsets, a
    // client area starting at root y 9, a box spanning -4 to 16 and a height of 60, the position
    // is -64, or -55 in the root, so the list goes to 16 instead.
    if (root.y < 0)
        pos.y = r.y1 + style.offsetAbove;
    FrameSetRect(list, pos, { width, height });
}

// Brings the item into the view.
void ShowItem (FrameId list, int32_t code) {
    MathRect rect = {};
    CtlFrameListGetItemRect(list, code, &rect);
    const FrameId page = CtlViewGetPage(list);
    MathVec2 low = {}, high = {};
    // The item's rectangle is in root coordinates, while the view is given one relative to the
    // page inside its margins. Hence the mapping from frame 0 and the subtraction of the low
    // margins from both corners.
    FrameMapPoint(&low, 0, { rect.x0, rect.y0 }, page);
    FrameMapPoint(&high, 0, { rect.x1, rect.y1 }, page);
    MathRect margins = {};
    FrameGetMargins(page, &margins);
    CtlViewShowRect(list, { low.x - margins.x0, low.y - margins.y0, high.x - margins.x0, high.y - margins.y0 });
}

// Moves the selection one shown item and copies its text into the box. With nothing selected, down
// starts at the first shown item and up at the last.
void OnArrow (AutoComplete * ac, bool down) {
    const FrameId list = ac->List();
    if (!list)
        return;
    const FrameId box = ac->m_frameId;
    int32_t selected = 0;
    FrameId item = 0;
    int32_t code = 0;
    if (CtlFrameListGetSelection(list, &selected)) {
        CtlFrameListGetShownItem(list, down ? CTL_FRAMELIST_REL_AFTER : CTL_FRAMELIST_REL_BEFORE, selected, &item, &code);
        // Walking off either end leaves no selection and brings back the typed text. After "pe",
        // down gives "peach", then "pear", then "pe" again.
        if (!item) {
            CtlFrameListClearSelection(list);
            CtlEditSetText(box, ac->m_lastText.Ptr());
            return;
        }
    } else {
        CtlFrameListGetShownItem(list, down ? CTL_FRAMELIST_REL_FIRST : CTL_FRAMELIST_REL_LAST, 0, &item, &code);
        if (!item)
            return;
    }
    CtlFrameListSetSelection(list, code);
    TArray<wchar_t> text;
    ItemText(item, &text);
    CtlEditSetText(box, text.Ptr());
    // Setting the box's text may have closed the list, so its id is checked before scrolling.
    if (FrameIsValid(list))
        ShowItem(list, code);
}

// The list wraps its items' notifications: the outer value carries a pointer to the item's own
// notification, valid while this call runs.
void OnListNotify (AutoComplete * ac, const FrameNotify & note) {
    if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return;
    const FrameNotify & itemNote = *reinterpret_cast<const FrameNotify *>((uintptr_t)note.value);
    const FrameId list = ac->List();
    const FrameId box = ac->m_frameId;
    if (!list || !FrameIsValid(itemNote.frameId))
        return;
    TArray<wchar_t> text;
    if (itemNote.notifyId == CTL_TEXTSEL_NOTIFY_TEXT_READY) {
        // The item was added before its text was known, so it has to be placed again in the sort
        // order now, and then shown or hidden against the box's text.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((intptr_t)itemNote.childId), nullptr);
        ItemText(itemNote.frameId, &text);
        TArray<wchar_t> typed;
        BoxText(box, &typed);
        CtlFrameListShowItem(list, itemNote.childId, BeginsWith(text.Ptr(), typed.Ptr()));
    } else if (itemNote.notifyId == CTL_TEXTSEL_NOTIFY_CLICK) {
        // The text is copied out before the list is closed, because closing destroys the item it
        // comes from. Selecting the whole text lets the next typed character replace it.
        ItemText(itemNote.frameId, &text);
        CtlEditSetText(box, text.Ptr());
        CtlEditSetSelection(box, (unsigned)wcslen(text.Ptr()), 0);
        Close(ac);
    }
}

// Candidates that stay keep their item codes, so that an open drop-down
// keeps its items and its selection.
void SetCandidates (AutoComplete * ac, const CtlEditAutoCompleteCandidates & set) {
    ASSERT(set.strings || !set.chars);
    // Two values are enough, because the sweep below leaves no candidate of the older generation.
    // If pear and apple carry 1 and the next set names just pear, pear becomes 0 and apple, still
    // 1, is removed.
    const uint32_t generation = !ac->m_generation;
    const FrameId list = ac->List();
    const FrameProc itemProc = list ? ac->Style().itemProc : nullptr;
    for (unsigned at = 0; at < set.chars;) {
        const wchar_t * s = set.strings + at;
        const unsigned n = (unsigned)wcsnlen(s, set.chars - at);
        at += n + 1;
        // Skips empty strings and a last string without its terminator. For "ab", a terminator and
        // "cd" in 5 characters, the second string moves the position to 6, past the end, and is
        // dropped, so the lookup below gets terminated text.
        if (!n || at > set.chars)
            continue;
        // New candidates join the table at once, so a string repeated within one set is found here
        // and adds no second item.
        if (Candidate * c = ac->m_candidates.HashFindString(s)) {
            c->m_generation = generation;
            continue;
        }
        Candidate * c = new Candidate;
        c->m_text.ArrayAssign(s, n);
        c->m_text.ArrayAdd(0);
        c->m_generation = generation;
        c->m_code = ac->m_candidateCount++;
        if (list)
            AddItem(list, c, itemProc);
        ac->m_candidates.HashAdd(c, StrHashI(c->m_text.Ptr()));
    }
    for (Candidate * c = ac->m_candidates.HashHead(); c;) {
        // Fetched first, since the candidate may be deleted before the loop moves on.
        Candidate * next = ac->m_candidates.HashNext(c);
        if (c->m_generation != generation) {
            if (list)
                FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((intptr_t)c->m_code), nullptr);
            ac->m_candidates.HashRemove(c);
            delete c;
        }
        c = next;
    }
    ac->m_generation = generation;
}

} // namespace

// Sits on top of the plain edit box's procedure. Cases that break go on to it through
// FrameDefProc; those that return have dealt with the message themselves.
int32_t CtlEditAutoCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlEditProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            AutoComplete * ac = CtlNewRecord<AutoComplete>();
            ac->m_frameId = frameId;
            *hdr.param = ac;
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_KEY_DOWN: {
            const uint32_t key = static_cast<const FrameMsgKey *>(msg)->code;
            if (key != KEY_DOWN && key != KEY_UP)
                break;
            OnArrow(Get(hdr), key == KEY_DOWN);
            // The arrow isn't passed on to the edit box once the drop-down has had it, even when
            // no list is open.
            return 0;
        }
        case FRAME_MSG_FOCUS: {
            AutoComplete * ac = Get(hdr);
            // A null message means the focus was lost.
            if (!msg)
                Close(ac);
            else if (FrameTestStyles(frameId, CTL_EDITAC_STYLE_OPEN_ON_FOCUS) && !ac->List())
                Open(ac);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.childId == CHILD_CANDIDATE_LIST) {
                OnListNotify(Get(hdr), note);
                // The handler may have led to the box's destruction, in which case the record is
                // gone and the message must not go on to the base procedure.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.frameId == frameId && note.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                OnChanged(Get(hdr));
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            // The base lays the box out first; the drop-down is then placed, provided the box
            // still exists.
            const int32_t r = FrameDefProc(hdr, msg, result);
            if (FrameIsValid(frameId))
                Place(Get(hdr), *static_cast<const FrameMsgLayout *>(msg));
            return r;
        }
        case CTL_EDITAC_MSG_SET_CANDIDATES:
            ASSERT(msg);
            SetCandidates(Get(hdr), *static_cast<const CtlEditAutoCompleteCandidates *>(msg));
            return 0;
        case CTL_EDITAC_MSG_GET_STYLE:
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
