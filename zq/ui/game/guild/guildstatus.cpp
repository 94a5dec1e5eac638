// Page 1 of the guild window: the message of the day with its author,
// edited in place by officers and the leader, and the guild's history.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"

namespace {

// Shows the message of the day with its edit, submit and cancel buttons, and a list of dated guild
// events. GuildStatusProc creates both panes; each fills itself from the guild client at creation
// and then follows the messages it subscribes to. Whether the message is being edited is held in
// the enabled state of the Cancel button, so the buttons must be updated before code that asks
// Editing(). A submitted text stays on display while its reply is pending and gives way to the
// client's text if the reply is a refusal.
constexpr uint32_t TEXT_MOTD_TITLE = 580;
constexpr uint32_t TEXT_EDIT = 18;
constexpr uint32_t TEXT_SUBMIT = 23;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_AUTHOR = 579;
constexpr uint32_t TEXT_EDITING = 578;
constexpr uint32_t TEXT_HISTORY_TITLE = 577;
constexpr uint32_t TEXT_EVENT = 31279;
// Has to keep the same value as the constant of this name in guildroster.cpp; each file has its
// own private copy.
constexpr uint32_t RANK_OFFICER = 4;

bool Editable () {
    return GuildCliGetPlayerRank() >= RANK_OFFICER;
}

class CGuildMotd : public UiCtlInstance {
public:
    // The id the last submitted message went with, 0 none.
    uint32_t m_submitId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // There is no separate editing flag: the Cancel button is enabled just while editing. Code
    // that enables or disables that button also changes what this returns.
    bool Editing () const { return FrameIsEnabled(Child(GUILD_MOTD_CHILD_BTN_CANCEL)) != 0; }

    // A null or empty author clears the line. The name goes in as a literal parameter, not as
    // coded text.
    void SetAuthor (const wchar_t author[]) {
        const FrameId text = Child(GUILD_MOTD_CHILD_AUTHOR);
        if (author && author[0])
            CtlTextSetCodedText(text, TextEncodeFormat(TEXT_AUTHOR, TEXT_PARAM_LITERAL_FIRST, author, 0));
        else
            CtlTextSetCodedText(text, TextEncode(0));
    }
    // Edit is enabled in the opposite state to Submit and Cancel. Below officer rank all three are
    // hidden and disabled, so Editing() is false afterwards even if editing was passed as true.
    void GuildMotdUpdateButtons (bool editing) {
        const bool editable = Editable();
        for (int32_t id : { GUILD_MOTD_CHILD_BTN_EDIT, GUILD_MOTD_CHILD_BTN_SUBMIT, GUILD_MOTD_CHILD_BTN_CANCEL })
            FrameShow(Child(id), editable);
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_SUBMIT), editable && editing);
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_CANCEL), editable && editing);
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_EDIT), editable && !editing);
    }
    // A null text keeps the current content but still sets the read-only state. That state comes
    // from Editing(), so a caller that switches modes has to set the buttons first.
    void GuildMotdShowText (const wchar_t text[]) {
        const FrameId edit = Child(GUILD_MOTD_CHILD_EDIT);
        if (text)
            CtlEditSetText(edit, text);
        const bool editing = Editing();
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, reinterpret_cast<void *>((uintptr_t)(editing ? 0 : 1)), nullptr);
        if (editing)
            FrameSetFocus(edit);
    }
    void LeaveEditing () {
        GuildMotdUpdateButtons(false);
        FrameSendMessage(Child(GUILD_MOTD_CHILD_EDIT), CTL_EDIT_MSG_SET_READ_ONLY, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        // Focus is dropped only if the edit box holds it, so leaving the mode does not take it
        // from another frame.
        if (FrameGetFocus() == Child(GUILD_MOTD_CHILD_EDIT))
            FrameSetFocus(0);
    }
    void OnCreate (void *) override {
        const FrameId title = FrameCreate(m_frameId, 0x80000, GUILD_MOTD_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_MOTD_TITLE)), L"TxtTitle");
        FrameSetTextStyle(title, 8);
        FrameCreate(m_frameId, 0x20000, GUILD_MOTD_CHILD_BTN_EDIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_EDIT)), L"BtnEdit");
        FrameCreate(m_frameId, 0x20000, GUILD_MOTD_CHILD_BTN_SUBMIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_SUBMIT)), L"BtnSubmit");
        FrameCreate(m_frameId, 0x20000, GUILD_MOTD_CHILD_BTN_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        const FrameId edit = FrameCreate(m_frameId, 0x2e0000, GUILD_MOTD_CHILD_EDIT, GmCtlSkillEditProc, nullptr, L"EditMessage");
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)GUILD_MOTD_CHARS), nullptr);
        FrameCreate(m_frameId, 0xc8000, GUILD_MOTD_CHILD_AUTHOR, CtlTextProc, nullptr, L"TxtAuthor");
        FrameApplyForm(m_frameId, L"GuildMotd");
        // Disables Cancel before GuildMotdShowText asks Editing(), so the box starts out
        // read-only.
        GuildMotdUpdateButtons(false);
        GuildMotdShowText(GuildCliGetAnnouncement());
        SetAuthor(GuildCliGetAnnouncementAuthor());
        FrameSubscribe(m_frameId, UI_MSG_GUILD_ANNOUNCEMENT);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_TRANSACTION_RESULT);
    }
    void Edit () {
        const bool editable = Editable();
        for (int32_t id : { GUILD_MOTD_CHILD_BTN_EDIT, GUILD_MOTD_CHILD_BTN_SUBMIT, GUILD_MOTD_CHILD_BTN_CANCEL })
            FrameShow(Child(id), editable);
        // For whole-number ranks, above 3 is the same test as Editable().
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_SUBMIT), GuildCliGetPlayerRank() > 3);
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_CANCEL), editable);
        FrameEnable(Child(GUILD_MOTD_CHILD_BTN_EDIT), 0);
        // Runs after Cancel has been enabled, which is what makes the box writable and gives it
        // focus. Editing starts from the client's current message.
        GuildMotdShowText(GuildCliGetAnnouncement());
        CtlTextSetCodedText(Child(GUILD_MOTD_CHILD_AUTHOR), TextEncode(TEXT_EDITING));
    }
    // Drops the draft and reads the client's message afresh, which also picks up an announcement
    // that arrived during editing and was not shown then.
    void Cancel () {
        LeaveEditing();
        GuildMotdShowText(GuildCliGetAnnouncement());
        SetAuthor(GuildCliGetAnnouncementAuthor());
    }
    void Submit () {
        // One element more than the edit box's limit of GUILD_MOTD_CHARS leaves room for the
        // terminator.
        wchar_t text[GUILD_MOTD_CHARS + 1] = {};
        CtlEditGetText(Child(GUILD_MOTD_CHILD_EDIT), GUILD_MOTD_CHARS + 1, text);
        // The id lets a refusal show the guild's own message again.
        m_submitId = GuildTransactionTakeId();
        LeaveEditing();
        // The player is shown as author without waiting for the reply; an empty message has no
        // author.
        SetAuthor(text[0] ? GuildCliGetPlayerName() : nullptr);
        GuildCliRequestAnnouncement(m_submitId, text);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case GUILD_MOTD_CHILD_EDIT:
                // Enter and Escape click the matching button instead of calling Submit or Cancel
                // directly, so keyboard and mouse share one path through the click notifications
                // below.
                if (n.notifyId == CTL_EDIT_NOTIFY_ENTER)
                    FrameSendMessage(Child(GUILD_MOTD_CHILD_BTN_SUBMIT), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                else if (n.notifyId == CTL_EDIT_NOTIFY_ESCAPE)
                    FrameSendMessage(Child(GUILD_MOTD_CHILD_BTN_CANCEL), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                break;
            case GUILD_MOTD_CHILD_BTN_EDIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Edit();
                break;
            case GUILD_MOTD_CHILD_BTN_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Cancel();
                break;
            case GUILD_MOTD_CHILD_BTN_SUBMIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Submit();
                break;
            default:
                break;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * m = static_cast<CGuildMotd *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_RANK_CHANGED:
                // Losing officer rank in the middle of an edit cancels it through the Cancel
                // button. Editing() is asked again afterwards, so the buttons follow the state the
                // cancel left.
                if (msg && GuildWord(msg, 0) < RANK_OFFICER && m->Editing())
                    FrameSendMessage(m->Child(GUILD_MOTD_CHILD_BTN_CANCEL), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                m->GuildMotdUpdateButtons(m->Editing());
                return true;
            case UI_MSG_GUILD_ANNOUNCEMENT:
                // An announcement that arrives during editing is not shown, as it would overwrite
                // the player's draft. Word 0 is the text and word 1 the author.
                if (msg && !m->Editing()) {
                    CtlEditSetText(m->Child(GUILD_MOTD_CHILD_EDIT), GuildText(reinterpret_cast<const wchar_t *>(GuildWord(msg, 0))));
                    m->SetAuthor(reinterpret_cast<const wchar_t *>(GuildWord(msg, 1)));
                }
                return true;
            case UI_MSG_GUILD_TRANSACTION_RESULT:
                // A refused message of the day: the guild's own stands
                // again, unless the player edits meanwhile.
                if (msg && m->m_submitId && GuildReplyOf(msg).transactionId == m->m_submitId) {
                    // Cleared on success and on refusal alike, so one reply settles the
                    // submission. A later submission replaces the id, and a reply to the earlier
                    // one then no longer matches.
                    m->m_submitId = 0;
                    if (GuildReplyOf(msg).result && !m->Editing()) {
                        CtlEditSetText(m->Child(GUILD_MOTD_CHILD_EDIT), GuildText(GuildCliGetAnnouncement()));
                        m->SetAuthor(GuildCliGetAnnouncementAuthor());
                    }
                }
                return false;
            default:
                return false;
        }
    }
};

// Answers just the margin query itself, which gives each history entry its own spacing; the rest
// behaves as a plain text control.
int32_t GuildHistoryEventProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 0, 4, 0, 4 };
        return 0;
    }
    return CtlTextProc(hdr, msg, result);
}

class CGuildHistory : public UiCtlInstance {
public:
    // The child is a scrolling view and the list is its page, so entries have to be added to the
    // page and not to the child.
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_frameId, GUILD_HISTORY_CHILD_LIST)); }

    // Used both for the first fill and for events that arrive later. The event text is cut to fit
    // 64 characters with its terminator, and it is nested as a coded parameter, so it must already
    // be coded text.
    void GuildHistoryAdd (const GuildEvent & event) {
        wchar_t date[64];
        GuildCopyCoded(date, 64, ConstTimeFormatDate(GuildPackedDateToFileTime(event.value), 1));
        wchar_t text[64];
        StrCopy(text, event.text, 64);
        const wchar_t * coded = TextEncodeFormat(TEXT_EVENT, TEXT_PARAM_CODED_FIRST, date, TEXT_PARAM_CODED_FIRST + 1, text, 0);
        const FrameId item = CtlFrameListAddItem(List(), 0, 0, GuildHistoryEventProc, const_cast<wchar_t *>(coded));
        FrameReorder(item, 0, 0);
    }
    void OnCreate (void *) override {
        const FrameId title = FrameCreate(m_frameId, 0x80000, GUILD_HISTORY_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_HISTORY_TITLE)), L"TxtTitle");
        FrameSetTextStyle(title, 8);
        CtlViewFrameDef listDef = { 0, CtlFrameListProc, nullptr };
        FrameCreate(m_frameId, 0x20000, GUILD_HISTORY_CHILD_LIST, UiCtlViewProc, &listDef, L"ListEvents");
        FrameApplyForm(m_frameId, L"GuildHistory");
        // Stops at the first index without an event, so the client's events are expected to lie
        // without gaps from 0.
        for (unsigned i = 0; i < GUILD_EVENTS_MAX; ++i) {
            const GuildEvent * e = GuildCliGetEvent(i);
            if (!e)
                break;
            GuildHistoryAdd(*e);
        }
        FrameSubscribe(m_frameId, UI_MSG_GUILD_EVENT_ADDED);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != UI_MSG_GUILD_EVENT_ADDED)
            return false;
        // Word 0 is a pointer to the event. If it or the message is null, the message is logged
        // and still reported as handled.
        if (const auto * e = msg ? reinterpret_cast<const GuildEvent *>(GuildWord(msg, 0)) : nullptr)
            static_cast<CGuildHistory *>(Ptr(hdr))->GuildHistoryAdd(*e);
        else
            LogMsg(2, "Guild: a history message without its event, ignored");
        return true;
    }
};

} // namespace

int32_t GuildStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Creation falls through to FrameDefProc like any other message; the two panes are added
    // before it runs.
    if (hdr.msgId == FRAME_MSG_CREATE) {
        FrameAddClass(FrameCreate(hdr.frameId, 0, GUILD_STATUS_CHILD_MOTD, GuildMotdProc, nullptr, L"MOTD"), UiCtlBackgroundProc, 0);
        FrameAddClass(FrameCreate(hdr.frameId, 0, GUILD_STATUS_CHILD_HISTORY, GuildHistoryProc, nullptr, L"History"), UiCtlBackgroundProc, 0);
        FrameApplyForm(hdr.frameId, L"GuildStatus");
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GuildMotdProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildMotd>(hdr, msg, result);
}

int32_t GuildHistoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildHistory>(hdr, msg, result);
}

// The low 16 bits count days from 1900-01-01 and the high 16 bits minutes of the day; the result
// is in 100 ns ticks from 1601-01-01. For 0x003C0001 that is 1 day and 60 minutes: 109208 * 1440 +
// 60 = 157259580 minutes, or 1900-01-02 01:00.
uint64_t GuildPackedDateToFileTime (uint32_t packed) {
    // 1601-01-01 to 1900-01-01 is 109,207 days.
    constexpr uint64_t TICKS_PER_MINUTE = 600000000ull;
    const uint64_t days = (packed & 0xffff) + 109207ull;
    // Minutes past a full day wrap without carrying into the date: 1500 becomes 60 on the same
    // day.
    const uint64_t minutes = (packed >> 16) % (24 * 60);
    return (days * 24 * 60 + minutes) * TICKS_PER_MINUTE;
}
