// The quest log: its opening selection, the selection and the active quest
// moving together, the Abandon button and its confirmation, the groups'
// order and open states, the details pages and their tasks.
#include "zq/ui/game/quest/quest.h"

#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"

#include <string>
#include <vector>

namespace {

// Holds a task's text itself instead of its place in the source, so the cases below compare by
// content and not by offsets.
struct Piece {
    std::wstring text;
    bool completed;
};

// Turns the ranges the splitter reports into strings. There is room for 16 pieces, more than any
// case here makes, so the bound plays no part in these results.
std::vector<Piece> Split (const wchar_t text[]) {
    QuestTaskPiece pieces[16];
    const unsigned n = QuestSplitObjectives(text, pieces, 16);
    std::vector<Piece> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back({ std::wstring(text + pieces[i].first, pieces[i].count), pieces[i].completed });
    return out;
}

TEST(QuestObjectives, MarkersSplitTheTextIntoTasks) {
    struct Case {
        const wchar_t * text;
        std::vector<Piece> tasks;
    };
    // In "{s}only{sc}" the first marker is skipped, the task runs from 3 to the brace at 7, and
    // the closing marker then reaches the end of the text, so no empty completed task follows.
    // "{s}a{b}c" gives "a" and, since {b} matches neither marker, "{b}c" with its braces kept.
    const Case cases[] = {
        { L"{s}Find the key.{sc}Open the gate.", { { L"Find the key.", false }, { L"Open the gate.", true } } },
        { L"{S}one{SC}two", { { L"one", false }, { L"two", true } } },
        { L"Talk to the smith.{sc}Bring ore.", { { L"Talk to the smith.", false }, { L"Bring ore.", true } } },
        { L"{s}only{sc}", { { L"only", false } } },
        { L"{sc}", {} },
        { L"", {} },
        // A brace that is no marker starts an open task of its own.
        { L"{s}a{b}c", { { L"a", false }, { L"{b}c", false } } },
    };
    for (const Case & c : cases) {
        const std::vector<Piece> got = Split(c.text);
        // The sizes must agree before the loop, which indexes both vectors by the same i. The text
        // is narrowed for the failure message, which works because the cases are plain ASCII.
        ASSERT_EQ(got.size(), c.tasks.size()) << std::string(c.text, c.text + wcslen(c.text));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.tasks[i].text);
            EXPECT_EQ(got[i].completed, c.tasks[i].completed);
        }
    }
}

TEST(QuestObjectives, TasksPastTheBoundAreLeftOut) {
    std::wstring text;
    for (int i = 0; i < 20; ++i)
        text += L"{s}t";
    // Twenty tasks meet four slots. The return value is the number written, not the number found,
    // so a caller can loop up to it without reading past its array.
    QuestTaskPiece pieces[4];
    EXPECT_EQ(QuestSplitObjectives(text.c_str(), pieces, 4), 4u);
}

// Strings: each of the log's own, and the literal, decode to their
// parameters or to a short word; the rest to nothing.
constexpr unsigned STRINGS = 74000;

// Gives the test's language file its content. The literal and the third group text echo their
// parameter, so a title coded from "Road" reads "Road" again, while the other group texts add a
// word that shows which of them was used. The chosen mission's name becomes "Harbour".
std::wstring StringOf (unsigned id, unsigned missionName) {
    switch (id) {
        case QUEST_TEXT_LITERAL:
        case QUEST_TEXT_GROUP_3:
            return L"%str1%";
        case QUEST_TEXT_GROUP_AREA:
            return L"Area %str1%";
        case QUEST_TEXT_GROUP_1:
            return L"Primary";
        case QUEST_TEXT_GROUP_2:
            return L"Side %str1%";
        case QUEST_TEXT_MARKED_NAME:
            return L"* %str1%";
        case QUEST_TEXT_MISSION_ENTRY:
            return L"Mission";
        case QUEST_TEXT_ORIGIN:
            return L"From %str1%";
        case QUEST_TEXT_ORIGIN_AT:
            return L"From %str1% at %str2%";
        default:
            return id == missionName ? L"Harbour" : L"";
    }
}

// Runs the quest log window against the real client quest table and a language file of its own. A
// test usually stores quests and log entries, calls Open, acts through messages, and reads the
// result back with Selected, Shown, Active and Order.
class QuestLog : public uitest::Interface {
protected:
    CFileTestDir m_dir{ L"zq-questlog" };
    std::wstring m_path;
    // Zero until a window was opened. It keeps its old value when a test destroys the window, so
    // it alone does not prove that the window still exists.
    FrameId m_log = 0;
    unsigned m_mission = 0;
    std::vector<uint32_t> m_cleared;

    // ListenerProc is static and has no fixture to write to, so what it hears goes into one list
    // that outlives each test. SetUp empties it.
    static std::vector<uint32_t> & Heard () {
        static std::vector<uint32_t> s_heard;
        return s_heard;
    }
    // Notes the two messages about the active quest and ends them here. Everything else takes the
    // default path, which the frame needs for its own creation and destruction.
    static int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_QUEST_ACTIVE_CLEARED || hdr.msgId == UI_MSG_QUEST_ACTIVE_SET) {
            Heard().push_back(hdr.msgId);
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }

    void SetUp () override {
        uitest::Interface::SetUp();
        Heard().clear();
        // Looks for the first mission whose name lies within the file written below, so that the
        // name can be decoded. The search starts at 1 because 0 in m_mission means that none was
        // found yet.
        for (unsigned id = 1; id < MISSIONS && !m_mission; ++id)
            if (ConstMissionGetClientData(id).nameTextId > 2000 && ConstMissionGetClientData(id).nameTextId < STRINGS)
                m_mission = id;
        ASSERT_NE(m_mission, 0u);
        // The counter outlives the fixture, so each test in a run gets a file name of its own and
        // does not write over a file set as the language file earlier.
        static unsigned s_files = 0;
        m_path = m_dir.Path((L"quest" + std::to_wstring(++s_files) + L".dat").c_str());
        std::string records;
        const unsigned name = ConstMissionGetClientData(m_mission).nameTextId;
        // A record is written for each id from 0 without gaps, the empty ones included, so the
        // place of a record matches its id. Leaving one out would shift all the strings after it.
        for (unsigned id = 0; id < STRINGS; ++id)
            records += TextWriterPlain(StringOf(id, name));
        ASSERT_TRUE(TestWriteFile(m_path, records));
        In([&] {
            TextSetDownloadFunc(nullptr, STRINGS);
            const wchar_t * paths[] = { m_path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
            CharCliQuestReset();
            // The outpost is the kind of map where an ordinary quest can be abandoned. The mission
            // id supplies the name in the area group's title, "Area Harbour".
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = m_mission;
            const FrameId listener = FrameCreate(UiGetRootFrame(), 0, 71, ListenerProc, nullptr, nullptr);
            FrameSubscribe(listener, UI_MSG_QUEST_ACTIVE_CLEARED);
            FrameSubscribe(listener, UI_MSG_QUEST_ACTIVE_SET);
        });
    }
    void TearDown () override {
        In([&] {
            // A test may have stopped after destroying its window and before opening the next, so
            // the frame is checked as well as the id. The window goes before the table is reset
            // and so does not react to the reset.
            if (m_log && FrameIsValid(m_log))
                FrameDestroy(m_log);
            CharCliQuestReset();
            // The mission context is shared by the whole process, so the map kind changed in SetUp
            // must not reach the next test.
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
        });
        uitest::Interface::TearDown();
    }

    // Wraps plain words as the parameter of the literal string. The log takes coded text only, and
    // StringOf makes this decode to the same words.
    static std::wstring Coded (const wchar_t plain[]) {
        return TextEncodeFormat(QUEST_TEXT_LITERAL, 7, plain, 0);
    }
    // A failed ASSERT inside the lambda leaves the lambda and not the test, so the test body goes
    // on after a store that was refused.
    void Quest (uint32_t id, const wchar_t group[], const wchar_t name[], uint32_t flags = 0) {
        In([&] { ASSERT_TRUE(CharCliQuestStore(id, Coded(group).c_str(), Coded(name).c_str(), flags)); });
    }
    // Entries carry a bullet unless the test passes other flags; passing 0 gives a line without
    // one.
    void LogEntry (uint32_t id, const wchar_t text[], uint32_t flags = CHAR_QUEST_LOG_FLAG_BULLET) {
        In([&] { ASSERT_TRUE(CharCliQuestLogAdd(id, Coded(text).c_str(), flags)); });
    }
    // Gives the window a fixed place and size, then lets it settle, so names and titles are
    // decoded by the time a test reads them.
    void Open () {
        In([&] {
            m_log = FrameCreate(UiGetRootFrame(), 0, 72, QuestLogProc, nullptr, L"Quest");
            ASSERT_TRUE(m_log);
            FrameSetPos(m_log, { 0, 0 });
            FrameSetSize(m_log, { 300, 500 });
        });
        Settled();
    }
    // One round can start work for the next: a name that is decoded may make its entry move in the
    // list. Three rounds let such follow-up work finish before the test looks.
    void Settled () {
        for (int i = 0; i < 3; ++i) {
            Settle();
            Pass(20);
        }
    }
    // The page inside the view is looked up on each call and not kept, because tests destroy and
    // reopen the window and the details page changes with the selection.
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_log, QUEST_LOG_CHILD_LIST)); }
    FrameId Groups () const { return FrameGetChild(List(), QUEST_LIST_CHILD_GROUPS); }
    FrameId Details () const { return CtlViewGetPage(FrameGetChild(m_log, QUEST_LOG_CHILD_DETAILS)); }
    FrameId Abandon () const { return FrameGetChild(m_log, QUEST_LOG_CHILD_ABANDON); }
    QuestTag Selected () {
        // Starts as "none", so a list that gives no answer reads as a list without a selection.
        QuestTag tag = QUEST_TAG_NONE;
        In([&] { FrameSendMessage(List(), QUEST_LIST_MSG_GET_SELECTION, nullptr, &tag); });
        return tag;
    }
    QuestTag Shown () {
        QuestTag tag = QUEST_TAG_NONE;
        In([&] {
            // Without a selection there is no details page to ask, and the tag stays "none".
            if (Details())
                FrameSendMessage(Details(), QUEST_PAGE_MSG_GET_TAG, nullptr, &tag);
        });
        return tag;
    }
    uint32_t Active () {
        uint32_t id = 0;
        float pos[2];
        bool active = false;
        In([&] { active = CharCliQuestGetActive(&id, pos); });
        // 0xFFFFFFFF is this helper's answer for no active quest. The position is fetched because
        // the call wants a place for it, and is then ignored.
        return active ? id : 0xFFFFFFFF;
    }
    static std::wstring Plain (const TArray<wchar_t> & t) {
        std::wstring s;
        // Stops at the first zero as well as at the count, so a terminator stored in the array
        // does not become part of the string and spoil a comparison.
        for (unsigned i = 0; i < t.Count() && t[i]; ++i)
            s.push_back(t[i]);
        return s;
    }
    // The groups' decoded titles, top to bottom, each with its entries'
    // decoded names.
    std::vector<std::wstring> Order () {
        std::vector<std::wstring> order;
        In([&] {
            for (FrameId g = FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0); g; g = FrameGetRelative(Groups(), FRAME_REL_NEXT_CHILD, g)) {
                TArray<wchar_t> title;
                FrameSendMessage(g, QUEST_GROUP_MSG_GET_TITLE, nullptr, &title);
                // The brackets tell a group's title from an entry's name in the flat list:
                // "[Road]", "Alarm", "Zeal".
                order.push_back(L"[" + Plain(title) + L"]");
                const FrameId entries = FrameGetChild(g, QUEST_GROUP_CHILD_ENTRIES);
                for (FrameId e = FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0); e; e = FrameGetRelative(entries, FRAME_REL_NEXT_CHILD, e)) {
                    TArray<wchar_t> name;
                    FrameSendMessage(e, QUEST_ENTRY_MSG_GET_NAME, nullptr, &name);
                    order.push_back(Plain(name));
                }
            }
        });
        return order;
    }
    void Click (uint32_t questId) {
        In([&] {
            const QuestTag tag = { QUEST_TYPE_CHALLENGE, questId };
            // Selects through the list's message and not through a mouse event, so no test depends
            // on where an entry lies. The cast is needed because messages carry a plain void
            // pointer.
            FrameSendMessage(List(), QUEST_LIST_MSG_SELECT, const_cast<QuestTag *>(&tag), nullptr);
        });
    }
};

TEST_F(QuestLog, NothingToShow) {
    Open();
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(Details(), 0u);
    EXPECT_FALSE(FrameIsShown(Abandon()));
    EXPECT_EQ(Selected(), QUEST_TAG_NONE);
}

TEST_F(QuestLog, TheOpeningSelectionFollowsTheActiveQuestAndTheMissionLog) {
    struct Case {
        const char * what;
        bool active, placed, log;
        QuestTag selected;
        uint32_t activeAfter;
    };
    // The mission log wins over an active quest only when that quest has no marker. With a marker,
    // or without a log, quest 5 stays selected and active; where the mission wins, the active
    // quest is cleared.
    const Case cases[] = {
        { "placed quest with a log", true, true, true, { QUEST_TYPE_CHALLENGE, 5 }, 5 },
        { "unplaced quest with a log", true, false, true, QUEST_TAG_MISSION, 0xFFFFFFFF },
        { "unplaced quest without a log", true, false, false, { QUEST_TYPE_CHALLENGE, 5 }, 5 },
        { "no quest, a log", false, false, true, QUEST_TAG_MISSION, 0xFFFFFFFF },
    };
    for (const Case & c : cases) {
        In([&] {
            // The old window goes before the table is reset, so that each case measures a fresh
            // opening and not how an open window follows changes.
            if (m_log)
                FrameDestroy(m_log);
            CharCliQuestReset();
        });
        // Two quests share the group, so the selection of 5 comes from its being active and not
        // from its being the only one.
        Quest(5, L"Road", L"Escort");
        Quest(6, L"Road", L"Deliver");
        if (c.log)
            LogEntry(1, L"Reach the gate");
        In([&] {
            if (c.active && c.placed)
                CharCliQuestStoreMarker(5, 100, 200);
            if (c.active)
                CharCliQuestSetActive(5u);
        });
        Heard().clear();
        // Storing and activating the quest may have sent requests already. Reading the count right
        // before Open leaves only what the opening itself sends.
        CharQuestRequest before;
        CharCliGetLastQuestRequest(&before);
        Open();
        EXPECT_EQ(Selected(), c.selected) << c.what;
        EXPECT_EQ(Shown(), c.selected) << c.what;
        EXPECT_EQ(Active(), c.activeAfter) << c.what;
        CharQuestRequest after;
        CharCliGetLastQuestRequest(&after);
        // A quest already active is not asked for again: its page asks
        // for its missing details only.
        if (c.selected.questType == QUEST_TYPE_CHALLENGE) {
            // A count one higher, with the details request as the last one, proves that the quest
            // was not set active a second time.
            EXPECT_EQ(after.count, before.count + 1) << c.what;
            EXPECT_EQ(after.code, CHAR_MSG_QUEST_REQUEST_DETAILS) << c.what;
        } else
            EXPECT_EQ(after.code, CHAR_MSG_QUEST_CLEAR_ACTIVE) << c.what;
    }
}

TEST_F(QuestLog, SelectionAndTheActiveQuestMoveTogether) {
    Quest(5, L"Road", L"Escort");
    Open();
    // A quest in the table that is not active, with no mission log, leaves the opening selection
    // empty.
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_NONE, 0xFFFFFFFF }));
    // A quest added while open is selected and made active.
    Quest(9, L"Hills", L"Hunt");
    Settled();
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_CHALLENGE, 9 }));
    EXPECT_EQ(Active(), 9u);
    CharQuestRequest r;
    CharCliGetLastQuestRequest(&r);
    EXPECT_EQ(r.code, CHAR_MSG_QUEST_SET_ACTIVE);
    EXPECT_EQ(r.questId, 9u);
    // Quest 9 has no marker, so the request says that its position is not known.
    EXPECT_EQ(r.noPosition, 1u);
    // A log entry while a quest is selected leaves the selection; the
    // server's choice of an active quest selects it.
    LogEntry(1, L"Reach the gate");
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_CHALLENGE, 9 }));
    // This goes the other way: the active quest changes in the table first, and the list and the
    // details page follow it.
    In([] { CharCliQuestMakeActive(5); });
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_CHALLENGE, 5 }));
    EXPECT_EQ(Shown(), (QuestTag{ QUEST_TYPE_CHALLENGE, 5 }));
    // Selecting the mission entry clears the active quest.
    In([&] { FrameSendMessage(List(), QUEST_LIST_MSG_SELECT, const_cast<QuestTag *>(&QUEST_TAG_MISSION), nullptr); });
    EXPECT_EQ(Active(), 0xFFFFFFFFu);
    EXPECT_EQ(Shown(), QUEST_TAG_MISSION);
}

TEST_F(QuestLog, TheFirstLogEntrySelectsTheMissionWhileNothingIsSelected) {
    Open();
    LogEntry(3, L"Survive");
    // Here the entry arrives with nothing selected and so takes the selection. With a quest
    // selected, an entry leaves the selection alone.
    EXPECT_EQ(Selected(), QUEST_TAG_MISSION);
    EXPECT_EQ(Shown(), QUEST_TAG_MISSION);
}

TEST_F(QuestLog, AQuestTheListLacksIsNotSelected) {
    Quest(5, L"Road", L"Escort");
    Open();
    Click(5);
    // Kept to compare frame ids later: the same id means that the page was neither closed nor
    // built again.
    const FrameId page = Details();
    // The server names a quest the table does not hold, then one it holds
    // but the window never listed.
    In([] {
        UiMsgQuest m = { 77, 0, 0, 0, 0, 877, 0 };
        FrameBroadcast(UI_MSG_QUEST_UPDATED, &m, nullptr);
    });
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_CHALLENGE, 5 }));
    EXPECT_EQ(Details(), page);
    In([&] {
        // The table does not hold this quest either, and its code has the top bit set, so it would
        // turn negative as a signed 32-bit number. Neither adding nor selecting it may have an
        // effect.
        const QuestTag huge = { QUEST_TYPE_CHALLENGE, 0x80000000u };
        FrameSendMessage(List(), QUEST_LIST_MSG_ADD, const_cast<QuestTag *>(&huge), nullptr);
        FrameSendMessage(List(), QUEST_LIST_MSG_SELECT, const_cast<QuestTag *>(&huge), nullptr);
    });
    EXPECT_EQ(Selected(), (QuestTag{ QUEST_TYPE_CHALLENGE, 5 }));
    // Two lines are the title "[Road]" and the entry "Escort", so nothing was added.
    EXPECT_EQ(Order().size(), 2u);
}

TEST_F(QuestLog, TheAbandonButtonByFlagsAndMap) {
    struct Case {
        uint32_t flags;
        uint32_t mapKind;
        bool shown, enabled;
    };
    // The button is hidden for an area quest. For other quests it stays visible and is merely
    // disabled, by the quest's own flag or by the game map.
    const Case cases[] = {
        { 0, MISSION_MAP_OUTPOST, true, true },
        { 0, MISSION_MAP_GAME, true, false },
        { CHAR_QUEST_FLAG_NO_ABANDON, MISSION_MAP_OUTPOST, true, false },
        { CHAR_QUEST_FLAG_AREA, MISSION_MAP_OUTPOST, false, false },
    };
    for (const Case & c : cases) {
        In([&] {
            if (m_log)
                FrameDestroy(m_log);
            CharCliQuestReset();
            MissionCliContext()->mapKind = c.mapKind;
        });
        Quest(5, L"Road", L"Escort", c.flags);
        Open();
        Click(5);
        EXPECT_EQ(FrameIsShown(Abandon()), c.shown) << c.flags << " " << c.mapKind;
        EXPECT_EQ(FrameIsEnabled(Abandon()), c.enabled) << c.flags << " " << c.mapKind;
    }
}

TEST_F(QuestLog, TheConfirmationAbandonsAndGoesWithItsQuest) {
    Quest(5, L"Road", L"Escort");
    Quest(6, L"Road", L"Deliver");
    Open();
    Click(5);
    // Sends the notification that the button would send on a click, so the test needs no mouse
    // position.
    In([&] { FrameNotifyParent(Abandon(), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    const FrameId box = FrameGetChild(m_log, QUEST_LOG_CHILD_CONFIRM);
    ASSERT_TRUE(box);
    QuestTag asked = QUEST_TAG_NONE;
    In([&] { FrameSendMessage(box, QUEST_CONFIRM_MSG_GET_TAG, nullptr, &asked); });
    EXPECT_EQ(asked, (QuestTag{ QUEST_TYPE_CHALLENGE, 5 }));
    // Another quest's removal leaves it; its own closes it.
    In([] { CharCliQuestRemove(6); });
    // The box belongs to quest 5, so removing 6 must not close it, although both stand in the same
    // group.
    EXPECT_TRUE(FrameGetChild(m_log, QUEST_LOG_CHILD_CONFIRM));
    In([&] { FrameNotifyParent(box, DLG_MSG_NOTIFY_OK, 0, nullptr); });
    CharQuestRequest r;
    CharCliGetLastQuestRequest(&r);
    EXPECT_EQ(r.code, CHAR_MSG_QUEST_ABANDON);
    EXPECT_EQ(r.questId, 5u);
    // Confirming only sends the request. The box stays until the quest leaves the table, which the
    // next line brings about in place of the server.
    EXPECT_TRUE(FrameGetChild(m_log, QUEST_LOG_CHILD_CONFIRM));
    In([] { CharCliQuestRemove(5); });
    EXPECT_FALSE(FrameGetChild(m_log, QUEST_LOG_CHILD_CONFIRM));
    EXPECT_TRUE(Order().empty());
}

TEST_F(QuestLog, GroupsRunBySortCodeThenTitleAndEntriesGuidesFirst) {
    // The quests are stored out of order on purpose: Road comes before Hills, and the area quest
    // last, so the expected order cannot come from the order of storing.
    Quest(1, L"Road", L"escort");
    Quest(2, L"Road", L"Zeal");
    Quest(3, L"Road", L"Alarm", CHAR_QUEST_FLAG_GUIDE);
    Quest(4, L"Hills", L"Hunt");
    Quest(5, L"", L"Main", CHAR_QUEST_FLAG_GROUP_1);
    Quest(6, L"Coast", L"Dive", CHAR_QUEST_FLAG_GROUP_2);
    Quest(7, L"", L"Here", CHAR_QUEST_FLAG_AREA);
    LogEntry(1, L"Reach the gate");
    Open();
    // Area, primary and side groups come before the plain ones, which run by title. "Zeal" stands
    // before "escort" because case counts: 'Z' is 90 and 'e' is 101.
    const std::vector<std::wstring> want = {
        L"[Area Harbour]",
        L"Here",
        L"Mission",
        L"[Primary]",
        L"Main",
        L"[Side Coast]",
        L"Dive",
        L"[Hills]",
        L"Hunt",
        L"[Road]",
        L"Alarm",
        L"Zeal",
        L"escort",
    };
    EXPECT_EQ(Order(), want);
    // A name changing through its marker is placed again once decoded.
    In([] { CharCliQuestStoreMarker(2, 1, 1); });
    Settled();
    const std::vector<std::wstring> marked = Order();
    ASSERT_EQ(marked.size(), want.size());
    // The marked name starts with '*' (42), which sorts before the 'A' (65) of "Alarm". Alarm
    // still comes first because it is a guide, which shows that the guide flag is compared before
    // the name.
    EXPECT_EQ(marked[11], L"* Zeal");
    EXPECT_EQ(marked[10], L"Alarm");
}

TEST_F(QuestLog, AGroupComesBackAsItWasLeft) {
    Quest(1, L"Ruins", L"Delve");
    Open();
    FrameId group = 0;
    In([&] {
        group = FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0);
        // The last value is the new state, 0 for closed and 1 for open. The test sends it in place
        // of the header.
        FrameNotifyParent(FrameGetChild(group, QUEST_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
    });
    EXPECT_FALSE(FrameIsShown(FrameGetChild(group, QUEST_GROUP_CHILD_ENTRIES)));
    In([] { CharCliQuestRemove(1); });
    EXPECT_TRUE(Order().empty());
    // The first group went away with its last quest. Another quest under the same title finds the
    // group closed, so the state is remembered apart from both the quest and the frame.
    Quest(2, L"Ruins", L"Climb");
    In([&] {
        group = FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0);
        ASSERT_TRUE(group);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(group, QUEST_GROUP_CHILD_ENTRIES)));
        FrameNotifyParent(FrameGetChild(group, QUEST_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1, nullptr);
    });
    // And in the next window.
    In([&] { FrameDestroy(m_log); });
    Open();
    // The group was opened again just before the window was destroyed, so the next window has to
    // show it open.
    In([&] { EXPECT_TRUE(FrameIsShown(FrameGetChild(FrameGetRelative(Groups(), FRAME_REL_FIRST_CHILD, 0), QUEST_GROUP_CHILD_ENTRIES))); });
}

// Counts direct children only; in a task list these are the tasks, and their texts and bullets are
// not counted.
unsigned Children (FrameId frame) {
    unsigned n = 0;
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
        ++n;
    return n;
}

TEST_F(QuestLog, AQuestPageAsksForMissingDetailsAndFillsWhenTheyCome) {
    Quest(5, L"Road", L"Escort");
    Open();
    Click(5);
    CharQuestRequest r;
    CharCliGetLastQuestRequest(&r);
    // Only the latest request can be read, and after a click that is the one that makes the quest
    // active.
    EXPECT_EQ(r.code, CHAR_MSG_QUEST_SET_ACTIVE);
    const FrameId page = Details();
    ASSERT_TRUE(page);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, QUEST_PAGE_CHILD_ORIGIN)));
    // Without details the page exists but has no tasks and no origin line. It is the same page
    // that is filled further down.
    EXPECT_EQ(Children(FrameGetChild(page, QUEST_PAGE_CHILD_TASKS)), 0u);
    In([] {
        // The markers travel inside the literal's parameter, so they come back with the decoded
        // text and the page splits them there. The upper-case {SC} must count as well.
        const std::wstring objectives = TextEncodeFormat(QUEST_TEXT_LITERAL, 7, L"{s}Find the key.{SC}Open the gate.", 0);
        const std::wstring description = TextEncodeFormat(QUEST_TEXT_LITERAL, 7, L"A long road.", 0);
        ASSERT_TRUE(CharCliQuestStoreDetails(5, description.c_str(), objectives.c_str(), L"", CHAR_QUEST_MISSION_NONE));
    });
    Settled();
    // The details filled the existing page; a new frame here would mean that it had been built
    // again.
    EXPECT_EQ(Details(), page);
    EXPECT_EQ(Children(FrameGetChild(page, QUEST_PAGE_CHILD_TASKS)), 2u);
    // No location and no origin: no origin line.
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, QUEST_PAGE_CHILD_ORIGIN)));
    // Selecting the shown entry again keeps the page.
    Click(5);
    EXPECT_EQ(Details(), page);
}

TEST_F(QuestLog, TheOriginLineByLocationAndOriginText) {
    struct Case {
        const wchar_t * origin;
        bool located;
        const wchar_t * line; // null: hidden
    };
    // The four cases are the four ways to combine an origin text with a location. With neither of
    // them the line is hidden, not shown empty.
    const Case cases[] = {
        { L"Elder", true, L"From Elder at Harbour" },
        { L"", true, L"From Harbour" },
        { L"Elder", false, L"From Elder" },
        { L"", false, nullptr },
    };
    Quest(5, L"Road", L"Escort");
    for (const Case & c : cases) {
        In([&] {
            // An empty origin is passed on as an empty string. Coded would wrap it into a text
            // that is no longer empty, and the page would take it for an origin.
            const std::wstring origin = c.origin[0] ? Coded(c.origin) : L"";
            // The details are in the table before the window opens, so the page fills while it is
            // created and does not wait for a change message.
            ASSERT_TRUE(CharCliQuestStoreDetails(5, Coded(L"Text").c_str(), L"", origin.c_str(), c.located ? m_mission : CHAR_QUEST_MISSION_NONE));
            if (m_log)
                FrameDestroy(m_log);
        });
        Open();
        Click(5);
        Settled();
        const FrameId line = FrameGetChild(Details(), QUEST_PAGE_CHILD_ORIGIN);
        EXPECT_EQ(FrameIsShown(line), c.line != nullptr);
        if (c.line) {
            TArray<wchar_t> text;
            In([&] { CtlTextGetDecodedText(line, &text); });
            EXPECT_EQ(Plain(text), c.line);
        }
    }
}

TEST_F(QuestLog, TheMissionPageFollowsTheLog) {
    LogEntry(1, L"Reach the gate");
    LogEntry(2, L"Hold it", 0);
    Open();
    ASSERT_EQ(Shown(), QUEST_TAG_MISSION);
    // The tasks lie one level deeper than on a quest's page: the mission page holds a view, and
    // the view's page is the list.
    const FrameId tasks = CtlViewGetPage(FrameGetChild(Details(), QUEST_MISSION_PAGE_CHILD_VIEW));
    ASSERT_EQ(Children(tasks), 2u);
    // Tasks are found by the id of their log entry. Entry 1 has the default bullet flag, entry 2
    // was added with flags 0.
    EXPECT_TRUE(FrameGetChild(CtlFrameListGetItemFrameId(tasks, 1), QUEST_TASK_CHILD_BULLET));
    EXPECT_FALSE(FrameGetChild(CtlFrameListGetItemFrameId(tasks, 2), QUEST_TASK_CHILD_BULLET));
    LogEntry(3, L"Leave");
    In([] {
        EXPECT_TRUE(CharCliQuestLogComplete(1));
        EXPECT_TRUE(CharCliQuestLogSetText(2, TextEncodeFormat(QUEST_TEXT_LITERAL, 7, L"Hold the gate", 0)));
        // An empty text is refused by the log and reaches no task.
        EXPECT_FALSE(CharCliQuestLogSetText(2, L""));
        EXPECT_FALSE(CharCliQuestLogAdd(4, L"", 0));
    });
    Settled();
    // Entries 1 to 3 are there, the third added while the page was open. The refused entry 4 left
    // no line.
    EXPECT_EQ(Children(tasks), 3u);
    TArray<wchar_t> text;
    In([&] { CtlTextMlGetDecodedText(FrameGetChild(CtlFrameListGetItemFrameId(tasks, 2), QUEST_TASK_CHILD_TEXT), &text); });
    EXPECT_EQ(Plain(text), L"Hold the gate");
}

} // namespace

TEST_F(QuestLog, DetailsThatAreNoCodedTextAreNotShown) {
    Quest(5, L"Road", L"Escort");
    Open();
    Click(5);
    const FrameId page = Details();
    ASSERT_TRUE(page);
    // The table accepts these texts although they are not coded, so it is the page that has to
    // keep them from the text engine.
    In([] { ASSERT_TRUE(CharCliQuestStoreDetails(5, L"plain words", L"more plain words", L"", CHAR_QUEST_MISSION_NONE)); });
    Settled();
    // The page stays open, and the objectives count as missing, so it has no tasks.
    EXPECT_EQ(Details(), page);
    EXPECT_EQ(Children(FrameGetChild(page, QUEST_PAGE_CHILD_TASKS)), 0u);
}
