// Shared by the party search window's files only.
#pragma once

#include "zq/ui/game/party/ps.h"

#include "zq/party/cli/partycli.h"

#include <cstdint>

// The fields of a posted party as the party search window reads them.
inline uint32_t PsEntryDistrict (const PartySearchEntry & e) {
    return e.value2;
}
inline uint32_t PsEntryRegion (const PartySearchEntry & e) {
    return e.value3;
}
inline uint32_t PsEntrySize (const PartySearchEntry & e) {
    return e.value4;
}
inline uint32_t PsEntryExtra (const PartySearchEntry & e) {
    return e.value5;
}
inline uint32_t PsEntryFlags (const PartySearchEntry & e) {
    return e.value7;
}
inline uint32_t PsEntrySortKey (const PartySearchEntry & e) {
    return e.value13;
}
// The own entry, null when there is none or its id names no entry yet.
const PartySearchEntry * PsOwnEntry ();

// Relation bits of a posted party.
constexpr uint32_t PS_RELATION_FROM = 0x1; // it asked to join the own party
constexpr uint32_t PS_RELATION_TO = 0x2; // the own party asked to join it

// Category messages (from the party list).
struct PsAddRecord {
    uint32_t searchId;
    uint32_t flag; // 1: no header update
};
struct PsRelationRecord {
    uint32_t searchId;
    uint32_t one;
    uint32_t set;
    uint32_t cleared;
};
struct PsChangeRecord {
    uint32_t searchId;
    uint32_t mask;
};
constexpr uint32_t PS_CAT_MSG_ADD = 70; // msg: const PsAddRecord *
constexpr uint32_t PS_CAT_MSG_ADD_QUIET = 71; // msg: const PsAddRecord *
constexpr uint32_t PS_CAT_MSG_OWN_CHANGED = 72;
constexpr uint32_t PS_CAT_MSG_OWN_SIZE = 73; // msg: size as a word
constexpr uint32_t PS_CAT_MSG_FILLED = 74;
constexpr uint32_t PS_CAT_MSG_GET_SHOWN = 75; // result: uint32_t
constexpr uint32_t PS_CAT_MSG_REMOVE = 76; // msg: id as a word; result: uint32_t removed
constexpr uint32_t PS_CAT_MSG_GET_FIRST = 77; // result: uint32_t id
constexpr uint32_t PS_CAT_MSG_RELATION = 78; // msg: const PsRelationRecord *
constexpr uint32_t PS_CAT_MSG_SELECT = 79; // msg: id as a word, 0 none
constexpr uint32_t PS_CAT_MSG_REFRESH = 80; // msg: mask as a word
constexpr uint32_t PS_CAT_MSG_REFILTER = 81;
constexpr uint32_t PS_CAT_MSG_CHANGED = 82; // msg: const PsChangeRecord *; result: uint32_t held
constexpr uint32_t PS_CAT_NOTIFY_ACTIVATED = 6;
constexpr uint32_t PS_CAT_NOTIFY_SELECTED = 7; // value: id, 0 cleared

constexpr int32_t PS_CAT_CHILD_HEADER = 0;
constexpr int32_t PS_CAT_CHILD_LIST = 1;

// Party entry messages.
constexpr uint32_t PS_ENTRY_MSG_DESELECT = 70;
constexpr uint32_t PS_ENTRY_MSG_SELECT = 71;
constexpr uint32_t PS_ENTRY_MSG_SIZE = 72;
constexpr uint32_t PS_ENTRY_MSG_FULL = 74;
constexpr uint32_t PS_ENTRY_MSG_RELATION = 75; // msg: const PsRelationRecord *
constexpr uint32_t PS_ENTRY_MSG_REFRESH = 76; // msg: mask as a word
constexpr uint32_t PS_ENTRY_NOTIFY_CLICK = 7;
constexpr uint32_t PS_ENTRY_NOTIFY_ACTIVATE = 8;
// Hero and henchman entry message: the in-party mark.
constexpr uint32_t PS_MEMBER_MSG_IN_PARTY = 73; // msg: flag as a word

// Party entry style: the tooltip card.
constexpr uint32_t PS_ENTRY_STYLE_CARD = 0x1000;
constexpr int32_t PS_ENTRY_CHILD_ICON = 0;
constexpr int32_t PS_ENTRY_CHILD_LEADER = 1;
constexpr int32_t PS_ENTRY_CHILD_REQUEST = 2;
constexpr int32_t PS_ENTRY_CHILD_SIZE = 3;
constexpr int32_t PS_ENTRY_CHILD_DISTRICT = 4;
constexpr int32_t PS_ENTRY_CHILD_DESCRIPTION = 5;
constexpr int32_t PS_ENTRY_CHILD_SELECTION = 6;

// The party list's children.
constexpr int32_t PS_PARTIES_CHILD_HEADER = 0;
constexpr int32_t PS_PARTIES_CHILD_VIEW = 1;

// The party list's category of a type, 0 when it has none.
FrameId PsPartiesCategory (FrameId partyList, uint32_t type);
// The category's entry of a search id, 0 when it holds none.
FrameId PsCategoryEntry (FrameId category, uint32_t searchId);

// Whether the henchman is in the own party.
inline bool InOwnParty (unsigned agentId) {
    unsigned position = 0;
    return PartyCliFindHenchman(0, agentId, &position);
}

// Party sizes and limits.
unsigned PsPartySizeNoHenchmen ();
unsigned PsMaxPartySize ();
unsigned PsMaxPlayerCount ();
bool PsIsTerritoryTwo ();
// The source of the current territory (GcGetTerritory unless a test
// replaces it; null restores it).
using FPsTerritory = int (*)();
void PsSetTerritoryProc (FPsTerritory proc);
// The leader name of the own party (coded text).
const wchar_t * PsOwnLeaderName ();

// Whether the filter hides a posted party (territory 2, another district
// region, no request either way, preference 43 clear).
bool PsEntryFiltered (uint32_t searchId);
// Whether the first entry is placed after the second: rank (2 when the
// own party asked it, plus 1 when it asked the own party) first, higher
// first, then ascending sort key.
bool PsEntryAfter (uint32_t a, uint32_t b);

constexpr unsigned PS_PREF_DISTRICT_ALL = 43;

// The id of a private message's one-word answer.
inline uint32_t PsAsk (FrameId frame, uint32_t msgId, void * msg) {
    uint32_t answer = 0;
    FrameSendMessage(frame, msgId, msg, &answer);
    return answer;
}
inline void * PsWord (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}
