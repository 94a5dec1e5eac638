// The deck builder: its parts by mission kind, the profession list, the
// skills the list offers the character and a hero, the sealed deck, the
// kept selections and the preference flags it follows.
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// Opens deck builder windows against client state the tests fill in, and checks them from outside
// through child frames, list messages, broadcasts and preferences. SetUp gives a controlled
// character in an outpost with the list mode on; a test then adds professions, skills or a hero
// and opens its window. TearDown clears the shared character, hero and account state, so one
// test's skills do not show up in the next. Work on frames and client state runs inside In(), and
// the title test also calls Settle() between a change and the read.
constexpr unsigned ME = 50;
constexpr unsigned HERO = 51;

class DeckBuilder : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        // These are starting values that hold before a window exists. A test that needs another
        // mission, map or flag overwrites them before it calls Open().
        In([] {
            CharCliAgentSetControlled(ME);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 0;
            PrefSetFlag(GM_DECK_PREF_LIST_MODE, 1);
        });
    }
    void TearDown () override {
        // Tests set skills, professions, heroes and unlocks in client state that does not belong
        // to a window, so destroying the window would leave them behind. They are cleared before
        // the base class takes the UI down.
        In([] {
            CharCliSkillOwnedReset();
            CharCliAgentRemoveAll();
            CharCliBuildReset();
            CharCliHeroRemoveAll();
            AccountCliUnlockedSkillsReset();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    static FrameId Pane (FrameId w) { return FrameGetChild(w, GM_DECK_CHILD_PANE); }
    static FrameId SkillList (FrameId w) { return FrameGetChild(Pane(w), GM_DECK_PANE_CHILD_LIST); }
    // The skill id travels in the message pointer itself. The result starts at 0, so a list that
    // does not answer reads as not holding the skill.
    static uint32_t Count (FrameId list, uint32_t skill) {
        uint32_t n = 0;
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_COUNT, (void *)(uintptr_t)skill, &n);
        return n;
    }
    // Walks the skill table from id 1 and takes the first matches in id order, so repeated calls
    // give the same skills. It may return fewer than asked; callers check the size before they
    // index, or skip the part that needs the skill.
    static std::vector<uint32_t> SkillsOf (unsigned profession, unsigned count, bool titled = false) {
        std::vector<uint32_t> out;
        for (unsigned id = 1; id < SKILLS && out.size() < count; ++id) {
            const SkillData & row = ConstSkillGetData(id);
            // A title below TITLES means the skill has one, and the comparison with the argument
            // keeps either the titled or the untitled skills. A skill with either bit of the flag
            // mask is passed over.
            if (row.Profession() == profession && !row.IsElite() && (row.Title() < TITLES) == titled && !(row.Flags() & 0x2080000))
                out.push_back(id);
        }
        return out;
    }
    // Gives the first mission of the chapter, or 0 when the table has none. 0 is also the plain
    // mission the other cases use, so the caller must rule it out.
    static unsigned MissionOfChapter (unsigned chapter) {
        for (unsigned id = 1; id < 1440; ++id)
            if (ConstMissionGetClientData(id).chapter == chapter)
                return id;
        return 0;
    }
    // The window gets the address of this function's own parameter, which is gone once the call
    // returns, so the agent has to be read while the frame is being created. Agent 0 passes null,
    // and the window then shows the controlled character.
    static FrameId Open (uint32_t agent) {
        return FrameCreate(UiGetRootFrame(), 0, 810, GmDeckBuilderProc, agent ? &agent : nullptr, nullptr);
    }
};

TEST_F(DeckBuilder, PartsByMissionKindAndMap) {
    In([] {
        ASSERT_TRUE(CharCliAgentSetProfessions(ME, 1, 2));
        // Secondary 2 is the current one and the mask adds 4, which makes the two choices the
        // enabled check below counts on.
        ASSERT_TRUE(CharCliAgentSetSecondaryProfMask(ME, 1u << 4));
        const std::vector<uint32_t> s = SkillsOf(1, 3);
        ASSERT_EQ(s.size(), 3u);
        // The three skills are kept apart on purpose: the first two are on the bar but not owned
        // as copies, the third is owned twice but not on the bar. What the list shows then tells
        // which source it was filled from.
        const uint32_t bar[8] = { s[0], s[1], 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, bar));
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(s[2], 2));
        struct Case {
            unsigned mission;
            unsigned map;
            bool othersShown;
            bool outpostHint;
            std::vector<uint32_t> listed; // with copies
        };
        const unsigned chapter5 = MissionOfChapter(5);
        ASSERT_NE(chapter5, 0u);
        // In the first two cases the list follows the owned copies, so the third skill counts 2
        // and the others 0. In the chapter 5 case it follows the bar, so the counts are 1, 1 and
        // 0.
        const Case cases[] = {
            { 0, MISSION_MAP_OUTPOST, true, false, { s[2], s[2] } },
            { 0, 1, true, true, { s[2], s[2] } },
            { chapter5, MISSION_MAP_OUTPOST, false, false, { s[0], s[1] } }, // the bar's skills
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << "mission " << c.mission << " map " << c.map);
            // Mission and map are changed before Open(), and a new window is made for each case
            // and destroyed at the end of the pass.
            MissionCliContext()->missionId = c.mission;
            MissionCliContext()->mapKind = c.map;
            const FrameId w = Open(0);
            EXPECT_EQ(GmDeckBuilderGetAgent(w), ME);
            // These children are looked up and asked whether they are shown, while the outpost
            // hint further down is tested for existing at all.
            for (int32_t child : { GM_DECK_CHILD_ATTRIBS, GM_DECK_CHILD_PROFESSION, GM_DECK_CHILD_ROSTER, GM_DECK_CHILD_TEMPLATES })
                EXPECT_EQ(FrameIsShown(FrameGetChild(w, child)), c.othersShown) << child;
            EXPECT_TRUE(FrameIsShown(Pane(w)));
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(w, GM_DECK_CHILD_LABEL)), 8u);
            EXPECT_EQ(FrameGetChild(Pane(w), GM_DECK_PANE_CHILD_OUTPOST_HINT) != 0, c.outpostHint);
            for (uint32_t skill : { s[0], s[1], s[2] }) {
                unsigned expected = 0;
                for (uint32_t l : c.listed)
                    expected += l == skill;
                EXPECT_EQ(Count(SkillList(w), skill), expected) << skill;
            }
            // The profession list (two choices here) is enabled in an outpost only.
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(w, GM_DECK_CHILD_PROFESSION)), c.map == MISSION_MAP_OUTPOST);
            FrameDestroy(w);
        }
    });
}

TEST_F(DeckBuilder, ProfessionListAndRequests) {
    In([] {
        ASSERT_TRUE(CharCliAgentSetProfessions(ME, 3, 5));
        // The mask includes the primary profession 3 as well, to show that the list leaves it out
        // even when the server allows it.
        ASSERT_TRUE(CharCliAgentSetSecondaryProfMask(ME, (1u << 5) | (1u << 6) | (1u << 3)));
        const FrameId w = Open(0);
        const FrameId list = FrameGetChild(w, GM_DECK_CHILD_PROFESSION);
        // 5 (the secondary) and 6; not 3 (the primary), nor the primary
        // alone while there is a secondary.
        ASSERT_EQ(CtlDropListGetCount(list), 2u);
        EXPECT_EQ(CtlDropListGetItemData(list, 0), 5u);
        EXPECT_EQ(CtlDropListGetItemData(list, 1), 6u);
        EXPECT_EQ(CtlDropListGetSelection(list), 0u);
        // Picking asks the server for the secondary profession.
        FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, 1, nullptr);
        CharBuildRequest r = {};
        unsigned cursor = 0, last = 0;
        // The loop runs to the end of the queue so that the newest request is judged. The
        // profession check after it reads the record that the last successful call filled in.
        while (CharCliBuildRequestEnum(&cursor, &r))
            last = r.kind;
        EXPECT_EQ(last, CHAR_REQUEST_SECONDARY_PROF);
        EXPECT_EQ(r.profession, 6u);
        // A changed mask refills.
        ASSERT_TRUE(CharCliAgentSetSecondaryProfMask(ME, 1u << 5));
        EXPECT_EQ(CtlDropListGetCount(list), 1u);
        // The attribute panel was seen; the skill bar asks for the agent.
        EXPECT_EQ(PrefGetFlag(GM_DECK_PREF_ATTRIBS_SEEN), 0u);
        uint32_t asked = 0;
        // The answer starts at 0, so the check fails if no frame replies to the query.
        FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT_QUERY, nullptr, &asked);
        EXPECT_EQ(asked, ME);
        // Flag 11 shows and hides the attribute list.
        const FrameId attribList = FrameGetChild(FrameGetChild(w, GM_DECK_CHILD_ATTRIBS), GM_DECK_PANEL_CHILD_LIST);
        // The flag is set to 0 first and then to 1, so both changes are seen whatever value was
        // stored before.
        PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 0);
        EXPECT_FALSE(FrameIsShown(attribList));
        PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 1);
        EXPECT_TRUE(FrameIsShown(attribList));
        // Flag 12 switches the pane between the descriptions and the list.
        PrefSetFlag(GM_DECK_PREF_LIST_MODE, 0);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Pane(w), GM_DECK_PANE_CHILD_VIEW)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Pane(w), GM_DECK_PANE_CHILD_BAR)));
        PrefSetFlag(GM_DECK_PREF_LIST_MODE, 1);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Pane(w), GM_DECK_PANE_CHILD_VIEW)));
        FrameDestroy(w);
        // Without a primary profession nothing is offered.
        ASSERT_TRUE(CharCliAgentSetProfessions(ME, 0, 0));
        const FrameId none = Open(0);
        EXPECT_EQ(CtlDropListGetCount(FrameGetChild(none, GM_DECK_CHILD_PROFESSION)), 0u);
        FrameDestroy(none);
    });
}

TEST_F(DeckBuilder, HeroListAndSealedDeck) {
    In([] {
        ASSERT_TRUE(CharCliHeroSet({ 3, HERO, 0, 0 }));
        ASSERT_TRUE(CharCliAgentSetProfessions(HERO, 4, 0));
        // The hero has profession 4 and no secondary. One skill of its own profession, one of
        // profession 6 and, if the table has one, a titled skill without profession are unlocked,
        // and just the first may be listed.
        const std::vector<uint32_t> own = SkillsOf(4, 1), other = SkillsOf(6, 1), titled = SkillsOf(0, 1, true);
        ASSERT_EQ(own.size(), 1u);
        ASSERT_EQ(other.size(), 1u);
        std::vector<uint32_t> words(ACCOUNT_UNLOCKED_SKILL_WORDS, 0);
        std::vector<uint32_t> unlocked = { own[0], other[0] };
        if (!titled.empty())
            unlocked.push_back(titled[0]);
        // Unlocked skills are a bit set with 32 ids to a word: id 70 would be bit 6 of word 2.
        for (uint32_t id : unlocked)
            words[id / 32] |= 1u << (id % 32);
        words[ACCOUNT_UNLOCKED_SKILL_WORDS - 1] |= 0x80000000u; // past the table: not listed
        ASSERT_TRUE(AccountCliSetUnlockedSkills((unsigned)words.size(), words.data()));
        const FrameId w = Open(HERO);
        EXPECT_EQ(GmDeckBuilderGetAgent(w), HERO);
        EXPECT_EQ(Count(SkillList(w), own[0]), 1u);
        EXPECT_EQ(Count(SkillList(w), other[0]), 0u);
        if (!titled.empty()) {
            EXPECT_EQ(Count(SkillList(w), titled[0]), 0u);
        }
        // The sealed-deck message resets the deck size and the options.
        FrameBroadcast(UI_MSG_SEALED_DECK_SEED, (void *)(uintptr_t)1234, nullptr);
        const GmDeckSealed sealed = GmDeckSkillPaneGetSealed(Pane(w));
        EXPECT_EQ(sealed.seed, 1234u);
        EXPECT_EQ(sealed.size, 20u);
        for (uint32_t o : sealed.options)
            EXPECT_EQ(o, 1u);
        FrameDestroy(w);
    });
}

TEST_F(DeckBuilder, ReopeningSelectsTheSkillSelectedLast) {
    In([] {
        ASSERT_TRUE(CharCliAgentSetProfessions(ME, 1, 0));
        const std::vector<uint32_t> s = SkillsOf(1, 3);
        ASSERT_EQ(s.size(), 3u);
        for (uint32_t id : s)
            ASSERT_TRUE(CharCliSkillSetOwnedCopies(id, 1));
        FrameId w = Open(0);
        // The middle of three skills is selected, so a list that falls back to its first or last
        // entry would not pass.
        FrameSendMessage(SkillList(w), GM_CTL_SKILL_LIST_MSG_SELECT, (void *)(uintptr_t)s[1], nullptr);
        FrameDestroy(w);
        ASSERT_TRUE(GmContextExists());
        // The selection is read after the window is gone, which shows that it is kept in the game
        // context and not in the list.
        EXPECT_EQ(GmContextGet().deckListState[0], s[1]);
        w = Open(0);
        SkillListEntry e = {};
        FrameSendMessage(SkillList(w), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
        EXPECT_EQ(e.skillId, s[1]);
        FrameDestroy(w);
    });
}

// A window opened before the own character is there (reopened as the
// world is entered, the server's player record not come yet) takes the
// character once its view is made, titled with the name it entered the
// world with.
TEST_F(DeckBuilder, AWindowOpenedBeforeTheCharacterTakesItsNameWhenItComes) {
    CFileTestDir dir{ L"zq-decktitle" };
    // The title is put together from text ids, so the test supplies its own small text file with
    // the ids the expected title needs.
    In([&] { uitest::UseTexts(dir.Path(L"title.dat"), { { 8, L"%str1%" }, { 35886, L"Skills" }, { 51772, L"%str1%: %str2%" } }); });
    FrameId w = 0;
    // Settle() is called outside In() and before the read. The title is copied into a string
    // inside In(), so nothing owned by the frame is used afterwards.
    auto title = [&] {
        Settle();
        std::wstring shown;
        In([&] { shown = FrameGetTitle(w); });
        return shown;
    };
    In([&] {
        // Undoes the controlled agent from SetUp, so that Open(0) finds no character to show.
        CharCliAgentSetControlled(0);
        MissionCliSetCharacterName(L"Rin Vale");
        w = Open(0);
    });
    In([] {
        CharCliAgentSetControlled(ME);
        FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
    });
    EXPECT_EQ(title(), L"Skills: Rin Vale");
    In([&] {
        // TearDown does not clear the character name, so the test does it itself.
        MissionCliSetCharacterName(nullptr);
        FrameDestroy(w);
    });
}

} // namespace
