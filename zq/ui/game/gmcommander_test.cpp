// The hero-commander registry: slots lowest first, renumbering on removal,
// synchronisation with the player's heroes, and the bounds of both.
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/uitest.h"

#include "engine/text/text.h"

#include "base/rtl/array.h"
#include "zq/char/cli/charhero.h"
#include "zq/pref/pref.h"

#include <vector>

namespace {

// Exercises the hero commander registry, the agent and pet commander windows, and the button rules
// beside them. The fixture resets the shared game context around each test and creates a frame
// whose procedure records the messages it subscribed to. Registry tests add, remove or synchronise
// heroes inside In, then compare slots, roster indexes and recorded messages with fixed numbers.
// The agent and pet fixtures derive from this one, so they begin from the same empty registry.
// Window tests send messages to a created frame and check its answers, its posts and how long it
// lives.
class HeroCommanders : public uitest::RootInterface {
protected:
    // The base set-up has to run first, because GmContextUpdate asserts that a context exists. The
    // recorded messages are static and outlive a fixture object, so they are emptied before the
    // listener is created.
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Heard().clear();
        In([] {
            GmContextUpdate();
            FrameCreate(UiGetRootFrame(), 0, 71, Listener, nullptr, nullptr);
        });
    }
    // The heroes and the registry are cleared while the interface is still up; the base tear-down
    // comes last.
    void TearDown () override {
        CharCliHeroRemoveAll();
        In([] { GmContextUpdate(); });
        uitest::RootInterface::TearDown();
    }
    // One recorded message: its id and the first 32-bit word of its payload.
    struct Heard {
        uint32_t msgId;
        uint32_t word;
    };
    static std::vector<Heard> & Heard () {
        // The function hides the struct of the same name here, so the element type has to be
        // written as struct Heard.
        static std::vector<struct Heard> s_heard;
        return s_heard;
    }
    // The create message subscribes the frame and still goes on to FrameDefProc. A later interface
    // message with a payload is recorded and ends here. Just the first word is read, so a
    // subscribed message must have a payload of at least four bytes.
    static int32_t Listener (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == FRAME_MSG_CREATE) {
            FrameSubscribe(hdr.frameId, UI_MSG_HERO_ROSTER_INDEX_CHANGED);
            FrameSubscribe(hdr.frameId, UI_MSG_HERO_COMMANDER_OPEN);
        } else if (hdr.msgId >= FRAME_MSG_INTERFACE && msg) {
            Heard().push_back({ hdr.msgId, *static_cast<const uint32_t *>(msg) });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    // Slot of each hero id, -1 without a record.
    static std::vector<int32_t> Slots (std::vector<uint32_t> heroes) {
        // The result follows the order of the ids asked for, not slot order, which lets a test put
        // expected slots beside ids.
        std::vector<int32_t> slots;
        for (uint32_t id : heroes) {
            const GmHeroCommander * c = GmHeroCommanderFind(id);
            slots.push_back(c ? c->slotIndex : -1);
        }
        return slots;
    }
    // Checks that the slot table and the records agree: a used slot must name a hero with a
    // record, and that record must point back to the slot. The records must also ascend strictly
    // by hero id, since GmHeroCommanderLowerBound searches them by halves; a duplicate id fails
    // here too.
    static void CheckInvariant () {
        const GmContext & c = GmContextGet();
        for (unsigned s = 0; s < GM_HERO_COMMANDER_SLOTS; ++s) {
            const GmHeroCommander * r = c.heroCommanderSlot[s] ? GmHeroCommanderFind(c.heroCommanderSlot[s]) : nullptr;
            EXPECT_EQ(c.heroCommanderSlot[s] != 0, r != nullptr) << s;
            if (r) {
                EXPECT_EQ(r->slotIndex, (int32_t)s);
            }
        }
        // Starting at 1 compares each record with the one before it, so an empty or one-record
        // list passes.
        for (unsigned i = 1; i < c.heroCommanders.Count(); ++i)
            EXPECT_LT(c.heroCommanders[i - 1].heroId, c.heroCommanders[i].heroId);
    }
};

// The ids are added out of order on purpose of the check: slots follow the order of adding, while
// the records are sorted by id. An ASSERT inside the lambda leaves the lambda, not the whole test.
TEST_F(HeroCommanders, SlotsAreHandedOutLowestFirstAndAnEighthHeroGetsNone) {
    In([] {
        for (uint32_t id : { 30u, 10u, 20u })
            ASSERT_TRUE(GmHeroCommanderAdd(id));
        EXPECT_EQ(Slots({ 30, 10, 20 }), (std::vector<int32_t>{ 0, 1, 2 }));
        // Adding again keeps the record.
        EXPECT_EQ(GmHeroCommanderAdd(10)->slotIndex, 1);
        GmHeroCommanderRemove(30);
        // Two heroes after slot 0 was freed: slot 0, then the next free one.
        GmHeroCommanderAdd(5);
        // Slots 1 and 2 still belong to 10 and 20 and slot 0 has just gone to 5, so 6 gets slot 3.
        GmHeroCommanderAdd(6);
        EXPECT_EQ(Slots({ 5, 6, 30 }), (std::vector<int32_t>{ 0, 3, -1 }));
        // These three fill slots 4, 5 and 6, the last of the seven.
        for (uint32_t id : { 7u, 8u, 9u })
            ASSERT_TRUE(GmHeroCommanderAdd(id));
        EXPECT_EQ(GmHeroCommanderAdd(11), nullptr);
        // A refused add must leave no record behind.
        EXPECT_EQ(GmHeroCommanderFind(11), nullptr);
        CheckInvariant();
        // The enumeration walks the occupied slots in order.
        std::vector<uint32_t> order;
        // The cursor has to start at 0 and be handed back unchanged between calls; a null result
        // ends the walk.
        unsigned cursor = 0;
        while (const GmHeroCommander * c = GmHeroCommanderEnum(&cursor))
            order.push_back(c->heroId);
        // Slot order differs from both id order and order of adding: 5 comes first because it took
        // over slot 0, and 6 follows 20 because it sits in slot 3.
        EXPECT_EQ(order, (std::vector<uint32_t>{ 5, 10, 20, 6, 7, 8, 9 }));
        // The slot count itself is the first index out of range, and it yields null.
        EXPECT_EQ(GmHeroCommanderGetBySlot(GM_HERO_COMMANDER_SLOTS), nullptr);
    });
}

TEST_F(HeroCommanders, RemovingRenumbersTheLaterHeroes) {
    In([] {
        // Each entry is a roster index followed by a hero id, so hero 3 starts at index 2.
        const GmPlayerHero heroes[] = { { 0, 1 }, { 1, 2 }, { 2, 3 } };
        for (const GmPlayerHero & h : heroes) {
            GmHeroCommanderAdd(h.heroId)->rosterIndex = h.rosterIndex;
            ASSERT_TRUE(CharCliHeroSet({ h.heroId, 100 + h.heroId, 0, 0 }));
        }
        // Hero 2 had index 1. Hero 1 lies before it and keeps 0, while hero 3 moves from 2 to 1
        // and causes the single message.
        GmHeroCommanderRemove(2);
        EXPECT_EQ(GmHeroCommanderFind(1)->rosterIndex, 0);
        EXPECT_EQ(GmHeroCommanderFind(3)->rosterIndex, 1);
        ASSERT_EQ(Heard().size(), 1u);
        EXPECT_EQ(Heard()[0].msgId, UI_MSG_HERO_ROSTER_INDEX_CHANGED);
        // The message names the agent and not the hero: 103 is 100 + 3, the agent given to hero 3
        // above.
        EXPECT_EQ(Heard()[0].word, 103u);
        // A renumbered hero whose record went with it is skipped.
        CharCliHeroRemove(3);
        // The commander of hero 3 still moves from index 1 to 0, but with its hero record removed
        // there is no agent to report, so the message count stays at 1.
        GmHeroCommanderRemove(1);
        EXPECT_EQ(GmHeroCommanderFind(3)->rosterIndex, 0);
        EXPECT_EQ(Heard().size(), 1u);
        // Removing a hero without a record changes nothing.
        GmHeroCommanderRemove(44);
        CheckInvariant();
    });
}

TEST_F(HeroCommanders, SyncFollowsThePlayersHeroes) {
    In([] {
        // Every slot's preference is written, because the synchronisation reads them to decide
        // which windows to ask for; a value left from elsewhere would change the count of
        // messages.
        for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
            PrefSetWindowVisible(GmHeroCommanderWindowPref(slot), slot == 1);
        GmHeroCommanderAdd(9);
        GmHeroCommanderAdd(4);
        const GmPlayerHero heroes[] = { { 0, 4 }, { 1, 12 } };
        // Departed heroes have to go before new ones are added. Hero 9 frees slot 0 for 12; in the
        // opposite order 12 would land in slot 2.
        GmHeroCommanderSyncHeroes(heroes, 2);
        // 9 left, 4 keeps slot 1, 12 takes the freed slot 0.
        EXPECT_EQ(Slots({ 9, 4, 12 }), (std::vector<int32_t>{ -1, 1, 0 }));
        // The roster index comes from the list and is independent of the slot: hero 12 has index 1
        // but slot 0.
        EXPECT_EQ(GmHeroCommanderFind(12)->rosterIndex, 1);
        // Only the hero of slot 1, whose window was open, is asked to open.
        ASSERT_EQ(Heard().size(), 1u);
        EXPECT_EQ(Heard()[0].msgId, UI_MSG_HERO_COMMANDER_OPEN);
        // Here the word is the hero id, unlike the roster message, which carries an agent id.
        EXPECT_EQ(Heard()[0].word, 4u);
        // Eight heroes: seven commanders.
        std::vector<GmPlayerHero> many;
        // The ids run from 20 to 27, so 27 is the eighth and finds no slot once 4 and 12 have left
        // and 20 to 26 have taken all seven.
        for (int32_t i = 0; i < 8; ++i)
            many.push_back({ i, 20 + (uint32_t)i });
        GmHeroCommanderSyncHeroes(many.data(), (unsigned)many.size());
        EXPECT_EQ(GmContextGet().heroCommanders.Count(), GM_HERO_COMMANDER_SLOTS);
        EXPECT_EQ(GmHeroCommanderFind(27), nullptr);
        CheckInvariant();
        // A null list is accepted with a count of 0 and empties the registry.
        GmHeroCommanderSyncHeroes(nullptr, 0);
        EXPECT_EQ(GmContextGet().heroCommanders.Count(), 0u);
    });
}

TEST(WindowPrefs, CommanderSlots) {
    // The numbers are not one run: slots 0 to 2 give 0x33 + slot, slots 3 to 6 give 0x5b + slot,
    // for example 0x5b + 3 = 0x5e.
    const unsigned expected[GM_HERO_COMMANDER_SLOTS] = { 0x33, 0x34, 0x35, 0x5e, 0x5f, 0x60, 0x61 };
    for (unsigned s = 0; s < GM_HERO_COMMANDER_SLOTS; ++s)
        EXPECT_EQ(GmHeroCommanderWindowPref(s), expected[s]) << s;
}

} // namespace

namespace {

// The behaviour image is twice the mode, plus one when the flag is set: mode 2 gives 4 or 5.
TEST(AgentCommanderButtons, ImagesAndEnabling) {
    EXPECT_EQ(GmAgentCommanderAiImage(0, false), 0u);
    EXPECT_EQ(GmAgentCommanderAiImage(1, true), 3u);
    EXPECT_EQ(GmAgentCommanderAiImage(2, false), 4u);
    EXPECT_EQ(GmAgentCommanderAiImage(2, true), 5u);
    // The facts are positional. Without either of the first two the button is disabled, whatever
    // the rest say. Among the last three the earlier one wins: bundle gives image 3, else lock
    // gives 1, else target gives 0. With none of them the button is disabled and shows image 2.
    const struct {
        const char * what;
        GmTargetButtonFacts facts;
        bool enabled;
        unsigned image;
    } cases[] = {
        { "outpost", { false, true, true, true, true }, false, 2 },
        { "henchman", { true, false, true, true, true }, false, 2 },
        { "nothing to do", { true, true, false, false, false }, false, 2 },
        { "bundle", { true, true, true, true, true }, true, 3 },
        { "locked", { true, true, false, true, true }, true, 1 },
        { "target", { true, true, false, false, true }, true, 0 },
    };
    for (const auto & c : cases) {
        EXPECT_EQ(GmAgentCommanderTargetEnabled(c.facts), c.enabled) << c.what;
        EXPECT_EQ(GmAgentCommanderTargetImage(c.facts), c.image) << c.what;
    }
}

class AgentCommander : public HeroCommanders {};

TEST_F(AgentCommander, TakesAnAgentOnceAndAnswersForIt) {
    // The frame procedure below is a lambda without captures, as a plain function pointer
    // requires, so it can reach the list only because the list is static. Ids and words alternate
    // in it.
    static std::vector<uint32_t> s_posts;
    s_posts.clear();
    In([] {
        FrameCreate(
            UiGetRootFrame(), 0, 72,
            [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                if (hdr.msgId == FRAME_MSG_CREATE) {
                    FrameSubscribe(hdr.frameId, UI_MSG_AGENT_COMMANDER_OPENED);
                    FrameSubscribe(hdr.frameId, UI_MSG_AGENT_COMMANDER_CLOSED);
                } else if (hdr.msgId >= FRAME_MSG_INTERFACE && msg) {
                    s_posts.push_back(hdr.msgId);
                    s_posts.push_back(*static_cast<const uint32_t *>(msg));
                    return 0;
                }
                return FrameDefProc(hdr, msg, result);
            },
            nullptr, nullptr);
        const FrameId window = FrameCreate(UiGetRootFrame(), 0x20, 73, GmAgentCommanderProc, nullptr, L"AgentCommander0");
        // The children must exist as soon as the window does, before an agent is set.
        for (int32_t id = 0; id <= AGENT_COMMANDER_CHILD_EFFECTS2; ++id)
            EXPECT_TRUE(FrameGetChild(window, id)) << id;
        // The agent id travels as the pointer value itself and is not an address. Setting 55 a
        // second time must not post a second opened message.
        FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)55), nullptr);
        FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)55), nullptr);
        EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_AGENT_COMMANDER_OPENED, 55 }));
        // The window that shows the asked agent sets open, and one with another agent leaves it
        // alone, so the field has to start at 0.
        UiMsgAgentCommanderIsOpen query = { 55, 0 };
        FrameBroadcast(UI_MSG_AGENT_COMMANDER_IS_OPEN, &query, nullptr);
        EXPECT_EQ(query.open, 1u);
        UiMsgAgentCommanderIsOpen other = { 56, 0 };
        FrameBroadcast(UI_MSG_AGENT_COMMANDER_IS_OPEN, &other, nullptr);
        EXPECT_EQ(other.open, 0u);
        // A henchman's target button is disabled and has no tooltip.
        const FrameId target = FrameGetChild(window, AGENT_COMMANDER_CHILD_TARGET);
        EXPECT_FALSE(FrameIsEnabled(target));
        EXPECT_FALSE(FrameHasTooltip(target));
        FrameClose(window);
        EXPECT_FALSE(FrameIsValid(window));
    });
    // Closing the window reports the agent it still held.
    EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_AGENT_COMMANDER_OPENED, 55, UI_MSG_AGENT_COMMANDER_CLOSED, 55 }));
}

// Hero 4 is tied to agent 57 and gets roster index 1. The title shows the index plus one, hence
// the 2u in the expected text.
TEST_F(AgentCommander, AHerosTitleCarriesItsRosterNumber) {
    In([] {
        ASSERT_TRUE(CharCliHeroSet({ 4, 57, 0, 0 }));
        GmHeroCommanderAdd(4)->rosterIndex = 1;
        const FrameId window = FrameCreate(UiGetRootFrame(), 0x20, 74, GmAgentCommanderProc, nullptr, nullptr);
        FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)57), nullptr);
        // Two buffers keep the two encoded texts apart.
        TArray<wchar_t> a(32), b(32);
        const std::wstring profession = TextEncodeTo(&a, 1);
        const std::wstring name = TextEncodeTo(&b, 704);
        const std::wstring hero = GmAgentCommanderTitle(57);
        EXPECT_EQ(hero, std::wstring(TextEncodeFormat(50497, 1, 2u, 10, profession.c_str(), 11, name.c_str(), 0)));
        // A henchman, and a hero without a commander record, get the
        // henchman's title.
        const std::wstring henchman = TextEncodeFormat(44155, 10, profession.c_str(), 11, name.c_str(), 0);
        EXPECT_EQ(std::wstring(GmAgentCommanderTitle(58)), henchman);
        // Agent 58 has no hero record at all, while 59 has one but was never added as a commander,
        // so there is no roster number to show for it.
        ASSERT_TRUE(CharCliHeroSet({ 5, 59, 0, 0 }));
        EXPECT_EQ(std::wstring(GmAgentCommanderTitle(59)), henchman);
        // In a game map with a hero record but nothing to target, the
        // button stays disabled, with a tooltip.
        const FrameId target = FrameGetChild(window, AGENT_COMMANDER_CHILD_TARGET);
        EXPECT_FALSE(FrameIsEnabled(target));
        EXPECT_TRUE(FrameHasTooltip(target));
        FrameDestroy(window);
    });
}

} // namespace

namespace {

// Mode 0 with a target other than the locked one asks for a lock on it. Mode 0 otherwise releases
// the lock and returns to the remembered behaviour, with a negative one read as 0. Modes 1 and 2
// ask for themselves with target 0: mode 1, target 9 gives { 0, 1 }.
TEST(PetCommanderButtons, RequestsByModeTargetAndLock) {
    const struct {
        const char * what;
        unsigned mode, target, lock;
        int32_t remembered;
        GmPetRequest request;
    } cases[] = {
        { "aggressive locks the target", 0, 9, 0, 2, { 9, 0 } },
        { "again on the same target releases", 0, 9, 9, 2, { 0, 2 } },
        { "no target releases", 0, 0, 9, 1, { 0, 1 } },
        { "no target, unknown behaviour", 0, 0, 0, -1, { 0, 0 } },
        { "another target locks it", 0, 8, 9, 1, { 8, 0 } },
        { "other modes never lock", 1, 9, 0, 2, { 0, 1 } },
        { "other modes never lock", 2, 9, 9, 0, { 0, 2 } },
    };
    for (const auto & c : cases) {
        const GmPetRequest r = GmPetCommanderRequest(c.mode, c.target, c.lock, c.remembered);
        EXPECT_EQ(r.target, c.request.target) << c.what;
        EXPECT_EQ(r.mode, c.request.mode) << c.what;
    }
}

class PetCommander : public HeroCommanders {
protected:
    // The pets go first, then the base clears heroes and context and takes the interface down.
    void TearDown () override {
        CharCliPetRemoveAll();
        HeroCommanders::TearDown();
    }
};

// Creation fails both for an id without a pet record and for a null parameter, which is pet 0.
TEST_F(PetCommander, APetWithoutARecordGetsNoWindow) {
    In([] {
        const FrameId window = FrameCreate(UiGetRootFrame(), 0x20, 75, GmPetCommanderProc, reinterpret_cast<void *>((uintptr_t)61), nullptr);
        EXPECT_FALSE(FrameIsValid(window));
        const FrameId none = FrameCreate(UiGetRootFrame(), 0x20, 76, GmPetCommanderProc, nullptr, nullptr);
        EXPECT_FALSE(FrameIsValid(none));
    });
}

TEST_F(PetCommander, FollowsItsPetAndGoesWithIt) {
    In([] {
        ASSERT_TRUE(CharCliPetSet(61, 7, nullptr, 2, 0));
        const FrameId window = FrameCreate(UiGetRootFrame(), 0x20, 77, GmPetCommanderProc, reinterpret_cast<void *>((uintptr_t)61), nullptr);
        ASSERT_TRUE(FrameIsValid(window));
        uint32_t pet = 0;
        FrameSendMessage(window, PET_COMMANDER_MSG_GET_PET, &pet, nullptr);
        EXPECT_EQ(pet, 61u);
        const FrameId aggressive = FrameGetChild(window, PET_COMMANDER_CHILD_AI_FIRST);
        // Asks the window as its first behaviour button would. The starting value 0xdead tells an
        // unanswered question from an answer of 0.
        auto ask = [&] (uint32_t id, uint32_t value) {
            uint32_t out = 0xdead;
            FrameNotifyParent(aggressive, id, value, &out);
            return out;
        };
        EXPECT_EQ(ask(PET_NOTIFY_GET_BEHAVIOUR, 1), 2u);
        // A lock reported by the server: the aggressive button shows, and
        // behaviour reports while locked are not remembered.
        const uint32_t locked[2] = { 61, 9 };
        FrameBroadcast(UI_MSG_PET_TARGET_CHANGED, const_cast<uint32_t *>(locked), nullptr);
        EXPECT_EQ(ask(PET_NOTIFY_GET_LOCK, 0), 9u);
        EXPECT_EQ(ask(PET_NOTIFY_GET_BEHAVIOUR, 1), 0u);
        const uint32_t behaviour[2] = { 61, 0 };
        FrameBroadcast(UI_MSG_PET_BEHAVIOUR_CHANGED, const_cast<uint32_t *>(behaviour), nullptr);
        // The value sent selects what is asked: 1 gives the behaviour to show, which is 0 under a
        // lock, and 0 gives the remembered one. The report of 0 arrived while 9 was locked, so 2
        // is still remembered.
        EXPECT_EQ(ask(PET_NOTIFY_GET_BEHAVIOUR, 0), 2u);
        UiMsgAgentCommanderIsOpen query = { 61, 0 };
        FrameBroadcast(UI_MSG_PET_COMMANDER_IS_OPEN, &query, nullptr);
        EXPECT_EQ(query.open, 1u);
        // Another pet's removal leaves it; its own removes the window.
        uint32_t other = 62;
        FrameBroadcast(UI_MSG_PET_REMOVED, &other, nullptr);
        EXPECT_TRUE(FrameIsValid(window));
        uint32_t gone = 61;
        // The window goes during the broadcast, so its id is no longer valid when the call
        // returns.
        FrameBroadcast(UI_MSG_PET_REMOVED, &gone, nullptr);
        EXPECT_FALSE(FrameIsValid(window));
    });
}

} // namespace
