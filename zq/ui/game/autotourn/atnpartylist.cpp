// The party list of one tournament instance: a column header and the
// collapsible categories of the tournament's state, each with one row per
// party, opponents in pairs under a shared band in the paired view.
#include "zq/ui/game/autotourn/atn.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>

namespace {

constexpr uint32_t STATE_UNKNOWN = 4;
constexpr uint32_t VIEW_DEFAULT = 2;
constexpr uint32_t CATEGORY_NONE = 3;
constexpr uint32_t KIND_NONE = 5;

void Send (FrameId frame, uint32_t msgId, uintptr_t word = 0) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void *>(word), nullptr);
}

// The record a category and a row get.
struct EntryRecord {
    uint32_t category;
    uint32_t state;
    uint32_t kind;
    // Borrowed from the list's m_parties. Receivers read it while handling the message and keep no
    // pointer, so the record itself may live on the sender's stack.
    const AtnParty * party;
};
constexpr uint32_t CATEGORY_MSG_ADD = 71; // msg: const EntryRecord *
constexpr uint32_t CATEGORY_MSG_CLEAR = 72;
constexpr uint32_t CATEGORY_MSG_SET = 73; // msg: const uint32_t[2] {category, state}
constexpr uint32_t ENTRY_MSG_FILL = 70; // msg: const EntryRecord *
constexpr uint32_t HEADER_MSG_TYPE = 70; // msg: type as a word
constexpr uint32_t BAND_MATERIAL_FLAGS = 0x3e0;
// The pair marker: a 64 x 64 art file, its 48 x 64 piece at (16, 0).
constexpr uint32_t ART_PAIR_MARKER = 0x20f3e;
constexpr uint32_t ART_MODE = 7;

// Takes only categories 1 and 2. Open and OnChildNotify test for category 0 before calling, and a
// frame still at CATEGORY_NONE would fail the assertion, so Set has to come before anything that
// asks whether the category is open.
unsigned CollapsedFlag (uint32_t category) {
    if (category == 1)
        return PREF_FLAG_TOURN_CATEGORY1_COLLAPSED;
    ASSERT(category == 2); // "prefFlag != PREF_FLAGS"
    return PREF_FLAG_TOURN_CATEGORY2_COLLAPSED;
}

// Category 1 has one title in all states; the other is titled by whether the state is 2. So (1, 2)
// gives 73507, (2, 2) gives 73509 and (2, 3) gives 73508.
uint32_t HeaderText (uint32_t category, uint32_t state) {
    return category == 1 ? 73507 : state == 2 ? 73509
                                              : 73508;
}

class CAtnPartyEntry : public UiCtlInstance {
public:
    uint32_t m_kind = KIND_NONE;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void *) override {
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        FrameCreate(m_frameId, 0xa0000, ATN_PARTY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        for (int32_t id = ATN_PARTY_CHILD_POSITION; id <= ATN_PARTY_CHILD_STATUS; ++id)
            FrameCreate(m_frameId, 0xa4000, id, CtlTextProc, nullptr, nullptr);
    }
    // Can run again on a row already filled, since whatever is shown is set anew. When numbers is
    // false, the four number texts are hidden rather than emptied, and OnLayout gives their space
    // to the name.
    void Fill (const EntryRecord & r) {
        m_kind = r.kind;
        AtnPartyTexts t;
        AtnPartyFormat(*r.party, r.category, r.state, &t);
        CtlTextSetCodedText(Child(ATN_PARTY_CHILD_NAME), t.name.Ptr());
        // Starts at the name and ends at the status, so the name's id has to be below the others
        // and the ids may have no gaps. The colour goes to all of them, the visibility to all but
        // the name.
        for (int32_t id = ATN_PARTY_CHILD_NAME; id <= ATN_PARTY_CHILD_STATUS; ++id) {
            CtlTextSetColor(Child(id), t.color);
            if (id != ATN_PARTY_CHILD_NAME)
                FrameShow(Child(id), t.numbers);
        }
        if (t.numbers) {
            CtlTextSetCodedText(Child(ATN_PARTY_CHILD_POSITION), t.position.Ptr());
            CtlTextSetCodedText(Child(ATN_PARTY_CHILD_RECORD), t.record.Ptr());
            CtlTextSetCodedText(Child(ATN_PARTY_CHILD_SCORE), t.score.Ptr());
            CtlTextSetCodedText(Child(ATN_PARTY_CHILD_STATUS), TextEncode(t.status));
        }
        FrameInvalidateLayout(m_frameId);
        // Bits 0 and 2 are the layers of the band and the marker, the same two that OnPaintLayers
        // tests; both depend on the kind, which may just have changed.
        FrameInvalidateLayers(m_frameId, 1 << 0 | 1 << 2);
    }
    // y grows upward, so y1 is the top side and y0 the bottom. The first row of a pair gets its 4
    // units above and the second gets them below, which sets the pair off from its neighbours but
    // puts no margin between its two rows. Both are indented by 11 on the marker's side.
    void OnGetMargins (MathRect * m) override {
        if (m_kind == ATN_KIND_PAIR_FIRST || m_kind == ATN_KIND_PAIR_FIRST_ALT) {
            m->y1 += 4;
            m->x0 += 11;
        } else if (m_kind == ATN_KIND_PAIR_SECOND || m_kind == ATN_KIND_PAIR_SECOND_ALT) {
            m->y0 += 4;
            m->x0 += 11;
        }
    }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        if (m_kind != ATN_KIND_PAIR_FIRST && m_kind != ATN_KIND_PAIR_FIRST_ALT && m_kind != ATN_KIND_PAIR_SECOND && m_kind != ATN_KIND_PAIR_SECOND_ALT)
            return;
        MathVec2 size;
        FrameGetRects(m_frameId, nullptr, &size, nullptr, nullptr);
        const bool first = m_kind == ATN_KIND_PAIR_FIRST || m_kind == ATN_KIND_PAIR_FIRST_ALT;
        if (u.invalidLayers & 1) {
            // A pair shares one band, alternately brighter and dimmer. A row's
            // content is clipped to its own rectangle, so each row of the pair
            // draws its part of the band.
            const bool bright = m_kind == ATN_KIND_PAIR_FIRST || m_kind == ATN_KIND_PAIR_SECOND;
            const uint32_t color = bright ? 0x40ffffff : 0x20ffffff;
            HGrMaterial band = GrMaterialCreateSolidEx(&color, BAND_MATERIAL_FLAGS, 0);
            FrameAddMaterialContent(m_frameId, { 4, 0, size.x - 4, size.y }, band, { 1, 1 }, { 0, 0 }, 0, nullptr);
            HandleClose(band);
        }
        // The pair's marker at the left edge, from 3 units below the first
        // row's top down by one row (the part past the row is clipped).
        if ((u.invalidLayers & (1 << 2)) && first) {
            const uint32_t piece[4] = { 16, 0, 48, 64 };
            FrameAddArtContent(m_frameId, { 0, -3, 48, size.y - 3 }, UiArtPath(ART_PAIR_MARKER).chars, { 64, 64 }, piece, ART_MODE, 0, 2, nullptr);
        }
    }
    // Takes the position off the left and the other number columns off the right, then gives the
    // name what is left. At width 400 with all shown, the position is at 4 to 44, the status at
    // 296 to 396, the record at 214 to 294, the score at 132 to 212 and the name at 46 to 130.
    // With the numbers hidden the name runs from 4 to 396.
    void OnLayout (const FrameMsgLayout & m) override {
        float left = 4, right = m.width - 4;
        const float y = 4, h = std::max(0.0f, m.height - 8);
        if (FrameIsShown(Child(ATN_PARTY_CHILD_POSITION))) {
            FrameSetRect(Child(ATN_PARTY_CHILD_POSITION), { left, y }, { 40, h });
            left += 42;
        }
        // Listed from the right edge inward, since each shown column moves right for the next one.
        // The widths, the 40 of the position and the gaps of 2 are repeated in
        // CAtnPartyListHeader::OnLayout and have to change there too, or headings and rows drift
        // apart.
        const struct {
            int32_t id;
            float width;
        } columns[] = { { ATN_PARTY_CHILD_STATUS, 100 }, { ATN_PARTY_CHILD_RECORD, 80 }, { ATN_PARTY_CHILD_SCORE, 80 } };
        for (const auto & c : columns) {
            if (!FrameIsShown(Child(c.id)))
                continue;
            FrameSetRect(Child(c.id), { right - c.width, y }, { c.width, h });
            right -= c.width + 2;
        }
        // The max keeps the width from going negative: at width 300 with all columns shown, left
        // is 46 and right is 30, so the name gets 0.
        FrameSetRect(Child(ATN_PARTY_CHILD_NAME), { left, y }, { std::max(0.0f, right - left), h });
    }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, 32 }; }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != ENTRY_MSG_FILL)
            return false;
        if (msg)
            static_cast<CAtnPartyEntry *>(Ptr(hdr))->Fill(*static_cast<const EntryRecord *>(msg));
        return true;
    }
};

// One collapsible group, a header above a list of rows. The collapsed state lives in the
// preferences and not here, so a category that is cleared away and built again comes back the way
// it was left.
class CAtnPartyCategory : public UiCtlInstance {
public:
    uint32_t m_category = CATEGORY_NONE;
    unsigned m_rows = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool Open () const { return m_category == 0 || !PrefGetFlag(CollapsedFlag(m_category)); }
    void OnCreate (void *) override {
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        FrameCreate(m_frameId, 0x300, ATN_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc, nullptr, nullptr);
        const FrameId rows = FrameCreate(m_frameId, 0x4200, ATN_CATEGORY_CHILD_ROWS, CtlFrameListProc, nullptr, nullptr);
        FrameSetMouseFlags(rows, 0, 0xffffffffu);
    }
    // m_category is stored first because Open reads it. The title follows the state passed now and
    // is not updated later; that suffices because Refresh clears the list and so has its
    // categories made anew.
    void Set (uint32_t category, uint32_t state) {
        m_category = category;
        const FrameId header = Child(ATN_CATEGORY_CHILD_HEADER);
        FrameShow(header, category != 0);
        if (category) {
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(HeaderText(category, state))), nullptr);
            Send(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, Open());
        }
        FrameShow(Child(ATN_CATEGORY_CHILD_ROWS), Open());
        FrameUpdateLayout(m_frameId);
    }
    // The row ignores its creation parameter, so the fill message is what gives it content. The
    // casts drop const for the message interface alone: Fill just reads the record.
    void Add (const EntryRecord & r) {
        const FrameId row = CtlFrameListAddItem(Child(ATN_CATEGORY_CHILD_ROWS), 0, 0, AtnPartyEntryProc, const_cast<EntryRecord *>(&r));
        FrameSendMessage(row, ENTRY_MSG_FILL, const_cast<EntryRecord *>(&r), nullptr);
        ++m_rows;
    }
    // The header reports nonzero for open while the preference records collapsed, so the value is
    // stored inverted: opening clears the flag, closing sets it. The test of m_category keeps
    // category 0 out of CollapsedFlag, which has no flag for it.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != ATN_CATEGORY_CHILD_HEADER || n.notifyId != UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED || !m_category)
            return;
        PrefSetFlag(CollapsedFlag(m_category), n.value ? 0 : 1);
        FrameShow(Child(ATN_CATEGORY_CHILD_ROWS), n.value != 0);
        FrameUpdateLayout(m_frameId);
    }
    // Stacks the shown parts from the top down and returns the height they took. OnMeasure and
    // OnLayout share it, so both follow the same stacking. Measuring passes 1e6 as ample height:
    // with a header of 20 and rows of 64, top goes from 1000000 to 999980 to 999916, and 84 is
    // returned.
    float Arrange (float width, float height, bool place) {
        float top = height;
        const FrameId header = Child(ATN_CATEGORY_CHILD_HEADER), rows = Child(ATN_CATEGORY_CHILD_ROWS);
        if (FrameIsShown(header)) {
            MathVec2 s;
            FrameMeasure(&s, header, { width, height });
            if (place)
                FrameSetRect(header, { 0, top - s.y }, { width, s.y });
            top -= s.y;
        }
        if (FrameIsShown(rows)) {
            MathVec2 s;
            FrameMeasure(&s, rows, { width, top });
            if (place)
                FrameSetRect(rows, { 0, top - s.y }, { width, s.y });
            top -= s.y;
        }
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & m) override { Arrange(m.width, m.height, true); }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, Arrange(m.width, 1e6f, false) }; }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * c = static_cast<CAtnPartyCategory *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CATEGORY_MSG_SET:
                if (msg)
                    c->Set(static_cast<const uint32_t *>(msg)[0], static_cast<const uint32_t *>(msg)[1]);
                return true;
            case 70:
            case CATEGORY_MSG_ADD:
                if (msg)
                    c->Add(*static_cast<const EntryRecord *>(msg));
                return true;
            case CATEGORY_MSG_CLEAR:
                Send(c->Child(ATN_CATEGORY_CHILD_ROWS), CTL_FRAMELIST_MSG_CLEAR);
                c->m_rows = 0;
                return true;
            default:
                return false;
        }
    }
};

// One heading; label and tip are text ids. The id is also the child id, and SetType and OnLayout
// use these plain numbers, so renumbering means changing both.
struct HeaderColumn {
    int32_t id;
    uint32_t style;
    uint32_t label;
    uint32_t tip;
};
const HeaderColumn s_columns[] = {
    { 1, 0x84000, 59851, 61752 },
    { 2, 0x82000, 59850, 61750 },
    { 3, 0x84000, 59853, 61751 },
    { 4, 0x84000, 59852, 61753 },
    { 5, 0x84000, 61754, 61755 },
};

void SetTip (FrameId frame, uint32_t tip) {
    TArray<wchar_t> coded;
    TextEncodeTo(&coded, tip);
    FrameSetTooltip(frame, 0x1000, UiTipProc, coded.Ptr(), coded.Count() * (unsigned)sizeof(wchar_t));
}

class CAtnPartyListHeader : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void *) override {
        FrameSetTextStyle(m_frameId, 3);
        FrameCreate(m_frameId, 0, 0, UiCtlFrameBorderProc, nullptr, nullptr);
        for (const HeaderColumn & c : s_columns) {
            const FrameId t = FrameCreate(m_frameId, c.style, c.id, CtlTextProc, const_cast<wchar_t *>(TextEncode(c.label)), nullptr);
            FrameSetMouseFlags(t, 16, 0);
            SetTip(t, c.tip);
        }
    }
    // Only the name heading depends on the type. Types other than 1 get the label and tip of the
    // second row of s_columns, so the two places have to stay equal. Setting both texts each time
    // lets the same header serve one tournament after another.
    void SetType (uint32_t type) {
        const FrameId name = Child(2);
        CtlTextSetCodedText(name, TextEncode(type == 1 ? 59849 : 59850));
        SetTip(name, type == 1 ? 61749 : 61750);
    }
    void OnLayout (const FrameMsgLayout & m) override {
        FrameSetRect(Child(0), { 0, 0 }, { m.width, m.height });
        float left = 4, right = m.width - 4;
        FrameSetRect(Child(1), { left, 0 }, { 40, m.height });
        left += 42;
        const struct {
            int32_t id;
            float width;
        } columns[] = { { 5, 100 }, { 4, 80 }, { 3, 80 } };
        for (const auto & c : columns) {
            FrameSetRect(Child(c.id), { right - c.width, 0 }, { c.width, m.height });
            right -= c.width + 2;
        }
        FrameSetRect(Child(2), { left, 0 }, { std::max(0.0f, right - left), m.height });
    }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, FrameGetTextHeight(m_frameId) + 6 }; }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != HEADER_MSG_TYPE)
            return false;
        // The type travels in the pointer itself, so a null msg is type 0 and not a missing value.
        static_cast<CAtnPartyListHeader *>(Ptr(hdr))->SetType((uint32_t) reinterpret_cast<uintptr_t>(msg));
        return true;
    }
};

// Holds which tournament instance to show and how. Setting the ids or the view mode stores them
// without adding rows; ATN_PARTY_LIST_MSG_REFRESH does the reading, so a sender has to follow up
// with it.
class CAtnPartyList : public UiCtlInstance {
public:
    uint32_t m_instance = 0;
    uint32_t m_state = STATE_UNKNOWN;
    uint32_t m_viewMode = VIEW_DEFAULT;
    uint32_t m_tournId = 0;
    TArray<AtnParty> m_parties{ 64 };
    TArray<AtnPartyRow> m_rows{ 64 };

    FrameId View () const { return FrameGetChild(m_frameId, ATN_PARTY_LIST_CHILD_VIEW); }
    FrameId List () const { return CtlViewGetPage(View()); }
    FrameId Message () const { return FrameGetChild(m_frameId, ATN_PARTY_LIST_CHILD_MESSAGE); }

    void OnCreate (void *) override {
        CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, ATN_PARTY_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        CtlViewSetHeader(view, 0, AtnPartyListHeaderProc, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        CtlViewFrameDef text = { 0, CtlTextProc, nullptr };
        const FrameId message = FrameCreate(m_frameId, 0x20000, ATN_PARTY_LIST_CHILD_MESSAGE, UiCtlViewProc, &text, nullptr);
        FrameAddClass(message, UiCtlBackgroundProc, 0);
        FrameShow(message, 0);
    }
    // Finds a category by its number, which is also its item id, and makes it at first use, so a
    // category without rows does not appear. CATEGORY_MSG_SET goes out on creation alone, so
    // m_state has to be up to date by then.
    FrameId Category (uint32_t c) {
        FrameId item = CtlFrameListGetItemFrameId(List(), (int32_t)c);
        if (!item) {
            item = CtlFrameListAddItem(List(), 0, (int32_t)c, AtnPartyCategoryProc, nullptr);
            const uint32_t set[2] = { c, m_state };
            FrameSendMessage(item, CATEGORY_MSG_SET, const_cast<uint32_t *>(set), nullptr);
        }
        return item;
    }
    // Rebuilds in order: state, parties, row plan, then one message per row. Clearing comes first,
    // so an unknown tournament ends with an empty list, while the header, the view and the message
    // keep the visibility they had.
    void Refresh () {
        Send(List(), CTL_FRAMELIST_MSG_CLEAR);
        const Tournament * record = MissionCliGetTournament(m_tournId);
        if (!m_tournId || !record) {
            LogMsg(1, "AutoTourn: the party list's tournament %u is not known", m_tournId);
            return;
        }
        m_state = AtnTournState(AtnTournRead(*record));
        m_parties.ArraySetCount(0);
        const unsigned n = MissionCliGetMatchCount(m_tournId, m_instance);
        // Takes at most ATN_PARTIES_MAX parties and ends at the first missing record, so fewer
        // than n may be shown.
        for (unsigned i = 0; i < n && i < ATN_PARTIES_MAX; ++i) {
            const MatchRecord * m = MissionCliGetMatchRecord(m_tournId, m_instance, i);
            if (!m)
                break;
            m_parties.ArrayAdd(AtnPartyRead(*m));
        }
        CtlViewShowHeader(View(), m_parties.Count() && m_state);
        AtnPartyListPlan(m_parties.Ptr(), m_parties.Count(), m_state, m_viewMode, &m_rows);
        for (const AtnPartyRow & r : m_rows) {
            // The record lives for one pass of the loop. That is enough, since the category passes
            // it straight to the new row and Fill turns it into texts before the call returns.
            const EntryRecord e = { r.category, m_state, r.kind, &m_parties[r.party] };
            FrameSendMessage(Category(r.category), CATEGORY_MSG_ADD, const_cast<EntryRecord *>(&e), nullptr);
        }
        const bool any = m_parties.Count() != 0;
        FrameShow(View(), any);
        FrameShow(Message(), !any);
        if (!any)
            CtlTextSetCodedText(CtlViewGetPage(Message()), TextEncode(m_state ? 61759 : 61758));
    }
    void OnLayout (const FrameMsgLayout & m) override {
        FrameSetRect(View(), { 0, 0 }, { m.width, m.height });
        FrameSetRect(Message(), { 0, 0 }, { m.width, m.height });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * l = static_cast<CAtnPartyList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case ATN_PARTY_LIST_MSG_REFRESH:
                l->Refresh();
                return true;
            case ATN_PARTY_LIST_MSG_SET: {
                if (!msg)
                    return true;
                // The ids are stored before the lookup, so after an unknown tournament a later
                // refresh reports it again instead of showing the previous one.
                l->m_tournId = static_cast<const uint32_t *>(msg)[0];
                l->m_instance = static_cast<const uint32_t *>(msg)[1];
                Send(l->List(), CTL_FRAMELIST_MSG_CLEAR);
                const Tournament * t = MissionCliGetTournament(l->m_tournId);
                if (!t) {
                    LogMsg(1, "AutoTourn: the party list was given unknown tournament %u", l->m_tournId);
                    return true;
                }
                Send(CtlViewGetHeader(l->View()), HEADER_MSG_TYPE, AtnTournRead(*t).type);
                return true;
            }
            case ATN_PARTY_LIST_MSG_VIEW_MODE:
                l->m_viewMode = (uint32_t) reinterpret_cast<uintptr_t>(msg);
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t AtnPartyListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnPartyList>(hdr, msg, result);
}
int32_t AtnPartyListHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnPartyListHeader>(hdr, msg, result);
}
int32_t AtnPartyCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnPartyCategory>(hdr, msg, result);
}
int32_t AtnPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnPartyEntry>(hdr, msg, result);
}
