// The help guide context: the recent missions and skills, newest first.
#include "zq/ui/game/gm.h"

#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"

#include <new>

namespace {

// Keeps two most-recent-first lists, missions and skills, in one heap context that lives from
// HelpGuideCreate to HelpGuideDestroy. The note functions check the id's range, let NoteFront put
// the entry at the front, and broadcast a change message if the order changed. The getters walk
// from the head, so index 0 is the newest entry. The counts are stored beside the lists and have
// to change together with them. HelpGuideMissionTypeText uses none of this state; it reads a
// constant table.
struct MissionNode {
    TLink<MissionNode> link;
    HelpGuideMission mission;
};

struct SkillNode {
    TLink<SkillNode> link;
    unsigned skillId;
};

struct HelpGuideContext {
    TList<MissionNode> missions;
    TList<SkillNode> skills;
    unsigned missionCount = 0;
    unsigned skillCount = 0;

    HelpGuideContext() {
        // The lists reach a node's neighbours through the offset of its link member, so the offset
        // has to be set before the first node is linked.
        missions.ListSetLinkOffset(LinkOffsetOf(&MissionNode::link));
        skills.ListSetLinkOffset(LinkOffsetOf(&SkillNode::link));
    }
};

// Null before create and after destroy. The count getters then report 0 and update and destroy
// return at once, while the note functions assert.
HelpGuideContext * s_context;

// The type texts by mission kind: {game map, outpost}; 0 where there is
// none.
constexpr uint32_t s_missionTypeTexts[][2] = {
    { 70143, 70144 }, // 0
    { 70150, 70151 }, // 1
    { 70145, 0 }, // 2
    { 70146, 0 }, // 3
    { 0, 70147 }, // 4
    { 70148, 70149 }, // 5
    { 70148, 70149 }, // 6
    { 70148, 70149 }, // 7
    { 70148, 70149 }, // 8
    { 70148, 70149 }, // 9
    { 0, 70152 }, // 10
    { 70153, 70154 }, // 11
    { 70150, 70151 }, // 12
    { 0, 70155 }, // 13
    { 0, 0 }, // 14
    { 0, 70142 }, // 15
    { 70140, 70141 }, // 16
    { 0, 0 }, // 17
    { 71286, 0 }, // 18
    { 0, 77604 }, // 19
    { 3, 0 }, // 20
};

template <class TNode>
void FreeAll (TList<TNode> & list) {
    // The loop moves on because destroying a node also destroys its TLink, which takes the node
    // out of the list; Head() then gives the next one. A node type whose link did not unlink
    // itself would make this read freed memory.
    while (TNode * node = list.Head()) {
        // Nodes are built by placement new on ALLOC memory, so the destructor is called by hand
        // and the block goes back through FREE, not delete.
        node->~TNode();
        FREE(node);
    }
}

// Moves the node that matches to the front, or makes one there (dropping
// the oldest past max); false when the front already matched.
template <class TNode, class TMatch, class TFill>
bool NoteFront (TList<TNode> & list, unsigned * count, unsigned max, TMatch match, TFill fill) {
    // Noting the newest entry again leaves the list alone, and the false result spares the caller
    // a broadcast.
    TNode * head = list.Head();
    if (head && match(*head))
        return false;
    for (TNode * node = head; node; node = list.ListNext(node)) {
        if (match(*node)) {
            // Linking a node that is already in the list moves it, so the count stays as it is.
            // With 7, 5, 3 in the list, noting 3 gives 3, 7, 5.
            list.ListLinkHead(node);
            return true;
        }
    }
    // The oldest node goes before the new one is made, so the list does not grow past max. This
    // needs max to be at least 1, since an empty list has no tail to drop.
    if (*count >= max) {
        TNode * tail = list.ListTail();
        tail->~TNode();
        FREE(tail);
        --*count;
    }
    TNode * node = new (ALLOC(sizeof(TNode))) TNode;
    fill(*node);
    list.ListLinkHead(node);
    ++*count;
    return true;
}

} // namespace

void HelpGuideCreate () {
    if (s_context)
        FATAL("!HelpGuide::s_context");
    s_context = new (ALLOC(sizeof(HelpGuideContext))) HelpGuideContext;
}

// Empties both lists but keeps the context, so noting can go on afterwards. No change message is
// sent from here.
void HelpGuideUpdate () {
    if (!s_context)
        return;
    FreeAll(s_context->missions);
    FreeAll(s_context->skills);
    s_context->missionCount = 0;
    s_context->skillCount = 0;
}

void HelpGuideDestroy () {
    if (!s_context)
        return;
    // The nodes are freed while the context still exists, because the lists that lead to them are
    // its members.
    HelpGuideUpdate();
    s_context->~HelpGuideContext();
    FREE(s_context);
    s_context = nullptr;
}

void HelpGuideNoteMission (unsigned missionId, unsigned mapKind) {
    ASSERT(s_context);
    if (missionId >= HELP_GUIDE_MISSIONS) {
        LogMsg(1, L"Help guide: mission %u is out of range", missionId);
        return;
    }
    HelpGuideContext & c = *s_context;
    // A mission matches by id and map kind together, so the same mission noted with two map kinds
    // takes two entries.
    const bool changed = NoteFront(
        c.missions, &c.missionCount, HELP_GUIDE_RECENT_MISSIONS_MAX,
        [&] (const MissionNode & n) { return n.mission.missionId == missionId && n.mission.mapKind == mapKind; },
        [&] (MissionNode & n) { n.mission = { missionId, mapKind }; });
    // Sent after the list has changed, so a handler that calls the getters sees the new order.
    if (changed)
        FrameBroadcast(UI_MSG_HELP_RECENT_MISSIONS_CHANGED, nullptr, nullptr);
}

void HelpGuideNoteSkill (unsigned skillId) {
    ASSERT(s_context);
    if (skillId >= HELP_GUIDE_SKILLS) {
        LogMsg(1, L"Help guide: skill %u is out of range", skillId);
        return;
    }
    HelpGuideContext & c = *s_context;
    const bool changed = NoteFront(
        c.skills, &c.skillCount, HELP_GUIDE_RECENT_SKILLS_MAX,
        [&] (const SkillNode & n) { return n.skillId == skillId; },
        [&] (SkillNode & n) { n.skillId = skillId; });
    if (changed)
        FrameBroadcast(UI_MSG_HELP_RECENT_SKILLS_CHANGED, nullptr, nullptr);
}

unsigned HelpGuideGetMissionCount () {
    return s_context ? s_context->missionCount : 0;
}

HelpGuideMission HelpGuideGetMission (unsigned index) {
    // Without a context the count is 0, so this assert fails for any index before the pointer is
    // used.
    ASSERT(index < HelpGuideGetMissionCount());
    const MissionNode * node = s_context->missions.Head();
    while (index--)
        node = s_context->missions.ListNext(node);
    return node->mission;
}

unsigned HelpGuideGetSkillCount () {
    return s_context ? s_context->skillCount : 0;
}

unsigned HelpGuideGetSkill (unsigned index) {
    ASSERT(index < HelpGuideGetSkillCount());
    const SkillNode * node = s_context->skills.Head();
    while (index--)
        node = s_context->skills.ListNext(node);
    return node->skillId;
}

uint32_t HelpGuideMissionTypeText (unsigned missionId, unsigned missionKind, unsigned mapKind) {
    uint32_t text = 0;
    // Column 0 is for the game map and column 1 for the lower map kinds. Kind 2 on the game map
    // gives 70145; in an outpost it gives 0, which is logged and answered with the fallback text,
    // just like a kind of 21 or more, past the table's end.
    if (missionKind < arrsize(s_missionTypeTexts) && mapKind <= HELP_GUIDE_MAP_GAME)
        text = s_missionTypeTexts[missionKind][mapKind == HELP_GUIDE_MAP_GAME ? 0 : 1];
    if (text)
        return text;
    LogMsg(2, "CHelpEntryGroupFrame::CreateEntryForWikiMission() ERROR: There's no type string for missionId %u and missionMap (%u)", missionId, mapKind);
    return HELP_GUIDE_TEXT_NO_TYPE;
}
