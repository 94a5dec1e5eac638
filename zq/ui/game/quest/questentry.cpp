// The quest log's entries (a quest, the mission), the two details pages
// and the task line of every objective and mission log entry.
#include "zq/ui/game/quest/quest.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// The quest table's texts are the server's: one that is no coded text is
// not shown (the text engine takes only coded text), logged.
bool Showable (const wchar_t coded[], const char what[]) {
    // A missing text is a normal state and is not logged; only a text that is there but not coded
    // leaves a line in the log.
    if (!coded || !coded[0])
        return false;
    if (TextValidateCoded(coded))
        return true;
    LogMsg(2, "Quest log: a %s that is not coded text is not shown", what);
    return false;
}

// An entry's inner messages, sent to its own frame. QuestEntryProc asks for the coded name and the
// guide flag, which the derived procs answer; a derived proc sends the refresh, which
// QuestEntryProc carries out.
constexpr uint32_t ENTRY_MSG_REFRESH = FRAME_MSG_EX + 5;
constexpr uint32_t ENTRY_MSG_GET_CODED_NAME = FRAME_MSG_EX + 6; // result: const wchar_t *
constexpr uint32_t ENTRY_MSG_GUIDE = FRAME_MSG_EX + 7; // result: uint32_t
// These two go up to the entry's parent, which gets them as bare numbers, so a new value has to
// match what the parent compares with.
constexpr uint32_t ENTRY_NOTIFY_SELECT = 7;
constexpr uint32_t ENTRY_NOTIFY_NAME_DECODED = 8;
constexpr uint32_t TEXT_STYLE_ENTRY = 64;
constexpr uint32_t TEXT_STYLE_COMPLETED = 128;
// Sizes an array on the stack in BuildTasks. Tasks past it are left out and logged.
constexpr unsigned TASKS_MAX = 128;

// Carries a small number in a message's pointer. Zero becomes a null pointer, so the receiver may
// simply test the pointer, and must not read through it.
void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// At creation the message points to the creation parameter, which is itself a pointer, hence the
// two steps. A missing message and a missing parameter both give null.
const QuestTag * CreateTag (void * msg) {
    return msg ? static_cast<const QuestTag *>(*static_cast<void **>(msg)) : nullptr;
}

// A frame's record hangs in the slot behind hdr.param. The result is null before creation has
// filled the slot and after Free has emptied it.
template <class T>
T * Rec (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}

// The records are built with placement new in memory from ALLOC, so the destructor runs by hand
// before the memory goes back. Emptying the slot afterwards lets later messages see that the
// record is gone.
template <class T>
void Free (const FrameMsgHdr & hdr) {
    if (T * r = Rec<T>(hdr)) {
        r->~T();
        FREE(r);
        *hdr.param = nullptr;
    }
}

// The colour goes by the address of the parameter, which is valid for the length of this call
// only.
void SetTextColor (FrameId text, uint32_t color) {
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
}

// The name of a mission, coded; null for none.
const wchar_t * MissionName (uint32_t mission) {
    // The id indexes the mission table, so it is checked first; any id from MISSIONS upward counts
    // as no mission.
    if (mission >= MISSIONS)
        return nullptr;
    return TextEncode(ConstMissionGetClientData(mission).nameTextId);
}

// The record keeps the coded name because ENTRY_MSG_GET_CODED_NAME hands out a pointer into it.
// That pointer holds until the name is asked for again or the entry is destroyed.
struct ChallengeEntry {
    uint32_t questId;
    std::wstring name;
};

// Only the id is kept. The details are read from the quest table each time, so the page holds no
// copy that could grow old.
struct ChallengePage {
    uint32_t questId;
};

} // namespace

// Writes ranges into the caller's text and copies nothing, so the text must outlive the pieces.
// "{s}Find the key.{sc}Open the gate." gives { 3, 13, open } and { 20, 14, completed }. A text
// that starts without a marker starts with an open task.
unsigned QuestSplitObjectives (const wchar_t text[], QuestTaskPiece pieces[], unsigned maxPieces) {
    const unsigned end = StrLen(text);
    unsigned pos = 0, count = 0;
    while (pos < end) {
        bool completed = false;
        // The marker sets the state of the one task that follows it, and the state starts as open
        // in each round. The comparison ignores case, so {SC} counts too.
        if (StrCmpI(text + pos, L"{sc}", 4) == 0) {
            completed = true;
            pos += 4;
        } else if (StrCmpI(text + pos, L"{s}", 3) == 0) {
            pos += 3;
        }
        // A marker with nothing after it makes no task: for "{sc}" the position is 4, the end of
        // the text, and the count stays 0.
        if (pos >= end)
            break;
        // The search starts one past the position, so a brace that is no marker becomes part of
        // the task, and each round moves on by at least one character. Starting at the brace
        // itself would find it again and never end.
        unsigned next = pos + 1;
        while (next < end && text[next] != L'{')
            ++next;
        // Checked before writing, and reached only when there is a further task, so a text that
        // fills the array exactly is not logged.
        if (count == maxPieces) {
            LogMsg(2, "Quest log: objectives past %u tasks left out", maxPieces);
            break;
        }
        pieces[count++] = { pos, next - pos, completed };
        pos = next;
    }
    return count;
}

// The shared half of both kinds of entry: the look, the mouse, the selection and the layout.
// QuestChallengeEntryProc and QuestMissionEntryProc name it as their base and add what differs,
// the tag, the coded name and the guide flag.
int32_t QuestEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId selection = FrameCreate(frame, 0, QUEST_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
            if (FrameIsValid(selection))
                FrameSetLayer(selection, -1);
            const FrameId name = FrameCreate(frame, CTL_TEXTML_STYLE_SINGLE_LINE, QUEST_ENTRY_CHILD_NAME, CtlTextMlProc, nullptr, L"TxtName");
            if (FrameIsValid(name)) {
                FrameSendMessage(name, CTL_TEXTML_MSG_SET_STYLE_FLAGS, AsMsg(TEXT_STYLE_ENTRY), nullptr);
                FrameSetMouseFlags(name, 0, 0xffffffff);
                SetTextColor(name, QUEST_ENTRY_NAME_COLOR);
            }
            FrameSubscribe(frame, FRAME_MSG_LANGUAGE);
            break;
        }
        // The name is fetched once the frame is created, when a derived proc has its record and
        // can answer. A refresh takes the same steps but ends here, while the creation message
        // goes on to the default handling.
        case FRAME_MSG_CREATED:
        case ENTRY_MSG_REFRESH: {
            const wchar_t * coded = nullptr;
            FrameSendMessage(frame, ENTRY_MSG_GET_CODED_NAME, nullptr, &coded);
            const FrameId name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME);
            // A name that cannot be shown leaves the text as it was, so on a refresh the old name
            // stays.
            if (name && Showable(coded, "quest name")) {
                CtlTextMlSetCodedText(name, coded);
                FrameSendMessage(name, CTL_TEXTML_MSG_SET_STYLE_FLAGS, AsMsg(0), nullptr);
            }
            if (hdr.msgId == ENTRY_MSG_REFRESH)
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            // The entry only reports the press. It changes its look when the list answers with the
            // selected message, so the list alone decides what is selected.
            if (m->button == 0 && m->buttonState != 0)
                FrameNotifyParent(frame, ENTRY_NOTIFY_SELECT, 0, nullptr);
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            // A message pointer that is not null means that the mouse is over the entry, and null
            // that it has left.
            if (const FrameId selection = FrameGetChild(frame, QUEST_ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, AsMsg(msg ? 1 : 0), nullptr);
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Passes the news up because an entry's place depends on its decoded name, which is
            // not known until now. Other notifications of the name take the default path.
            if (n->childId == QUEST_ENTRY_CHILD_NAME && n->notifyId == CTL_TEXTML_NOTIFY_DECODED && n->value == 0) {
                FrameNotifyParent(frame, ENTRY_NOTIFY_NAME_DECODED, 0, nullptr);
                return 0;
            }
            break;
        }
        case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
        // Both messages share the code, so the frame and the name's colour are set and taken back
        // together.
        case CTL_FRAMELIST_ITEM_MSG_SELECTED: {
            const bool on = hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED;
            if (const FrameId selection = FrameGetChild(frame, QUEST_ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_SELECTED, AsMsg(on), nullptr);
            if (const FrameId name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME))
                SetTextColor(name, on ? QUEST_ENTRY_NAME_COLOR_SELECTED : QUEST_ENTRY_NAME_COLOR);
            return 0;
        }
        case QUEST_ENTRY_MSG_IS_GUIDE:
            *static_cast<uint32_t *>(result) = 0;
            // The answer is already set to 0, so a derived proc that leaves it alone counts as no
            // guide.
            FrameSendMessage(frame, ENTRY_MSG_GUIDE, nullptr, result);
            return 0;
        case QUEST_ENTRY_MSG_GET_NAME: {
            auto * out = static_cast<TArray<wchar_t> *>(result);
            // Emptied first, so an entry without a name child returns an empty name and not what
            // the caller had in the array.
            out->ArraySetCount(0);
            if (const FrameId name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME))
                CtlTextMlGetDecodedText(name, out);
            return 0;
        }
        case QUEST_ENTRY_MSG_GET_TAG:
        case ENTRY_MSG_GET_CODED_NAME:
        case ENTRY_MSG_GUIDE:
            // A derived proc has to answer these three before they get here. A new kind of entry
            // that forgets one stops at this line when it is asked.
            FATAL("Must be handled by a subclass.");
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            if (const FrameId selection = FrameGetChild(frame, QUEST_ENTRY_CHILD_SELECTION)) {
                // The selection is placed on a copy, so the name below still starts from the
                // entry's whole rectangle.
                MathRect all = m;
                FrameMarginsPlace(selection, 0x60, &all, nullptr);
            }
            FrameMarginsConsume(4, FRAME_MARGINS_LEFT, &m);
            if (const FrameId name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME))
                FrameMarginsPlace(name, 0x60, &m, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            MathVec2 size = {};
            if (const FrameId name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME))
                FrameMeasure(&size, name, { m->width > 4 ? m->width - 4 : 0, m->height });
            *m->size = { m->width, size.y + 2 };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Works in two steps: the first switch makes or frees the record, the second answers from it. What
// neither handles goes on, and so reaches QuestEntryProc.
int32_t QuestChallengeEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = QuestEntryProc;
            break;
        case FRAME_MSG_CREATE: {
            const QuestTag * tag = CreateTag(msg);
            if (!tag)
                FATAL("msg.createParam");
            // The tag's code is about to be kept as a quest id, which is right for this type
            // alone.
            if (tag->questType != QUEST_TYPE_CHALLENGE)
                FATAL("QUEST_TYPE_CHALLENGE == questTag.questType");
            *hdr.param = new (ALLOC(sizeof(ChallengeEntry))) ChallengeEntry{ tag->challengeCode, {} };
            FrameSubscribe(hdr.frameId, UI_MSG_QUEST_MARKER_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            Free<ChallengeEntry>(hdr);
            break;
        default:
            break;
    }
    ChallengeEntry * e = Rec<ChallengeEntry>(hdr);
    // The record is missing before creation and once the destroy case above has freed it. Such
    // messages need the default handling and must not reach the second switch.
    if (!e)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case QUEST_ENTRY_MSG_GET_TAG:
            *static_cast<QuestTag *>(result) = { QUEST_TYPE_CHALLENGE, e->questId };
            return 0;
        case ENTRY_MSG_GET_CODED_NAME: {
            CharQuest quest;
            CharCliQuestGet(e->questId, &quest);
            // Built again on each request, so a marker that came or went changes the name: "Zeal"
            // becomes "* Zeal" if the format adds a star.
            e->name = (quest.flags & CHAR_QUEST_FLAG_MARKER) ? TextEncodeFormat(QUEST_TEXT_MARKED_NAME, 10, quest.name, 0) : quest.name;
            *static_cast<const wchar_t **>(result) = e->name.c_str();
            return 0;
        }
        case ENTRY_MSG_GUIDE: {
            CharQuest quest;
            CharCliQuestGet(e->questId, &quest);
            *static_cast<uint32_t *>(result) = (quest.flags & CHAR_QUEST_FLAG_GUIDE) ? 1 : 0;
            return 0;
        }
        case UI_MSG_QUEST_MARKER_CHANGED:
            // The message reaches the entries of all quests, so each compares the id. The refresh
            // sets the name again, and its decoding then tells the parent, which can move the
            // entry.
            if (msg && static_cast<const UiMsgQuest *>(msg)->questId == e->questId)
                FrameSendMessage(hdr.frameId, ENTRY_MSG_REFRESH, nullptr, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// There is one mission entry with a fixed tag and name, so it needs no record and answers straight
// from constants.
int32_t QuestMissionEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = QuestEntryProc;
            break;
        case FRAME_MSG_CREATE: {
            const QuestTag * tag = CreateTag(msg);
            if (!tag || tag->questType != QUEST_TYPE_MISSION)
                FATAL("QUEST_TYPE_MISSION == questTag.questType");
            break;
        }
        case QUEST_ENTRY_MSG_GET_TAG:
            *static_cast<QuestTag *>(result) = QUEST_TAG_MISSION;
            return 0;
        case ENTRY_MSG_GET_CODED_NAME:
            *static_cast<const wchar_t **>(result) = TextEncode(QUEST_TEXT_MISSION_ENTRY);
            return 0;
        // The mission is no guide, so it gets no precedence over the quests that are.
        case ENTRY_MSG_GUIDE:
            *static_cast<uint32_t *>(result) = 0;
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// Sets colour, text style and bullet for either state, so it serves both a new task and a later
// change. A task made without a bullet simply skips that part.
void TaskSetCompleted (FrameId task, bool completed) {
    if (const FrameId text = FrameGetChild(task, QUEST_TASK_CHILD_TEXT)) {
        SetTextColor(text, completed ? QUEST_TASK_COLOR_COMPLETED : QUEST_TASK_COLOR);
        FrameSendMessage(text, CTL_TEXTML_MSG_SET_STYLE_FLAGS, AsMsg(completed ? TEXT_STYLE_COMPLETED : 0), nullptr);
    }
    if (const FrameId bullet = FrameGetChild(task, QUEST_TASK_CHILD_BULLET))
        FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, AsMsg(completed), nullptr);
}

// An empty text would make an empty line: it is left as it was, logged.
void TaskSetText (FrameId task, const wchar_t coded[]) {
    if (!coded || !coded[0]) {
        LogMsg(2, "Quest log: a task without text left as it was");
        return;
    }
    // Only the text changes here; the colour and the bullet keep the state that TaskSetCompleted
    // gave them.
    if (const FrameId text = FrameGetChild(task, QUEST_TASK_CHILD_TEXT))
        CtlTextMlSetCodedText(text, coded);
}

// Measures when given a place for the result and otherwise places the children, so both follow one
// rule. With a width of 200 and a bullet 12 wide the text is measured at 188, and the height is
// that of the taller child.
void TaskLayout (FrameId task, float w, float h, MathVec2 * measured) {
    const FrameId bullet = FrameGetChild(task, QUEST_TASK_CHILD_BULLET);
    const FrameId text = FrameGetChild(task, QUEST_TASK_CHILD_TEXT);
    if (measured) {
        MathVec2 b = {}, t = {};
        if (bullet)
            FrameMeasure(&b, bullet, { w, h });
        if (text)
            FrameMeasure(&t, text, { w > b.x ? w - b.x : 0, h });
        *measured = { std::max(w, b.x + t.x), std::max(b.y, t.y) };
        return;
    }
    MathRect m = { 0, 0, w, h };
    // The bullet goes first. Both calls share the same rectangle, and the text gets what the
    // bullet leaves of it.
    if (bullet)
        FrameMarginsPlace(bullet, 0x94, &m, nullptr);
    if (text)
        FrameMarginsPlace(text, 0x60, &m, nullptr);
}

void AddTask (FrameId list, uint32_t style, int32_t code, const wchar_t coded[], bool completed) {
    if (!coded || !coded[0]) {
        LogMsg(2, "Quest log: a task without text left out");
        return;
    }
    // The parameter lives on the stack. QuestTaskProc reads it while the item is created, and it
    // must not be kept after that.
    QuestTaskParam param = { coded, completed ? 1u : 0u };
    CtlFrameListAddItem(list, style, code, QuestTaskProc, &param);
}

void AddLogTask (FrameId list, uint32_t entryId, const wchar_t coded[], uint32_t flags) {
    // The entry's id serves as the item's code, by which later messages find the task. An id that
    // is already listed is skipped, so an entry announced twice makes one line.
    if (list && !CtlFrameListGetItemFrameId(list, (int32_t)entryId))
        AddTask(list, (flags & CHAR_QUEST_LOG_FLAG_BULLET) ? 0 : QUEST_TASK_STYLE_NO_BULLET, (int32_t)entryId, coded, (flags & CHAR_QUEST_LOG_FLAG_COMPLETED) != 0);
}

FrameId MissionTasks (FrameId page) {
    return CtlViewGetPage(FrameGetChild(page, QUEST_MISSION_PAGE_CHILD_VIEW));
}

// The details of a quest page's quest; false without them.
bool UpdateDetails (FrameId page, uint32_t questId) {
    // Nothing on the page is touched before the details are known to be there, so a false result
    // leaves it unchanged.
    CharQuestDetails d;
    if (!CharCliQuestGetDetails(questId, &d))
        return false;
    // The name is copied into a string of its own, because further texts are encoded below before
    // it is used. No mission, or one out of range, leaves it empty.
    std::wstring location;
    if (const wchar_t * name = d.locationMission != CHAR_QUEST_MISSION_NONE ? MissionName(d.locationMission) : nullptr)
        location = name;
    std::wstring origin;
    // With the origin "Elder" and the location "Harbour" both go into one line. With just one of
    // them, that one fills the single place of the shorter text; with neither, the string stays
    // empty and the line is hidden.
    if (!location.empty() && d.origin[0])
        origin = TextEncodeFormat(QUEST_TEXT_ORIGIN_AT, 10, d.origin, 11, location.c_str(), 0);
    else if (!location.empty())
        origin = TextEncodeFormat(QUEST_TEXT_ORIGIN, 10, location.c_str(), 0);
    else if (d.origin[0])
        origin = TextEncodeFormat(QUEST_TEXT_ORIGIN, 10, d.origin, 0);
    if (const FrameId line = FrameGetChild(page, QUEST_PAGE_CHILD_ORIGIN)) {
        FrameShow(line, !origin.empty());
        if (!origin.empty())
            CtlTextSetCodedText(line, origin.c_str());
    }
    // Decoding answers later with FRAME_MSG_DECODED_TEXT, where BuildTasks replaces the list.
    // Without objectives no such answer comes, so old tasks have to be cleared right here.
    if (Showable(d.objectives, "quest's objectives"))
        FrameDecodeText(page, d.objectives, 0);
    else if (const FrameId tasks = FrameGetChild(page, QUEST_PAGE_CHILD_TASKS))
        FrameSendMessage(tasks, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    if (const FrameId description = FrameGetChild(page, QUEST_PAGE_CHILD_DESCRIPTION)) {
        // A missing description gets a standard text instead, so that a description from earlier
        // details does not stay on the page.
        if (Showable(d.description, "quest description")) {
            CtlTextMlSetCodedText(description, d.description);
        } else {
            CtlTextMlSetCodedText(description, TextEncode(QUEST_TEXT_NO_DESCRIPTION));
            LogMsg(2, "No description text found for challenge %u", questId);
        }
    }
    // The origin line may have come or gone and the description may have a new height, so the
    // places below the tasks no longer hold.
    FrameInvalidateLayout(page);
    return true;
}

void BuildTasks (FrameId page, const wchar_t text[]) {
    const FrameId tasks = FrameGetChild(page, QUEST_PAGE_CHILD_TASKS);
    if (!tasks)
        return;
    // Cleared first because the same page is filled again when its details or the language change;
    // otherwise the tasks would add up.
    FrameSendMessage(tasks, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    QuestTaskPiece pieces[TASKS_MAX];
    // A null text is split as an empty one and gives no pieces, so the loop, which reads the text
    // itself, does not run.
    const unsigned n = QuestSplitObjectives(text ? text : L"", pieces, TASKS_MAX);
    for (unsigned i = 0; i < n && FrameIsValid(tasks); ++i) {
        const std::wstring piece(text + pieces[i].first, pieces[i].count);
        // The piece is plain text by now, while the text controls take coded text, so it is
        // wrapped as a literal again.
        const std::wstring coded = TextEncodeFormat(QUEST_TEXT_LITERAL, 7, piece.c_str(), 0);
        AddTask(tasks, 0, 0, coded.c_str(), pieces[i].completed);
    }
}

// Top to bottom: the tasks, the origin line, the description.
void PageLayout (FrameId page, float w, float h, MathVec2 * measured) {
    const float lineH = FrameGetTextHeight(page);
    const FrameId tasks = FrameGetChild(page, QUEST_PAGE_CHILD_TASKS);
    const FrameId origin = FrameGetChild(page, QUEST_PAGE_CHILD_ORIGIN);
    const FrameId description = FrameGetChild(page, QUEST_PAGE_CHILD_DESCRIPTION);
    float y = h;
    float total = 0;
    auto place = [&] (FrameId child) {
        MathVec2 size = {};
        // Measured in both modes, with the full width and no given height, because the height of a
        // wrapped text follows from its width. Only the layout pass moves the child.
        FrameMeasure(&size, child, { w, 0 });
        if (!measured)
            FrameSetRect(child, { 0, y - size.y }, { w, size.y });
        y -= size.y;
        total += size.y;
        return size.y;
    };
    if (tasks)
        place(tasks);
    // This gap is added even when the task list is empty, so the rest starts one line below the
    // top.
    y -= lineH;
    total += lineH;
    if (origin && FrameIsShown(origin)) {
        // The second gap belongs to the origin line. If that is hidden or has no height, the
        // description moves up and no double gap appears.
        if (place(origin) > 0) {
            y -= lineH;
            total += lineH;
        }
    }
    if (description)
        place(description);
    // The sum does not depend on the given height, so the page can ask for more room than it has
    // now.
    if (measured)
        *measured = { w, total };
}

} // namespace

// Shows one quest for the frame's whole life. It fills from the table at creation or asks for the
// details and fills when they arrive; the objectives take an extra turn through decoding before
// they become tasks.
int32_t QuestChallengePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const QuestTag * tag = CreateTag(msg);
            if (!tag)
                FATAL("msg.createParam");
            if (tag->questType != QUEST_TYPE_CHALLENGE)
                FATAL("QUEST_TYPE_CHALLENGE == questTag.questType");
            *hdr.param = new (ALLOC(sizeof(ChallengePage))) ChallengePage{ tag->challengeCode };
            FrameSubscribe(frame, FRAME_MSG_LANGUAGE);
            FrameSubscribe(frame, UI_MSG_QUEST_DETAILS_CHANGED);
            FrameCreate(frame, 0x300, QUEST_PAGE_CHILD_TASKS, CtlFrameListProc, nullptr, nullptr);
            const FrameId origin = FrameCreate(frame, 0x300, QUEST_PAGE_CHILD_ORIGIN, CtlTextProc, nullptr, nullptr);
            if (FrameIsValid(origin)) {
                CtlTextSetColor(origin, QUEST_ENTRY_NAME_COLOR_SELECTED);
                // Hidden until UpdateDetails has a line for it, so a page still waiting for its
                // details shows no empty line.
                FrameShow(origin, 0);
            }
            FrameCreate(frame, 0x300, QUEST_PAGE_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
            // This comes after the children and the subscriptions: UpdateDetails looks the
            // children up, and the answer to the request arrives as UI_MSG_QUEST_DETAILS_CHANGED.
            if (!UpdateDetails(frame, tag->challengeCode))
                CharCliQuestRequestDetails(tag->challengeCode);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            Free<ChallengePage>(hdr);
            break;
        default:
            break;
    }
    ChallengePage * p = Rec<ChallengePage>(hdr);
    // After the destroy case has freed the record, this passes the message on without touching it.
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case QUEST_PAGE_MSG_GET_TAG:
            *static_cast<QuestTag *>(result) = { QUEST_TYPE_CHALLENGE, p->questId };
            return 0;
        case UI_MSG_QUEST_DETAILS_CHANGED:
            // Details that went missing leave the page as it was.
            if (msg && static_cast<const UiMsgQuest *>(msg)->questId == p->questId && !UpdateDetails(frame, p->questId))
                LogMsg(2, "Quest log: details of quest %u changed but are not there", p->questId);
            return 0;
        case FRAME_MSG_LANGUAGE: {
            CharQuestDetails d;
            // The page splits the decoded objectives itself, so it has to have them decoded again
            // in the new language; the new text replaces the tasks when it arrives.
            if (CharCliQuestGetDetails(p->questId, &d) && Showable(d.objectives, "quest's objectives"))
                FrameDecodeText(frame, d.objectives, 0);
            break;
        }
        case FRAME_MSG_DECODED_TEXT: {
            const auto * d = static_cast<const FrameMsgDecodedText *>(msg);
            // The second half of filling the tasks. The new list has another height, so the page
            // must be laid out again.
            BuildTasks(frame, d->text);
            FrameInvalidateLayout(frame);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            PageLayout(frame, l->width, l->height, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            PageLayout(frame, m->width, m->height, m->size);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Shows the mission log as a task list inside a view. It is filled from the log at creation, and
// after that each message changes a single task.
int32_t QuestMissionPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
            const FrameId view = FrameCreate(frame, 0x300, QUEST_MISSION_PAGE_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
            const FrameId tasks = FrameIsValid(view) ? CtlViewGetPage(view) : 0;
            unsigned cursor = 0;
            // The cursor holds the place in the log between calls and starts at 0; CHAR_QUEST_NONE
            // ends the walk. Without a list there is nothing to fill and the loop does not start.
            for (uint32_t id = CharCliQuestEnumLog(&cursor); id != CHAR_QUEST_NONE && tasks; id = CharCliQuestEnumLog(&cursor)) {
                CharQuestLog entry;
                if (CharCliQuestGetLog(id, &entry))
                    AddLogTask(tasks, id, entry.text, entry.flags);
            }
            FrameSubscribe(frame, UI_MSG_MISSION_LOG_ENTRY_ADDED);
            FrameSubscribe(frame, UI_MSG_MISSION_LOG_ENTRY_COMPLETED);
            FrameSubscribe(frame, UI_MSG_MISSION_LOG_ENTRY_CHANGED);
            break;
        }
        case QUEST_PAGE_MSG_GET_TAG:
            *static_cast<QuestTag *>(result) = QUEST_TAG_MISSION;
            return 0;
        case UI_MSG_MISSION_LOG_ENTRY_ADDED:
            // The added message brings text and flags with it, so the log need not be read here,
            // unlike for a changed entry.
            if (const auto * m = static_cast<const UiMsgQuestLogEntry *>(msg))
                AddLogTask(MissionTasks(frame), m->entryId, m->codedText, m->flags);
            return 0;
        case UI_MSG_MISSION_LOG_ENTRY_COMPLETED:
            if (msg)
                if (const FrameId task = CtlFrameListGetItemFrameId(MissionTasks(frame), (int32_t) * static_cast<const uint32_t *>(msg)))
                    FrameSendMessage(task, QUEST_TASK_MSG_SET_COMPLETED, AsMsg(1), nullptr);
            return 0;
        case UI_MSG_MISSION_LOG_ENTRY_CHANGED:
            if (msg) {
                const uint32_t id = *static_cast<const uint32_t *>(msg);
                CharQuestLog entry;
                if (const FrameId task = CtlFrameListGetItemFrameId(MissionTasks(frame), (int32_t)id))
                    if (CharCliQuestGetLog(id, &entry))
                        FrameSendMessage(task, QUEST_TASK_MSG_SET_TEXT, const_cast<wchar_t *>(entry.text), nullptr);
            }
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            if (const FrameId view = FrameGetChild(frame, QUEST_MISSION_PAGE_CHILD_VIEW))
                FrameMarginsPlace(view, 0x114, &m, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            MathRect r = { 0, 0, m->width, m->height };
            MathVec2 occupied = {};
            // Uses the same margins value as the layout, so the measured size fits the place that
            // the view will get.
            if (const FrameId view = FrameGetChild(frame, QUEST_MISSION_PAGE_CHILD_VIEW))
                FrameMarginsPlaceMeasure(view, 0x114, &r, &occupied, nullptr);
            *m->size = occupied;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// One line of a task list, used for a quest's objectives and for the mission log alike. State and
// text can change later through messages; whether it has a bullet is settled at creation by the
// style.
int32_t QuestTaskProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const auto * p = msg ? static_cast<const QuestTaskParam *>(*static_cast<void **>(msg)) : nullptr;
            if (!p)
                FATAL("msg.createParam");
            FrameCreate(frame, 0x300, QUEST_TASK_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
            if (!(hdr.style & QUEST_TASK_STYLE_NO_BULLET))
                FrameCreate(frame, 0, QUEST_TASK_CHILD_BULLET, UiCtlBulletProc, nullptr, nullptr);
            // State and text are set after the children exist, because both setters look them up
            // by id and would otherwise do nothing.
            TaskSetCompleted(frame, p && p->completed);
            TaskSetText(frame, p ? p->codedText : nullptr);
            return 0;
        }
        case QUEST_TASK_MSG_SET_COMPLETED:
            // The pointer is itself the value: null reopens the task and anything else completes
            // it.
            TaskSetCompleted(frame, msg != nullptr);
            return 0;
        case QUEST_TASK_MSG_SET_TEXT:
            TaskSetText(frame, static_cast<const wchar_t *>(msg));
            return 0;
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 0, 1, 0, 1 };
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            TaskLayout(frame, l->width, l->height, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            TaskLayout(frame, m->width, m->height, m->size);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
