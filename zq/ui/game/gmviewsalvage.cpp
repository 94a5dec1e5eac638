// The game view's part of the salvage exchange: the pending item and kit,
// and what the server's answer leads to.
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invsalvage.h"

#include "base/rtl/log.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Carries a salvage from the pending item and kit to a request or a window. The pending message
// fills s_salvage with the item and kit, and the answer adds its item and three components, so
// pending has to come first for the kit test to see the right kit. The answer then ends in request
// 127, request 129, the salvage window or a yes/no question. A question's reply comes back through
// GmViewOnSalvageNotify, which picks among the first three.
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t CHAT_CHANNEL_NOTICE = 7;
constexpr uint32_t ASK_STYLE = 0x254030;
constexpr uint32_t FLAG_NO_MATERIALS = 0x1100;
constexpr uint32_t FLAG_COMPONENTS = 0x4110000;
constexpr uint32_t FLAG_RARE = 0x800000;
constexpr uint32_t FLAG_ASK = 0x420000;

InvSalvageCreate s_salvage;

// Each id holds one box at most: asking again replaces the earlier question.
void Ask (FrameId view, int32_t id, uint32_t textId) {
    if (const FrameId old = FrameGetChild(view, id))
        FrameDestroy(old);
    const FrameId box = FrameCreate(view, ASK_STYLE, id, UiCtlDlgMsgProc, const_cast<wchar_t *>(TextEncode(textId)), nullptr);
    if (!box)
        return;
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
}

void OpenWindow (FrameId view) {
    // The dialog gets a pointer to a local copy, so nothing written through it reaches s_salvage.
    InvSalvageCreate create = s_salvage;
    GmViewOpenDialog(view, DLG_SALVAGE, true, &create);
}

// Reads four words: the item, then three components. They are stored before the item is validated,
// so a refused answer still overwrites the previous one.
void OnAnswer (FrameId view, const uint32_t * record) {
    const uint32_t item = record[0];
    s_salvage.salvagedId = item;
    for (unsigned i = 0; i < 3; ++i)
        s_salvage.components[i] = record[1 + i];
    if (!ItemCliValidate(item)) {
        LogMsg(1, "GmView: salvage answer for unknown item %u given up", item);
        ItemCliSendRequest127();
        return;
    }
    const uint32_t flags = ItemCliGetData(item).flags;
    const bool materials = ItemCliGetFormula(item) != ITEM_FORMULAS && !(flags & FLAG_NO_MATERIALS);
    // Any one bit of the mask is enough: flags 0x10000 pass even without materials.
    if (!materials && !(flags & FLAG_COMPONENTS)) {
        UiMsgChatMessage m = { CHAT_CHANNEL_NOTICE, TextEncode(INV_SALVAGE_TEXT_NOT_SALVAGEABLE), L"", nullptr, 0 };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
        ItemCliSendRequest127();
        return;
    }
    // Tested first, so with this kit FLAG_RARE has no say and the window isn't opened.
    if (ItemCliGetModifier25e(s_salvage.kitId) == INV_SALVAGE_KIT_MATERIALS) {
        if (flags & FLAG_ASK)
            Ask(view, GM_VIEW_CHILD_SALVAGE_ASK_KIT, INV_SALVAGE_TEXT_ASK_KIT);
        else
            ItemCliSendRequest129();
        return;
    }
    // With materials, flags 0x20000 open the window, 0x820000 ask first, and 0 falls through to
    // request 129.
    if (!materials || (flags & (FLAG_COMPONENTS | FLAG_RARE | FLAG_ASK))) {
        if (flags & FLAG_RARE)
            Ask(view, GM_VIEW_CHILD_SALVAGE_ASK_RARE, INV_SALVAGE_TEXT_ASK_RARE);
        else
            OpenWindow(view);
        return;
    }
    ItemCliSendRequest129();
}

} // namespace

void GmViewOnSalvage (FrameId view, uint32_t msgId, const uint32_t * record) {
    switch (msgId) {
        case UI_MSG_SALVAGE_PENDING:
            // A null record clears both ids.
            s_salvage.itemId = record ? record[0] : 0;
            s_salvage.kitId = record ? record[1] : 0;
            break;
        case UI_MSG_SALVAGE_ANSWER:
            if (record)
                OnAnswer(view, record);
            break;
        case UI_MSG_SALVAGE_CLOSE:
            GmViewOpenDialog(view, DLG_SALVAGE, false, nullptr);
            break;
        default:
            break;
    }
}

bool GmViewOnSalvageNotify (FrameId view, const FrameNotify & n) {
    if (n.childId != GM_VIEW_CHILD_SALVAGE_ASK_KIT && n.childId != GM_VIEW_CHILD_SALVAGE_ASK_RARE)
        return false;
    // Other notifications are left unhandled and the box stays up.
    if (n.notifyId != DLG_MSG_NOTIFY_YES && n.notifyId != DLG_MSG_NOTIFY_NO && n.notifyId != DLG_MSG_NOTIFY_CANCEL)
        return false;
    FrameDestroy(n.frameId);
    // No and cancel count alike.
    if (n.notifyId != DLG_MSG_NOTIFY_YES)
        ItemCliSendRequest127();
    else if (n.childId == GM_VIEW_CHILD_SALVAGE_ASK_KIT)
        ItemCliSendRequest129();
    else
        OpenWindow(view);
    return true;
}
