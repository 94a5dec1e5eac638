// One category of the parties list: a collapsible header over the posted
// parties of one search type, filtered by district region and ordered by
// request rank and sort key.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>

namespace {

// Sort callback handed to the list by PS_CAT_MSG_FILLED. A row's child id is read as its search
// id, which holds because Add gives the search id as the item code, so PsEntryAfter can compare
// the two parties by id alone.
bool EntryAfter (FrameId a, FrameId b) {
    return PsEntryAfter((uint32_t)FrameGetChildId(a), (uint32_t)FrameGetChildId(b));
}

// The window drives this class through the PS_CAT messages in Private, and the class reports back
// through OnChildNotify. A bulk load sends PS_CAT_MSG_ADD_QUIET per party and then
// PS_CAT_MSG_FILLED once. After that, single adds, removals and relation changes keep the two
// counts and the header text in step with the list. Code that shows, hides, adds or removes a row
// has to adjust the counts as well, since they are tallied here and not asked of the list.
class CCategory : public UiCtlInstance {
public:
    // Rows in the list, hidden ones included.
    uint32_t m_countTotal = 0;
    // Rows that pass the filter. It stays between 0 and m_countTotal, and equals the number of
    // rows shown in the list.
    uint32_t m_countUnfiltered = 0;
    // Holds PS_SEARCH_TYPES until OnCreate stores the real type.
    uint32_t m_type = PS_SEARCH_TYPES;

    FrameId Header () const { return FrameGetChild(m_frameId, PS_CAT_CHILD_HEADER); }
    FrameId List () const { return FrameGetChild(m_frameId, PS_CAT_CHILD_LIST); }
    // Id 0 stands for no party and gives frame 0, so callers can test the result to learn whether
    // this category holds the party.
    FrameId Entry (uint32_t id) const { return id ? CtlFrameListGetItemFrameId(List(), (int32_t)id) : 0; }

    // param points at the search type and is read during creation. The header and the list must
    // exist before UpdateHeader runs, because it sends its text to the header child.
    void OnCreate (void * param) override {
        ASSERT(param);
        m_type = *static_cast<const uint32_t *>(param);
        const FrameId header = FrameCreate(m_frameId, 0x300, PS_CAT_CHILD_HEADER, UiCtlGroupHeaderProc, nullptr, nullptr);
        const FrameId list = FrameCreate(m_frameId, 0x4200, PS_CAT_CHILD_LIST, CtlFrameListSelectProc, nullptr, nullptr);
        FrameSetMouseFlags(list, 0, 0xffffffffu);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        const unsigned pref = PsSearchTypeCollapsePref(m_type);
        // The preference stores "collapsed", hence the negation. A type whose lookup gives
        // PREF_FLAGS has no preference of its own and starts open.
        const bool open = pref == PREF_FLAGS || !PrefGetFlag(pref);
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, PsWord(open), nullptr);
        FrameShow(list, open);
        UpdateHeader();
        FrameInvalidateLayout(m_frameId);
    }

    // Needed after a change of either count, since the header keeps the text it was last given.
    // With 12 parties and 5 passing the filter the text gets both 5 and 12; with 12 of 12 it gets
    // the total alone.
    void UpdateHeader () {
        const wchar_t * name = TextEncode(PtSearchTypeGetText(m_type));
        const wchar_t * text = m_countUnfiltered < m_countTotal ? TextEncodeFormat(57885, 10, name, 1, m_countUnfiltered, 2, m_countTotal, 0) : TextEncodeFormat(57884, 10, name, 1, m_countTotal, 0);
        FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(text), nullptr);
    }

    // Leaves the header text alone so that a bulk load can add many rows and write it once at the
    // end. Id 0 and an id already listed are ignored, which keeps a repeated add from counting a
    // party twice.
    void Add (const PsAddRecord & r) {
        if (!r.searchId || Entry(r.searchId))
            return;
        uint32_t id = r.searchId;
        // The row's OnCreate copies the id out through this pointer, so the local need only last
        // for the row's creation.
        CtlFrameListAddItem(List(), 0, (int32_t)id, PtSearchPartyEntryProc, &id);
        ++m_countTotal;
        // A row that passes the filter is left as the list created it; one that fails is hidden
        // and counts in the total alone.
        if (PsEntryFiltered(id))
            CtlFrameListShowItem(List(), (int32_t)id, false);
        else
            ++m_countUnfiltered;
    }

    // Returns 1 when the party was in this category and 0 when it was not, so a caller that
    // doesn't know the category can tell which one held it.
    uint32_t Remove (uint32_t id) {
        if (!Entry(id))
            return 0;
        // Must be read before the removal, because afterwards there is no item left to ask, and
        // the unfiltered count drops only for a row that was shown.
        const bool shown = CtlFrameListIsItemShown(List(), (int32_t)id);
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_REMOVE_ITEM, PsWord(id), nullptr);
        ASSERT(m_countTotal);
        --m_countTotal;
        if (shown) {
            ASSERT(m_countUnfiltered);
            --m_countUnfiltered;
        }
        UpdateHeader();
        return 1;
    }

    // One entry filtered again; the count follows a change of its state.
    void Refilter (uint32_t id) {
        const bool hide = PsEntryFiltered(id);
        const bool shown = CtlFrameListIsItemShown(List(), (int32_t)id);
        // Nothing to do when the row's state already matches the filter: hide true with shown
        // false, or hide false with shown true. Without this test a repeated call would move the
        // count again.
        if (hide == !shown)
            return;
        CtlFrameListShowItem(List(), (int32_t)id, !hide);
        if (hide) {
            ASSERT(m_countUnfiltered);
            --m_countUnfiltered;
        } else {
            ++m_countUnfiltered;
        }
    }

    // Walks the list in its own order, hidden rows included, until the list gives no further item.
    // The step forward starts from the code of the row just visited, so f may hide or message that
    // row but must not remove it.
    template <class F>
    void EachEntry (F f) {
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            const int32_t current = code;
            f(item, (uint32_t)current);
            CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, current, &item, &code);
        }
    }

    // Counts afresh from zero instead of following changes as Refilter does, so the result doesn't
    // depend on the earlier count. Used when the filter itself changes and many rows may flip at
    // once.
    void RefilterAll () {
        m_countUnfiltered = 0;
        EachEntry([&] (FrameId, uint32_t id) {
            const bool hide = PsEntryFiltered(id);
            CtlFrameListShowItem(List(), (int32_t)id, !hide);
            if (!hide)
                ++m_countUnfiltered;
        });
        UpdateHeader();
    }

    // Handles the category's own messages and returns false for other ids. Small values such as
    // ids and masks travel inside the msg pointer itself, while records are passed by address.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CCategory *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_CAT_MSG_ADD:
            case PS_CAT_MSG_ADD_QUIET:
                if (msg)
                    c->Add(*static_cast<const PsAddRecord *>(msg));
                // The quiet variant skips this; PS_CAT_MSG_FILLED writes the header for the whole
                // batch.
                if (hdr.msgId == PS_CAT_MSG_ADD)
                    c->UpdateHeader();
                return true;
            case PS_CAT_MSG_OWN_CHANGED: {
                PsRelationRecord clear = { 0, 0, 0, ~0u };
                // The relation records go to the rows first and the full refresh follows in a
                // second pass, so the refresh draws from relation bits that are already updated.
                c->EachEntry([&] (FrameId item, uint32_t) { FrameSendMessage(item, PS_ENTRY_MSG_RELATION, &clear, nullptr); });
                c->EachEntry([&] (FrameId item, uint32_t) { FrameSendMessage(item, PS_ENTRY_MSG_FULL, nullptr, nullptr); });
                return true;
            }
            case PS_CAT_MSG_OWN_SIZE:
                c->EachEntry([&] (FrameId item, uint32_t) { FrameSendMessage(item, PS_ENTRY_MSG_SIZE, nullptr, nullptr); });
                return true;
            case PS_CAT_MSG_FILLED:
                // The sort handler is set once the rows are in, so the quiet adds of the first
                // load run without it.
                CtlFrameListSetSortHandler(c->List(), EntryAfter);
                c->UpdateHeader();
                return true;
            case PS_CAT_MSG_GET_SHOWN:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = c->m_countUnfiltered;
                return true;
            case PS_CAT_MSG_REMOVE:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = c->Remove((uint32_t)(uintptr_t)msg);
                return true;
            // Besides returning the first shown row's id, this selects that row. With no row shown
            // it returns 0 and leaves the selection as it is.
            case PS_CAT_MSG_GET_FIRST: {
                ASSERT(result);
                FrameId item = 0;
                int32_t code = 0;
                CtlFrameListGetShownItem(c->List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
                *static_cast<uint32_t *>(result) = item ? (uint32_t)code : 0;
                if (item)
                    CtlFrameListSetSelection(c->List(), code);
                return true;
            }
            case PS_CAT_MSG_RELATION: {
                const auto * r = static_cast<const PsRelationRecord *>(msg);
                const FrameId item = r ? c->Entry(r->searchId) : 0;
                if (!item)
                    return true;
                // The row takes the new relation first, then the list places it again, since
                // request rank is part of the order, and last the filter and the header follow.
                FrameSendMessage(item, PS_ENTRY_MSG_RELATION, const_cast<PsRelationRecord *>(r), nullptr);
                FrameSendMessage(c->List(), CTL_FRAMELIST_MSG_PLACE_ITEM, PsWord(r->searchId), nullptr);
                c->Refilter(r->searchId);
                c->UpdateHeader();
                return true;
            }
            // An id that is 0 or not in this category clears the selection, so sending the same id
            // to several categories leaves a selection just in the one that holds it.
            case PS_CAT_MSG_SELECT: {
                const uint32_t id = (uint32_t)(uintptr_t)msg;
                if (id && c->Entry(id))
                    CtlFrameListSetSelection(c->List(), (int32_t)id);
                else
                    CtlFrameListClearSelection(c->List());
                return true;
            }
            case PS_CAT_MSG_REFRESH:
                c->EachEntry([&] (FrameId item, uint32_t) { FrameSendMessage(item, PS_ENTRY_MSG_REFRESH, msg, nullptr); });
                return true;
            case PS_CAT_MSG_REFILTER:
                c->RefilterAll();
                return true;
            // The result tells the sender whether the party is listed here: 1 if its row was
            // refreshed, 0 if there is no such row or no record.
            case PS_CAT_MSG_CHANGED: {
                ASSERT(result);
                const auto * r = static_cast<const PsChangeRecord *>(msg);
                const FrameId item = r ? c->Entry(r->searchId) : 0;
                if (item)
                    FrameSendMessage(item, PS_ENTRY_MSG_REFRESH, PsWord(r->mask), nullptr);
                *static_cast<uint32_t *>(result) = item ? 1 : 0;
                return true;
            }
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == PS_CAT_CHILD_HEADER && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
            const bool open = n.value != 0;
            const unsigned pref = PsSearchTypeCollapsePref(m_type);
            // Writes the negated state, matching how OnCreate reads it: open stores 0, collapsed
            // stores 1.
            if (pref != PREF_FLAGS)
                PrefSetFlag(pref, open ? 0 : 1);
            FrameShow(List(), open);
            FrameInvalidateLayout(m_frameId);
            return;
        }
        if (n.childId != PS_CAT_CHILD_LIST)
            return;
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
            // For an item notification the value is the address of the row's own notification,
            // valid as a pointer and not as an id. Of these, activation is passed on, without an
            // id.
            const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
            if (inner->notifyId == PS_ENTRY_NOTIFY_ACTIVATE)
                FrameNotifyParent(m_frameId, PS_CAT_NOTIFY_ACTIVATED, 0, nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
            // Id 0 tells the parent that this category has no selection now; a selection sends the
            // row's search id instead.
            FrameNotifyParent(m_frameId, PS_CAT_NOTIFY_SELECTED, 0, nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            FrameNotifyParent(m_frameId, PS_CAT_NOTIFY_SELECTED, n.value, nullptr);
        }
    }

    // The header on top; the list, when open, below it.
    float Stack (float width, float height, bool place) {
        MathVec2 size{};
        FrameMeasure(&size, Header(), { width, height });
        float top = size.y;
        if (place)
            FrameSetRect(Header(), { 0, height - size.y }, { width, size.y });
        if (FrameIsShown(List())) {
            FrameMeasure(&size, List(), { width, std::max(0.0f, height - top) });
            if (place)
                FrameSetRect(List(), { 0, 0 }, { width, std::max(0.0f, height - top) });
            // The returned height uses the list's measured size, while placing gives the list the
            // full remainder. A collapsed list adds nothing.
            top += size.y;
        }
        return top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, measure.height, false) };
    }
};

} // namespace

// Gives code outside this file a party's row from the category's frame, with 0 for id 0, just as
// CCategory::Entry does from inside.
FrameId PsCategoryEntry (FrameId category, uint32_t searchId) {
    return searchId ? CtlFrameListGetItemFrameId(FrameGetChild(category, PS_CAT_CHILD_LIST), (int32_t)searchId) : 0;
}

int32_t PtSearchCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCategory>(hdr, msg, result);
}
