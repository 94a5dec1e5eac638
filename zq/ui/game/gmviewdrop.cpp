// Items dragged out of the bags and dropped on the world: a stack asks how
// many first, an item offered in an open trade or dropped soon after a
// trade asks to be sure, and the item client sends the drop.
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>

namespace {

constexpr uint32_t TEXT_SPLIT_OK = 806;
constexpr uint32_t TEXT_SPLIT_PROMPT = 807;
constexpr uint32_t TEXT_CONFIRM_OFFERED = 1111;
constexpr uint32_t TEXT_CONFIRM_TRADED = 1112;
constexpr uint32_t CONFIRM_STYLE = 0x94000;
constexpr int32_t CONTROL_TRADE = CONTROL_DIALOG_FIRST + (int32_t)DLG_TRADE;
constexpr uint32_t TRADE_NOTIFY_ENDED = 6;

// The last trade's end; none yet while s_tradeEnded is false.
bool s_tradeEnded;
unsigned s_tradeEndedMs;

// Whether the player's side of the trade offers anything.
bool Offering () {
    uint32_t gold = 0;
    unsigned count = 0;
    const TradeItem * items = nullptr;
    TradeCliGetOwnOffer(&gold, &count, &items);
    return gold || count;
}

void Confirm (FrameId view, uint32_t item, uint32_t textId) {
    while (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_DROP_CONFIRM))
        FrameDestroy(old);
    const wchar_t * name = ItemCliGetNameSimple(item, 0);
    TArray<wchar_t> text;
    TextEncodeTo(&text, textId);
    const wchar_t * coded = name && name[0] ? TextEncodeFormat(textId, TEXT_PARAM_CODED_FIRST, name, 0) : text.Ptr();
    const FrameId box = FrameCreate(view, CONFIRM_STYLE, GM_VIEW_CHILD_DROP_CONFIRM, DlgMsgProc, const_cast<wchar_t *>(coded), nullptr);
    if (!box)
        return;
    FrameSetUserData(box, item);
    FrameAddClass(box, UiCtlDlgProc, 0);
}

bool DropWhole (uint32_t item) {
    return ItemCliDropItem(item, ItemCliGetQuantity(item));
}

} // namespace

bool GmViewItemMayDrop (uint32_t item) {
    return item && ItemCliValidate(item) && ItemCliGetQuantity(item) > 0;
}

void GmViewDropItem (uint32_t item) {
    if (ItemCliGetPendingDropCount() >= 2) {
        LogMsg(1, L"Game view: item %u not dropped: two drops wait for the server", item);
        return;
    }
    (void)DropWhole(item);
}

void GmViewCentreDialog (FrameId view, FrameId dialog) {
    if (!dialog || !FrameIsValid(dialog))
        return;
    MathVec2 area = {};
    FrameGetRects(view, nullptr, &area, nullptr, nullptr);
    MathVec2 size = {};
    FrameMeasure(&size, dialog, area);
    FrameSetRect(dialog, { std::floor((area.x - size.x) / 2), std::floor((area.y - size.y) / 2) }, size);
}

void GmViewDropBagItem (FrameId view, uint32_t item) {
    if (!GmViewItemMayDrop(item)) {
        LogMsg(1, L"Game view: item %u may not be dropped", item);
        return;
    }
    if (ItemCliGetQuantity(item) > 1) {
        while (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_DROP_SPLIT))
            FrameDestroy(old);
        TArray<wchar_t> ok, prompt;
        TextEncodeTo(&ok, TEXT_SPLIT_OK);
        TextEncodeTo(&prompt, TEXT_SPLIT_PROMPT);
        const GmItemSplitCreate create = { item, ok.Ptr(), prompt.Ptr() };
        if (const FrameId dialog = FrameCreate(view, 0, GM_VIEW_CHILD_DROP_SPLIT, GmItemSplitProc, const_cast<GmItemSplitCreate *>(&create), L"GmItemSplit")) {
            FrameAddClass(dialog, UiCtlDlgProc, 0);
            GmViewCentreDialog(view, dialog);
        }
        return;
    }
    if (DialogGetFrame(view, DLG_TRADE) && Offering()) {
        Confirm(view, item, TEXT_CONFIRM_OFFERED);
        return;
    }
    if (s_tradeEnded && TimeGetMs() - s_tradeEndedMs <= GM_VIEW_DROP_AFTER_TRADE_MS) {
        Confirm(view, item, TEXT_CONFIRM_TRADED);
        return;
    }
    (void)DropWhole(item);
}

bool GmViewOnDropNotify (FrameId view, const FrameNotify & n) {
    (void)view;
    if (n.childId == CONTROL_TRADE && n.notifyId == TRADE_NOTIFY_ENDED) {
        s_tradeEnded = true;
        s_tradeEndedMs = TimeGetMs();
        return false; // the trade's own handling goes on
    }
    if (n.childId == GM_VIEW_CHILD_DROP_CONFIRM && n.notifyId == DLG_MSG_NOTIFY_YES) {
        const uint32_t item = n.frameId ? FrameGetUserData(n.frameId) : 0;
        // The item may have left its bag while the box was open.
        if (GmViewItemMayDrop(item))
            (void)DropWhole(item);
        return true;
    }
    if (n.childId == GM_VIEW_CHILD_DROP_SPLIT && n.notifyId == GM_ITEM_SPLIT_NOTIFY_DONE) {
        const GmItemSplitAnswer * answer = static_cast<const GmItemSplitAnswer *>(n.param);
        if (answer && answer->itemId)
            (void)ItemCliDropItem(answer->itemId, answer->count);
        return true;
    }
    return false;
}

void GmViewDropReset () {
    s_tradeEnded = false;
    s_tradeEndedMs = 0;
    // A new map is a new game connection: no earlier drop is answered.
    ItemCliDropsReset();
}
