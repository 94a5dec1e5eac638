// The battle guide: its sort order, action labels, listed types and texts,
// and the window in the two outposts and outside them.
#include "zq/ui/game/party/ptbattle.h"

#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frlocal.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/uitest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The initialiser runs before main, so the environment is registered before the first test starts.
// The test framework owns the object and deletes it; nothing here may.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

TEST(PtBattle, SortCodesAndActions) {
    // Indexed by battle type: type 6 sorts first with 0, then type 7 with 1 and type 0 with 2.
    // Types 8 to 10 also give 0, so a code alone doesn't tell types apart.
    const uint32_t codes[11] = { 2, 3, 5, 4, 7, 6, 0, 1, 0, 0, 0 };
    for (uint32_t type = 0; type < 11; ++type)
        EXPECT_EQ(PtBattleSortCode(type), codes[type]) << type;
    // A type past the table gives 0 as well and must not read beyond it.
    EXPECT_EQ(PtBattleSortCode(40), 0u);
    struct ActionCase {
        uint32_t type;
        bool named;
        uint32_t ticket;
        uint32_t label;
        bool enabled;
    };
    // Neighbouring rows change one input at a time. Type 3 is enabled only by a name, while type 5
    // shares its label and needs none; type 7 is disabled with ticket 1 and enabled with ticket 2.
    const ActionCase actions[] = {
        { PT_BATTLE_TYPE_NONE, false, 0, 59780, false },
        { 0, false, 0, 59871, true },
        { 4, false, 0, 59871, true },
        { 3, false, 0, 63140, false },
        { 3, true, 0, 63140, true },
        { 5, false, 0, 63140, true },
        { 6, false, 0, 59783, true },
        { 7, false, 1, 59784, false },
        { 7, false, 2, 59784, true },
        { 10, false, 0, 59783, false },
    };
    for (const ActionCase & c : actions) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const PtBattleAction a = PtBattleGetAction(c.type, c.named, c.ticket);
        EXPECT_EQ(a.label, c.label);
        EXPECT_EQ(a.enabled, c.enabled);
    }
}

// Types 8 and 9 never show; type 1 has no row in type-4 outposts and
// types past 10 are the server's: neither is listed.
TEST(PtBattle, ListedTypesAndTexts) {
    struct ListCase {
        unsigned outpost;
        uint32_t type;
        bool listed;
        PtBattleTexts texts;
    };
    // Type 10 is listed in both outposts with different texts: title 63135 in type 4, 63137 in
    // type 15. Rows that aren't listed leave their texts empty, since these are compared only for
    // listed types.
    const ListCase cases[] = {
        { 4, 0, true, { 59785, 59786, 1 } },
        { 4, 1, false, {} },
        { 4, 6, true, { 59795, 59796, 2 } },
        { 4, 7, true, { 59797, 59798, 3 } },
        { 4, 8, false, {} },
        { 4, 9, false, {} },
        { 4, 10, true, { 63135, 63136, 2 } },
        { 4, 11, false, {} },
        { 15, 1, true, { 59892, 59893, 0 } },
        { 15, 3, true, { 59809, 59810, 0 } },
        { 15, 10, true, { 63137, 63138, 2 } },
    };
    for (const ListCase & c : cases) {
        SCOPED_TRACE(testing::Message() << "outpost " << c.outpost << " type " << c.type);
        EXPECT_EQ(PtBattleIsListed(c.outpost, c.type), c.listed);
        PtBattleTexts t = {};
        if (c.listed) {
            // A failed lookup ends the whole test here, so the cases after it don't run.
            ASSERT_TRUE(PtBattleGetTexts(c.outpost, c.type, &t));
            EXPECT_EQ(t.title, c.texts.title);
            EXPECT_EQ(t.description, c.texts.description);
            EXPECT_EQ(t.icon, c.texts.icon);
        }
    }
}

// Returns the lowest mission id of the type. The search starts at 1, which leaves 0 free to mean
// that no mission has it.
unsigned MissionOfType (unsigned type) {
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (ConstMissionGetClientData(id).missionType == type)
            return id;
    return 0;
}

// Builds battles and tournaments straight in the client contexts, which outlive a single test;
// what a test puts there has to be undone in TearDown.
class BattleGuide : public uitest::RootInterface {
protected:
    FrameId m_window = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            if (!GmContextExists())
                GmContextCreate();
        });
    }
    void TearDown () override {
        In([&] {
            // The guide can close itself, as it does outside the outposts, so the stored id may no
            // longer name a frame. The window is destroyed first, while the battles and the game
            // context still exist.
            if (m_window && FrameIsValid(m_window))
                FrameDestroy(m_window);
            for (PartyBattleRecord *& b : PartyCliContext()->client.battles) {
                MemFree(b);
                b = nullptr;
            }
            PartyCliContext()->client.battles.ArraySetCount(0);
            MissionCliContext()->missionId = 0;
            MissionTournamentReset(MissionCliContext());
            GmContextDestroy();
        });
        uitest::RootInterface::TearDown();
    }
    // Puts a battle at the index equal to its id. On an empty array, id 6 grows it to seven slots
    // and sets 0 to 5 to null. Use an id once per test, because the slot is overwritten.
    static void Battle (uint32_t id, uint32_t type, uint32_t key = 0) {
        TArray<PartyBattleRecord *> & battles = PartyCliContext()->client.battles;
        if (battles.Count() <= id) {
            const unsigned old = battles.Count();
            battles.ArraySetCount(id + 1);
            for (unsigned i = old; i <= id; ++i)
                battles[i] = nullptr;
        }
        // Taken from MemAlloc because TearDown and the confirmation test release it with MemFree.
        auto * b = static_cast<PartyBattleRecord *>(MemAlloc(sizeof(PartyBattleRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
        b->battleId = id;
        b->type = type;
        std::wcscpy(b->name, L"Arena");
        // For tournament battles the key is the id of the tournament given to Tourn.
        b->missionId = key;
        battles[id] = b;
    }
    // A tournament in the mission client's list, with the player's entry
    // when entered (a type-7 battle is offered only then).
    static void Tourn (uint32_t id, bool entered) {
        TournamentList * list = MissionCliContext()->currentList;
        if (list->byId.Count() <= id) {
            const unsigned old = list->byId.Count();
            list->byId.ArraySetCount(id + 1);
            for (unsigned i = old; i <= id; ++i)
                list->byId[i] = nullptr;
        }
        // Constructed in place, so that members with constructors are set up on the raw memory.
        auto * t = new (MemAlloc(sizeof(Tournament), MEM_FLAG_ZERO, __FILE__, __LINE__)) Tournament();
        t->tournamentId = id;
        t->nameTextId = 1000;
        list->byId[id] = t;
        // The list's live count is separate from the array's size, which includes null gaps, so it
        // is raised by hand.
        ++list->live;
        if (entered) {
            auto * e = static_cast<TournamentEntry *>(MemAlloc(sizeof(TournamentEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
            // The entry is tied to its tournament by this key, which must equal the id above.
            e->entryKey = id;
            e->entryValue = 1;
            e->entryStatus = 1;
            MissionCliContext()->entries.ArrayAdd(e);
        }
    }
    // Returns false and leaves the mission as it was when no mission has the type; callers assert
    // on the result.
    bool Outpost (unsigned type) {
        const unsigned mission = MissionOfType(type);
        if (!mission)
            return false;
        MissionCliContext()->missionId = mission;
        return true;
    }
    void OpenGuide () {
        m_window = FrameCreate(UiGetRootFrame(), 0, 0x7d44, PtBattleGuideProc, nullptr, nullptr);
        if (FrameIsValid(m_window)) {
            FrameSetRect(m_window, { 0, 0 }, { 500, 400 });
            // Runs the layout by hand, so the new rectangle is applied before a test looks at the
            // children.
            IFrameLayoutPass();
        }
    }
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_window, PT_BATTLE_CHILD_LIST)); }
    // Collects the rows' child ids in sibling order. These are battle ids, not types or sort
    // codes.
    std::vector<int32_t> Codes () const {
        std::vector<int32_t> codes;
        for (FrameId c = FrameGetRelative(List(), FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(List(), FRAME_REL_NEXT_CHILD, c))
            codes.push_back(FrameGetChildId(c));
        return codes;
    }
};

TEST_F(BattleGuide, OutsideTheOutpostsItCloses) {
    In([&] {
        MissionCliContext()->missionId = 0;
        OpenGuide();
        // The timers are stepped once before the check, and the window is then looked up by its id
        // under the root.
        IFrameTimersUpdate(0.1f);
        EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), 0x7d44));
    });
}

// The list is in sort order without types 8 and 9; a type-3 battle keeps
// the action disabled until a name is typed; reopening restores the type
// and the name.
TEST_F(BattleGuide, ListsSortsAndRemembersTheChoice) {
    In([&] {
        // A failure leaves only the lambda; TearDown still cleans up.
        ASSERT_TRUE(Outpost(PT_BATTLE_OUTPOST_B));
        // Battle 2 has type 6 and refers to tournament 5, which has no entry, yet it is listed;
        // battle 6 has type 7 and refers to tournament 7, which has one.
        Tourn(5, false);
        Tourn(7, true);
        Battle(1, 0);
        Battle(2, 6, 5);
        Battle(3, 8);
        Battle(4, 3);
        Battle(5, 9);
        Battle(6, 7, 7);
        OpenGuide();
        // Codes 0 (type 6), 1 (type 7), 2 (type 0), 4 (type 3).
        EXPECT_EQ(Codes(), (std::vector<int32_t>{ 2, 6, 1, 4 }));
        CtlFrameListSetSelection(List(), 4);
        const FrameId action = FrameGetChild(m_window, PT_BATTLE_CHILD_ACTION);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_window, PT_BATTLE_CHILD_NAME)));
        EXPECT_FALSE(FrameIsEnabled(action));
        CtlEditSetText(FrameGetChild(m_window, PT_BATTLE_CHILD_NAME), L"Ours");
        // Sends the edit's change notice explicitly, which makes the guide check the name again
        // and enable the action.
        FrameNotifyParent(FrameGetChild(m_window, PT_BATTLE_CHILD_NAME), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(action));
        FrameDestroy(m_window);
        // What is remembered is the type, 3, not the battle id, 4. Reopening finds battle 4 again
        // because it is the one battle of that type.
        EXPECT_EQ(GmContextGet().partyBattleKind, 3);
        OpenGuide();
        int32_t code = 0;
        ASSERT_TRUE(CtlFrameListGetSelection(List(), &code));
        EXPECT_EQ(code, 4);
        wchar_t name[64] = {};
        CtlEditGetText(FrameGetChild(m_window, PT_BATTLE_CHILD_NAME), 64, name);
        EXPECT_STREQ(name, L"Ours");
    });
}

// A tournament battle asks first; the question goes when its tournament
// leaves the list.
TEST_F(BattleGuide, ATournamentEntryIsConfirmed) {
    In([&] {
        ASSERT_TRUE(Outpost(PT_BATTLE_OUTPOST_A));
        Tourn(5, true);
        Battle(6, 7, 5);
        OpenGuide();
        CtlFrameListSetSelection(List(), 6);
        FrameNotifyParent(FrameGetChild(m_window, PT_BATTLE_CHILD_ACTION), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // The click opens the question and leaves the guide itself open.
        EXPECT_TRUE(FrameGetChild(m_window, PT_BATTLE_CHILD_CONFIRM));
        EXPECT_TRUE(FrameIsValid(m_window));
        // The battle record is what goes; tournament 5 stays in the mission client's list. The
        // slot is nulled before the broadcast, so handlers find no battle there and not a freed
        // record.
        MemFree(PartyCliContext()->client.battles[6]);
        PartyCliContext()->client.battles[6] = nullptr;
        FrameBroadcast(UI_MSG_TOURNAMENT_LIST_CHANGED, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(m_window, PT_BATTLE_CHILD_CONFIRM));
        // Battle 6 was the only row, so the rebuilt list has none.
        EXPECT_TRUE(Codes().empty());
    });
}

} // namespace
