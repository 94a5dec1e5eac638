// A PvP item list: the catalogue's items (or a kind of upgrade) that fit
// the page, the agent and the chosen item, sorted and with one selection;
// and the rules the lists and pages share.
#include "zq/ui/game/pvpitem/pvpitem.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmitemhelpers.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Indexed by page kind; the fields after the text id are the equip slot, the number of item types
// in use, and those types. Kinds 0 and 1 share slot 0 and are told apart by their types alone:
// type 2 belongs to kind 1, type 5 to kind 0. The slots and types of kinds 3 to 7 are repeated in
// PvpItemSlotAssumedType, so change both together.
const PvpPageKind s_kinds[PVP_PAGES] = {
    { 54107, 0, 5, { 5, 15, 26, 32, 35 } },
    { 54108, 0, 5, { 2, 22, 27, 28, 36 } },
    { 50509, 1, 3, { 12, 24, 39 } },
    { 54109, 4, 1, { 16 } },
    { 54110, 2, 1, { 7 } },
    { 54111, 6, 1, { 13 } },
    { 54112, 3, 1, { 19 } },
    { 54113, 5, 1, { 4 } },
};
// Stands in for a kind past the table; its type count of 0 makes PvpItemPageHasType answer false.
const PvpPageKind s_noKind = { GM_TEXT_ID_NONE, PVP_EQUIP_SLOT_NONE, 0, {} };

constexpr uint32_t SCROLL_TIMER = 0;
constexpr float SCROLL_SECONDS = 0.25f;
// Both bits must be set: UpdateSpecial compares the masked flags with the whole mask, not with
// zero.
constexpr uint32_t CREATED_FLAGS = PVP_ITEM_FLAG_CREATED | PVP_ITEM_FLAG_KEPT;
constexpr unsigned FIRST_ARMOUR_KIND = 3;

// Carries a number in the message pointer. 0 becomes null, which is how an entry tells deselect
// from select.
void * AsMsg (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

bool In (unsigned value, std::initializer_list<unsigned> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// AddEntry uses the catalogue row as the list's item code, and that code is the entry's child id,
// so the row can be read back without asking the entry.
unsigned RowOf (FrameId entry) {
    return (unsigned)FrameGetChildId(entry);
}

// Item lists: the special entry first, then the entries whose requirement
// the agent meets, each group by row.
bool SortItems (FrameId a, FrameId b) {
    const unsigned ra = RowOf(a), rb = RowOf(b);
    // Must come before the requirement test, or the special entry would be ranked by row among the
    // entries whose requirement is met.
    if (ra == 0 || rb == 0)
        return rb == 0 && ra != 0;
    const bool ua = PvpItemEntryUnmet(a), ub = PvpItemEntryUnmet(b);
    if (ua != ub)
        return ua;
    return ra > rb;
}

// Upgrade lists: unlocked before locked, each group by sort key.
bool SortUpgrades (FrameId a, FrameId b) {
    const bool la = PvpItemEntryLocked(a), lb = PvpItemEntryLocked(b);
    if (la != lb)
        return la;
    return ConstItemPvpGetUnlock(RowOf(a)).sortKey > ConstItemPvpGetUnlock(RowOf(b)).sortKey;
}

// A header above a scroll view whose page is a frame list of entries. SetContext drives it: it
// stores the filter, clears the list and refills it through AddEntry. Entries report clicks and
// decoded texts back through OnChildNotify, which leads to Select, or to Loaded and a delayed
// scroll to the selection. The owner speaks to it through the messages in Private and hears of
// selections through PVP_LIST_NOTIFY_SELECTED.
class CPvpList : public UiCtlInstance {
public:
    uint32_t m_agent = 0;
    unsigned m_kind = 0;
    uint32_t m_listMask = PVP_LIST_MASK_ITEMS;
    // Used by upgrade lists alone: the type of the item that the upgrades must fit.
    unsigned m_itemType = PVP_ITEM_TYPE_NONE;
    // Entries added since the last SetContext whose texts are still awaited; Loaded sets it to 0
    // once the scroll timer has been started.
    unsigned m_expected = 0;
    unsigned m_loaded = 0;
    unsigned m_profession = PVP_PROFESSION_NONE;
    // The row of the selected entry. 0 is a real selection, the special entry, so compare with
    // PVP_SELECTION_NONE and not with zero.
    int32_t m_selection = PVP_SELECTION_NONE;
    bool m_upgrade = false;
    // Starts out of range, so the first accepted context differs from it and fills the list.
    unsigned m_equipSlot = PVP_EQUIP_SLOT_NONE;

    FrameId View () const { return FrameGetChild(m_frameId, PVP_LIST_CHILD_VIEW); }
    FrameId Entries () const { return CtlViewGetPage(View()); }
    FrameId Entry (int32_t code) const { return CtlFrameListGetItemFrameId(Entries(), code); }

    void OnCreate (void * param) override {
        if (const auto * create = static_cast<const PvpListCreate *>(param)) {
            m_agent = create->agent;
            m_listMask = create->listMask;
            m_upgrade = create->upgrade != 0;
        }
        FrameSetTextStyle(FrameCreate(m_frameId, 0, PVP_LIST_CHILD_HEADER, CtlTextProc, nullptr, nullptr), 8);
        CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
        FrameCreate(m_frameId, 0x20000, PVP_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        // Needs m_upgrade from the create parameter and the view made just above, because
        // Entries() is the page of that view.
        CtlFrameListSetSortHandler(Entries(), m_upgrade ? SortUpgrades : SortItems);
        FrameSubscribe(m_frameId, UI_MSG_ATTRIB_CHANGED);
        // These three change the worn item, which upgrade lists do not show.
        if (!m_upgrade)
            for (const uint32_t id : { UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_REMOVED_FROM_BAG, UI_MSG_ITEM_UNEQUIPPED })
                FrameSubscribe(m_frameId, id);
    }
    // Collects the frames first, so callers can message entries without walking the child chain at
    // the same time. Entries already being destroyed are left out, so FirstShown cannot pick one
    // of them.
    std::vector<FrameId> Items () const {
        std::vector<FrameId> items;
        const FrameId list = Entries();
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (!FrameIsDestroying(c))
                items.push_back(c);
        return items;
    }
    FrameId FirstShown () const {
        for (FrameId c : Items())
            if (FrameIsShown(c))
                return c;
        return 0;
    }
    // Moves the highlight from the old entry to the new one and stores the code.
    // PVP_SELECTION_NONE just clears. The parent is told if notify is set or if another entry had
    // to be taken.
    void Select (int32_t code, bool notify) {
        if (m_selection != PVP_SELECTION_NONE)
            if (const FrameId old = Entry(m_selection))
                FrameSendMessage(old, PVP_ENTRY_MSG_SELECT, AsMsg(0), nullptr);
        if (code != PVP_SELECTION_NONE) {
            const FrameId entry = Entry(code);
            if (entry && FrameIsShown(entry))
                FrameSendMessage(entry, PVP_ENTRY_MSG_SELECT, AsMsg(1), nullptr);
            else {
                // The wanted entry is absent or hidden, so the first shown one replaces it. The
                // parent must hear of it even when it asked for silence, as it would otherwise
                // assume its own code: Select(12, false) without a row 12 may end as 0, and 0 is
                // then notified.
                const FrameId first = FirstShown();
                code = first ? FrameGetChildId(first) : PVP_SELECTION_NONE;
                if (first)
                    FrameSendMessage(first, PVP_ENTRY_MSG_SELECT, AsMsg(1), nullptr);
                notify = true;
            }
        }
        m_selection = code;
        if (notify)
            FrameNotifyParent(m_frameId, PVP_LIST_NOTIFY_SELECTED, (uint32_t)m_selection, nullptr);
    }
    unsigned Equipment () const { return GmItemGetAgentEquip(m_agent); }
    // True for an agent other than the controlled one; nothing else about the agent is checked.
    bool IsHero () const { return m_agent != CharCliAgentGetControlled(); }
    void AddEntry (unsigned row, uint32_t item) {
        PvpEntryCreate create = { m_agent, row, item, m_equipSlot };
        CtlFrameListAddItem(Entries(), 0, (int32_t)row, m_upgrade ? PvpItemUpgradeEntryProc : PvpItemListEntryProc, &create);
        // Counted after the add. An entry with no text to decode reports while it is being
        // created, so its report can arrive before it is counted here; OnLayout makes up for that.
        ++m_expected;
    }
    // Shows row 0 of an item list when the worn item has both created flags, or when the agent is
    // not the controlled one and the page is of an armour kind (3 and up). An empty slot hides it.
    void UpdateSpecial () {
        if (m_upgrade || m_equipSlot == PVP_EQUIP_SLOT_NONE)
            return;
        const unsigned worn = ItemCliGetEquippedItem(Equipment(), m_equipSlot, nullptr);
        const bool created = worn && (ItemCliGetData(worn).flags & CREATED_FLAGS) == CREATED_FLAGS;
        const bool shown = worn && (created || (IsHero() && m_kind >= FIRST_ARMOUR_KIND));
        CtlFrameListShowItem(Entries(), 0, shown);
        // Row 0 may now stand for another item or be hidden, so the selection is made again and
        // notified although the code can still be 0.
        if (m_selection == 0) {
            if (shown)
                Select(0, true);
            else {
                const FrameId first = FirstShown();
                Select(first ? FrameGetChildId(first) : PVP_SELECTION_NONE, true);
            }
        }
    }
    // Adds the rows that pass the filters. Rows start at 1 because 0 is the code of the special
    // entry.
    void Fill () {
        if (!m_upgrade) {
            // For an agent other than the controlled one, armour pages get no catalogue rows; the
            // special entry is the sole candidate there.
            if (m_kind > 2 && IsHero())
                return;
            for (unsigned row = 1; row < ITEM_PVP_ITEM_COUNT; ++row) {
                const ConstPvpItem & r = ConstItemPvpGetItem(row);
                if (!r.valid || !(r.listMask & m_listMask) || (r.profession != PVP_PROFESSION_NONE && r.profession != m_profession))
                    continue;
                // The slot alone is not enough: kinds 0 and 1 share slot 0, so the page's type
                // list must match as well.
                if (ItemTypeGetEquipSlot(r.itemType) != m_equipSlot || !PvpItemPageHasType(m_kind, r.itemType))
                    continue;
                AddEntry(row, 0);
            }
            return;
        }
        for (unsigned row = 1; row < ITEM_PVP_UNLOCK_COUNT; ++row) {
            const ConstPvpUnlock & r = ConstItemPvpGetUnlock(row);
            if (!r.valid || (r.unlockFlags & CONST_PVP_UNLOCK_HIDDEN) || !(r.kindMask & m_listMask) || (r.profession != PVP_PROFESSION_NONE && r.profession != m_profession))
                continue;
            if (!PvpItemUpgradeAccepts(m_itemType, r.itemType))
                continue;
            AddEntry(row, 0);
        }
    }
    // Rebuilds the list for a new context. The selection ends as PVP_SELECTION_NONE without a
    // notification, so an owner that wants one selected sends PVP_LIST_MSG_SELECT afterwards.
    void SetContext (const PvpListContext & c) {
        // The slot and the profession come from the server's records: out
        // of range they change nothing.
        if (c.equipSlot >= PVP_EQUIP_SLOT_NONE || c.profession >= PVP_PROFESSION_NONE || c.kind >= PVP_PAGES) {
            LogMsg(1, "PvpItem: list context slot %u profession %u kind %u ignored", c.equipSlot, c.profession, c.kind);
            return;
        }
        // An unchanged context keeps the entries, selection and scroll position. The item type is
        // compared for upgrade lists alone, since item lists do not filter by it.
        if (c.equipSlot == m_equipSlot && c.profession == m_profession && c.agent == m_agent && c.kind == m_kind && (!m_upgrade || c.itemType == m_itemType))
            return;
        m_equipSlot = c.equipSlot;
        m_profession = c.profession;
        m_agent = c.agent;
        m_kind = c.kind;
        m_itemType = c.itemType;
        const FrameId header = FrameGetChild(m_frameId, PVP_LIST_CHILD_HEADER);
        if (m_upgrade) {
            const uint32_t name = GmItemGetTypeTextId(m_itemType, m_listMask);
            FrameShow(header, name != GM_TEXT_ID_NONE);
            if (name != GM_TEXT_ID_NONE)
                CtlTextSetCodedText(header, TextEncodeFormat(PVP_TEXT_UPGRADES, TEXT_PARAM_CODED_FIRST, TextEncode(name), 0));
        } else
            CtlTextSetCodedText(header, TextEncode(PVP_TEXT_ITEMS));
        m_expected = 0;
        m_loaded = 0;
        // Forgotten before the entries are cleared, so that a later Select does not look up a row
        // of the old context.
        m_selection = PVP_SELECTION_NONE;
        FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        if (!m_upgrade) {
            AddEntry(0, ItemCliGetEquippedItem(Equipment(), m_equipSlot, nullptr));
            // Must follow the add of row 0, which it shows or hides.
            UpdateSpecial();
        }
        Fill();
        // The "no upgrade" choice is added last and only beside a real one, so a list with no
        // fitting upgrade stays empty and PVP_LIST_MSG_HAS_ENTRIES answers 0.
        if (m_upgrade && !CtlFrameListIsEmpty(Entries()))
            AddEntry(0, 0);
        FrameInvalidateLayout(m_frameId);
    }
    // Counts one decoded entry. Entries report again when their texts are set anew, so the count
    // can pass the expected number; hence >= rather than equality.
    void Loaded () {
        ++m_loaded;
        if (m_expected && m_loaded >= m_expected) {
            FrameSetTimer(m_frameId, SCROLL_TIMER, SCROLL_SECONDS);
            // Keeps later reports from starting the timer again until SetContext adds new entries.
            m_expected = 0;
        }
    }
    // Scrolls the selected entry into view a quarter of a second after the last awaited text, when
    // entry heights no longer wait on decoding.
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code != SCROLL_TIMER || m_selection == PVP_SELECTION_NONE)
            return;
        MathRect rect{};
        CtlFrameListGetItemRect(Entries(), m_selection, &rect);
        FrameSendMessage(View(), CTL_VIEW_MSG_SHOW_RECT, &rect, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != PVP_LIST_CHILD_VIEW || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        // The list wraps an entry's own notification: the value of the outer one is the address of
        // the inner one, whose value is the row for a click. Double clicks are not acted on here.
        const FrameNotify & e = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        if (e.notifyId == PVP_ENTRY_NOTIFY_CLICK)
            Select((int32_t)e.value, true);
        else if (e.notifyId == PVP_ENTRY_NOTIFY_DECODED)
            Loaded();
    }
    // The y axis starts at the bottom. With height 300, a header 20 high and text height 16, the
    // header sits at 280 and the view gets 280 - 8 = 272. A hidden header takes no room.
    void OnLayout (const FrameMsgLayout & layout) override {
        const FrameId header = FrameGetChild(m_frameId, PVP_LIST_CHILD_HEADER);
        float top = layout.height;
        if (FrameIsShown(header)) {
            MathVec2 size{};
            FrameMeasure(&size, header, { layout.width, layout.height });
            FrameSetRect(header, { 0, top - size.y }, { std::min(size.x, layout.width), size.y });
            top -= size.y;
        }
        top -= FrameGetTextHeight(m_frameId) / 2;
        FrameSetRect(View(), { 0, 0 }, { layout.width, std::max(0.0f, top) });
        // Catches entries that reported before AddEntry counted them: a single such entry leaves
        // m_loaded at 1 with m_expected at 0 and then 1, and no further report would come.
        if (m_expected && m_loaded >= m_expected)
            Loaded();
    }
    void OnInterface (uint32_t msgId) {
        if (msgId == UI_MSG_ATTRIB_CHANGED) {
            if (m_upgrade)
                return;
            for (FrameId e : Items())
                FrameSendMessage(e, PVP_ENTRY_MSG_REFRESH, nullptr, nullptr);
            // After the refresh, because SortItems reads the unmet state that the refresh stores
            // in each entry's user data.
            CtlFrameListSort(Entries());
            return;
        }
        UpdateSpecial();
    }
    // Returns true with the answer set for the list's own messages. The subscribed interface
    // messages are handled but still return false.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * l = static_cast<CPvpList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PVP_LIST_MSG_GET_SELECTION:
                if (result)
                    *static_cast<int32_t *>(result) = l->m_selection;
                break;
            case PVP_LIST_MSG_HAS_ENTRIES:
                if (result)
                    *static_cast<uint32_t *>(result) = !CtlFrameListIsEmpty(l->Entries());
                break;
            case PVP_LIST_MSG_SELECT:
                // The message pointer is the code itself, not an address, so 0 selects the special
                // entry.
                l->Select((int32_t)(uintptr_t)msg, false);
                break;
            case PVP_LIST_MSG_SET_CONTEXT:
                if (msg)
                    l->SetContext(*static_cast<const PvpListContext *>(msg));
                break;
            case PVP_LIST_MSG_REFRESH:
                // Updates the entries in place without sorting, unlike an attribute change.
                for (FrameId e : l->Items())
                    FrameSendMessage(e, PVP_ENTRY_MSG_REFRESH, nullptr, nullptr);
                break;
            case UI_MSG_ATTRIB_CHANGED:
            case UI_MSG_ITEM_EQUIPPED:
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
            case UI_MSG_ITEM_UNEQUIPPED:
                l->OnInterface(hdr.msgId);
                return false;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

} // namespace

const uint32_t PVP_COLOR_CODES[PVP_COLORS] = { 9, 2, 3, 4, 5, 6, 7, 8 };

const PvpPageKind & PvpItemGetPageKind (unsigned kind) {
    return kind < PVP_PAGES ? s_kinds[kind] : s_noKind;
}

// Searches just the first typeCount types, so the unused places of the array, which are zero, do
// not match type 0.
bool PvpItemPageHasType (unsigned kind, unsigned itemType) {
    const PvpPageKind & k = PvpItemGetPageKind(kind);
    return std::find(k.types, k.types + k.typeCount, itemType) != k.types + k.typeCount;
}

unsigned PvpItemSlotAssumedType (unsigned equipSlot) {
    switch (equipSlot) {
        case 2:
            return 7;
        case 3:
            return 19;
        case 4:
            return 16;
        case 5:
            return 4;
        case 6:
            return 13;
        default:
            return PVP_ITEM_TYPE_NONE;
    }
}

// t is the item's type and u the upgrade's. An unknown item type takes everything, and equal types
// fit. Otherwise the groups decide: 22 takes 41 but not 38, and 16 takes 0 alone. A type outside
// the groups accepts just its own.
bool PvpItemUpgradeAccepts (unsigned t, unsigned u) {
    if (t == PVP_ITEM_TYPE_NONE || u == t)
        return true;
    if (In(t, { 2, 5, 15, 27, 32, 35, 36 }))
        return In(u, { 37, 38, 40 });
    if (In(t, { 4, 7, 13, 16, 19 }))
        return u == 0;
    if (In(t, { 12, 24, 39 }))
        return In(u, { 39, 40 });
    if (In(t, { 22, 26 }))
        return In(u, { 37, 40, 41 });
    return false;
}

// Reads one bit of the account's unlock words: index 70 is bit 6 of word 2. Whatever cannot be
// looked up counts as locked: an index past the table, no unlock data yet, or too few words.
bool PvpItemIsLocked (unsigned unlockIndex) {
    if (unlockIndex >= ITEM_PVP_UNLOCK_COUNT) {
        LogMsg(1, "PvpItem: unlock %u past the table counts as locked", unlockIndex);
        return true;
    }
    const AccountPvpUnlocks * unlocks = AccountCliGetPvpUnlocks();
    if (!unlocks || unlockIndex / 32 >= unlocks->count)
        return true;
    return !(unlocks->words[unlockIndex / 32] >> (unlockIndex % 32) & 1);
}

// Agent 0 and out-of-range professions become PVP_PROFESSION_NONE. SetContext refuses that value,
// so a list given it keeps its old content.
unsigned PvpItemAgentProfession (unsigned agent) {
    const unsigned p = agent ? CharCliAgentGetPrimaryProf(agent) : PVP_PROFESSION_NONE;
    return p < PVP_PROFESSION_NONE ? p : PVP_PROFESSION_NONE;
}

FrameId PvpItemListEntries (FrameId list) {
    return CtlViewGetPage(FrameGetChild(list, PVP_LIST_CHILD_VIEW));
}

int32_t PvpItemListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpList>(hdr, msg, result);
}
