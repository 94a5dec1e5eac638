// The character's quest table, its active quest and the current mission's
// log: filled as the server tells, read by the quest log, the maps and the
// compass, and the requests the player makes of them.
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands for "no position": a quest holds it in both coordinates until its marker arrives, and
// CharCliQuestSetActive tests for exactly this value.
constexpr float INF = std::numeric_limits<float>::infinity();
// Used for each record field that is not a text: the ids and flags, and the marker's x and y too.
constexpr uint32_t WORD = 0x404;

const uint32_t s_abandon[] = { CHAR_MSG_QUEST_ABANDON, WORD };
const uint32_t s_details[] = { CHAR_MSG_QUEST_REQUEST_DETAILS, WORD };
const uint32_t s_clear[] = { CHAR_MSG_QUEST_CLEAR_ACTIVE };
const uint32_t s_set[] = { CHAR_MSG_QUEST_SET_ACTIVE, WORD, WORD };
const MsgSendFormat s_send[] = {
    { s_abandon, (unsigned)std::size(s_abandon) },
    { s_details, (unsigned)std::size(s_details) },
    { s_clear, (unsigned)std::size(s_clear) },
    { s_set, (unsigned)std::size(s_set) },
};
const uint32_t s_removed[] = { CHAR_MSG_QUEST_REMOVED, WORD };
constexpr uint32_t NAME = MsgField(MSG_FIELD_STRING, 1, CHAR_QUEST_NAME_CHARS);
constexpr uint32_t TEXT = MsgField(MSG_FIELD_STRING, 1, CHAR_QUEST_WIRE_TEXT_CHARS);
const uint32_t s_store[] = { CHAR_MSG_QUEST_STORE, WORD, WORD, NAME, NAME };
const uint32_t s_storeDetails[] = { CHAR_MSG_QUEST_DETAILS, WORD, WORD, TEXT, TEXT, NAME };
const uint32_t s_marker[] = { CHAR_MSG_QUEST_MARKER, WORD, WORD, WORD };
const uint32_t s_activeQuest[] = { CHAR_MSG_QUEST_ACTIVE, WORD };
const uint32_t s_logAdd[] = { CHAR_MSG_QUEST_LOG_ADD, WORD, WORD, TEXT };
const uint32_t s_logComplete[] = { CHAR_MSG_QUEST_LOG_COMPLETE, WORD };
const uint32_t s_logText[] = { CHAR_MSG_QUEST_LOG_TEXT, WORD, TEXT };
// Removal has its own handler; the other rows share CharCliOnQuestMessage, which picks by the
// record's code. A new message needs a row here and a case there, since that switch drops a code
// it does not list.
const MsgRecvFormat s_recv[] = {
    { s_removed, (unsigned)std::size(s_removed), CharCliOnQuestRemoved },
    { s_store, (unsigned)std::size(s_store), CharCliOnQuestMessage },
    { s_storeDetails, (unsigned)std::size(s_storeDetails), CharCliOnQuestMessage },
    { s_marker, (unsigned)std::size(s_marker), CharCliOnQuestMessage },
    { s_activeQuest, (unsigned)std::size(s_activeQuest), CharCliOnQuestMessage },
    { s_logAdd, (unsigned)std::size(s_logAdd), CharCliOnQuestMessage },
    { s_logComplete, (unsigned)std::size(s_logComplete), CharCliOnQuestMessage },
    { s_logText, (unsigned)std::size(s_logText), CharCliOnQuestMessage },
};

// Each text ended inside its slot.
template <size_t N>
const wchar_t * Ended (wchar_t (&text)[N]) {
    // Overwrites the last slot, so a text that fills the array loses its final character. It
    // writes into the array it is given, which is why the handlers pass their own copy of the
    // record.
    text[N - 1] = 0;
    return text;
}

struct Registration {
    // Runs during static initialisation, so the format tables it hands over have to be defined
    // above it in this file.
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// One row of the table. The getters hand out pointers into these strings, so such a pointer holds
// only until the quest is stored again or the table gains or loses a row.
struct Quest {
    uint32_t id;
    std::wstring group;
    std::wstring name;
    uint32_t flags;
    float pos[2];
    std::wstring description;
    std::wstring objectives;
    std::wstring origin;
    uint32_t location;
};

struct LogEntry {
    uint32_t id;
    std::wstring text;
    uint32_t flags;
};

// Both tables stay sorted by ascending id without duplicates. Find and FindLog search them by
// halves, so an entry must be inserted at its lower bound and never appended.
std::vector<Quest> s_quests; // by id
std::vector<LogEntry> s_log; // by id
// The id and position below count only while this is true; clearing the active quest leaves their
// old values behind.
bool s_active;
uint32_t s_activeId;
float s_activePos[2] = { INF, INF };
// The last request passed to Send, with a count that rises by one each time. CharCliQuestReset
// leaves it alone.
CharQuestRequest s_lastRequest;

template <unsigned N>
bool Send (const uint32_t (&record)[N]) {
    // The remainder keeps the index inside the array when the record is short: with N = 1,
    // record[1 % 1] is record[0], which compiles, and the condition still yields 0. The request is
    // noted before it is sent, so one that fails to go out is counted too.
    s_lastRequest = { record[0], N > 1 ? record[1 % N] : 0, N > 2 ? record[2 % N] : 0, s_lastRequest.count + 1 };
    return CharSendRecord(record);
}

// A text of the table: one character or none reads as empty.
std::wstring Kept (const wchar_t text[], unsigned limit) {
    // The order matters: text[1] is read only once text[0] is known not to be the end.
    if (!text || !text[0] || !text[1])
        return {};
    // The limit counts the terminator: with a limit of 4, "abcdef" is kept as "abc".
    std::wstring s(text, std::min<size_t>(std::wcslen(text), limit - 1));
    return s;
}

// Null when the id is missing: among 3, 7 and 9, a search for 5 lands on 7 and the comparison
// rejects it. The pointer goes bad once a quest is inserted or erased.
Quest * Find (uint32_t id) {
    auto it = std::lower_bound(s_quests.begin(), s_quests.end(), id, [] (const Quest & q, uint32_t v) { return q.id < v; });
    return it != s_quests.end() && it->id == id ? &*it : nullptr;
}

LogEntry * FindLog (uint32_t id) {
    auto it = std::lower_bound(s_log.begin(), s_log.end(), id, [] (const LogEntry & e, uint32_t v) { return e.id < v; });
    return it != s_log.end() && it->id == id ? &*it : nullptr;
}

// Find for callers that need the quest to exist: a miss is logged with the name of the refused
// action.
Quest * Known (uint32_t id, const char what[]) {
    Quest * q = Find(id);
    if (!q)
        LogMsg(1, "Char: %s for quest %u, which the table lacks, refused", what, id);
    return q;
}

UiMsgQuest Record (const Quest & q) {
    return { q.id, q.pos[0], q.pos[1], 0, 0, q.location, q.flags };
}

void Post (uint32_t msgId, const Quest & q) {
    UiMsgQuest msg = Record(q);
    FrameBroadcast(msgId, &msg, nullptr);
}

} // namespace

// The cursor is an index that the caller starts at 0, and ids come in ascending order. Removing a
// quest already passed makes the walk skip one: with 3, 7 and 9, removing 3 after it was returned
// makes the next call give 9.
uint32_t CharCliQuestEnum (unsigned * cursor) {
    return *cursor < s_quests.size() ? s_quests[(*cursor)++].id : CHAR_QUEST_NONE;
}

uint32_t CharCliQuestEnumLog (unsigned * cursor) {
    return *cursor < s_log.size() ? s_log[(*cursor)++].id : CHAR_QUEST_NONE;
}

// An unknown quest still fills the result, with empty texts rather than null ones.
bool CharCliQuestGet (uint32_t questId, CharQuest * quest) {
    const Quest * q = Find(questId);
    *quest = q ? CharQuest{ q->group.c_str(), q->name.c_str(), q->flags } : CharQuest{ L"", L"", 0 };
    return q != nullptr;
}

bool CharCliQuestGetLog (uint32_t entryId, CharQuestLog * entry) {
    const LogEntry * e = FindLog(entryId);
    *entry = e ? CharQuestLog{ e->text.c_str(), e->flags } : CharQuestLog{ L"", 0 };
    return e != nullptr;
}

bool CharCliQuestGetDetails (uint32_t questId, CharQuestDetails * details) {
    const Quest * q = Find(questId);
    // A known quest whose details have not been stored yet also answers false.
    if (!q || !(q->flags & CHAR_QUEST_FLAG_DETAILS)) {
        *details = { L"", L"", L"", CHAR_QUEST_MISSION_NONE };
        return false;
    }
    *details = { q->description.c_str(), q->objectives.c_str(), q->origin.c_str(), q->location };
    return true;
}

// The mission is optional and looked up in the table at each call, so an active quest the table
// lacks gives a position but no mission.
bool CharCliQuestGetActive (uint32_t * questId, float pos[2], uint32_t * missionId) {
    *questId = s_active ? s_activeId : 0;
    pos[0] = s_active ? s_activePos[0] : INF;
    pos[1] = s_active ? s_activePos[1] : INF;
    if (missionId) {
        const Quest * q = s_active ? Find(s_activeId) : nullptr;
        *missionId = q ? q->location : CHAR_QUEST_MISSION_NONE;
    }
    return s_active;
}

// Takes the position from the caller and accepts a quest the table lacks, so the message is built
// by hand instead of through Post. Nothing is sent to the server, unlike the overload below.
void CharCliQuestSetActive (uint32_t questId, float x, float y) {
    s_active = true;
    s_activeId = questId;
    s_activePos[0] = x;
    s_activePos[1] = y;
    const Quest * q = Find(questId);
    UiMsgQuest msg = { questId, x, y, 0, 0, q ? q->location : CHAR_QUEST_MISSION_NONE, q ? q->flags : 0 };
    FrameBroadcast(UI_MSG_QUEST_ACTIVE_SET, &msg, nullptr);
}

// The player's own choice: the quest must be in the table, and the server is told. The result is
// that of the send; the local change stays even if the send fails.
bool CharCliQuestSetActive (uint32_t questId) {
    const Quest * q = Known(questId, "the active quest");
    if (!q)
        return false;
    s_active = true;
    s_activeId = questId;
    s_activePos[0] = q->pos[0];
    s_activePos[1] = q->pos[1];
    // One coordinate other than INF is enough to count as placed. With both at INF no broadcast
    // goes out and the request's last word is 1; a marker that comes later fills the active
    // position through CharCliQuestStoreMarker.
    const bool placed = q->pos[0] != INF || q->pos[1] != INF;
    if (placed)
        Post(UI_MSG_QUEST_ACTIVE_SET, *q);
    const uint32_t m[] = { CHAR_MSG_QUEST_SET_ACTIVE, questId, placed ? 0u : 1u };
    return Send(m);
}

// Broadcasts and sends even when no quest was active.
void CharCliQuestClearActive () {
    s_active = false;
    FrameBroadcast(UI_MSG_QUEST_ACTIVE_CLEARED, nullptr, nullptr);
    const uint32_t m[] = { CHAR_MSG_QUEST_CLEAR_ACTIVE };
    Send(m);
}

// Only asks: the quest stays in the table until the server's removal record arrives.
bool CharCliQuestAbandon (uint32_t questId) {
    if (!Known(questId, "an abandon"))
        return false;
    const uint32_t m[] = { CHAR_MSG_QUEST_ABANDON, questId };
    return Send(m);
}

// The answer comes back as a details record and is kept by CharCliQuestStoreDetails.
bool CharCliQuestRequestDetails (uint32_t questId) {
    if (!Known(questId, "a details request"))
        return false;
    const uint32_t m[] = { CHAR_MSG_QUEST_REQUEST_DETAILS, questId };
    return Send(m);
}

// Adds a quest or renews a known one. A renewed quest keeps its position, description, objectives,
// origin and location, and is accepted even when the table is full.
bool CharCliQuestStore (uint32_t questId, const wchar_t groupText[], const wchar_t name[], uint32_t flags) {
    if (questId >= CHAR_QUEST_ID_LIMIT) {
        LogMsg(1, "Char: quest id %u refused", questId);
        return false;
    }
    Quest * q = Find(questId);
    if (!q) {
        if (s_quests.size() >= CHAR_QUESTS_MAX) {
            LogMsg(1, "Char: quest %u past the table's %u refused", questId, CHAR_QUESTS_MAX);
            return false;
        }
        auto it = std::lower_bound(s_quests.begin(), s_quests.end(), questId, [] (const Quest & e, uint32_t v) { return e.id < v; });
        // The insertion may move every row, so q is taken from the iterator it returns.
        q = &*s_quests.insert(it, Quest{ questId, {}, {}, 0, { INF, INF }, {}, {}, {}, CHAR_QUEST_MISSION_NONE });
    }
    q->group = Kept(groupText, CHAR_QUEST_NAME_CHARS);
    q->name = Kept(name, CHAR_QUEST_NAME_CHARS);
    // Details and the marker are the table's own to tell.
    q->flags = (flags & ~(CHAR_QUEST_FLAG_DETAILS | CHAR_QUEST_FLAG_MARKER)) | (q->flags & (CHAR_QUEST_FLAG_DETAILS | CHAR_QUEST_FLAG_MARKER));
    // Sent for a renewed quest as well as for a new one.
    Post(UI_MSG_QUEST_ADDED, *q);
    return true;
}

bool CharCliQuestStoreDetails (uint32_t questId, const wchar_t description[], const wchar_t objectives[], const wchar_t origin[], uint32_t locationMission) {
    Quest * q = Known(questId, "details");
    if (!q)
        return false;
    q->description = Kept(description, CHAR_QUEST_TEXT_CHARS);
    q->objectives = Kept(objectives, CHAR_QUEST_TEXT_CHARS);
    q->origin = Kept(origin, CHAR_QUEST_NAME_CHARS);
    // Values above CHAR_QUEST_MISSION_NONE are folded into it, so readers need to test for one
    // value only.
    q->location = locationMission < CHAR_QUEST_MISSION_NONE ? locationMission : CHAR_QUEST_MISSION_NONE;
    q->flags |= CHAR_QUEST_FLAG_DETAILS;
    Post(UI_MSG_QUEST_DETAILS_CHANGED, *q);
    return true;
}

bool CharCliQuestStoreMarker (uint32_t questId, float x, float y) {
    Quest * q = Known(questId, "a marker");
    if (!q)
        return false;
    q->pos[0] = x;
    q->pos[1] = y;
    q->flags |= CHAR_QUEST_FLAG_MARKER;
    // The active position is a copy, not a view of the row, so it has to follow the marker here.
    // This comes before the broadcast so that a listener asking for the active quest gets the new
    // point.
    if (s_active && s_activeId == questId) {
        s_activePos[0] = x;
        s_activePos[1] = y;
    }
    Post(UI_MSG_QUEST_MARKER_CHANGED, *q);
    return true;
}

// The server's choice, so no request goes back. The broadcast goes out whether or not the quest
// has a position.
bool CharCliQuestMakeActive (uint32_t questId) {
    const Quest * q = Known(questId, "the server's active quest");
    if (!q)
        return false;
    s_active = true;
    s_activeId = questId;
    s_activePos[0] = q->pos[0];
    s_activePos[1] = q->pos[1];
    Post(UI_MSG_QUEST_UPDATED, *q);
    return true;
}

void CharCliQuestRemove (uint32_t questId) {
    Quest * q = Find(questId);
    if (!q)
        return;
    // From here on q no longer points at the removed quest, so the rest works from questId.
    s_quests.erase(s_quests.begin() + (q - s_quests.data()));
    const bool wasActive = s_active && s_activeId == questId;
    // Cleared before either broadcast, so a listener to the first already finds no active quest.
    // The server is sent no clear request.
    if (wasActive)
        s_active = false;
    uint32_t id = questId;
    FrameBroadcast(UI_MSG_QUEST_REMOVED, &id, nullptr);
    if (wasActive)
        FrameBroadcast(UI_MSG_QUEST_ACTIVE_CLEARED, nullptr, nullptr);
}

bool CharCliQuestLogAdd (uint32_t entryId, const wchar_t codedText[], uint32_t flags) {
    std::wstring text = Kept(codedText, CHAR_QUEST_TEXT_CHARS);
    // An entry that exists is not overwritten; its text changes only through
    // CharCliQuestLogSetText. A text of one character counts as empty and is refused too.
    if (text.empty() || FindLog(entryId) || s_log.size() >= CHAR_QUEST_LOG_MAX) {
        LogMsg(1, "Char: mission log entry %u refused", entryId);
        return false;
    }
    auto it = std::lower_bound(s_log.begin(), s_log.end(), entryId, [] (const LogEntry & e, uint32_t v) { return e.id < v; });
    it = s_log.insert(it, LogEntry{ entryId, std::move(text), flags & (CHAR_QUEST_LOG_FLAG_BULLET | CHAR_QUEST_LOG_FLAG_COMPLETED) });
    // The text was moved into the log, so the message has to read it from there.
    UiMsgQuestLogEntry msg = { entryId, it->text.c_str(), it->flags };
    FrameBroadcast(UI_MSG_MISSION_LOG_ENTRY_ADDED, &msg, nullptr);
    return true;
}

bool CharCliQuestLogComplete (uint32_t entryId) {
    LogEntry * e = FindLog(entryId);
    if (!e) {
        LogMsg(1, "Char: completion of mission log entry %u, which the log lacks, refused", entryId);
        return false;
    }
    // Completing an entry twice changes nothing further but broadcasts again.
    e->flags |= CHAR_QUEST_LOG_FLAG_COMPLETED;
    uint32_t id = entryId;
    FrameBroadcast(UI_MSG_MISSION_LOG_ENTRY_COMPLETED, &id, nullptr);
    return true;
}

bool CharCliQuestLogSetText (uint32_t entryId, const wchar_t codedText[]) {
    LogEntry * e = FindLog(entryId);
    std::wstring text = Kept(codedText, CHAR_QUEST_TEXT_CHARS);
    if (!e || text.empty()) {
        LogMsg(1, "Char: text of mission log entry %u refused", entryId);
        return false;
    }
    // The entry's flags stay, so a completed entry remains completed under its new text.
    e->text = std::move(text);
    uint32_t id = entryId;
    FrameBroadcast(UI_MSG_MISSION_LOG_ENTRY_CHANGED, &id, nullptr);
    return true;
}

void CharCliGetLastQuestRequest (CharQuestRequest * request) {
    *request = s_lastRequest;
}

// Broadcasts nothing, so windows do not learn of the emptied tables from here.
void CharCliQuestReset () {
    s_quests.clear();
    s_log.clear();
    s_active = false;
}

unsigned CharCliOnQuestMessage (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t code = 0;
    if (!record || bytes < sizeof(code))
        return 1;
    // The code is copied out first, since it decides which record type the bytes are read as.
    std::memcpy(&code, record, sizeof(code));
    // The table refuses what it cannot keep (logged); the connection goes on.
    switch (code) {
        case CHAR_MSG_QUEST_STORE: {
            auto m = MsgRecordCopy<CharMsgQuestStore>(record, bytes);
            (void)CharCliQuestStore(m.id, Ended(m.group), Ended(m.name), m.flags);
            break;
        }
        case CHAR_MSG_QUEST_DETAILS: {
            auto m = std::make_unique<CharMsgQuestDetails>(MsgRecordCopy<CharMsgQuestDetails>(record, bytes));
            (void)CharCliQuestStoreDetails(m->id, Ended(m->description), Ended(m->objectives), Ended(m->origin), m->location);
            break;
        }
        case CHAR_MSG_QUEST_MARKER: {
            const auto m = MsgRecordCopy<CharMsgQuestMarker>(record, bytes);
            // Keeps INF reserved for quests without a marker: an infinite point from the server
            // would otherwise set the marker flag yet read as unplaced.
            if (!std::isfinite(m.x) || !std::isfinite(m.y)) {
                LogMsg(1, "Char: quest %u marker at no point refused", m.id);
                break;
            }
            (void)CharCliQuestStoreMarker(m.id, m.x, m.y);
            break;
        }
        case CHAR_MSG_QUEST_ACTIVE:
            (void)CharCliQuestMakeActive(MsgRecordCopy<CharMsgQuestId>(record, bytes).id);
            break;
        case CHAR_MSG_QUEST_LOG_ADD: {
            auto m = std::make_unique<CharMsgQuestLogAdd>(MsgRecordCopy<CharMsgQuestLogAdd>(record, bytes));
            (void)CharCliQuestLogAdd(m->id, Ended(m->text), m->flags);
            break;
        }
        case CHAR_MSG_QUEST_LOG_COMPLETE:
            (void)CharCliQuestLogComplete(MsgRecordCopy<CharMsgQuestId>(record, bytes).id);
            break;
        case CHAR_MSG_QUEST_LOG_TEXT: {
            auto m = std::make_unique<CharMsgQuestLogText>(MsgRecordCopy<CharMsgQuestLogText>(record, bytes));
            (void)CharCliQuestLogSetText(m->id, Ended(m->text));
            break;
        }
        default:
            break;
    }
    return 1;
}

// A quest the table lacks is passed over without a log line or a broadcast.
unsigned CharCliOnQuestRemoved (void *, MsgConn *, const void * record, unsigned bytes) {
    CharCliQuestRemove(MsgRecordCopy<CharMsgQuestId>(record, bytes).id);
    return 1;
}
