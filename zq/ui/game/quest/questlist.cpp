// The quest log's list: collapsible groups of entries, the group of each
// tag, the order of groups and entries, and the groups' open states kept
// for the whole run.
#include "zq/ui/game/quest/quest.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <new>
#include <string>
#include <unordered_map>

namespace {

// Group messages.
constexpr uint32_t GROUP_MSG_DESELECTED = CTL_FRAMELIST_ITEM_MSG_DESELECTED;
constexpr uint32_t GROUP_MSG_SELECTED = CTL_FRAMELIST_ITEM_MSG_SELECTED;
constexpr uint32_t GROUP_MSG_ADD = FRAME_MSG_EX + 2; // msg: const QuestTag *
constexpr uint32_t GROUP_MSG_IS_EMPTY = FRAME_MSG_EX + 3; // result: uint32_t
// The title message is declared outside this run of values but takes its slot +4; the assert stops
// the build if the two numberings drift apart and messages collide.
static_assert(QUEST_GROUP_MSG_GET_TITLE == FRAME_MSG_EX + 4);
constexpr uint32_t GROUP_MSG_GET_SELECTED = FRAME_MSG_EX + 5; // result: QuestTag
constexpr uint32_t GROUP_MSG_GET_SORT_CODE = FRAME_MSG_EX + 6; // result: int32_t
constexpr uint32_t GROUP_MSG_REMOVE = FRAME_MSG_EX + 7; // msg: const QuestTag *
constexpr uint32_t GROUP_MSG_SELECT = FRAME_MSG_EX + 8; // msg: const QuestTag *
// Group notifications.
constexpr uint32_t GROUP_NOTIFY_SELECT_ME = 7;
// The tag is a local of the sending case, so its address is good only during the notification.
// Read it through param, since value keeps just 32 bits of the address.
constexpr uint32_t GROUP_NOTIFY_DESELECTED = 8; // param: const QuestTag *
constexpr uint32_t GROUP_NOTIFY_SELECTED = 9; // param: const QuestTag *
constexpr uint32_t GROUP_NOTIFY_TITLE = 10;
// Shares the value 8 with GROUP_NOTIFY_DESELECTED. The two don't mix, because entries notify the
// entry list inside a group, while groups notify the list of groups.
constexpr uint32_t ENTRY_NOTIFY_NAME_DECODED = 8;
// The static records are bounded: group titles come from the server.
constexpr unsigned GROUP_STATES_MAX = 1024;

// Carries a plain number, such as an item code or a flag, in the pointer-sized message argument.
// The result must not be dereferenced.
void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// hdr.param is the address of the frame's record slot. The result is null when there is no slot,
// and also when the slot is empty, as it is after FRAME_MSG_DESTROY.
template <class T>
T * Rec (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}

// One open state per coded title, for the whole run.
struct QuestGroupStaticData {
    std::wstring title;
    bool isOpen;
};
// Keyed by the hash of the title. It is a multimap because two titles may share a hash; the stored
// title then tells them apart.
std::unordered_multimap<uint32_t, QuestGroupStaticData> & GroupStates () {
    static std::unordered_multimap<uint32_t, QuestGroupStaticData> s_states;
    return s_states;
}

// Finds the record of a title or makes one that starts open, so the result is never null. Groups
// read it at creation and write it when toggled, which lets a group that was removed and made
// again come back as it was left.
QuestGroupStaticData * QuestGroupStaticDataFind (const std::wstring & title) {
    auto & states = GroupStates();
    const uint32_t hash = StrHash(title.c_str());
    auto range = states.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (StrCmp(it->second.title.c_str(), title.c_str()) == 0)
            return &it->second;
    // Tested only after the search, so titles already stored are still found when the table is
    // full. With 1024 records kept, the next new title gets the spare one.
    if (states.size() >= GROUP_STATES_MAX) {
        LogMsg(2, "Quest log: open states of more than %u groups are not kept", GROUP_STATES_MAX);
        static QuestGroupStaticData s_spare;
        // The one spare is reset to open on each such call and shared by all titles beyond the
        // limit, so a state written to it does not outlast the next one.
        s_spare = { title, true };
        return &s_spare;
    }
    // Growth of the map does not move its elements, so the returned address stays good; nothing
    // here erases a record.
    return &states.emplace(hash, QuestGroupStaticData{ title, true })->second;
}

// Creation argument of a group. The title is borrowed from the sender; the group copies it while
// handling FRAME_MSG_CREATE.
struct GroupParam {
    const wchar_t * title;
    int32_t sortCode;
};

// Record of one group frame, owned through the frame's record slot. The title is the coded text,
// not the displayed one, and is also the key of the open state.
struct Group {
    FrameId frame;
    std::wstring title;
    int32_t sortCode;
};

// Item code of an entry within its group. Mission tags share one code, so a group holds at most
// one mission entry; challenge 5 gets QUEST_ITEM_CODE_CHALLENGE_FIRST + 5.
uint32_t QuestEntryGroupItemCode (const QuestTag & tag) {
    return tag.questType == QUEST_TYPE_MISSION ? QUEST_ITEM_CODE_MISSION : QUEST_ITEM_CODE_CHALLENGE_FIRST + tag.challengeCode;
}

// The group of a tag: its code, sort code and coded title.
bool QuestListGetGroup (const QuestTag & tag, uint32_t * code, int32_t * sortCode, std::wstring * title) {
    // A mission tag needs no quest lookup and so cannot fail. Code 0 is shared with area quests
    // below, which puts both under one heading.
    if (tag.questType == QUEST_TYPE_MISSION) {
        *code = 0;
        *sortCode = 0;
        // Callers that need just the code pass a null title and skip the text work.
        if (title) {
            // The mission id is checked against MISSIONS before it is used for the table; an id
            // out of range gives the coded form of text 0 as the name.
            const unsigned mission = MissionCliGetMissionId();
            *title = TextEncodeFormat(QUEST_TEXT_GROUP_AREA, 10, mission < MISSIONS ? TextEncode(ConstMissionGetClientData(mission).nameTextId) : TextEncode(0), 0);
        }
        return true;
    }
    // QUEST_TYPE_NONE ends here too, so callers must deal with it first, as QUEST_LIST_MSG_SELECT
    // does.
    if (tag.questType != QUEST_TYPE_CHALLENGE)
        FATAL("No valid case for switch variable 'questTag.questType'");
    // When the character lacks the quest, the function returns false and leaves the outputs
    // untouched.
    CharQuest quest;
    if (!CharCliQuestGet(tag.challengeCode, &quest))
        return false;
    // The order of the tests is the precedence: a quest flagged both for the area and for group 1
    // goes to the area group. The title must be built as for a mission, since whichever tag comes
    // first creates the group.
    if (quest.flags & CHAR_QUEST_FLAG_AREA) {
        *code = 0;
        *sortCode = 0;
        if (title) {
            const unsigned mission = MissionCliGetMissionId();
            *title = TextEncodeFormat(QUEST_TEXT_GROUP_AREA, 10, mission < MISSIONS ? TextEncode(ConstMissionGetClientData(mission).nameTextId) : TextEncode(0), 0);
        }
    } else if (quest.flags & CHAR_QUEST_FLAG_GROUP_1) {
        *code = 1;
        *sortCode = 1;
        if (title)
            *title = TextEncode(QUEST_TEXT_GROUP_1);
    } else {
        // The code comes from groupText alone, so quests with equal text land in one group. The
        // flag picks the sort code and the wording of the title: 2 with it, 3 without.
        const bool second = (quest.flags & CHAR_QUEST_FLAG_GROUP_2) != 0;
        *code = StrHash(quest.groupText);
        *sortCode = second ? 2 : 3;
        if (title)
            *title = TextEncodeFormat(second ? QUEST_TEXT_GROUP_2 : QUEST_TEXT_GROUP_3, 10, quest.groupText, 0);
    }
    return true;
}

FrameId Groups (FrameId list) {
    return FrameGetChild(list, QUEST_LIST_CHILD_GROUPS);
}

FrameId Entries (FrameId group) {
    return FrameGetChild(group, QUEST_GROUP_CHILD_ENTRIES);
}

// Stops at the first null character or at the end of the array, so the text may come with or
// without a terminator; an empty array gives an empty string.
std::wstring Text (const TArray<wchar_t> & t) {
    std::wstring s;
    for (unsigned i = 0; i < t.Count() && t[i]; ++i)
        s.push_back(t[i]);
    return s;
}

// Sort handler of the groups: true when a's key is greater than b's. Sort codes 3 and 0 give true,
// 0 and 3 give false, and equal codes are decided by title. Equal titles give false both ways.
bool QuestListSort (FrameId a, FrameId b) {
    int32_t ca = 0, cb = 0;
    FrameSendMessage(a, GROUP_MSG_GET_SORT_CODE, nullptr, &ca);
    FrameSendMessage(b, GROUP_MSG_GET_SORT_CODE, nullptr, &cb);
    if (ca != cb)
        return ca > cb;
    // These are the names held by the group headers, not the coded titles. They can change after
    // the group is added, which is why GROUP_NOTIFY_TITLE has the group placed again.
    TArray<wchar_t> ta(100), tb(100);
    FrameSendMessage(a, QUEST_GROUP_MSG_GET_TITLE, nullptr, &ta);
    FrameSendMessage(b, QUEST_GROUP_MSG_GET_TITLE, nullptr, &tb);
    return StrCmp(Text(ta).c_str(), Text(tb).c_str()) > 0;
}

// Sort handler of the entries, with the same sense as QuestListSort: true means a ranks as
// greater. A guide ranks below a non-guide, so a plain a against a guide b gives true whatever
// their names; names decide only between entries of the same kind.
bool QuestEntryGroupSort (FrameId a, FrameId b) {
    uint32_t ga = 0, gb = 0;
    FrameSendMessage(a, QUEST_ENTRY_MSG_IS_GUIDE, nullptr, &ga);
    FrameSendMessage(b, QUEST_ENTRY_MSG_IS_GUIDE, nullptr, &gb);
    if (ga != gb)
        return gb != 0;
    TArray<wchar_t> na(100), nb(100);
    FrameSendMessage(a, QUEST_ENTRY_MSG_GET_NAME, nullptr, &na);
    FrameSendMessage(b, QUEST_ENTRY_MSG_GET_NAME, nullptr, &nb);
    return StrCmp(Text(na).c_str(), Text(nb).c_str()) > 0;
}

// Asks the entry frame itself for its tag. An item that is not in the list gives QUEST_TAG_NONE.
QuestTag EntryTag (FrameId entries, int32_t code) {
    QuestTag tag = QUEST_TAG_NONE;
    if (const FrameId item = CtlFrameListGetItemFrameId(entries, code))
        FrameSendMessage(item, QUEST_ENTRY_MSG_GET_TAG, nullptr, &tag);
    return tag;
}

// QUEST_TAG_NONE stands for both a missing entry list and an empty selection, so callers need test
// only the quest type.
QuestTag SelectedTag (FrameId group) {
    const FrameId entries = Entries(group);
    int32_t code = 0;
    if (!entries || !CtlFrameListGetSelection(entries, &code))
        return QUEST_TAG_NONE;
    return EntryTag(entries, code);
}

// Serves both measuring and placing, so the two treat the same children in the same order. With a
// non-null measured it only computes a size; otherwise it places the header, then the entries,
// passing the same rectangle to both.
void GroupLayout (FrameId group, float w, float h, MathVec2 * measured) {
    MathRect m = { 0, 0, w, h };
    MathVec2 occupied = { w, 0 };
    if (const FrameId header = FrameGetChild(group, QUEST_GROUP_CHILD_HEADER)) {
        if (measured)
            FrameMarginsPlaceMeasure(header, 0x130, &m, &occupied, nullptr);
        else
            FrameMarginsPlace(header, 0x130, &m, nullptr);
    }
    const FrameId entries = Entries(group);
    // A collapsed group has its entries hidden and they add no height. If the header takes 20 and
    // the entries 60, the group measures 80 open and 20 closed.
    if (entries && FrameIsShown(entries)) {
        if (measured) {
            MathVec2 size = {};
            FrameMeasure(&size, entries, { w, 0 });
            occupied.y += size.y;
        } else {
            FrameMarginsPlace(entries, 0x60, &m, nullptr);
        }
    }
    if (measured)
        *measured = { w, occupied.y };
}

} // namespace

// Procedure of one group: a header above a selectable list of entries. Creation and destruction
// are handled first because they make and free the record; the second switch runs only while a
// record exists, and before or after that messages go to FrameDefProc.
int32_t QuestEntryGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // msg points to the creation argument's pointer, not to the GroupParam itself, hence
            // the double step.
            const auto * p = msg ? static_cast<const GroupParam *>(*static_cast<void **>(msg)) : nullptr;
            if (!p)
                FATAL("msg.createParam");
            // Placement new on ALLOC memory, so the destroy case has to run the destructor and
            // FREE by hand. A null title becomes an empty one.
            Group * g = new (ALLOC(sizeof(Group))) Group{ frame, p->title ? p->title : L"", p->sortCode };
            *hdr.param = g;
            FrameCreate(frame, 0x300, QUEST_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(g->title.c_str()), nullptr);
            const FrameId entries = FrameCreate(frame, 0x300, QUEST_GROUP_CHILD_ENTRIES, CtlFrameListSelectProc, nullptr, nullptr);
            if (FrameIsValid(entries))
                CtlFrameListSetSortHandler(entries, QuestEntryGroupSort);
            // Needs both children to exist, since the stored state is applied to the header and to
            // the entries. Setting just one would leave them disagreeing.
            const QuestGroupStaticData * state = QuestGroupStaticDataFind(g->title);
            if (const FrameId header = FrameGetChild(frame, QUEST_GROUP_CHILD_HEADER))
                FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, AsMsg(state->isOpen), nullptr);
            if (entries)
                FrameShow(entries, state->isOpen);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (Group * g = Rec<Group>(hdr)) {
                // The destructor releases the title's storage, which FREE alone would not do. The
                // slot is then cleared so that Rec gives null for later messages.
                g->~Group();
                FREE(g);
                *hdr.param = nullptr;
            }
            // With the record gone, the check after the switch passes this message on to
            // FrameDefProc.
            break;
        default:
            break;
    }
    Group * g = Rec<Group>(hdr);
    if (!g)
        return FrameDefProc(hdr, msg, result);
    // May be 0, so the cases below test it before using the list.
    const FrameId entries = Entries(frame);
    switch (hdr.msgId) {
        // Drops the entry selection together with the group's own, so a group that is no longer
        // selected keeps no selected entry behind.
        case GROUP_MSG_DESELECTED:
            if (entries)
                CtlFrameListClearSelection(entries);
            return 0;
        case GROUP_MSG_SELECTED:
            // An existing entry selection is kept; only a group selected without one falls back to
            // its first entry. An empty group stays without a selection.
            if (entries && SelectedTag(frame).questType == QUEST_TYPE_NONE) {
                FrameId first = 0;
                int32_t code = 0;
                CtlFrameListGetItem(entries, CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
                if (first) {
                    CtlFrameListSetSelection(entries, code);
                    // Changing the selection sends notifications whose handlers may destroy this
                    // frame, so it is checked before being used again.
                    if (FrameIsValid(frame)) {
                        QuestTag tag = EntryTag(entries, code);
                        FrameNotifyParent(frame, GROUP_NOTIFY_SELECTED, (uint32_t)(uintptr_t)&tag, &tag);
                    }
                }
            }
            return 0;
        case GROUP_MSG_ADD: {
            const QuestTag & tag = *static_cast<const QuestTag *>(msg);
            const int32_t code = (int32_t)QuestEntryGroupItemCode(tag);
            // An entry already present is left alone, so adding the same tag twice has no effect.
            if (entries && !CtlFrameListGetItemFrameId(entries, code)) {
                // The entry gets a writable copy, because the message's tag is const.
                QuestTag param = tag;
                CtlFrameListAddItem(entries, 0, code, tag.questType == QUEST_TYPE_CHALLENGE ? QuestChallengeEntryProc : QuestMissionEntryProc, &param);
            }
            return 0;
        }
        // A missing entry list counts as empty, which lets QUEST_LIST_MSG_REMOVE drop the group.
        case GROUP_MSG_IS_EMPTY:
            *static_cast<uint32_t *>(result) = !entries || CtlFrameListIsEmpty(entries);
            return 0;
        case QUEST_GROUP_MSG_GET_TITLE: {
            auto * out = static_cast<TArray<wchar_t> *>(result);
            // Cleared first, so a group without a header reports an empty title instead of what
            // the array held before.
            out->ArraySetCount(0);
            if (const FrameId header = FrameGetChild(frame, QUEST_GROUP_CHILD_HEADER))
                FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_GET_NAME, nullptr, out);
            return 0;
        }
        case GROUP_MSG_GET_SELECTED:
            *static_cast<QuestTag *>(result) = SelectedTag(frame);
            return 0;
        case GROUP_MSG_GET_SORT_CODE:
            *static_cast<int32_t *>(result) = g->sortCode;
            return 0;
        // Also reaches groups that do not hold the tag, since the list sends it to each group in
        // turn.
        case GROUP_MSG_REMOVE:
            if (entries)
                FrameSendMessage(entries, CTL_FRAMELIST_MSG_REMOVE_ITEM, AsMsg(QuestEntryGroupItemCode(*static_cast<const QuestTag *>(msg))), nullptr);
            return 0;
        case GROUP_MSG_SELECT:
            if (entries) {
                const int32_t code = (int32_t)QuestEntryGroupItemCode(*static_cast<const QuestTag *>(msg));
                // An absent entry changes nothing: neither the current selection nor the selected
                // group.
                if (CtlFrameListGetItemFrameId(entries, code)) {
                    CtlFrameListSetSelection(entries, code);
                    if (FrameIsValid(frame))
                        FrameNotifyParent(frame, GROUP_NOTIFY_SELECT_ME, 0, nullptr);
                }
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->childId == QUEST_GROUP_CHILD_HEADER) {
                // The header's text is an input to QuestListSort, so the list has to place the
                // group again once it is ready.
                if (n->notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TEXT_READY && n->value == 0) {
                    FrameNotifyParent(frame, GROUP_NOTIFY_TITLE, 0, nullptr);
                } else if (n->notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
                    const bool open = n->value != 0;
                    if (entries)
                        FrameShow(entries, open);
                    // Showing or hiding the entries changes the group's height, so the old layout
                    // is dropped before a new one is made.
                    FrameInvalidateLayout(frame);
                    FrameUpdateLayout(frame);
                    // Looked up by title on each toggle, not held from creation: beyond the
                    // table's limit the spare record may since have been given to another title.
                    QuestGroupStaticDataFind(g->title)->isOpen = open;
                }
                return 0;
            }
            if (n->childId != QUEST_GROUP_CHILD_ENTRIES)
                break;
            if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                // The group is made the selected one before the entry is reported. That first
                // notification may destroy the frame, hence the check before the second.
                FrameNotifyParent(frame, GROUP_NOTIFY_SELECT_ME, 0, nullptr);
                if (FrameIsValid(frame)) {
                    QuestTag tag = EntryTag(n->frameId, (int32_t)n->value);
                    FrameNotifyParent(frame, GROUP_NOTIFY_SELECTED, (uint32_t)(uintptr_t)&tag, &tag);
                }
                return 0;
            }
            if (n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                // If the entry can no longer be found by its code, the parent gets QUEST_TAG_NONE.
                QuestTag tag = EntryTag(n->frameId, (int32_t)n->value);
                FrameNotifyParent(frame, GROUP_NOTIFY_DESELECTED, (uint32_t)(uintptr_t)&tag, &tag);
                return 0;
            }
            // The entry list wraps a notification from one of its items: value holds the address
            // of the inner FrameNotify, whose childId is the item's code.
            if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->value) {
                const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n->value);
                // Entries are sorted by name, so an entry whose name has just been decoded must be
                // placed again.
                if (item->notifyId == ENTRY_NOTIFY_NAME_DECODED)
                    FrameSendMessage(n->frameId, CTL_FRAMELIST_MSG_PLACE_ITEM, AsMsg((uint32_t)item->childId), nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            GroupLayout(frame, l->width, l->height, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            GroupLayout(frame, m->width, m->height, m->size);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Procedure of the whole list. It keeps no record of its own: the groups and their entries are the
// state, and each message on a tag is turned into messages to one or more groups.
int32_t QuestListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId groups = FrameCreate(frame, 0x380, QUEST_LIST_CHILD_GROUPS, CtlFrameListSelectProc, nullptr, nullptr);
            if (FrameIsValid(groups))
                CtlFrameListSetSortHandler(groups, QuestListSort);
            return 0;
        }
        case QUEST_LIST_MSG_ADD: {
            const QuestTag & tag = *static_cast<const QuestTag *>(msg);
            // Checked here because QuestEntryGroupItemCode adds the id to its base without a test
            // of its own.
            if (tag.questType == QUEST_TYPE_CHALLENGE && tag.challengeCode >= CHAR_QUEST_ID_LIMIT) {
                LogMsg(2, "Quest log: quest id %u cannot be listed", tag.challengeCode);
                return 0;
            }
            uint32_t code = 0;
            int32_t sortCode = 0;
            std::wstring title;
            if (!QuestListGetGroup(tag, &code, &sortCode, &title)) {
                LogMsg(2, "Quest log: quest %u, which the character lacks, not listed", tag.challengeCode);
                return 0;
            }
            const FrameId groups = Groups(frame);
            if (!groups)
                return 0;
            // Groups are made on demand. The first quest to arrive fixes the group's title and
            // sort code; later ones with the same code just join it.
            if (!CtlFrameListGetItemFrameId(groups, (int32_t)code)) {
                GroupParam param = { title.c_str(), sortCode };
                CtlFrameListAddItem(groups, 0, (int32_t)code, QuestEntryGroupProc, &param);
            }
            // Looked up again to cover both a group found and one just made; if none could be
            // made, the tag is dropped.
            if (const FrameId group = CtlFrameListGetItemFrameId(groups, (int32_t)code))
                FrameSendMessage(group, GROUP_MSG_ADD, msg, nullptr);
            return 0;
        }
        case QUEST_LIST_MSG_GET_SELECTION: {
            QuestTag * out = static_cast<QuestTag *>(result);
            if (!out)
                FATAL("questTag");
            *out = QUEST_TAG_NONE;
            // The result was set to QUEST_TAG_NONE beforehand, so each lookup that fails below
            // leaves a valid answer.
            int32_t code = 0;
            const FrameId groups = Groups(frame);
            if (groups && CtlFrameListGetSelection(groups, &code))
                if (const FrameId group = CtlFrameListGetItemFrameId(groups, code))
                    FrameSendMessage(group, GROUP_MSG_GET_SELECTED, nullptr, out);
            return 0;
        }
        // Visits each group instead of working out the right one, because QuestListGetGroup fails
        // for a quest the character no longer has.
        case QUEST_LIST_MSG_REMOVE: {
            const FrameId groups = Groups(frame);
            FrameId group = 0;
            int32_t code = 0;
            if (groups)
                CtlFrameListGetItem(groups, CTL_FRAMELIST_REL_FIRST, 0, &group, &code);
            while (group) {
                FrameSendMessage(group, GROUP_MSG_REMOVE, msg, nullptr);
                uint32_t empty = 0;
                FrameSendMessage(group, GROUP_MSG_IS_EMPTY, nullptr, &empty);
                // The next group is read before this one may be removed, because the walk goes on
                // from this group's code. With groups 0 and 1 and 0 now empty, 1 is fetched, 0 is
                // removed, and the loop continues at 1.
                FrameId next = 0;
                int32_t nextCode = 0;
                CtlFrameListGetItem(groups, CTL_FRAMELIST_REL_AFTER, code, &next, &nextCode);
                // Tests emptiness alone, so a group that was empty before this message is removed
                // as well.
                if (empty)
                    FrameSendMessage(groups, CTL_FRAMELIST_MSG_REMOVE_ITEM, AsMsg((uint32_t)code), nullptr);
                group = next;
                code = nextCode;
            }
            return 0;
        }
        case QUEST_LIST_MSG_SELECT: {
            const QuestTag & tag = *static_cast<const QuestTag *>(msg);
            const FrameId groups = Groups(frame);
            if (!groups)
                return 0;
            // Must come before QuestListGetGroup, which treats this type as fatal. Clearing the
            // selection is how the caller selects nothing.
            if (tag.questType == QUEST_TYPE_NONE) {
                CtlFrameListClearSelection(groups);
                return 0;
            }
            // A tag the list lacks is not selected: the server may name
            // any quest.
            uint32_t code = 0;
            int32_t sortCode = 0;
            // Both failures, an unknown quest and a group not in the list, end as 0 and share the
            // message below.
            const FrameId group = QuestListGetGroup(tag, &code, &sortCode, nullptr) ? CtlFrameListGetItemFrameId(groups, (int32_t)code) : 0;
            if (!group) {
                LogMsg(2, "Quest log: quest %u is not listed and not selected", tag.challengeCode);
                return 0;
            }
            // The group may exist without this entry; it then ignores the message and the
            // selection stays as it was.
            FrameSendMessage(group, GROUP_MSG_SELECT, msg, nullptr);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Only notifications wrapped from a group item are handled here; others go to
            // FrameDefProc.
            if (n->childId != QUEST_LIST_CHILD_GROUPS || n->notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n->value)
                break;
            const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n->value);
            // Value and param are handed on unchanged, so the tag is still the group's local and
            // the list's parent must copy it to keep it.
            if (item->notifyId == GROUP_NOTIFY_DESELECTED)
                FrameNotifyParent(frame, QUEST_LIST_NOTIFY_DESELECTED, item->value, item->param);
            else if (item->notifyId == GROUP_NOTIFY_SELECTED)
                FrameNotifyParent(frame, QUEST_LIST_NOTIFY_SELECTED, item->value, item->param);
            else if (item->notifyId == GROUP_NOTIFY_TITLE)
                FrameSendMessage(n->frameId, CTL_FRAMELIST_MSG_PLACE_ITEM, AsMsg((uint32_t)item->childId), nullptr);
            // Other item notifications stop here, GROUP_NOTIFY_SELECT_ME among them: this
            // procedure has no branch for it.
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            if (const FrameId groups = Groups(frame))
                FrameMarginsPlace(groups, 0x60, &m, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // Starts at zero, so a list without its groups child measures as nothing.
            MathVec2 size = {};
            if (const FrameId groups = Groups(frame))
                FrameMeasure(&size, groups, { m->width, m->height });
            *m->size = size;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
