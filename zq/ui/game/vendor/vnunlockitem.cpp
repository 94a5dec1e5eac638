// The item unlock page: the item-type buttons that ask for a type's offer,
// the offered components grouped by profession in one scrolling list, the
// selected one in a detail cell with its price in reward points or a free
// unlock, and the unlock with its outcome.
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {

// Some messages carry a number in the pointer argument itself. Word packs it and WordOf unpacks
// it; such a pointer refers to no memory and must not be followed.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

constexpr uint32_t TEXT_UNLOCK = 1072;
constexpr uint32_t TEXT_INTRO = 1073;
constexpr uint32_t TEXT_UNLOCKED = 1076;
constexpr uint32_t TEXT_COMMON_GROUP = 61766;
constexpr uint32_t COLOR_NAME = 0xfff0f0f0;
constexpr float LINE = 16.0f;
constexpr float BUTTON_WIDTH = 100.0f;
constexpr float BUTTON_HEIGHT = 24.0f;
constexpr float TYPE_GAP = 4.0f;

// The type buttons' types, child VN_UNLOCK_ITEM_CHILD_TYPE_FIRST on.
constexpr uint32_t s_buttonTypes[VN_UNLOCK_ITEM_TYPES] = { 0, 27, 2, 15, 5, 26, 32, 35, 36, 12, 22, 40 };
// The target types whose components are unlocked in the second group.
constexpr uint32_t s_upgradeTargets[] = { 2, 5, 12, 15, 22, 24, 26, 27, 32, 35, 36, 37, 38, 39, 40, 41 };

// The unlock cost is the one source for this: 0 means unlocked. It is asked anew on each call and
// nothing is cached, so a change in the client's data shows at the next refresh.
bool IsUnlocked (uint32_t itemId) {
    return ItemCliGetUnlockCost(itemId) == 0;
}

// A rectangle in frame coordinates (y grows upward), taken from at its
// edges as the page lays out.
struct Room {
    float left, bottom, right, top;

    // Width and Height stop at 0, so a page too small for its parts gives empty rectangles rather
    // than negative sizes.
    float Width () const { return std::max(0.0f, right - left); }
    float Height () const { return std::max(0.0f, top - bottom); }
    // The edge that moves stops at the opposite one. With bottom 0 and top 10, taking 16 leaves
    // top at 0, and later parts get a height of 0.
    void TakeTop (float h) { top = std::max(bottom, top - h); }
    void TakeBottom (float h) { bottom = std::min(top, bottom + h); }
};

// Returns only the height the frame asks for, raised to least, so a frame that measures as nothing
// still gets its line.
float Measured (FrameId frame, float width, float height, float least) {
    MathVec2 size{};
    FrameMeasure(&size, frame, { width, height });
    return std::max(size.y, least);
}

// One offered component: the cell of the vendor lists with an unlocked
// mark and forms of its own.
class CUnlockItemCell : public CVnItem {
public:
    // An empty cell has id 0 and counts as not unlocked, so a cleared detail cell takes the plain
    // form.
    bool Unlocked () const { return m_itemId && IsUnlocked(m_itemId); }
    // Four forms: row or detail, each plain or unlocked. The answer depends on the current item,
    // so the form has to be applied again when the item changes.
    const wchar_t * FormName () const override {
        if (Unlocked())
            return IsDetail() ? L"VnUnlockItem-Item-Unlocked-Detail" : L"VnUnlockItem-Item-Unlocked";
        return IsDetail() ? L"VnUnlockItem-Item-Detail" : L"VnUnlockItem-Item";
    }
    void CreateChildren () override {
        const FrameId tag = FrameCreate(m_frameId, 0x88000, VN_UNLOCK_CELL_CHILD_TAG, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_UNLOCKED)), L"TxtTag");
        // The tag starts hidden; VnItemUpdate decides on it once the cell has an item.
        FrameShow(tag, false);
        CtlTextMlSetTextColor(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), COLOR_NAME);
        // Applied after the tag is made, so that the form finds it among the children.
        FrameApplyForm(m_frameId, FormName());
    }
    // An unlocked component's name leaves out what is left to unlock.
    void VnItemGetShowFlags (uint32_t * flags) override {
        // Clears the lowest flag bit and leaves the rest as they came.
        if (flags && Unlocked())
            *flags &= ~1u;
    }
    void VnItemUpdate (bool newItem) override {
        // The detail cell is used for one component after another, so the mark and the form are
        // set again for each new item. This goes before the base update, which then works on the
        // form that matches the item.
        if (newItem) {
            FrameShow(FrameGetChild(m_frameId, VN_UNLOCK_CELL_CHILD_TAG), Unlocked());
            FrameApplyForm(m_frameId, FormName());
        }
        CVnItem::VnItemUpdate(newItem);
    }
    void VnItemSetTooltip () override {
        const GmTipItemCreate tip = { m_itemId, VN_UNLOCK_CELL_TIP_SECTIONS };
        FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
    }
};

// The components of one profession (or the common group) under a
// collapsible header.
class CUnlockItemGroup : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId List () const { return Child(VN_UNLOCK_GROUP_CHILD_LIST); }
    FrameId Header () const { return Child(VN_UNLOCK_GROUP_CHILD_HEADER); }

    // The parameter is the profession packed as a word, not a pointer. 0 makes the common group,
    // and VN_PROFESSION_NONE a bare list with no header, as used for components that go into a
    // target item.
    void OnCreate (void * param) override {
        const uint32_t profession = WordOf(param);
        const FrameId list = FrameCreate(m_frameId, 0x300, VN_UNLOCK_GROUP_CHILD_LIST, CtlFrameListSelectProc, nullptr, L"ListItems");
        FrameSetMouseFlags(list, 0, 0xffffffffu);
        // Without a header there is nothing to fold the list with, so it stays shown; Header()
        // gives 0 from then on and Stack leaves no room for one.
        if (profession == VN_PROFESSION_NONE)
            return;
        // A profession past the table falls back to entry 0, so a bad value cannot index past the
        // names.
        const uint32_t name = profession == 0 ? TEXT_COMMON_GROUP : ConstCharGetProfessionName(profession < CHAR_PROFESSIONS ? profession : 0);
        const FrameId header = FrameCreate(m_frameId, 0x300, VN_UNLOCK_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(name)), L"Header");
        // The common group and the group of the controlled character's primary profession start
        // open, the others folded.
        const bool open = profession == 0 || profession == CharCliAgentGetPrimaryProf(CharCliAgentGetControlled());
        // The header's open state and the list's visibility are two separate things, so both are
        // set from the same value here; the toggle notification keeps them together later.
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, Word(open ? 1 : 0), nullptr);
        FrameShow(list, open);
    }
    // The item id is also the row's code, so a lookup by id finds a duplicate. Id 0 is refused,
    // which lets Selected use 0 for no selection.
    void Add (uint32_t itemId) {
        if (!itemId || CtlFrameListGetItemFrameId(List(), (int32_t)itemId))
            return;
        // The record lives on this stack, so the new cell has to read the id while it is being
        // created.
        const uint32_t record[1] = { itemId };
        CtlFrameListAddItem(List(), 0, (int32_t)itemId, VnUnlockItemCellProc, const_cast<uint32_t *>(record));
        FrameInvalidateLayout(m_frameId);
    }
    uint32_t Selected () const {
        int32_t code = 0;
        return CtlFrameListGetSelection(List(), &code) ? (uint32_t)code : 0;
    }
    // The new component takes the old one's place (after its previous
    // row, else before its next) and its selection; new id 0 only removes.
    void Replace (uint32_t oldId, uint32_t newId) {
        // A group that does not hold the old component does nothing, which is why the page can
        // send the replacement to all its groups without finding the right one first.
        const FrameId list = List();
        if (!CtlFrameListGetItemFrameId(list, (int32_t)oldId))
            return;
        FrameId prev = 0, next = 0;
        int32_t prevCode = 0, nextCode = 0;
        // The neighbours and the selection are read before the old row is removed, since they are
        // looked up by its code.
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_BEFORE, (int32_t)oldId, &prev, &prevCode);
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, (int32_t)oldId, &next, &nextCode);
        const bool selected = Selected() == oldId;
        // In rows 10, 20, 30, replacing 20 by 25 removes 20, adds 25 and moves it after 10.
        // Replacing 10 by 15 finds no previous row, so 15 goes before 20. A lone row has no
        // neighbour and the new one stays where Add puts it.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(oldId), nullptr);
        if (newId && !CtlFrameListGetItemFrameId(list, (int32_t)newId)) {
            Add(newId);
            if (prev)
                CtlFrameListMoveItem(list, (int32_t)newId, CTL_FRAMELIST_REL_AFTER, prevCode);
            else if (next)
                CtlFrameListMoveItem(list, (int32_t)newId, CTL_FRAMELIST_REL_BEFORE, nextCode);
            // In a folded group the new row is not selected, as the selection would be on
            // something the player cannot see.
            if (selected && FrameIsShown(list))
                CtlFrameListSetSelection(list, (int32_t)newId);
        }
        FrameInvalidateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == VN_UNLOCK_GROUP_CHILD_HEADER && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
            // The header sends its new state as the value, nonzero for open.
            FrameShow(List(), n.value != 0);
            // Folding changes the group's height, so the list of groups around it needs a new
            // layout too; with only the group's own, the groups below would keep their old places.
            FrameInvalidateLayout(m_frameId);
            FrameInvalidateLayout(FrameGetParent(m_frameId));
            FrameUpdateLayout(m_frameId);
            return;
        }
        if (n.childId != VN_UNLOCK_GROUP_CHILD_LIST)
            return;
        switch (n.notifyId) {
            case CTL_FRAMELIST_NOTIFY_ITEM:
                if (n.value) {
                    // The inner list wraps a row's notification in its own and passes its address
                    // in the value. The row's child id is the item id, which goes on to the parent
                    // with the activation.
                    const FrameNotify & row = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                    if (row.notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK)
                        FrameNotifyParent(m_frameId, VN_UNLOCK_GROUP_NOTIFY_ACTIVATED, (uint32_t)row.childId, nullptr);
                }
                break;
            case CTL_FRAMELIST_NOTIFY_DESELECTED:
                // Passed up so that the page can empty the detail cell when the selection is gone.
                FrameNotifyParent(m_frameId, VN_UNLOCK_GROUP_NOTIFY_CLEARED, n.value, nullptr);
                break;
            case CTL_FRAMELIST_NOTIFY_SELECTED:
                // Two notifications in this order: the first tells the list of groups that this
                // group wants to be its selected item, the second gives the page the component.
                // SelectedItem goes through the selected group, so the group has to be selected
                // before the page looks.
                FrameNotifyParent(m_frameId, VN_UNLOCK_GROUP_NOTIFY_SELECT, 0, nullptr);
                // Handlers of the first notification run before this line and may have destroyed
                // the group, so it is checked before the second is sent.
                if (FrameIsValid(m_frameId))
                    FrameNotifyParent(m_frameId, VN_UNLOCK_GROUP_NOTIFY_SELECTED, n.value, nullptr);
                break;
            default:
                break;
        }
    }
    // The header on top, the list under it when open.
    float Stack (float width, float height, bool place) const {
        float top = 0;
        if (const FrameId header = Header()) {
            const float h = Measured(header, width, height, LINE);
            if (place)
                FrameSetRect(header, { 0, height - h }, { width, h });
            top = h;
        }
        // Offsets count down from the top edge. At height 100, a header of 16 sits at y 84 and a
        // list of 40 under it at y 44, and the result is 56. A folded list adds nothing.
        const FrameId list = List();
        if (FrameIsShown(list)) {
            MathVec2 size{};
            FrameMeasure(&size, list, { width, 0 });
            if (place)
                FrameSetRect(list, { 0, height - top - size.y }, { width, size.y });
            top += size.y;
        }
        return top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, measure.height, false) };
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * group = static_cast<CUnlockItemGroup *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_UNLOCK_GROUP_MSG_CLEAR_SELECTION:
                CtlFrameListClearSelection(group->List());
                return true;
            // The group is itself an item of a selecting list, but being selected changes nothing
            // in its look, so the message is taken and dropped.
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
                return true;
            case VN_UNLOCK_GROUP_MSG_ADD:
                if (msg)
                    group->Add(*static_cast<const uint32_t *>(msg));
                return true;
            // The answer is written through result; a caller that gives no place for it gets a log
            // line instead of a write through null.
            case VN_UNLOCK_GROUP_MSG_GET_SELECTED:
                if (result)
                    *static_cast<uint32_t *>(result) = group->Selected();
                else
                    LogMsg(2, "Vendor: a component group was asked for its selection without a place for it");
                return true;
            // This comes from the page's OnReplaced, which has already checked the new id; the
            // group does not subscribe to the message itself.
            case UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED:
                if (msg) {
                    const auto & r = *static_cast<const UiMsgVendorUnlockItemReplaced *>(msg);
                    group->Replace(r.oldItemId, r.newItemId);
                }
                return true;
            default:
                return false;
        }
    }
};

class CUnlockItemPage : public UiCtlInstance {
public:
    // True from a request that was sent until its done or failed message. While it is set the
    // unlock button is off, Unlock returns at once, and only then are those two messages acted on.
    bool m_transactionPending = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The lists are nested: the view's page is a frame list of groups, and each group holds a
    // frame list of components.
    FrameId Groups () const { return CtlViewGetPage(Child(VN_UNLOCK_ITEM_CHILD_LIST)); }
    // Groups are looked up by the code VnUnlockItemGroupOf gives, which is also their item code in
    // the outer list.
    FrameId Group (uint32_t code) const { return CtlFrameListGetItemFrameId(Groups(), (int32_t)code); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        // A missing or foreign service is only logged; the page is built all the same, as nothing
        // below reads the service.
        if (!service)
            LogMsg(2, "Vendor: the item unlock page was made without its service");
        else if (service->kind != CHAR_TRANSACTION_UNLOCK_ITEM)
            LogMsg(2, "Vendor: the item unlock page was made for a service of kind %u", service->kind);
        const FrameId summary = FrameCreate(m_frameId, 0x1100, VN_UNLOCK_ITEM_CHILD_SUMMARY, VnAccountFeaturesSummaryProc, nullptr, L"Summary");
        if (FrameIsValid(summary))
            FrameAddClass(summary, UiCtlBackgroundProc, 8);
        FrameCreate(m_frameId, 0x20100, VN_UNLOCK_ITEM_CHILD_UNLOCK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_UNLOCK)), L"BtnUnlock");
        FrameCreate(m_frameId, 0x20100, VN_UNLOCK_ITEM_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnClose");
        // The detail cell uses the same proc as the rows, told apart by the detail style, and
        // stays hidden until a component is selected.
        FrameShow(FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | 0x100, VN_UNLOCK_ITEM_CHILD_DETAIL, VnUnlockItemCellProc, nullptr, L"Detail"), false);
        CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20100, VN_UNLOCK_ITEM_CHILD_LIST, UiCtlViewProc, &page, L"ListGroups");
        if (FrameIsValid(view))
            FrameAddClass(view, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL | 0x100, VN_UNLOCK_ITEM_CHILD_POINTS, VnRewardPointsProc, nullptr, L"Points");
        FrameShow(FrameCreate(m_frameId, VN_REWARD_POINTS_STYLE_WARN | 0x100, VN_UNLOCK_ITEM_CHILD_PRICE, VnRewardPointsProc, nullptr, L"Price"), false);
        CtlTextMlSetCodedText(FrameCreate(m_frameId, 0x100, VN_UNLOCK_ITEM_CHILD_TEXT, CtlTextMlProc, nullptr, L"TxtIntro"), TextEncode(TEXT_INTRO));
        // The last button starts the radio group, so it is made first.
        const int32_t last = VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + (int32_t)VN_UNLOCK_ITEM_TYPES - 1;
        MakeTypeButton(last, CTL_BTN_STYLE_RADIO | CTL_BTN_STYLE_GROUP);
        for (int32_t child = VN_UNLOCK_ITEM_CHILD_TYPE_FIRST; child < last; ++child)
            MakeTypeButton(child, CTL_BTN_STYLE_RADIO);
        // Marks the first type, whose value is 0, as the one chosen when the page opens.
        CtlBtnSetChecked(Child(VN_UNLOCK_ITEM_CHILD_TYPE_FIRST), true);
        RefreshButton();
        // Subscribed last, when the children that the message handlers reach for all exist.
        for (uint32_t id : { UI_MSG_ACCOUNT_FEATURE_CHANGED, UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED })
            FrameSubscribe(m_frameId, id);
    }
    // The button carries its item type as its value, and ChooseType reads it back from there, so
    // this is where child id and type are tied together.
    void MakeTypeButton (int32_t child, uint32_t style) {
        const FrameId button = FrameCreate(m_frameId, style, child, VnItemTypeButtonProc, nullptr, nullptr);
        FrameSendMessage(button, VN_SELECTOR_MSG_SET_VALUE, Word(VnUnlockItemButtonType(child)), nullptr);
    }

    // The selected group's selected component, 0 for none.
    uint32_t SelectedItem () const {
        int32_t code = 0;
        // No selected group means no component, even if some inner list still has a selection of
        // its own.
        if (!CtlFrameListGetSelection(Groups(), &code))
            return 0;
        uint32_t itemId = 0;
        FrameSendMessage(Group((uint32_t)code), VN_UNLOCK_GROUP_MSG_GET_SELECTED, nullptr, &itemId);
        return itemId;
    }
    // The button is on when no request is pending, a component is selected, it still has a cost,
    // and the price control finds the points enough. Whatever changes one of these has to call
    // this again, since nothing else updates the button.
    void RefreshButton () {
        bool enable = false;
        if (!m_transactionPending) {
            const uint32_t itemId = SelectedItem();
            uint32_t affordable = 0;
            // The cost is asked again here, so a component unlocked while it is selected turns the
            // button off. The affordability comes from the price control, so ShowItem has to set
            // the price there first.
            if (itemId && !IsUnlocked(itemId))
                FrameSendMessage(Child(VN_UNLOCK_ITEM_CHILD_PRICE), VN_REWARD_POINTS_MSG_CAN_AFFORD, nullptr, &affordable);
            enable = affordable != 0;
        }
        FrameEnable(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK), enable ? 1 : 0);
    }
    // The summary and the price control each work by cost kind, so both are set here and cannot
    // drift apart.
    void SetKind (uint32_t kind) {
        FrameSendMessage(Child(VN_UNLOCK_ITEM_CHILD_SUMMARY), VN_FEATURES_SUMMARY_MSG_SET_KIND, Word(kind), nullptr);
        FrameSendMessage(Child(VN_UNLOCK_ITEM_CHILD_PRICE), VN_REWARD_POINTS_MSG_SET_KIND, Word(kind), nullptr);
    }
    void ResetDetail () {
        SetKind(VN_COST_KIND_NONE);
        FrameShow(Child(VN_UNLOCK_ITEM_CHILD_PRICE), false);
        const FrameId detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        // Hiding the cell is not enough: OnLayout shows it again for as long as it holds an item
        // id, so the item has to be cleared as well.
        FrameSendMessage(detail, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
        FrameShow(detail, false);
        FrameInvalidateLayout(m_frameId);
        RefreshButton();
    }
    // Fills the price, the detail cell and the cost kind for one component. Cost 0 means it is
    // already unlocked: it then has no kind and no price, but its detail is still shown.
    void ShowItem (uint32_t itemId) {
        const uint32_t cost = ItemCliGetUnlockCost(itemId);
        const FrameId price = Child(VN_UNLOCK_ITEM_CHILD_PRICE);
        if (cost) {
            uint32_t kind = VN_COST_KIND_NONE;
            // The type is checked first, so the upgrade type is looked at just for components. If
            // no kind fits, the line is logged and the kind stays VN_COST_KIND_NONE.
            if (ItemCliGetData(itemId).type == ITEM_TYPE_COMPONENT && !VnUnlockItemCostKind(ItemCliGetUpgradeType(itemId), &kind))
                LogMsg(2, "Vendor: component %u upgrades type %u, which has no unlock", itemId, ItemCliGetUpgradeType(itemId));
            SetKind(kind);
            FrameSendMessage(price, VN_REWARD_POINTS_MSG_SET_PRICE, Word(cost), nullptr);
            FrameShow(price, true);
        } else {
            SetKind(VN_COST_KIND_NONE);
            FrameShow(price, false);
        }
        const FrameId detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        const uint32_t record[1] = { itemId };
        FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, const_cast<uint32_t *>(record), nullptr);
        FrameShow(detail, true);
        // The new layout has the last word on the detail cell: it hides it again if the list would
        // be left too low.
        FrameInvalidateLayout(m_frameId);
        RefreshButton();
    }
    // The rows and the detail go together, so the page does not show a component whose row is
    // gone.
    void ClearList () {
        FrameSendMessage(Groups(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        ResetDetail();
    }

    void ChooseType (int32_t child) {
        // The buttons check one another out: one type is chosen at a time.
        for (int32_t c = VN_UNLOCK_ITEM_CHILD_TYPE_FIRST; c < VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + (int32_t)VN_UNLOCK_ITEM_TYPES; ++c)
            if (c != child)
                CtlBtnSetChecked(Child(c), false);
        // Starts at VN_ITEM_TYPE_NONE, the value that stands if the button does not answer.
        uint32_t type = VN_ITEM_TYPE_NONE;
        FrameSendMessage(Child(child), VN_SELECTOR_MSG_GET_VALUE, nullptr, &type);
        // The old components go at once rather than when the answer comes, so they are not shown
        // under the newly chosen type in the meantime.
        ClearList();
        // The low 24 bits carry the item type, and the constant is joined to them to make it an
        // offer request. The mask keeps a type from spilling into the bits above; the list is
        // filled later by OnOffer.
        CharCliSendInteract((type & 0xffffff) | VN_INTERACT_UNLOCK_ITEM_OFFER);
    }

    void OnOffer (const UiMsgVendorUnlockItemOffer & offer) {
        if (offer.kind != CHAR_TRANSACTION_UNLOCK_ITEM)
            return;
        // Checked before ClearList, so a broken message leaves the present list alone. A count of
        // 0 is a valid offer and empties the list.
        if (offer.count && !offer.itemIds) {
            LogMsg(2, "Vendor: a component offer of %u items without its items, ignored", offer.count);
            return;
        }
        ClearList();
        unsigned count = offer.count;
        // Bounds the number of rows one message can create; the items past the limit are left out.
        if (count > VN_UNLOCK_ITEM_OFFER_MAX) {
            LogMsg(2, "Vendor: a component offer of %u items cut to %u", count, VN_UNLOCK_ITEM_OFFER_MAX);
            count = VN_UNLOCK_ITEM_OFFER_MAX;
        }
        // Remembers the ids over the whole offer. A group's own check sees just its own rows, so
        // it would not catch a repeat that lands elsewhere.
        std::unordered_set<uint32_t> listed;
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t itemId = offer.itemIds[i];
            // An id that is not acceptable never reaches insert, so the message about a component
            // offered twice is logged only for one that was really taken before.
            if (!Acceptable(itemId) || !listed.insert(itemId).second) {
                if (itemId && listed.count(itemId))
                    LogMsg(2, "Vendor: component %u offered twice, the second left out", itemId);
                continue;
            }
            const uint32_t target = ItemCliGetUpgradeType(itemId);
            const uint32_t profession = ItemCliGetProfession(itemId);
            if (!target && profession > VN_PROFESSION_NONE)
                LogMsg(2, "Vendor: component %u of profession %u joins the common group", itemId, profession);
            const uint32_t code = VnUnlockItemGroupOf(target, profession);
            FrameId group = Group(code);
            // A group is made when its first component turns up, so a profession with nothing on
            // offer has no empty header in the list.
            if (!group) {
                // Components with a target and those of the common group both get code 0. The
                // value tells them apart as the group is made: a target gives VN_PROFESSION_NONE
                // and so a list without a header.
                const uint32_t value = target ? VN_PROFESSION_NONE : code;
                group = CtlFrameListAddItem(Groups(), 0x300, (int32_t)code, VnUnlockItemGroupProc, Word(value));
                if (!group) {
                    LogMsg(2, "Vendor: no group for component %u", itemId);
                    continue;
                }
            }
            FrameSendMessage(group, VN_UNLOCK_GROUP_MSG_ADD, const_cast<uint32_t *>(&itemId), nullptr);
        }
        RefreshButton();
    }
    // A component the page can list: known, of the component type, and
    // for a target type that has a cost kind (each other left out, logged).
    static bool Acceptable (uint32_t itemId) {
        // The id is checked before its data is read below, so ItemCliGetData is not asked about an
        // unknown item.
        if (!itemId || !ItemCliValidate(itemId)) {
            LogMsg(2, "Vendor: offered component %u is not known, left out", itemId);
            return false;
        }
        if (ItemCliGetData(itemId).type != ITEM_TYPE_COMPONENT) {
            LogMsg(2, "Vendor: offered item %u is not a component, left out", itemId);
            return false;
        }
        uint32_t kind;
        // The same rule ShowItem uses for the price, so a component that gets into the list also
        // has a kind to be priced by.
        if (!VnUnlockItemCostKind(ItemCliGetUpgradeType(itemId), &kind)) {
            LogMsg(2, "Vendor: offered component %u upgrades type %u, which has no unlock, left out", itemId, ItemCliGetUpgradeType(itemId));
            return false;
        }
        return true;
    }
    bool Listed (uint32_t itemId) const {
        // The id may be in any group, so all are searched; groups being destroyed no longer count
        // as listing anything.
        for (FrameId g = FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0); g; g = FrameGetRelative(Groups(), FRAME_REL_NEXT_CHILD, g))
            if (!FrameIsDestroying(g) && CtlFrameListGetItemFrameId(FrameGetChild(g, VN_UNLOCK_GROUP_CHILD_LIST), (int32_t)itemId))
                return true;
        return false;
    }
    // Messages of another kind, and those for a component this page does not list, end here.
    void OnReplaced (const UiMsgVendorUnlockItemReplaced & replaced) {
        if (replaced.kind != CHAR_TRANSACTION_UNLOCK_ITEM || !replaced.oldItemId || !Listed(replaced.oldItemId))
            return;
        // Works on a copy, as the new id may be set to 0 below, which tells the groups to remove
        // the old row and add none.
        UiMsgVendorUnlockItemReplaced r = replaced;
        // If 20 is replaced by 30 and 30 already has a row, the new id becomes 0: 20 goes and 30
        // stays once. Replace checks just its own group, so a row in another group has to be found
        // here.
        if (r.newItemId && r.newItemId != r.oldItemId && Listed(r.newItemId)) {
            LogMsg(2, "Vendor: component %u replaced by %u, which is listed already", r.oldItemId, r.newItemId);
            r.newItemId = 0;
        } else if (r.newItemId && !Acceptable(r.newItemId))
            r.newItemId = 0;
        // Tested after the checks above, so a component replaced by itself stays if it is still
        // acceptable and is removed if it is not.
        if (r.newItemId == r.oldItemId)
            return;
        for (FrameId g = FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0); g;) {
            // The next group is taken before the message is sent, so the walk does not depend on
            // what the handler does to the current one.
            const FrameId next = FrameGetRelative(Groups(), FRAME_REL_NEXT_CHILD, g);
            if (!FrameIsDestroying(g))
                FrameSendMessage(g, UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED, &r, nullptr);
            g = next;
        }
        // The replacement may have moved the selection or changed what is left to pay, so the
        // button is worked out again.
        RefreshButton();
    }

    void Unlock () {
        if (m_transactionPending)
            return;
        uint32_t itemId = SelectedItem();
        if (!itemId)
            return;
        const uint32_t quantity = 1;
        // One item, so the id and the quantity are each passed as an array of length 1. If the
        // request is not sent, the page is not marked as pending; no answer would come to turn the
        // button on again.
        if (!CharCliVendorTransact(CHAR_TRANSACTION_UNLOCK_ITEM, 0, 0, nullptr, nullptr, 0, 1, &itemId, &quantity))
            return;
        m_transactionPending = true;
        // Turns the button off right away. The row is left as it is: it changes with the replaced
        // message, not with the request.
        RefreshButton();
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId >= VN_UNLOCK_ITEM_CHILD_TYPE_FIRST && n.childId < VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + (int32_t)VN_UNLOCK_ITEM_TYPES) {
            // A click on the chosen button would uncheck it; the mark is put back then, so one
            // type stays chosen and no new offer is asked for.
            if (n.notifyId == CTL_BTN_NOTIFY_CHECKED)
                ChooseType(n.childId);
            else if (n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                CtlBtnSetChecked(Child(n.childId), true);
            return;
        }
        switch (n.childId) {
            case VN_UNLOCK_ITEM_CHILD_LIST: {
                if (n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
                    break;
                // The view's list wraps the group's notification as the group's list wraps a
                // row's, so this is the group's own message, with the item id as its value.
                const FrameNotify & group = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                // A double click is turned into a click on the unlock button, so both ways of
                // unlocking run through the same check.
                if (group.notifyId == VN_UNLOCK_GROUP_NOTIFY_SELECTED)
                    ShowItem(group.value);
                else if (group.notifyId == VN_UNLOCK_GROUP_NOTIFY_CLEARED)
                    ResetDetail();
                else if (group.notifyId == VN_UNLOCK_GROUP_NOTIFY_ACTIVATED)
                    FrameSendMessage(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            }
            case VN_UNLOCK_ITEM_CHILD_UNLOCK:
                // The enabled state is tested here because a double click sends the click message
                // without looking whether the button is on.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && FrameIsEnabled(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK)))
                    Unlock();
                break;
            case VN_UNLOCK_ITEM_CHILD_CLOSE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Parts are cut from the top (text, points, type buttons) and from the bottom (buttons, price,
    // summary, detail), and the list gets what is left. The order of the calls is the order on the
    // page, so moving one moves its part.
    void OnLayout (const FrameMsgLayout & layout) override {
        Room room = { 0, 0, layout.width, layout.height };
        const float w = room.Width();
        // The rectangle is set before the room shrinks, as its lower edge is counted from the
        // present top.
        auto placeTop = [&] (FrameId f, float h) {
            FrameSetRect(f, { room.left, room.top - h }, { room.Width(), h });
            room.TakeTop(h);
        };
        const FrameId text = Child(VN_UNLOCK_ITEM_CHILD_TEXT);
        placeTop(text, Measured(text, w, layout.height, LINE));
        room.TakeTop(LINE / 2);
        const FrameId points = Child(VN_UNLOCK_ITEM_CHILD_POINTS);
        placeTop(points, Measured(points, w, layout.height, LINE));
        room.TakeTop(4);
        // The type buttons stand in one row at their own widths, hanging from the same top edge;
        // the tallest decides how much height the row takes.
        float x = room.left, tallest = 0;
        for (int32_t c = VN_UNLOCK_ITEM_CHILD_TYPE_FIRST; c < VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + (int32_t)VN_UNLOCK_ITEM_TYPES; ++c) {
            MathVec2 size{};
            FrameMeasure(&size, Child(c), { w, layout.height });
            FrameSetRect(Child(c), { x, room.top - size.y }, size);
            x += size.x + TYPE_GAP;
            tallest = std::max(tallest, size.y);
        }
        room.TakeTop(tallest + 4);
        const float button = Measured(Child(VN_UNLOCK_ITEM_CHILD_CLOSE), BUTTON_WIDTH, layout.height, BUTTON_HEIGHT);
        // The two buttons keep to the right edge. At width 500 this one starts at 400 and unlock
        // at 296, with a gap of 4 between them. On a narrow page both stop at the left edge.
        FrameSetRect(Child(VN_UNLOCK_ITEM_CHILD_CLOSE), { std::max(room.left, room.right - BUTTON_WIDTH), room.bottom }, { BUTTON_WIDTH, button });
        FrameSetRect(Child(VN_UNLOCK_ITEM_CHILD_UNLOCK), { std::max(room.left, room.right - 2 * BUTTON_WIDTH - 4), room.bottom }, { BUTTON_WIDTH, button });
        room.TakeBottom(button);
        auto placeBottom = [&] (FrameId f, float h, float gap) {
            FrameSetRect(f, { room.left, room.bottom }, { room.Width(), h });
            room.TakeBottom(h + gap);
        };
        const FrameId price = Child(VN_UNLOCK_ITEM_CHILD_PRICE);
        // The price keeps its place even while hidden, so the list does not jump when a selection
        // shows or hides it.
        placeBottom(price, Measured(price, w, layout.height, LINE), 5);
        const FrameId summary = Child(VN_UNLOCK_ITEM_CHILD_SUMMARY);
        const FrameId detail = Child(VN_UNLOCK_ITEM_CHILD_DETAIL);
        // Starts at 1, so a summary that does not answer counts as having nothing to show.
        uint32_t depleted = 1;
        FrameSendMessage(summary, VN_FEATURES_SUMMARY_MSG_DEPLETED, nullptr, &depleted);
        const bool summaryWanted = depleted == 0;
        // Asks for the item and not for visibility: a cell hidden earlier for lack of room still
        // has its item and comes back when the page grows.
        const bool detailWanted = VnItemGetItemId(detail) != 0;
        const float summaryHeight = summaryWanted ? Measured(summary, w, layout.height, LINE) : 0;
        const float detailHeight = detailWanted ? Measured(detail, w, layout.height, 2 * LINE) : 0;
        const VnUnlockItemFit fit = VnUnlockItemFitRoom(room.Height(), summaryWanted, summaryHeight, detailWanted, detailHeight);
        // The final visibility of the summary and the detail is set here on each layout, whatever
        // ShowItem asked for.
        FrameShow(summary, fit.summary);
        // The gaps of 2 and 8 here are the ones VnUnlockItemFitRoom counts with; changing them in
        // one place alone would make the list lower than the fit allows for.
        if (fit.summary)
            placeBottom(summary, summaryHeight, 2);
        FrameShow(detail, fit.detail);
        if (fit.detail)
            placeBottom(detail, detailHeight, 8);
        FrameSetRect(Child(VN_UNLOCK_ITEM_CHILD_LIST), { room.left, room.bottom }, { room.Width(), room.Height() });
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CUnlockItemPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_VENDOR_UNLOCK_ITEM_OFFER:
                if (msg)
                    page->OnOffer(*static_cast<const UiMsgVendorUnlockItemOffer *>(msg));
                return true;
            case UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED:
                if (msg)
                    page->OnReplaced(*static_cast<const UiMsgVendorUnlockItemReplaced *>(msg));
                return true;
            // The summary can become depleted or come back with a feature change, so the layout is
            // redone along with the button.
            case UI_MSG_ACCOUNT_FEATURE_CHANGED:
                FrameInvalidateLayout(page->m_frameId);
                page->RefreshButton();
                return true;
            case UI_MSG_CHAR_STAT_CHANGED:
                // The stat's id is packed in the pointer. Other stats do not bear on the price and
                // are passed over.
                if (WordOf(msg) == VN_STAT_REWARD_POINTS)
                    page->RefreshButton();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE: {
                const auto * kind = static_cast<const uint32_t *>(msg);
                // The message carries a kind and no request id, so the pending flag is what ties
                // the answer to this page's own request.
                if (!kind || *kind != CHAR_TRANSACTION_UNLOCK_ITEM || !page->m_transactionPending)
                    return true;
                page->m_transactionPending = false;
                page->RefreshButton();
                UiPlaySound(UiArtPath(VN_SOUND_UNLOCK).chars);
                return true;
            }
            case UI_MSG_VENDOR_TRANSACTION_FAILED: {
                const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                if (!failed || failed->kind != CHAR_TRANSACTION_UNLOCK_ITEM || !page->m_transactionPending)
                    return true;
                // Cleared before the failure is shown, so the player can try again while the
                // message is up.
                page->m_transactionPending = false;
                page->RefreshButton();
                VnUnlockShowFailure(page->m_frameId, VN_UNLOCK_ITEM_CHILD_MESSAGE, *failed);
                return true;
            }
            default:
                return false;
        }
    }
};

} // namespace

// Works for any child id: below the first button or past the last gives VN_ITEM_TYPE_NONE. The
// second button, index 1, gives 27.
uint32_t VnUnlockItemButtonType (int32_t child) {
    const int32_t index = child - VN_UNLOCK_ITEM_CHILD_TYPE_FIRST;
    return index >= 0 && index < (int32_t)VN_UNLOCK_ITEM_TYPES ? s_buttonTypes[index] : VN_ITEM_TYPE_NONE;
}

// Target 0 has the first item kind, a listed target such as 27 the second, and an unlisted one
// such as 3 gives false. The kind is written in that case too, as VN_COST_KIND_NONE, and costKind
// may be null when only the answer matters.
bool VnUnlockItemCostKind (uint32_t targetType, uint32_t * costKind) {
    uint32_t kind = VN_COST_KIND_NONE;
    if (targetType == 0)
        kind = VN_COST_KIND_ITEM_A;
    else if (std::find(std::begin(s_upgradeTargets), std::end(s_upgradeTargets), targetType) != std::end(s_upgradeTargets))
        kind = VN_COST_KIND_ITEM_B;
    if (costKind)
        *costKind = kind;
    return kind != VN_COST_KIND_NONE;
}

// A target outweighs the profession: all such components share group 0. A profession of
// VN_PROFESSION_NONE or above also goes to 0, so the result is always below VN_PROFESSION_NONE or
// 0.
uint32_t VnUnlockItemGroupOf (uint32_t targetType, uint32_t profession) {
    if (targetType)
        return 0;
    return profession < VN_PROFESSION_NONE ? profession : 0;
}

// Decides what has to give way so the list keeps its minimum height: the summary first, then the
// detail. With room 300, summary 40 and detail 100, the list gets 300 - 42 - 108 = 150. If that is
// too little, dropping the summary makes it 192, and only if that still falls short does the
// detail go.
VnUnlockItemFit VnUnlockItemFitRoom (float room, bool summaryWanted, float summaryHeight, bool detailWanted, float detailHeight) {
    VnUnlockItemFit fit = { summaryWanted, detailWanted };
    // Reads fit by reference, so the second test already counts the room won by dropping the
    // summary. A part that is not wanted takes neither its height nor its gap.
    auto left = [&] { return room - (fit.summary ? summaryHeight + 2 : 0) - (fit.detail ? detailHeight + 8 : 0); };
    if (fit.summary && left() < VN_UNLOCK_ITEM_LIST_MIN_HEIGHT)
        fit.summary = false;
    if (fit.detail && left() < VN_UNLOCK_ITEM_LIST_MIN_HEIGHT)
        fit.detail = false;
    return fit;
}

int32_t VnUnlockItemPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CUnlockItemPage>(hdr, msg, result);
}
int32_t VnUnlockItemGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CUnlockItemGroup>(hdr, msg, result);
}
// Serves both the rows in the groups and the page's detail cell; the style given at creation makes
// the difference.
int32_t VnUnlockItemCellProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CUnlockItemCell>(hdr, msg, result);
}
