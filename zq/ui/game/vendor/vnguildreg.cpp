// The guild registration page: a guild name and tag registered for the
// vendor's price, or, for a player already in a guild, a note naming it.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

namespace {

// Lets a player register a guild, or shows the guild the player is in. CGuildNameTag holds the two
// input fields, reports edits to its parent and answers messages that ask for the texts and their
// validity. CGuildRegisterPage hosts that editor in a view, enables its button from validity, gold
// and guild state, and sends the request with CharCliGuildRegister. The OUTSTANDING flag then
// blocks further requests until a transaction message arrives: success closes the page, failure
// shows a text and allows another try. A guild change turns the in-guild note into the
// registration form.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_REGISTER = 35;
constexpr uint32_t TEXT_IN_GUILD = 1032;
constexpr uint32_t TEXT_NAME_TAKEN = 1034;
constexpr uint32_t TEXT_NAME_LABEL = 1025;
constexpr uint32_t TEXT_TAG_LABEL = 1026;
// Handled on the page and not through VnGetTransactionErrorText, because its text takes the
// refused guild name as a parameter.
constexpr uint32_t ERROR_NAME_TAKEN = 14;
// Bit of m_flags, set once a request has been sent and cleared by the done or failed message for
// it.
constexpr uint32_t OUTSTANDING = 1;
constexpr uint32_t COLOR_LABEL = 0xffffeab8;

// ---------------------------------------------------------------------------
// The name and tag editor.

class CGuildNameTag : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        const FrameId nameLabel = FrameCreate(m_frameId, 0, VN_GUILD_NAMETAG_CHILD_NAME_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_NAME_LABEL)), L"TxtName");
        FrameSetTextStyle(nameLabel, 7);
        CtlTextSetColor(nameLabel, COLOR_LABEL);
        // The address of a local is passed, so the field has to read its mode while it is being
        // created. The same holds for tagMode.
        uint32_t nameMode = VN_GUILD_NAME_MODE;
        const FrameId name = FrameCreate(m_frameId, 0, VN_GUILD_NAMETAG_CHILD_NAME, UiNameCreatorProc, &nameMode, L"EditName");
        const FrameId tagLabel = FrameCreate(m_frameId, 0, VN_GUILD_NAMETAG_CHILD_TAG_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TAG_LABEL)), L"TxtTag");
        FrameSetTextStyle(tagLabel, 7);
        CtlTextSetColor(tagLabel, COLOR_LABEL);
        uint32_t tagMode = VN_GUILD_TAG_MODE;
        FrameCreate(m_frameId, 0, VN_GUILD_NAMETAG_CHILD_TAG, UiNameCreatorProc, &tagMode, L"EditTag");
        FrameApplyForm(m_frameId, L"VnGuildNameTag");
        FrameSetFocus(name);
    }

    void OnChildNotify (const FrameNotify & n) override {
        // Edits of either field become one notification that does not say which, so the parent
        // asks again about both.
        if ((n.childId == VN_GUILD_NAMETAG_CHILD_NAME || n.childId == VN_GUILD_NAMETAG_CHILD_TAG) && n.notifyId == UI_NAME_NOTIFY_CHANGED)
            FrameNotifyParent(m_frameId, VN_GUILD_NAMETAG_NOTIFY_CHANGED, 0, nullptr);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * editor = static_cast<CGuildNameTag *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_GUILD_NAMETAG_MSG_GET_NAME:
            case VN_GUILD_NAMETAG_MSG_GET_TAG: {
                const auto * get = static_cast<const UiNameGet *>(msg);
                if (get && get->buffer && get->maxChars) {
                    // Emptied first, so the caller reads an empty string even if the field writes
                    // nothing. A null or zero-length buffer is left alone, though the message
                    // still counts as handled.
                    get->buffer[0] = 0;
                    FrameSendMessage(editor->Child(hdr.msgId == VN_GUILD_NAMETAG_MSG_GET_NAME ? VN_GUILD_NAMETAG_CHILD_NAME : VN_GUILD_NAMETAG_CHILD_TAG), UI_NAME_MSG_GET, const_cast<UiNameGet *>(get), nullptr);
                }
                return true;
            }
            case VN_GUILD_NAMETAG_MSG_ARE_VALID: {
                // Both start at 0, so a field that does not answer counts as not acceptable.
                uint32_t name = 0, tag = 0;
                FrameSendMessage(editor->Child(VN_GUILD_NAMETAG_CHILD_NAME), UI_NAME_MSG_IS_ACCEPTABLE, &name, nullptr);
                FrameSendMessage(editor->Child(VN_GUILD_NAMETAG_CHILD_TAG), UI_NAME_MSG_IS_ACCEPTABLE, &tag, nullptr);
                if (msg)
                    *static_cast<uint32_t *>(msg) = name && tag ? 1 : 0;
                return true;
            }
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The page.

class CGuildRegisterPage : public UiCtlInstance {
public:
    // Copied from the service at creation; it stays 0 if the page was given a service of another
    // kind.
    uint32_t m_price = 0;
    uint32_t m_flags = 0;
    // Uninitialized before OnCreate has chosen a mode, and again for the moment between
    // LeaveInGuild and EnterRegister.
    uint32_t m_mode = VN_GUILD_REG_MODE_UNINITIALIZED;
    // The name as last sent. It is a member because a failure arrives after Register has returned
    // and must quote this name, not what the field holds by then; the tag is not needed again and
    // stays local.
    wchar_t m_name[CHAR_GUILD_NAME_CHARS] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The editor is the page inside the view control, so messages meant for it must not go to the
    // child itself.
    FrameId Editor () const { return CtlViewGetPage(Child(VN_GUILD_REG_CHILD_EDITOR)); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        if (service && service->kind == CHAR_TRANSACTION_GUILD_REGISTER)
            m_price = service->value;
        else
            LogMsg(2, "Vendor: the guild registration page was given another service, left empty");
        if (GuildCliGetPlayerGuildId()) {
            m_mode = VN_GUILD_REG_MODE_IN_GUILD;
            const wchar_t * guild = GuildCliGetName(GuildCliGetPlayerGuildId());
            // The guild name goes in as a literal parameter, with an empty text if the name is not
            // known.
            FrameCreate(m_frameId, 0, VN_GUILD_REG_CHILD_NOTE, CtlTextMlProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_IN_GUILD, TEXT_PARAM_LITERAL_FIRST, guild ? guild : L"", 0)), L"TxtInGuild");
            FrameCreate(m_frameId, 0, VN_GUILD_REG_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
            FrameSubscribe(m_frameId, UI_MSG_GUILD_CHANGED);
            FrameApplyForm(m_frameId, L"VnGuildRegister-InGuild");
        } else
            EnterRegister();
    }

    // Reached from OnCreate, or after LeaveInGuild has cleared the page; it must not run twice,
    // since its children have fixed ids.
    void EnterRegister () {
        m_mode = VN_GUILD_REG_MODE_REGISTER;
        FrameSubscribe(m_frameId, UI_MSG_GUILD_INFO);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        CtlViewFrameDef editorDef = { 0, VnGuildNameTagProc, nullptr };
        FrameCreate(m_frameId, 0, VN_GUILD_REG_CHILD_EDITOR, UiCtlViewProc, &editorDef, L"NameTag");
        const FrameId gold = FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_GUILD_REG_CHILD_PRICE, GmGoldProc, nullptr, L"Gold");
        // The amount travels in the pointer value itself, not in memory it points to.
        FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, Word(m_price), nullptr);
        FrameCreate(m_frameId, 0, VN_GUILD_REG_CHILD_REGISTER, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_REGISTER)), L"BtnRegister");
        FrameCreate(m_frameId, 0, VN_GUILD_REG_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        FrameApplyForm(m_frameId, L"VnGuildRegister");
        // Comes last because it needs both the editor and the button to exist.
        Refresh();
    }

    void Refresh () {
        const FrameId reg = Child(VN_GUILD_REG_CHILD_REGISTER);
        // There is no button in the in-guild mode, nor while EnterRegister is still creating the
        // editor, whose notifications lead here.
        if (!reg)
            return;
        uint32_t valid = 0;
        FrameSendMessage(Editor(), VN_GUILD_NAMETAG_MSG_ARE_VALID, &valid, nullptr);
        // All four conditions must hold. Gold equal to the price is enough: at a price of 100, 100
        // enables the button and 99 does not.
        const bool enable = !(m_flags & OUTSTANDING) && !GuildCliGetPlayerGuildId() && ItemCliGetGold() >= m_price && valid;
        FrameEnable(reg, enable ? 1 : 0);
    }

    void Register () {
        // A click is checked again here, so one that arrives while a request is pending or the
        // button is disabled sends nothing.
        if ((m_flags & OUTSTANDING) || !FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER)))
            return;
        FrameEnable(Child(VN_GUILD_REG_CHILD_REGISTER), 0);
        wchar_t tag[CHAR_GUILD_TAG_CHARS] = {};
        UiNameGet name = { CHAR_GUILD_NAME_CHARS, m_name };
        UiNameGet tagGet = { CHAR_GUILD_TAG_CHARS, tag };
        FrameSendMessage(Editor(), VN_GUILD_NAMETAG_MSG_GET_NAME, &name, nullptr);
        FrameSendMessage(Editor(), VN_GUILD_NAMETAG_MSG_GET_TAG, &tagGet, nullptr);
        // If the request is turned down at once, no answer will follow: the flag stays clear and
        // Refresh decides whether the button comes back.
        if (!CharCliGuildRegister(m_price, m_name, tag)) {
            Refresh();
            return;
        }
        m_flags |= OUTSTANDING;
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_GUILD_REG_CHILD_EDITOR:
                if (n.notifyId == VN_GUILD_NAMETAG_NOTIFY_CHANGED)
                    Refresh();
                break;
            case VN_GUILD_REG_CHILD_REGISTER:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Register();
                break;
            case VN_GUILD_REG_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // The exit button goes as well as the note because EnterRegister creates its own under the
    // same child id. The subscription is dropped for the same reason, as EnterRegister makes it
    // again.
    void LeaveInGuild () {
        for (int32_t id : { VN_GUILD_REG_CHILD_NOTE, VN_GUILD_REG_CHILD_EXIT })
            if (const FrameId child = Child(id))
                FrameDestroy(child);
        FrameUnsubscribe(m_frameId, UI_MSG_GUILD_CHANGED);
        m_mode = VN_GUILD_REG_MODE_UNINITIALIZED;
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CGuildRegisterPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                page->Refresh();
                return true;
            case UI_MSG_GUILD_INFO:
                // Guild information arriving in the register mode closes the page even if no done
                // message has come.
                if (page->m_mode == VN_GUILD_REG_MODE_REGISTER)
                    FrameNotifyParent(page->m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                return true;
            case UI_MSG_GUILD_CHANGED:
                // The two tests work in sequence: LeaveInGuild sets the uninitialized mode, which
                // lets the second one through. In the register mode neither applies, so the form
                // is not built twice.
                if (page->m_mode == VN_GUILD_REG_MODE_IN_GUILD)
                    page->LeaveInGuild();
                if (page->m_mode != VN_GUILD_REG_MODE_REGISTER)
                    page->EnterRegister();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
                // Both messages are read as starting with the transaction kind. One for another
                // kind, or one that comes with no request pending, is taken as handled and changes
                // nothing.
                if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_GUILD_REGISTER || !(page->m_flags & OUTSTANDING))
                    return true;
                // Must be cleared before Refresh, which keeps the button disabled while it is set.
                page->m_flags &= ~OUTSTANDING;
                if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_DONE) {
                    // The vendor window answers this by destroying itself and this page with it,
                    // so the code returns without touching the page again.
                    FrameNotifyParent(page->m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                    return true;
                }
                page->Refresh();
                {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    // Error 14 quotes the name that was sent. Other codes go through the shared
                    // texts, where code 2 gives 1033 for this kind.
                    const wchar_t * text = failed->error == ERROR_NAME_TAKEN ? TextEncodeFormat(TEXT_NAME_TAKEN, TEXT_PARAM_LITERAL_FIRST, page->m_name, 0) : TextEncode(VnGetTransactionErrorText(failed->error, failed->kind));
                    // A message from an earlier failure still holds this child id, so it is
                    // removed before the new one is created.
                    if (const FrameId old = page->Child(VN_GUILD_REG_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_GUILD_REG_CHILD_MESSAGE, text);
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t VnGuildNameTagProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildNameTag>(hdr, msg, result);
}

int32_t VnGuildRegisterPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildRegisterPage>(hdr, msg, result);
}
