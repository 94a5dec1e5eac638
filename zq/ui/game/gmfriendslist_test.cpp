// The friends window: its groups by category and status, the add boxes
// and their limits, names already kept, the status list, collapsed groups;
// the rename dialog; the announcement.
#include "zq/ui/game/gmfriendslist.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/friend/friend.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcharaction.h"
#include "zq/ui/game/gmchat.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Steps at the test's pace: each server answer is one step.
class Friends : public uitest::Interface {
protected:
    // Zero until Create has run, which is how TearDown knows whether there is a list to destroy. A
    // test that destroys the list itself has to call Create again, so that the id here names a
    // live frame.
    FrameId m_list = 0;

    // The base fixture comes up first, and the friend client starts before any test posts an
    // answer or builds a list from the friend table.
    void SetUp () override {
        uitest::Interface::SetUp();
        In([] { FriendCliStart(); });
    }
    // Undoes SetUp in reverse: the list goes while the friend client behind it still runs, and the
    // base interface goes last.
    void TearDown () override {
        In([&] {
            if (m_list)
                FrameDestroy(m_list);
            FriendCliStop();
        });
        uitest::Interface::TearDown();
    }
    // Kept apart from SetUp so that a test can fill the friend table first and check how a new
    // list reads it. The ASSERT ends only this helper, not the calling test.
    void Create () {
        In([&] { m_list = FrameCreate(UiGetRootFrame(), 0, 93, GmFriendsListProc, nullptr, nullptr); });
        ASSERT_TRUE(m_list);
    }
    // The authentication server's answer or presence report.
    template <class T>
    void Notify (const T & record) {
        // The record's own kind serves as the event id. The step that follows lets the event be
        // handled, so a test can check its effect on the very next line.
        ASSERT_TRUE(EventPost(m_context, 0, record.kind, &record, sizeof(record)));
        Pass(1);
    }
    // Category 1 files the name as a friend, 2 as ignored, and 0 takes the entry out again. A
    // non-zero error turns the answer into a refusal.
    void Answer (uint32_t category, uint32_t guid, const wchar_t name[], uint32_t error = 0) {
        GcNetEventFriendAnswer e = {};
        e.kind = GC_NET_EVENT_FRIEND_ANSWER;
        e.errorCode = error;
        e.category = category;
        // The small test number fills just the first four bytes and the rest stay zero, so
        // different numbers give different ids.
        std::memcpy(e.guid, &guid, 4);
        // 19 is FRIEND_NAME_CHARS - 1. wcsncpy writes no terminator after a name of 19 characters
        // or more, so such a name relies on the record having been zeroed above.
        wcsncpy(e.characterName, name, 19);
        wcsncpy(e.friendName, name, 19);
        Notify(e);
    }
    // The guid has to be the one given to Answer, since it ties the report to the kept entry. In
    // these tests statuses 1 and 2 put a friend in group 0, and 0 and 4 put it in group 1.
    void Presence (uint32_t guid, const wchar_t name[], uint32_t status) {
        GcNetEventFriendPresence e = {};
        e.kind = GC_NET_EVENT_FRIEND_PRESENCE;
        std::memcpy(e.guid, &guid, 4);
        wcsncpy(e.friendName, name, 19);
        e.status = status;
        wcsncpy(e.characterName, name, 19);
        Notify(e);
    }
    FrameId Group (unsigned g) {
        FrameId group = 0;
        In([&] { group = GmFriendsListGetGroup(m_list, g); });
        return group;
    }
    // The names of a group's entries in their order.
    std::vector<std::wstring> Names (unsigned g) {
        // Reads the names through the frames, not straight from the friend table, so the result
        // shows what the group displays and in which order.
        std::vector<std::wstring> names;
        In([&] {
            const FrameId entries = CtlFrameListGetItemFrameId(GmFriendsListGetGroup(m_list, g), FRIENDS_GROUP_ITEM_ENTRIES);
            // A child's id is its friend id, which leads back to the table row. A frame whose
            // friend is no longer in the table adds no name.
            for (FrameId e = FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0); e; e = FrameGetRelative(entries, FRAME_REL_NEXT_CHILD, e))
                if (const FriendEntry * entry = FriendGet((unsigned)FrameGetChildId(e)))
                    names.push_back(entry->friendName);
        });
        return names;
    }
    // The default item is the box for friends. The ignored group has its box under
    // FRIENDS_GROUP_ITEM_ADD_IGNORED, so the caller must pass that item for group 2.
    FrameId AddBox (unsigned g, int32_t item = FRIENDS_GROUP_ITEM_ADD) {
        FrameId box = 0;
        In([&] { box = CtlFrameListGetItemFrameId(GmFriendsListGetGroup(m_list, g), item); });
        return box;
    }
    // Setting the text alone asks for nothing; the notification to the parent stands in for the
    // Enter key.
    void Enter (FrameId box, const wchar_t text[]) {
        In([&] {
            CtlEditSetText(box, text);
            FrameNotifyParent(box, CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        });
    }
    std::wstring Text (FrameId box) {
        // Much larger than a friend's name, so a shortened result shows the limit of the box and
        // not of this buffer.
        wchar_t text[64] = {};
        In([&] { CtlEditGetText(box, 64, text); });
        return text;
    }
    bool Enabled (FrameId frame) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(frame); });
        return enabled;
    }
};

TEST_F(Friends, EntriesSitInTheirGroupsByCategoryAndStatus) {
    Answer(1, 1, L"Zed");
    Answer(1, 2, L"amy");
    Answer(1, 3, L"Bob");
    Answer(2, 4, L"Troll");
    In([] {
        // Categories 3 and 4 need no server answer: the entries are in the table at once and
        // appear in groups 3 and 4.
        FriendAdd(L"Cli", L"Cli", 3);
        FriendAdd(L"Four", L"Four", 4);
    });
    Presence(1, L"Zed", 1);
    Presence(3, L"Bob", 4);
    // The list is built after the table is filled, so the first checks cover the initial fill and
    // the later ones cover updates to a living list.
    Create();
    EXPECT_EQ(Names(0), (std::vector<std::wstring>{ L"Zed" }));
    // Offline, and status 4 counted as offline, by name without case.
    EXPECT_EQ(Names(1), (std::vector<std::wstring>{ L"amy", L"Bob" }));
    EXPECT_EQ(Names(2), (std::vector<std::wstring>{ L"Troll" }));
    EXPECT_EQ(Names(3), (std::vector<std::wstring>{ L"Cli" }));
    EXPECT_EQ(Names(4), (std::vector<std::wstring>{ L"Four" }));
    // Going online and offline moves the entry and its colour.
    Presence(2, L"amy", 2);
    Presence(1, L"Zed", 0);
    EXPECT_EQ(Names(0), (std::vector<std::wstring>{ L"amy" }));
    EXPECT_EQ(Names(1), (std::vector<std::wstring>{ L"Bob", L"Zed" }));
    In([&] {
        const FrameId entries = CtlFrameListGetItemFrameId(GmFriendsListGetGroup(m_list, 1), FRIENDS_GROUP_ITEM_ENTRIES);
        // Group 1 now holds Bob and Zed in that order, so the last child is Zed.
        const FrameId zed = FrameGetRelative(entries, FRAME_REL_LAST_CHILD, 0);
        // Starts at a value that is not the expected colour, so a message left unanswered fails
        // the check.
        uint32_t color = 0;
        FrameSendMessage(FrameGetChild(zed, FRIENDS_ENTRY_CHILD_NAME), CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        EXPECT_EQ(color, FRIENDS_COLOR_OFFLINE);
    });
    // A removed entry leaves every group.
    In([] { FriendRemove(FriendFindByName(L"Cli")->friendId); });
    EXPECT_TRUE(Names(3).empty());
    In([&] {
        const FrameId page = GmFriendsListGetPage(m_list);
        // An empty group is hidden as an item of the page: group 3 is item 2 + 3 = 5. Group 4,
        // item 6, still holds Four and stays shown.
        EXPECT_FALSE(CtlFrameListIsItemShown(page, FRIENDS_ITEM_FIRST_GROUP + 3));
        EXPECT_TRUE(CtlFrameListIsItemShown(page, FRIENDS_ITEM_FIRST_GROUP + 4));
    });
}

TEST_F(Friends, FullListsDisableTheirAddBoxes) {
    // Fills the friends to exactly 100, with guids 100 to 199.
    for (uint32_t i = 0; i < FRIENDS_MAX; ++i)
        Answer(1, 100 + i, (L"Pal" + std::to_wstring(i)).c_str());
    // Stops one short of the limit: i runs from 0 to 18, giving 19 ignored names with guids 300 to
    // 318, clear of the friends' guids.
    for (uint32_t i = 0; i + 1 < FRIENDS_IGNORED_MAX; ++i)
        Answer(2, 300 + i, (L"Foe" + std::to_wstring(i)).c_str());
    Create();
    const FrameId friendBox = AddBox(0);
    const FrameId ignoredBox = AddBox(2, FRIENDS_GROUP_ITEM_ADD_IGNORED);
    ASSERT_TRUE(friendBox && ignoredBox);
    EXPECT_FALSE(Enabled(friendBox));
    EXPECT_TRUE(Enabled(ignoredBox));
    // The twentieth ignored name reaches FRIENDS_IGNORED_MAX and closes the box while the list is
    // open.
    Answer(2, 400, L"Foe last");
    EXPECT_FALSE(Enabled(ignoredBox));
    // The server's removal of a friend makes room again.
    Answer(0, 100, L"Pal0");
    // The two limits are counted separately: 99 friends reopen the friends' box, while 20 ignored
    // names keep the other one closed.
    EXPECT_TRUE(Enabled(friendBox));
    EXPECT_FALSE(Enabled(ignoredBox));
}

// A name typed into an add box: normalised, refused when too short,
// moved when already kept, left alone when already in that group.
TEST_F(Friends, NamesTypedIntoTheAddBox) {
    Answer(1, 1, L"Pal");
    In([] { FriendAdd(L"Cli", L"Cli", 3); });
    Create();
    const FrameId box = AddBox(0);
    ASSERT_TRUE(box);
    // Too short: refused, the box keeps the name and stays usable.
    Enter(box, L"x");
    EXPECT_TRUE(Enabled(box));
    // The capital shows that the name is normalised and written back before it is refused.
    EXPECT_EQ(Text(box), L"X");
    // Already a friend: nothing asked, the box usable again.
    Enter(box, L"pal");
    EXPECT_TRUE(Enabled(box));
    // Both groups are added up because the check is about a duplicate, not presence: "pal" matches
    // the kept "Pal" whichever of the two groups holds it.
    EXPECT_EQ(Names(0).size() + Names(1).size(), 1u);
    // A new name waits for the server.
    Enter(box, L"new  friend");
    EXPECT_FALSE(Enabled(box));
    // The answer carries the normalised spelling of what was typed, with a single space and two
    // capitals.
    Answer(1, 2, L"New Friend");
    EXPECT_TRUE(Enabled(box));
    EXPECT_EQ(Text(box), L"");
    // A refusal keeps the typed name.
    Enter(box, L"Nobody");
    EXPECT_FALSE(Enabled(box));
    Answer(1, 0, L"Nobody", 1);
    EXPECT_TRUE(Enabled(box));
    EXPECT_EQ(Text(box), L"Nobody");
    // The box takes no more than the friend table holds: the longest name
    // typed is asked for, never refused as too long.
    Enter(box, L"Abcdefghijklmnopqrstu");
    // 21 letters go in and 19 stay, ending at "s". The disabled box on the next line shows that
    // the shortened name was really asked for.
    EXPECT_EQ(Text(box).size(), FRIEND_NAME_CHARS - 1);
    EXPECT_FALSE(Enabled(box));
}

TEST_F(Friends, ACollapsedGroupStaysCollapsedInTheNextWindow) {
    Answer(2, 4, L"Troll");
    Create();
    In([&] {
        const FrameId header = CtlFrameListGetItemFrameId(GmFriendsListGetGroup(m_list, 2), FRIENDS_GROUP_ITEM_HEADER);
        // The value sent with the notification is the new state: 0 closes the group, 1 opens it.
        FrameNotifyParent(header, UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_FALSE(GmFriendsGroupIsOpen(2));
        const FrameId group = GmFriendsListGetGroup(m_list, 2);
        EXPECT_FALSE(CtlFrameListIsItemShown(group, FRIENDS_GROUP_ITEM_ENTRIES));
        // The header stays when the entries go, otherwise nothing would be left to open the group
        // with.
        EXPECT_TRUE(CtlFrameListIsItemShown(group, FRIENDS_GROUP_ITEM_HEADER));
        FrameDestroy(m_list);
    });
    Create();
    In([&] {
        const FrameId group = GmFriendsListGetGroup(m_list, 2);
        EXPECT_FALSE(CtlFrameListIsItemShown(group, FRIENDS_GROUP_ITEM_ENTRIES));
        const FrameId header = CtlFrameListGetItemFrameId(group, FRIENDS_GROUP_ITEM_HEADER);
        // Besides checking the way back, this restores the open mask, which outlives the window
        // and would leave group 2 closed for later tests in the same run.
        FrameNotifyParent(header, UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1, nullptr);
        EXPECT_TRUE(CtlFrameListIsItemShown(group, FRIENDS_GROUP_ITEM_ENTRIES));
    });
}

// A frame procedure is a plain function and can't capture a test's locals, so the names it hears
// are gathered in this static. It outlives a test, so each use has to clear it first.
std::vector<std::wstring> & Whispers () {
    static std::vector<std::wstring> s_whispers;
    return s_whispers;
}
int32_t WhisperListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Without the subscription the whisper message would not reach this frame. The create message
    // then goes on to FrameDefProc as usual.
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_WHISPER_TO);
    if (hdr.msgId == UI_MSG_WHISPER_TO) {
        Whispers().push_back(static_cast<const UiMsgWhisperTo *>(msg)->name);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The actions an entry's button raises: a whisper, the rename dialog over
// the group, a removal.
TEST_F(Friends, EntryActions) {
    Whispers().clear();
    In([] {
        FriendAdd(L"Cli", L"Cli", 3);
        FrameCreate(UiGetRootFrame(), 0, 97, WhisperListenerProc, nullptr, nullptr);
    });
    Create();
    In([&] {
        const FrameId group = GmFriendsListGetGroup(m_list, 3);
        const FrameId entries = CtlFrameListGetItemFrameId(group, FRIENDS_GROUP_ITEM_ENTRIES);
        const FrameId entry = FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0);
        ASSERT_TRUE(entry);
        const FrameId button = FrameGetChild(entry, FRIENDS_ENTRY_CHILD_ACTION);
        // The value is the chosen action: 0 whispers, 5 opens the rename dialog and 2 removes the
        // entry. Each takes effect within the call, so the checks follow directly. Removal comes
        // last because it takes away the entry the others need.
        FrameNotifyParent(button, CHAR_ACTION_NOTIFY_CHOSEN, 0, nullptr);
        EXPECT_EQ(Whispers(), (std::vector<std::wstring>{ L"Cli" }));
        FrameNotifyParent(button, CHAR_ACTION_NOTIFY_CHOSEN, 5, nullptr);
        const FrameId rename = FrameGetChild(group, FRIENDS_GROUP_CHILD_RENAME);
        ASSERT_TRUE(rename);
        EXPECT_TRUE(FrameHasClass(rename, GmFriendRenameProc));
        FrameNotifyParent(button, CHAR_ACTION_NOTIFY_CHOSEN, 2, nullptr);
        EXPECT_FALSE(FriendFindByName(L"Cli"));
    });
    EXPECT_TRUE(Names(3).empty());
}

TEST(FriendsStatus, TheListsIndicesAndStatuses) {
    // The list's rows are not in numeric order: row 1 is status 3 and row 3 is status 0, so both
    // directions need the mapping.
    const unsigned statuses[4] = { 1, 3, 2, 0 };
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(GmFriendsStatusOfIndex(i), statuses[i]);
        EXPECT_EQ(GmFriendsIndexOfStatus(statuses[i]), i);
    }
    EXPECT_EQ(GmFriendsStatusOfIndex(4), FRIEND_STATUSES);
    // Status 4 can be reported for a friend but has no row in the player's own list.
    EXPECT_EQ(GmFriendsIndexOfStatus(4), FRIEND_STATUSES);
}

TEST_F(Friends, TheStatusListSetsTheOwnStatus) {
    Create();
    In([&] {
        const FrameId row = CtlFrameListGetItemFrameId(GmFriendsListGetPage(m_list), FRIENDS_ITEM_STATUS);
        const FrameId list = FrameGetChild(row, FRIENDS_STATUS_CHILD_LIST);
        ASSERT_TRUE(list);
        EXPECT_EQ(CtlDropListGetCount(list), 4u);
        // Reports row 1 as chosen, which maps to status 3, not to status 1.
        FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, 1, nullptr);
        EXPECT_EQ(FriendGetStatus(), 3u);
    });
}

// The rename dialog: the button waits for a usable name; an entry gone or
// moved leaves it usable; only its own name's answer counts.
class FriendRename : public Friends {
protected:
    // The dialog destroys itself once its rename succeeds, so this id can outlive the frame;
    // FrameIsValid tells.
    FrameId m_dialog = 0;

    void Open (const wchar_t name[]) {
        // The entry must already be in the friend table, since the pointer found there is the
        // create parameter. The cast only fits it to the untyped parameter.
        In([&] { m_dialog = FrameCreate(UiGetRootFrame(), 0x30, 94, GmFriendRenameProc, const_cast<FriendEntry *>(FriendFindByName(name)), nullptr); });
        ASSERT_TRUE(m_dialog);
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_dialog, id); }
    // The change notification is sent by hand after the text is set, because it is what makes the
    // dialog judge the name again.
    void Type (const wchar_t text[]) {
        In([&] {
            CtlEditSetText(Child(FRIEND_RENAME_CHILD_NEW), text);
            FrameNotifyParent(Child(FRIEND_RENAME_CHILD_NEW), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        });
    }
    void Rename () {
        In([&] { FrameNotifyParent(Child(FRIEND_RENAME_CHILD_OK), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    }
    // Sends the interface's own message instead of a server record, so a test can pick the name
    // and error the dialog hears. Error 0 means the rename succeeded.
    void Renamed (const wchar_t name[], uint32_t error) {
        In([&] {
            UiMsgFriendRenamed m = { name, error };
            FrameBroadcast(UI_MSG_FRIEND_RENAMED, &m, nullptr);
        });
    }
};

// The new name takes as many characters as the add boxes and the friend
// table hold, no fewer.
TEST_F(FriendRename, TheNewNameIsAsLongAsAFriendsName) {
    Answer(1, 1, L"Pal");
    Open(L"Pal");
    const std::wstring longest = L"Abcdefghijklmnopqrs";
    // Ties the literal to the constant: if the name length changes, this stops the test before the
    // checks below mislead.
    ASSERT_EQ(longest.size(), FRIEND_NAME_CHARS - 1);
    Type((longest + L"t").c_str());
    EXPECT_EQ(Text(Child(FRIEND_RENAME_CHILD_NEW)), longest);
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
}

TEST_F(FriendRename, TheButtonWaitsForAUsableName) {
    Answer(1, 1, L"Pal");
    Open(L"Pal");
    EXPECT_FALSE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
    Type(L"Buddy");
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
    // "Bu" followed by a combining grave accent, a character that makes the name unusable, so the
    // error text appears as well.
    Type(L"Bu\x0300");
    EXPECT_FALSE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
    In([&] { EXPECT_TRUE(FrameIsShown(Child(FRIEND_RENAME_CHILD_ERROR))); });
    // An empty name disables the button too, but shows no error.
    Type(L"");
    EXPECT_FALSE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
    In([&] { EXPECT_FALSE(FrameIsShown(Child(FRIEND_RENAME_CHILD_ERROR))); });
    Type(L"Buddy");
    Rename();
    // While the request is under way the dialog is locked, Cancel included, until an answer for
    // its name arrives.
    EXPECT_FALSE(Enabled(Child(FRIEND_RENAME_CHILD_NEW)));
    EXPECT_FALSE(Enabled(Child(FRIEND_RENAME_CHILD_CANCEL)));
    // Another name's answer is not this dialog's.
    Renamed(L"Other", 0);
    In([&] { EXPECT_TRUE(FrameIsValid(m_dialog)); });
    // The name matches, so the error unlocks the dialog and is shown. The typed name stays, which
    // lets the next Rename go out without typing again.
    Renamed(L"Buddy", 5);
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_NEW)));
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_CANCEL)));
    In([&] { EXPECT_TRUE(FrameIsShown(Child(FRIEND_RENAME_CHILD_ERROR))); });
    Rename();
    // The lower-case spelling still counts as this dialog's name, and success closes the dialog.
    Renamed(L"buddy", 0);
    In([&] { EXPECT_FALSE(FrameIsValid(m_dialog)); });
}

TEST_F(FriendRename, AnEntryGoneOrMovedLeavesTheDialogUsable) {
    In([] { FriendAdd(L"Cli", L"Cli", 3); });
    Open(L"Cli");
    Type(L"Other");
    Rename();
    // Nothing goes to the server for a client list: the dialog stays usable.
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_NEW)));
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_OK)));
    // The entry the dialog was opened with is now gone, so pressing the button again must cope
    // with a friend that no longer exists.
    In([] { FriendRemove(FriendFindByName(L"Cli")->friendId); });
    Rename();
    EXPECT_TRUE(Enabled(Child(FRIEND_RENAME_CHILD_NEW)));
    // TearDown destroys only m_list, so the dialog left open is destroyed here.
    In([&] { FrameDestroy(m_dialog); });
}

TEST_F(Friends, TheDialogShowsTheReauthenticationWhileOffline) {
    FrameId dialog = 0;
    In([&] { dialog = FrameCreate(UiGetRootFrame(), 0, 95, GmFriendsProc, nullptr, nullptr); });
    In([&] {
        // No online message has arrived yet, so the dialog starts with the panel alone.
        EXPECT_FALSE(FrameGetChild(dialog, FRIENDS_CHILD_LIST));
        EXPECT_TRUE(FrameGetChild(dialog, FRIENDS_CHILD_REAUTH));
    });
    // The message carries the new state as a word, 1 for online.
    const uint32_t online = 1;
    ASSERT_TRUE(EventPost(m_context, 0, FRIENDS_APP_MSG_ONLINE, &online, sizeof(online)));
    Pass(1);
    In([&] {
        EXPECT_TRUE(FrameGetChild(dialog, FRIENDS_CHILD_LIST));
        // The panel is destroyed, not just hidden: one child replaces the other.
        EXPECT_FALSE(FrameGetChild(dialog, FRIENDS_CHILD_REAUTH));
        FrameDestroy(dialog);
    });
}

TEST_F(Friends, TheAnnouncementShowsItsTextInAView) {
    In([] {
        const std::wstring text = TextEncodeFormat(8, 7, L"News", 0);
        // The create parameter is a bare pointer to the text, which stays alive until the end of
        // this block, past the dialog's destruction.
        const FrameId dialog = FrameCreate(UiGetRootFrame(), 0, 96, GmAnnouncementProc, const_cast<wchar_t *>(text.c_str()), nullptr);
        const FrameId view = FrameGetChild(dialog, ANNOUNCEMENT_CHILD_VIEW);
        ASSERT_TRUE(view);
        const FrameId page = CtlViewGetPage(view);
        ASSERT_TRUE(page);
        TArray<wchar_t> coded;
        // Compares the coded form, not the displayed words, so the check shows that the text
        // reached the page unchanged.
        CtlTextMlGetCodedText(page, &coded);
        EXPECT_STREQ(coded.Ptr(), text.c_str());
        FrameDestroy(dialog);
    });
}

} // namespace
