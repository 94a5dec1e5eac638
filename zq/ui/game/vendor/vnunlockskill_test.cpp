// The skill unlock page: the profession buttons and the offer request, the
// price, summary and unlock rule of normal, elite and unlocked skills,
// skills the server names past the table, an unlock added by the account,
// the summary's room, and unlocks against the loopback server, done and
// refused, with the offer sent in pieces.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/ui/game/controls/skilllist.h"

#include <vector>

namespace {

using namespace vendortest;

// Skills of the made-up table: every thirteenth is elite; 89 shows as its
// linked 100; 97 stands in for 108 (flag 0x400000).
constexpr uint32_t PLAIN = 120, ELITE = 26, VARIANT = 89, VARIANT_OF = 100, STANDS_IN = 97, STOOD_FOR = 108;
// The account features that count the free unlocks of types 3 and 4.
constexpr unsigned FEATURE_SKILL = 44, FEATURE_ELITE = 45;

// Skill ids as the server would name them, before the page maps them to the ids it displays.
struct Offered {
    std::vector<uint32_t> unlocked, locked;
};

// Broadcasts an offer as the client would. The message holds bare pointers into the vectors, so
// they are valid only until this call returns. An empty list goes out with a count of 0. A
// different kind lets a test check that the page ignores it.
void Offer (const Offered & o, uint32_t kind = CHAR_TRANSACTION_UNLOCK_SKILL) {
    const UiMsgVendorUnlockSkillOffer offer = { kind, (uint32_t)o.unlocked.size(), o.unlocked.data(), (uint32_t)o.locked.size(), o.locked.data() };
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, const_cast<UiMsgVendorUnlockSkillOffer *>(&offer), nullptr);
}

// One set of helpers for two fixtures, one local and one with a loopback server. The base depends
// on the template argument, so its members have to be reached through this-> or TBase::.
template <class TBase>
class SkillPageT : public TBase {
protected:
    FrameId m_window = 0;

    void SetUp () override {
        TBase::SetUp();
        this->In([] {
            // Pins down the table facts that the tests rest on. If the skill table changes, these
            // checks fail first and point at the cause.
            ASSERT_EQ(ConstSkillGetData(ELITE).words[SKILL_WORD_ELITE], SKILL_ELITE);
            ASSERT_NE(ConstSkillGetData(PLAIN).words[SKILL_WORD_ELITE], SKILL_ELITE);
            ASSERT_EQ(ConstSkillGetData(VARIANT).Linked(), VARIANT_OF);
            ASSERT_EQ(ConstSkillGetData(STANDS_IN).Linked(), STOOD_FOR);
        });
    }
    void TearDown () override {
        this->In([] {
            // The points, account features and professions outlive the page, so they are put back
            // to zero before the next test runs.
            CharCliSetStat(VN_STAT_REWARD_POINTS, 0);
            AccountCliFeaturesReset();
            CharCliAgentSetProfessions(PLAYER, 0, 0);
        });
        TBase::TearDown();
    }
    void OpenPage () { m_window = TBase::Open({ Service(CHAR_TRANSACTION_UNLOCK_SKILL, true) }); }
    // The window is opened with a single service, so its page has index 0.
    FrameId Page () const { return TBase::Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(), id); }
    FrameId List () const { return Child(VN_SKILL_CHILD_LIST); }
    void Select (uint32_t skill) const { FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)skill), nullptr); }
    SkillListEntry Selected () const {
        SkillListEntry e = {};
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
        return e;
    }
    // The flags of a listed skill's entry, or -1 when it is not listed.
    int64_t FlagsOf (uint32_t skill) const {
        // Asks for the count first, because selecting a skill that is not listed would say nothing
        // about its flags. The result is 64 bits wide so that -1 cannot be mistaken for any 32-bit
        // flag value.
        uint32_t held = 0;
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_COUNT, reinterpret_cast<void *>((uintptr_t)skill), &held);
        if (!held)
            return -1;
        // The flags can be read only through the selection, so the skill is selected for a moment
        // and the former selection put back. If nothing was selected before, the probed skill
        // stays selected, so a test that depends on the selection should make its own afterwards.
        const SkillListEntry before = Selected();
        Select(skill);
        const SkillListEntry e = Selected();
        if (before.skillId)
            Select(before.skillId);
        return e.flags;
    }
    bool UnlockEnabled () const { return FrameIsEnabled(Child(VN_SKILL_CHILD_UNLOCK)) != 0; }
    // The shown text belongs to the control's first child, not to the control itself.
    std::wstring PriceText () const { return TextOf(FrameGetChild(Child(VN_SKILL_CHILD_PRICE), 0)); }
    std::wstring SummaryText () const { return MlTextOf(FrameGetChild(Child(VN_SKILL_CHILD_SUMMARY), 0)); }
    // Gives the latest interaction sent to the server. Comparing the count shows whether a new
    // request went out, even if its value equals the last one.
    static CharInteractAnswer LastInteract () {
        CharInteractAnswer a = {};
        CharCliGetLastInteract(&a);
        return a;
    }
};
using SkillPage = SkillPageT<Vendor>;
using SkillPageOnline = SkillPageT<VendorOnline>;

TEST_F(SkillPage, TheButtonsAskForTheirProfessionsOffer) {
    In([&] {
        // The last two professions are swapped in the button order, so child 16 holds 10 and child
        // 17 holds 9. Child 18 is the first id past the buttons.
        EXPECT_EQ(VnUnlockSkillButtonProfession(16), 10u);
        EXPECT_EQ(VnUnlockSkillButtonProfession(17), 9u);
        EXPECT_EQ(VnUnlockSkillButtonProfession(18), VN_PROFESSION_NONE);
        // The player's primary profession is chosen at the start.
        ASSERT_TRUE(CharCliAgentSetProfessions(PLAYER, 3, 0));
        const unsigned before = LastInteract().count;
        OpenPage();
        // Exactly one request: checking the button in code and asking for the offer must not add
        // up to two.
        EXPECT_EQ(LastInteract().count, before + 1);
        EXPECT_EQ(LastInteract().value, (3u | 0x1000u) << 16);
        uint32_t checked = 0;
        // Profession 3 sits on the third button, two after the first.
        FrameSendMessage(Child(VN_SKILL_CHILD_PROF_FIRST + 2), CTL_BTN_MSG_GET_CHECKED, nullptr, &checked);
        EXPECT_EQ(checked, 1u);
        Offer({ {}, { PLAIN } });
        Select(PLAIN);
        EXPECT_EQ(Selected().skillId, PLAIN);
        // Another profession clears the list and the price, and asks anew.
        FrameSendMessage(Child(16), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        // Profession 10 comes from the value stored in button 16, which shows that the request
        // follows the button's profession and not its position.
        EXPECT_EQ(LastInteract().value, (10u | 0x1000u) << 16);
        // No offer has been broadcast since the click, so the missing row shows that the page
        // clears the list itself.
        EXPECT_EQ(FlagsOf(PLAIN), -1);
        EXPECT_FALSE(FrameIsShown(Child(VN_SKILL_CHILD_PRICE)));
        const std::wstring name = TextEncode(ConstCharGetProfessionName(10));
        // The status line is compared as coded text, built here in the same way as the page builds
        // it.
        EXPECT_EQ(TextOf(FrameGetChild(List(), GM_CTL_SKILL_LIST_CHILD_STATUS)), TextEncodeFormat(58902, TEXT_PARAM_CODED_FIRST, name.c_str(), 0));
    });
}

TEST_F(SkillPage, ThePriceTheSummaryAndTheRule) {
    // One row of the rule table. An empty price means that the text is not compared, while the
    // summary and the button are checked for every row.
    struct Case {
        const char * what;
        uint32_t skill;
        uint32_t points;
        uint32_t freeSkill, freeElite;
        bool priceShown;
        std::wstring price;
        uint32_t kind;
        bool enabled;
    };
    // A price covered by a free unlock reads as text 1080 with the feature's name; one to be paid
    // in points reads as text 1081 with the amount.
    const std::wstring coveredElite = TextEncodeFormat(1080, 1u, 1u, TEXT_PARAM_CODED_FIRST, TextEncode(UiGetAccountFeatureName(4)), 0);
    // The prices are tried exactly at and one below the limit: 3000 and 2999 for an elite skill,
    // 1000 and 999 for a normal one. A free unlock of type 3 does not cover an elite skill. The
    // unlocked skill has points and free unlocks to spare, so only its flag can disable the
    // button.
    const Case cases[] = {
        { "elite at 3000", ELITE, 3000, 0, 0, true, TextEncodeFormat(1081, 1u, 3000u, 0), VN_COST_KIND_ELITE_SKILL, true },
        { "elite at 2999", ELITE, 2999, 0, 0, true, TextEncodeFormat(1081, 1u, 3000u, 0), VN_COST_KIND_ELITE_SKILL, false },
        { "elite with a free unlock of type 4", ELITE, 0, 0, 1, true, coveredElite, VN_COST_KIND_ELITE_SKILL, true },
        { "elite with only a type 3 left", ELITE, 0, 1, 0, true, TextEncodeFormat(1081, 1u, 3000u, 0), VN_COST_KIND_ELITE_SKILL, false },
        { "normal at 1000", PLAIN, 1000, 0, 0, true, TextEncodeFormat(1081, 1u, 1000u, 0), VN_COST_KIND_SKILL, true },
        { "normal at 999", PLAIN, 999, 0, 0, true, TextEncodeFormat(1081, 1u, 1000u, 0), VN_COST_KIND_SKILL, false },
        { "normal with a free unlock of type 3", PLAIN, 0, 1, 1, true, L"", VN_COST_KIND_SKILL, true },
        { "already unlocked", STANDS_IN, 5000, 1, 1, false, L"", VN_COST_KIND_NONE, false },
    };
    for (const Case & c : cases)
        In([&] {
            SCOPED_TRACE(c.what);
            // The points and both features are set anew for each row before the page opens, so
            // nothing carries over from the row before.
            CharCliSetStat(VN_STAT_REWARD_POINTS, c.points);
            ASSERT_TRUE(AccountCliSetFeature(FEATURE_SKILL, c.freeSkill, 0));
            ASSERT_TRUE(AccountCliSetFeature(FEATURE_ELITE, c.freeElite, 0));
            OpenPage();
            // The first list is the account's unlocked skills.
            Offer({ { STANDS_IN }, { PLAIN, ELITE } });
            Select(c.skill);
            EXPECT_EQ(Selected().skillId, c.skill);
            EXPECT_EQ(FrameIsShown(Child(VN_SKILL_CHILD_PRICE)) != 0, c.priceShown);
            if (!c.price.empty()) {
                EXPECT_EQ(PriceText(), c.price);
            }
            EXPECT_EQ(SummaryText(), VnAccountFeaturesSentence(c.kind));
            EXPECT_EQ(UnlockEnabled(), c.enabled);
            // Each row opens a window of its own, so the old one has to go before the next is
            // opened.
            FrameDestroy(m_window);
        });
}

TEST_F(SkillPage, ThePointsReachingThePriceEnableTheUnlock) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 2999);
        OpenPage();
        Offer({ {}, { ELITE } });
        Select(ELITE);
        EXPECT_FALSE(UnlockEnabled());
        // Nothing is selected or offered again after this, so only the stat message and the
        // Refresh it causes can enable the button.
        CharCliSetStat(VN_STAT_REWARD_POINTS, 3000);
        EXPECT_TRUE(UnlockEnabled());
    });
}

// The offer's skills show by their displayed ids; ids past the table, id 0
// and repeats are dropped; an offer of another kind or without its skills
// changes nothing; a second offer replaces the first.
TEST_F(SkillPage, TheOfferAndCorruptRecords) {
    In([&] {
        OpenPage();
        // Of the unlocked ids only 89 is in the table, and it takes row 100. Of the locked ones, 0
        // and SKILLS + 5 are dropped, as is the second 120. The locked 100 finds its row taken, so
        // that row stays unlocked. 97 is listed as itself and not as 108.
        Offer({ { SKILLS, 0xffffffff, VARIANT }, { 0, PLAIN, SKILLS + 5, PLAIN, VARIANT_OF, STANDS_IN } });
        EXPECT_EQ(FlagsOf(VARIANT_OF), (int64_t)VN_SKILL_ENTRY_UNLOCKED);
        EXPECT_EQ(FlagsOf(VARIANT), -1);
        EXPECT_EQ(FlagsOf(PLAIN), 0);
        EXPECT_EQ(FlagsOf(STANDS_IN), 0);
        EXPECT_EQ(FlagsOf(STOOD_FOR), -1);
        // Stopped by its kind, before the page looks at the skills.
        Offer({ {}, { ELITE } }, CHAR_TRANSACTION_UNLOCK_ITEM);
        // Claims three unlocked skills but brings no array. It has to be refused before the list
        // is cleared, which the row still present below confirms.
        const UiMsgVendorUnlockSkillOffer broken = { CHAR_TRANSACTION_UNLOCK_SKILL, 3, nullptr, 0, nullptr };
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, const_cast<UiMsgVendorUnlockSkillOffer *>(&broken), nullptr);
        EXPECT_EQ(FlagsOf(PLAIN), 0);
        EXPECT_EQ(FlagsOf(ELITE), -1);
        Offer({ {}, { ELITE } });
        EXPECT_EQ(FlagsOf(PLAIN), -1);
        EXPECT_EQ(FlagsOf(ELITE), 0);
    });
}

// An unlock the account gains turns its row unlocked (by its displayed
// id); one past the table, or of a skill not listed, changes nothing.
TEST_F(SkillPage, AnUnlockAddedTurnsTheRowUnlocked) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenPage();
        Offer({ {}, { PLAIN, VARIANT } });
        Select(PLAIN);
        EXPECT_TRUE(UnlockEnabled());
        // Two ids lie past the table; the third is a real skill that has no row in this offer.
        for (uint32_t id : { (uint32_t)SKILLS, 0xffffffffu, (uint32_t)ELITE }) {
            // The message points at two words, of which the page reads only the first, the
            // unlocked id.
            const uint32_t added[2] = { id, 0 };
            FrameBroadcast(UI_MSG_ACCOUNT_UNLOCK_ADDED, const_cast<uint32_t *>(added), nullptr);
        }
        EXPECT_EQ(FlagsOf(PLAIN), 0);
        EXPECT_TRUE(UnlockEnabled());
        // The second id, 89, has no row of its own; it must turn row 100 unlocked.
        for (uint32_t id : { PLAIN, VARIANT }) {
            const uint32_t added[2] = { id, 0 };
            FrameBroadcast(UI_MSG_ACCOUNT_UNLOCK_ADDED, const_cast<uint32_t *>(added), nullptr);
        }
        // The row was removed and added again in between, so this shows that the selection was
        // restored. It is checked before FlagsOf, which moves the selection around.
        EXPECT_EQ(Selected().skillId, PLAIN);
        EXPECT_EQ(FlagsOf(PLAIN), (int64_t)VN_SKILL_ENTRY_UNLOCKED);
        EXPECT_EQ(FlagsOf(VARIANT_OF), (int64_t)VN_SKILL_ENTRY_UNLOCKED);
        // 5000 points would still pay for the skill, so the button is disabled because of the
        // row's new flag.
        EXPECT_FALSE(UnlockEnabled());
        EXPECT_FALSE(FrameIsShown(Child(VN_SKILL_CHILD_PRICE)));
    });
}

// The summary shows while free unlocks are left and the list keeps 250
// units of height.
// Rectangles count y upwards: the text stands at the top, the buttons at
// the bottom, the list between them.
TEST_F(SkillPage, TheTextIsAtTheTopAndTheButtonsAtTheBottom) {
    In([&] {
        OpenPage();
        FrameSetRect(m_window, { 0, 0 }, { 500, 460 });
        FrameShow(m_window, 1);
        IFrameLayoutPass();
        // With y counted upwards, a frame's upper edge is its position plus its height.
        auto top = [] (FrameId f) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(f, &pos, &size, nullptr, nullptr);
            return pos.y + size.y;
        };
        MathVec2 pos = {}, page = {};
        FrameGetRects(Child(VN_SKILL_CHILD_CLOSE), &pos, nullptr, &page, nullptr);
        // With a page height of 0 the comparisons below would say nothing about the order.
        ASSERT_GT(page.y, 0);
        // The lower edge of the close button lies on the lower edge of the page, which is y = 0.
        EXPECT_FLOAT_EQ(pos.y, 0);
        EXPECT_FLOAT_EQ(top(Child(VN_SKILL_CHILD_TEXT)), page.y);
        EXPECT_GT(top(Child(VN_SKILL_CHILD_TEXT)), top(List()));
        EXPECT_GT(top(List()), top(Child(VN_SKILL_CHILD_CLOSE)));
    });
}

TEST_F(SkillPage, TheSummaryGivesWayToTheList) {
    In([&] {
        OpenPage();
        struct Case {
            uint32_t free;
            float height;
            bool shown;
        };
        // Room and free unlocks are both needed: a page 200 high cannot leave the list its 250,
        // and without free unlocks even 800 does not bring the summary back.
        const Case cases[] = { { 1, 800, true }, { 1, 200, false }, { 0, 800, false } };
        for (const Case & c : cases) {
            ASSERT_TRUE(AccountCliSetFeature(FEATURE_SKILL, c.free, 0));
            FrameMsgLayout layout = {};
            layout.width = 500;
            layout.height = c.height;
            // Sends the layout message straight to the page, so the height can be chosen without
            // resizing the window.
            IFrameLookup(Page())->msg.Send(FRAME_MSG_LAYOUT, &layout, nullptr);
            EXPECT_EQ(FrameIsShown(Child(VN_SKILL_CHILD_SUMMARY)) != 0, c.shown) << c.free << " " << c.height;
        }
    });
}

TEST_F(SkillPage, AFailureWithoutARequestChangesNothing) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenPage();
        Offer({ {}, { PLAIN } });
        Select(PLAIN);
        // The first kind is the page's own and is ignored only because no request is pending; the
        // second belongs to another service.
        for (uint32_t kind : { CHAR_TRANSACTION_UNLOCK_SKILL, CHAR_TRANSACTION_UNLOCK_HERO }) {
            const UiMsgVendorFailed failed = { kind, 3 };
            FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, const_cast<UiMsgVendorFailed *>(&failed), nullptr);
            // The message child exists only after a failure was shown, so a missing child means
            // that nothing was reported.
            EXPECT_FALSE(Child(VN_SKILL_CHILD_MESSAGE));
            EXPECT_TRUE(UnlockEnabled());
        }
    });
}

// The offer comes from the server in pieces; an unlock is refused, then
// done; a skill standing in for its linked one asks for that one.
TEST_F(SkillPageOnline, AnUnlockRefusedThenDone) {
    In([&] {
        CharCliSetStat(VN_STAT_REWARD_POINTS, 5000);
        OpenPage();
    });
    // Each entry is a skill id, with a flag bit added if the account already has the skill. Only
    // the first one is marked here.
    const uint32_t entries[] = { PLAIN | CHAR_UNLOCK_OFFER_SKILL_UNLOCKED, ELITE, STANDS_IN };
    ASSERT_TRUE(GcSrvSendUnlockOffer(m_srv, CHAR_TRANSACTION_UNLOCK_SKILL, 3, entries, 1));
    // Waits for the last entry of the offer. The page fills its list from one whole offer, so once
    // this row is there the others can be checked too.
    ASSERT_TRUE(Pump([&] {
        int64_t flags = -1;
        In([&] { flags = FlagsOf(STANDS_IN); });
        return flags == 0;
    }));
    In([&] {
        EXPECT_EQ(FlagsOf(PLAIN), (int64_t)VN_SKILL_ENTRY_UNLOCKED);
        EXPECT_EQ(FlagsOf(ELITE), 0);
        // Selected explicitly, since the FlagsOf calls above may have left another row selected.
        Select(STANDS_IN);
    });
    // A nonzero answer makes the server refuse the unlock. It has to be set before the click,
    // because the reply depends on it.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([&] {
        Click(Page(), VN_SKILL_CHILD_UNLOCK);
        // The selected row is 97, but the request names 108, the skill it stands in for.
        EXPECT_EQ(LastInteract().value, VN_INTERACT_UNLOCK_SKILL + STOOD_FOR);
        // The button is disabled as soon as the request is sent, before any answer has come.
        EXPECT_FALSE(UnlockEnabled());
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The message child is created when the page handles the failure, so its appearance marks the
    // arrival of the refusal.
    ASSERT_TRUE(Pump([&] { return Child(VN_SKILL_CHILD_MESSAGE) != 0; }));
    // From here on the server accepts the unlock.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([&] {
        // The refusal cleared the pending request and the points are untouched, so the same skill
        // could be tried again.
        EXPECT_TRUE(UnlockEnabled());
        Select(ELITE);
        Click(Page(), VN_SKILL_CHILD_UNLOCK);
        EXPECT_EQ(LastInteract().value, VN_INTERACT_UNLOCK_SKILL + ELITE);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The done message clears the pending request. The row is still marked locked and 5000 points
    // are enough, so the button becomes enabled for a while.
    ASSERT_TRUE(Pump([&] {
        bool enabled = false;
        In([&] { enabled = UnlockEnabled(); });
        return enabled;
    }));
    In([&] {
        // The server tells the account of the unlock.
        const uint32_t added[2] = { ELITE, 0 };
        FrameBroadcast(UI_MSG_ACCOUNT_UNLOCK_ADDED, const_cast<uint32_t *>(added), nullptr);
        // The button is disabled for good only by the account's unlock message, which marks the
        // row as unlocked.
        EXPECT_FALSE(UnlockEnabled());
        EXPECT_EQ(FlagsOf(ELITE), (int64_t)VN_SKILL_ENTRY_UNLOCKED);
    });
}

} // namespace
