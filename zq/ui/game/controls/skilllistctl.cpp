// The skill list (groups of entries by sort method, view modes from the
// preferences, group states from the skill list context) and its card.
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmskhelpers.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"

#include <new>

namespace {

constexpr uint32_t PREF_FLAG_CONCISE = 50;
// One past the last valid value, so the first valid method or view always differs from the current
// one and gets applied.
constexpr unsigned NO_SORT = SKILL_LIST_SORT_METHODS;
constexpr unsigned NO_VIEW = SKILL_LIST_VIEW_MODES;

// Plain values only, so the window procedure can free the block without running a destructor.
struct List {
    FrameId frame;
    uint32_t agent;
    uint32_t flagWord;
    unsigned prefType;
    unsigned sortMethod;
    unsigned view;
};

// Messages carry small numbers in the pointer argument itself; the receiver casts them back and
// must not dereference them.
void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// The groups are children of the page inside the scrolling view, not of the view itself. Returns 0
// when there is no view or page, which callers have to check.
FrameId Groups (const List & l) {
    const FrameId view = FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_GROUPS);
    FrameId page = 0;
    if (view)
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    return page;
}

FrameId Card (const List & l) {
    return FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_CARD);
}

// The groups in child order.
void EachGroup (const List & l, void (*f)(FrameId group, const List & l, uint32_t msgId, uint32_t value), uint32_t msgId, uint32_t value) {
    const FrameId page = Groups(l);
    for (FrameId g = page ? FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0) : 0; g; g = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, g))
        f(g, l, msgId, value);
}

// The arguments are swapped on purpose: a comes after b exactly when b belongs before a. Equal
// groups thus give false both ways if SkillListGroupBefore is strict.
bool GroupAfter (FrameId a, FrameId b) {
    uint32_t sa = 0, sb = 0;
    FrameSendMessage(a, SKILL_LIST_GROUP_MSG_GET_SORT_CODE, nullptr, &sa);
    FrameSendMessage(b, SKILL_LIST_GROUP_MSG_GET_SORT_CODE, nullptr, &sb);
    TArray<wchar_t> ha, hb;
    FrameSendMessage(a, SKILL_LIST_GROUP_MSG_GET_HEADER, nullptr, &ha);
    FrameSendMessage(b, SKILL_LIST_GROUP_MSG_GET_HEADER, nullptr, &hb);
    // An array without characters may have no buffer, so an empty header is compared as an empty
    // string.
    return SkillListGroupBefore(sb, hb.Count() ? hb.Ptr() : L"", sa, ha.Count() ? ha.Ptr() : L"");
}

// Does nothing on a list without a card. A zero skill id empties the card.
void ShowOnCard (const List & l, const SkillListEntry & entry) {
    if (const FrameId card = Card(l)) {
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_SKILL, AsMsg(entry.skillId), nullptr);
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_FLAGS, AsMsg(entry.flags & 7), nullptr);
    }
}

// Selection has two levels: the page knows which group is selected, and that group knows its
// entry. If either level has none, the result is an entry with skill id 0.
SkillListEntry Selected (const List & l) {
    SkillListEntry entry = {};
    const FrameId page = Groups(l);
    int32_t code = 0;
    if (page && CtlFrameListGetSelection(page, &code))
        if (const FrameId group = CtlFrameListGetItemFrameId(page, code))
            FrameSendMessage(group, SKILL_LIST_GROUP_MSG_GET_SELECTED, nullptr, &entry);
    return entry;
}

// Finds the group by the code that the current sort method gives the skill, making the group on
// first use. Nothing is added while no valid sort method is set.
void Add (List & l, const SkillListEntry & entry) {
    if (!entry.skillId || entry.skillId >= SKILLS) {
        // Owners fill lists from server data; the groupings read the table.
        LogMsg(1, L"Skill list: skill %u refused", entry.skillId);
        return;
    }
    const FrameId page = Groups(l);
    if (!page || l.sortMethod >= SKILL_LIST_SORT_METHODS)
        return;
    const SkillListGroupInfo info = SkillListGroupOf(l.sortMethod, entry.skillId, l.agent);
    FrameId group = CtlFrameListGetItemFrameId(page, (int32_t)info.code);
    if (!group) {
        // Has to be read before the group is added, since afterwards the page is never empty.
        const bool wasEmpty = CtlFrameListIsEmpty(page);
        const bool open = SkillListContextIsGroupOpen(l.agent, l.prefType, l.sortMethod, info.code);
        SkillListGroupParam param = { info.sortCode, info.title };
        group = CtlFrameListAddItem(page, FrameTestStyles(l.frame, GM_CTL_SKILL_LIST_STYLE_NO_CARD) ? 0x1000 : 0, (int32_t)info.code, GmCtlSkillListGroupProc, &param);
        if (!FrameIsValid(group))
            return;
        // The group gets its agent, view and open state before its first entry, so that entry is
        // added to a group already set up.
        FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SET_AGENT, AsMsg(l.agent), nullptr);
        FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SET_VIEW, AsMsg(l.view), nullptr);
        FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SET_OPEN, AsMsg(open), nullptr);
        // The first group becomes the selected one, so that Selected has a group to ask.
        if (wasEmpty)
            CtlFrameListSetSelection(page, (int32_t)info.code);
    }
    SkillListEntry copy = entry;
    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_ADD, &copy, nullptr);
}

void Remove (List & l, uint32_t skillId) {
    const FrameId page = Groups(l);
    if (!page || !skillId || skillId >= SKILLS || l.sortMethod >= SKILL_LIST_SORT_METHODS)
        return;
    // The code is worked out anew, so it finds the group only if sort method and agent still give
    // what they gave in Add. Rebuild keeps this true when either changes.
    const SkillListGroupInfo info = SkillListGroupOf(l.sortMethod, skillId, l.agent);
    const FrameId group = CtlFrameListGetItemFrameId(page, (int32_t)info.code);
    uint32_t copies = 0;
    if (group)
        FrameSendMessage(group, SKILL_LIST_GROUP_MSG_COUNT, AsMsg(skillId), &copies);
    // Covers both a group that does not exist and one that holds no such skill; nothing is sent on
    // in either case.
    if (!copies) {
        LogMsg(1, L"Skill list: no copy of skill %u to remove", skillId);
        return;
    }
    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_REMOVE, AsMsg(skillId), nullptr);
    uint32_t empty = 0;
    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_IS_EMPTY, nullptr, &empty);
    // A group goes with its last entry, so no header is left standing over nothing.
    if (empty)
        FrameSendMessage(page, CTL_FRAMELIST_MSG_REMOVE_ITEM, AsMsg(info.code), nullptr);
}

void Select (List & l, uint32_t skillId) {
    const FrameId page = Groups(l);
    if (!page || !skillId || skillId >= SKILLS || l.sortMethod >= SKILL_LIST_SORT_METHODS)
        return;
    const SkillListGroupInfo info = SkillListGroupOf(l.sortMethod, skillId, l.agent);
    const FrameId group = CtlFrameListGetItemFrameId(page, (int32_t)info.code);
    if (!group)
        return;
    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SELECT, AsMsg(skillId), nullptr);
    // Asks for the selection again instead of using skillId, so the card shows what the group
    // really selected, with that entry's flags.
    if (!FrameTestStyles(l.frame, GM_CTL_SKILL_LIST_STYLE_NO_CARD))
        ShowOnCard(l, Selected(l));
}

// Collects the entries from the old groups, clears the page and adds them again under the current
// sort method and agent. The old groups are read directly by position, so l.sortMethod may already
// hold the new method.
void Rebuild (List & l) {
    const FrameId page = Groups(l);
    if (!page)
        return;
    // Must be read before the clear, which takes the groups and their selection away.
    const SkillListEntry selected = Selected(l);
    TArray<SkillListEntry> entries(100);
    // One array goes to each group in turn, so a group has to append its entries and not replace
    // what is there.
    for (FrameId g = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); g; g = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, g))
        FrameSendMessage(g, SKILL_LIST_GROUP_MSG_GET_ENTRIES, nullptr, &entries);
    // Old groups must be gone before Add runs: codes of two sort methods can be equal, and an
    // entry would then land in a group made for the old method.
    FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    for (const SkillListEntry & e : entries)
        Add(l, e);
    if (selected.skillId) {
        Select(l, selected.skillId);
        // Select searches by skill id alone and could pick another copy, so the card is given the
        // saved entry with its own flags.
        if (!FrameTestStyles(l.frame, GM_CTL_SKILL_LIST_STYLE_NO_CARD))
            ShowOnCard(l, selected);
    }
}

void ApplyOpen (FrameId group, const List & l, uint32_t, uint32_t) {
    // A group's child id is its group code, as given to CtlFrameListAddItem, so the state can be
    // looked up without asking the group.
    const int32_t code = FrameGetChildId(group);
    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SET_OPEN, AsMsg(SkillListContextIsGroupOpen(l.agent, l.prefType, l.sortMethod, (uint32_t)code)), nullptr);
}

void SendGroup (FrameId group, const List &, uint32_t msgId, uint32_t value) {
    FrameSendMessage(group, msgId, AsMsg(value), nullptr);
}

void SetSortMethod (List & l, uint32_t method) {
    // On a bad value the current method stays. If that happens at creation, the list has no method
    // yet, and Add, Remove and Select do nothing until a valid one arrives.
    if (method >= SKILL_LIST_SORT_METHODS) {
        LogMsg(1, L"Skill list: sort method %u ignored", method);
        return;
    }
    if (method == l.sortMethod)
        return;
    // Set before the rebuild, because Add derives the groups from it.
    l.sortMethod = method;
    if (const FrameId menu = FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_SORT_MENU))
        FrameSendMessage(menu, GM_CTL_SKILL_LIST_MENU_MSG_SORT, AsMsg(method), nullptr);
    Rebuild(l);
}

void SetViewMode (List & l, uint32_t view) {
    if (view >= SKILL_LIST_VIEW_MODES) {
        LogMsg(1, L"Skill list: view mode %u ignored", view);
        return;
    }
    if (view == l.view)
        return;
    l.view = view;
    if (const FrameId menu = FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_VIEW_MENU))
        FrameSendMessage(menu, GM_CTL_SKILL_LIST_MENU_MSG_VIEW, AsMsg(view), nullptr);
    // A view change leaves the grouping alone, so the groups are told in place and no rebuild is
    // needed.
    EachGroup(l, SendGroup, SKILL_LIST_GROUP_MSG_SET_VIEW, view);
}

void SetAgent (List & l, uint32_t agent) {
    if (agent == l.agent)
        return;
    // Set before the rebuild and the open states below, which both read it.
    l.agent = agent;
    if (const FrameId card = Card(l))
        FrameSendMessage(card, GM_CTL_SKILL_CARD_MSG_SET_AGENT, AsMsg(agent), nullptr);
    EachGroup(l, SendGroup, SKILL_LIST_GROUP_MSG_SET_AGENT, agent);
    // Method 4 is the one whose groups are regrouped for a different agent; with the others the
    // groups stay and only their open states are fetched again.
    if (l.sortMethod == 4)
        Rebuild(l);
    // Open states are stored per character, so the same groups can be open for one agent and
    // closed for the next.
    EachGroup(l, ApplyOpen, 0, 0);
}

// Places the menus in a row at the top, then the status, then the card, and gives the groups what
// is left. The rectangle m is the space still free, so the order of the calls decides the result.
void Layout (const List & l, float w, float h) {
    MathRect m = { 0, 0, w, h };
    float tallest = 0;
    for (int32_t child : { GM_CTL_SKILL_LIST_CHILD_VIEW_MENU, GM_CTL_SKILL_LIST_CHILD_SORT_MENU, GM_CTL_SKILL_LIST_CHILD_FILTER_MENU }) {
        if (const FrameId menu = FrameGetChild(l.frame, child)) {
            FrameMarginsParams p = {};
            FrameMarginsPlace(menu, 0x98, &m, &p);
            // The groups start below the tallest menu: with heights of 20 and 24, 24 + 2 = 26
            // units are taken off the top.
            tallest = p.outHeight > tallest ? p.outHeight : tallest;
        }
    }
    FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
    if (const FrameId status = FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_STATUS))
        FrameMarginsPlace(status, 0x14, &m, nullptr);
    // Starts again from the full area, so the status shares the menu row and takes no height from
    // the groups.
    m = { 0, 0, w, h };
    FrameMarginsConsume(tallest, FRAME_MARGINS_TOP, &m);
    FrameMarginsConsume(2, FRAME_MARGINS_TOP, &m);
    if (const FrameId card = Card(l)) {
        // Kept so that the card's space can be given back if the groups turn out too small.
        const MathRect before = m;
        // Shown again at each layout, as an earlier and smaller size may have hidden it.
        FrameShow(card, 1);
        FrameMarginsParams p = { 8, 0, GM_CTL_SKILL_LIST_CARD_HEIGHT, 0, 0, 0, 0 };
        FrameMarginsPlace(card, 0x121, &m, &p);
        FrameMarginsConsume(3, FRAME_MARGINS_BOTTOM, &m);
        // The groups come before the card: when too little height is left for them, the card is
        // hidden and they get its space.
        if (m.y1 - m.y0 < GM_CTL_SKILL_LIST_MIN_GROUPS_HEIGHT) {
            m = before;
            FrameShow(card, 0);
        }
    }
    if (const FrameId groups = FrameGetChild(l.frame, GM_CTL_SKILL_LIST_CHILD_GROUPS))
        FrameMarginsPlace(groups, 0x60, &m, nullptr);
}

void Notified (List & l, const FrameNotify & n) {
    if (n.childId == GM_CTL_SKILL_LIST_CHILD_FILTER_MENU && n.notifyId == 9) {
        SkillListSealedDeckFilter filter = { PrefGetValue(34), PrefGetValue(35), { PrefGetFlag(73), PrefGetFlag(74), PrefGetFlag(75), PrefGetFlag(76), PrefGetFlag(77) }, n.value };
        FrameBroadcast(UI_MSG_SEALED_DECK_FILTER, &filter, nullptr);
        return;
    }
    if (n.childId == GM_CTL_SKILL_LIST_CHILD_SORT_MENU && n.notifyId == 8) {
        // Only the preference is written here. The list sorts itself when
        // UI_MSG_PREF_VALUE_CHANGED arrives, as does any other list that receives it.
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, n.value);
        return;
    }
    if (n.childId == GM_CTL_SKILL_LIST_CHILD_VIEW_MENU && n.notifyId == 9) {
        PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, n.value);
        return;
    }
    if (n.childId == GM_CTL_SKILL_LIST_CHILD_CARD) {
        // The card asks with its own numbers, 6 for the drag size and 7 for permission. Passing
        // n.param on unchanged lets the list's parent write the answer straight into the card's
        // variable.
        if (n.notifyId == 6 || n.notifyId == 7)
            FrameNotifyParent(l.frame, n.notifyId == 6 ? GM_CTL_SKILL_LIST_NOTIFY_DRAG_SIZE : GM_CTL_SKILL_LIST_NOTIFY_DRAG_QUERY, n.value, n.param);
        return;
    }
    if (n.childId != GM_CTL_SKILL_LIST_CHILD_GROUPS || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
        return;
    // The frame list wraps what a group sent: n.value holds the address of the group's own
    // notification, whose childId is the group code.
    const auto * g = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
    const FrameId page = Groups(l);
    switch (g->notifyId) {
        case SKILL_LIST_GROUP_NOTIFY_SELECT_ME:
            if (page)
                CtlFrameListSetSelection(page, g->childId);
            break;
        case SKILL_LIST_GROUP_NOTIFY_CLEARED: {
            // An entry with skill id 0 stands for no selection, both on the card and for the
            // parent.
            const SkillListEntry none = {};
            ShowOnCard(l, none);
            FrameNotifyParent(l.frame, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, const_cast<SkillListEntry *>(&none));
            break;
        }
        case SKILL_LIST_GROUP_NOTIFY_DRAG_SIZE:
            FrameNotifyParent(l.frame, GM_CTL_SKILL_LIST_NOTIFY_DRAG_SIZE, g->value, g->param);
            break;
        case SKILL_LIST_GROUP_NOTIFY_DRAG_QUERY:
            FrameNotifyParent(l.frame, GM_CTL_SKILL_LIST_NOTIFY_DRAG_QUERY, g->value, g->param);
            break;
        case SKILL_LIST_GROUP_NOTIFY_TOGGLE:
            // The group is not opened here. The context flips the stored state and broadcasts it,
            // and the handler of UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED passes it to the group. For
            // an agent without a stored state nothing happens.
            SkillListContextToggleGroup(l.agent, l.prefType, l.sortMethod, (uint32_t)g->childId);
            break;
        case SKILL_LIST_GROUP_NOTIFY_RESORT:
            // Has the page put this one group in its place again, without touching the others.
            if (page)
                FrameSendMessage(page, CTL_FRAMELIST_MSG_PLACE_ITEM, AsMsg((uint32_t)g->childId), nullptr);
            break;
        case SKILL_LIST_GROUP_NOTIFY_SELECTED:
            if (const auto * entry = static_cast<const SkillListEntry *>(g->param); entry && entry->skillId) {
                ShowOnCard(l, *entry);
                FrameNotifyParent(l.frame, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, const_cast<SkillListEntry *>(entry));
            }
            break;
        default:
            break;
    }
}

} // namespace

// Runs in two steps: the first switch makes or frees the List, the second handles messages that
// need one. Creation and destruction also go on to FrameDefProc.
int32_t GmCtlSkillListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    List * l = hdr.param ? static_cast<List *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!l);
            // Starts with no agent, kind, sort method or view. With no kind set, the context
            // reports each group as open.
            l = new (ALLOC(sizeof(List))) List{ hdr.frameId, 0, 0xFFFFFFFF, GM_CTL_SKILL_LIST_PREF_TYPES, NO_SORT, NO_VIEW };
            *hdr.param = l;
            const FrameId view = FrameCreate(hdr.frameId, 0x20000, GM_CTL_SKILL_LIST_CHILD_GROUPS, UiCtlViewProc, nullptr, nullptr);
            if (FrameIsValid(view)) {
                const CtlViewFrameDef page = { 0x8000, CtlFrameListSelectProc, nullptr };
                FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
                FrameSendMessage(view, CTL_VIEW_MSG_SET_SCROLL_STEP, AsMsg(64), nullptr);
                if (const FrameId groups = Groups(*l)) {
                    FrameAddClass(groups, UiCtlBackgroundProc, 0);
                    // The handler orders groups as they are added, so it is set before the list
                    // can receive entries.
                    CtlFrameListSetSortHandler(groups, GroupAfter);
                }
            }
            if (ConstMissionIsSealedDeck(MissionCliGetMissionId()))
                if (const FrameId filter = FrameCreate(hdr.frameId, 0x100, GM_CTL_SKILL_LIST_CHILD_FILTER_MENU, GmCtlSkillListMenuProc, nullptr, nullptr))
                    FrameSendMessage(filter, GM_CTL_SKILL_LIST_MENU_MSG_FILTER, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0x100, GM_CTL_SKILL_LIST_CHILD_SORT_MENU, GmCtlSkillListMenuProc, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0x100, GM_CTL_SKILL_LIST_CHILD_VIEW_MENU, GmCtlSkillListMenuProc, nullptr, nullptr);
            if (!(hdr.style & GM_CTL_SKILL_LIST_STYLE_NO_CARD))
                FrameCreate(hdr.frameId, 0, GM_CTL_SKILL_LIST_CHILD_CARD, GmCtlSkillCardProc, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0x80100, GM_CTL_SKILL_LIST_CHILD_STATUS, UiCtlLabelProc, nullptr, nullptr);
            // Comes after the menus are made, since both calls also tell their menu what is
            // chosen.
            SetSortMethod(*l, PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD));
            SetViewMode(*l, PrefGetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE));
            for (uint32_t id : { UI_MSG_PREF_VALUE_CHANGED, UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED })
                FrameSubscribe(hdr.frameId, id);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (l) {
                FREE(l);
                *hdr.param = nullptr;
                // Cleared so that the check below hands the message to FrameDefProc and the freed
                // block is not touched.
                l = nullptr;
            }
            break;
        default:
            break;
    }
    if (!l)
        return FrameDefProc(hdr, msg, result);
    const uint32_t word = (uint32_t) reinterpret_cast<uintptr_t>(msg);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_LIST_MSG_CLEAR:
            if (const FrameId page = Groups(*l))
                FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
            return 0;
        // A null message is ignored; otherwise it points to an entry, which Add copies before
        // sending it to the group.
        case GM_CTL_SKILL_LIST_MSG_ADD:
            if (msg)
                Add(*l, *static_cast<const SkillListEntry *>(msg));
            return 0;
        case GM_CTL_SKILL_LIST_MSG_REMOVE:
            Remove(*l, word);
            return 0;
        case GM_CTL_SKILL_LIST_MSG_IS_EMPTY:
            *static_cast<uint32_t *>(result) = !Groups(*l) || CtlFrameListIsEmpty(Groups(*l));
            return 0;
        case GM_CTL_SKILL_LIST_MSG_GET_SELECTED:
            *static_cast<SkillListEntry *>(result) = Selected(*l);
            return 0;
        // Answers 0 for a bad skill id, for a list without a valid sort method and for a skill
        // whose group does not exist.
        case GM_CTL_SKILL_LIST_MSG_COUNT: {
            uint32_t copies = 0;
            const FrameId page = Groups(*l);
            if (page && word && word < SKILLS && l->sortMethod < SKILL_LIST_SORT_METHODS)
                if (const FrameId group = CtlFrameListGetItemFrameId(page, (int32_t)SkillListGroupOf(l->sortMethod, word, l->agent).code))
                    FrameSendMessage(group, SKILL_LIST_GROUP_MSG_COUNT, msg, &copies);
            *static_cast<uint32_t *>(result) = copies;
            return 0;
        }
        case GM_CTL_SKILL_LIST_MSG_SELECT:
            Select(*l, word);
            return 0;
        case GM_CTL_SKILL_LIST_MSG_SET_AGENT:
            SetAgent(*l, word);
            return 0;
        case GM_CTL_SKILL_LIST_MSG_SET_FLAGS:
            l->flagWord = word;
            return 0;
        case GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE:
            // The upper bound itself is allowed and means no kind of list, which leaves groups
            // open.
            ASSERT(word <= GM_CTL_SKILL_LIST_PREF_TYPES);
            if (word != l->prefType) {
                l->prefType = word;
                EachGroup(*l, ApplyOpen, 0, 0);
            }
            return 0;
        case GM_CTL_SKILL_LIST_MSG_SET_STATUS:
            if (const FrameId status = FrameGetChild(hdr.frameId, GM_CTL_SKILL_LIST_CHILD_STATUS))
                CtlTextSetCodedText(status, static_cast<const wchar_t *>(msg));
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            Notified(*l, *static_cast<const FrameNotify *>(msg));
            return 0;
        case UI_MSG_PREF_VALUE_CHANGED: {
            const auto * p = static_cast<const PrefMsgChanged *>(msg);
            if (p && p->id == PREF_VALUE_SKILL_LIST_SORT_METHOD)
                SetSortMethod(*l, (uint32_t)p->value);
            else if (p && p->id == PREF_VALUE_SKILL_LIST_VIEW_MODE)
                SetViewMode(*l, (uint32_t)p->value);
            return 0;
        }
        case UI_MSG_AGENT_PROFESSIONS_CHANGED: {
            const auto * words = static_cast<const uint32_t *>(msg);
            // The first word is the agent whose professions changed. As in SetAgent, only method 4
            // needs the groups made again.
            if (words && words[0] == l->agent && l->sortMethod == 4)
                Rebuild(*l);
            return 0;
        }
        case UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED: {
            const auto * m = static_cast<const SkillListMsgGroupOpen *>(msg);
            // The broadcast reaches lists of other characters, kinds and sort methods too, where
            // the same code may name a different group. Lists that match on all three stay in
            // step.
            if (m && m->agent == l->agent && m->prefType == l->prefType && m->sortMethod == l->sortMethod)
                if (const FrameId page = Groups(*l))
                    if (const FrameId group = CtlFrameListGetItemFrameId(page, (int32_t)m->groupCode))
                        FrameSendMessage(group, SKILL_LIST_GROUP_MSG_SET_OPEN, AsMsg(m->open), nullptr);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * lay = static_cast<const FrameMsgLayout *>(msg);
            // An area without width or height is skipped, so the children keep their last places.
            if (lay->width > 0 && lay->height > 0)
                Layout(*l, lay->width, lay->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = { m->width, m->height };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The card.

namespace {

// What the card currently shows. The setters compare with it and leave the children alone when
// nothing has changed.
struct CardRec {
    FrameId frame;
    uint32_t skillId;
    uint32_t flags;
    uint32_t agent;
};

// Rewrites description, name and tag from the record, so it can be called after a change to any of
// its fields.
void CardTexts (const CardRec & c) {
    const SkillData & row = ConstSkillGetData(c.skillId);
    if (const FrameId page = FrameGetChild(c.frame, GM_CTL_SKILL_CARD_CHILD_DESCRIPTION)) {
        FrameId text = 0;
        FrameSendMessage(page, CTL_VIEW_MSG_GET_PAGE, nullptr, &text);
        // With an agent the description is given at that agent's rank in the skill's attribute;
        // without one it covers the range of ranks. No skill uses text 1.
        const wchar_t * description = !c.skillId ? TextEncode(1) : c.agent ? GmSkillGetDescriptionAtRank(c.skillId, GmSkillGetAttribRank(c.skillId, c.agent))
                                                                           : GmSkillGetDescriptionRange(c.skillId);
        if (text)
            CtlTextMlSetCodedText(text, description);
    }
    if (const FrameId name = FrameGetChild(c.frame, GM_CTL_SKILL_CARD_CHILD_NAME))
        CtlTextSetCodedText(name, TextEncode(c.skillId ? row.NameText() : 1));
    const FrameId tag = FrameGetChild(c.frame, GM_CTL_SKILL_CARD_CHILD_TAG);
    // Tagged and untagged cards use different forms, so the form is applied along with showing or
    // hiding the tag.
    if (const uint32_t text = SkillCardTagText(c.flags)) {
        if (tag) {
            CtlTextSetCodedText(tag, TextEncode(text));
            FrameShow(tag, 1);
        }
        FrameApplyForm(c.frame, L"GmCtlSkList-Description-Tag");
    } else {
        if (tag)
            FrameShow(tag, 0);
        FrameApplyForm(c.frame, L"GmCtlSkList-Description-NoTag");
    }
}

// The form places the stat columns by these names: child 1 is "SkillStat2", 2 "SkillStat3",
// 3 "SkillStat4" and 4 "SkillStat1".
void CardStat (const CardRec & c, int32_t child, uint32_t kind) {
    // Indexed by child - 1, so child must be from 1 to 4.
    static const wchar_t * const s_names[] = { L"SkillStat2", L"SkillStat3", L"SkillStat4", L"SkillStat1" };
    GmCtlSkillStatParam param = { c.skillId, kind };
    FrameCreate(c.frame, 0, child, GmCtlSkillStatProc, &param, s_names[child - 1]);
}

// Sets the icon, makes the stat columns anew and rewrites the texts. Id 0 clears the columns and
// is also what an id past the table becomes.
void CardSetSkill (CardRec & c, uint32_t skillId) {
    if (skillId >= SKILLS) {
        LogMsg(1, L"Skill card: skill %u is past the skill table", skillId);
        skillId = 0;
    }
    if (skillId == c.skillId)
        return;
    c.skillId = skillId;
    if (const FrameId icon = FrameGetChild(c.frame, GM_CTL_SKILL_CARD_CHILD_ICON)) {
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, AsMsg(skillId), nullptr);
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, AsMsg(!GmSkillIsUsable(skillId)), nullptr);
    }
    // The columns depend on the skill, so the old ones go first; their child ids are then free for
    // the new ones.
    for (int32_t child : { 4, 3, 2, 1 })
        if (const FrameId stat = FrameGetChild(c.frame, child))
            FrameDestroy(stat);
    if (skillId) {
        const SkillData & row = ConstSkillGetData(skillId);
        // The row holds an index and the cost comes from a lookup. Energy and adrenaline share
        // column 1, and adrenaline is shown only when the energy cost is zero.
        if (ConstSkillGetEnergyCost(row.EnergyIndex()))
            CardStat(c, 1, SKILL_STAT_ENERGY);
        else if (row.Adrenaline())
            CardStat(c, 1, SKILL_STAT_ADRENALINE);
        if (row.Activation() != 0)
            CardStat(c, 2, SKILL_STAT_ACTIVATION);
        if (row.Recharge() && row.Recharge() != SKILL_RECHARGE_NONE)
            CardStat(c, 3, SKILL_STAT_RECHARGE);
        // Column 4 shows one value at most, and the first match wins: a skill with energy upkeep
        // shows that even if it also has a sacrifice.
        if (row.UpkeepCode() == SKILL_UPKEEP_CODE_ENERGY)
            CardStat(c, 4, SKILL_STAT_UPKEEP);
        else if (row.Sacrifice())
            CardStat(c, 4, SKILL_STAT_SACRIFICE);
        else if (row.Extra() && (row.Flags() & SKILLFLAG_UPKEEP))
            CardStat(c, 4, SKILL_STAT_EXTRA);
    }
    CardTexts(c);
    // A new skill's description starts at the top, however far the last one was scrolled.
    if (const FrameId description = FrameGetChild(c.frame, GM_CTL_SKILL_CARD_CHILD_DESCRIPTION))
        CtlViewSetScrollPosV(description, 0);
}

} // namespace

// Bit 2 goes before bit 4, so flags 6 give 903 and flags 4 give 904. Bit 1 has no tag, and 0 means
// none.
uint32_t SkillCardTagText (uint32_t flags) {
    return flags & 2 ? 903 : flags & 4 ? 904
                                       : 0;
}

int32_t GmCtlSkillCardProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CardRec * c = hdr.param ? static_cast<CardRec *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!c);
            c = new (ALLOC(sizeof(CardRec))) CardRec{ hdr.frameId, 0, 0, 0 };
            *hdr.param = c;
            const FrameId icon = FrameCreate(hdr.frameId, 0, GM_CTL_SKILL_CARD_CHILD_ICON, GmCtlSkillImageProc, nullptr, L"ImgIcon");
            if (FrameIsValid(icon))
                FrameSetMouseFlags(icon, 0, 0xffffffff);
            const FrameId view = FrameCreate(hdr.frameId, 0x20000, GM_CTL_SKILL_CARD_CHILD_DESCRIPTION, UiCtlViewProc, nullptr, L"TxtDesc");
            if (FrameIsValid(view)) {
                const CtlViewFrameDef page = { 0, CtlTextMlProc, nullptr };
                FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
            }
            const FrameId name = FrameCreate(hdr.frameId, 0x80000, GM_CTL_SKILL_CARD_CHILD_NAME, CtlTextProc, nullptr, L"TxtName");
            if (FrameIsValid(name))
                FrameSetTextStyle(name, 8);
            // Hidden at first, in line with the form without a tag that is applied below.
            const FrameId tag = FrameCreate(hdr.frameId, 0x88000 | FRAME_STYLE_HIDDEN, GM_CTL_SKILL_CARD_CHILD_TAG, CtlTextProc, nullptr, L"TxtTag");
            if (FrameIsValid(tag))
                FrameSetTextStyle(tag, 2);
            // Applied after the children exist, since the form places them by the names given at
            // creation.
            FrameApplyForm(hdr.frameId, L"GmCtlSkList-Description-NoTag");
            // Each of these can change the description of a skill already on the card.
            for (uint32_t id : { UI_MSG_ATTRIB_CHANGED, UI_MSG_CHAR_TITLE_CHANGED, UI_MSG_PREF_FLAG_CHANGED })
                FrameSubscribe(hdr.frameId, id);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                FREE(c);
                *hdr.param = nullptr;
                c = nullptr;
            }
            break;
        default:
            break;
    }
    if (!c)
        return FrameDefProc(hdr, msg, result);
    const uint32_t word = (uint32_t) reinterpret_cast<uintptr_t>(msg);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_CARD_MSG_SET_AGENT:
            if (word != c->agent) {
                c->agent = word;
                // The description depends on the agent's rank, while the icon and stat columns are
                // made without the agent and can stay.
                CardTexts(*c);
            }
            return 0;
        case GM_CTL_SKILL_CARD_MSG_SET_FLAGS: {
            const uint32_t flags = word & 7;
            if (flags == c->flags)
                return 0;
            // Only the bits that differ cause work. From 1 to 3 the difference is 2, so the texts
            // and tag are redone and the icon keeps its desaturated look.
            const uint32_t changed = flags ^ c->flags;
            c->flags = flags;
            if (changed & 1)
                if (const FrameId icon = FrameGetChild(hdr.frameId, GM_CTL_SKILL_CARD_CHILD_ICON))
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, AsMsg(flags & 1), nullptr);
            if (changed & 6)
                CardTexts(*c);
            return 0;
        }
        case GM_CTL_SKILL_CARD_MSG_SET_SKILL:
            CardSetSkill(*c, word);
            return 0;
        case UI_MSG_ATTRIB_CHANGED: {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            // Rewrites only when the change belongs to the card's agent and to the attribute of
            // the skill shown.
            if (m && m->attrib && m->agentId == c->agent && c->skillId && ConstSkillGetData(c->skillId).Attribute() == m->attrib->attribute)
                CardTexts(*c);
            return 0;
        }
        case UI_MSG_CHAR_TITLE_CHANGED: {
            // The message carries the title id itself, not a pointer to it.
            if (c->skillId && ConstSkillGetData(c->skillId).Title() == word)
                CardTexts(*c);
            return 0;
        }
        case UI_MSG_PREF_FLAG_CHANGED: {
            const auto * p = static_cast<const PrefMsgChanged *>(msg);
            if (p && p->id == PREF_FLAG_CONCISE)
                CardTexts(*c);
            return 0;
        }
        // Starts a drag with button 0 on a card that has a skill; other presses go on to
        // FrameDefProc. The parent is asked first for permission and then for the size.
        case FRAME_MSG_MOUSE_DOWN: {
            if (static_cast<const FrameMsgMouse *>(msg)->button != 0 || !c->skillId)
                break;
            // Kept apart from the record: a parent may destroy the card while answering, and this
            // id can still be tested when c is no longer valid.
            const FrameId self = hdr.frameId;
            // Starts as 0, so a parent that does not answer forbids the drag.
            uint32_t allowed = 0;
            FrameNotifyParent(self, 7, 0, &allowed);
            if (!allowed || !FrameIsValid(self))
                return 0;
            // The size used if the parent gives none. The grab point is half of it, so 56 by 56 is
            // held at 28, 28.
            MathVec2 size = { 56, 56 };
            FrameNotifyParent(self, 6, 0, &size);
            if (!FrameIsValid(self))
                return 0;
            const FrameId drag = FrameDragBegin(0, GmCtlSkillImageProc, nullptr, size, { size.x / 2, size.y / 2 });
            // Without a valid drag image the operation still begins, only with no picture.
            if (FrameIsValid(drag))
                FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, AsMsg(c->skillId), nullptr);
            const SkillListDrag data = { c->skillId, c->agent, 8 };
            FrameMouseOpBegin(self, 0, 0, SKILL_LIST_DRAG_CODE, &data, sizeof(data));
            return 0;
        }
        case FRAME_MSG_MOUSE_OP_END:
            // Takes down the image begun on the mouse press, whichever way the operation ended.
            FrameDragEnd();
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
