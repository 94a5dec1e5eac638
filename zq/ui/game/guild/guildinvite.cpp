// Guild invitations: the list of the received invitations of one kind
// with Accept and Decline, its rows (guild, inviter, date and a guest
// invitation's time left), and the edit that sends an invitation for its
// gold cost.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <iterator>

namespace {

constexpr uint32_t RANK_LEADER = 5;
constexpr uint32_t TEXT_EMPTY = 100298;
constexpr uint32_t TEXT_GUILD_NAME = 510;
constexpr uint32_t TEXT_INVITER = 522;
constexpr uint32_t TEXT_HOURS_LEFT = 519;
constexpr uint32_t TEXT_MINUTES_LEFT = 520;
constexpr uint32_t TEXT_DECLINE = 529;
constexpr uint32_t CONFIRM_STYLE = 0x254030;
constexpr uint32_t ROW_TIMER_SECONDS = 30;

uint32_t HeaderText (uintptr_t kind) {
    return kind == GUILD_INVITE_KIND_ALLIANCE ? 517 : kind == GUILD_INVITE_KIND_GUEST ? 530
                                                                                      : 27727;
}

class CGuildInvitation : public UiCtlInstance {
public:
    uint32_t m_index = 0;
    uint32_t m_hours = 0, m_minutes = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void ShowTimeLeft (bool force) {
        const GuildInvitation * i = GuildCliGetInvitation(m_index);
        const FrameId text = Child(GUILD_INVITATION_CHILD_TIME);
        if (!i || !text)
            return;
        uint32_t hours = 0, minutes = 0;
        GuildInvitationGetTimeLeft(*i, TimeGetMs(), &hours, &minutes);
        if (!force && hours == m_hours && minutes == m_minutes)
            return;
        m_hours = hours;
        m_minutes = minutes;
        CtlTextSetCodedText(text, hours ? TextEncodeFormat(TEXT_HOURS_LEFT, TEXT_PARAM_NUMBER_FIRST, hours, 0) : TextEncodeFormat(TEXT_MINUTES_LEFT, TEXT_PARAM_NUMBER_FIRST, minutes, 0));
    }
    void OnCreate (void * param) override {
        const auto * i = static_cast<const GuildInvitation *>(param);
        if (!i)
            return;
        m_index = i->slot;
        const FrameId guild = FrameCreate(m_frameId, 0x80000, GUILD_INVITATION_CHILD_GUILD, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_GUILD_NAME, TEXT_PARAM_LITERAL_FIRST, i->guildName, TEXT_PARAM_LITERAL_FIRST + 1, i->tag, 0)), L"TxtGuild");
        FrameSendMessage(guild, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
        CtlTextSetColor(guild, GUILD_COLOR_PLAIN);
        wchar_t date[64];
        GuildCopyCoded(date, 64, ConstTimeFormatDate(GuildPackedDateToFileTime(i->sent), 1));
        const FrameId inviter = FrameCreate(m_frameId, 0x80000, GUILD_INVITATION_CHILD_INVITER, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_INVITER, TEXT_PARAM_LITERAL_FIRST, i->inviter, TEXT_PARAM_CODED_FIRST + 1, date, 0)), L"TxtInviter");
        FrameSetTextStyle(inviter, 2);
        if (i->kind == GUILD_INVITE_KIND_GUEST) {
            const FrameId time = FrameCreate(m_frameId, 0x88000, GUILD_INVITATION_CHILD_TIME, CtlTextProc, nullptr, L"TxtTime");
            FrameSetTextStyle(time, 2);
            ShowTimeLeft(true);
            FrameSetTimer(m_frameId, 0, (float)ROW_TIMER_SECONDS);
        }
        const FrameId select = FrameCreate(m_frameId, 0, GUILD_INVITATION_CHILD_SELECT, GmCtlSelectionProc, nullptr, L"Select");
        FrameSetLayer(select, -1);
        FrameApplyForm(m_frameId, L"GuildInvitation");
    }
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code != 0)
            return;
        ShowTimeLeft(false);
        FrameSetTimer(m_frameId, 0, (float)ROW_TIMER_SECONDS);
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            FrameNotifyParent(m_frameId, (mouse.doubleClick & 1) ? GUILD_ROW_NOTIFY_ACTIVATE : GUILD_ROW_NOTIFY_SELECT, 0, nullptr);
    }
    void OnMouseOver (bool over) override {
        FrameSendMessage(Child(GUILD_INVITATION_CHILD_SELECT), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, reinterpret_cast<void *>((uintptr_t)(over ? 1 : 0)), nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * r = static_cast<CGuildInvitation *>(Ptr(hdr));
        if (hdr.msgId != CTL_FRAMELIST_ITEM_MSG_DESELECTED && hdr.msgId != CTL_FRAMELIST_ITEM_MSG_SELECTED)
            return false;
        const bool selected = hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED;
        CtlTextSetColor(r->Child(GUILD_INVITATION_CHILD_GUILD), selected ? GUILD_COLOR_ONLINE : GUILD_COLOR_PLAIN);
        FrameSendMessage(r->Child(GUILD_INVITATION_CHILD_SELECT), GM_CTL_SELECTION_MSG_SET_SELECTED, reinterpret_cast<void *>((uintptr_t)(selected ? 1 : 0)), nullptr);
        return true;
    }
};

class CGuildInvitationList : public UiCtlInstance {
public:
    uint32_t m_acceptTransactionId = 0;
    uintptr_t m_kind = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId Rows () const { return CtlViewGetPage(Child(GUILD_INVITES_CHILD_LIST)); }

    void AddRow (const GuildInvitation & i) {
        if (CtlFrameListGetItemFrameId(Rows(), (int32_t)i.slot))
            return;
        const FrameId row = CtlFrameListAddItem(Rows(), 0, (int32_t)i.slot, GuildInvitationProc, const_cast<GuildInvitation *>(&i));
        FrameSetUserData(row, 0);
    }
    void GuildInvitationListRefresh () {
        int32_t selected = 0;
        const bool hasSelection = CtlFrameListGetSelection(Rows(), &selected);
        const FrameId row = hasSelection ? CtlFrameListGetItemFrameId(Rows(), selected) : 0;
        const bool pending = row && FrameGetUserData(row) != 0;
        bool accept = false, decline = false;
        if (m_kind == GUILD_INVITE_KIND_ALLIANCE)
            accept = decline = GuildCliGetPlayerRank() == RANK_LEADER;
        else if (m_kind == GUILD_INVITE_KIND_GUEST)
            accept = GuildCanTravel();
        else
            accept = decline = true;
        const FrameId acceptBtn = Child(GUILD_INVITES_CHILD_ACCEPT), declineBtn = Child(GUILD_INVITES_CHILD_DECLINE);
        FrameShow(acceptBtn, accept);
        FrameShow(declineBtn, decline);
        FrameEnable(acceptBtn, accept && row && !pending && !m_acceptTransactionId);
        FrameEnable(declineBtn, decline && row && !pending);
        FrameApplyForm(m_frameId, decline ? L"GuildInvitationList-AcceptDecline" : accept ? L"GuildInvitationList-Accept"
                                                                                          : L"GuildInvitationList");
    }
    void OnCreate (void * param) override {
        m_kind = reinterpret_cast<uintptr_t>(param);
        FrameCreate(m_frameId, 0xa0000, GUILD_INVITES_CHILD_HEADER, UiCtlLabelProc, const_cast<wchar_t *>(TextEncode(HeaderText(m_kind))), L"TxtHeader");
        FrameCreate(m_frameId, 0x20000, GUILD_INVITES_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(m_kind == GUILD_INVITE_KIND_GUEST ? 518 : 528)), L"BtnAccept");
        FrameCreate(m_frameId, 0x20000, GUILD_INVITES_CHILD_DECLINE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_DECLINE)), L"BtnDecline");
        CtlViewFrameDef listDef = { 0x18000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, GUILD_INVITES_CHILD_LIST, UiCtlViewProc, &listDef, L"ListInvites");
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        for (uint32_t id : { UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_INVITE_ADDED, UI_MSG_GUILD_INVITE_REMOVED, UI_MSG_GUILD_TRANSACTION_RESULT })
            FrameSubscribe(m_frameId, id);
        unsigned cursor = 0;
        for (unsigned guard = 0; guard <= GUILD_INVITATIONS_MAX; ++guard) {
            const GuildInvitation * i = GuildCliEnumInvites(&cursor);
            if (!i)
                break;
            if (i->kind == m_kind)
                AddRow(*i);
        }
        GuildInvitationListRefresh();
    }
    // The selected invitation, or null.
    const GuildInvitation * Selected (FrameId * row) const {
        int32_t index = 0;
        if (!CtlFrameListGetSelection(Rows(), &index))
            return nullptr;
        *row = CtlFrameListGetItemFrameId(Rows(), index);
        const GuildInvitation * i = GuildCliGetInvitation((unsigned)index);
        if (!i)
            LogMsg(1, "Guild: the selected invitation %d is gone", index);
        return i;
    }
    void Accept () {
        if (m_acceptTransactionId)
            return;
        FrameId row = 0;
        const GuildInvitation * i = Selected(&row);
        if (!i)
            return;
        if (m_kind == GUILD_INVITE_KIND_GUEST) {
            if (const uint8_t * key = GuildCliGetInvitationGuid(i->slot)) {
                uint8_t copy[16];
                for (unsigned b = 0; b < 16; ++b)
                    copy[b] = key[b];
                FrameBroadcast(UI_MSG_GUILD_HALL_TRAVEL, copy, nullptr);
            }
        } else {
            const unsigned type = m_kind == GUILD_INVITE_KIND_MEMBER ? GUILD_TRANSACTION_MEMBERSHIP_ACCEPT : GUILD_TRANSACTION_ALLIANCE_ACCEPT;
            wchar_t name[32];
            StrCopy(name, i->guildName, 32);
            const uint32_t id = GuildTransactionBegin(type, i->slot, name);
            m_acceptTransactionId = id;
            if (FrameIsValid(row))
                FrameSetUserData(row, id);
        }
        GuildInvitationListRefresh();
    }
    void Decline () {
        FrameId row = 0;
        const GuildInvitation * i = Selected(&row);
        if (!i)
            return;
        const unsigned type = m_kind == GUILD_INVITE_KIND_MEMBER ? GUILD_TRANSACTION_MEMBERSHIP_DECLINE : GUILD_TRANSACTION_ALLIANCE_DECLINE;
        wchar_t name[32];
        StrCopy(name, i->guildName, 32);
        const uint32_t id = GuildTransactionBegin(type, i->slot, name);
        if (FrameIsValid(row))
            FrameSetUserData(row, id);
        GuildInvitationListRefresh();
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case GUILD_INVITES_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                    const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                    if (inner->notifyId == GUILD_ROW_NOTIFY_ACTIVATE && FrameIsEnabled(Child(GUILD_INVITES_CHILD_ACCEPT)) && FrameIsShown(Child(GUILD_INVITES_CHILD_ACCEPT)))
                        FrameSendMessage(Child(GUILD_INVITES_CHILD_ACCEPT), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED || n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
                    GuildInvitationListRefresh();
                break;
            case GUILD_INVITES_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Accept();
                break;
            case GUILD_INVITES_CHILD_DECLINE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Decline();
                break;
            default:
                break;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * l = static_cast<CGuildInvitationList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_RANK_CHANGED:
                l->GuildInvitationListRefresh();
                return true;
            case UI_MSG_GUILD_INVITE_ADDED:
                if (const auto * i = msg ? reinterpret_cast<const GuildInvitation *>(GuildWord(msg, 0)) : nullptr; i && i->kind == l->m_kind) {
                    l->AddRow(*i);
                    l->GuildInvitationListRefresh();
                }
                return true;
            case UI_MSG_GUILD_INVITE_REMOVED:
                if (msg)
                    if (const FrameId row = CtlFrameListGetItemFrameId(l->Rows(), (int32_t)GuildWord(msg, 0))) {
                        FrameDestroy(row);
                        l->GuildInvitationListRefresh();
                    }
                return true;
            case UI_MSG_GUILD_TRANSACTION_RESULT: {
                if (!msg)
                    return false;
                const GuildTransactionReplyMsg reply = GuildReplyOf(msg);
                if (!reply.result || !reply.transactionId)
                    return false;
                if (reply.transactionId == l->m_acceptTransactionId)
                    l->m_acceptTransactionId = 0;
                for (FrameId row = GuildFirstChild(l->Rows()); row; row = GuildNextChild(l->Rows(), row))
                    if (FrameGetUserData(row) == reply.transactionId)
                        FrameSetUserData(row, 0);
                l->GuildInvitationListRefresh();
                return false;
            }
            default:
                return false;
        }
    }
};

struct InviteDef {
    uint32_t cost;
    uint32_t noGoldText;
    unsigned maxChars;
    uint32_t hint;
    unsigned transaction;
    uint32_t confirmText;
};
const InviteDef s_inviteDef[] = {
    { 1000, 28231, 32, TEXT_EMPTY, GUILD_TRANSACTION_ALLIANCE_INVITE, 523 },
    { 100, 28232, 20, TEXT_EMPTY, GUILD_TRANSACTION_GUEST_INVITE, 524 },
    { 100, 28233, 20, TEXT_EMPTY, GUILD_TRANSACTION_MEMBER_INVITE, 525 },
};

class CGuildInviteEdit : public UiCtlInstance {
public:
    unsigned m_type = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    const InviteDef & Def () const { return s_inviteDef[m_type]; }

    void Typed (wchar_t text[33]) const {
        CtlEditGetText(Child(GUILD_INVITE_EDIT_CHILD_EDIT), Def().maxChars + 1, text);
    }
    void DropMessages () {
        for (int32_t id : { GUILD_INVITE_EDIT_CHILD_MESSAGE, GUILD_INVITE_EDIT_CHILD_CONFIRM })
            if (const FrameId f = Child(id))
                FrameDestroy(f);
    }
    void OnCreate (void * param) override {
        const uintptr_t type = reinterpret_cast<uintptr_t>(param);
        if (type >= std::size(s_inviteDef)) {
            LogMsg(1, "Guild: invite edit of type %u refused", (unsigned)type);
            return;
        }
        m_type = (unsigned)type;
        const FrameId button = FrameCreate(m_frameId, 0, GUILD_INVITE_EDIT_CHILD_BUTTON, UiCtlPlusBtnProc, nullptr, L"BtnInvite");
        FrameEnable(button, 0);
        const FrameId edit = FrameCreate(m_frameId, 0x92e000, GUILD_INVITE_EDIT_CHILD_EDIT, GmCtlSkillEditProc, nullptr, L"EditInvite");
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)Def().maxChars), nullptr);
        if (Def().hint != TEXT_EMPTY)
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(Def().hint)), nullptr);
        if (Def().cost) {
            const FrameId gold = FrameCreate(m_frameId, 0x21000, GUILD_INVITE_EDIT_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
            uintptr_t cost = Def().cost;
            FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void *>(cost), nullptr);
        }
        FrameApplyForm(m_frameId, Def().cost ? L"GuildInviteEdit" : L"GuildInviteEdit-NoGold");
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
    }
    void GuildInviteEditSend () {
        wchar_t text[33] = {};
        Typed(text);
        GuildTransactionBegin(Def().transaction, reinterpret_cast<uintptr_t>(text), text);
        CtlEditSetText(Child(GUILD_INVITE_EDIT_CHILD_EDIT), L"");
        FrameEnable(Child(GUILD_INVITE_EDIT_CHILD_BUTTON), 0);
    }
    void GuildInviteEditNoGold () {
        DropMessages();
        wchar_t text[33] = {};
        Typed(text);
        const uint32_t gold = ItemCliGetGold();
        const uint32_t missing = Def().cost > gold ? Def().cost - gold : 0;
        wchar_t amount[64];
        GuildCopyCoded(amount, 64, ItemCliFormatGold(missing, 0));
        UiCreateMessageFrame(m_frameId, GUILD_INVITE_EDIT_CHILD_MESSAGE, TextEncodeFormat(Def().noGoldText, TEXT_PARAM_CODED_FIRST, amount, TEXT_PARAM_LITERAL_FIRST + 1, text, 0));
    }
    void GuildInviteEditClick () {
        DropMessages();
        if (ItemCliGetGold() < Def().cost) {
            GuildInviteEditNoGold();
            return;
        }
        if (!Def().cost || Def().confirmText == TEXT_EMPTY) {
            GuildInviteEditSend();
            return;
        }
        wchar_t text[33] = {};
        Typed(text);
        wchar_t amount[64];
        GuildCopyCoded(amount, 64, ItemCliFormatGold(Def().cost, 0));
        GuildCreateConfirm(m_frameId, GUILD_INVITE_EDIT_CHILD_CONFIRM, CONFIRM_STYLE, TextEncodeFormat(Def().confirmText, TEXT_PARAM_CODED_FIRST, amount, TEXT_PARAM_LITERAL_FIRST + 1, text, 0));
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case GUILD_INVITE_EDIT_CHILD_EDIT:
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    FrameEnable(Child(GUILD_INVITE_EDIT_CHILD_BUTTON), CtlEditGetTextLength(n.frameId) != 0);
                else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER && FrameIsEnabled(Child(GUILD_INVITE_EDIT_CHILD_BUTTON)))
                    FrameSendMessage(Child(GUILD_INVITE_EDIT_CHILD_BUTTON), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            case GUILD_INVITE_EDIT_CHILD_BUTTON:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    GuildInviteEditClick();
                break;
            case GUILD_INVITE_EDIT_CHILD_CONFIRM:
                if (n.notifyId == DLG_MSG_NOTIFY_YES)
                    GuildInviteEditSend();
                break;
            default:
                break;
        }
    }
};

} // namespace

void GuildInvitationGetTimeLeft (const GuildInvitation & invitation, uint32_t now, uint32_t * hours, uint32_t * minutes) {
    const uint64_t age = (uint64_t)invitation.ageMinutes + (now - invitation.receivedTime) / 60000;
    const uint32_t remaining = age < GUILD_INVITATION_MINUTES ? (uint32_t)(GUILD_INVITATION_MINUTES - age) : 0;
    *hours = remaining >= 60 ? (remaining + 59) / 60 : 0;
    *minutes = *hours ? 0 : remaining;
}

int32_t GuildInvitationListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildInvitationList>(hdr, msg, result);
}
int32_t GuildInvitationProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildInvitation>(hdr, msg, result);
}
int32_t GuildInviteEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildInviteEdit>(hdr, msg, result);
}
