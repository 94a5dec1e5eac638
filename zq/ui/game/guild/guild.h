// The guild window: the "Guild" dialog of the game view with the guild's
// name, status and hall travel over four pages (the roster, the message of
// the day with the history, the incoming invitations and the alliance), or
// the invitations alone for a player without a guild; the guild UI context
// that remembers the page and the collapsed categories across openings;
// and the guild transactions through which every change is asked of the
// server, their outcomes shown as chat lines or message dialogs.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// The guild UI context: lives with the game-interface context and is
// zeroed when the game is entered with another player key.

struct GuildUiContext {
    uint32_t selectedPage; // 0 roster, 1 status, 2 invitations, 3 alliance
    uint32_t collapsedAlliance; // bit n: alliance category n is collapsed
    uint32_t collapsedMembers; // bit n: the roster category of rank n is collapsed
};

void GuildContextCreate ();
void GuildContextDestroy ();
void GuildContextUpdate ();
GuildUiContext * GuildContextGet ();

// ---------------------------------------------------------------------------
// Guild transactions: each request the windows make carries an id that the
// server's UI_MSG_GUILD_TRANSACTION_RESULT names again. Ids come from one
// counter for the program's run, so a late reply to a closed window's
// request matches nothing.

constexpr unsigned GUILD_TRANSACTION_NONE = 0;
constexpr unsigned GUILD_TRANSACTION_MEMBER_DEMOTE = 1;
constexpr unsigned GUILD_TRANSACTION_MEMBER_MAKE_LEADER = 2;
constexpr unsigned GUILD_TRANSACTION_GUILD_DISBAND = 3;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_ACCEPT = 4;
constexpr unsigned GUILD_TRANSACTION_MEMBERSHIP_ACCEPT = 5;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_INVITE = 6;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_DECLINE = 7;
constexpr unsigned GUILD_TRANSACTION_MEMBERSHIP_DECLINE = 8;
constexpr unsigned GUILD_TRANSACTION_GUEST_INVITE = 9;
constexpr unsigned GUILD_TRANSACTION_MEMBER_INVITE = 10;
constexpr unsigned GUILD_TRANSACTION_GUEST_REMOVE = 11;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_REMOVE = 12;
constexpr unsigned GUILD_TRANSACTION_MEMBER_KICK = 13;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_LEAVE = 14;
constexpr unsigned GUILD_TRANSACTION_GUILD_LEAVE = 15;
constexpr unsigned GUILD_TRANSACTION_MEMBER_PROMOTE = 16;
constexpr unsigned GUILD_TRANSACTION_ALLIANCE_CANCEL_INVITE = 17;
constexpr unsigned GUILD_TRANSACTION_MEMBER_CANCEL_INVITE = 18;
constexpr unsigned GUILD_TRANSACTIONS = 19;

// The chat channel of the outcomes, the root child of the failure dialog
// and the sound of a membership accepted.
constexpr unsigned GUILD_CHAT_CHANNEL = 10;
constexpr int32_t GUILD_ROOT_CHILD_ERROR = 0x4755;
constexpr uint32_t GUILD_SOUND_JOINED = 134892;

struct GuildTransactionReplyMsg {
    uint32_t transactionId;
    uint32_t result;
};

// The manager lives while the guild window does.
void GuildTransactionMgrCreate ();
void GuildTransactionMgrDestroy ();
// Starts a transaction and returns its id, or 0 when none is pending (the
// guild client refused at once, or there is no manager). The operand is,
// by type: a member's name (1, 2, 11, 13, 16, 18), an invitation index (4,
// 5, 7, 8), a typed name (6, 9, 10, 17), a guild id (12), none (3, 14, 15).
uint32_t GuildTransactionBegin (unsigned type, uintptr_t operand, const wchar_t name[]);
void GuildTransactionReply (const GuildTransactionReplyMsg & reply);
// The failure dialog of a transaction of type with the name.
void GuildTransactionReportError (unsigned type, const wchar_t name[], uint32_t result);
// An id from the transactions' counter for a request that opens no
// transaction (the message of the day).
uint32_t GuildTransactionTakeId ();
unsigned GuildTransactionOpenCount ();

// ---------------------------------------------------------------------------
// The window and its pages.

constexpr int32_t GUILD_CHILD_CONTENT = 0;

constexpr int32_t GUILD_NAV_CHILD_GUILD = 0;
constexpr int32_t GUILD_NAV_CHILD_STATUS = 1;
constexpr int32_t GUILD_NAV_CHILD_TRAVEL = 2;
constexpr int32_t GUILD_NAV_CHILD_PAGES = 3;

constexpr int32_t GUILD_PAGE_ROSTER = 0;
constexpr int32_t GUILD_PAGE_STATUS = 1;
constexpr int32_t GUILD_PAGE_INVITES = 2;
constexpr int32_t GUILD_PAGE_ALLIANCE = 3;
constexpr unsigned GUILD_PAGES = 4;

constexpr int32_t GUILD_INCOMING_CHILD_CREATE_TITLE = 0;
constexpr int32_t GUILD_INCOMING_CHILD_CREATE = 1;
constexpr int32_t GUILD_INCOMING_CHILD_MEMBER = 2;
constexpr int32_t GUILD_INCOMING_CHILD_GUEST = 3;

int32_t GuildWindowProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildNavProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildInviteIncomingProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The status line's text, the travel button's visibility and text.
void GuildNavUpdateStatus (FrameId nav);
void GuildNavUpdateTravel (FrameId nav, uint32_t level);

// ---------------------------------------------------------------------------
// Message of the day and history (page 1).

constexpr int32_t GUILD_STATUS_CHILD_MOTD = 0;
constexpr int32_t GUILD_STATUS_CHILD_HISTORY = 1;

constexpr int32_t GUILD_MOTD_CHILD_TITLE = 0;
constexpr int32_t GUILD_MOTD_CHILD_AUTHOR = 1;
constexpr int32_t GUILD_MOTD_CHILD_EDIT = 2;
constexpr int32_t GUILD_MOTD_CHILD_BTN_EDIT = 3;
constexpr int32_t GUILD_MOTD_CHILD_BTN_CANCEL = 4;
constexpr int32_t GUILD_MOTD_CHILD_BTN_SUBMIT = 5;
constexpr unsigned GUILD_MOTD_CHARS = 256;

constexpr int32_t GUILD_HISTORY_CHILD_TITLE = 0;
constexpr int32_t GUILD_HISTORY_CHILD_LIST = 1;

int32_t GuildStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildMotdProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildHistoryProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The category list the roster and the alliance page share: categories as
// items of a selectable frame list in a scroll view (child 0), each a
// group header over its sorted rows.

constexpr int32_t GUILD_LIST_CHILD_VIEW = 0;
constexpr int32_t GUILD_CATEGORY_CHILD_HEADER = 0;
constexpr int32_t GUILD_CATEGORY_CHILD_INVITE = 1;
constexpr int32_t GUILD_CATEGORY_CHILD_ROWS = 2;
constexpr int32_t GUILD_CATEGORY_CHILD_HINT = 3;

// Notifications of a category list to its parent.
constexpr uint32_t GUILD_LIST_NOTIFY_ACTIVATED = 6;
constexpr uint32_t GUILD_LIST_NOTIFY_SELECTED = 7; // value: the row id, 0 none

// The roster (page 0) and its member list.
constexpr int32_t GUILD_ROSTER_CHILD_MEMBERS = 0;
constexpr int32_t GUILD_ROSTER_CHILD_TABARD = 1;
constexpr uint32_t GUILD_ROSTER_TIMER_SECONDS = 60;

constexpr uint32_t GUILD_MEMBERS_MSG_ADD = FRAME_MSG_EX; // msg: const GuildMember *
constexpr uint32_t GUILD_MEMBERS_MSG_ADD_QUIET = FRAME_MSG_EX + 1; // msg: const GuildMember *
constexpr uint32_t GUILD_MEMBERS_MSG_TITLES = FRAME_MSG_EX + 2;
constexpr uint32_t GUILD_MEMBERS_MSG_REMOVE = FRAME_MSG_EX + 3; // msg: member id as a word
constexpr uint32_t GUILD_MEMBERS_MSG_UPDATE = FRAME_MSG_EX + 4; // msg: const GuildMember *
constexpr uint32_t GUILD_MEMBERS_MSG_PIN = FRAME_MSG_EX + 6; // msg: flag as a word
constexpr uint32_t GUILD_MEMBERS_MSG_TICK = FRAME_MSG_EX + 8; // msg: time (ms) as a word

int32_t GuildRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildMemberListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildMemberCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The category order of a rank (leader, officers, members, invited, guests)
// and its title text.
uint32_t GuildMemberCategoryOrder (uint32_t rank);
uint32_t GuildMemberCategoryTitle (uint32_t rank);

// The member order: true when a sorts after b, at the time now (ms).
struct GuildMember;
bool GuildMemberSortsAfter (const GuildMember & a, const GuildMember & b, uint32_t now);

// ---------------------------------------------------------------------------
// A member's row and tooltip.

constexpr int32_t GUILD_MEMBER_CHILD_MENU = 0;
constexpr int32_t GUILD_MEMBER_CHILD_NAME = 1;
constexpr int32_t GUILD_MEMBER_CHILD_STATE = 2;
constexpr int32_t GUILD_MEMBER_CHILD_CONFIRM = 3;

constexpr uint32_t GUILD_MEMBER_MSG_GET_STATUS = FRAME_MSG_EX + 2; // result: uint32_t
constexpr uint32_t GUILD_MEMBER_MSG_REBIND = FRAME_MSG_EX + 3; // msg: const GuildMember *
constexpr uint32_t GUILD_MEMBER_MSG_TICK = FRAME_MSG_EX + 4; // msg: time (ms) as a word

// The menu entry that starts a private message (no transaction).
constexpr uint32_t GUILD_MEMBER_ENTRY_WHISPER = 19;
constexpr uint32_t GUILD_COLOR_ONLINE = 0xffffeab8;
constexpr uint32_t GUILD_COLOR_OFFLINE = 0xffa0a0a0;
constexpr uint32_t GUILD_COLOR_PLAIN = 0xfff0f0f0;

int32_t GuildMemberProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildMemberTipProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The state text of an online status.
uint32_t GuildMemberStatusText (uint32_t status);

// One menu entry as the row offers it.
struct GuildMenuEntry {
    uint32_t id; // a transaction type, or GUILD_MEMBER_ENTRY_WHISPER
    uint32_t group;
    uint32_t textId;
    bool named; // the text takes the member's character name
    bool disabled;
};
// The entries of a member's menu for the player, in order; at most 8.
unsigned GuildMemberMenuEntries (const GuildMember & member, GuildMenuEntry entries[8]);

// ---------------------------------------------------------------------------
// Invitations: the list of received invitations of a kind, its rows, and
// the edit that sends one.

constexpr int32_t GUILD_INVITES_CHILD_HEADER = 0;
constexpr int32_t GUILD_INVITES_CHILD_LIST = 1;
constexpr int32_t GUILD_INVITES_CHILD_ACCEPT = 2;
constexpr int32_t GUILD_INVITES_CHILD_DECLINE = 3;

constexpr int32_t GUILD_INVITATION_CHILD_GUILD = 0;
constexpr int32_t GUILD_INVITATION_CHILD_INVITER = 1;
constexpr int32_t GUILD_INVITATION_CHILD_TIME = 2;
constexpr int32_t GUILD_INVITATION_CHILD_SELECT = 3;
constexpr uint32_t GUILD_INVITATION_MINUTES = 480;

constexpr int32_t GUILD_INVITE_EDIT_CHILD_BUTTON = 0;
constexpr int32_t GUILD_INVITE_EDIT_CHILD_EDIT = 1;
constexpr int32_t GUILD_INVITE_EDIT_CHILD_GOLD = 2;
constexpr int32_t GUILD_INVITE_EDIT_CHILD_MESSAGE = 3;
constexpr int32_t GUILD_INVITE_EDIT_CHILD_CONFIRM = 4;

int32_t GuildInvitationListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildInvitationProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildInviteEditProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The time left of a guest invitation {hours, minutes} at now (ms).
struct GuildInvitation;
void GuildInvitationGetTimeLeft (const GuildInvitation & invitation, uint32_t now, uint32_t * hours, uint32_t * minutes);

// ---------------------------------------------------------------------------
// The alliance page (page 3).

constexpr int32_t GUILD_ALLIANCE_CHILD_LIST = 0;
constexpr int32_t GUILD_ALLIANCE_CHILD_TABARD = 1;
constexpr int32_t GUILD_ALLIANCE_CHILD_INVITES = 2;
constexpr int32_t GUILD_ALLIANCE_CHILD_REMOVE = 3;
constexpr int32_t GUILD_ALLIANCE_CHILD_LEAVE = 4;
constexpr int32_t GUILD_ALLIANCE_CHILD_LEAVE_HALL = 5;
constexpr int32_t GUILD_ALLIANCE_CHILD_WITHDRAW = 6;
constexpr int32_t GUILD_ALLIANCE_CHILD_TRAVEL = 7;
constexpr int32_t GUILD_ALLIANCE_CHILD_CONFIRM = 8;

int32_t GuildAllianceProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildAllianceListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildAllianceCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GuildAllianceMemberProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A packed date (days since 1900 in the low 16 bits, minutes in the high
// 16) as a file time.
uint64_t GuildPackedDateToFileTime (uint32_t packed);
