// The skill trainer's page: the offer as the list shows it, the price
// against the points and gold, the variant context, the skill inventory's
// notices, failures, and a skill learnt from the loopback server.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/controls/skilllist.h"

#include <functional>

namespace {

using namespace vendortest;

// Skills of the made-up table: plain ones, one never shown as owned (flag
// 0x10), one with a linked variant (no flag 0x400000) and one standing in
// for its linked skill (flag 0x400000).
constexpr uint32_t PLAIN = 120, OWNED = 121, NEVER_OWNED = 211, VARIANT = 89, VARIANT_OF = 100, STANDS_IN = 97, STOOD_FOR = 108;

unsigned FindMission (const std::function<bool(const MissionClientData &)> & fits) {
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (fits(ConstMissionGetClientData(id)))
            return id;
    ADD_FAILURE() << "no such mission";
    return 0;
}

class Trainer : public Vendor {
protected:
    FrameId m_window = 0;
    std::vector<uint32_t> m_pairs;

    void SetUp () override {
        Vendor::SetUp();
        In([] {
            ASSERT_EQ(ConstSkillGetData(NEVER_OWNED).Flags() & SKILLFLAG_TWICE_ON_BAR, SKILLFLAG_TWICE_ON_BAR);
            ASSERT_EQ(ConstSkillGetData(VARIANT).Linked(), VARIANT_OF);
            ASSERT_EQ(ConstSkillGetData(STANDS_IN).Linked(), STOOD_FOR);
            ASSERT_TRUE(ConstSkillGetData(STANDS_IN).Flags() & SKILLFLAG_LINKED_STANDS_IN);
            MissionCliContext()->missionId = Mission(false, false);
        });
    }
    void TearDown () override {
        In([] {
            CharCliSkillOwnedReset();
            CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
            CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 0);
            CharCliAgentSetProfessions(PLAYER, 0, 0);
            MissionCliContext()->missionId = 0;
        });
        Vendor::TearDown();
    }
    static unsigned Mission (bool variantFlag, bool guildHall) {
        return FindMission([&] (const MissionClientData & r) { return ((r.missionFlags & 0x40000) != 0) == variantFlag && (r.missionType == 4) == guildHall; });
    }
    // Opens the page on the offered {skill, flag} pairs.
    void OpenOn (const std::vector<std::pair<uint32_t, uint32_t>> & offer) {
        m_pairs.clear();
        for (const auto & p : offer) {
            m_pairs.push_back(p.first);
            m_pairs.push_back(p.second);
        }
        UiMsgVendorService s = Service(CHAR_TRANSACTION_LEARN_SKILL, true);
        s.count = (uint32_t)offer.size();
        s.itemIds = m_pairs.data();
        m_window = Open({ s });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(m_window, 0), id); }
    FrameId List () const { return Child(VN_TRAINER_CHILD_LIST); }
    uint32_t Held (uint32_t skillId) const {
        uint32_t held = 0;
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_COUNT, reinterpret_cast<void *>((uintptr_t)skillId), &held);
        return held;
    }
    // Selects a skill; its entry's flags.
    uint32_t Select (uint32_t skillId) const {
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)skillId), nullptr);
        SkillListEntry selected = {};
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selected);
        EXPECT_EQ(selected.skillId, skillId);
        return selected.flags;
    }
    bool AcceptEnabled () const { return FrameIsEnabled(Child(VN_TRAINER_CHILD_ACCEPT)); }
    static void Notice (uint32_t skillId, uint32_t copies) {
        UiMsgSkillInventory m = { skillId, copies };
        FrameBroadcast(UI_MSG_SKILL_INVENTORY_CHANGED, &m, nullptr);
    }
};

TEST_F(Trainer, TheOfferAsTheListShowsIt) {
    In([&] {
        CharCliSkillSetOwnedCopies(OWNED, 1);
        CharCliSkillSetOwnedCopies(NEVER_OWNED, 2);
        // Skills past the table and skill 0 are dropped.
        OpenOn({ { PLAIN, 0 }, { OWNED, 1 }, { NEVER_OWNED, 0 }, { SKILLS, 0 }, { 0xffff, 1 }, { 0, 0 } });
        struct Case {
            uint32_t skill, flags;
        };
        for (const Case & c : { Case{ PLAIN, 0 }, Case{ OWNED, 7 }, Case{ NEVER_OWNED, 0 } }) {
            EXPECT_EQ(Held(c.skill), 1u) << c.skill;
            EXPECT_EQ(Select(c.skill), c.flags) << c.skill;
        }
        EXPECT_EQ(Held(0xffff), 0u);
    });
}

TEST_F(Trainer, TheHeaderNamesTheProfessions) {
    struct Case {
        unsigned primary, secondary;
        bool two;
    };
    for (const Case & c : { Case{ 3, 0, false }, Case{ 3, 6, true } })
        In([&] {
            CharCliAgentSetProfessions(PLAYER, c.primary, c.secondary);
            OpenOn({ { PLAIN, 0 } });
            const std::wstring first = TextEncode(ConstCharGetProfessionName(c.primary));
            const std::wstring second = TextEncode(ConstCharGetProfessionName(c.secondary));
            const std::wstring expected = c.two ? TextEncodeFormat(58900, TEXT_PARAM_CODED_FIRST, first.c_str(), TEXT_PARAM_CODED_FIRST + 1, second.c_str(), 0) : TextEncodeFormat(58901, TEXT_PARAM_CODED_FIRST, first.c_str(), 0);
            EXPECT_EQ(TextOf(FrameGetChild(List(), GM_CTL_SKILL_LIST_CHILD_STATUS)), expected) << c.secondary;
            FrameDestroy(m_window);
        });
}

// The stats and gold change under an open page: it follows each change.
TEST_F(Trainer, ThePriceAgainstThePointsAndTheGold) {
    struct Case {
        uint32_t earned, unspent, gold;
        bool enabled;
        unsigned warnings;
    };
    const Case cases[] = {
        // 25 spent: 1000 gold.
        { 30, 5, 1000, true, 0 },
        { 30, 5, 999, false, 1 },
        // None spent: 50.
        { 4, 4, 50, true, 0 },
        { 4, 4, 49, false, 1 },
        // No skill point left: the point is the warning (4 spent: 90).
        { 4, 0, 1000, false, 1 },
        { 4, 0, 89, false, 2 },
        // More unspent than earned counts as none spent.
        { 3, 9, 50, true, 0 },
    };
    In([&] {
        CharCliSkillSetOwnedCopies(OWNED, 1);
        OpenOn({ { PLAIN, 0 }, { OWNED, 0 } });
        EXPECT_FALSE(AcceptEnabled()); // nothing selected
        Select(PLAIN);
        for (const Case & c : cases) {
            CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, c.earned);
            CharCliSetStat(CHAR_STAT_SKILL_POINTS, c.unspent);
            ItemCliSetGold(c.gold);
            EXPECT_EQ(AcceptEnabled(), c.enabled) << c.earned << " " << c.unspent << " " << c.gold;
            const std::wstring cost = MlTextOf(Child(VN_TRAINER_CHILD_COST));
            unsigned warnings = 0;
            for (size_t at = cost.find(L"<c=@Warning>"); at != std::wstring::npos; at = cost.find(L"<c=@Warning>", at + 1))
                ++warnings;
            EXPECT_EQ(warnings, c.warnings) << c.earned << " " << c.unspent << " " << c.gold;
        }
        // An owned skill is not sold again.
        Select(OWNED);
        EXPECT_FALSE(AcceptEnabled());
    });
}

TEST_F(Trainer, TheVariantContextShowsAndBuysTheLinkedSkill) {
    struct Case {
        const char * what;
        bool variantFlag, guildHall;
        uint32_t shown;
    };
    const Case cases[] = {
        { "plain map", false, false, VARIANT },
        { "flag 0x40000", true, false, VARIANT_OF },
        { "guild hall", false, true, VARIANT_OF },
    };
    for (const Case & c : cases)
        In([&] {
            MissionCliContext()->missionId = Mission(c.variantFlag, c.guildHall);
            OpenOn({ { VARIANT, 0 }, { STANDS_IN, 0 } });
            EXPECT_EQ(Held(c.shown), 1u) << c.what;
            EXPECT_EQ(Held(c.shown == VARIANT ? VARIANT_OF : VARIANT), 0u) << c.what;
            // A row that stands in for its linked skill shows as itself.
            EXPECT_EQ(Held(STANDS_IN), 1u) << c.what;
            FrameDestroy(m_window);
        });
    // Buying the stand-in asks for the skill it stands for, and waits for
    // that skill.
    In([&] {
        CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 1);
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 1);
        ItemCliSetGold(100);
        OpenOn({ { STANDS_IN, 0 } });
        Select(STANDS_IN);
        ASSERT_TRUE(AcceptEnabled());
        Click(Page(m_window, 0), VN_TRAINER_CHILD_ACCEPT);
        CharInteractAnswer sent;
        CharCliGetLastInteract(&sent);
        EXPECT_EQ(sent.value, STOOD_FOR | 0x0a000000u);
        EXPECT_FALSE(AcceptEnabled());
        Notice(PLAIN, 1);
        EXPECT_FALSE(AcceptEnabled());
        // The skill the page waits for arrives: the purchase is over.
        Notice(STOOD_FOR, 1);
        EXPECT_TRUE(AcceptEnabled());
    });
}

TEST_F(Trainer, NoticesFailuresAndProfessionChanges) {
    In([&] {
        OpenOn({ { PLAIN, 0 }, { 3, 0 } });
        // Skill 3's notice touches no entry; another's marks it owned, and
        // one that it is gone leaves it unowned.
        Notice(3, 1);
        EXPECT_EQ(Select(3), 0u);
        Notice(PLAIN, 1);
        EXPECT_EQ(Select(PLAIN), 3u);
        Notice(PLAIN, 0);
        EXPECT_EQ(Select(PLAIN), 0u);
        // A failure of kind 10 shows even with nothing pending; another
        // kind's does not.
        UiMsgVendorFailed failed = { CHAR_TRANSACTION_BUY, 3 };
        FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed, nullptr);
        EXPECT_EQ(Child(VN_TRAINER_CHILD_MESSAGE), 0u);
        failed.kind = CHAR_TRANSACTION_LEARN_SKILL;
        FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &failed, nullptr);
        EXPECT_NE(Child(VN_TRAINER_CHILD_MESSAGE), 0u);
        // Another agent's professions leave the window; the player's close
        // it.
        CharCliAgentSetProfessions(PLAYER + 1, 2, 0);
        EXPECT_NE(Window(), 0u);
        CharCliAgentSetProfessions(PLAYER, 2, 0);
        EXPECT_EQ(Window(), 0u);
    });
}

class TrainerOnline : public VendorOnline {
protected:
    void TearDown () override {
        In([] {
            CharCliSkillOwnedReset();
            CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
            CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 0);
        });
        VendorOnline::TearDown();
    }
};

TEST_F(TrainerOnline, ASkillLearntAndOneRefused) {
    const uint32_t pairs[] = { PLAIN, 0, OWNED, 0 };
    FrameId window = 0;
    auto page = [&] { return Page(window, 0); };
    auto held = [&] (uint32_t skill) {
        FrameSendMessage(FrameGetChild(page(), VN_TRAINER_CHILD_LIST), GM_CTL_SKILL_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
        SkillListEntry selected = {};
        FrameSendMessage(FrameGetChild(page(), VN_TRAINER_CHILD_LIST), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selected);
        return selected;
    };
    In([&] {
        CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 2);
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 2);
        ItemCliSetGold(1000);
        UiMsgVendorService s = Service(CHAR_TRANSACTION_LEARN_SKILL, true);
        s.count = 2;
        s.itemIds = pairs;
        window = Open({ s });
        EXPECT_EQ(held(PLAIN).flags, 0u);
        ASSERT_TRUE(FrameIsEnabled(FrameGetChild(page(), VN_TRAINER_CHILD_ACCEPT)));
        Click(page(), VN_TRAINER_CHILD_ACCEPT);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The server teaches it: the entry shows it owned.
    ASSERT_TRUE(Pump([&] { return CharCliSkillIsKnown(PLAIN) != 0; }));
    In([&] {
        EXPECT_EQ(held(PLAIN).flags, 3u);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page(), VN_TRAINER_CHILD_ACCEPT)));
        held(OWNED);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page(), VN_TRAINER_CHILD_ACCEPT)));
    });
    // Refused: the failure shows and the skill can be asked for again.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([&] {
        Click(page(), VN_TRAINER_CHILD_ACCEPT);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page(), VN_TRAINER_CHILD_ACCEPT)));
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    ASSERT_TRUE(Pump([&] { return FrameGetChild(page(), VN_TRAINER_CHILD_MESSAGE) != 0; }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page(), VN_TRAINER_CHILD_ACCEPT))); });
    // Both requests reached the server as interactions.
    std::vector<uint32_t> asked;
    for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
        uint32_t r[2] = {};
        if (GcSrvGetMessage(m_srv, i, r, sizeof(r)) == 8 && r[0] == CHAR_MSG_INTERACT)
            asked.push_back(r[1]);
    }
    EXPECT_EQ(asked, (std::vector<uint32_t>{ PLAIN | 0x0a000000u, OWNED | 0x0a000000u }));
}

} // namespace
