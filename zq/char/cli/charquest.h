// Quests: the quest table, the active quest, the mission log and the
// completions the client announces.
#pragma once

#include <cstdint>

struct MsgConn;

// The quest table the server keeps for the character, the active quest
// and the current mission's log. Quest ids are below CHAR_QUEST_ID_LIMIT
// (others are refused, logged); at most CHAR_QUESTS_MAX quests and
// CHAR_QUEST_LOG_MAX log entries are kept, texts cut to their bounds.
// Texts are coded; an absent or one-character text reads as "".
constexpr uint32_t UI_MSG_QUEST_ADDED = 0x10000149; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_DETAILS_CHANGED = 0x1000014a; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_ACTIVE_CLEARED = 0x1000014b; // none
constexpr uint32_t UI_MSG_QUEST_ACTIVE_SET = 0x1000014c; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_REMOVED = 0x1000014d; // {quest id}
constexpr uint32_t UI_MSG_QUEST_UPDATED = 0x1000014e; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_MARKER_CHANGED = 0x1000014f; // UiMsgQuest
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_ADDED = 0x10000155; // UiMsgQuestLogEntry
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_COMPLETED = 0x10000156; // {entry id}
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_CHANGED = 0x10000157; // {entry id}
struct UiMsgQuest {
    uint32_t questId;
    float x;
    float y;
    float plane;
    float reserved;
    uint32_t missionId;
    uint32_t flags;
};
struct UiMsgQuestLogEntry {
    uint32_t entryId;
    const wchar_t * codedText;
    uint32_t flags;
};

// Requests on the game connection: abandon {quest id}, the details
// {quest id}, clear the active quest {}, set it {quest id, 1 without a
// position}.
constexpr uint32_t CHAR_MSG_QUEST_ABANDON = 18;
constexpr uint32_t CHAR_MSG_QUEST_REQUEST_DETAILS = 19;
constexpr uint32_t CHAR_MSG_QUEST_CLEAR_ACTIVE = 20;
constexpr uint32_t CHAR_MSG_QUEST_SET_ACTIVE = 22;
// The server's word that a quest is gone {quest id}.
constexpr uint32_t CHAR_MSG_QUEST_REMOVED = 0x7e12;
// The server's quest table: a quest {id, flags, group text, name}, its
// details {id, location mission, description, objectives, origin}, its map
// marker {id, f32 x, y}, the quest the server makes active {id}; the
// mission log:
// an entry {id, flags, text}, its completion {id}, its new text {id, text}.
// Texts are coded text, at most CHAR_QUEST_WIRE_TEXT_CHARS (names
// CHAR_QUEST_NAME_CHARS) characters with their end.
constexpr uint32_t CHAR_MSG_QUEST_STORE = 0x7e40;
constexpr uint32_t CHAR_MSG_QUEST_DETAILS = 0x7e41;
constexpr uint32_t CHAR_MSG_QUEST_MARKER = 0x7e42;
constexpr uint32_t CHAR_MSG_QUEST_ACTIVE = 0x7e43;
constexpr uint32_t CHAR_MSG_QUEST_LOG_ADD = 0x7e44;
constexpr uint32_t CHAR_MSG_QUEST_LOG_COMPLETE = 0x7e45;
constexpr uint32_t CHAR_MSG_QUEST_LOG_TEXT = 0x7e46;
constexpr unsigned CHAR_QUEST_WIRE_TEXT_CHARS = 1024;
constexpr unsigned CHAR_QUEST_NAME_CHARS = 256;
// The records as the wire carries them: the code and words, then each
// text in a slot of its bound. A quest id alone is the abandon, the
// details request, the removal, the active quest and the log's completion.
struct CharMsgQuestId {
    uint32_t code;
    uint32_t id;
};
struct CharMsgQuestStore {
    uint32_t code, id, flags;
    wchar_t group[CHAR_QUEST_NAME_CHARS];
    wchar_t name[CHAR_QUEST_NAME_CHARS];
};
struct CharMsgQuestDetails {
    uint32_t code, id, location;
    wchar_t description[CHAR_QUEST_WIRE_TEXT_CHARS];
    wchar_t objectives[CHAR_QUEST_WIRE_TEXT_CHARS];
    wchar_t origin[CHAR_QUEST_NAME_CHARS];
};
struct CharMsgQuestMarker {
    uint32_t code, id;
    float x, y;
};
struct CharMsgQuestLogAdd {
    uint32_t code, id, flags;
    wchar_t text[CHAR_QUEST_WIRE_TEXT_CHARS];
};
struct CharMsgQuestLogText {
    uint32_t code, id;
    wchar_t text[CHAR_QUEST_WIRE_TEXT_CHARS];
};

constexpr uint32_t CHAR_QUEST_ID_LIMIT = 0x7FFFFFFF;
constexpr uint32_t CHAR_QUEST_NONE = 0xFFFFFFFF; // the end of an enumeration
constexpr unsigned CHAR_QUESTS_MAX = 256;
constexpr unsigned CHAR_QUEST_LOG_MAX = 128;
constexpr unsigned CHAR_QUEST_TEXT_CHARS = 4096;
constexpr uint32_t CHAR_QUEST_MISSION_NONE = 877;

constexpr uint32_t CHAR_QUEST_FLAG_DETAILS = 0x01;
constexpr uint32_t CHAR_QUEST_FLAG_MARKER = 0x02;
constexpr uint32_t CHAR_QUEST_FLAG_GUIDE = 0x04;
constexpr uint32_t CHAR_QUEST_FLAG_NO_ABANDON = 0x08;
constexpr uint32_t CHAR_QUEST_FLAG_AREA = 0x10;
constexpr uint32_t CHAR_QUEST_FLAG_GROUP_1 = 0x20;
constexpr uint32_t CHAR_QUEST_FLAG_GROUP_2 = 0x40;
constexpr uint32_t CHAR_QUEST_LOG_FLAG_BULLET = 0x01;
constexpr uint32_t CHAR_QUEST_LOG_FLAG_COMPLETED = 0x02;

// The texts point into the table: valid until it next changes.
struct CharQuest {
    const wchar_t * groupText;
    const wchar_t * name;
    uint32_t flags;
};
struct CharQuestDetails {
    const wchar_t * description;
    const wchar_t * objectives;
    const wchar_t * origin;
    uint32_t locationMission; // CHAR_QUEST_MISSION_NONE for none
};
struct CharQuestLog {
    const wchar_t * text;
    uint32_t flags;
};

// Enumerations from *cursor 0; CHAR_QUEST_NONE at the end. Quests run by
// id, log entries by entry id.
uint32_t CharCliQuestEnum (unsigned * cursor);
uint32_t CharCliQuestEnumLog (unsigned * cursor);
// False (and empty texts) for a quest or entry the table lacks.
bool CharCliQuestGet (uint32_t questId, CharQuest * quest);
bool CharCliQuestGetLog (uint32_t entryId, CharQuestLog * entry);
// False unless the quest has its details.
bool CharCliQuestGetDetails (uint32_t questId, CharQuestDetails * details);

// The active quest: its id, its target (+infinity without one) and its
// location mission (CHAR_QUEST_MISSION_NONE); false, id 0, without one.
bool CharCliQuestGetActive (uint32_t * questId, float pos[2], uint32_t * missionId = nullptr);
// The server's setting of the active quest and its target: broadcasts
// UI_MSG_QUEST_ACTIVE_SET.
void CharCliQuestSetActive (uint32_t questId, float x, float y);
// The player's choice of a quest in the table (refused, logged, for one
// it lacks): with a target it broadcasts UI_MSG_QUEST_ACTIVE_SET; sends
// CHAR_MSG_QUEST_SET_ACTIVE.
bool CharCliQuestSetActive (uint32_t questId);
// Broadcasts UI_MSG_QUEST_ACTIVE_CLEARED and sends
// CHAR_MSG_QUEST_CLEAR_ACTIVE.
void CharCliQuestClearActive ();
// Requests for a quest of the table (refused, logged, otherwise).
bool CharCliQuestAbandon (uint32_t questId);
bool CharCliQuestRequestDetails (uint32_t questId);
// The last of these four requests asked for (whether or not the
// connection took it) and how many were asked for.
struct CharQuestRequest {
    uint32_t code;
    uint32_t questId;
    uint32_t noPosition;
    unsigned count;
};
void CharCliGetLastQuestRequest (CharQuestRequest * request);

// The table as the server fills it. A quest added (or replaced) broadcasts
// UI_MSG_QUEST_ADDED; details UI_MSG_QUEST_DETAILS_CHANGED; a marker sets
// flag 0x02 and broadcasts UI_MSG_QUEST_MARKER_CHANGED; the server's
// choice of the active quest broadcasts UI_MSG_QUEST_UPDATED; a removal
// UI_MSG_QUEST_REMOVED (and clears the active quest that it was).
bool CharCliQuestStore (uint32_t questId, const wchar_t groupText[], const wchar_t name[], uint32_t flags);
bool CharCliQuestStoreDetails (uint32_t questId, const wchar_t description[], const wchar_t objectives[], const wchar_t origin[], uint32_t locationMission);
bool CharCliQuestStoreMarker (uint32_t questId, float x, float y);
bool CharCliQuestMakeActive (uint32_t questId);
void CharCliQuestRemove (uint32_t questId);
// Log entries: added (UI_MSG_MISSION_LOG_ENTRY_ADDED), completed (flag
// 0x02 set, UI_MSG_MISSION_LOG_ENTRY_COMPLETED), re-texted
// (UI_MSG_MISSION_LOG_ENTRY_CHANGED); an empty text is refused, logged.
bool CharCliQuestLogAdd (uint32_t entryId, const wchar_t codedText[], uint32_t flags);
bool CharCliQuestLogComplete (uint32_t entryId);
bool CharCliQuestLogSetText (uint32_t entryId, const wchar_t codedText[]);
// Empties the table, the log and the active quest (a new character or
// mission), without broadcasts.
void CharCliQuestReset (); // Only the tests call this.
unsigned CharCliOnQuestRemoved (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnQuestMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// Completions the character client announces (each record starts with
// CharQuestComplete). A simple reward (kind CHAR_QUEST_REWARD_SIMPLE)
// stands alone; medal rewards carry a medal 1 .. CHAR_MISSION_MEDALS - 1.
constexpr uint32_t UI_MSG_QUEST_COMPLETE_QUEST = 0x10000150; // CharQuestComplete
constexpr uint32_t UI_MSG_QUEST_COMPLETE_GENERAL = 0x10000151; // CharQuestComplete
constexpr uint32_t UI_MSG_QUEST_COMPLETE_MISSION_MEDAL = 0x10000152; // CharQuestCompleteMedal
constexpr uint32_t UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL = 0x10000153; // UiMsgQuestCompleteMissionNonMedal
constexpr uint32_t UI_MSG_QUEST_COMPLETE_UNLOCK = 0x10000154; // CharQuestComplete
constexpr unsigned CHAR_MISSION_MEDALS = 4;
constexpr unsigned CHAR_MISSION_MEDAL_NONE = 0;
constexpr uint32_t CHAR_QUEST_REWARD_SIMPLE = 4;
constexpr uint32_t COMPLETION_FLAG_PRIMARY = 1;
constexpr uint32_t COMPLETION_FLAG_SECONDARY = 2;
struct CharQuestReward {
    uint32_t kind; // a medal, or CHAR_QUEST_REWARD_SIMPLE
    uint32_t amounts[3];
    uint32_t unused[4];
};
struct CharQuestComplete {
    const wchar_t * notes; // coded, or null
    uint32_t rewardCount;
    const CharQuestReward * rewards;
};
struct CharQuestCompleteMedal {
    CharQuestComplete common;
    uint32_t medal;
};
struct UiMsgQuestCompleteMissionNonMedal {
    CharQuestComplete common;
    uint32_t completionFlags; // held before
    uint32_t completionFlagsGained;
};
