// A page of the PvP item creation window: the item list, three upgrade
// lists and the dye colours of one page kind, filled for the agent and
// preselected from the server's equipment template.
#include "zq/ui/game/pvpitem/pvpitem.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/gmitemhelpers.h"

#include <algorithm>
#include <vector>

namespace {

// Runs one page: an item list, up to three visible upgrade lists and a colour picker, whose
// selections Record gathers for the parent window. SetAgent stores the agent and decides on the
// picker; Refresh then gives the lists their context and preselects from the equip template.
// Picking an item refits the upgrade lists through SetUpgrades, and choices are reported to the
// parent, which asks for the record when it needs it. A hidden control counts as no choice, so
// visibility is part of the state and not just of the look.
constexpr uint32_t TEXT_CHOOSE = 50506;
// Both bits must be set for a match, so Refresh compares the masked value with this constant
// instead of testing for nonzero.
constexpr uint32_t CREATED_FLAGS = PVP_ITEM_FLAG_CREATED | PVP_ITEM_FLAG_KEPT;

// Ties a child list to the kind bits of the unlocks it may show. An unlock belongs to the list
// whose mask overlaps its kindMask.
struct UpgradeList {
    int32_t child;
    uint32_t mask;
};
// The order matters for OnLayout, which hands out the places to the visible lists in this
// sequence.
const UpgradeList s_upgrades[3] = { { PVP_PAGE_CHILD_LIST_5, PVP_LIST_MASK_5 }, { PVP_PAGE_CHILD_LIST_6, PVP_LIST_MASK_6 }, { PVP_PAGE_CHILD_LIST_3, PVP_LIST_MASK_3 } };

void * AsMsg (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Whether a template entry is within the tables; the server's entries
// past them are ignored.
bool EntryValid (const ItemEquipTemplateEntry & e) {
    // Checked before the loop, so that a bad unlockCount cannot lead it past the three ids.
    // Refresh needs these bounds too, since it uses the indexes for table lookups.
    if (e.equipSlot >= PVP_EQUIP_SLOT_NONE || e.pvpItemIndex >= ITEM_PVP_ITEM_COUNT || e.unlockCount > 3)
        return false;
    for (unsigned u = 0; u < e.unlockCount; ++u)
        if (e.unlockId[u] >= ITEM_PVP_UNLOCK_COUNT)
            return false;
    return true;
}

class CPvpPage : public UiCtlInstance {
public:
    uint32_t m_agent = 0;
    unsigned m_kind = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // Computed from m_agent on each call. It can be PVP_PROFESSION_NONE, in which case Refresh
    // leaves the lists untouched.
    unsigned Profession () const { return PvpItemAgentProfession(m_agent); }

    void OnCreate (void * param) override {
        // Without a parameter the page starts with agent 0 and kind 0. A kind past the last page
        // also becomes 0, which keeps later lookups by m_kind in range.
        const PvpPageCreate create = param ? *static_cast<const PvpPageCreate *>(param) : PvpPageCreate{};
        m_kind = create.kind < PVP_PAGES ? create.kind : 0;
        FrameCreate(m_frameId, 0x100, PVP_PAGE_CHILD_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CHOOSE)), nullptr);
        PvpListCreate items = { create.agent, PVP_LIST_MASK_ITEMS, 0 };
        FrameSetLayer(FrameCreate(m_frameId, 0, PVP_PAGE_CHILD_ITEMS, PvpItemListProc, &items, nullptr), 1);
        for (const UpgradeList & u : s_upgrades) {
            PvpListCreate list = { create.agent, u.mask, 1 };
            FrameCreate(m_frameId, 0, u.child, PvpItemListProc, &list, nullptr);
        }
        uint32_t colors[PVP_COLORS];
        for (unsigned i = 0; i < PVP_COLORS; ++i)
            colors[i] = PVP_COLOR_CODES[i] << 16;
        GmCtlColorPickCreate pick = { colors, 0, 0, PVP_COLORS, 1, GM_CTL_COLOR_PICK_NONE };
        FrameCreate(m_frameId, 0x100, PVP_PAGE_CHILD_PICKER, GmCtlColorPickProc, &pick, nullptr);
        // Comes last because it shows or hides the picker, which has to exist by then.
        SetAgent(create.agent);
    }
    // Leaves the lists as they are; they get the new agent with the next Refresh.
    void SetAgent (uint32_t agent) {
        m_agent = agent;
        const unsigned p = Profession();
        const bool controlled = agent == CharCliAgentGetControlled();
        // Another agent than the controlled one gets the picker on pages 0 to 2 alone, so page 1
        // shows it and page 4 does not. Page 3 hides it for professions 6 and 9 even when the
        // agent is controlled. Once hidden, the picker makes Record report colour 0.
        const bool picker = p != PVP_PROFESSION_NONE && (controlled || m_kind <= 2) && !(m_kind == 3 && (p == 6 || p == 9));
        FrameShow(Child(PVP_PAGE_CHILD_PICKER), picker);
        FrameInvalidateLayout(m_frameId);
    }
    // Gives each upgrade list the new context and then a selection. The first unlock that matches
    // a list's mask wins, whatever its position: for { 12, 30 }, where 30 fits the first list and
    // 12 the second, each ends up in its own list. A null array is fine as long as count is 0.
    void SetUpgrades (const PvpListContext & context, const uint32_t * unlocks, unsigned count) {
        for (const UpgradeList & u : s_upgrades) {
            const FrameId list = Child(u.child);
            // Shown again first, because an earlier context may have left the list hidden; the
            // entry check below decides anew.
            FrameShow(list, true);
            FrameSendMessage(list, PVP_LIST_MSG_SET_CONTEXT, const_cast<PvpListContext *>(&context), nullptr);
            bool selected = false;
            for (unsigned i = 0; i < count && !selected; ++i)
                if (ConstItemPvpGetUnlock(unlocks[i]).kindMask & u.mask) {
                    FrameSendMessage(list, PVP_LIST_MSG_SELECT, AsMsg(unlocks[i]), nullptr);
                    selected = true;
                }
            int32_t selection = PVP_SELECTION_NONE;
            FrameSendMessage(list, PVP_LIST_MSG_GET_SELECTION, nullptr, &selection);
            // A selection the list still reports is kept. Entry 0 is chosen just when neither the
            // unlocks nor the list supply one.
            if (!selected && selection == PVP_SELECTION_NONE)
                FrameSendMessage(list, PVP_LIST_MSG_SELECT, AsMsg(0), nullptr);
            uint32_t has = 0;
            FrameSendMessage(list, PVP_LIST_MSG_HAS_ENTRIES, nullptr, &has);
            // An empty list is hidden, which makes SelectionOf return 0 for it and frees its place
            // in the layout.
            if (!has)
                FrameShow(list, false);
        }
        FrameInvalidateLayout(m_frameId);
    }
    // Fills the page from the agent's equipment and template. Without a fitting entry the upgrade
    // lists keep their context and the item list is set to 0.
    void Refresh () {
        const unsigned p = Profession();
        if (p == PVP_PROFESSION_NONE)
            return;
        const PvpPageKind & kind = PvpItemGetPageKind(m_kind);
        const PvpListContext items = { m_agent, m_kind, PVP_ITEM_TYPE_NONE, p, kind.equipSlot };
        FrameSendMessage(Child(PVP_PAGE_CHILD_ITEMS), PVP_LIST_MSG_SET_CONTEXT, const_cast<PvpListContext *>(&items), nullptr);
        const unsigned equipment = GmItemGetAgentEquip(m_agent);
        ItemEquipTemplate t{};
        const ItemEquipTemplateEntry * found = nullptr;
        if (ItemCliGetEquipTemplate(equipment, &t))
            for (unsigned i = 0; i < t.count && i < ITEM_EQUIP_TEMPLATE_ENTRIES && !found; ++i) {
                const ItemEquipTemplateEntry & e = t.entry[i];
                if (!EntryValid(e)) {
                    LogMsg(1, "PvpItem: template entry %u (slot %u, item %u) past the tables ignored", i, e.equipSlot, e.pvpItemIndex);
                    continue;
                }
                // Several pages may share a slot, so the item type has to fit this page as well.
                // An entry with item 0 has no type to compare and matches by slot alone.
                if (e.equipSlot == kind.equipSlot && (e.pvpItemIndex == 0 || PvpItemPageHasType(m_kind, ConstItemPvpGetItem(e.pvpItemIndex).itemType)))
                    found = &e;
            }
        if (found) {
            // Item 0 gives no type, so one is assumed from the slot to let the upgrade lists be
            // filled.
            const unsigned type = found->pvpItemIndex ? ConstItemPvpGetItem(found->pvpItemIndex).itemType : PvpItemSlotAssumedType(found->equipSlot);
            const PvpListContext upgrades = { m_agent, m_kind, type, p, found->equipSlot };
            SetUpgrades(upgrades, found->unlockId, found->unlockCount);
        }
        const unsigned worn = ItemCliGetEquippedItem(equipment, kind.equipSlot, nullptr);
        const bool kept = worn && (ItemCliGetData(worn).flags & CREATED_FLAGS) == CREATED_FLAGS;
        // A worn item with both flags is preselected as 0, so Create in the window can send
        // upgrades without running into its notice. This follows SetUpgrades on purpose of order:
        // if the selection raises a notification, OnChildNotify passes no unlocks and leaves
        // selections that the lists report in place.
        FrameSendMessage(Child(PVP_PAGE_CHILD_ITEMS), PVP_LIST_MSG_SELECT, AsMsg(found && !kept ? found->pvpItemIndex : 0), nullptr);
    }
    // Folds a hidden list and a list without a selection into 0, the value the window skips when
    // it collects upgrades.
    uint32_t SelectionOf (int32_t child) const {
        const FrameId list = Child(child);
        if (!FrameIsShown(list))
            return 0;
        int32_t selection = PVP_SELECTION_NONE;
        FrameSendMessage(list, PVP_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection == PVP_SELECTION_NONE ? 0 : (uint32_t)selection;
    }
    PvpPageRecord Record () const {
        PvpPageRecord r = {};
        r.pvpItem = SelectionOf(PVP_PAGE_CHILD_ITEMS);
        r.unlock5 = SelectionOf(PVP_PAGE_CHILD_LIST_5);
        r.unlock6 = SelectionOf(PVP_PAGE_CHILD_LIST_6);
        r.unlock3 = SelectionOf(PVP_PAGE_CHILD_LIST_3);
        const FrameId picker = Child(PVP_PAGE_CHILD_PICKER);
        if (FrameIsShown(picker)) {
            uint32_t index = GM_CTL_COLOR_PICK_NONE;
            FrameSendMessage(picker, GM_CTL_COLOR_PICK_MSG_GET, nullptr, &index);
            // The range check also covers a picker that writes nothing, as long as the preset
            // index lies outside the table; such an index gives colour 0.
            r.color = index < PVP_COLORS ? PVP_COLOR_CODES[index] : 0;
        }
        return r;
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == PVP_PAGE_CHILD_PICKER && n.notifyId == GM_CTL_COLOR_PICK_NOTIFY_SELECT) {
            // The value is passed on unchanged, and the window sends it to the other pages, whose
            // pickers take it as their selection.
            FrameNotifyParent(m_frameId, PVP_PAGE_NOTIFY_COLOR, n.value, nullptr);
            return;
        }
        if (n.notifyId != PVP_LIST_NOTIFY_SELECTED)
            return;
        // A real item brings its own type and slot, so the upgrade lists must be refitted before
        // the parent hears of the choice and reads the record. For 0 or no selection they keep
        // their present context.
        if (n.childId == PVP_PAGE_CHILD_ITEMS && n.value != 0 && n.value != (uint32_t)PVP_SELECTION_NONE) {
            const unsigned p = Profession();
            if (p != PVP_PROFESSION_NONE) {
                const unsigned type = ConstItemPvpGetItem(n.value).itemType;
                const PvpListContext upgrades = { m_agent, m_kind, type, p, ItemTypeGetEquipSlot(type) };
                SetUpgrades(upgrades, nullptr, 0);
            }
        }
        FrameNotifyParent(m_frameId, PVP_PAGE_NOTIFY_CHOICE, 0, nullptr);
    }
    // Two columns under the label, measured from the bottom left. With W = 400, H = 300, h = 16
    // and a label 16 high, top is 32, f is 192 and g is 126. The right column then starts at x =
    // 192, and its two lists fill y = 142 to 268 and 0 to 126, with a gap of 16.
    void OnLayout (const FrameMsgLayout & layout) override {
        const float W = layout.width, H = layout.height;
        if (W <= 0 || H <= 0)
            return;
        const float h = FrameGetTextHeight(m_frameId), a = h / 2;
        MathVec2 text{};
        const FrameId label = Child(PVP_PAGE_CHILD_TEXT);
        FrameMeasure(&text, label, { W, H });
        FrameSetRect(label, { 0, H - text.y }, { std::min(W, text.x), text.y });
        const float top = text.y + h;
        const float f = std::max(0.0f, W / 2 - a), g = std::max(0.0f, (H - top) / 2 - a);
        const FrameId picker = Child(PVP_PAGE_CHILD_PICKER);
        const bool pickerShown = FrameIsShown(picker);
        // Hidden lists are left out, so the ones after them move up into the free places.
        std::vector<FrameId> shown;
        for (const UpgradeList & u : s_upgrades)
            if (FrameIsShown(Child(u.child)))
                shown.push_back(Child(u.child));
        float itemTop = H - top;
        const float pickerHeight = pickerShown ? 0.1f * g : 0;
        if (pickerShown) {
            FrameSetRect(picker, { 0, itemTop - pickerHeight }, { f, pickerHeight });
            itemTop -= pickerHeight;
        }
        // The item list gives up the lower half when a third list needs it, and also whenever the
        // picker is visible.
        const bool half = shown.size() == 3 || pickerShown;
        const float itemHeight = half ? g : std::max(0.0f, itemTop);
        FrameSetRect(Child(PVP_PAGE_CHILD_ITEMS), { 0, itemTop - itemHeight }, { f, itemHeight });
        const float right = W - f;
        const float full = H - top;
        if (shown.size() == 1)
            FrameSetRect(shown[0], { W - right, 0 }, { right, full });
        else if (shown.size() >= 2) {
            FrameSetRect(shown[0], { W - right, full - g }, { right, g });
            FrameSetRect(shown[1], { W - right, 0 }, { right, g });
            // The third list goes below the items and is shortened by the picker's height plus a,
            // because the picker has pushed the items down. In the example above that is 126 -
            // 12.6 - 8 = 105.4.
            if (shown.size() == 3)
                FrameSetRect(shown[2], { 0, 0 }, { f, std::max(0.0f, g - (pickerShown ? pickerHeight + a : 0)) });
        }
    }
    // Answers the window's messages. A request for the record without a result buffer is accepted
    // and does nothing, and SET_COLOR goes straight to the picker, as the page keeps no colour
    // itself.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * p = static_cast<CPvpPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PVP_PAGE_MSG_REFRESH:
                p->Refresh();
                break;
            case PVP_PAGE_MSG_GET_RECORD:
                if (result)
                    *static_cast<PvpPageRecord *>(result) = p->Record();
                break;
            case PVP_PAGE_MSG_SET_AGENT:
                p->SetAgent((uint32_t)(uintptr_t)msg);
                break;
            case PVP_PAGE_MSG_SET_COLOR:
                FrameSendMessage(p->Child(PVP_PAGE_CHILD_PICKER), GM_CTL_COLOR_PICK_MSG_SELECT, msg, nullptr);
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

} // namespace

int32_t PvpItemPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpPage>(hdr, msg, result);
}
