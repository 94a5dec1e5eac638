// The collector's page: a reward of the player's choice for the trophies
// the collector asks for. It follows the player's trophy stacks as items
// come and go and, with enough of them, gives the smallest stacks first.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/itemctl.h"


#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps a sorted list of the player's stacks that match the trophy and derives from it the ENOUGH
// flag, the missing text and the accept button. OnCreate builds the frames and fills the list
// through Gather; bag messages then edit it in place, and quantity updates only recount. The
// chosen reward is held by the detail frame, which the selection handler sets and both
// EnableAccept and Accept read back. Accept splits the needed amount over the stacks, sends the
// exchange and sets OUTSTANDING until the vendor answers; the page stays open afterwards.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// These three are separate bits of m_flags: the stacks cover the need, an exchange awaits its
// answer, and the trophy is identified by its loot definition.
constexpr uint32_t ENOUGH = 1;
constexpr uint32_t OUTSTANDING = 2;
constexpr uint32_t LOOT = 4;
constexpr uint32_t TEXT_COUNT = 4;
constexpr uint32_t TEXT_MISSING = 969;

// A list passes on an item's notification inside its own, with value holding the address of the
// inner one. This follows such wrappers until it meets another kind of notification or a zero
// value, and for at most four levels: a double click wrapped once is reached after one step.
const FrameNotify * Unwrap (const FrameNotify & n) {
    const FrameNotify * level = &n;
    for (unsigned depth = 0; depth < 4 && level->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && level->value; ++depth)
        level = reinterpret_cast<const FrameNotify *>((uintptr_t)level->value);
    return level;
}

class CCollectorPage : public UiCtlInstance {
public:
    uint32_t m_flags = 0;
    // The quantity of the collector's trophy item. It stays 0 when no trophy is asked for, which
    // Refresh then counts as enough.
    uint32_t m_needed = 0;
    uint32_t m_trophyDef = 0;
    // The collector's own item, which serves as the sample for definition, quantity, name and
    // icon. Zero means the reward is free, and then no trophy frames or item subscriptions are
    // made.
    uint32_t m_trophyItemId = 0;
    // False when the trophy's definition cannot be found. No item then counts as a trophy, and
    // both the accept button and Accept refuse.
    bool m_exchangeable = true;
    // Item ids in ascending order without repeats, never the collector's own item. The binary
    // searches in OnBagChange and Private depend on that order, so insert at the lower bound or
    // sort again.
    std::vector<uint32_t> m_trophyItemStacks;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The rewards live in the list inside the view, not in the view itself, so list calls have to
    // go through its page.
    FrameId List () const { return CtlViewGetPage(Child(VN_COLLECT_CHILD_LIST)); }

    // The LOOT flag selects the lookup for the collector's item and the player's items alike, so
    // IsTrophy compares definitions of the same sort.
    bool Definition (uint32_t itemId, uint32_t * definition) const {
        return (m_flags & LOOT) ? ItemCliGetLootDef(itemId, definition) : ItemCliGetItemDef(itemId, definition);
    }
    bool IsTrophy (uint32_t itemId) const {
        uint32_t definition = 0;
        return m_trophyItemId && m_exchangeable && itemId && Definition(itemId, &definition) && definition == m_trophyDef;
    }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        const bool ours = service && service->kind == CHAR_TRANSACTION_COLLECT;
        if (!ours)
            LogMsg(2, "Vendor: the collector page was given another service, left empty");
        // The service's word8 carries the trophy's item id. Another service's message is not read
        // for it and counts as no trophy.
        m_trophyItemId = ours ? service->word8 : 0;
        if (m_trophyItemId) {
            m_needed = ItemCliGetQuantity(m_trophyItemId);
            // Has to come before the Definition call below, which reads LOOT to choose its lookup.
            if (ItemCliGetData(m_trophyItemId).flags & ITEM_FLAG_LOOT)
                m_flags |= LOOT;
            if (!Definition(m_trophyItemId, &m_trophyDef)) {
                LogMsg(1, "Vendor: the collector's trophy %u has no definition, no exchange offered", m_trophyItemId);
                m_exchangeable = false;
            }
            FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_NEEDED, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_NUMBER_FIRST, m_needed, 0)), L"TxtNeeded"), 9);
            const FrameId missing = FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_MISSING, CtlTextProc, nullptr, L"TxtMissing");
            FrameSetTextStyle(missing, 2);
            // Starts hidden; Refresh shows it once the stacks have been counted and some are
            // missing.
            FrameShow(missing, 0);
            GmCtlItemImageCreate icon = { VN_ITEM_IMAGE_PLAIN, 0, m_trophyItemId, GM_CTL_ITEM_TYPE_ITEM };
            FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_TROPHY, GmCtlItemImageProc, &icon, L"ImgTrophy");
        }
        // The description does not travel in the service message yet: a
        // word of it is never taken as text.
        FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, L"TxtDescription");
        FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(m_trophyItemId ? VN_TEXT_COLLECT_ACCEPT : VN_TEXT_COLLECT_ACCEPT_FREE)), L"BtnAccept");
        FrameCreate(m_frameId, 0, VN_COLLECT_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL, VN_COLLECT_CHILD_DETAIL, VnItemProc, nullptr, L"Detail");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_COLLECT_CHILD_LIST, UiCtlViewProc, &listDef, L"ListRewards");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        // The form places all but the reward detail, which takes the room
        // left under them (OnLayout).
        FrameApplyForm(m_frameId, L"VnCollect");
        const unsigned count = ours && service->itemIds ? service->count : 0;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t itemId = service->itemIds[i];
            // The item id doubles as the child id in the list, so zero and repeats cannot be
            // added. Ids 7, 0, 7 give one entry and two log lines.
            if (!itemId || CtlFrameListGetItemFrameId(List(), (int32_t)itemId)) {
                LogMsg(1, "Vendor: reward %u listed twice or empty, left out", itemId);
                continue;
            }
            CtlFrameListAddItem(List(), 0, (int32_t)itemId, VnItemProc, &itemId);
        }
        // Needs the frames above, since it ends in Refresh, which sets the missing text and the
        // accept button.
        Gather();
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        if (m_trophyItemId) {
            FrameSubscribe(m_frameId, UI_MSG_ITEM_ADDED_TO_BAG);
            FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
            FrameSubscribe(m_frameId, UI_MSG_ITEM_UPDATED);
            FrameSubscribe(m_frameId, UI_MSG_ITEM_ICON_READY);
        }
    }

    // Rebuilds the list from the whole inventory. Later bag messages adjust it one item at a time.
    void Gather () {
        m_trophyItemStacks.clear();
        if (m_trophyItemId) {
            std::vector<uint32_t> items(ITEM_DATA_MAX);
            const unsigned count = ItemCliGetInventoryItems(items.data(), (unsigned)items.size());
            for (unsigned i = 0; i < count; ++i)
                if (IsTrophy(items[i]) && items[i] != m_trophyItemId)
                    m_trophyItemStacks.push_back(items[i]);
            std::sort(m_trophyItemStacks.begin(), m_trophyItemStacks.end());
            m_trophyItemStacks.erase(std::unique(m_trophyItemStacks.begin(), m_trophyItemStacks.end()), m_trophyItemStacks.end());
        }
        Refresh();
    }

    // Reads the reward from the detail frame, so that frame has to be updated before this is
    // called. An exchange in progress does not turn the button off; Accept checks for that itself.
    void EnableAccept () {
        const bool reward = VnItemGetItemId(Child(VN_COLLECT_CHILD_DETAIL)) != 0;
        FrameEnable(Child(VN_COLLECT_CHILD_ACCEPT), reward && (m_flags & ENOUGH) && m_exchangeable ? 1 : 0);
    }

    // Takes the stacks off the needed amount and stops at zero. With 5 needed, stacks of 2 and 2
    // leave 1 missing, while 2 and 4 leave none.
    void Refresh () {
        uint64_t missing = m_needed;
        for (uint32_t stack : m_trophyItemStacks) {
            if (!missing)
                break;
            const uint32_t q = ItemCliGetQuantity(stack);
            // The subtraction happens only when the stack is smaller than what is missing, so the
            // unsigned value cannot wrap.
            missing = q < missing ? missing - q : 0;
        }
        if (missing)
            m_flags &= ~ENOUGH;
        else
            m_flags |= ENOUGH;
        // The missing text exists only when a trophy is asked for.
        if (const FrameId text = Child(VN_COLLECT_CHILD_MISSING)) {
            // The detail takes the room the missing text leaves.
            if (FrameIsShown(text) != (missing > 0))
                FrameInvalidateLayout(m_frameId);
            FrameShow(text, missing > 0);
            if (missing)
                CtlTextSetCodedText(text, TextEncodeFormat(TEXT_MISSING, TEXT_PARAM_NUMBER_FIRST, (uint32_t)missing, TEXT_PARAM_CODED_FIRST, ItemCliGetNameSimple(m_trophyItemId, 0, 1), 0));
        }
        EnableAccept();
    }

    // Picks the payment again from the current quantities instead of relying on ENOUGH, and
    // returns without sending if they fall short.
    void Accept () {
        const uint32_t reward = VnItemGetItemId(Child(VN_COLLECT_CHILD_DETAIL));
        // One exchange at a time: the server's answer names no exchange.
        if (!reward || !m_exchangeable || (m_flags & OUTSTANDING))
            return;
        std::vector<uint32_t> items, amounts;
        if (m_trophyItemId) {
            // Sorts a copy, because the member must stay ordered by id. Stacks of equal size keep
            // their id order.
            std::vector<uint32_t> bySize = m_trophyItemStacks;
            std::stable_sort(bySize.begin(), bySize.end(), [] (uint32_t a, uint32_t b) { return ItemCliGetQuantity(a) < ItemCliGetQuantity(b); });
            uint32_t remaining = m_needed;
            for (uint32_t stack : bySize) {
                if (!remaining)
                    break;
                const uint32_t q = ItemCliGetQuantity(stack);
                // With 10 needed and stacks of 8, 3 and 1, the sorted walk takes 1, then 3, then 6
                // of the 8.
                const uint32_t take = q < remaining ? q : remaining;
                // An empty stack would add a zero amount and use up one of the limited item
                // places.
                if (!take)
                    continue;
                items.push_back(stack);
                amounts.push_back(take);
                remaining -= take;
            }
            if (remaining)
                return;
            // Many small stacks can exceed what one transaction may carry. The player is told and
            // nothing is sent.
            if (items.size() > CHAR_MAX_TRANSACT_ITEM_COUNT) {
                if (const FrameId old = Child(VN_COLLECT_CHILD_MESSAGE))
                    FrameDestroy(old);
                UiCreateMessageFrame(m_frameId, VN_COLLECT_CHILD_MESSAGE, TextEncode(VN_TEXT_CRAFT_TOO_MANY));
                return;
            }
        }
        // A free reward goes out with no items and a null amounts pointer. OUTSTANDING is set only
        // if the call reports success, so a refused send does not block the next try.
        if (CharCliVendorTransact(CHAR_TRANSACTION_COLLECT, 0, (unsigned)items.size(), items.data(), items.empty() ? nullptr : amounts.data(), 0, 1, &reward, nullptr))
            m_flags |= OUTSTANDING;
    }

    // The reward detail takes the room below the other children (the
    // frame system's y grows upward: from the page's bottom to their lowest
    // edge), and hides when less than VN_COLLECT_DETAIL_MIN_HEIGHT is left.
    // Children of no size take no room.
    void OnLayout (const FrameMsgLayout & layout) override {
        const FrameId detail = Child(VN_COLLECT_CHILD_DETAIL);
        if (!detail)
            return;
        // Starts from the full height and comes down to the lowest bottom edge. If visible
        // children end at 250 and 120, the detail gets the strip from 0 to 120.
        float lowest = layout.height;
        // Relies on the child ids from NEEDED to EXIT being consecutive; a child with an id
        // outside that range would not be kept clear of the detail. Hidden children are skipped,
        // which is how the missing text frees its room.
        for (int32_t id = VN_COLLECT_CHILD_NEEDED; id <= VN_COLLECT_CHILD_EXIT; ++id) {
            const FrameId child = Child(id);
            if (id == VN_COLLECT_CHILD_DETAIL || !child || !FrameIsShown(child))
                continue;
            MathVec2 pos = {}, size = {};
            FrameGetRects(child, &pos, &size, nullptr, nullptr);
            if (size.x > 0 && size.y > 0)
                lowest = std::min(lowest, pos.y);
        }
        const bool room = lowest >= VN_COLLECT_DETAIL_MIN_HEIGHT;
        if (room)
            FrameSetRect(detail, { 0, 0 }, { layout.width, lowest });
        FrameShow(detail, room);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_COLLECT_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                    uint32_t itemId = n.value;
                    // The detail must hold the new item before EnableAccept asks it for the
                    // reward.
                    FrameSendMessage(Child(VN_COLLECT_CHILD_DETAIL), VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
                    EnableAccept();
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                    FrameSendMessage(Child(VN_COLLECT_CHILD_DETAIL), VN_ITEM_MSG_CLEAR, nullptr, nullptr);
                    // A double click on a reward works as a press of the accept button, and only
                    // while that button is enabled.
                    EnableAccept();
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && Unwrap(n)->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK && FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)))
                    FrameSendMessage(Child(VN_COLLECT_CHILD_ACCEPT), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            case VN_COLLECT_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Accept();
                break;
            case VN_COLLECT_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Edits the sorted list for one item entering or leaving a basic bag slot; changes in other
    // slots are ignored.
    void OnBagChange (uint32_t msgId, const UiMsgItemBagChange & m) {
        if (!ItemCliIsBasicBagSlot(m.bagSlot))
            return;
        // One search answers both questions: whether the item is listed, and where it would go to
        // keep the order.
        const auto at = std::lower_bound(m_trophyItemStacks.begin(), m_trophyItemStacks.end(), m.itemId);
        const bool held = at != m_trophyItemStacks.end() && *at == m.itemId;
        if (msgId == UI_MSG_ITEM_ADDED_TO_BAG) {
            // A repeat changes nothing.
            if (held || !IsTrophy(m.itemId) || m.itemId == m_trophyItemId)
                return;
            // One more stack cannot undo having enough, so the recount is skipped in that case. A
            // removal always recounts.
            const bool enough = (m_flags & ENOUGH) != 0;
            m_trophyItemStacks.insert(at, m.itemId);
            if (!enough)
                Refresh();
        } else if (held) {
            m_trophyItemStacks.erase(at);
            Refresh();
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CCollectorPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
            case UI_MSG_VENDOR_TRANSACTION_DONE:
                // Tests the transaction kind, the first word of either answer, and whether this
                // page is waiting, so other vendor transactions pass by.
                if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_COLLECT || !(page->m_flags & OUTSTANDING))
                    return true;
                page->m_flags &= ~OUTSTANDING;
                if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_FAILED) {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    if (const FrameId old = page->Child(VN_COLLECT_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_COLLECT_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                } else
                    UiPlaySound(UiArtPath(VN_SOUND_CRAFT).chars);
                return true;
            case UI_MSG_ITEM_ADDED_TO_BAG:
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
                if (msg)
                    page->OnBagChange(hdr.msgId, *static_cast<const UiMsgItemBagChange *>(msg));
                return true;
            case UI_MSG_ITEM_UPDATED:
                // The message points to the item's id. A changed quantity does not affect the id
                // order, so a recount is enough.
                if (msg && std::binary_search(page->m_trophyItemStacks.begin(), page->m_trophyItemStacks.end(), *static_cast<const uint32_t *>(msg)))
                    page->Refresh();
                return true;
            case UI_MSG_ITEM_ICON_READY:
                // Here the message pointer itself is the item id and must not be dereferenced. The
                // zero test keeps an empty id from matching.
                if (WordOf(msg) && WordOf(msg) == page->m_trophyItemId)
                    FrameInvalidate(page->Child(VN_COLLECT_CHILD_TROPHY));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t VnCollectorPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCollectorPage>(hdr, msg, result);
}
