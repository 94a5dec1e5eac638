// The "Guild" dialog: empty until the guild client's initial data is
// there, then the four pages for a member of a guild or the invitations
// for a player without one; rebuilt whenever the player's guild changes.
// The guild UI context keeps the page and the collapsed categories.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <iterator>

namespace {

// Builds the guild window as a frame with a single content child, which is either the view with
// four pages or the invitations alone. Messages that can change which one fits make CGuildWindow
// discard the content and build it again; changes to a guild's figures only refresh texts inside
// CGuildNav. The chosen page survives a rebuild because it lives in this context, which must exist
// before the page view is created. Transaction results also arrive at the window, which hands them
// to GuildTransactionReply.
GuildUiContext * s_context;

constexpr uint32_t TEXT_GUILD_NAME = 510;
constexpr uint32_t TEXT_TRAVEL = 511;
constexpr uint32_t TEXT_LEAVE_HALL = 512;
constexpr uint32_t TEXT_STATUS = 31242;
// Shown both for a guild without a position and for one without a faction.
constexpr uint32_t TEXT_NONE = 537;
constexpr uint32_t TEXT_CREATE_TITLE = 526;
constexpr uint32_t TEXT_CREATE = 527;
constexpr uint32_t MISSION_TYPE_GUILD_HALL = 4;

struct PageRow {
    uint32_t title;
    FrameProc proc;
};
// The index is the page code, used for the page control and for the stored selection, so
// reordering the rows changes which page a stored number opens.
const PageRow s_guildPages[GUILD_PAGES] = {
    { 535, GuildRosterProc },
    { 536, GuildStatusProc },
    { 534, GuildInviteIncomingProc },
    { 533, GuildAllianceProc },
};

// Decides both the travel button's caption and what a click does. When the feature bit is set for
// the player's guild, even a guild hall mission counts as outside, and the button offers travel.
bool InGuildHall () {
    return MissionCliGetMissionType() == MISSION_TYPE_GUILD_HALL && !GuildCliGetFeatureBit(GuildCliGetPlayerGuildId());
}

// Owns the transaction list for as long as the window lives, so requests can be made only while it
// is open.
class CGuildWindow : public UiCtlInstance {
public:
    // Can be called at any time and any number of times. It starts from nothing, so frame ids
    // below the content are invalid afterwards.
    void Build () {
        if (const FrameId old = FrameGetChild(m_frameId, GUILD_CHILD_CONTENT))
            FrameDestroy(old);
        // The window stays empty here; one of the subscribed guild messages calls Build again
        // later.
        if (!GuildCliIsDataReady())
            return;
        // Guild id 0 means that the player has no guild.
        FrameCreate(m_frameId, 0x80, GUILD_CHILD_CONTENT, GuildCliGetPlayerGuildId() ? GuildNavProc : GuildInviteIncomingProc, nullptr, nullptr);
    }
    void OnCreate (void *) override {
        // Created before the subscriptions and the content, so the list is there for the first
        // request or reply.
        GuildTransactionMgrCreate();
        FrameSubscribe(m_frameId, UI_MSG_GUILD_INFO);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_READY);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_TRANSACTION_RESULT);
        // The data may have been complete before the window opened, in which case waiting for the
        // ready message would leave it empty.
        Build();
    }
    void OnDestroy () override {
        GuildTransactionMgrDestroy();
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * w = static_cast<CGuildWindow *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_INFO:
            case UI_MSG_GUILD_CHANGED:
            case UI_MSG_GUILD_READY:
                w->Build();
                return true;
            case UI_MSG_GUILD_TRANSACTION_RESULT:
                // A result message without data is consumed with no effect.
                if (msg)
                    GuildTransactionReply(GuildReplyOf(msg));
                return true;
            default:
                return false;
        }
    }
};

// The view for a guild member: guild name, travel button, status text and pages. It reads its
// figures from the guild client at each refresh and keeps no copy.
class CGuildNav : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void SetGuildText () {
        CtlTextSetCodedText(Child(GUILD_NAV_CHILD_GUILD), TextEncodeFormat(TEXT_GUILD_NAME, TEXT_PARAM_LITERAL_FIRST, GuildText(GuildCliGetName(0)), TEXT_PARAM_LITERAL_FIRST + 1, GuildText(GuildCliGetTag(0)), 0));
    }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x84000, GUILD_NAV_CHILD_GUILD, UiCtlLabelProc, nullptr, L"TxtGuild");
        // The caption is chosen once, at creation. GuildNavUpdateTravel only shows or hides the
        // button.
        const FrameId travel = FrameCreate(m_frameId, 0x20000, GUILD_NAV_CHILD_TRAVEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(InGuildHall() ? TEXT_LEAVE_HALL : TEXT_TRAVEL)), L"BtnTravel");
        FrameSetClassFlags(travel, UiCtlBtnProc, UI_CTL_BTN_CHECK_ART, 0);
        FrameSetLayer(travel, 1);
        const FrameId status = FrameCreate(m_frameId, 0, GUILD_NAV_CHILD_STATUS, CtlTextMlProc, nullptr, L"TxtStatus");
        FrameSetMouseFlags(status, 0, 0xffffffffu);
        const FrameId pages = FrameCreate(m_frameId, 0, GUILD_NAV_CHILD_PAGES, UiCtlPageProc, nullptr, L"Pages");
        for (int32_t code = 0; code < (int32_t)GUILD_PAGES; ++code)
            CtlPageAdd(pages, TextEncode(s_guildPages[code].title), 0, code, s_guildPages[code].proc, nullptr);
        const uint32_t selected = GuildContextGet()->selectedPage;
        // Selected after the pages are added, since the page must exist. A stored number out of
        // range opens page 0.
        FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)(selected < GUILD_PAGES ? selected : 0)), nullptr);
        // Each id here needs its case in Private below, and the reverse, or a change goes
        // unnoticed.
        for (uint32_t id : { UI_MSG_GUILD_RECORD_FULL, UI_MSG_GUILD_RECORD, UI_MSG_GUILD_ALLIANCE_CHANGED, UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED, UI_MSG_GUILD_RATING_CHANGED, UI_MSG_GUILD_FACTION_CHANGED, UI_MSG_GUILD_LEVEL_CHANGED, UI_MSG_GUILD_POSITION_CHANGED, UI_MSG_GUILD_POINTS_CHANGED, UI_MSG_GUILD_CAPE_REFRESH })
            FrameSubscribe(m_frameId, id);
        // The form is applied once all children exist. The calls after it fill in the present
        // state, because the subscribed messages tell only of later changes.
        FrameApplyForm(m_frameId, L"GuildNav");
        GuildNavUpdateTravel(m_frameId, GuildCliGetDataLevel(GuildCliGetPlayerGuildId()));
        SetGuildText();
        GuildNavUpdateStatus(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == GUILD_NAV_CHILD_TRAVEL && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            if (!InGuildHall()) {
                uint8_t key[16] = {};
                if (const uint8_t * own = GuildCliGetOwnGuildGuid())
                    for (unsigned i = 0; i < 16; ++i)
                        key[i] = own[i];
                // The key is a local array, so a listener must copy the bytes and not keep the
                // pointer.
                FrameBroadcast(UI_MSG_GUILD_HALL_TRAVEL, key, nullptr);
            } else
                FrameBroadcast(UI_MSG_GUILD_HALL_LEAVE, nullptr, nullptr);
            // Keeps a second click from repeating the broadcast. This class does not enable the
            // button again; a rebuilt view gets a new one.
            FrameEnable(n.frameId, 0);
        } else if (n.childId == GUILD_NAV_CHILD_PAGES && n.notifyId == CTL_PAGE_NOTIFY_SELECT && n.value < GUILD_PAGES) {
            // Remembered so that the next rebuild opens the same page.
            GuildContextGet()->selectedPage = n.value;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * nav = static_cast<CGuildNav *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_RECORD_FULL:
            case UI_MSG_GUILD_RECORD:
            case UI_MSG_GUILD_ALLIANCE_CHANGED:
            case UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED:
            case UI_MSG_GUILD_RATING_CHANGED:
            case UI_MSG_GUILD_FACTION_CHANGED:
            case UI_MSG_GUILD_POSITION_CHANGED:
            case UI_MSG_GUILD_POINTS_CHANGED:
                GuildNavUpdateStatus(hdr.frameId);
                return true;
            case UI_MSG_GUILD_LEVEL_CHANGED:
                // Word 0 is the guild and word 1 its new level. Other guilds are ignored, and the
                // test for 0 keeps a message about guild 0 from matching a player without a guild.
                if (msg && GuildWord(msg, 0) && GuildWord(msg, 0) == GuildCliGetPlayerGuildId())
                    GuildNavUpdateTravel(hdr.frameId, GuildWord(msg, 1));
                return true;
            case UI_MSG_GUILD_CAPE_REFRESH:
                // This message is not read for a level, so the level is fetched again, and the
                // name and tag are refreshed too.
                GuildNavUpdateTravel(hdr.frameId, GuildCliGetDataLevel(GuildCliGetPlayerGuildId()));
                nav->SetGuildText();
                GuildNavUpdateStatus(hdr.frameId);
                return true;
            default:
                return false;
        }
    }
};

// Serves as one of the four pages for a guild member and as the whole content for a player without
// a guild.
class CGuildIncoming : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // The kind travels in the creation pointer as a plain number; it is not an address to read
        // from.
        uintptr_t guest = GUILD_INVITE_KIND_GUEST;
        FrameCreate(m_frameId, 0, GUILD_INCOMING_CHILD_GUEST, GuildInvitationListProc, reinterpret_cast<void *>(guest), L"InviteGuest");
        // A member sees guest invitations only. The text on creating a guild and the member
        // invitations are for players without one, and each case has its own form.
        if (GuildCliGetPlayerGuildId()) {
            FrameApplyForm(m_frameId, L"GuildInviteIncoming-Guilded");
            return;
        }
        const FrameId title = FrameCreate(m_frameId, 0x80000, GUILD_INCOMING_CHILD_CREATE_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CREATE_TITLE)), L"TxtCreateTitle");
        FrameSetTextStyle(title, 8);
        CtlTextSetColor(title, GUILD_COLOR_ONLINE);
        FrameCreate(m_frameId, 0, GUILD_INCOMING_CHILD_CREATE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CREATE)), L"TxtCreate");
        uintptr_t member = GUILD_INVITE_KIND_MEMBER;
        FrameCreate(m_frameId, 0, GUILD_INCOMING_CHILD_MEMBER, GuildInvitationListProc, reinterpret_cast<void *>(member), L"InviteMember");
        FrameApplyForm(m_frameId, L"GuildInviteIncoming-Unguilded");
    }
};

} // namespace

void GuildContextCreate () {
    ASSERT(!s_context);
    s_context = new GuildUiContext{};
}
void GuildContextDestroy () {
    delete s_context;
    s_context = nullptr;
}
// Returns the stored page and collapsed categories to their defaults in place, so pointers from
// GuildContextGet stay valid.
void GuildContextUpdate () {
    ASSERT(s_context);
    *s_context = {};
}
GuildUiContext * GuildContextGet () {
    ASSERT(s_context);
    return s_context;
}

int32_t GuildWindowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildWindow>(hdr, msg, result);
}
int32_t GuildNavProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildNav>(hdr, msg, result);
}
int32_t GuildInviteIncomingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildIncoming>(hdr, msg, result);
}

// The button needs both the right to travel and a level of at least GUILD_LEVEL_HALL. The level is
// a parameter so that a level message can pass on the value it carries.
void GuildNavUpdateTravel (FrameId nav, uint32_t level) {
    FrameShow(FrameGetChild(nav, GUILD_NAV_CHILD_TRAVEL), GuildCanTravel() && level >= GUILD_LEVEL_HALL);
}

// Reads every figure afresh, so one call serves whichever of them changed.
void GuildNavUpdateStatus (FrameId nav) {
    const unsigned own = GuildCliGetPlayerGuildId();
    uint32_t faction = GUILD_FACTION_NONE, points = 0;
    GuildCliGetFactionInfo(&faction, &points);
    const uint32_t statC = GuildCliGetPosition(own);
    wchar_t statCText[64];
    // Position 0 means none and shows as a word; position 3 shows as the number 3. The three coded
    // parts are held in separate buffers because the last encoding needs them all at once.
    GuildCopyCoded(statCText, std::size(statCText), statC ? TextEncodeFormat(UI_TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, statC, 0) : TextEncode(TEXT_NONE));
    wchar_t factionText[64];
    // Only values below GUILD_FACTION_NONE name a faction, so the name lookup is not asked for
    // anything else.
    GuildCopyCoded(factionText, std::size(factionText), faction < GUILD_FACTION_NONE ? TextEncode(ConstCharGetFactionName(faction)) : TextEncode(TEXT_NONE));
    wchar_t territoryText[64];
    GuildCopyCoded(territoryText, std::size(territoryText), TextEncode(UiGetTerritoryText((int32_t)GuildCliGetTerritory(own))));
    // Parameters are pairs of id and value, ended by a 0 where an id would stand, so a value of 0
    // does not end the list. Ids 1 to 3 carry numbers, 10 to 12 the coded texts.
    CtlTextMlSetCodedText(FrameGetChild(nav, GUILD_NAV_CHILD_STATUS), TextEncodeFormat(TEXT_STATUS, 1, GuildCliGetPoints(own), 2, points, 3, GuildCliGetRating(own), 10, territoryText, 11, statCText, 12, factionText, 0));
}
