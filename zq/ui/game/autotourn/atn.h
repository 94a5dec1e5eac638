// The automated tournament window ("AutoTourn"): a page listing the
// tournaments the server runs with the detail of the selected one, and a
// page with one tournament instance's parties, polled every five seconds;
// and the context record that remembers, per tournament, the instance
// looked at last.
#pragma once

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/game/gmmission.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// A tournament as the window reads it. The mission client keeps most of
// these in the record's fields as received (field n at fields[n - 1]);
// ATN_TOURN_FIELDS names them.
struct AtnTourn {
    uint32_t tournamentId;
    uint32_t type; // 0 or 1
    uint32_t name; // string id
    uint32_t description; // string id of the format; 100298: none
    uint32_t start; // seconds since 1970, UTC
    uint32_t end;
    uint32_t next;
    uint32_t roundTotal;
    uint32_t roundKind;
    uint32_t currentRound;
    uint32_t instanceCount;
    uint32_t kindParam1;
    uint32_t kindParam2;
    uint32_t requirement;
    uint32_t ticketCount;
    uint32_t ticketType;
    uint32_t period; // 0..5
};
struct AtnTournField {
    const char * name;
    unsigned field; // 1-based field of the server's tournament record
    uint32_t AtnTourn::*member;
};
constexpr unsigned ATN_TOURN_FIELDS = 8;
extern const AtnTournField g_atnTournFields[ATN_TOURN_FIELDS];
AtnTourn AtnTournRead (const Tournament & t);

// The tournament's state: 0 registration (period 1), 1 before the first
// round, 3 after the last, 2 between.
uint32_t AtnTournState (const AtnTourn & t);

// A party of one instance, from the mission client's match record (the
// opponent in field 4, the numbers in fields 5 to 20).
struct AtnParty {
    const wchar_t * name;
    const wchar_t * tag;
    int32_t opponent; // index in the instance, -1: none
    uint32_t a[6];
    uint32_t b[6];
    uint32_t seed;
    uint32_t out;
    uint32_t position;
    uint32_t status;
};
AtnParty AtnPartyRead (const MatchRecord & m);

// The texts of a tournament's detail (coded texts into the buffers).
// A kind, period or ticket type the table lacks gives an empty line,
// logged once per value.
void AtnTournFormatTitle (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatKind (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatSchedule (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatRound (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatTicket (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatRequirement (const AtnTourn & t, TArray<wchar_t> * out);
void AtnTournFormatDescription (const AtnTourn & t, TArray<wchar_t> * out);
// The description table's row {a, c, s, r, p} of the end month (1..12;
// other values the last row).
struct AtnMonthTexts {
    uint32_t a, c, s, r, p;
};
AtnMonthTexts AtnTournMonthTexts (unsigned month);
// True when tournament a goes after b in the list: by start, then id.
bool AtnTournAfter (const AtnTourn & a, const AtnTourn & b);

// The rows of one party list refresh in the order they are added: every
// category with its rows {category, kind, party index}.
constexpr uint32_t ATN_KIND_PAIR_FIRST = 0;
constexpr uint32_t ATN_KIND_PAIR_SECOND = 1;
constexpr uint32_t ATN_KIND_PAIR_FIRST_ALT = 2;
constexpr uint32_t ATN_KIND_PAIR_SECOND_ALT = 3;
constexpr uint32_t ATN_KIND_SINGLE = 4;
struct AtnPartyRow {
    uint32_t category;
    uint32_t kind;
    unsigned party;
};
// The most parties one instance lists; the rest are left out (logged).
constexpr unsigned ATN_PARTIES_MAX = 4096;
// Fills rows for the parties of the state and view mode (0 paired). A
// party whose opponent index names no party of the instance stands alone.
void AtnPartyListPlan (const AtnParty parties[], unsigned count, uint32_t state, uint32_t viewMode, TArray<AtnPartyRow> * rows);

// The texts of one party row.
struct AtnPartyTexts {
    TArray<wchar_t> name, position, record, score;
    uint32_t status; // string id
    uint32_t color;
    bool numbers; // position, record, score and status shown
};
void AtnPartyFormat (const AtnParty & p, uint32_t category, uint32_t state, AtnPartyTexts * out);
uint32_t AtnPartyStatusText (uint32_t status);

// ---------------------------------------------------------------------------
// The context: one remembered instance per tournament id.
void AutoTournContextCreate ();
void AutoTournContextDestroy ();
// Forgets every remembered instance.
void AutoTournContextUpdate ();
bool AutoTournContextExists ();
// The remembered instance of a tournament, 0 for none.
uint32_t AutoTournContextGetInstance (uint32_t tournamentId);
void AutoTournContextSetInstance (uint32_t tournamentId, uint32_t instance);
// The instance to show for a requested one (0: the default): the
// remembered one while it is within the count, else the player's own,
// else 1; remembered. 0 for a tournament the mission client lacks.
uint32_t AutoTournChooseInstance (uint32_t tournamentId, uint32_t requested);

// ---------------------------------------------------------------------------
// The window and its pages.
int32_t AutoTournProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnTournListPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnTournListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnTournEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnTournDetailProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnViewPartiesProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnPartyIconProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnPartyListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnPartyListHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnPartyCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t AtnPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The window answers UI_MSG_AUTOTOURN_SHOWN_QUERY and broadcasts
// UI_MSG_AUTOTOURN_SHOWN (gmmission.h); it follows the party and mission
// clients' UI_MSG_TOURNAMENT_LIST_CHANGED (partycli.h).

constexpr uint32_t ATN_MSG_OPEN = 70; // msg: tournament id as a word
constexpr uint32_t ATN_TIMER_POLL = 0;
constexpr float ATN_POLL_SECONDS = 5;
constexpr uint32_t ATN_MODE_PARTIES = 0;
constexpr uint32_t ATN_MODE_LIST = 1;
constexpr uint32_t ATN_MODE_CREATED = 2;
constexpr int32_t ATN_CHILD_PARTIES = 0;
constexpr int32_t ATN_CHILD_LIST_PAGE = 1;
constexpr uint32_t ATN_TEXT_TITLE = 63120;
// The window's mode, for tests and tools (ATN_MODE_*).
uint32_t AutoTournGetMode (FrameId window);

constexpr int32_t ATN_LIST_PAGE_CHILD_CLOSE = 0;
constexpr int32_t ATN_LIST_PAGE_CHILD_VIEW = 1;
constexpr int32_t ATN_LIST_PAGE_CHILD_CAPTION = 2;
constexpr int32_t ATN_LIST_PAGE_CHILD_LIST = 3;
constexpr uint32_t ATN_PAGE_MSG_REFRESH = 70;
constexpr uint32_t ATN_PAGE_MSG_MARK = 71;
constexpr uint32_t ATN_PAGE_NOTIFY_CLOSE = 6;
constexpr uint32_t ATN_PAGE_NOTIFY_OPEN = 7; // value: tournament id

constexpr int32_t ATN_LIST_CHILD_VIEW = 0;
constexpr int32_t ATN_LIST_CHILD_DETAIL = 1;
constexpr uint32_t ATN_LIST_MSG_REBUILD = 70;
constexpr uint32_t ATN_LIST_MSG_MARK = 71;
constexpr uint32_t ATN_LIST_NOTIFY_ACTIVATE = 6;
constexpr uint32_t ATN_LIST_NOTIFY_SELECTED = 7; // value: tournament id
constexpr int32_t ATN_ENTRY_CHILD_HIGHLIGHT = 0;
constexpr int32_t ATN_ENTRY_CHILD_TITLE = 1;
constexpr int32_t ATN_ENTRY_CHILD_TAG = 2;
constexpr uint32_t ATN_ENTRY_MSG_SET = 89; // msg: const Tournament *
constexpr uint32_t ATN_ENTRY_MSG_REGISTERED = 90; // msg: bool as a word
constexpr uint32_t ATN_ENTRY_NOTIFY_CLICK = 7;
constexpr uint32_t ATN_ENTRY_NOTIFY_DOUBLE_CLICK = 9;

constexpr int32_t ATN_DETAIL_CHILD_DESCRIPTION = 0;
constexpr int32_t ATN_DETAIL_CHILD_REQUIREMENT = 1;
constexpr int32_t ATN_DETAIL_CHILD_TICKET = 2;
constexpr int32_t ATN_DETAIL_CHILD_TITLE = 3;
constexpr int32_t ATN_DETAIL_CHILD_KIND = 4;
constexpr int32_t ATN_DETAIL_CHILD_SCHEDULE = 5;
constexpr uint32_t ATN_DETAIL_MSG_REFRESH = 70;
constexpr uint32_t ATN_DETAIL_MSG_SET = 71; // msg: tournament id as a word

constexpr int32_t ATN_PARTIES_CHILD_DETAIL = 0;
constexpr int32_t ATN_PARTIES_CHILD_BACK = 1;
constexpr int32_t ATN_PARTIES_CHILD_CLOSE = 2;
constexpr int32_t ATN_PARTIES_CHILD_STATUS = 3;
constexpr int32_t ATN_PARTIES_CHILD_INSTANCES = 4;
constexpr int32_t ATN_PARTIES_CHILD_VIEW_MODE = 5;
constexpr int32_t ATN_PARTIES_CHILD_LIST = 6;
constexpr uint32_t ATN_PARTIES_MSG_SHOW_BACK = 70; // msg: bool as a word
constexpr uint32_t ATN_PARTIES_MSG_REBUILD = 71;
constexpr uint32_t ATN_PARTIES_MSG_INSTANCE = 72; // msg: instance as a word
constexpr uint32_t ATN_PARTIES_MSG_VIEW_MODE = 73; // msg: view mode as a word
constexpr uint32_t ATN_PARTIES_MSG_CHANGED = 74;
constexpr uint32_t ATN_PARTIES_MSG_TOURNAMENT = 75; // msg: tournament id as a word
constexpr uint32_t ATN_PARTIES_NOTIFY_BACK = 6;
constexpr uint32_t ATN_PARTIES_NOTIFY_CLOSE = 7;
constexpr uint32_t ATN_PARTIES_NOTIFY_INSTANCE = 8; // value: instance
constexpr uint32_t ATN_PARTIES_NOTIFY_VIEW_MODE = 9; // value: view mode

constexpr int32_t ATN_PARTY_LIST_CHILD_VIEW = 0;
constexpr int32_t ATN_PARTY_LIST_CHILD_MESSAGE = 1;
constexpr uint32_t ATN_PARTY_LIST_MSG_REFRESH = 70;
constexpr uint32_t ATN_PARTY_LIST_MSG_SET = 71; // msg: const uint32_t[2] {tournament, instance}
constexpr uint32_t ATN_PARTY_LIST_MSG_VIEW_MODE = 72; // msg: view mode as a word
constexpr int32_t ATN_CATEGORY_CHILD_HEADER = 0;
constexpr int32_t ATN_CATEGORY_CHILD_ROWS = 1;
constexpr int32_t ATN_PARTY_CHILD_NAME = 0;
constexpr int32_t ATN_PARTY_CHILD_POSITION = 1;
constexpr int32_t ATN_PARTY_CHILD_RECORD = 2;
constexpr int32_t ATN_PARTY_CHILD_SCORE = 3;
constexpr int32_t ATN_PARTY_CHILD_STATUS = 4;
