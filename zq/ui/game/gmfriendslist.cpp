// The friends list window: the own presence status and the friend table
// in five collapsible groups, with boxes to add names and per-entry
// actions; and the friend rename dialog.
#include "zq/ui/game/gmfriendslist.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/char/cli/charplayer.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/ui/account/act.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcharaction.h"
#include "zq/ui/game/gmchat.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Keeps the friends window in step with the friend module. GmFriendsProc swaps between the list
// and an authentication dialog as the online state changes. The list fills its groups by
// enumeration at creation, and later adds, removes or replaces single entries as friend broadcasts
// arrive. The group table decides which add box and actions a group offers, while an entry's
// category and status decide its group. A typed name goes through AddName, and its box stays
// disabled until an answer resets it. The rename dialog hangs off a group frame and waits for a
// broadcast of its own.
struct GroupRow {
    uint32_t headerText;
    // The low six bits are the entry actions and the next two choose the add boxes. For example
    // 0x6d is 0x40 for the friend box plus the action bits 0x2d. Bit 0 also permits the whisper by
    // double click.
    uint32_t flags;
    unsigned category;
};
// The row number is the group number used by GroupOf, by the bits of the open mask and by the item
// ids on the page, so the order here must match GroupOf. The first two rows share a category and
// are told apart by status.
const GroupRow s_groups[FRIENDS_GROUPS] = {
    { 486, 0x6d, FRIEND_CATEGORY_FRIEND },
    { 487, 0x2c, FRIEND_CATEGORY_FRIEND },
    { 488, 0xb2, FRIEND_CATEGORY_IGNORED },
    { 59771, 0x0b, 3 },
    { 59772, 0x0b, 4 },
};
constexpr uint32_t GROUP_FLAG_ADD = 0x40;
constexpr uint32_t GROUP_FLAG_ADD_IGNORED = 0x80;
constexpr uint32_t GROUP_ACTIONS = 0x3f;
constexpr uint32_t TEXT_ADD_PROMPT = 497;
constexpr uint32_t TEXT_ADD_IGNORED_PROMPT = 498;
constexpr uint32_t TEXT_NAMES = 489; // {7 friend name, 8 character name}
constexpr uint32_t TEXT_STATUS_2 = 496;
constexpr uint32_t TEXT_STATUS_3 = 495;
constexpr uint32_t TEXT_STATUS_LABEL = 490;
const uint32_t s_statusLabels[4] = { 494, 491, 492, 493 };
// Maps a position in the drop list to a status. s_statusLabels uses the same positions, so the two
// tables must be changed together.
const unsigned s_statusOfIndex[4] = { 1, 3, 2, 0 };

// The open groups, kept for the program run.
uint32_t s_openMask = (1u << FRIENDS_GROUPS) - 1;
unsigned s_instanceCount;

// Carries a number in a message's pointer argument; the receiver casts it back and must not
// dereference it.
void * AsWord (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// Friends with status 1 to 3 go to group 0, those with status 0 or a higher one to group 1. An
// unknown category returns FRIENDS_GROUPS, which callers treat as no group.
unsigned GroupOf (const FriendEntry & entry) {
    switch (entry.category) {
        case FRIEND_CATEGORY_FRIEND:
            return entry.status >= 1 && entry.status <= 3 ? 0 : 1;
        case FRIEND_CATEGORY_IGNORED:
            return 2;
        case 3:
            return 3;
        case 4:
            return 4;
        default:
            return FRIENDS_GROUPS;
    }
}

// The list's child 0 is the scrolling view and the groups live on its page. The result is 0 when
// there is no view yet.
FrameId Page (FrameId list) {
    const FrameId view = FrameGetChild(list, 0);
    return view ? CtlViewGetPage(view) : 0;
}

FrameId Group (FrameId list, unsigned group) {
    const FrameId page = Page(list);
    return page ? CtlFrameListGetItemFrameId(page, FRIENDS_ITEM_FIRST_GROUP + (int32_t)group) : 0;
}

// GmFriendsGroupProc stores the index at creation; reading it earlier would not give the group's
// own number.
unsigned GroupIndex (FrameId group) {
    return (unsigned)FrameGetUserData(group);
}

FrameId Entries (FrameId group) {
    return CtlFrameListGetItemFrameId(group, FRIENDS_GROUP_ITEM_ENTRIES);
}

// Shows the group's items by its open bit and the group by its content.
void UpdateGroupShown (FrameId group) {
    const unsigned index = GroupIndex(group);
    const bool open = (s_openMask >> index) & 1;
    bool anyAdd = false;
    for (int32_t item : { FRIENDS_GROUP_ITEM_ADD, FRIENDS_GROUP_ITEM_ADD_IGNORED, FRIENDS_GROUP_ITEM_ENTRIES }) {
        const FrameId frame = CtlFrameListGetItemFrameId(group, item);
        if (!frame)
            continue;
        // The enabled state of an add box stands for room in its category, so a box that is
        // disabled is hidden as well.
        const bool enabled = FrameIsEnabled(frame);
        // Collected regardless of the open bit, so a collapsed group that can still take names
        // keeps its header on the page.
        if (item != FRIENDS_GROUP_ITEM_ENTRIES)
            anyAdd |= enabled;
        CtlFrameListShow show = { item, enabled && open ? 1u : 0u };
        FrameSendMessage(group, CTL_FRAMELIST_MSG_SHOW_ITEM, &show, nullptr);
    }
    const FrameId entries = Entries(group);
    const bool hasEntries = entries && FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0);
    if (const FrameId page = FrameGetParent(group)) {
        // With no entries and no enabled add box the group vanishes from the page, header
        // included. Group 3, which has no add box, is thus hidden whenever it is empty.
        CtlFrameListShow show = { FrameGetChildId(group), hasEntries || anyAdd ? 1u : 0u };
        FrameSendMessage(page, CTL_FRAMELIST_MSG_SHOW_ITEM, &show, nullptr);
    }
}

// Enables the add boxes by the category counts. The boxes must be set before UpdateGroupShown,
// which reads their enabled state to decide what to show.
void UpdateLimits (FrameId list) {
    const bool friendsRoom = FriendGetCategoryCount(FRIEND_CATEGORY_FRIEND) < FRIENDS_MAX;
    const bool ignoredRoom = FriendGetCategoryCount(FRIEND_CATEGORY_IGNORED) < FRIENDS_IGNORED_MAX;
    for (unsigned g = 0; g < FRIENDS_GROUPS; ++g) {
        const FrameId group = Group(list, g);
        if (!group)
            continue;
        if (const FrameId box = CtlFrameListGetItemFrameId(group, FRIENDS_GROUP_ITEM_ADD))
            FrameEnable(box, friendsRoom);
        if (const FrameId box = CtlFrameListGetItemFrameId(group, FRIENDS_GROUP_ITEM_ADD_IGNORED))
            FrameEnable(box, ignoredRoom);
        UpdateGroupShown(group);
    }
}

// The clear flag is true after a success and false after an error, so a refused name stays in the
// box to be corrected.
void ResetAddBoxes (FrameId list, bool clear) {
    for (unsigned g = 0; g < FRIENDS_GROUPS; ++g)
        if (const FrameId group = Group(list, g))
            FrameSendMessage(group, FRIENDS_GROUP_MSG_RESET_ADD, AsWord(clear), nullptr);
}

void AddEntry (FrameId list, const FriendEntry * entry) {
    if (!entry)
        return;
    const unsigned g = GroupOf(*entry);
    if (g >= FRIENDS_GROUPS)
        return;
    if (const FrameId group = Group(list, g))
        FrameSendMessage(group, FRIENDS_GROUP_MSG_ADD, const_cast<FriendEntry *>(entry), nullptr);
}

// Asks all the groups, because the entry's category or status may have changed since it was placed
// and no longer tells where its frame is. Groups without the id ignore the message.
void RemoveEntry (FrameId list, uint32_t friendId) {
    for (unsigned g = 0; g < FRIENDS_GROUPS; ++g)
        if (const FrameId group = Group(list, g))
            FrameSendMessage(group, FRIENDS_GROUP_MSG_REMOVE, AsWord(friendId), nullptr);
}

// A name typed into a group's add box. True when a request went out, so
// that the box waits for the friend module's answer.
bool AddName (unsigned group, const wchar_t typed[]) {
    wchar_t name[FRIEND_NAME_CHARS + 1];
    // Works on a bounded copy, since the normalizing below changes the text in place. The
    // terminator is set by hand because wcsncpy adds none when the input fills the space.
    wcsncpy(name, typed, FRIEND_NAME_CHARS);
    name[FRIEND_NAME_CHARS] = 0;
    if (NameNormalize(name) != NAME_OK || !name[0]) {
        LogMsg(1, L"Friends: the name \"%s\" is too short to add", name);
        return false;
    }
    // The longest accepted name has one character fewer than FRIEND_NAME_CHARS. Longer input was
    // cut to exactly that length above, so it is caught here too.
    if (wcslen(name) >= FRIEND_NAME_CHARS) {
        LogMsg(1, L"Friends: the name \"%s\" is too long to add", name);
        return false;
    }
    const unsigned category = s_groups[group].category;
    if (const FriendEntry * kept = FriendFindByName(name)) {
        // The name is already in the wanted list, so nothing is sent and the caller can free the
        // box at once.
        if (kept->category == category)
            return false;
        // The two lists of the client swap there; the server keeps neither.
        if ((kept->category == 3 || kept->category == 4) && (category == 3 || category == 4)) {
            // Both names are copied first, as kept belongs to the friend module and must not be
            // read after FriendRemove. Without a character name the friend name takes its place.
            std::wstring character = kept->characterName[0] ? kept->characterName : kept->friendName;
            const std::wstring friendName = kept->friendName;
            FriendRemove(kept->friendId);
            FriendAdd(character.c_str(), friendName.c_str(), category);
            return false;
        }
        // A name known under another category is moved there and not added a second time.
        FriendSetCategory(kept->friendId, category);
        return true;
    }
    FriendAdd(name, name, category);
    // For categories other than these two no answer is awaited, so the box must not wait for one.
    return category == FRIEND_CATEGORY_FRIEND || category == FRIEND_CATEGORY_IGNORED;
}

// The broadcasts GmFriendsListProc subscribes to at the end of its creation; each has a case in
// its switch.
const uint32_t s_listMessages[] = { UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_ERROR, UI_MSG_FRIEND_REMOVED, UI_MSG_FRIEND_CHANGED };

// Status row.

int32_t NameClassProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MOUSE_OVER) {
        // The normal colour was put into the user data when the entry was created, so it can be
        // restored when the hover ends.
        const uint32_t normal = FrameGetUserData(hdr.frameId);
        // A null message means the mouse is no longer over the name. A disabled name keeps its
        // normal colour even under the mouse.
        CtlTextSetColor(hdr.frameId, msg && FrameIsEnabled(hdr.frameId) ? FRIENDS_COLOR_HOVER : normal);
    }
    return FrameDefProc(hdr, msg, result);
}

// The rename dialog's record.
struct GmFriendRenameInstance {
    FrameId frame;
    // The id finds the entry again when OK is clicked; the guid must match as well, so a different
    // entry under the same id is not renamed.
    uint32_t friendId;
    uint32_t guid[4];
    wchar_t current[FRIEND_NAME_CHARS];
    // The name sent with the request, used to recognize its answer among the rename broadcasts.
    std::wstring requested;
    // Set while an answer is awaited; rename broadcasts are ignored without it.
    bool pending;
    // Tells an error caused by filtering from the others, so that CheckName knows when the text
    // has to change.
    bool filterError;
    // Besides avoiding needless updates, this decides whether Layout reserves room for the error
    // line.
    bool errorShown;
};

} // namespace

// Position 1 gives status 3, for example. A position past the table returns FRIEND_STATUSES, which
// callers take as no status.
unsigned GmFriendsStatusOfIndex (unsigned index) {
    return index < 4 ? s_statusOfIndex[index] : FRIEND_STATUSES;
}

// The inverse lookup: status 3 gives position 1. An unknown status returns FRIEND_STATUSES, so the
// caller has to check the range before selecting.
unsigned GmFriendsIndexOfStatus (unsigned status) {
    for (unsigned i = 0; i < 4; ++i)
        if (s_statusOfIndex[i] == status)
            return i;
    return FRIEND_STATUSES;
}

bool GmFriendsGroupIsOpen (unsigned group) {
    return group < FRIENDS_GROUPS && ((s_openMask >> group) & 1);
}

FrameId GmFriendsListGetPage (FrameId list) {
    return Page(list);
}

FrameId GmFriendsListGetGroup (FrameId list, unsigned group) {
    return Group(list, group);
}

int32_t GmFriendsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    // Drops the current children before creating the new one, so the list and the authentication
    // dialog never exist side by side.
    auto make = [frame] (bool online) {
        FrameDestroyChildren(frame);
        if (online)
            FrameCreate(frame, FRAME_STYLE_FILL_PARENT, FRIENDS_CHILD_LIST, GmFriendsListProc, nullptr, nullptr);
        else
            FrameCreate(frame, 0, FRIENDS_CHILD_REAUTH, ActDlgAuthProc, nullptr, L"ActDlgAuth");
    };
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!s_instanceCount++);
            make(GcIsOnline());
            FrameSubscribe(frame, FRAME_MSG_APP_MESSAGE);
            break;
        case FRAME_MSG_DESTROY:
            if (s_instanceCount)
                --s_instanceCount;
            break;
        case FRAME_MSG_APP_MESSAGE:
            if (const FrameMsgAppMessage * app = static_cast<const FrameMsgAppMessage *>(msg)) {
                if (app->code == FRIENDS_APP_MSG_ONLINE) {
                    // Missing or too short data counts as offline.
                    const bool online = app->data && app->bytes >= sizeof(uint32_t) && *static_cast<const uint32_t *>(app->data);
                    make(online);
                }
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmFriendsListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId list = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const CtlViewFrameDef pageDef = { 0, CtlFrameListProc, nullptr };
            const FrameId view = FrameCreate(list, 0x20080, 0, UiCtlViewProc, const_cast<CtlViewFrameDef *>(&pageDef), nullptr);
            const FrameId page = view ? CtlViewGetPage(view) : 0;
            if (!page)
                break;
            CtlFrameListAddItem(page, 0, FRIENDS_ITEM_STATUS, GmFriendsStatusProc, nullptr);
            // The group number travels as the creation argument and also fixes the item id, by
            // which Group finds the frame later.
            for (unsigned g = 0; g < FRIENDS_GROUPS; ++g)
                CtlFrameListAddItem(page, 0x300, FRIENDS_ITEM_FIRST_GROUP + (int32_t)g, GmFriendsGroupProc, AsWord(g));
            unsigned cursor = 0;
            while (const FriendEntry * entry = FriendEnum(&cursor))
                AddEntry(list, entry);
            // Runs after the fill, since a group's visibility depends on whether it has entries.
            UpdateLimits(list);
            for (uint32_t msgId : s_listMessages)
                FrameSubscribe(list, msgId);
            break;
        }
        case UI_MSG_FRIEND_ADDED:
            if (const UiMsgFriendEntry * m = static_cast<const UiMsgFriendEntry *>(msg))
                AddEntry(list, m->entry);
            UpdateLimits(list);
            ResetAddBoxes(list, true);
            return 0;
        case UI_MSG_FRIEND_ERROR:
            ResetAddBoxes(list, false);
            return 0;
        case UI_MSG_FRIEND_REMOVED:
            if (const UiMsgFriendRemoved * m = static_cast<const UiMsgFriendRemoved *>(msg))
                RemoveEntry(list, m->friendId);
            UpdateLimits(list);
            ResetAddBoxes(list, true);
            return 0;
        // The entry is taken out and added anew, which rebuilds its texts and moves it when its
        // group changed: a friend going from status 0 to 1 passes from group 1 to group 0.
        case UI_MSG_FRIEND_CHANGED:
            if (const UiMsgFriendChanged * m = static_cast<const UiMsgFriendChanged *>(msg); m && m->entry) {
                RemoveEntry(list, m->entry->friendId);
                AddEntry(list, m->entry);
            }
            // Changing a category shifts the counts, so the add boxes may gain or lose their room
            // here.
            UpdateLimits(list);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Sort test for the entry list: true when a belongs after b, by friend name without regard to
// case. An item's child id is its friend id; when either entry is gone the order is left as it is.
static bool EntryAfter (FrameId a, FrameId b) {
    const FriendEntry * ea = FriendGet((unsigned)FrameGetChildId(a));
    const FriendEntry * eb = FriendGet((unsigned)FrameGetChildId(b));
    if (!ea || !eb)
        return false;
    return StrCmpI(ea->friendName, eb->friendName) > 0;
}

int32_t GmFriendsGroupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId group = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            // The group is itself a frame list, which is why its header, boxes and entries can be
            // added as items.
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg)) {
                *query->baseProc = CtlFrameListProc;
                *query->baseParam = nullptr;
            }
            return 0;
        case FRAME_MSG_CREATE: {
            // The message points to a slot holding the group number. Without it the number becomes
            // FRIENDS_GROUPS, which is logged and leaves the group empty.
            const unsigned index = msg ? (unsigned)reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : FRIENDS_GROUPS;
            if (index >= FRIENDS_GROUPS) {
                LogMsg(1, L"Friends: group %u does not exist", index);
                break;
            }
            // Has to come before UpdateGroupShown, which looks up the open bit by this number.
            FrameSetUserData(group, index);
            const GroupRow & row = s_groups[index];
            const FrameId header = CtlFrameListAddItem(group, 0, FRIENDS_GROUP_ITEM_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(TextEncode(row.headerText)));
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, AsWord(GmFriendsGroupIsOpen(index)), nullptr);
            if (row.flags & GROUP_FLAG_ADD) {
                const FrameId box = CtlFrameListAddItem(group, 0x92e000, FRIENDS_GROUP_ITEM_ADD, UiCtlEditProc, nullptr);
                FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, AsWord(FRIEND_NAME_CHARS), nullptr);
                FrameSendMessage(box, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(TEXT_ADD_PROMPT)), nullptr);
            }
            if (row.flags & GROUP_FLAG_ADD_IGNORED) {
                const FrameId box = CtlFrameListAddItem(group, 0x92e000, FRIENDS_GROUP_ITEM_ADD_IGNORED, UiCtlEditProc, nullptr);
                FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, AsWord(FRIEND_NAME_CHARS), nullptr);
                FrameSendMessage(box, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(TEXT_ADD_IGNORED_PROMPT)), nullptr);
            }
            const FrameId entries = CtlFrameListAddItem(group, 0, FRIENDS_GROUP_ITEM_ENTRIES, CtlFrameListProc, nullptr);
            // Each entry added later triggers a sort through this handler.
            FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void *>(&EntryAfter), nullptr);
            UpdateGroupShown(group);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (!n)
                break;
            const unsigned index = GroupIndex(group);
            if (n->childId == FRIENDS_GROUP_ITEM_HEADER && n->notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED && index < FRIENDS_GROUPS) {
                // Changes the group's own bit alone. With all five open the mask is 0x1f, and
                // closing group 2 leaves 0x1b. The mask outlives the window, so the state returns
                // when it is opened again.
                if (n->value)
                    s_openMask |= 1u << index;
                else
                    s_openMask &= ~(1u << index);
                UpdateGroupShown(group);
                return 0;
            }
            if ((n->childId == FRIENDS_GROUP_ITEM_ADD || n->childId == FRIENDS_GROUP_ITEM_ADD_IGNORED) && index < FRIENDS_GROUPS) {
                const FrameId box = n->frameId;
                switch (n->notifyId) {
                    case CTL_EDIT_NOTIFY_ENTER: {
                        wchar_t typed[FRIEND_NAME_CHARS + 1];
                        CtlEditGetText(box, FRIEND_NAME_CHARS + 1, typed);
                        if (!typed[0])
                            return 0;
                        // Disabled before AddName, so that an answer arriving during the call can
                        // enable the box again without being overridden afterwards.
                        FrameEnable(box, 0);
                        // The box is freed at once when no answer is expected, provided the frame
                        // still exists after the call.
                        if (!AddName(index, typed) && FrameIsValid(box))
                            FrameEnable(box, 1);
                        return 0;
                    }
                    // Escape discards the typed text, while Tab below gives up the focus and keeps
                    // it.
                    case CTL_EDIT_NOTIFY_ESCAPE:
                        CtlEditSetText(box, L"");
                        FrameSetFocus(0);
                        return 0;
                    case CTL_EDIT_NOTIFY_TAB:
                        FrameSetFocus(0);
                        return 0;
                    default:
                        break;
                }
            }
            break;
        }
        case FRIENDS_GROUP_MSG_ADD:
            if (const FriendEntry * entry = static_cast<const FriendEntry *>(msg)) {
                const FrameId entries = Entries(group);
                // The friend id serves as the item id, which removal, sorting and the entry's
                // actions rely on. There is no test for duplicates here, which is why a changed
                // entry is removed before it is added again.
                CtlFrameListAddItem(entries, 0, (int32_t)entry->friendId, GmFriendEntryProc, const_cast<FriendEntry *>(entry));
                CtlFrameListSort(entries);
                UpdateGroupShown(group);
            }
            return 0;
        case FRIENDS_GROUP_MSG_ENABLE_ADD:
            for (int32_t item : { FRIENDS_GROUP_ITEM_ADD, FRIENDS_GROUP_ITEM_ADD_IGNORED })
                if (const FrameId box = CtlFrameListGetItemFrameId(group, item))
                    FrameEnable(box, reinterpret_cast<uintptr_t>(msg) != 0);
            UpdateGroupShown(group);
            return 0;
        case FRIENDS_GROUP_MSG_REMOVE: {
            const int32_t code = (int32_t) reinterpret_cast<uintptr_t>(msg);
            const FrameId entries = Entries(group);
            // The removal request goes to all the groups, so a missing id is normal here.
            if (entries && CtlFrameListGetItemFrameId(entries, code))
                FrameSendMessage(entries, CTL_FRAMELIST_MSG_REMOVE_ITEM, AsWord((uint32_t)code), nullptr);
            UpdateGroupShown(group);
            return 0;
        }
        case FRIENDS_GROUP_MSG_RESET_ADD: {
            const bool clear = reinterpret_cast<uintptr_t>(msg) != 0;
            for (int32_t item : { FRIENDS_GROUP_ITEM_ADD, FRIENDS_GROUP_ITEM_ADD_IGNORED }) {
                const FrameId box = CtlFrameListGetItemFrameId(group, item);
                if (!box)
                    continue;
                // A full list keeps its box disabled.
                const bool room = item == FRIENDS_GROUP_ITEM_ADD ? FriendGetCategoryCount(FRIEND_CATEGORY_FRIEND) < FRIENDS_MAX : FriendGetCategoryCount(FRIEND_CATEGORY_IGNORED) < FRIENDS_IGNORED_MAX;
                FrameEnable(box, room);
                if (clear) {
                    CtlEditSetText(box, L"");
                    // Gives up the focus only if this box holds it, so typing elsewhere is not
                    // interrupted.
                    if (FrameHasFocus(box))
                        FrameSetFocus(0);
                }
            }
            UpdateGroupShown(group);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// An entry's action by its action button or a double click.
void EntryAction (FrameId frame, uint32_t action) {
    // The entry is looked up anew by its id and not kept in the frame, so an action on an entry
    // that has since been removed does nothing.
    const unsigned friendId = (unsigned)FrameGetChildId(frame);
    const FriendEntry * entry = FriendGet(friendId);
    if (!entry)
        return;
    switch (action) {
        case 0: {
            // The length is bounded by the field size, so a name that fills its field without a
            // terminator is still copied correctly. The copy lives until the broadcast returns.
            const std::wstring character(entry->characterName, wcsnlen(entry->characterName, FRIEND_NAME_CHARS));
            UiMsgWhisperTo whisper = { character.c_str() };
            FrameBroadcast(UI_MSG_WHISPER_TO, &whisper, nullptr);
            break;
        }
        case 1:
            FriendSetCategory(friendId, FRIEND_CATEGORY_FRIEND);
            break;
        // Two action numbers lead to the same removal.
        case 2:
        case 4:
            FriendRemove(friendId);
            break;
        case 3:
            FriendSetCategory(friendId, FRIEND_CATEGORY_IGNORED);
            break;
        case 5: {
            // The entry list's parent is the group.
            const FrameId group = FrameGetParent(FrameGetParent(frame));
            if (group) {
                // A group holds at most one rename dialog; opening another replaces it.
                if (const FrameId open = FrameGetChild(group, FRIENDS_GROUP_CHILD_RENAME))
                    FrameDestroy(open);
                // The dialog belongs to the group and not to the entry frame, because that frame
                // is destroyed and rebuilt whenever the entry changes.
                FrameCreate(group, 0x30, FRIENDS_GROUP_CHILD_RENAME, GmFriendRenameProc, const_cast<FriendEntry *>(entry), nullptr);
            }
            break;
        }
        default:
            break;
    }
}

} // namespace

int32_t GmFriendEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message points to a slot that holds the entry's pointer, hence the double
            // indirection.
            const FriendEntry * entry = msg ? *static_cast<const FriendEntry * const *>(msg) : nullptr;
            if (!entry)
                break;
            const unsigned kind = GroupOf(*entry);
            // The group is fixed at creation and later decides whether a double click whispers. A
            // move to another group makes a new frame.
            FrameSetUserData(frame, kind);
            const uint32_t actions = kind < FRIENDS_GROUPS ? s_groups[kind].flags & GROUP_ACTIONS : 0;
            const std::wstring friendName(entry->friendName, wcsnlen(entry->friendName, FRIEND_NAME_CHARS));
            const std::wstring characterName(entry->characterName, wcsnlen(entry->characterName, FRIEND_NAME_CHARS));
            TArray<wchar_t> codedName;
            TextEncodeFormatTo(&codedName, UI_TEXT_LITERAL, 7, friendName.c_str(), 0);
            GmCharActionCreate create = { actions, codedName.Ptr() };
            FrameCreate(frame, 0, FRIENDS_ENTRY_CHILD_ACTION, GmCharActionProc, &create, nullptr);
            TArray<wchar_t> shown;
            // The character name is added just in groups 0, 3 and 4, and only if it differs. A
            // friend "Ann" playing "Bob" shows both names in group 0 but just "Ann" in group 1.
            if (kind != 1 && kind != 2 && !characterName.empty() && characterName != friendName)
                TextEncodeFormatTo(&shown, TEXT_NAMES, 7, friendName.c_str(), 8, characterName.c_str(), 0);
            else
                TextEncodeFormatTo(&shown, UI_TEXT_LITERAL, 7, friendName.c_str(), 0);
            const FrameId name = FrameCreate(frame, (actions & 1) ? 0xa0000 : 0xa0002, FRIENDS_ENTRY_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(shown.Ptr()), nullptr);
            const uint32_t color = kind == 0 ? FRIENDS_COLOR_ONLINE : kind == 1 ? FRIENDS_COLOR_OFFLINE
                                                                                : FRIENDS_COLOR_OTHER;
            // NameClassProc reads this colour back when the mouse leaves the name.
            FrameSetUserData(name, color);
            CtlTextSetColor(name, color);
            FrameAddClass(name, NameClassProc, 0);
            // Statuses 2 and 3 have a text; with any other the status child stays empty.
            const uint32_t statusText = entry->status == 2 ? TEXT_STATUS_2 : entry->status == 3 ? TEXT_STATUS_3
                                                                                                : 0;
            const FrameId status = FrameCreate(frame, CTLTEXT_STYLE_RIGHT, FRIENDS_ENTRY_CHILD_STATUS, CtlTextProc, statusText ? const_cast<wchar_t *>(TextEncode(statusText)) : nullptr, nullptr);
            CtlTextSetColor(status, FRIENDS_COLOR_OTHER);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 1, 0, 1 };
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg)) {
                MathVec2 button{}, status{};
                const FrameId action = FrameGetChild(frame, FRIENDS_ENTRY_CHILD_ACTION);
                const FrameId statusText = FrameGetChild(frame, FRIENDS_ENTRY_CHILD_STATUS);
                FrameMeasure(&button, action, MathVec2{ layout->width, layout->height });
                FrameMeasure(&status, statusText, MathVec2{ layout->width, layout->height });
                FrameSetRect(action, MathVec2{ 0, 0 }, MathVec2{ button.x, layout->height });
                FrameSetRect(statusText, MathVec2{ layout->width - status.x, 0 }, MathVec2{ status.x, layout->height });
                // The name gets what the button and status leave: at width 200 with 20 and 50
                // taken it is 130 wide, starting at 20. The clamp below stops a narrow row from
                // giving a negative width.
                const float nameWidth = layout->width - button.x - status.x;
                FrameSetRect(FrameGetChild(frame, FRIENDS_ENTRY_CHILD_NAME), MathVec2{ button.x, 0 }, MathVec2{ nameWidth > 0 ? nameWidth : 0, layout->height });
            }
            return 0;
        case FRAME_MSG_MEASURE:
            if (FrameMsgMeasure * measure = static_cast<FrameMsgMeasure *>(msg); measure && measure->size) {
                MathVec2 name{};
                // The height follows the name with a minimum of 16, so a name 14 high still gives
                // a row of 16. The width is taken as offered.
                FrameMeasure(&name, FrameGetChild(frame, FRIENDS_ENTRY_CHILD_NAME), MathVec2{ measure->width, measure->height });
                *measure->size = MathVec2{ measure->width, name.y > 16 ? name.y : 16 };
            }
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            if (const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg)) {
                const unsigned kind = FrameGetUserData(frame);
                // Needs the first mouse button, a double click and action bit 0 in the group's
                // row, so groups 0, 3 and 4 whisper while 1 and 2 do not.
                if (mouse->button == 0 && (mouse->doubleClick & 1) && kind < FRIENDS_GROUPS && (s_groups[kind].flags & 1)) {
                    EntryAction(frame, 0);
                    return 0;
                }
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (!n || n->childId != FRIENDS_ENTRY_CHILD_ACTION || n->notifyId != CHAR_ACTION_NOTIFY_CHOSEN)
                break;
            EntryAction(frame, n->value);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmFriendsStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const wchar_t * own = CharCliPlayerGetName(MissionCliGetPlayerId());
            TArray<wchar_t> coded;
            // A missing player name is shown as empty text.
            TextEncodeFormatTo(&coded, UI_TEXT_LITERAL, 7, own ? own : L"", 0);
            const FrameId name = FrameCreate(frame, 0, FRIENDS_STATUS_CHILD_NAME, CtlTextProc, const_cast<wchar_t *>(coded.Ptr()), L"CharName");
            CtlTextSetColor(name, FRIENDS_COLOR_ONLINE);
            FrameSetTextStyle(name, 8);
            FrameSendMessage(name, CTLTEXT_MSG_SET_STYLE_FLAGS, AsWord(16), nullptr);
            FrameCreate(frame, 0, FRIENDS_STATUS_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_STATUS_LABEL)), L"StatusLabel");
            const FrameId list = FrameCreate(frame, 0, FRIENDS_STATUS_CHILD_LIST, UiCtlDropListProc, nullptr, L"StatusList");
            // The loop index is stored with each item and comes back in the change notification,
            // where it is turned into a status.
            for (unsigned i = 0; i < 4; ++i)
                CtlDropListAddCodedItem(list, TextEncode(s_statusLabels[i]), i);
            const unsigned index = GmFriendsIndexOfStatus(FriendGetStatus());
            // A status without a position in the table leaves the list without a selection.
            if (index < 4)
                CtlDropListSetSelection(list, index);
            FrameApplyForm(frame, L"FriendsListStatus");
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            if (const FrameNotify * n = static_cast<const FrameNotify *>(msg)) {
                if (n->childId == FRIENDS_STATUS_CHILD_LIST && n->notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                    const unsigned status = GmFriendsStatusOfIndex(n->value);
                    if (status < FRIEND_STATUSES)
                        FriendSetStatus(status);
                    return 0;
                }
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The rename dialog.

namespace {

FrameId RenameChild (const GmFriendRenameInstance * r, int32_t id) {
    return FrameGetChild(r->frame, id);
}

// Acts on a change only. The error line takes up height, so showing or hiding it needs a new
// layout.
void ShowError (GmFriendRenameInstance * r, bool show) {
    if (r->errorShown != show) {
        r->errorShown = show;
        FrameShow(RenameChild(r, FRIEND_RENAME_CHILD_ERROR), show);
        FrameInvalidateLayout(r->frame);
    }
}

void SetError (GmFriendRenameInstance * r, const wchar_t coded[]) {
    CtlTextSetCodedText(RenameChild(r, FRIEND_RENAME_CHILD_ERROR), coded);
    // Resetting the flag makes ShowError run its full path even if an error is already visible,
    // because the new text may need a different height.
    r->errorShown = false;
    ShowError(r, true);
}

// Runs on every edit of the new name. A copy is validated and filtered, and wherever it then
// differs from the typed text the characters are marked and OK is blocked.
void CheckName (GmFriendRenameInstance * r) {
    const FrameId box = RenameChild(r, FRIEND_RENAME_CHILD_NEW);
    wchar_t typed[FRIEND_NAME_CHARS + 1];
    CtlEditGetText(box, FRIEND_NAME_CHARS + 1, typed);
    wchar_t copy[FRIEND_NAME_CHARS + 1];
    unsigned flags = 0;
    const bool invalid = ChatTextValidate(copy, typed, FRIEND_NAME_CHARS + 1, GcGetTerritory(), true, &flags) != 0;
    ChatFilterBuiltIn(copy, 1);
    const unsigned typedChars = (unsigned)wcslen(typed);
    const unsigned copyChars = (unsigned)wcslen(copy);
    uint32_t marks[FRIEND_NAME_CHARS + 1] = {};
    bool changed = false;
    for (unsigned i = 0; i < typedChars; ++i) {
        // Typed "abXd" with the copy "ab*d" gives the marks 0, 0, 1, 0. Characters past the end of
        // a shortened copy are marked too.
        marks[i] = i >= copyChars || copy[i] != typed[i] ? 1 : 0;
        changed |= marks[i] != 0;
    }
    // An unchanged name sends no marks, which removes those of an earlier edit.
    const CtlEditMarks set = { changed ? typedChars : 0, changed ? marks : nullptr };
    FrameSendMessage(box, CTL_EDIT_MSG_SET_MARKS, const_cast<CtlEditMarks *>(&set), nullptr);
    const FrameId ok = RenameChild(r, FRIEND_RENAME_CHILD_OK);
    if (!changed) {
        // Any visible error goes away here, including one from a refused rename. OK still needs at
        // least one character.
        ShowError(r, false);
        FrameEnable(ok, typed[0] != 0);
        return;
    }
    FrameEnable(ok, 0);
    // An error that does not come from the filter stays while the name is still invalid, which
    // avoids a new text and layout on each keystroke.
    if (r->errorShown && !r->filterError && invalid)
        return;
    r->filterError = !invalid;
    TArray<wchar_t> coded;
    TextEncodeFormatTo(&coded, invalid ? FRIEND_TEXT_RENAME_INVALID : FRIEND_TEXT_RENAME_FILTERED, 7, typed, 0);
    SetError(r, coded.Ptr());
}

void Layout (const GmFriendRenameInstance * r, float width, float height) {
    // From the top: the texts and boxes, the error (when shown); the
    // buttons' row at the bottom.
    float top = 0;
    auto place = [&] (int32_t id, float minWidth, float gapAfter) {
        const FrameId child = RenameChild(r, id);
        MathVec2 size{};
        FrameMeasure(&size, child, MathVec2{ width, height });
        if (size.x < minWidth)
            size.x = minWidth;
        top += size.y;
        // Heights count up from the bottom, so the offset is taken from the full height. At height
        // 200 a first text 15 high lands at 185; after the gap of 1, a box 20 high lands at 164.
        FrameSetRect(child, MathVec2{ 0, height - top }, size);
        top += gapAfter;
    };
    place(2, 0, 1);
    place(FRIEND_RENAME_CHILD_CURRENT, 250, 10);
    place(4, 0, 1);
    // The gap shrinks from 15 to 4 when the error line follows, keeping it close to the box.
    place(FRIEND_RENAME_CHILD_NEW, 250, r->errorShown ? 4 : 15);
    if (r->errorShown)
        place(FRIEND_RENAME_CHILD_ERROR, 0, 4);
    float x = 0;
    for (int32_t id : { FRIEND_RENAME_CHILD_OK, FRIEND_RENAME_CHILD_CANCEL }) {
        const FrameId button = RenameChild(r, id);
        MathVec2 size{};
        FrameMeasure(&size, button, MathVec2{ width, height });
        // Buttons are at least 110 wide with 5 between them, so two short ones start at 0 and 115.
        if (size.x < 110)
            size.x = 110;
        FrameSetRect(button, MathVec2{ x, 0 }, size);
        x += size.x + 5;
    }
}

} // namespace

int32_t GmFriendRenameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Null before creation and after destruction, so the cases that use the record test it first.
    GmFriendRenameInstance * r = hdr.param ? static_cast<GmFriendRenameInstance *>(*hdr.param) : nullptr;
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = UiCtlDlgProc;
            return 0;
        case FRAME_MSG_CREATE: {
            const FriendEntry * entry = msg ? *static_cast<const FriendEntry * const *>(msg) : nullptr;
            ASSERT(hdr.param && !r);
            r = new GmFriendRenameInstance{ frame, 0, {}, {}, {}, false, false, false };
            *hdr.param = r;
            if (entry) {
                r->friendId = entry->friendId;
                memcpy(r->guid, entry->guid, sizeof(r->guid));
                // One character fewer than the field is copied; the record starts zeroed, so the
                // last position stays the terminator.
                wcsncpy(r->current, entry->friendName, FRIEND_NAME_CHARS - 1);
            }
            const FrameId ok = FrameCreate(frame, 0x224000, FRIEND_RENAME_CHILD_OK, UiCtlBtnProc, nullptr, nullptr);
            CtlBtnSetCodedText(ok, TextEncode(445));
            // Stays disabled until CheckName accepts a name.
            FrameEnable(ok, 0);
            const FrameId cancel = FrameCreate(frame, 0x222000, FRIEND_RENAME_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
            CtlBtnSetCodedText(cancel, TextEncode(444));
            FrameCreate(frame, 0, 2, CtlTextProc, const_cast<wchar_t *>(TextEncode(87531)), nullptr);
            const FrameId current = FrameCreate(frame, 0x200000, FRIEND_RENAME_CHILD_CURRENT, UiCtlEditProc, nullptr, nullptr);
            CtlEditSetText(current, r->current);
            FrameSendMessage(current, CTL_EDIT_MSG_SET_READ_ONLY, AsWord(1), nullptr);
            FrameCreate(frame, 0, 4, CtlTextProc, const_cast<wchar_t *>(TextEncode(87532)), nullptr);
            const FrameId box = FrameCreate(frame, 0x220000, FRIEND_RENAME_CHILD_NEW, UiCtlEditProc, nullptr, nullptr);
            FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, AsWord(FRIEND_NAME_CHARS), nullptr);
            const FrameId error = FrameCreate(frame, 0x300, FRIEND_RENAME_CHILD_ERROR, CtlTextProc, nullptr, nullptr);
            CtlTextSetColor(error, 0xFFFC423B);
            // Hidden to agree with errorShown, which starts as false.
            FrameShow(error, 0);
            FrameSetFocus(box);
            FrameSubscribe(frame, UI_MSG_FRIEND_RENAMED);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete r;
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (!r || !n)
                break;
            if (n->childId == FRIEND_RENAME_CHILD_OK && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                const FriendEntry * entry = FriendGet(r->friendId);
                // If the entry is gone or its guid differs, the click does nothing and the dialog
                // stays open.
                if (!entry || memcmp(entry->guid, r->guid, sizeof(r->guid)))
                    return 0;
                wchar_t name[FRIEND_NAME_CHARS + 1];
                CtlEditGetText(RenameChild(r, FRIEND_RENAME_CHILD_NEW), FRIEND_NAME_CHARS, name);
                // All three controls are locked while the request is under way, so a second one
                // cannot be started.
                FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_NEW), 0);
                FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_CANCEL), 0);
                FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_OK), 0);
                const unsigned category = FriendRename(r->friendId, name);
                // These two categories mean that a request went out and a broadcast will answer
                // it.
                if (category == FRIEND_CATEGORY_FRIEND || category == FRIEND_CATEGORY_IGNORED) {
                    r->pending = true;
                    r->requested = name;
                } else {
                    // Nothing was sent: the dialog stays usable.
                    LogMsg(1, L"Friends: the entry of \"%s\" cannot be renamed in its list", r->current);
                    FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_NEW), 1);
                    FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_CANCEL), 1);
                    FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_OK), 1);
                }
                return 0;
            }
            if (n->childId == FRIEND_RENAME_CHILD_CANCEL && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                FrameDestroy(frame);
                return 0;
            }
            if (n->childId == FRIEND_RENAME_CHILD_NEW && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                CheckName(r);
                return 0;
            }
            break;
        }
        case UI_MSG_FRIEND_RENAMED: {
            const UiMsgFriendRenamed * m = static_cast<const UiMsgFriendRenamed *>(msg);
            // The broadcast may concern another rename, so it is accepted only while one is
            // pending here and the name matches, ignoring case.
            if (!r || !m || !r->pending || !m->newName || StrCmpI(m->newName, r->requested.c_str()))
                return 0;
            r->pending = false;
            if (!m->errorCode) {
                FrameDestroy(frame);
                return 0;
            }
            // OK is left disabled on purpose: it comes back once an edit passes CheckName, so the
            // refused name is not simply sent again.
            FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_NEW), 1);
            FrameEnable(RenameChild(r, FRIEND_RENAME_CHILD_CANCEL), 1);
            const unsigned textId = ChatNoticeText(m->errorCode);
            TArray<wchar_t> coded;
            // An error code without a notice text falls back to text 3.
            TextEncodeFormatTo(&coded, textId ? textId : 3, 7, m->newName, 0);
            SetError(r, coded.Ptr());
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg); r && layout)
                Layout(r, layout->width, layout->height);
            // Leaves the switch after placing the children, so the dialog's default handling of
            // the layout runs as well.
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
