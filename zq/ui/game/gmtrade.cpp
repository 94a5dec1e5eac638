// The trade window.
#include "zq/ui/game/gmtrade.h"

#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmgoldedit.h"
#include "zq/ui/game/gmtradecart.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/comm/comm.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

// Runs the window in which two players trade items and gold, from the first prompt to the exchange
// or the cancelled trade. In GmTradeInstance, state tells how far this player has come and
// transaction which request still awaits its answer; there is one at a time. Clicks and cart
// notices reach OnChild, which sends requests through Start, and Start disables the controls. The
// answer arrives as a broadcast and goes to Finish, which moves the state, lets RunQueue send the
// next take-back and enables the controls once nothing waits. The partner's side comes through the
// other broadcasts and is read afresh from the trade client.
constexpr uint32_t TEXT_DECLINE = 19;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t TEXT_ACCEPT = 35;
constexpr uint32_t TEXT_LINE_BREAK = 2;
constexpr uint32_t TEXT_LIST_SEPARATOR = 9;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t SOUND_COMPLETED = 0x20efd;
constexpr uint32_t SOUND_ENDED = 0x20efb;
// Items with this flag are named with the offered quantity in the chat lists.
constexpr uint32_t ITEM_FLAG_QUANTITY_NAMED = 0x80000;
// An item with this flag in the partner's offer makes Accept ask before it accepts.
constexpr uint32_t ITEM_FLAG_CONFIRM = 0x40000000;
constexpr uint32_t NAME_FLAGS = 255;
constexpr uint32_t WARN_COLOR = 0xfffc423b;
constexpr uint32_t CONFIRM_STYLE = 0x294030;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float BUTTON_MIN_HEIGHT = 24;
constexpr float ROW_MIN_HEIGHT = 14;
// Entries waiting in the take-back queue: the cart's seven items and a
// lowered gold amount fit many times over.
constexpr unsigned REVOKE_QUEUE_MAX = 32;

// A change by the partner stores this value alone, which drops PARTNER_SUBMITTED. A new submission
// adds its bit, so 0x3 means an offer submitted again after a change.
constexpr uint32_t PARTNER_CHANGED = 0x1;
constexpr uint32_t PARTNER_SUBMITTED = 0x2;

constexpr uint32_t CLICK = CTL_BTN_NOTIFY_CLICK;

// Packs a number into a message's pointer parameter; the receiver reads the value itself, not
// memory behind it.
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}

// One per window, owned by the frame's instance slot. The partner fields are kept up to date even
// while the prompt shows, so that OpenView can start from them.
struct GmTradeInstance {
    FrameId frame;
    uint32_t partnerFlags;
    // The number last sent with UI_MSG_TRADE_OFFER_COUNT, shown in the status line.
    uint32_t partnerCount;
    uint32_t partner;
    // Item ids to take back, oldest first. An entry of 0 stands for a lowered gold amount: it
    // needs no item removed, only the offer back in composing.
    TArray<uint32_t> revokeQueue;
    uint32_t state;
    // TRADE_TRANSACT_NONE while no request is out. Set by Start and cleared by Finish.
    uint32_t transaction;
};

FrameId Child (const GmTradeInstance & t, int32_t id) {
    return FrameGetChild(t.frame, id);
}

// The partner's name as a coded literal.
std::wstring PartnerName (const GmTradeInstance & t) {
    // A player without a name gives an empty literal, so callers always have a valid text
    // parameter.
    const wchar_t * name = CharCliPlayerGetName(t.partner);
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name ? name : L"", 0);
}

// The name is set when the offer view opens and must be cleared when the trade ends, which Close
// and OnCompleted both do.
void SetPartnerAccount (const GmTradeInstance & t, bool set) {
    TradeCliSetPartnerName(set ? CharCliPlayerGetName(t.partner) : nullptr);
}

void Post (const wchar_t coded[]) {
    CommCliPostCodedText(GM_TRADE_CHAT_CHANNEL, coded);
}

// The list of an offer: the item names separated by text 9, the gold last.
std::wstring OfferList (uint32_t gold, unsigned count, const TradeItem * items) {
    TArray<wchar_t> list;
    // Nameless items are skipped, so the loop index cannot tell whether a separator is due. Two
    // named items and gold give: item, separator, item, separator, gold.
    bool first = true;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t item = items[i].itemId;
        const wchar_t * name = (ItemCliGetData(item).flags & ITEM_FLAG_QUANTITY_NAMED) ? ItemCliGetNameSimple(item, NAME_FLAGS, items[i].quantity) : ItemCliGetNameSimple(item, NAME_FLAGS);
        if (!name)
            continue;
        // A copy, so that the appends below do not depend on how long the item client's pointer
        // stays good.
        const std::wstring held = name;
        if (!first)
            TextAppend(&list, TEXT_LIST_SEPARATOR);
        TextAppendCoded(&list, held.c_str());
        first = false;
    }
    if (gold) {
        const wchar_t * formatted = ItemCliFormatGold(gold, 0);
        const std::wstring amount = formatted ? formatted : L"";
        if (!first)
            TextAppend(&list, TEXT_LIST_SEPARATOR);
        TextAppendCoded(&list, amount.c_str());
        first = false;
    }
    // An empty offer gives an empty string, which OnCompleted takes as nothing to post; the
    // pointer of the unused array is not read.
    return first ? std::wstring() : std::wstring(list.Ptr());
}

// TRADE_STATE_NONE is the state in which the prompt shows. In the others the offer's children
// exist, and the functions that address them rely on this check.
bool PastPrompt (const GmTradeInstance & t) {
    return t.state != TRADE_STATE_NONE;
}

bool PartnerSubmitted (const GmTradeInstance & t) {
    return (t.partnerFlags & PARTNER_SUBMITTED) != 0;
}

// Accepting needs both offers submitted. Once this player has accepted, the state is no longer
// TRADE_STATE_SUBMITTED and the button goes grey again.
void EnableAccept (const GmTradeInstance & t) {
    FrameEnable(Child(t, GM_TRADE_CHILD_ACCEPT), t.state == TRADE_STATE_SUBMITTED && PartnerSubmitted(t));
}

void RefreshStatus (const GmTradeInstance & t) {
    const FrameId status = Child(t, GM_TRADE_CHILD_PARTNER_MODIFYING);
    if (!status)
        return;
    const std::wstring name = PartnerName(t);
    // A partner who altered the offer gets another text than one who is still composing the first.
    const uint32_t text = (t.partnerFlags & PARTNER_CHANGED) ? GM_TRADE_TEXT_PARTNER_CHANGING : GM_TRADE_TEXT_PARTNER_COMPOSING;
    CtlTextSetCodedText(status, TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_NUMBER_FIRST, t.partnerCount, 0));
}

// Rebuilds the partner's half from the trade client's current offer instead of applying
// differences, so it can be called after any change.
void RefreshPartner (const GmTradeInstance & t) {
    if (!PastPrompt(t))
        return;
    const bool submitted = PartnerSubmitted(t);
    // The status line and the partner's offer exclude each other: one shows exactly when the other
    // is hidden.
    FrameShow(Child(t, GM_TRADE_CHILD_PARTNER_MODIFYING), !submitted);
    FrameShow(Child(t, GM_TRADE_CHILD_PARTNER_OFFER), submitted);
    FrameShow(Child(t, GM_TRADE_CHILD_GOLD_PARTNER), submitted);
    FrameShow(Child(t, GM_TRADE_CHILD_CART_PARTNER), submitted);
    // The warning needs both flags: an offer submitted again after a change is marked, a first
    // submission is not.
    FrameShow(Child(t, GM_TRADE_CHILD_WARN_MODIFIED), submitted && (t.partnerFlags & PARTNER_CHANGED));
    uint32_t gold = 0;
    unsigned count = 0;
    const TradeItem * items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    FrameSendMessage(Child(t, GM_TRADE_CHILD_GOLD_PARTNER), GM_GOLD_MSG_SET_AMOUNT, Word(gold), nullptr);
    const FrameId cart = Child(t, GM_TRADE_CHILD_CART_PARTNER);
    // Emptied first, or each refresh would add the same items once more.
    FrameSendMessage(cart, GM_TRADE_CART_MSG_CLEAR, nullptr, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t record[2] = { items[i].itemId, items[i].quantity };
        FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, record, nullptr);
    }
    // Block and Row leave out hidden children, so a change of what is shown moves everything below
    // it.
    FrameInvalidateLayout(t.frame);
}

// A null text is allowed: the partner's status line is created that way and filled by
// RefreshStatus.
FrameId Text (const GmTradeInstance & t, uint32_t style, int32_t id, const wchar_t coded[], const wchar_t name[]) {
    return FrameCreate(t.frame, style, id, CtlTextProc, const_cast<wchar_t *>(coded), name);
}
FrameId Button (const GmTradeInstance & t, uint32_t style, int32_t id, uint32_t text, const wchar_t name[]) {
    // The label lives only until this function returns, so the button has to take the text over
    // during FrameCreate.
    TArray<wchar_t> label;
    TextEncodeTo(&label, text);
    return FrameCreate(t.frame, style, id, UiCtlBtnProc, label.Ptr(), name);
}

void CreatePrompt (const GmTradeInstance & t) {
    const std::wstring name = PartnerName(t);
    TArray<wchar_t> prompt;
    TextEncodeFormatTo(&prompt, GM_TRADE_TEXT_PROMPT, TEXT_PARAM_CODED_FIRST, name.c_str(), 0);
    Text(t, 0x40300, GM_TRADE_CHILD_PROMPT, prompt.Ptr(), L"TxtPrompt");
    Button(t, 0x20300, GM_TRADE_CHILD_VIEW, GM_TRADE_TEXT_VIEW, L"BtnView");
    Button(t, 0x20300, GM_TRADE_CHILD_DECLINE, TEXT_DECLINE, L"BtnDecline");
}

void CreateOffer (const GmTradeInstance & t) {
    const std::wstring name = PartnerName(t);
    Button(t, 0x20300, GM_TRADE_CHILD_MODIFY, GM_TRADE_TEXT_SUBMIT_OFFER, L"BtnModify");
    Button(t, 0x20300, GM_TRADE_CHILD_CANCEL, TEXT_CANCEL, L"BtnCancel");
    Button(t, 0x20300, GM_TRADE_CHILD_ACCEPT, TEXT_ACCEPT, L"BtnAccept");
    TArray<wchar_t> text;
    TextEncodeFormatTo(&text, GM_TRADE_TEXT_PARTNER_OFFER, TEXT_PARAM_CODED_FIRST, name.c_str(), 0);
    Text(t, 0x20300, GM_TRADE_CHILD_PARTNER_OFFER, text.Ptr(), L"TxtPartnerOffer");
    FrameCreate(t.frame, 0x80300, GM_TRADE_CHILD_GOLD_PARTNER, GmGoldProc, nullptr, L"GoldPartner");
    if (const FrameId status = Text(t, 0x24300, GM_TRADE_CHILD_PARTNER_MODIFYING, nullptr, L"TxtPartnerModifying"))
        FrameAddClass(status, UiCtlTipProc, 0);
    TextEncodeTo(&text, GM_TRADE_TEXT_WARN_MODIFIED);
    // The warning lies over the partner's cart and gives way while the mouse
    // is over the cart.
    if (const FrameId warn = FrameCreate(t.frame, 0x24300, GM_TRADE_CHILD_WARN_MODIFIED, UiCtlTextShyProc, const_cast<wchar_t *>(text.Ptr()), L"TxtWarnModified")) {
        FrameAddClass(warn, UiCtlTipProc, 0);
        CtlTextSetColor(warn, WARN_COLOR);
        FrameSetTextStyle(warn, 8);
        FrameSetLayer(warn, 1);
        // Names the cart by its child id and not by its frame, as the cart is created only further
        // down.
        FrameSendMessage(warn, UI_CTL_TEXT_SHY_MSG_SET_WATCHED, reinterpret_cast<void *>((uintptr_t)GM_TRADE_CHILD_CART_PARTNER), nullptr);
    }
    TextEncodeTo(&text, GM_TRADE_TEXT_PLAYER_OFFER);
    Text(t, 0x20300, GM_TRADE_CHILD_PLAYER_OFFER, text.Ptr(), L"TxtPlayerOffer");
    FrameCreate(t.frame, 0x4300, GM_TRADE_CHILD_GOLD_PLAYER, GmGoldEditProc, nullptr, L"GoldEditPlayer");
    FrameCreate(t.frame, 0x1300, GM_TRADE_CHILD_CART_PARTNER, GmTradeCartProc, nullptr, L"CartPartner");
    FrameCreate(t.frame, 0x300, GM_TRADE_CHILD_CART_PLAYER, GmTradeCartProc, nullptr, L"CartPlayer");
}

// Turns the prompt into the offer view. It may be reached by the View button or by
// GM_TRADE_MSG_VIEW, and does nothing the second time.
void OpenView (GmTradeInstance * t) {
    if (t->state != TRADE_STATE_NONE)
        return;
    // Set first, because RefreshPartner returns at once while the state is still TRADE_STATE_NONE.
    t->state = TRADE_STATE_COMPOSING;
    // The prompt's children are removed by id range, so a child added to CreatePrompt needs an id
    // within it to disappear here.
    for (int32_t id = GM_TRADE_CHILD_PROMPT; id <= GM_TRADE_CHILD_VIEW; ++id)
        if (const FrameId child = Child(*t, id))
            FrameDestroy(child);
    CreateOffer(*t);
    EnableAccept(*t);
    RefreshPartner(*t);
    // The partner may have submitted while the prompt was still open; the status line is hidden
    // then and needs no text.
    if (!PartnerSubmitted(*t))
        RefreshStatus(*t);
    SetPartnerAccount(*t, true);
    FrameInvalidateLayout(t->frame);
    FrameNotifyParent(t->frame, GM_TRADE_NOTIFY_VIEW_OPENED, 0, nullptr);
}

// Called with false when a request goes out, and with true when it was refused or answered and no
// take-back waits. Enabling does not switch everything on: what becomes usable follows from the
// state.
void SetControls (const GmTradeInstance & t, bool enabled) {
    if (!PastPrompt(t)) {
        FrameEnable(Child(t, GM_TRADE_CHILD_VIEW), enabled);
        FrameEnable(Child(t, GM_TRADE_CHILD_DECLINE), enabled);
        return;
    }
    if (!enabled) {
        // The cart is told by a message of its own, while the other controls are disabled as
        // frames.
        FrameSendMessage(Child(t, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_SET_DISABLED, Word(1), nullptr);
        for (const int32_t id : { GM_TRADE_CHILD_GOLD_PLAYER, GM_TRADE_CHILD_ACCEPT, GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY })
            FrameEnable(Child(t, id), false);
        return;
    }
    const FrameId modify = Child(t, GM_TRADE_CHILD_MODIFY);
    // One button serves three states: it submits while composing, and withdraws the offer or the
    // acceptance afterwards. In the remaining states it is hidden.
    if (t.state == TRADE_STATE_COMPOSING || t.state == TRADE_STATE_SUBMITTED || t.state == TRADE_STATE_ACCEPTED) {
        CtlBtnSetCodedText(modify, TextEncode(t.state == TRADE_STATE_COMPOSING ? GM_TRADE_TEXT_SUBMIT_OFFER : GM_TRADE_TEXT_MODIFY_OFFER));
        FrameShow(modify, true);
    } else
        FrameShow(modify, false);
    // The player's own cart and gold can be edited only while composing.
    FrameSendMessage(Child(t, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_SET_DISABLED, Word(t.state != TRADE_STATE_COMPOSING), nullptr);
    FrameEnable(Child(t, GM_TRADE_CHILD_GOLD_PLAYER), t.state == TRADE_STATE_COMPOSING);
    FrameEnable(Child(t, GM_TRADE_CHILD_CANCEL), true);
    FrameEnable(modify, true);
    EnableAccept(t);
}

// A request the trade client refuses keeps the state; the controls stay
// usable.
bool Start (GmTradeInstance * t, uint32_t transaction, bool sent) {
    // The request has already been made when this runs, as callers pass the trade client's result
    // as sent. On success the transaction stays set until Finish, and that holds back further
    // requests.
    if (!sent) {
        LogMsg(1, "GmTrade: transaction %u not started: the trade client refused it", transaction);
        SetControls(*t, true);
        return false;
    }
    t->transaction = transaction;
    SetControls(*t, false);
    return true;
}

void RunQueue (GmTradeInstance * t);

void Close (GmTradeInstance * t) {
    // At the prompt neither the partner's name was set nor the parent told of an open view, so
    // there is nothing to undo.
    if (PastPrompt(*t)) {
        SetPartnerAccount(*t, false);
        FrameNotifyParent(t->frame, GM_TRADE_NOTIFY_ENDED, 0, nullptr);
    }
    Post(TextEncode(GM_TRADE_TEXT_ENDED));
    FrameDestroy(t->frame);
    UiPlaySound(UiArtPath(SOUND_ENDED).chars);
}

// Settles the request that was out, in a fixed order: outcome, transaction cleared, next
// take-back, controls.
void Finish (GmTradeInstance * t, bool success) {
    // An answer that no request of this window waits for changes nothing.
    if (t->transaction == TRADE_TRANSACT_NONE)
        return;
    switch (t->transaction) {
        case TRADE_TRANSACT_CANCEL:
            if (success)
                t->state = TRADE_STATE_ENDING;
            break;
        case TRADE_TRANSACT_ACCEPT:
            if (success)
                t->state = TRADE_STATE_ACCEPTED;
            break;
        case TRADE_TRANSACT_OFFER_ITEM:
            // The cart holds the added item provisionally until it gets one of these two answers.
            FrameSendMessage(Child(*t, GM_TRADE_CHILD_CART_PLAYER), success ? GM_TRADE_CART_MSG_CONFIRM : GM_TRADE_CART_MSG_REJECT, nullptr, nullptr);
            break;
        case TRADE_TRANSACT_REVOKE_ITEM:
            // The entry goes whether or not the request succeeded, so a refused item does not
            // block those behind it: 41, 42 becomes 42.
            if (t->revokeQueue.Count())
                t->revokeQueue.ArrayRemoveAt(0);
            break;
        case TRADE_TRANSACT_SUBMIT:
            if (success)
                t->state = TRADE_STATE_SUBMITTED;
            break;
        // Withdrawing an acceptance leads straight back to composing, as withdrawing a submission
        // does, and not to the submitted state.
        case TRADE_TRANSACT_UNACCEPT:
        case TRADE_TRANSACT_RETRACT:
            if (success)
                t->state = TRADE_STATE_COMPOSING;
            break;
        default:
            break;
    }
    // Cleared before RunQueue, which returns at once while a transaction is set.
    t->transaction = TRADE_TRANSACT_NONE;
    // Only a successful cancel leads here. The window closes and the queue no longer matters.
    if (t->state == TRADE_STATE_ENDING) {
        Close(t);
        return;
    }
    RunQueue(t);
    // If RunQueue has started another request, the controls stay disabled until that one is
    // answered.
    if (!t->revokeQueue.Count() && t->transaction == TRADE_TRANSACT_NONE)
        SetControls(*t, true);
}

// Works the queue off one request at a time, first bringing the offer back to composing. With item
// 41 queued in the accepted state, it withdraws the acceptance; when Finish has set composing it
// runs again and removes 41, and the next Finish drops the entry.
void RunQueue (GmTradeInstance * t) {
    if (t->transaction != TRADE_TRANSACT_NONE || TradeCliIsRequestPending() || !t->revokeQueue.Count())
        return;
    switch (t->state) {
        case TRADE_STATE_COMPOSING:
            // Composing is all that a gold entry asks for, so zeros at the front are done as soon
            // as that state is reached.
            while (t->revokeQueue.Count() && t->revokeQueue[0] == 0)
                t->revokeQueue.ArrayRemoveAt(0);
            if (t->revokeQueue.Count()) {
                // The entry stays at the front while its request is out; Finish removes it.
                const uint32_t item = t->revokeQueue[0];
                if (!Start(t, TRADE_TRANSACT_REVOKE_ITEM, TradeCliRemoveItem(item))) {
                    // An item the trade client does not hold is not taken back.
                    t->revokeQueue.ArrayRemoveAt(0);
                    // Goes on with the next entry. Each call has removed one first, so the depth
                    // is bounded by the queue's length.
                    RunQueue(t);
                }
            }
            break;
        case TRADE_STATE_SUBMITTED:
            // If the offer cannot be withdrawn, nothing in it can be taken back, so the whole
            // queue is given up.
            if (!Start(t, TRADE_TRANSACT_RETRACT, TradeCliModifyOffer()))
                t->revokeQueue.ArraySetCount(0);
            break;
        case TRADE_STATE_ACCEPTED:
            if (!Start(t, TRADE_TRANSACT_UNACCEPT, TradeCliUnaccept()))
                t->revokeQueue.ArraySetCount(0);
            break;
        // In the other states the offer can no longer be changed from here, and waiting entries
        // would never be served.
        default:
            LogMsg(1, "GmTrade: %u entries to take back in state %u dropped", t->revokeQueue.Count(), t->state);
            t->revokeQueue.ArraySetCount(0);
            break;
    }
}

// An entry past the limit is logged and dropped. Otherwise it is served at once if no request is
// out, or by a later Finish.
void Enqueue (GmTradeInstance * t, uint32_t entry) {
    if (t->revokeQueue.Count() >= REVOKE_QUEUE_MAX) {
        LogMsg(1, "GmTrade: take-back of %u dropped: %u entries wait", entry, REVOKE_QUEUE_MAX);
        return;
    }
    t->revokeQueue.ArrayAdd(entry);
    RunQueue(t);
}

// Accepts directly when the partner's offer holds nothing special; otherwise it only opens a
// question, and the acceptance is sent from OnChild when the answer is yes.
void Accept (GmTradeInstance * t) {
    uint32_t gold = 0;
    unsigned count = 0;
    const TradeItem * items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    TArray<wchar_t> custom, flagged;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t item = items[i].itemId;
        const bool isCustom = ItemCliIsCustomized(item);
        const bool isFlagged = (ItemCliGetData(item).flags & ITEM_FLAG_CONFIRM) != 0;
        if (!isCustom && !isFlagged)
            continue;
        const wchar_t * coded = ItemCliGetNameSimple(item, NAME_FLAGS);
        const std::wstring name = coded ? coded : L"";
        // An item that is both customized and flagged appears in both lists; a null stands for the
        // list it does not belong to.
        for (TArray<wchar_t> * list : { isCustom ? &custom : nullptr, isFlagged ? &flagged : nullptr }) {
            if (!list)
                continue;
            // The break goes before each name but the first, so the list does not end in an empty
            // line.
            if (list->Count())
                TextAppend(list, TEXT_LINE_BREAK);
            TextAppendCoded(list, name.c_str());
        }
    }
    if (!custom.Count() && !flagged.Count()) {
        Start(t, TRADE_TRANSACT_ACCEPT, TradeCliAccept());
        return;
    }
    TArray<wchar_t> text;
    // Each group present is followed by two line breaks, which set it off from the next group or
    // from the closing question.
    if (custom.Count()) {
        TextAppendFormat(&text, GM_TRADE_TEXT_CONFIRM_CUSTOM, TEXT_PARAM_CODED_FIRST, custom.Ptr(), 0);
        TextAppend(&text, TEXT_LINE_BREAK);
        TextAppend(&text, TEXT_LINE_BREAK);
    }
    if (flagged.Count()) {
        TextAppendFormat(&text, GM_TRADE_TEXT_CONFIRM_FLAGGED, TEXT_PARAM_CODED_FIRST, flagged.Ptr(), 0);
        TextAppend(&text, TEXT_LINE_BREAK);
        TextAppend(&text, TEXT_LINE_BREAK);
    }
    TextAppend(&text, GM_TRADE_TEXT_CONFIRM_QUESTION);
    // A second click on Accept replaces the open question, so its text matches the offer as it is
    // now.
    if (const FrameId old = Child(*t, GM_TRADE_CHILD_CONFIRM))
        FrameDestroy(old);
    const FrameId box = FrameCreate(t->frame, CONFIRM_STYLE, GM_TRADE_CHILD_CONFIRM, UiCtlDlgMsgProc, text.Ptr(), nullptr);
    if (!box)
        return;
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
}

// The window does not close by itself: the query is vetoed, and the frame goes through Close,
// either at once or after the trade client has confirmed the cancel.
void OnCloseQuery (GmTradeInstance * t, uint32_t * veto) {
    if (veto)
        *veto = 1;
    // While a request is out the attempt to close is swallowed; the player has to repeat it
    // afterwards.
    if (t->transaction != TRADE_TRANSACT_NONE || TradeCliIsRequestPending())
        return;
    // Without a trade under way there is nothing to cancel: the window goes.
    const TradeContext * context = TradeCliContext();
    if (!context || !(context->flags & TRADE_FLAG_OPEN)) {
        Close(t);
        return;
    }
    Start(t, TRADE_TRANSACT_CANCEL, TradeCliRequestCancel());
}

void OnChild (GmTradeInstance * t, const FrameNotify & n) {
    switch (n.childId) {
        case GM_TRADE_CHILD_MODIFY:
            // What the click does depends on the state, as the button's text does. It is ignored
            // while a request is out.
            if (n.notifyId != CLICK || TradeCliIsRequestPending() || t->transaction)
                break;
            if (t->state == TRADE_STATE_COMPOSING) {
                uint32_t gold = 0;
                // The gold amount is read only now and goes out together with the submission;
                // items are offered one by one as they enter the cart.
                FrameSendMessage(Child(*t, GM_TRADE_CHILD_GOLD_PLAYER), GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &gold);
                Start(t, TRADE_TRANSACT_SUBMIT, TradeCliSubmitOffer(gold));
            } else if (t->state == TRADE_STATE_SUBMITTED)
                Start(t, TRADE_TRANSACT_RETRACT, TradeCliModifyOffer());
            else if (t->state == TRADE_STATE_ACCEPTED)
                Start(t, TRADE_TRANSACT_UNACCEPT, TradeCliUnaccept());
            break;
        case GM_TRADE_CHILD_CANCEL:
        case GM_TRADE_CHILD_DECLINE:
            // Both take the same way as closing the window, so OnCloseQuery decides between a
            // cancel request and closing at once.
            if (n.notifyId == CLICK)
                FrameClose(t->frame);
            break;
        case GM_TRADE_CHILD_ACCEPT:
            if (n.notifyId == CLICK && !TradeCliIsRequestPending() && !t->transaction)
                Accept(t);
            break;
        case GM_TRADE_CHILD_CONFIRM:
            if (n.notifyId == DLG_MSG_NOTIFY_YES) {
                FrameDestroy(n.frameId);
                // Another request may have started while the question was open, so this is tested
                // again.
                if (!TradeCliIsRequestPending() && !t->transaction)
                    Start(t, TRADE_TRANSACT_ACCEPT, TradeCliAccept());
            } else if (n.notifyId == DLG_MSG_NOTIFY_NO || n.notifyId == DLG_MSG_NOTIFY_CANCEL)
                FrameDestroy(n.frameId);
            break;
        case GM_TRADE_CHILD_CART_PLAYER:
            // The notice carries the item id and the quantity. Each one must be answered: with a
            // rejection here if no request can go out, otherwise by Finish.
            if (n.notifyId == GM_TRADE_CART_NOTIFY_ADDED && n.param) {
                const auto * r = static_cast<const uint32_t *>(n.param);
                if (TradeCliIsRequestPending() || t->transaction)
                    FrameSendMessage(n.frameId, GM_TRADE_CART_MSG_REJECT, nullptr, nullptr);
                else if (!Start(t, TRADE_TRANSACT_OFFER_ITEM, TradeCliOfferItem(r[0], r[1])))
                    FrameSendMessage(n.frameId, GM_TRADE_CART_MSG_REJECT, nullptr, nullptr);
            } else if (n.notifyId == GM_TRADE_CART_NOTIFY_CLEARED && t->state != TRADE_STATE_LOCKED)
                Enqueue(t, n.value);
            break;
        case GM_TRADE_CHILD_GOLD_PLAYER:
            // Takes a submitted or accepted offer back when the gold falls below what it promised.
            // With 500 offered, a value of 300 queues a 0, while 600 changes nothing. If the queue
            // already holds an entry, that one leads back to composing anyway.
            if (n.notifyId == GM_GOLD_EDIT_NOTIFY_VALUE && t->state != TRADE_STATE_COMPOSING && t->state != TRADE_STATE_LOCKED && !t->revokeQueue.Count()) {
                uint32_t gold = 0;
                unsigned count = 0;
                const TradeItem * items = nullptr;
                TradeCliGetOwnOffer(&gold, &count, &items);
                if (n.value < gold)
                    Enqueue(t, 0);
            }
            break;
        case GM_TRADE_CHILD_VIEW:
            if (n.notifyId == CLICK)
                OpenView(t);
            break;
        default:
            break;
    }
}

// Posts what was received and what was given. Both lists are built before the frame goes.
void OnCompleted (GmTradeInstance * t) {
    const std::wstring name = PartnerName(*t);
    uint32_t gold = 0;
    unsigned count = 0;
    const TradeItem * items = nullptr;
    TradeCliGetPartnerOffer(&gold, &count, &items);
    const std::wstring received = OfferList(gold, count, items);
    // The same variables are used again; the received list is already a string of its own.
    TradeCliGetOwnOffer(&gold, &count, &items);
    const std::wstring given = OfferList(gold, count, items);
    if (!received.empty())
        Post(TextEncodeFormat(GM_TRADE_TEXT_RECEIVED, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, received.c_str(), 0));
    if (!given.empty())
        Post(TextEncodeFormat(GM_TRADE_TEXT_GIVEN, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, given.c_str(), 0));
    SetPartnerAccount(*t, false);
    FrameNotifyParent(t->frame, GM_TRADE_NOTIFY_ENDED, 0, nullptr);
    FrameDestroy(t->frame);
    UiPlaySound(UiArtPath(SOUND_COMPLETED).chars);
}

// Handles a broadcast; false when the window is gone.
bool OnBroadcast (GmTradeInstance * t, uint32_t msgId, const void * msg) {
    switch (msgId) {
        case UI_MSG_TRADE_ENDED:
            Close(t);
            return false;
        case UI_MSG_TRADE_PARTNER_SUBMITTED:
            // Added with an or, so that an earlier change stays on record and RefreshPartner can
            // show the warning.
            t->partnerFlags |= PARTNER_SUBMITTED;
            // At the prompt only the flag is kept, as there are no offer controls yet; OpenView
            // catches up on the display.
            if (PastPrompt(*t)) {
                EnableAccept(*t);
                RefreshPartner(*t);
            }
            break;
        case UI_MSG_TRADE_COMPLETED:
            // The session's end is an exchange only once this player has
            // accepted; before that nothing changed hands.
            if (t->state == TRADE_STATE_ACCEPTED || t->state == TRADE_STATE_LOCKED)
                OnCompleted(t);
            else
                Close(t);
            return false;
        case UI_MSG_TRADE_6: {
            const std::wstring name = PartnerName(*t);
            Post(TextEncodeFormat(GM_TRADE_TEXT_PARTNER_NOTICE, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
            break;
        }
        case UI_MSG_TRADE_PARTNER_CHANGED:
            // Assigned and not added: the change also withdraws the partner's submission, so
            // Accept goes grey until the next one.
            t->partnerFlags = PARTNER_CHANGED;
            if (PastPrompt(*t)) {
                // An acceptance applied to the old offer, so this player falls back to submitted
                // and has to accept anew.
                if (t->state == TRADE_STATE_ACCEPTED)
                    t->state = TRADE_STATE_SUBMITTED;
                RefreshPartner(*t);
                RefreshStatus(*t);
                // While a request is out the controls stay disabled; Finish sets the Accept button
                // later through SetControls.
                if (!t->transaction)
                    EnableAccept(*t);
            }
            break;
        case UI_MSG_TRADE_LOCKED:
            // From here on OnChild no longer queues take-backs, whether from the cart or from the
            // gold.
            t->state = TRADE_STATE_LOCKED;
            FrameSendMessage(Child(*t, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_MSG_SET_LOCKED, Word(1), nullptr);
            FrameSendMessage(Child(*t, GM_TRADE_CHILD_GOLD_PLAYER), GM_GOLD_EDIT_MSG_SUBSCRIBE, nullptr, nullptr);
            break;
        case UI_MSG_TRADE_OFFER_COUNT:
            // A message without a record counts as 0.
            t->partnerCount = msg ? *static_cast<const uint32_t *>(msg) : 0;
            if (PastPrompt(*t) && !PartnerSubmitted(*t))
                RefreshStatus(*t);
            break;
        case UI_MSG_TRADE_TRANSACTION_FAILED:
            Finish(t, false);
            return FrameIsValid(t->frame) && !FrameIsDestroying(t->frame);
        case UI_MSG_TRADE_TRANSACTION_DONE:
            Finish(t, true);
            return FrameIsValid(t->frame) && !FrameIsDestroying(t->frame);
        default:
            break;
    }
    return true;
}

// Tests a range, so the trade messages must keep consecutive numbers. UI_MSG_TRADE_OPENED is left
// out, as OnBroadcast has no use for it.
bool IsTradeBroadcast (uint32_t msgId) {
    return msgId >= UI_MSG_TRADE_ENDED && msgId <= UI_MSG_TRADE_TRANSACTION_DONE && msgId != UI_MSG_TRADE_OPENED;
}

// Layout: blocks from the top with half a text line between them, the
// buttons along the bottom from the right.

float PlaceButtons (const GmTradeInstance & t, const int32_t * ids, unsigned count, MathRect m, bool measure, float * width) {
    // Returns the height of the tallest button and adds up the widths. The rectangle is passed by
    // value, so the caller's margins stay untouched. Buttons measuring 80, 130 and 90 count as 100
    // + 130 + 100 = 330.
    float row = 0;
    for (unsigned i = 0; i < count; ++i) {
        const FrameId b = Child(t, ids[i]);
        if (!b || !FrameIsShown(b))
            continue;
        MathVec2 size = { 0, 0 };
        FrameMeasure(&size, b, { m.x1 - m.x0, m.y1 - m.y0 });
        const float w = size.x < BUTTON_MIN_WIDTH ? BUTTON_MIN_WIDTH : size.x;
        const float h = size.y < BUTTON_MIN_HEIGHT ? BUTTON_MIN_HEIGHT : size.y;
        row = row > h ? row : h;
        *width += w;
        if (!measure) {
            FrameMarginsParams p = { 1 | 8, w, h, 0, 0, 0, 0 };
            // Each button uses up its width from the right, so the first id ends up rightmost.
            FrameMarginsPlace(b, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &m, &p);
        }
    }
    return row;
}

// Takes one child's height off the top of the margins and returns it. Measuring consumes the same
// height without placing the child, so both passes see the same remaining space.
float Block (FrameId child, MathRect * m, bool measure, float * width) {
    if (!child || !FrameIsShown(child))
        return 0;
    MathVec2 size = { 0, 0 };
    FrameMeasure(&size, child, { m->x1 - m->x0, m->y1 - m->y0 });
    *width = *width > size.x ? *width : size.x;
    if (!measure) {
        FrameMarginsParams p = { 8, 0, size.y, 0, 0, 0, 0 };
        FrameMarginsPlace(child, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, m, &p);
    } else
        FrameMarginsConsume(size.y, FRAME_MARGINS_TOP, m);
    return size.y;
}

// Puts two children side by side on one line. Only the height of the line is taken from the
// margins, once, at the end.
float Row (const GmTradeInstance & t, int32_t left, int32_t right, MathRect * m, bool measure, float * width) {
    float row = 0, w = 0, rightWidth = 0;
    MathVec2 sizes[2] = {};
    // The right child comes first because the left one gets the width it leaves.
    const int32_t ids[2] = { right, left };
    for (unsigned i = 0; i < 2; ++i) {
        const FrameId child = Child(t, ids[i]);
        if (!child || !FrameIsShown(child))
            continue;
        FrameMeasure(&sizes[i], child, { m->x1 - m->x0, m->y1 - m->y0 });
        row = row > sizes[i].y ? row : sizes[i].y;
        w += sizes[i].x;
        if (measure)
            continue;
        // Both children are placed in a copy, so that they start at the same top edge.
        MathRect r = *m;
        if (i == 0) {
            rightWidth = sizes[i].x;
            FrameMarginsParams p = { 1 | 8, sizes[i].x, sizes[i].y, 0, 0, 0, 0 };
            FrameMarginsPlace(child, FRAME_MARGINS_TOP | FRAME_MARGINS_RIGHT, &r, &p);
        } else {
            // In a row 400 wide with 150 on the right, the left child gets 250; if the right one
            // takes more than the row, it gets 0.
            const float free = m->x1 - m->x0 - rightWidth;
            FrameMarginsParams p = { 1 | 8, free > 0 ? free : 0, sizes[i].y, 0, 0, 0, 0 };
            FrameMarginsPlace(child, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &r, &p);
        }
    }
    // A row with nothing to show takes no height, and gapAfter then adds no gap either.
    if (row == 0)
        return 0;
    row = row < ROW_MIN_HEIGHT ? ROW_MIN_HEIGHT : row;
    *width = *width > w ? *width : w;
    FrameMarginsConsume(row, FRAME_MARGINS_TOP, m);
    return row;
}

// One routine for measuring and for layout, so the size the window asks for is the size its parts
// need. It returns the widest part and the total height; callers laying out ignore the result.
MathVec2 Arrange (const GmTradeInstance & t, float width, float height, bool measure) {
    const float gap = FrameGetTextHeight(t.frame) / 2;
    MathRect m = { 0, 0, width, height };
    float used = 0, wide = 0;
    // A part of height 0 leaves no gap. A block 20 high with a gap of 6 adds 26.
    auto gapAfter = [&] (float h) {
        if (h > 0) {
            FrameMarginsConsume(gap, FRAME_MARGINS_TOP, &m);
            used += h + gap;
        }
    };
    float buttonsWidth = 0;
    if (!PastPrompt(t)) {
        gapAfter(Block(Child(t, GM_TRADE_CHILD_PROMPT), &m, measure, &wide));
        const int32_t buttons[] = { GM_TRADE_CHILD_DECLINE, GM_TRADE_CHILD_VIEW };
        // The buttons get the whole area instead of what is left, since they are placed from the
        // bottom edge; their height still counts towards the total.
        used += PlaceButtons(t, buttons, 2, { 0, 0, width, height }, measure, &buttonsWidth);
    } else {
        gapAfter(Row(t, GM_TRADE_CHILD_PARTNER_OFFER, GM_TRADE_CHILD_GOLD_PARTNER, &m, measure, &wide));
        gapAfter(Block(Child(t, GM_TRADE_CHILD_PARTNER_MODIFYING), &m, measure, &wide));
        const FrameId cart = Child(t, GM_TRADE_CHILD_CART_PARTNER);
        gapAfter(Block(cart, &m, measure, &wide));
        // Takes the cart's rectangle, so it must follow the cart's placement. It adds no height,
        // and while measuring there is no position to copy.
        if (const FrameId warn = Child(t, GM_TRADE_CHILD_WARN_MODIFIED); warn && cart && !measure) {
            MathVec2 pos, size;
            FrameGetRects(cart, &pos, &size, nullptr, nullptr);
            FrameSetRect(warn, pos, size);
        }
        gapAfter(Row(t, GM_TRADE_CHILD_PLAYER_OFFER, GM_TRADE_CHILD_GOLD_PLAYER, &m, measure, &wide));
        gapAfter(Block(Child(t, GM_TRADE_CHILD_CART_PLAYER), &m, measure, &wide));
        const int32_t buttons[] = { GM_TRADE_CHILD_CANCEL, GM_TRADE_CHILD_MODIFY, GM_TRADE_CHILD_ACCEPT };
        used += PlaceButtons(t, buttons, 3, { 0, 0, width, height }, measure, &buttonsWidth);
    }
    return { wide > buttonsWidth ? wide : buttonsWidth, used };
}

void Create (GmTradeInstance * t, const GmTradeCreate & create) {
    for (const uint32_t id : { UI_MSG_TRADE_ENDED, UI_MSG_TRADE_PARTNER_SUBMITTED, UI_MSG_TRADE_COMPLETED, UI_MSG_TRADE_6, UI_MSG_TRADE_PARTNER_CHANGED, UI_MSG_TRADE_LOCKED, UI_MSG_TRADE_OFFER_COUNT, UI_MSG_TRADE_TRANSACTION_FAILED, UI_MSG_TRADE_TRANSACTION_DONE })
        FrameSubscribe(t->frame, id);
    // A request from the partner starts with the prompt. The player who opened the trade goes
    // straight to composing, with the same steps that OpenView takes later for the other side.
    if (create.incoming) {
        t->state = TRADE_STATE_NONE;
        CreatePrompt(*t);
    } else {
        // Set before the calls below, as SetControls and RefreshPartner act on the state.
        t->state = TRADE_STATE_COMPOSING;
        SetPartnerAccount(*t, true);
        CreateOffer(*t);
        SetControls(*t, true);
        RefreshPartner(*t);
        RefreshStatus(*t);
    }
    const std::wstring name = PartnerName(*t);
    FrameSetTitle(t->frame, TextEncodeFormat(GM_TRADE_TEXT_TITLE, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
}

} // namespace

int32_t GmTradeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * t = static_cast<GmTradeInstance *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!t);
            // The message holds the address of a pointer to the create record.
            const auto * create = msg ? static_cast<const GmTradeCreate *>(*static_cast<void **>(msg)) : nullptr;
            t = new GmTradeInstance{ hdr.frameId, 0, 0, create ? create->partner : 0, TArray<uint32_t>(), TRADE_STATE_NONE, TRADE_TRANSACT_NONE };
            *hdr.param = t;
            if (!create)
                LogMsg(1, "GmTrade: opened without a partner");
            Create(t, create ? *create : GmTradeCreate{ 1, 0 });
            break;
        }
        case FRAME_MSG_DESTROY:
            delete t;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // Past this point the handlers may use the instance freely; without one, or while the frame is
    // being destroyed, messages only get the default handling.
    if (!t || FrameIsDestroying(hdr.frameId))
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CLOSE_QUERY:
            // The veto is written into the result; the return value says nothing about it.
            OnCloseQuery(t, static_cast<uint32_t *>(result));
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                OnChild(t, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Arrange(*t, l->width, l->height, false);
            break;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = Arrange(*t, m->width, m->height, true);
            return 0;
        case GM_TRADE_MSG_VIEW:
            if (!PastPrompt(*t))
                OpenView(t);
            return 0;
        case GM_TRADE_MSG_IS_PAST_PROMPT:
            if (result)
                *static_cast<uint32_t *>(result) = PastPrompt(*t) ? 1 : 0;
            return 0;
        case GM_TRADE_MSG_GET_PARTNER:
            if (result)
                *static_cast<uint32_t *>(result) = t->partner;
            return 0;
        case GM_TRADE_MSG_GET_STATE:
            // The caller's buffer must have room for two words: the state and the transaction.
            if (result) {
                static_cast<uint32_t *>(result)[0] = t->state;
                static_cast<uint32_t *>(result)[1] = t->transaction;
            }
            return 0;
        default:
            // OnBroadcast returns false once the window is gone, and the message must not be
            // passed on for that frame.
            if (IsTradeBroadcast(hdr.msgId) && !OnBroadcast(t, hdr.msgId, msg))
                return 0;
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
