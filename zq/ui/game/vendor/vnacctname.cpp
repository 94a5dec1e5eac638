// The account name page: the account's display name chosen among its
// characters' names and the player's account name, confirmed by typing it
// again, and sent to the server.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/skillctl.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charvendor.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uidialog.h"

#include <cwchar>

namespace {

// Carries a plain number in the pointer parameter of a frame message; nothing is pointed to.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_EXPLANATION = 58767;
constexpr uint32_t TEXT_SET = 58766;
constexpr uint32_t TEXT_PROMPT = 58768;
constexpr uint32_t TEXT_DONE = 58769;
constexpr uint32_t TEXT_MARK = 63278;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr unsigned CHAT_CHANNEL_SYSTEM = 10;
// Bits of the page's m_flags. CONFIRMING is set while the dialog is open, ISSUED from the sending
// of the request until its answer. The set button is disabled while either is set.
constexpr uint32_t FLAG_TRANSACTION_CONFIRMING = 1;
constexpr uint32_t FLAG_TRANSACTION_ISSUED = 2;
constexpr uint32_t TIMER_DESTROY_CONFIRM = 1;
constexpr uint32_t COLOR_NAME = 0xfff0f0f0;
constexpr uint32_t COLOR_SELECTED = 0xffffeab8;

// Compares case-sensitively, over at most VN_ACCT_NAME_CHARS characters. A null name equals
// nothing, not even another null, but two empty names are equal, so callers test for emptiness
// themselves where it matters.
bool SameName (const wchar_t a[], const wchar_t b[]) {
    return a && b && std::wcsncmp(a, b, VN_ACCT_NAME_CHARS) == 0;
}

// ---------------------------------------------------------------------------
// A name in the list.

class CAcctNameEntry : public UiCtlInstance {
public:
    // A copy of its own, since the creation data points to locals of the page's Fill.
    wchar_t m_name[VN_ACCT_NAME_CHARS] = {};

    void OnCreate (void * param) override {
        const auto * create = static_cast<const VnAcctNameEntryCreate *>(param);
        if (create && create->name)
            StrCopy(m_name, create->name, VN_ACCT_NAME_CHARS);
        FrameSetLayer(FrameCreate(m_frameId, 0, VN_ACCT_NAME_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection"), -1);
        const FrameId name = FrameCreate(m_frameId, 0, VN_ACCT_NAME_ENTRY_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(VN_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, m_name, 0)), L"TxtName");
        FrameSendMessage(name, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)64), nullptr);
        CtlTextSetColor(name, COLOR_NAME);
        // The mark's child exists only in the entry of the current display name; the other entries
        // have no such frame, rather than a hidden one.
        if (create && create->marked)
            FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_ACCT_NAME_ENTRY_CHILD_MARK, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_MARK)), L"TxtMark"), 2);
        FrameApplyForm(m_frameId, L"VnAcctNameEntry");
    }

    // Only the height is set; the width is left as it came in.
    void OnMeasure (const FrameMsgMeasure & m) override { m.size->y = 32; }

    void OnMouseDown (const FrameMsgMouse & m) override {
        // Button 0 is the left one. A press flagged as a double click is reported as that alone,
        // not as a click as well.
        if (m.button == 0)
            FrameNotifyParent(m_frameId, m.doubleClick ? VN_ACCT_NAME_ENTRY_NOTIFY_DOUBLE_CLICK : VN_ACCT_NAME_ENTRY_NOTIFY_CLICK, 0, nullptr);
    }

    void OnMouseOver (bool over) override {
        FrameSendMessage(FrameGetChild(m_frameId, VN_ACCT_NAME_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, Word(over ? 1 : 0), nullptr);
    }

    // Takes the messages particular to an entry; false leaves a message to the general handling.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * entry = static_cast<CAcctNameEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_ACCT_NAME_ENTRY_MSG_UNSELECT:
            case VN_ACCT_NAME_ENTRY_MSG_SELECT: {
                const bool selected = hdr.msgId == VN_ACCT_NAME_ENTRY_MSG_SELECT;
                CtlTextSetColor(FrameGetChild(entry->m_frameId, VN_ACCT_NAME_ENTRY_CHILD_NAME), selected ? COLOR_SELECTED : COLOR_NAME);
                FrameSendMessage(FrameGetChild(entry->m_frameId, VN_ACCT_NAME_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_SET_SELECTED, Word(selected ? 1 : 0), nullptr);
                return true;
            }
            case VN_ACCT_NAME_ENTRY_MSG_GET_NAME:
                // The name goes to the result buffer, or to msg if there is no result. The buffer
                // must hold VN_ACCT_NAME_CHARS characters, as no size comes with the message.
                if (auto * out = static_cast<wchar_t *>(result ? result : msg))
                    StrCopy(out, entry->m_name, VN_ACCT_NAME_CHARS);
                return true;
            default:
                return false;
        }
    }
};

// With no entry, such as when nothing is selected, the name comes back empty, so callers need no
// check of their own before reading it.
void NameOf (FrameId entry, wchar_t name[VN_ACCT_NAME_CHARS]) {
    name[0] = 0;
    if (entry)
        FrameSendMessage(entry, VN_ACCT_NAME_ENTRY_MSG_GET_NAME, nullptr, name);
}

// ---------------------------------------------------------------------------
// The confirmation dialog.

class CAcctNameConfirm : public UiCtlInstance {
public:
    wchar_t m_name[VN_ACCT_NAME_CHARS] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        if (param)
            StrCopy(m_name, static_cast<const wchar_t *>(param), VN_ACCT_NAME_CHARS);
        FrameCreate(m_frameId, 0, VN_ACCT_NAME_CONFIRM_CHILD_PROMPT, CtlTextMlProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_PROMPT, TEXT_PARAM_LITERAL_FIRST, m_name, 0)), L"TxtPrompt");
        const FrameId edit = FrameCreate(m_frameId, 0x2e0000, VN_ACCT_NAME_CONFIRM_CHILD_EDIT, GmCtlSkillEditProc, nullptr, L"EditName");
        // One less than the buffer in EnableOk, leaving room for the terminating null, so that the
        // typed text is read there whole.
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, Word(VN_ACCT_NAME_CHARS - 1), nullptr);
        const FrameId ok = FrameCreate(m_frameId, 0, VN_ACCT_NAME_CONFIRM_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_SET)), L"BtnOk");
        // Nothing is typed yet, so OK starts disabled; EnableOk turns it on.
        FrameEnable(ok, 0);
        FrameCreate(m_frameId, 0, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        FrameApplyForm(m_frameId, L"VnAcctNameConfirm");
        FrameSetFocus(edit);
    }

    // OK is enabled exactly when the name is typed again. The edit box
    // reports a change as it loses the focus, which it also does while the
    // dialog is torn down, its buttons already gone: that change is
    // refused.
    void EnableOk () {
        const FrameId edit = Child(VN_ACCT_NAME_CONFIRM_CHILD_EDIT), ok = Child(VN_ACCT_NAME_CONFIRM_CHILD_OK);
        if (!edit || !ok) {
            if (!FrameIsDestroying(m_frameId))
                LogMsg(2, "Vendor: the account name's confirmation has no %s: the change is not checked", edit ? "OK button" : "edit box");
            return;
        }
        wchar_t text[VN_ACCT_NAME_CHARS] = {};
        CtlEditGetText(edit, VN_ACCT_NAME_CHARS, text);
        // Without the test of m_name[0], an empty name would match the empty edit box. For the
        // name "Cid", typing "Ci" or "cid" leaves OK disabled and "Cid" enables it.
        FrameEnable(ok, m_name[0] && SameName(text, m_name) ? 1 : 0);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_ACCT_NAME_CONFIRM_CHILD_EDIT:
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    EnableOk();
                break;
            case VN_ACCT_NAME_CONFIRM_CHILD_OK:
                // The notification can be raised without the button being enabled, by a direct
                // FrameNotifyParent for instance, so the state is tested here too. This keeps a
                // mistyped name from confirming.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && FrameIsEnabled(Child(VN_ACCT_NAME_CONFIRM_CHILD_OK)))
                    FrameNotifyParent(m_frameId, VN_ACCT_NAME_CONFIRM_NOTIFY_OK, 0, nullptr);
                break;
            case VN_ACCT_NAME_CONFIRM_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL, 0, nullptr);
                break;
            default:
                break;
        }
    }
};

// ---------------------------------------------------------------------------
// The page.

class CAcctNamePage : public UiCtlInstance {
public:
    uint32_t m_flags = 0;
    // The name sent with the request, kept until the answer because the selection in the list may
    // have changed by then.
    wchar_t m_requested[VN_ACCT_NAME_CHARS] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The child is a scrolling view; the frame list itself is the page inside it.
    FrameId List () const { return CtlViewGetPage(Child(VN_ACCT_NAME_CHILD_LIST)); }

    // The selected entry's frame, or 0 if nothing is selected.
    FrameId Selected () const {
        int32_t code = 0;
        return CtlFrameListGetSelection(List(), &code) ? CtlFrameListGetItemFrameId(List(), code) : 0;
    }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0, VN_ACCT_NAME_CHILD_EXPLANATION, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_EXPLANATION)), L"TxtExplanation");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_ACCT_NAME_CHILD_LIST, UiCtlViewProc, &listDef, L"ListNames");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, 0, VN_ACCT_NAME_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        FrameCreate(m_frameId, 0, VN_ACCT_NAME_CHILD_SET, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_SET)), L"BtnSet");
        // The list and the set button must exist by now: Fill adds to the one, and Refresh logs an
        // error if it can't find the other.
        Fill();
        Refresh();
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameApplyForm(m_frameId, L"VnAcctName");
    }

    void Fill () {
        const wchar_t * data = CharCliGetAccountNameData();
        // An empty display name counts as none, so that no entry is marked.
        const wchar_t * current = data && data[0] ? data : nullptr;
        wchar_t own[VN_ACCT_NAME_CHARS] = {};
        if (const wchar_t * playerName = CharCliPlayerGetName(MissionCliGetPlayerId()))
            ChatExtractName(own, playerName, VN_ACCT_NAME_CHARS);
        if (!own[0])
            LogMsg(1, "Vendor: the player's account name is not known: not offered");
        bool ownListed = false;
        unsigned i = 0;
        // The index serves as the item's code in the list. Deleted characters are skipped but
        // still use up their index, so codes may have gaps but never repeat.
        for (CharacterInfo info; GcGetCharacter(i, &info); ++i) {
            if (info.deletionMarker)
                continue;
            // The mark compares the full names, blanks included, unlike the test for the own name
            // below.
            const VnAcctNameEntryCreate create = { SameName(current, info.characterName) ? 1u : 0u, info.characterName };
            CtlFrameListAddItem(List(), 0, (int32_t)i, VnAcctNameEntryProc, const_cast<VnAcctNameEntryCreate *>(&create));
            // The own name is cut as a chat name is, its blanks dropped:
            // a character's name is compared cut the same way, or a name
            // of two words would be offered twice, once run together.
            wchar_t cut[VN_ACCT_NAME_CHARS] = {};
            ChatExtractName(cut, info.characterName, VN_ACCT_NAME_CHARS);
            ownListed = ownListed || SameName(own, cut);
        }
        // After the loop i is one past the last character's index, so the own name gets an unused
        // code: with six characters at 0 to 5, it gets 6. It is marked if it is itself the display
        // name.
        if (own[0] && !ownListed) {
            const VnAcctNameEntryCreate create = { SameName(current, own) ? 1u : 0u, own };
            CtlFrameListAddItem(List(), 0, (int32_t)i, VnAcctNameEntryProc, const_cast<VnAcctNameEntryCreate *>(&create));
        }
        CtlFrameListSetSortHandler(List(), VnAcctNameCompare);
        CtlFrameListSort(List());
        // Taken after the sort, so the first name in order starts selected, not the first one
        // added: of Cid, Bea and Abe it is Abe. With an empty list first stays 0 and nothing is
        // selected.
        FrameId first = 0;
        int32_t code = 0;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        if (first)
            CtlFrameListSetSelection(List(), code);
    }

    // The set button follows the selection; a list emptied while the page
    // is torn down finds it gone.
    void Refresh () {
        const FrameId set = Child(VN_ACCT_NAME_CHILD_SET);
        if (!set) {
            if (!FrameIsDestroying(m_frameId))
                LogMsg(2, "Vendor: the account name page has no set button");
            return;
        }
        const wchar_t * current = CharCliGetAccountNameData();
        wchar_t selected[VN_ACCT_NAME_CHARS];
        NameOf(Selected(), selected);
        // Enabled when no dialog or request is pending, an entry is selected, and its name isn't
        // already the display name. With "Bea" current, selecting Bea disables the button and Cid
        // enables it; with no display name, any selected name can be set.
        const bool enable = !m_flags && Selected() && !(current && current[0] && SameName(current, selected));
        FrameEnable(set, enable ? 1 : 0);
    }

    // The dialog is still inside its own notification: it goes at once
    // from view and on the next frame pass from the tree.
    void CloseConfirm () {
        FrameShow(Child(VN_ACCT_NAME_CHILD_CONFIRM), 0);
        FrameSetTimer(m_frameId, TIMER_DESTROY_CONFIRM, 0);
        // Cleared while the dialog frame still exists, which is how OnTimer knows it may be
        // destroyed. The set button isn't updated here; that is left to the caller.
        m_flags &= ~FLAG_TRANSACTION_CONFIRMING;
    }

    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != TIMER_DESTROY_CONFIRM)
            return;
        // If the dialog was opened again before the timer fired, the child with this id is the new
        // dialog and the flag is set again, so it must stay.
        if (const FrameId dialog = Child(VN_ACCT_NAME_CHILD_CONFIRM); dialog && !(m_flags & FLAG_TRANSACTION_CONFIRMING))
            FrameDestroy(dialog);
    }

    void OpenConfirm () {
        if ((m_flags & FLAG_TRANSACTION_CONFIRMING) || !Selected())
            return;
        // A cancelled dialog may still be waiting, hidden, for its timer. It has the same child
        // id, so it goes before the new one is created.
        if (const FrameId old = Child(VN_ACCT_NAME_CHILD_CONFIRM))
            FrameDestroy(old);
        m_flags |= FLAG_TRANSACTION_CONFIRMING;
        wchar_t name[VN_ACCT_NAME_CHARS];
        NameOf(Selected(), name);
        const FrameId dialog = FrameCreate(m_frameId, 0, VN_ACCT_NAME_CHILD_CONFIRM, VnAcctNameConfirmProc, name, L"Confirm");
        FrameAddClass(dialog, UiCtlDlgProc, 0);
        // With CONFIRMING set, this disables the set button for as long as the dialog is open.
        Refresh();
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_ACCT_NAME_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED || n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
                    Refresh();
                else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                    // The list wraps an entry's notification in its own: the value is the address
                    // of the inner FrameNotify.
                    const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                    const FrameId set = Child(VN_ACCT_NAME_CHILD_SET);
                    // A double click on a name acts as a click on the set button, and so passes
                    // the same checks on its way to OpenConfirm.
                    if (item->notifyId == VN_ACCT_NAME_ENTRY_NOTIFY_DOUBLE_CLICK && set && FrameIsEnabled(set))
                        FrameSendMessage(set, CTL_BTN_MSG_CLICK, nullptr, nullptr);
                }
                break;
            case VN_ACCT_NAME_CHILD_SET:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)))
                    OpenConfirm();
                break;
            case VN_ACCT_NAME_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            case VN_ACCT_NAME_CHILD_CONFIRM:
                if (n.notifyId == VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL) {
                    CloseConfirm();
                    Refresh();
                } else if (n.notifyId == VN_ACCT_NAME_CONFIRM_NOTIFY_OK) {
                    CloseConfirm();
                    if (m_flags & FLAG_TRANSACTION_ISSUED)
                        break;
                    NameOf(Selected(), m_requested);
                    // Set before the request goes out, because Private ignores an answer while
                    // this flag is clear. If the request can't be sent, no answer will come to
                    // clear it, so it is taken back below and the button is enabled again.
                    m_flags |= FLAG_TRANSACTION_ISSUED;
                    Refresh();
                    if (!CharCliVendorSetAccountName(0, m_requested)) {
                        m_flags &= ~FLAG_TRANSACTION_ISSUED;
                        m_requested[0] = 0;
                        Refresh();
                    }
                }
                break;
            default:
                break;
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CAcctNamePage *>(Ptr(hdr));
        if (hdr.msgId != UI_MSG_VENDOR_TRANSACTION_FAILED && hdr.msgId != UI_MSG_VENDOR_TRANSACTION_DONE)
            return false;
        // Both messages begin with the transaction's kind. Answers to other kinds, or arriving
        // when this page has no request out, are swallowed without effect.
        if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_ACCT_NAME_SET || !(page->m_flags & FLAG_TRANSACTION_ISSUED))
            return true;
        // Cleared before Refresh, which would otherwise keep the set button disabled after a
        // refusal.
        page->m_flags &= ~FLAG_TRANSACTION_ISSUED;
        if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_FAILED) {
            const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
            page->m_requested[0] = 0;
            page->Refresh();
            // Only one error message is kept at a time: a second refusal replaces the first one's
            // frame, which has the same child id.
            if (const FrameId old = page->Child(VN_ACCT_NAME_CHILD_MESSAGE))
                FrameDestroy(old);
            UiCreateMessageFrame(page->m_frameId, VN_ACCT_NAME_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
        } else {
            CommCliPostCodedText(CHAT_CHANNEL_SYSTEM, TextEncodeFormat(TEXT_DONE, TEXT_PARAM_LITERAL_FIRST, page->m_requested, 0));
            // Comes last, after the requested name was used for the chat line, as closing may take
            // the page with it.
            FrameNotifyParent(page->m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
        }
        return true;
    }
};

} // namespace

// Sort handler of the list: true if a belongs after b, by character codes, so capitals come before
// small letters. Only the shorter length is compared: "Bea" against "Al" gives true, while "Al"
// and "Alan" give false both ways and so count as equal. An empty name equals every other.
bool VnAcctNameCompare (FrameId a, FrameId b) {
    wchar_t nameA[VN_ACCT_NAME_CHARS], nameB[VN_ACCT_NAME_CHARS];
    NameOf(a, nameA);
    NameOf(b, nameB);
    const size_t lenA = std::wcslen(nameA), lenB = std::wcslen(nameB);
    return std::wcsncmp(nameA, nameB, lenA < lenB ? lenA : lenB) > 0;
}

// The classes above are local to this file; these three procedures are what other code uses to
// create their frames.
int32_t VnAcctNameEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAcctNameEntry>(hdr, msg, result);
}

int32_t VnAcctNameConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAcctNameConfirm>(hdr, msg, result);
}

int32_t VnAccountNamePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAcctNamePage>(hdr, msg, result);
}
