// A member's row of the roster: the menu button, the character name and
// the online state or how long ago the member was last online; its menu
// of rank actions, each confirmed before its transaction starts; and its
// tooltip with the member's details.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmchat.h"

#include <algorithm>
#include <cwchar>

namespace {

// Shows one guild member as a roster row and as a tooltip, both holding the member's slot and
// looking the record up again at each use, so a member who is gone simply ends the step. When the
// row's menu asks to be filled, the entries are worked out from the player's and the member's
// ranks. A chosen action is held as pending, confirmed if it has a question, and then begun as a
// guild transaction. Ticks rewrite the row's state text only when what it shows would change,
// while the tooltip refreshes on a timer and on member updates.
constexpr uint32_t RANK_INVITED = 1;
// Ranks are compared by number, so their order matters: acting on another member takes at least
// RANK_OFFICER, and several actions also require the member's number to be lower than the
// player's.
constexpr uint32_t RANK_GUEST = 2;
constexpr uint32_t RANK_MEMBER = 3;
constexpr uint32_t RANK_OFFICER = 4;
constexpr uint32_t RANK_LEADER = 5;
// Lies outside the groups 0 to 3 that the menu entries use, so it can mean that no entry has been
// added yet.
constexpr uint32_t GROUP_NONE = 4;
constexpr uint32_t TEXT_OFFLINE = 493;
constexpr uint32_t TEXT_EMPTY = 100298;
constexpr uint32_t CONFIRM_STYLE = 0x294030;
constexpr uint32_t TIP_TIMER_SECONDS = 30;
constexpr float MENU_GAP = 2;
constexpr float STATE_WIDTH = 100;
constexpr float STATE_GAP = 8;

// Only the first 20 characters count, and a null name matches nothing, not even another null.
bool SameName (const wchar_t a[], const wchar_t b[]) {
    return a && b && std::wcsncmp(a, b, 20) == 0;
}

// The player's own row is told by the display name, not by slot.
bool IsOwn (const GuildMember & m) {
    return SameName(m.displayName, GuildCliGetPlayerName());
}

// With no offline minutes given, the result stays at 0 minutes however long ago the record
// arrived, and the row shows the plain offline text. With 3 minutes given 30000 ms ago, the time
// to split is 30 + 180 = 210 seconds.
TimeUnitCount Elapsed (const GuildMember & m, uint32_t now) {
    return m.offlineMinutes ? GuildMemberElapsed(m, now) : TimeUnitCount{ TIME_UNIT_MINUTES, 0 };
}

// A result of 0 means the entry has no question, and Chosen then carries it out at once.
uint32_t ConfirmText (uint32_t entry) {
    switch (entry) {
        case GUILD_TRANSACTION_MEMBER_DEMOTE:
            return 608;
        case GUILD_TRANSACTION_MEMBER_MAKE_LEADER:
            return 609;
        case GUILD_TRANSACTION_GUILD_DISBAND:
            return 640;
        case GUILD_TRANSACTION_GUEST_REMOVE:
            return 611;
        case GUILD_TRANSACTION_MEMBER_KICK:
            return 613;
        case GUILD_TRANSACTION_GUILD_LEAVE:
            return 614;
        case GUILD_TRANSACTION_MEMBER_PROMOTE:
            return 615;
        case GUILD_TRANSACTION_MEMBER_CANCEL_INVITE:
            return 616;
        default:
            return 0;
    }
}

// Disbanding and leaving concern the whole guild or the player, so their questions are encoded
// without a member's name.
bool ConfirmNamed (uint32_t entry) {
    return entry != GUILD_TRANSACTION_GUILD_DISBAND && entry != GUILD_TRANSACTION_GUILD_LEAVE;
}

// The menu button's art: three images of 32 x 16 cut from one art, shared
// by every button while one exists.
HFrameImageList s_backgroundImageList;
// Counts the living menu buttons; the shared image list exists from the first one's creation to
// the last one's destruction.
unsigned s_backgroundUsers;
constexpr uint32_t ART_MENU_BUTTON = 151338;

int32_t MenuButtonImageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlMenuButtonProc;
            break;
        case FRAME_MSG_CREATE:
            // The count is tested before it goes up, so only the button that finds it at 0 creates
            // the list. The message then still goes on to the base.
            if (!s_backgroundUsers++)
                s_backgroundImageList = FrameImageListCreate(0x11, 7, 0, { 32, 16 }, { 64, 32 }, UiArtPath(ART_MENU_BUTTON).chars, 3);
            break;
        case FRAME_MSG_DESTROY:
            // The count is checked first so that it can't wrap below 0; the button that brings it
            // to 0 closes the list and clears the handle, ready for a later first button.
            if (s_backgroundUsers && !--s_backgroundUsers && s_backgroundImageList) {
                HandleClose(s_backgroundImageList);
                s_backgroundImageList = nullptr;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && s_backgroundImageList) {
                // Image 0 is drawn while the button is enabled in the tree and image 2 while it
                // isn't. Returning here keeps the base from adding its own content; without an
                // image list the base draws instead.
                FrameAddImageContent(hdr.frameId, u->rect, s_backgroundImageList, FrameIsEnabledInTree(hdr.frameId) ? 0 : 2, 0, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_MEASURE:
            // The button has the fixed size of one image, whatever space is offered.
            if (auto * m = static_cast<FrameMsgMeasure *>(msg); m && m->size) {
                *m->size = { 32, 16 };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Besides the member's slot, the row keeps what it last displayed (m_status, m_elapsed), which
// ticks compare with the record, and two pieces of menu state: the group of the entry added last
// and the action waiting for confirmation.
class CGuildMember : public UiCtlInstance {
public:
    TimeUnitCount m_elapsed{ 0, 0 };
    uint32_t m_memberId = 0;
    uint32_t m_group = GROUP_NONE;
    uint32_t m_status = 0;
    // Set when an entry is chosen and cleared when the action starts or is refused; 0 means
    // nothing is waiting.
    uint32_t m_pending = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    const GuildMember * Member () const { return GuildCliGetMember(m_memberId); }

    void GuildMemberUpdateMenu () {
        const GuildMember * m = Member();
        const uint32_t rank = GuildCliGetPlayerRank();
        // The button works for a member who is online, for one whom an officer or leader outranks,
        // and on the player's own row. An officer (4) can open it for an offline member (3), but
        // not for another offline officer.
        const bool enabled = m && (m->status || (rank >= RANK_OFFICER && rank > m->rank) || IsOwn(*m));
        FrameEnable(Child(GUILD_MEMBER_CHILD_MENU), enabled);
    }
    void GuildMemberUpdateStatus (uint32_t now, bool forced) {
        const FrameId state = Child(GUILD_MEMBER_CHILD_STATE);
        const GuildMember * m = Member();
        // An invited member's row has no state text, so it stops here and m_status stays as it
        // was.
        if (!state || !m)
            return;
        bool changed = forced || m->status != m_status;
        m_status = m->status;
        const TimeUnitCount elapsed = Elapsed(*m, now);
        // The time is stored even while the member is online, but only counts as a change when
        // offline. Going from 3 to 4 minutes rewrites an offline row and leaves an online one
        // alone.
        if (forced || elapsed.unit != m_elapsed.unit || elapsed.count != m_elapsed.count) {
            m_elapsed = elapsed;
            if (!m_status)
                changed = true;
        }
        if (!changed)
            return;
        // An online member gets the status text, an offline one the plain offline text while the
        // count is 0 and the elapsed time after that. The text is set right after, before anything
        // else is encoded.
        const wchar_t * text;
        if (m_status)
            text = TextEncode(GuildMemberStatusText(m_status));
        else if (!m_elapsed.count)
            text = TextEncode(TEXT_OFFLINE);
        else
            text = ConstTimeFormatElapsedDesc(m_elapsed);
        const uint32_t color = m_status ? GUILD_COLOR_ONLINE : GUILD_COLOR_OFFLINE;
        CtlTextSetCodedText(state, text);
        CtlTextSetColor(state, color);
        CtlTextSetColor(Child(GUILD_MEMBER_CHILD_NAME), color);
    }
    // Points the row at a member, both at creation and when it is reused. The slot has to be
    // stored first, since both updates look the member up by it.
    void Bind (const GuildMember & m) {
        m_memberId = m.slot;
        FrameSetUserData(m_frameId, m.slot);
        CtlTextSetText(Child(GUILD_MEMBER_CHILD_NAME), m.displayName);
        GuildMemberUpdateMenu();
        // Forced, because the stored status and time may belong to the member the row showed
        // before.
        GuildMemberUpdateStatus(TimeGetMs(), true);
    }
    void OnCreate (void * param) override {
        const auto * m = static_cast<const GuildMember *>(param);
        if (!m)
            return;
        const FrameId name = FrameCreate(m_frameId, 0x80300, GUILD_MEMBER_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        FrameSendMessage(name, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
        // An invited member has no state text; OnLayout then leaves that width to the name.
        if (m->rank != RANK_INVITED) {
            CtlTextSetColor(name, GUILD_COLOR_ONLINE);
            const FrameId state = FrameCreate(m_frameId, 0x80300, GUILD_MEMBER_CHILD_STATE, CtlTextProc, nullptr, nullptr);
            FrameSendMessage(state, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
            CtlTextSetColor(state, GUILD_COLOR_ONLINE);
        }
        UiCtlDropMenuCreate menu = { MenuButtonImageProc, nullptr };
        FrameCreate(m_frameId, 0x300, GUILD_MEMBER_CHILD_MENU, UiCtlDropMenuProc, &menu, nullptr);
        const uint32_t id = m->slot;
        // The tooltip is given the slot, not the record, and CGuildMemberTip reads it back as a
        // 32-bit value of the same size.
        FrameSetTooltip(m_frameId, 0, GuildMemberTipProc, &id, sizeof(id));
        // Bind fills in the name, the state and the menu button, so it has to come after all three
        // are created.
        Bind(*m);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
    }
    void OnGetMargins (MathRect * margins) override {
        if (margins)
            *margins = { 0, 1, 0, 1 };
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0)
            return;
        // The value is left at 0, since the row's child id tells the category which member it was.
        // A double click activates instead of selecting.
        FrameNotifyParent(m_frameId, (mouse.doubleClick & 1) ? GUILD_ROW_NOTIFY_ACTIVATE : GUILD_ROW_NOTIFY_SELECT, 0, nullptr);
        // A double click on an online member also starts a whisper, after the category has been
        // told.
        if ((mouse.doubleClick & 1) && m_status)
            Whisper();
    }
    void OnMouseOver (bool over) override {
        if (!over)
            return;
        MathVec2 centre{}, pos{}, size{}, parent{}, root{};
        uint32_t align = 0;
        FrameGetRects(m_frameId, &pos, &size, &parent, &align);
        FrameMapPoint(&centre, m_frameId, { size.x / 2, size.y / 2 }, 0);
        FrameGetRootSize(&root);
        // The side depends on where the row's centre lies: with a root 1000 wide, a centre at 600
        // takes the first placement, and one at 500 or less the second.
        if (centre.x > root.x / 2)
            FrameSetTooltipPlacement(m_frameId, 3, 12, { 0, 0 });
        else
            FrameSetTooltipPlacement(m_frameId, 5, 10, { 0, 0 });
    }
    void Whisper () {
        if (const GuildMember * m = Member()) {
            UiMsgWhisperTo whisper = { m->displayName };
            FrameBroadcast(UI_MSG_WHISPER_TO, &whisper, nullptr);
        }
    }
    void GuildMemberBuildMenu () {
        const FrameId menu = Child(GUILD_MEMBER_CHILD_MENU);
        // Reset at every fill, so the first entry of a new menu gets no separator left over from
        // the last one.
        m_group = GROUP_NONE;
        const GuildMember * m = Member();
        if (!m)
            return;
        // GuildMemberMenuEntries fills at most 8 entries, so the two sizes have to change
        // together.
        GuildMenuEntry entries[8];
        const unsigned count = GuildMemberMenuEntries(*m, entries);
        for (unsigned i = 0; i < count; ++i) {
            const GuildMenuEntry & e = entries[i];
            // A named entry takes the member's display name, except disbanding, which takes the
            // guild's name.
            GuildMemberAddMenuItem(menu, e.group, e.id, e.textId, e.named ? (e.id == GUILD_TRANSACTION_GUILD_DISBAND ? GuildText(GuildCliGetName(0)) : m->displayName) : nullptr, e.disabled);
        }
    }
    // An entry, after a separator when its group is a new one; name: the
    // literal the text takes, or none.
    void GuildMemberAddMenuItem (FrameId menu, uint32_t group, uint32_t id, uint32_t textId, const wchar_t name[], bool disabled) {
        if (group != m_group) {
            // For a leader looking at an online member the groups run 0, 2, 2, 2, which gives a
            // single separator, after the whisper entry.
            if (m_group != GROUP_NONE)
                FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
            m_group = group;
        }
        const wchar_t * label = name ? TextEncodeFormat(textId, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(textId);
        UiCtlDropMenuEntryDef def = { id, nullptr, nullptr, nullptr, label };
        FrameSendMessage(menu, disabled ? UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY : UI_CTL_DROP_MENU_MSG_ADD_ENTRY, &def, nullptr);
    }
    void Chosen (uint32_t entry) {
        // Whispering is no transaction: it leaves m_pending alone and asks nothing. The status is
        // tested again because the member may have gone offline while the menu was open.
        if (entry == GUILD_MEMBER_ENTRY_WHISPER) {
            if (m_status)
                Whisper();
            return;
        }
        const GuildMember * m = Member();
        if (!m)
            return;
        // Has to be set before either path, since GuildMemberExecute takes the action from here
        // and not as an argument.
        m_pending = entry;
        const uint32_t text = ConfirmText(entry);
        if (!text) {
            GuildMemberExecute();
            return;
        }
        const wchar_t * coded = ConfirmNamed(entry) ? TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, m->displayName, 0) : TextEncode(text);
        GuildCreateConfirm(m_frameId, GUILD_MEMBER_CHILD_CONFIRM, CONFIRM_STYLE, coded);
    }
    // Runs the pending action, either straight from the menu or after a yes in the confirmation
    // box.
    void GuildMemberExecute () {
        const uint32_t action = m_pending;
        // Cleared before anything can return, so a second yes finds 0 and starts nothing.
        m_pending = 0;
        // The member may have left while the confirmation was open.
        const GuildMember * m = Member();
        if (!m || !action) {
            LogMsg(1, "Guild: member %u left before the action %u was confirmed", m_memberId, action);
            return;
        }
        // Disbanding and leaving go out with the guild's name. The other actions name the member
        // by m->name, not by the display name that the row and the question show.
        if (action == GUILD_TRANSACTION_GUILD_DISBAND || action == GUILD_TRANSACTION_GUILD_LEAVE)
            GuildTransactionBegin(action, 0, GuildCliGetName(0));
        else
            GuildTransactionBegin(action, reinterpret_cast<uintptr_t>(m->name), m->name);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == GUILD_MEMBER_CHILD_MENU) {
            if (n.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
                GuildMemberBuildMenu();
            else if (n.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
                Chosen(n.value);
        } else if (n.childId == GUILD_MEMBER_CHILD_CONFIRM) {
            // A refused question drops the action, so nothing stays pending for a later yes.
            if (n.notifyId == DLG_MSG_NOTIFY_NO)
                m_pending = 0;
            else if (n.notifyId == DLG_MSG_NOTIFY_YES)
                GuildMemberExecute();
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 button{};
        const FrameId menu = Child(GUILD_MEMBER_CHILD_MENU);
        FrameMeasure(&button, menu, { layout.width, layout.height });
        FrameSetRect(menu, { 0, (layout.height - button.y) / 2 }, button);
        float right = layout.width;
        if (const FrameId state = Child(GUILD_MEMBER_CHILD_STATE)) {
            FrameSetRect(state, { layout.width - STATE_WIDTH, 0 }, { STATE_WIDTH, layout.height });
            // In a row 300 wide with a button of 32, the state takes 200 to 300 and the name runs
            // from 34 to 192, so it is 158 wide. Without a state text the name is 266 wide.
            right -= STATE_WIDTH + STATE_GAP;
        }
        const float left = button.x + MENU_GAP;
        // A very narrow row would give a negative width, so the name shrinks to 0 instead.
        FrameSetRect(Child(GUILD_MEMBER_CHILD_NAME), { left, 0 }, { std::max(0.0f, right - left), layout.height });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        MathVec2 name{}, button{};
        // The state text isn't measured: the height comes from the name or the button, whichever
        // is taller.
        FrameMeasure(&name, Child(GUILD_MEMBER_CHILD_NAME), { measure.width, measure.height });
        FrameMeasure(&button, Child(GUILD_MEMBER_CHILD_MENU), { measure.width, measure.height });
        *measure.size = { measure.width, std::max(name.y, button.y) };
    }
    // Takes the messages sent to a row from outside; true means handled, even when the message
    // came without a result or record to use.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<CGuildMember *>(Ptr(hdr));
        switch (hdr.msgId) {
            case GUILD_MEMBER_MSG_GET_STATUS:
                if (result)
                    *static_cast<uint32_t *>(result) = r->m_status;
                return true;
            // Lets a list give an existing row another member without destroying and making it
            // again.
            case GUILD_MEMBER_MSG_REBIND:
                if (msg)
                    r->Bind(*static_cast<const GuildMember *>(msg));
                return true;
            case GUILD_MEMBER_MSG_TICK:
                // The message pointer isn't an address here: it carries the current time in ms as
                // a number. Not forced, so an unchanged row isn't touched.
                r->GuildMemberUpdateStatus((uint32_t) reinterpret_cast<uintptr_t>(msg), false);
                return true;
            case UI_MSG_GUILD_RANK_CHANGED:
                r->GuildMemberUpdateMenu();
                return true;
            default:
                return false;
        }
    }
};

int32_t TipLineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Only the margins are replaced; everything else, and a margin query without a result, goes on
    // to the text control.
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 0, 2, 0, 2 };
        return 0;
    }
    return CtlTextProc(hdr, msg, result);
}
int32_t TipLabelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 0, 2, 0, 2 };
        return 0;
    }
    return UiCtlLabelProc(hdr, msg, result);
}

// The lines are children 0 to 5, and their ids are also their order from top to bottom. A line
// that is missing or hidden takes no space.
class CGuildMemberTip : public UiCtlInstance {
public:
    uint32_t m_memberId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Writes the lines that can change while the tooltip is open. The date and the line after it
    // are set only at creation, and if the member is gone the last content stays.
    void Refresh () {
        const GuildMember * m = GuildCliGetMember(m_memberId);
        if (!m)
            return;
        CtlTextSetCodedText(Child(0), TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, m->displayName, 0));
        CtlTextSetCodedText(Child(1), TextEncodeFormat(559, TEXT_PARAM_LITERAL_FIRST, m->name, 0));
        // The second line gives the member's other name, and is hidden when it equals the display
        // name in the first 20 characters.
        FrameShow(Child(1), std::wcsncmp(m->name, m->displayName, 20) != 0);
        if (const FrameId text = Child(4)) {
            // The member text is the server's: one that is no coded text is
            // not shown.
            const bool shown = m->text64[0] && TextValidateCoded(m->text64);
            if (m->text64[0] && !shown)
                LogMsg(2, "Guild: member %u's text is not coded text, not shown", m->slot);
            if (shown)
                CtlTextSetCodedText(text, m->text64);
            FrameShow(text, shown);
        }
        if (const FrameId online = Child(5)) {
            wchar_t state[64];
            // Copied out of the text engine's temporary buffer, because the texts encoded below
            // may overwrite it before it is used.
            GuildCopyCoded(state, 64, TextEncode(GuildMemberStatusText(m->status)));
            if (m->offlineMinutes) {
                wchar_t elapsed[64];
                // The elapsed time needs its own copy as well, since it goes into the same format
                // as the state. Here it is in seconds, counted on from when the record arrived.
                GuildCopyCoded(elapsed, 64, ConstTimeFormatElapsed(GuildMemberOfflineSeconds(*m, TimeGetMs())));
                CtlTextSetCodedText(online, TextEncodeFormat(38395, TEXT_PARAM_CODED_FIRST, state, TEXT_PARAM_CODED_FIRST + 1, elapsed, 0));
            } else
                CtlTextSetCodedText(online, TextEncodeFormat(557, TEXT_PARAM_CODED_FIRST, state, 0));
        }
        // Lines may have appeared, vanished or changed height, so the stack has to be placed
        // again.
        FrameInvalidateLayout(m_frameId);
    }
    void OnCreate (void * param) override {
        // Without a parameter the slot is 0. If the lookup then finds no member, the tooltip stays
        // without lines, timer or subscription.
        m_memberId = param ? *static_cast<const uint32_t *>(param) : 0;
        const GuildMember * m = GuildCliGetMember(m_memberId);
        if (!m) {
            LogMsg(1, "Guild: the tooltip's member %u is gone", m_memberId);
            return;
        }
        FrameCreate(m_frameId, 0x300, 0, TipLabelProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, 1, TipLineProc, nullptr, nullptr);
        wchar_t date[64];
        // Copied at once, because the line's own text is encoded next and the date would still be
        // in the temporary buffer.
        GuildCopyCoded(date, 64, ConstTimeFormatDate(GuildPackedDateToFileTime(m->value), 1));
        // Guests and invited players get a different date text and have neither the member text
        // nor the online line.
        const bool guest = m->rank == RANK_INVITED || m->rank == RANK_GUEST;
        FrameCreate(m_frameId, 0x300, 2, TipLineProc, const_cast<wchar_t *>(TextEncodeFormat(guest ? 553 : 554, TEXT_PARAM_CODED_FIRST, date, 0)), nullptr);
        FrameCreate(m_frameId, 0x300, 3, TipLineProc, const_cast<wchar_t *>(TextEncodeFormat(555, TEXT_PARAM_LITERAL_FIRST, m->text20, 0)), nullptr);
        if (!guest) {
            FrameCreate(m_frameId, 0x300, 4, TipLineProc, nullptr, nullptr);
            FrameCreate(m_frameId, 0x300, 5, TipLineProc, nullptr, nullptr);
        }
        // Has to follow the creation of the lines it fills.
        Refresh();
        FrameSubscribe(m_frameId, UI_MSG_GUILD_MEMBER_UPDATED);
        FrameSetTimer(m_frameId, 0, (float)TIP_TIMER_SECONDS);
    }
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code != 0)
            return;
        Refresh();
        // Sets the timer again after each refresh, which keeps the elapsed time current while the
        // tooltip is open.
        FrameSetTimer(m_frameId, 0, (float)TIP_TIMER_SECONDS);
    }
    // Stacked top to bottom, a line of space after the second.
    template <class F>
    float Stack (float width, float height, F place) {
        float y = 0;
        for (int32_t id = 0; id <= 5; ++id) {
            const FrameId c = Child(id);
            // Skipping a hidden second line also skips the space after it, so the third line then
            // follows the first directly.
            if (!c || !FrameIsShown(c))
                continue;
            MathVec2 size{};
            FrameMeasure(&size, c, { width, height });
            place(c, y, width, size.y);
            // With heights of 20, 18 and 18 for the first three lines, they start at 0, 20 and 54,
            // and the total is 72.
            y += size.y + (id == 1 ? GUILD_LINE : 0);
        }
        return y;
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Stack counts down from the top, while frame coordinates grow upward, so each line's
        // bottom edge is the height less its top and its own height.
        Stack(layout.width, layout.height, [&] (FrameId c, float top, float w, float h) { FrameSetRect(c, { 0, layout.height - top - h }, { w, h }); });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, measure.height, [] (FrameId, float, float, float) {}) };
    }
    // The update goes to every subscribed tooltip, so each compares the slot in the message with
    // its own and ignores other members.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != UI_MSG_GUILD_MEMBER_UPDATED)
            return false;
        auto * t = static_cast<CGuildMemberTip *>(Ptr(hdr));
        // The first word of the payload is a pointer to the updated record; without a message
        // there is no record to compare.
        const auto * m = msg ? reinterpret_cast<const GuildMember *>(GuildWord(msg, 0)) : nullptr;
        if (m && m->slot == t->m_memberId) {
            t->Refresh();
            // Starts the wait over, so the next timed refresh comes a full interval after this
            // one.
            FrameSetTimer(hdr.frameId, 0, (float)TIP_TIMER_SECONDS);
        }
        return true;
    }
};

int32_t MemberTipBase (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildMemberTip>(hdr, msg, result);
}

} // namespace

// Status 0 is offline and shares its text with the row's plain offline state; a value outside 0 to
// 3 gets TEXT_EMPTY instead of failing.
uint32_t GuildMemberStatusText (uint32_t status) {
    switch (status) {
        case 0:
            return TEXT_OFFLINE;
        case 1:
            return 494;
        case 2:
            return 492;
        case 3:
            return 491;
        default:
            return TEXT_EMPTY;
    }
}

// Works out what the player may do to this member and returns the number of entries filled. The
// order of the add calls is the order in the menu, and entries of one group must stay together,
// since each change of group draws a separator.
unsigned GuildMemberMenuEntries (const GuildMember & m, GuildMenuEntry entries[8]) {
    unsigned n = 0;
    auto add = [&] (uint32_t id, uint32_t group, uint32_t text, bool named, bool disabled) {
        // Entries past the eighth are dropped, so the caller's array can't be overrun.
        if (n < 8)
            entries[n++] = { id, group, text, named, disabled };
    };
    const uint32_t p = GuildCliGetPlayerRank();
    // On the player's own row the only choices are disbanding for a leader and leaving for a
    // member or officer; a guest or invited player gets none.
    if (IsOwn(m)) {
        if (p == RANK_LEADER) {
            bool othersInAlliance = false;
            if (GuildCliIsAllianceLeader()) {
                const unsigned own = GuildCliGetPlayerGuildId();
                const GuildAllianceEntry * e = nullptr;
                // The walk starts from null and ends when null comes back. The guard stops it
                // after GUILD_ALLIANCE_MAX + 1 steps if the list should never end.
                for (unsigned guard = 0; guard <= GUILD_ALLIANCE_MAX && (e = GuildCliEnumAlliance(e)) != nullptr; ++guard)
                    if (e->guildIndex != own)
                        othersInAlliance = true;
            }
            // Other guilds in the alliance are tested first, then other full members. Either one
            // shows the disband entry disabled, each with its own text; only a leader with neither
            // can choose it.
            if (othersInAlliance)
                add(GUILD_TRANSACTION_GUILD_DISBAND, 3, 1852, true, true);
            else if (GuildCliCountFullMembers() > 1)
                add(GUILD_TRANSACTION_GUILD_DISBAND, 3, 641, true, true);
            else
                add(GUILD_TRANSACTION_GUILD_DISBAND, 3, 567, false, false);
        } else if (p == RANK_MEMBER || p == RANK_OFFICER) {
            add(GUILD_TRANSACTION_GUILD_LEAVE, 3, 564, false, false);
        }
        return n;
    }
    // Open to every rank, so it comes before the test that ends the list for members and below.
    if (m.status)
        add(GUILD_MEMBER_ENTRY_WHISPER, 0, 443, true, false);
    if (p <= RANK_MEMBER)
        return n;
    // Withdrawing the invitation is the only rank action for someone who hasn't joined yet.
    if (m.rank == RANK_INVITED) {
        add(GUILD_TRANSACTION_MEMBER_CANCEL_INVITE, 1, 548, true, false);
        return n;
    }
    // The player is at least an officer from here on. An officer looking at a member gets promote
    // and kick; a leader looking at an officer gets kick, make leader and demote.
    if (m.rank == RANK_MEMBER)
        add(GUILD_TRANSACTION_MEMBER_PROMOTE, 2, 568, true, false);
    if (m.rank == RANK_GUEST && m.rank < p)
        add(GUILD_TRANSACTION_GUEST_REMOVE, 2, 563, true, false);
    // The rank test keeps officers from kicking each other: 4 < 4 is false, while a leader at 5
    // passes.
    if ((m.rank == RANK_MEMBER || m.rank == RANK_OFFICER) && m.rank < p)
        add(GUILD_TRANSACTION_MEMBER_KICK, 2, 562, true, false);
    if (p == RANK_LEADER && m.rank >= RANK_MEMBER)
        add(GUILD_TRANSACTION_MEMBER_MAKE_LEADER, 2, 561, true, false);
    if (p == RANK_LEADER && m.rank == RANK_OFFICER)
        add(GUILD_TRANSACTION_MEMBER_DEMOTE, 2, 560, true, false);
    return n;
}

int32_t GuildMemberProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildMember>(hdr, msg, result);
}

int32_t GuildMemberTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Names the tooltip control as the base itself and goes straight to FrameDefProc, so the
    // instance proc never sees this query.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, msg, result);
    }
    return MemberTipBase(hdr, msg, result);
}
