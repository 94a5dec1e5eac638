// The parties tab: a row of column titles over one category per search
// type, a category shown only while it shows entries, and one selection
// across the categories.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <algorithm>

namespace {

uintptr_t Word (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}

class CHeaderRow : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        FrameSetTextStyle(m_frameId, 3);
        const struct {
            int32_t id;
            uint32_t style;
            uint32_t text;
        } titles[] = { { 1, 0x82000, 47766 }, { 2, 0x84000, 47767 }, { 3, 0x84000, 47768 }, { 4, 0x82000, 47769 } };
        for (const auto & t : titles)
            CtlTextSetCodedText(FrameCreate(m_frameId, t.style, t.id, CtlTextProc, nullptr, nullptr), TextEncode(t.text));
        FrameCreate(m_frameId, 0, 0, UiCtlFrameBorderProc, nullptr, nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 size{};
        const FrameId border = FrameGetChild(m_frameId, 0);
        FrameMeasure(&size, border, { layout.width, layout.height });
        FrameSetRect(border, { 0, 0 }, { layout.width, size.y });
        const float widths[] = { 200, 50, 60, -1 };
        float x = 38;
        for (int32_t id = 1; id <= 4; ++id) {
            const FrameId t = FrameGetChild(m_frameId, id);
            const float w = widths[id - 1] < 0 ? std::max(0.0f, layout.width - x) : widths[id - 1];
            FrameMeasure(&size, t, { w, layout.height });
            FrameSetRect(t, { x, layout.height - size.y }, { w, size.y });
            x += w + 2;
        }
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, FrameGetTextStyleHeight(3) + 6 };
    }
};

class CPartyList : public UiCtlInstance {
public:
    uint32_t m_selection = 0;
    uint32_t m_category = PS_SEARCH_TYPES;

    FrameId View () const { return FrameGetChild(m_frameId, PS_PARTIES_CHILD_VIEW); }
    FrameId Categories () const { return CtlViewGetPage(View()); }
    FrameId Category (uint32_t type) const { return type < PS_SEARCH_TYPES ? CtlFrameListGetItemFrameId(Categories(), (int32_t)type) : 0; }

    // The category of a posted party's type; a type beyond the five has
    // none, and the party is not listed.
    FrameId CategoryOf (const PartySearchEntry & e) const {
        const FrameId c = Category(e.mode);
        if (!c)
            LogMsg(2, "PartySearch: party %u of search type %u is not listed", e.searchId, e.mode);
        return c;
    }

    void Recount (uint32_t type) {
        if (const FrameId c = Category(type))
            CtlFrameListShowItem(Categories(), (int32_t)type, PsAsk(c, PS_CAT_MSG_GET_SHOWN, nullptr) != 0);
    }
    void RecountAll () {
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
            Recount(t);
    }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0, PS_PARTIES_CHILD_HEADER, PtSearchPartyHeaderProc, nullptr, nullptr);
        CtlViewFrameDef page = { 0x4000, CtlFrameListProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, PS_PARTIES_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        for (unsigned i = 0; PtSearchTypeFromIndex(i) != PT_SEARCH_TYPE_END; ++i) {
            uint32_t type = PtSearchTypeFromIndex(i);
            CtlFrameListAddItem(Categories(), 0, (int32_t)type, PtSearchCategoryProc, &type);
            CtlFrameListShowItem(Categories(), (int32_t)type, false);
        }
        unsigned cursor = 0;
        while (const PartySearchEntry * e = PartyCliSearchEnum(&cursor)) {
            if (const FrameId c = CategoryOf(*e)) {
                PsAddRecord r = { e->searchId, 1 };
                FrameSendMessage(c, PS_CAT_MSG_ADD_QUIET, &r, nullptr);
            }
        }
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
            FrameSendMessage(Category(t), PS_CAT_MSG_FILLED, nullptr, nullptr);
        RecountAll();
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t) {
            if (!CtlFrameListIsItemShown(Categories(), (int32_t)t))
                continue;
            if (const uint32_t id = PsAsk(Category(t), PS_CAT_MSG_GET_FIRST, nullptr)) {
                Select(t, id, false);
                break;
            }
        }
        for (uint32_t msgId : { UI_MSG_PARTY_SEARCH_ENTRY_ADDED, UI_MSG_PARTY_SEARCH_OWN_ID, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, UI_MSG_PARTY_SEARCH_REQUEST_SENT, UI_MSG_PARTY_SEARCH_ENTRY_REMOVED, UI_MSG_PARTY_SEARCH_ENTRY_UPDATED })
            FrameSubscribe(m_frameId, msgId);
    }

    void Select (uint32_t category, uint32_t id, bool notify) {
        if (category < PS_SEARCH_TYPES)
            FrameSendMessage(Category(category), PS_CAT_MSG_SELECT, PsWord(id), nullptr);
        if (m_selection && m_category != category && m_category < PS_SEARCH_TYPES)
            FrameSendMessage(Category(m_category), PS_CAT_MSG_SELECT, nullptr, nullptr);
        m_selection = id;
        m_category = category;
        if (notify)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, id, nullptr);
    }

    void Refilter () {
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
            FrameSendMessage(Category(t), PS_CAT_MSG_REFILTER, nullptr, nullptr);
        RecountAll();
    }

    void Added (const PartySearchEntry & e) {
        if (const FrameId c = CategoryOf(e)) {
            PsAddRecord r = { e.searchId, 0 };
            FrameSendMessage(c, PS_CAT_MSG_ADD, &r, nullptr);
            Recount(e.mode);
        }
    }

    void Removed (uint32_t id) {
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t) {
            if (PsAsk(Category(t), PS_CAT_MSG_REMOVE, PsWord(id))) {
                Recount(t);
                if (id == m_selection)
                    Select(PS_SEARCH_TYPES, 0, true);
                return;
            }
        }
    }

    void Changed (const PartySearchEntry & e, uint32_t mask) {
        const bool own = e.searchId == PartyCliSearchGetOwnId();
        const bool typeChanged = own && (mask & PARTY_SEARCH_CHANGED_MODE);
        const bool ownField = own && (mask & PARTY_SEARCH_CHANGED_VALUE7);
        PsChangeRecord r = { e.searchId, mask };
        const FrameId c = Category(e.mode);
        const bool held = c && PsAsk(c, PS_CAT_MSG_CHANGED, &r);
        if (typeChanged || !held) {
            Removed(e.searchId);
            Added(e);
        }
        if (ownField)
            for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
                FrameSendMessage(Category(t), PS_CAT_MSG_REFRESH, PsWord(PARTY_SEARCH_CHANGED_VALUE7), nullptr);
    }

    void Relation (uint32_t id, uint32_t set, uint32_t cleared) {
        // A request about a party not (or no longer) known changes nothing.
        const PartySearchEntry * e = PartyCliSearchGet(id);
        if (!e)
            return;
        PsRelationRecord r = { id, 1, set, cleared };
        if (const FrameId c = Category(e->mode)) {
            FrameSendMessage(c, PS_CAT_MSG_RELATION, &r, nullptr);
            Recount(e->mode);
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<CPartyList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_LIST_MSG_GET_SELECTION:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = l->m_selection;
                return true;
            case PS_LIST_MSG_OWN_SIZE:
                for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
                    FrameSendMessage(l->Category(t), PS_CAT_MSG_OWN_SIZE, msg, nullptr);
                return true;
            case PS_LIST_MSG_REFILTER:
                l->Refilter();
                return true;
            case UI_MSG_PARTY_SEARCH_ENTRY_ADDED:
                if (msg && Word(msg, 0))
                    l->Added(*reinterpret_cast<const PartySearchEntry *>(Word(msg, 0)));
                return true;
            case UI_MSG_PARTY_SEARCH_OWN_ID:
                for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
                    FrameSendMessage(l->Category(t), PS_CAT_MSG_OWN_CHANGED, msg, nullptr);
                l->Refilter();
                return true;
            case UI_MSG_PARTY_SEARCH_ENTRY_REMOVED:
                if (msg)
                    l->Removed((uint32_t)Word(msg, 0));
                return true;
            case UI_MSG_PARTY_SEARCH_ENTRY_UPDATED:
                if (msg && Word(msg, 0))
                    l->Changed(*reinterpret_cast<const PartySearchEntry *>(Word(msg, 0)), (uint32_t)Word(msg, 1));
                return true;
            case UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED:
                if (msg)
                    l->Relation((uint32_t)Word(msg, 0), PS_RELATION_FROM, 0);
                return true;
            case UI_MSG_PARTY_SEARCH_REQUEST_CLEARED:
                if (msg)
                    l->Relation((uint32_t)Word(msg, 0), 0, ~0u);
                return true;
            case UI_MSG_PARTY_SEARCH_REQUEST_SENT:
                if (msg)
                    l->Relation((uint32_t)Word(msg, 0), PS_RELATION_TO, 0);
                return true;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != PS_PARTIES_CHILD_VIEW || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        if (inner->notifyId == PS_CAT_NOTIFY_ACTIVATED)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_ACTIVATED, 0, nullptr);
        else if (inner->notifyId == PS_CAT_NOTIFY_SELECTED && inner->childId >= 0 && (uint32_t)inner->childId < PS_SEARCH_TYPES) {
            if (inner->value)
                Select((uint32_t)inner->childId, inner->value, true);
            else if ((uint32_t)inner->childId == m_category)
                Select(PS_SEARCH_TYPES, 0, true);
        }
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 size{};
        const FrameId header = FrameGetChild(m_frameId, PS_PARTIES_CHILD_HEADER);
        FrameMeasure(&size, header, { layout.width, layout.height });
        FrameSetRect(header, { 0, layout.height - size.y }, { layout.width, size.y });
        FrameSetRect(View(), { 0, 0 }, { layout.width, std::max(0.0f, layout.height - size.y) });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        MathVec2 header{}, view{};
        FrameMeasure(&header, FrameGetChild(m_frameId, PS_PARTIES_CHILD_HEADER), { measure.width, measure.height });
        FrameMeasure(&view, View(), { measure.width, std::max(0.0f, measure.height - header.y) });
        *measure.size = { measure.width, header.y + view.y };
    }
};

} // namespace

FrameId PsPartiesCategory (FrameId partyList, uint32_t type) {
    const FrameId view = FrameGetChild(partyList, PS_PARTIES_CHILD_VIEW);
    return view && type < PS_SEARCH_TYPES ? CtlFrameListGetItemFrameId(CtlViewGetPage(view), (int32_t)type) : 0;
}

int32_t PtSearchPartyHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeaderRow>(hdr, msg, result);
}

int32_t PtSearchPartyListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPartyList>(hdr, msg, result);
}
