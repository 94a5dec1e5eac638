// The tournament list (one row per tournament, by start time, then id)
// with the selected tournament's detail beneath it, and the detail itself.
#include "zq/ui/game/autotourn/atn.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>

namespace {

constexpr uint32_t COLOR_PLAIN = 0xfff0f0f0;
constexpr uint32_t COLOR_SELECTED = 0xffffeab8;
constexpr uint32_t TEXT_REGISTERED = 65453;
// The value a tournament's description field has when there is nothing to describe; Refresh
// compares with it and hides the description line.
constexpr uint32_t TEXT_NONE = 100298;

// Carries a plain number in the pointer that holds a message's payload. A receiver casts it back
// or tests it for null, so 0 and false arrive as a null pointer.
void Send (FrameId frame, uint32_t msgId, uintptr_t word = 0) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void *>(word), nullptr);
}

// The list's sort handler: true when row a belongs below row b. A row's child id is its tournament
// id, so both records are looked up afresh and no pointer to a record is kept between sorts.
bool SortAfter (FrameId a, FrameId b) {
    const Tournament * lhs = MissionCliGetTournament((uint32_t)FrameGetChildId(a));
    const Tournament * rhs = MissionCliGetTournament((uint32_t)FrameGetChildId(b));
    // A row whose tournament just left the list sorts last until removed.
    if (!lhs || !rhs)
        return !lhs && rhs;
    return AtnTournAfter(AtnTournRead(*lhs), AtnTournRead(*rhs));
}

// One row: a title, a highlight and, for a registered tournament, a tag at the right edge. The row
// looks nothing up itself: CAtnTournList sends the record with ATN_ENTRY_MSG_SET and the
// registration with ATN_ENTRY_MSG_REGISTERED.
class CAtnTournEntry : public UiCtlInstance {
public:
    uint32_t m_tournId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void *) override {
        const FrameId title = FrameCreate(m_frameId, 0x20300, ATN_ENTRY_CHILD_TITLE, CtlTextProc, nullptr, nullptr);
        FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)64), nullptr);
        CtlTextSetColor(title, COLOR_PLAIN);
        FrameSetLayer(FrameCreate(m_frameId, 0, ATN_ENTRY_CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr, nullptr), -1);
    }
    // Only button 0, pressed with the mouse over the row, counts. The row does not select itself:
    // it tells its parent, and its selected look follows from CTL_FRAMELIST_ITEM_MSG_SELECTED.
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button == 0 && m.underMouse)
            FrameNotifyParent(m_frameId, (m.doubleClick & 1) ? ATN_ENTRY_NOTIFY_DOUBLE_CLICK : ATN_ENTRY_NOTIFY_CLICK, 0, nullptr);
    }
    void OnMouseOver (bool over) override { Send(Child(ATN_ENTRY_CHILD_HIGHLIGHT), 70, over); }
    // Changes the look alone; which tournament is selected is held in CAtnTournList::m_selected.
    void Select (bool selected) {
        CtlTextSetColor(Child(ATN_ENTRY_CHILD_TITLE), selected ? COLOR_SELECTED : COLOR_PLAIN);
        Send(Child(ATN_ENTRY_CHILD_HIGHLIGHT), 71, selected);
    }
    // Places the tag first, since the title gets what is left. In a row of 200 by 32 with a tag of
    // 60 by 16, right starts at 196, the tag goes to x 136 and y 8, right drops to 134 and the
    // title is 130 wide. Without a tag the title is 192 wide.
    void OnLayout (const FrameMsgLayout & m) override {
        FrameSetRect(Child(ATN_ENTRY_CHILD_HIGHLIGHT), { 0, 2 }, { m.width, std::max(0.0f, m.height - 4) });
        float right = m.width - 4;
        if (const FrameId tag = Child(ATN_ENTRY_CHILD_TAG)) {
            MathVec2 s;
            FrameMeasure(&s, tag, { m.width, m.height });
            FrameSetRect(tag, { right - s.x, (m.height - s.y) / 2 }, s);
            right -= s.x + 2;
        }
        FrameSetRect(Child(ATN_ENTRY_CHILD_TITLE), { 4, 4 }, { std::max(0.0f, right - 4), std::max(0.0f, m.height - 8) });
    }
    // Takes the width on offer and a fixed height, so a long title does not make its row taller.
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, 32 }; }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * e = static_cast<CAtnTournEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
                e->Select(false);
                return true;
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
                e->Select(true);
                return true;
            case ATN_ENTRY_MSG_SET:
                // A null record leaves the row as it was; the message still counts as handled.
                if (const auto * t = static_cast<const Tournament *>(msg)) {
                    e->m_tournId = t->tournamentId;
                    TArray<wchar_t> title;
                    AtnTournFormatTitle(AtnTournRead(*t), &title);
                    CtlTextSetCodedText(e->Child(ATN_ENTRY_CHILD_TITLE), title.Ptr());
                }
                return true;
            case ATN_ENTRY_MSG_REGISTERED: {
                const FrameId tag = e->Child(ATN_ENTRY_CHILD_TAG);
                // Acts only when the flag and the tag disagree. Mark sends this message to rows
                // whose registration has not changed, and without the tests they would get a
                // second tag or destroy one that is not there.
                if (msg && !tag) {
                    const FrameId t = FrameCreate(hdr.frameId, 0x20300, ATN_ENTRY_CHILD_TAG, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_REGISTERED)), nullptr);
                    FrameSetTextStyle(t, 2);
                    // The title's width depends on whether the tag exists, so the row must be laid
                    // out again.
                    FrameInvalidateLayout(hdr.frameId);
                } else if (!msg && tag) {
                    FrameDestroy(tag);
                    FrameInvalidateLayout(hdr.frameId);
                }
                return true;
            }
            default:
                return false;
        }
    }
};

// Keeps the rows, the selection and the detail in step. Rebuild matches the rows to the mission
// client's tournaments and Mark sets their tags, while a selection travels from the list control
// through Select to the detail and on to the parent.
class CAtnTournList : public UiCtlInstance {
public:
    // Id of the selected tournament, 0 for none.
    uint32_t m_selected = 0;

    // The rows belong to the page inside the view control, not to the view. List messages go to
    // this frame, while OnLayout moves the view around it.
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_frameId, ATN_LIST_CHILD_VIEW)); }
    FrameId Detail () const { return FrameGetChild(m_frameId, ATN_LIST_CHILD_DETAIL); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x300, ATN_LIST_CHILD_DETAIL, AtnTournDetailProc, nullptr, nullptr);
        CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0, ATN_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        // List() reaches the page through the view, so this has to come after the view is created.
        // It also comes before the first row is added.
        CtlFrameListSetSortHandler(List(), SortAfter);
    }

    // Works in three steps: collect the tournaments sorted by id, remove the rows whose id is not
    // among them, then add the missing rows and set the text of all. Rows that stay keep their
    // frames, which clearing and refilling the list would not allow.
    void Rebuild () {
        const FrameId list = List();
        const unsigned n = MissionCliGetTournamentCount();
        if (!n) {
            Send(list, CTL_FRAMELIST_MSG_CLEAR);
            return;
        }
        // The pointers are borrowed from the mission client and used only within this call.
        TArray<const Tournament *> tourns{ 64 };
        unsigned cursor = 0;
        for (unsigned i = 0; i < n; ++i) {
            const Tournament * t = MissionCliEnumTournaments(&cursor);
            if (!t)
                break;
            // A tournament of id 0 from the server names nothing to select.
            if (!t->tournamentId) {
                LogMsg(2, "AutoTourn: tournament without an id not listed");
                continue;
            }
            tourns.ArrayAdd(t);
        }
        // This order serves the binary search below and nothing else; the order on screen comes
        // from SortAfter.
        std::sort(tourns.Ptr(), tourns.Ptr() + tourns.Count(), [] (const Tournament * a, const Tournament * b) { return a->tournamentId < b->tournamentId; });
        // Read before rows are removed or added, because the automatic selection further down is
        // meant only for a list that started out empty.
        const bool wasEmpty = CtlFrameListIsEmpty(list);
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            // The following row is fetched before this one may be removed, since the lookup starts
            // from this row's code.
            FrameId next = 0;
            int32_t nextCode = 0;
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &next, &nextCode);
            const bool kept = std::binary_search(tourns.Ptr(), tourns.Ptr() + tourns.Count(), (uint32_t)code, [] (const auto & a, const auto & b) {
                // binary_search calls the comparison both ways round, with the id on the left and
                // on the right, so both forms are needed. With ids 3, 5 and 9 and a row of code 7,
                // the search stops at 9, finds 7 less than 9 and reports the row as not kept.
                if constexpr (std::is_same_v<std::decay_t<decltype(a)>, uint32_t>)
                    return a < b->tournamentId;
                else
                    return a->tournamentId < b;
            });
            if (!kept) {
                // Cleared before the row goes, so that m_selected does not name a removed row.
                if ((uint32_t)code == m_selected)
                    m_selected = 0;
                Send(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, (uintptr_t)code);
            }
            item = next;
            code = nextCode;
        }
        for (const Tournament * t : tourns) {
            // The tournament id doubles as the row's code, which is how a row is found again on
            // the next rebuild.
            FrameId row = CtlFrameListGetItemFrameId(list, (int32_t)t->tournamentId);
            if (!row)
                row = CtlFrameListAddItem(list, 0, (int32_t)t->tournamentId, AtnTournEntryProc, nullptr);
            // Sent to rows that were already there as well, because the name or start time in the
            // title may have changed.
            FrameSendMessage(row, ATN_ENTRY_MSG_SET, const_cast<Tournament *>(t), nullptr);
        }
        // A list that had rows before gets no selection from here, so a rebuild does not move the
        // user to another tournament.
        if (wasEmpty) {
            FrameId first = 0;
            int32_t firstCode = 0;
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &first, &firstCode);
            // Only tournaments of id 0 from the server leave no row to select.
            if (first)
                CtlFrameListSetSelection(list, firstCode);
        }
        // A tournament can change while it stays selected, which calls for no new selection, so
        // the detail is told to read its record again.
        Send(Detail(), ATN_DETAIL_MSG_REFRESH);
    }
    // Tags the rows whose entry value is not 0. A row that Rebuild has just added has no tag until
    // this runs.
    void Mark () {
        const FrameId list = List();
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            Send(item, ATN_ENTRY_MSG_REGISTERED, MissionCliGetEntryValue((uint32_t)code) ? 1 : 0);
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &item, &code);
        }
    }
    // An id the mission client no longer knows is treated as 0, no selection. The parent is told
    // in both cases, but with 0 the detail gets no message and keeps its last tournament.
    void Select (uint32_t code) {
        if (!MissionCliGetTournament(code))
            code = 0;
        m_selected = code;
        if (code) {
            // The first message only stores the id; the second reads the record and fills the
            // lines, so the order matters.
            Send(Detail(), ATN_DETAIL_MSG_SET, code);
            Send(Detail(), ATN_DETAIL_MSG_REFRESH);
        }
        FrameNotifyParent(m_frameId, ATN_LIST_NOTIFY_SELECTED, code, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != ATN_LIST_CHILD_VIEW)
            return;
        // A row's own notification arrives wrapped, with its address in n.value. Only the double
        // click is used from it, since the selection comes as a notification of its own.
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
            const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
            if (inner->notifyId == ATN_ENTRY_NOTIFY_DOUBLE_CLICK)
                FrameNotifyParent(m_frameId, ATN_LIST_NOTIFY_ACTIVATE, 0, nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
            m_selected = 0;
            FrameNotifyParent(m_frameId, ATN_LIST_NOTIFY_SELECTED, 0, nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            Select(n.value);
        }
    }
    // y grows upward, so the detail sits at 0 and the list above it, one text line apart. With a
    // height of 400, a detail of 120 and a text line of 16, the list starts at 136 and is 264
    // high. A detail of 210 exceeds half the height, so it is hidden and the list gets all 400.
    void OnLayout (const FrameMsgLayout & m) override {
        MathVec2 detail;
        FrameMeasure(&detail, Detail(), { m.width, m.height });
        float bottom = 0;
        if (detail.y > m.height / 2) {
            FrameShow(Detail(), 0);
        } else {
            FrameShow(Detail(), 1);
            FrameSetRect(Detail(), { 0, 0 }, { m.width, detail.y });
            bottom = detail.y + FrameGetTextHeight(m_frameId);
        }
        FrameSetRect(FrameGetChild(m_frameId, ATN_LIST_CHILD_VIEW), { 0, bottom }, { m.width, std::max(0.0f, m.height - bottom) });
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * l = static_cast<CAtnTournList *>(Ptr(hdr));
        if (hdr.msgId == ATN_LIST_MSG_REBUILD) {
            l->Rebuild();
            return true;
        }
        if (hdr.msgId == ATN_LIST_MSG_MARK) {
            l->Mark();
            return true;
        }
        return false;
    }
};

// The detail's lines in the order they stack, top first.
const int32_t s_detailOrder[] = { ATN_DETAIL_CHILD_TITLE, ATN_DETAIL_CHILD_DESCRIPTION, ATN_DETAIL_CHILD_SCHEDULE, ATN_DETAIL_CHILD_KIND, ATN_DETAIL_CHILD_REQUIREMENT, ATN_DETAIL_CHILD_TICKET };

// A detail line: the base text control with 2 units above and below.
template <FrameProc TBase>
int32_t LineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = TBase;
        return FrameDefProc(hdr, msg, result);
    }
    // Answered here without asking the base control, so these margins replace its own. The result
    // pointer may be null.
    if (hdr.msgId == FRAME_MSG_GET_MARGINS) {
        if (result)
            *static_cast<MathRect *>(result) = MathRect{ 0, 2, 0, 2 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The text lines of one tournament. ATN_DETAIL_MSG_SET chooses the tournament and
// ATN_DETAIL_MSG_REFRESH fills the lines, so the same tournament can be read again without being
// set again.
class CAtnTournDetail : public UiCtlInstance {
public:
    // 0 until the first ATN_DETAIL_MSG_SET; Refresh does nothing while it is 0.
    uint32_t m_tournId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void *) override {
        // The ids 0 to 5 have to cover the ATN_DETAIL_CHILD values. A new line needs a higher
        // bound here and an entry in s_detailOrder, or it is not created or not placed.
        for (int32_t id = 0; id < 6; ++id) {
            const FrameId line = FrameCreate(m_frameId, 0x300, id, id == ATN_DETAIL_CHILD_TITLE ? LineProc<CtlTextProc> : LineProc<CtlTextMlProc>, nullptr, nullptr);
            if (id == ATN_DETAIL_CHILD_TITLE)
                FrameSetTextStyle(line, 8);
        }
    }
    // The title is a CtlTextProc control and the other lines are CtlTextMlProc controls, each with
    // its own call for setting text; this choice must match the one in OnCreate.
    void SetLine (int32_t id, const TArray<wchar_t> & text) {
        const FrameId line = Child(id);
        // A formatter can leave the array without elements, as AtnTournFormatKind does for an
        // unknown type, and then there is no text to point at.
        const wchar_t * coded = text.Count() ? text.Ptr() : L"";
        if (id == ATN_DETAIL_CHILD_TITLE)
            CtlTextSetCodedText(line, coded);
        else
            CtlTextMlSetCodedText(line, coded);
    }
    // Compares first, so that a refresh that changes no line's visibility asks for no new layout.
    void Show (int32_t id, bool shown) {
        if ((FrameIsShown(Child(id)) != 0) != shown) {
            FrameShow(Child(id), shown);
            FrameInvalidateLayout(m_frameId);
        }
    }
    void Refresh () {
        if (!m_tournId)
            return;
        const Tournament * record = MissionCliGetTournament(m_tournId);
        // The lines keep their last texts when the record is gone; choosing another tournament is
        // left to the owner.
        if (!record) {
            LogMsg(1, "AutoTourn: the detail's tournament %u is gone", m_tournId);
            return;
        }
        const AtnTourn t = AtnTournRead(*record);
        // One buffer serves all the lines in turn, so each text must reach its control through
        // SetLine before the next is formatted.
        TArray<wchar_t> text;
        AtnTournFormatRequirement(t, &text);
        SetLine(ATN_DETAIL_CHILD_REQUIREMENT, text);
        Show(ATN_DETAIL_CHILD_REQUIREMENT, t.requirement != 0);
        AtnTournFormatTicket(t, &text);
        SetLine(ATN_DETAIL_CHILD_TICKET, text);
        const bool described = t.description != TEXT_NONE;
        Show(ATN_DETAIL_CHILD_DESCRIPTION, described);
        if (described) {
            AtnTournFormatDescription(t, &text);
            SetLine(ATN_DETAIL_CHILD_DESCRIPTION, text);
        }
        AtnTournFormatTitle(t, &text);
        SetLine(ATN_DETAIL_CHILD_TITLE, text);
        AtnTournFormatKind(t, &text);
        SetLine(ATN_DETAIL_CHILD_KIND, text);
        AtnTournFormatSchedule(t, &text);
        SetLine(ATN_DETAIL_CHILD_SCHEDULE, text);
        Show(ATN_DETAIL_CHILD_SCHEDULE, true);
    }
    // Walks the visible lines from the top down and returns the height they use. With a height of
    // 300, a title of 20, a description of 60, a text line of 16 and a schedule of 20, the bottoms
    // lie at 280, 220 and 184, and the result is 116.
    float Stack (float width, float height, bool place) {
        float top = height;
        for (int32_t id : s_detailOrder) {
            const FrameId line = Child(id);
            // A hidden line takes no room, nor does the gap under a hidden description.
            if (!FrameIsShown(line))
                continue;
            MathVec2 s;
            FrameMeasure(&s, line, { width, height });
            // OnMeasure runs the same walk without placing anything, which keeps the measured
            // height in agreement with the layout.
            if (place)
                FrameSetRect(line, { 0, top - s.y }, { width, s.y });
            top -= s.y;
            if (id == ATN_DETAIL_CHILD_DESCRIPTION)
                top -= FrameGetTextHeight(m_frameId);
        }
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & m) override { Stack(m.width, m.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, Stack(m.width, m.height, false) }; }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * d = static_cast<CAtnTournDetail *>(Ptr(hdr));
        if (hdr.msgId == ATN_DETAIL_MSG_REFRESH) {
            d->Refresh();
            return true;
        }
        if (hdr.msgId == ATN_DETAIL_MSG_SET) {
            d->m_tournId = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            return true;
        }
        return false;
    }
};

} // namespace

int32_t AtnTournListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnTournList>(hdr, msg, result);
}
int32_t AtnTournEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnTournEntry>(hdr, msg, result);
}
// The parties page creates this control too, so a change to the detail shows in both places.
int32_t AtnTournDetailProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnTournDetail>(hdr, msg, result);
}
