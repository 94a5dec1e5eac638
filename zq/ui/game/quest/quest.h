// The quest log: the "Quest" dialog of the game view with the character's
// quests in remembered groups, the current mission's entry, the details of
// the selection with its tasks, and the abandoning of a quest in an
// outpost. The selection and the character's active quest move together.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr uint32_t QUEST_TYPE_CHALLENGE = 0; // a quest, challengeCode its id
constexpr uint32_t QUEST_TYPE_MISSION = 1; // the current mission's entry
constexpr uint32_t QUEST_TYPE_NONE = 2;

struct QuestTag {
    uint32_t questType;
    uint32_t challengeCode; // 0xFFFFFFFF but for a quest
};
constexpr QuestTag QUEST_TAG_NONE = { QUEST_TYPE_NONE, 0xFFFFFFFF };
constexpr QuestTag QUEST_TAG_MISSION = { QUEST_TYPE_MISSION, 0xFFFFFFFF };
inline bool operator== (const QuestTag & a, const QuestTag & b) {
    return a.questType == b.questType && a.challengeCode == b.challengeCode;
}

// The dialog's children.
constexpr int32_t QUEST_LOG_CHILD_ABANDON = 0;
constexpr int32_t QUEST_LOG_CHILD_CONFIRM = 1;
constexpr int32_t QUEST_LOG_CHILD_LIST = 3; // a scroll view, its page the list
constexpr int32_t QUEST_LOG_CHILD_TITLE = 4;
constexpr int32_t QUEST_LOG_CHILD_DETAILS_TITLE = 5;
constexpr int32_t QUEST_LOG_CHILD_DETAILS = 6; // a scroll view, its page the details

// Strings.
constexpr uint32_t QUEST_TEXT_TITLE = 1116;
constexpr uint32_t QUEST_TEXT_ABANDON = 1117;
constexpr uint32_t QUEST_TEXT_ABANDON_ASK = 1118;
constexpr uint32_t QUEST_TEXT_NOT_IN_OUTPOST = 1119;
constexpr uint32_t QUEST_TEXT_LIST_TITLE = 1120;
constexpr uint32_t QUEST_TEXT_MARKED_NAME = 1121;
constexpr uint32_t QUEST_TEXT_MISSION_ENTRY = 1122;
constexpr uint32_t QUEST_TEXT_GROUP_AREA = 1123;
constexpr uint32_t QUEST_TEXT_GROUP_1 = 1124;
constexpr uint32_t QUEST_TEXT_GROUP_3 = 1125;
constexpr uint32_t QUEST_TEXT_ORIGIN = 1126;
constexpr uint32_t QUEST_TEXT_ORIGIN_AT = 1127;
constexpr uint32_t QUEST_TEXT_DETAILS_TITLE = 1128;
constexpr uint32_t QUEST_TEXT_GROUP_2 = 71288;
constexpr uint32_t QUEST_TEXT_NO_ABANDON = 73947;
constexpr uint32_t QUEST_TEXT_NO_DESCRIPTION = 1;
constexpr uint32_t QUEST_TEXT_LITERAL = 8;

// The list page (child 3's page): add, the selection (out QuestTag),
// remove and select a tag. It raises 6 {param: the deselected entry's
// tag} and 7 {param: the selected entry's tag}.
constexpr uint32_t QUEST_LIST_MSG_ADD = FRAME_MSG_EX; // msg: const QuestTag *
constexpr uint32_t QUEST_LIST_MSG_GET_SELECTION = FRAME_MSG_EX + 1; // result: QuestTag
constexpr uint32_t QUEST_LIST_MSG_REMOVE = FRAME_MSG_EX + 2; // msg: const QuestTag *
constexpr uint32_t QUEST_LIST_MSG_SELECT = FRAME_MSG_EX + 3; // msg: const QuestTag *
constexpr uint32_t QUEST_LIST_NOTIFY_DESELECTED = 6;
constexpr uint32_t QUEST_LIST_NOTIFY_SELECTED = 7;
constexpr int32_t QUEST_LIST_CHILD_GROUPS = 0;

// A group: header and entry list; its item code in the group list.
constexpr int32_t QUEST_GROUP_CHILD_HEADER = 0;
constexpr int32_t QUEST_GROUP_CHILD_ENTRIES = 1;
constexpr uint32_t QUEST_GROUP_MSG_GET_TITLE = FRAME_MSG_EX + 4; // result: TArray<wchar_t>, decoded

// An entry's item code inside its group.
constexpr uint32_t QUEST_ITEM_CODE_MISSION = 0;
constexpr uint32_t QUEST_ITEM_CODE_CHALLENGE_FIRST = 0x80000000;

// Entries: their tag, whether a guide, their decoded name.
constexpr int32_t QUEST_ENTRY_CHILD_SELECTION = 0;
constexpr int32_t QUEST_ENTRY_CHILD_NAME = 1;
constexpr uint32_t QUEST_ENTRY_MSG_IS_GUIDE = FRAME_MSG_EX + 2; // result: uint32_t
constexpr uint32_t QUEST_ENTRY_MSG_GET_NAME = FRAME_MSG_EX + 3; // result: TArray<wchar_t>
constexpr uint32_t QUEST_ENTRY_MSG_GET_TAG = FRAME_MSG_EX + 4; // result: QuestTag
constexpr uint32_t QUEST_ENTRY_NAME_COLOR = 0xFFF0F0F0;
constexpr uint32_t QUEST_ENTRY_NAME_COLOR_SELECTED = 0xFFFFEAB8;

// Details pages: their tag (result: QuestTag).
constexpr uint32_t QUEST_PAGE_MSG_GET_TAG = FRAME_MSG_EX;
constexpr int32_t QUEST_PAGE_CHILD_TASKS = 0;
constexpr int32_t QUEST_PAGE_CHILD_DESCRIPTION = 1;
constexpr int32_t QUEST_PAGE_CHILD_ORIGIN = 2;
constexpr int32_t QUEST_MISSION_PAGE_CHILD_VIEW = 0;

// A task line: completed or open, its text.
constexpr int32_t QUEST_TASK_CHILD_BULLET = 0;
constexpr int32_t QUEST_TASK_CHILD_TEXT = 1;
constexpr uint32_t QUEST_TASK_STYLE_NO_BULLET = 0x1000;
constexpr uint32_t QUEST_TASK_MSG_SET_COMPLETED = FRAME_MSG_EX; // msg: bool as a word
constexpr uint32_t QUEST_TASK_MSG_SET_TEXT = FRAME_MSG_EX + 1; // msg: coded text
constexpr uint32_t QUEST_TASK_COLOR = 0xFFF0F0F0;
constexpr uint32_t QUEST_TASK_COLOR_COMPLETED = 0xFFA0A0A0;
struct QuestTaskParam {
    const wchar_t * codedText;
    uint32_t completed;
};

// The abandon confirmation's tag: out (80) and in (81).
constexpr uint32_t QUEST_CONFIRM_MSG_GET_TAG = 80; // result: QuestTag
constexpr uint32_t QUEST_CONFIRM_MSG_SET_TAG = 81; // msg: const QuestTag *

// The dialog ("Quest").
int32_t QuestLogProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestLogConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The list page and its groups.
int32_t QuestListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestEntryGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Entries (create param: const QuestTag *) over their base.
int32_t QuestEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestChallengeEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestMissionEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Details pages (create param: const QuestTag *) and task lines (create
// param: const QuestTaskParam *).
int32_t QuestChallengePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestMissionPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t QuestTaskProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The tasks of a decoded objectives text: "{s}" opens an open task, "{sc}"
// a completed one (either case); text before the first marker is an open
// task; no empty task is made.
struct QuestTaskPiece {
    unsigned first, count; // characters of the text
    bool completed;
};
unsigned QuestSplitObjectives (const wchar_t text[], QuestTaskPiece pieces[], unsigned maxPieces);
