// The rows of the party search lists: a posted party (also, in its card
// style, the tooltip of one) and a hireable henchman.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/chat/chat.h"
#include "zq/const/const.h"
#include "zq/lang/lang.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmchat.h"

#include <algorithm>

namespace {

constexpr uint32_t ART_REQUEST_ICONS = 265576;
// Own or in-party rows use the two greys, other rows the brighter pair; within a pair, the
// selected state picks the colour.
constexpr uint32_t COLOR_OWN_SELECTED = 0xFFB4B4B4;
constexpr uint32_t COLOR_OWN = 0xFFA0A0A0;
constexpr uint32_t COLOR_SELECTED = 0xFFFFEAB8;
constexpr uint32_t COLOR_PLAIN = 0xFFF0F0F0;
// Fixed height of a list row. The layouts take 4 off at the bottom and the top, which leaves the
// texts a band of 16.
constexpr float ROW_HEIGHT = 24;

// One list shared by the party rows. PtSearchPartyEntryProc creates it at class init and closes it
// at class term, so it exists before a row's OnCreate hands it to the icon.
HFrameImageList s_imageList;

// Text ids indexed by [row][column] as worked out in SizeText: rows for a joined party below, at
// or above the maximum size, columns for no extra value, card style and list style.
const uint32_t s_sizeText[3][3] = { { 52271, 57787, 57788 }, { 52272, 57789, 57790 }, { 52273, 57791, 57792 } };

// Places child at x with width w, vertically centred in a band of
// height h from the bottom y0.
void PlaceCentred (FrameId child, float x, float w, float y0, float h) {
    MathVec2 size{};
    FrameMeasure(&size, child, { w, h });
    const float ch = std::min(size.y, h);
    FrameSetRect(child, { x, y0 + (h - ch) / 2 }, { w, ch });
}

float Measured (FrameId child, float w, float h) {
    MathVec2 size{};
    FrameMeasure(&size, child, { w, h });
    return size.x;
}

// Maps the row's centre to root coordinates and picks one of two placements by the half of the
// screen it lies in. The choice goes stale when the row moves, hence the call from OnRectChanged.
void PlaceTooltip (FrameId frameId) {
    MathVec2 pos{}, size{}, parent{}, centre{}, root{};
    uint32_t align = 0;
    FrameGetRects(frameId, &pos, &size, &parent, &align);
    FrameMapPoint(&centre, frameId, { size.x / 2, size.y / 2 }, 0);
    FrameGetRootSize(&root);
    if (centre.x > root.x / 2)
        FrameSetTooltipPlacement(frameId, 3, 12, { 0, 0 });
    else
        FrameSetTooltipPlacement(frameId, 5, 10, { 0, 0 });
}

// One class serves two looks. The list row has an icon, a selection frame and a tooltip; that
// tooltip is the same class again in card style, with a request line in place of the icon. The row
// stores just the search id, the relation bits and the selected flag, and looks the party up in
// the client each time it builds a text, so a change needs a message to be seen.
class CPartyEntry : public UiCtlInstance {
public:
    uint32_t m_flags = 0; // bit 0 selected
    // PS_RELATION_FROM for a request received from this party, PS_RELATION_TO for one sent to it;
    // both may be set.
    uint32_t m_relation = 0;
    uint32_t m_searchId = 0;

    bool Card () const { return FrameTestStyles(m_frameId, PS_ENTRY_STYLE_CARD) != 0; }
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Null once the client has dropped the party, which can happen while the row still exists. The
    // text methods test for it.
    const PartySearchEntry * Entry () const { return PartyCliSearchGet(m_searchId); }
    bool Own () const { return m_searchId == PartyCliSearchGetOwnId(); }

    void OnCreate (void * param) override {
        ASSERT(param);
        m_searchId = *static_cast<const uint32_t *>(param);
        ASSERT(m_searchId);
        // Requests may be older than the row, so their state is read from the client here; later
        // changes come as PS_ENTRY_MSG_RELATION.
        if (PartyCliSearchTestIncoming(m_searchId))
            m_relation |= PS_RELATION_FROM;
        if (PartyCliSearchTestOutgoing(m_searchId))
            m_relation |= PS_RELATION_TO;
        const bool card = Card();
        if (!card) {
            const FrameId icon = FrameCreate(m_frameId, 0, PS_ENTRY_CHILD_ICON, CtlImageListProc, nullptr, nullptr);
            CtlImageListSetImage(icon, s_imageList, 0);
            FrameShow(icon, 0);
            const FrameId sel = FrameCreate(m_frameId, 0, PS_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
            FrameSetLayer(sel, -1);
        }
        const FrameId leader = FrameCreate(m_frameId, 0x80300, PS_ENTRY_CHILD_LEADER, CtlTextProc, nullptr, nullptr);
        if (card)
            FrameSetTextStyle(leader, 8);
        if (card)
            FrameCreate(m_frameId, 0x300, PS_ENTRY_CHILD_REQUEST, CtlTextProc, nullptr, nullptr);
        // These three are multi-line text controls and are coloured by message in Colours, unlike
        // the leader's plain text control.
        for (int32_t id : { PS_ENTRY_CHILD_SIZE, PS_ENTRY_CHILD_DISTRICT, PS_ENTRY_CHILD_DESCRIPTION }) {
            const uint32_t style = (id == PS_ENTRY_CHILD_DESCRIPTION && card) ? 0x300 : 0x2300;
            const FrameId t = FrameCreate(m_frameId, style, id, CtlTextMlProc, nullptr, nullptr);
            FrameSetMouseFlags(t, 0, 0xffffffffu);
            // Has the control report its decoded text, which is where OnChildNotify applies the
            // chat filter.
            if (id == PS_ENTRY_CHILD_DESCRIPTION)
                FrameSendMessage(t, CTL_TEXTML_MSG_SET_REDECODE, PsWord(1), nullptr);
        }
        // Relies on the text children's ids running without a gap from leader to description. A
        // list row has no request child, so an id without a frame is skipped.
        for (int32_t id = PS_ENTRY_CHILD_LEADER; id <= PS_ENTRY_CHILD_DESCRIPTION; ++id)
            if (const FrameId c = Child(id))
                FrameAddClass(c, PtSearchTextMarginsProc, 0);
        if (card)
            FrameAddClass(m_frameId, UiCtlTipProc, 0);
        // Comes after the children are created, since the text methods write straight into them.
        Refresh(true);
        FrameSubscribe(m_frameId, UI_MSG_CHAT_FILTER_CHANGED);
    }

    // Own parties take the grey pair whether selected or not. The selection frame is missing in
    // card style and is then skipped.
    void Colours () {
        const bool selected = m_flags & 1;
        const uint32_t colour = Own() ? (selected ? COLOR_OWN_SELECTED : COLOR_OWN) : (selected ? COLOR_SELECTED : COLOR_PLAIN);
        if (const FrameId sel = Child(PS_ENTRY_CHILD_SELECTION))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_SELECTED, PsWord(selected), nullptr);
        CtlTextSetColor(Child(PS_ENTRY_CHILD_LEADER), colour);
        for (int32_t id : { PS_ENTRY_CHILD_SIZE, PS_ENTRY_CHILD_DISTRICT, PS_ENTRY_CHILD_DESCRIPTION })
            FrameSendMessage(Child(id), CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<uint32_t *>(&colour), nullptr);
    }

    // Compares the size the two parties would have together with the maximum. With 3 on the
    // player's side and a maximum of 8, a party of 4 gives row 0, one of 5 gives row 1 and one of
    // 6 gives row 2. The own party stays in row 0, as it isn't joined to itself.
    void SizeText () {
        const PartySearchEntry * e = Entry();
        if (!e)
            return;
        const unsigned n = PsPartySizeNoHenchmen() + PsEntrySize(*e);
        const unsigned m = PsMaxPartySize();
        const unsigned row = (Own() || n < m) ? 0 : n == m ? 1
                                                           : 2;
        const unsigned column = PsEntryExtra(*e) == 0 ? 0 : Card() ? 1
                                                                   : 2;
        // The text shows the posted party's own size, not the sum used to pick the row.
        const wchar_t * text = TextEncodeFormat(s_sizeText[row][column], 1, PsEntrySize(*e), 2, m, 3, PsEntryExtra(*e), 0);
        if (Card())
            text = TextEncodeFormat(57778, 10, text, 0);
        CtlTextMlSetCodedText(Child(PS_ENTRY_CHILD_SIZE), text);
    }

    // Shown when there is a description or the entry's flag bit 0 is set. The flag chooses the
    // outer text, so a flagged party with an empty description still has something to show.
    void DescriptionText () {
        const PartySearchEntry * e = Entry();
        if (!e)
            return;
        const FrameId child = Child(PS_ENTRY_CHILD_DESCRIPTION);
        const bool flagged = PsEntryFlags(*e) & 1;
        const bool show = e->description[0] || flagged;
        // Layout is invalidated on a change of visibility alone, since the card skips hidden texts
        // and its height depends on them.
        if (FrameIsShown(child) != show) {
            FrameShow(child, show);
            FrameInvalidateLayout(m_frameId);
        }
        // The description goes in as a plain string under 7, and the finished piece is then nested
        // as coded text under 10.
        const wchar_t * inner = e->description[0] ? TextEncodeFormat(Card() ? 57775 : 57736, 7, e->description, 0) : nullptr;
        uint32_t outer = 8;
        if (flagged)
            outer = Own() ? 64898 : PartyCliIsFlag10() ? 64057
                                                       : 64056;
        const wchar_t * text = inner ? TextEncodeFormat(outer, 10, inner, 0) : TextEncode(outer);
        CtlTextMlSetCodedText(child, text);
    }

    // Uses a different text when the party is in the player's present district, which takes both
    // the number and the region: district 1 of another region doesn't match. The own party doesn't
    // get that text.
    void DistrictText () {
        const PartySearchEntry * e = Entry();
        if (!e)
            return;
        const bool same = !Own() && (int)PsEntryDistrict(*e) == MissionCliGetDistrictNumber() && PsEntryRegion(*e) == MissionCliGetDistrictRegion();
        const bool two = PsIsTerritoryTwo();
        const uint32_t id = same ? (two ? 57762 : 52270) : (two ? 57761 : 52269);
        const unsigned region = PsEntryRegion(*e);
        // The card has room for the region's name; the narrow list column uses the alternative
        // one.
        const uint32_t name = Card() ? LangGetNameTextId(region) : LangGetAltNameTextId(region);
        const wchar_t * text = TextEncodeFormat(id, 10, TextEncode(name), 1, PsEntryDistrict(*e), 0);
        if (Card())
            text = TextEncodeFormat(57776, 10, text, 0);
        CtlTextMlSetCodedText(Child(PS_ENTRY_CHILD_DISTRICT), text);
    }

    // Image 0 is for a request received, 1 for one sent and 2 for both. Without a relation the
    // icon is hidden, and a card has no icon child.
    void Icon () {
        const FrameId icon = Child(PS_ENTRY_CHILD_ICON);
        if (!icon)
            return;
        if (!m_relation) {
            FrameShow(icon, 0);
            return;
        }
        const int32_t index = m_relation == PS_RELATION_FROM ? 0 : m_relation == PS_RELATION_TO ? 1
                                                                                                : 2;
        FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET_INDEX, PsWord((uint32_t)index), nullptr);
        FrameShow(icon, 1);
    }

    // The leader line joins the profession text and the name. The request line is found in the
    // card alone, so a list row stops after the leader.
    void LeaderAndRequest () {
        const PartySearchEntry * e = Entry();
        if (!e)
            return;
        CtlTextSetCodedText(Child(PS_ENTRY_CHILD_LEADER), TextEncodeFormat(1222, 10, GmProfessionText(e->value10, e->value11, (int32_t)e->value12), 8, e->name, 0));
        const FrameId request = Child(PS_ENTRY_CHILD_REQUEST);
        if (!request)
            return;
        const bool from = m_relation & PS_RELATION_FROM, to = m_relation & PS_RELATION_TO;
        const bool show = from || to;
        if (show)
            CtlTextSetCodedText(request, TextEncodeFormat(from && to ? 57772 : from ? 57770
                                                                                    : 57771,
                                             7, e->name, 0));
        // Appearing or vanishing, the request line moves the card's other texts, so the layout is
        // redone then; a mere change of wording doesn't ask for it.
        if (FrameIsShown(request) != show) {
            FrameShow(request, show);
            FrameInvalidateLayout(m_frameId);
        }
    }

    // The tooltip is built from the same proc in card style and receives the id, which its
    // OnCreate reads through param. A card returns early, which keeps a tooltip from getting a
    // tooltip itself.
    void Tooltip () {
        if (Card())
            return;
        FrameSetTooltip(m_frameId, PS_ENTRY_STYLE_CARD, PtSearchPartyEntryProc, &m_searchId, sizeof(m_searchId));
    }

    // A posted party that is gone (its removal still on the way) keeps
    // what it shows.
    void Refresh (bool tooltip) {
        if (!Entry())
            return;
        if (!Card())
            Colours();
        SizeText();
        DescriptionText();
        DistrictText();
        Icon();
        LeaderAndRequest();
        if (tooltip)
            Tooltip();
    }

    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0 || Card())
            return;
        // A double click is reported as activation, a single one as a click. The row doesn't
        // select itself; it waits for PS_ENTRY_MSG_SELECT.
        FrameNotifyParent(m_frameId, (mouse.doubleClick & 1) ? PS_ENTRY_NOTIFY_ACTIVATE : PS_ENTRY_NOTIFY_CLICK, 0, nullptr);
    }
    void OnMouseOver (bool over) override {
        if (const FrameId sel = Child(PS_ENTRY_CHILD_SELECTION))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, PsWord(over), nullptr);
    }
    void OnRectChanged (const FrameMsgRectChanged &) override {
        if (!Card())
            PlaceTooltip(m_frameId);
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        if (Card())
            CardLayout(layout.width, layout.height, true);
        else
            RowLayout(layout.width, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        if (Card()) {
            // Limits a card to 400 wide. The height is worked out at the limited width, because
            // the texts are measured against it.
            const float width = std::min(measure.width, 400.0f);
            *measure.size = { width, CardLayout(width, measure.height, false) };
        } else {
            *measure.size = { measure.width, ROW_HEIGHT };
        }
    }

    // Columns run left to right with gaps of 2: the icon by its measured width, then 200, 50 and
    // 60, and the description gets the rest. In a row 600 wide with an icon of 32, the leader
    // starts at 38, the size at 240, the district at 292 and the description at 354 with 242 left.
    void RowLayout (float width, float height) {
        FrameSetRect(Child(PS_ENTRY_CHILD_SELECTION), { 0, 2 }, { width, std::max(0.0f, height - 4) });
        const float y0 = 4, h = std::max(0.0f, height - 8);
        float x = 4;
        const float right = std::max(x, width - 4);
        const FrameId icon = Child(PS_ENTRY_CHILD_ICON);
        // Measured without asking whether the icon is shown, so the column's place doesn't hang on
        // the relation.
        const float iconWidth = Measured(icon, right - x, h);
        PlaceCentred(icon, x, iconWidth, y0, h);
        x += iconWidth + 2;
        PlaceCentred(Child(PS_ENTRY_CHILD_LEADER), x, 200, y0, h);
        x += 200 + 2;
        PlaceCentred(Child(PS_ENTRY_CHILD_SIZE), x, 50, y0, h);
        x += 52;
        PlaceCentred(Child(PS_ENTRY_CHILD_DISTRICT), x, 60, y0, h);
        x += 62;
        PlaceCentred(Child(PS_ENTRY_CHILD_DESCRIPTION), x, std::max(0.0f, right - x), y0, h);
    }

    // Stacks the card's texts from the top; returns the height used.
    float CardLayout (float width, float height, bool place) {
        float top = 0;
        MathVec2 size{};
        auto stack = [&] (FrameId child) {
            // A missing or hidden text takes no room, so the next one moves up.
            if (!child || !FrameIsShown(child))
                return;
            FrameMeasure(&size, child, { width, height });
            if (place)
                FrameSetRect(child, { 0, height - top - size.y }, { width, size.y });
            top += size.y;
        };
        stack(Child(PS_ENTRY_CHILD_LEADER));
        stack(Child(PS_ENTRY_CHILD_REQUEST));
        // One blank line of text height parts the leader and request from the details.
        top += FrameGetTextHeight(m_frameId);
        stack(Child(PS_ENTRY_CHILD_SIZE));
        stack(Child(PS_ENTRY_CHILD_DISTRICT));
        stack(Child(PS_ENTRY_CHILD_DESCRIPTION));
        return top;
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * e = static_cast<CPartyEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_ENTRY_MSG_DESELECT:
            case PS_ENTRY_MSG_SELECT:
                e->m_flags = hdr.msgId == PS_ENTRY_MSG_SELECT ? 1 : 0;
                // The flag is stored even when the party is gone, but the colours then stay as
                // they are.
                if (e->Entry())
                    e->Colours();
                return true;
            case PS_ENTRY_MSG_SIZE:
                e->SizeText();
                return true;
            case PS_ENTRY_MSG_FULL:
                e->Refresh(true);
                return true;
            case PS_ENTRY_MSG_RELATION: {
                const auto * r = static_cast<const PsRelationRecord *>(msg);
                if (!r)
                    return true;
                // Bits are cleared before others are set, so a bit named in both ends up set. A
                // row with FROM that gets FROM cleared and TO set ends with TO alone.
                const uint32_t bits = (e->m_relation & ~r->cleared) | r->set;
                // An unchanged relation costs nothing; a changed one redraws the icon, the leader
                // and request texts and the tooltip, which shows the relation as well.
                if (bits != e->m_relation) {
                    e->m_relation = bits;
                    e->Icon();
                    e->LeaderAndRequest();
                    e->Tooltip();
                }
                return true;
            }
            // The mask says which parts of the entry changed: a partial one rewrites the size or
            // the description, and the full refresh needs the mask to equal
            // PARTY_SEARCH_CHANGED_ALL exactly. The tooltip is set again whatever the mask.
            case PS_ENTRY_MSG_REFRESH: {
                const uint32_t mask = (uint32_t)(uintptr_t)msg;
                if (mask & PARTY_SEARCH_CHANGED_VALUES)
                    e->SizeText();
                if (mask & PARTY_SEARCH_CHANGED_VALUE7)
                    e->DescriptionText();
                if (mask == PARTY_SEARCH_CHANGED_ALL)
                    e->Refresh(false);
                e->Tooltip();
                return true;
            }
            case UI_MSG_CHAT_FILTER_CHANGED:
                // The stored description hasn't changed, only the level it is masked at. Decoding
                // it again brings the control's notification, and OnChildNotify masks the fresh
                // text.
                FrameSendMessage(e->Child(PS_ENTRY_CHILD_DESCRIPTION), CTL_TEXTML_MSG_REDECODE, nullptr, nullptr);
                return true;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        // The description as decoded, masked at the player's filter level.
        if (n.childId != PS_ENTRY_CHILD_DESCRIPTION || n.notifyId != CTL_TEXTML_NOTIFY_REDECODED || !n.param)
            return;
        auto * text = static_cast<TArray<wchar_t> *>(n.param);
        if (text->Count())
            ChatFilterText(text->Ptr(), PrefGetChatFilterLevel());
    }
};

// A hero or henchman row: its name, the in-party mark and the highlight.
class CMemberEntry : public UiCtlInstance {
public:
    uint32_t m_flags = 0; // bit 0 in the party, bit 1 selected
    uint32_t m_id = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Coded text for the name child. It is called once, from OnCreate, after m_id is set; by then
    // the object is fully constructed, so the derived version runs.
    virtual const wchar_t * Text () const = 0;

    void OnCreate (void * param) override {
        ASSERT(param);
        // The id is carried in the pointer itself, unlike CPartyEntry, which reads its id through
        // the pointer. An id of 0 would look like a null param and trips the assertion.
        m_id = (uint32_t)(uintptr_t)param;
        const FrameId name = FrameCreate(m_frameId, 0x80000, 0, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(name, Text());
        const FrameId mark = FrameCreate(m_frameId, 0x80000, 1, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(mark, TextEncode(57760));
        // Hidden to match m_flags, which starts without the in-party bit.
        FrameShow(mark, 0);
        const FrameId sel = FrameCreate(m_frameId, 0, 2, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetLayer(sel, -1);
        Colours();
    }
    // Bit 0 picks the grey pair for the name and bit 1 the selected shade. The mark uses the greys
    // throughout, as it is seen just for members in the party.
    void Colours () {
        const bool in = m_flags & 1, selected = m_flags & 2;
        CtlTextSetColor(Child(0), selected ? (in ? COLOR_OWN_SELECTED : COLOR_SELECTED) : (in ? COLOR_OWN : COLOR_PLAIN));
        CtlTextSetColor(Child(1), selected ? COLOR_OWN_SELECTED : COLOR_OWN);
        FrameSendMessage(Child(2), GM_CTL_SELECTION_MSG_SET_SELECTED, PsWord(selected), nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * e = static_cast<CMemberEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
                e->m_flags &= ~2u;
                e->Colours();
                return true;
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
                e->m_flags |= 2u;
                e->Colours();
                return true;
            case PS_MEMBER_MSG_IN_PARTY: {
                const bool in = msg != nullptr;
                const bool was = e->m_flags & 1;
                e->m_flags = in ? (e->m_flags | 1u) : (e->m_flags & ~1u);
                e->Colours();
                // The mark takes its width from the name, so the row is laid out again when it
                // appears or goes, and not when the same state is sent twice.
                if (in != was) {
                    FrameShow(e->Child(1), in);
                    FrameInvalidateLayout(e->m_frameId);
                }
                return true;
            }
            default:
                return false;
        }
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            FrameNotifyParent(m_frameId, (mouse.doubleClick & 1) ? PS_ENTRY_NOTIFY_ACTIVATE : PS_ENTRY_NOTIFY_CLICK, 0, nullptr);
    }
    void OnMouseOver (bool over) override {
        FrameSendMessage(Child(2), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, PsWord(over), nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        FrameSetRect(Child(2), { 0, 2 }, { layout.width, std::max(0.0f, layout.height - 4) });
        const float y0 = 4, h = std::max(0.0f, layout.height - 8);
        float right = std::max(4.0f, layout.width - 4);
        // The mark is placed first, at the right edge, and the name gets what remains. In a row
        // 300 wide a mark of 50 lies at 246 and the name runs from 4 to 246; without the mark it
        // runs to 296.
        if (FrameIsShown(Child(1))) {
            // Caps the mark at the free width, so right doesn't fall below 4 in a very narrow row.
            const float w = std::min(Measured(Child(1), right - 4, h), right - 4);
            PlaceCentred(Child(1), right - w, w, y0, h);
            right -= w;
        }
        PlaceCentred(Child(0), 4, std::max(0.0f, right - 4), y0, h);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, ROW_HEIGHT };
    }
};

class CHenchmanEntry : public CMemberEntry {
public:
    const wchar_t * Text () const override {
        // The agent's name is coded text (its name as a literal, or the
        // henchman's coded words): a coded parameter.
        const wchar_t * name = CharCliAgentGetName(m_id);
        // A name that is null or doesn't validate as coded text is replaced by text 0, so the
        // format call isn't given a broken coded parameter.
        return TextEncodeFormat(1222, 10, GmAgentProfessionText(m_id, true), 11, name && TextValidateCoded(name) ? name : TextEncode(0), 0);
    }
};

class CHeroEntry : public CMemberEntry {
public:
    const wchar_t * Text () const override {
        // Looked up anew by id; the pointer isn't kept in the row, since the client may drop the
        // hero.
        const CharHeroData * hero = CharCliHeroDataFind(m_id);
        // A hero the character client dropped shows no text until the
        // list follows.
        if (!hero) {
            LogMsg(2, "PartySearch: hero %u is gone", m_id);
            return TextEncode(0);
        }
        const wchar_t * profession = GmProfessionText(hero->primary, hero->secondary, (int32_t)hero->level);
        // A hero the player renamed shows that name, any other its standard one.
        if (hero->customName)
            return TextEncodeFormat(1222, 10, profession, 8, hero->name, 0);
        return TextEncodeFormat(1222, 10, profession, 11, TextEncode(ConstHeroGetClientData(m_id).nameTextId), 0);
    }
    void OnRectChanged (const FrameMsgRectChanged &) override { PlaceTooltip(m_frameId); }
};

} // namespace

// Class init and term are caught here because they concern the class and not one row; other
// messages go to the CPartyEntry instance. The same proc serves list rows and their card tooltips.
int32_t PtSearchPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // A second init without a term between would lose the first handle.
            ASSERT(!s_imageList);
            s_imageList = FrameImageListCreate(2, 7, 0, { 32, 16 }, { 128, 16 }, UiArtPath(ART_REQUEST_ICONS).chars, 3);
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            // Cleared so that a later class init passes its assertion.
            s_imageList = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            return UiCtlInstanceProc<CPartyEntry>(hdr, msg, result);
    }
}

int32_t PtSearchHenchmanEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHenchmanEntry>(hdr, msg, result);
}

int32_t PtSearchHeroEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroEntry>(hdr, msg, result);
}

// Added as an extra class to the text children in CPartyEntry::OnCreate. It answers the margins
// query itself, even with no result to fill, and leaves other messages to the default handling.
int32_t PtSearchTextMarginsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_GET_MARGINS) {
        if (result)
            *static_cast<MathRect *>(result) = { 0, 2, 0, 2 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
