// The reward points display and the account features summary: which free
// unlock a cost kind uses, the price text and its colour as the points
// change, and the summary sentence with the used type highlighted.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/text/textshowtest.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charstat.h"
#include "zq/ui/ui.h"

namespace {

using namespace vendortest;
using texttest::Show;

// The account features that count the free unlocks of types 0 to 4.
constexpr unsigned FEATURE_OF_TYPE[UI_ACCOUNT_UNLOCK_TYPES] = { 5, 36, 4, 44, 45 };

// The helpers talk to the controls through frame messages, as the pages would, and read text and
// colour from child 0, where the controls put them.
class Reward : public Vendor {
protected:
    // Features and points are client state that outlives a test's frames, so they are put back to
    // zero before the base class tears down.
    void TearDown () override {
        In([] {
            AccountCliFeaturesReset();
            CharCliSetStat(VN_STAT_REWARD_POINTS, 0);
        });
        Vendor::TearDown();
    }
    // Sets a single feature per type, which is enough to give that type a count. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    static void Left (unsigned type, uint32_t count) {
        ASSERT_TRUE(AccountCliSetFeature(FEATURE_OF_TYPE[type], count, 0));
    }
    // The new control hangs from the root frame, so each test destroys what it makes. Controls
    // alive together get different ids.
    static FrameId Make (FrameProc proc, uint32_t style, int32_t id) {
        return FrameCreate(UiGetRootFrame(), style, id, proc, nullptr, nullptr);
    }
    // Packs the value into the message pointer, the form that the controls' WordOf unpacks.
    static void Set (FrameId c, uint32_t msgId, uint32_t value) {
        FrameSendMessage(c, msgId, reinterpret_cast<void *>((uintptr_t)value), nullptr);
    }
    static uint32_t Ask (FrameId c, uint32_t msgId) {
        // Starts at 7, which is neither of the expected answers 0 and 1, so a query that nobody
        // answers fails the comparison.
        uint32_t out = 7;
        FrameSendMessage(c, msgId, nullptr, &out);
        return out;
    }
    static uint32_t ColorOf (FrameId c) {
        uint32_t color = 0;
        FrameSendMessage(FrameGetChild(c, 0), CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        return color;
    }
};

// A type's description, highlighted or not.
std::wstring D (uint32_t left, uint32_t name, bool highlighted = false) {
    // Follows the form that Show prints: the format's id with its parameters in parentheses, split
    // by bars. D(2, 1082) gives 1065(2|1082).
    const std::wstring d = L"1065(" + std::to_wstring(left) + L"|" + std::to_wstring(name) + L")";
    // The highlight is two literals concatenated around the description, hence the plus signs
    // instead of further nesting.
    return highlighted ? L"8(<c=@Quest>)+" + d + L"+8(</c>)" : d;
}

TEST_F(Reward, TheUnlockTypeOfEachCostKind) {
    struct Case {
        std::vector<std::pair<unsigned, uint32_t>> left;
        uint32_t kind;
        uint32_t type;
    };
    // The empty cases matter most: an item kind with nothing left still yields type 1, and the
    // skill kinds yield 3 and 4 without looking at any count.
    const Case cases[] = {
        { {}, VN_COST_KIND_ITEM_A, 1 }, // no type 0 left: type 1
        { { { 0, 1 } }, VN_COST_KIND_ITEM_A, 0 },
        { {}, VN_COST_KIND_ITEM_B, 1 },
        { { { 2, 3 } }, VN_COST_KIND_ITEM_B, 2 },
        { {}, VN_COST_KIND_SKILL, 3 },
        { {}, VN_COST_KIND_ELITE_SKILL, 4 },
        { { { 0, 1 } }, VN_COST_KIND_NONE, UI_ACCOUNT_UNLOCK_TYPES },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.kind);
        In([&] {
            // Counts set by the case before would otherwise carry over and change which type is
            // chosen.
            AccountCliFeaturesReset();
            for (const auto & l : c.left)
                Left(l.first, l.second);
            EXPECT_EQ(VnCostKindUnlockType(c.kind), c.type);
        });
    }
}

TEST_F(Reward, AFreeUnlockCoversTheSkillAndTheSummaryHighlightsItsType) {
    In([] {
        // Type 3 is counted by two features.
        ASSERT_TRUE(AccountCliSetFeature(44, 1, 0));
        // The counts of the two features add up, 1 + 1, which is why the summary below expects 2.
        ASSERT_TRUE(AccountCliSetFeature(2, 1, 0));
        const FrameId price = Make(VnRewardPointsProc, VN_REWARD_POINTS_STYLE_WARN, 0x7d01);
        Set(price, VN_REWARD_POINTS_MSG_SET_KIND, VN_COST_KIND_SKILL);
        Set(price, VN_REWARD_POINTS_MSG_SET_PRICE, 1000);
        // The price of 1000 is missing from the text because a free unlock is left; the shown 1 is
        // the unlock used and 1082 the type's name.
        EXPECT_EQ(Show(TextOf(FrameGetChild(price, 0)).c_str()), L"1080(1|1082)");
        EXPECT_EQ(Ask(price, VN_REWARD_POINTS_MSG_CAN_AFFORD), 1u);
        EXPECT_EQ(ColorOf(price), 0xffffeab8u);
        const FrameId summary = Make(VnAccountFeaturesSummaryProc, VN_FEATURES_SUMMARY_STYLE_INCLUDE_ALL, 0x7d02);
        Set(summary, VN_FEATURES_SUMMARY_MSG_SET_KIND, VN_COST_KIND_SKILL);
        EXPECT_EQ(Show(MlTextOf(FrameGetChild(summary, 0)).c_str()), L"1066(" + D(2, 1082, true) + L")");
        EXPECT_EQ(Ask(summary, VN_FEATURES_SUMMARY_MSG_DEPLETED), 0u);
        // The account's features change: the summary follows by itself.
        ASSERT_TRUE(AccountCliSetFeature(44, 0, 0));
        // Both features have to reach zero, as either one alone would keep the type in the
        // sentence.
        ASSERT_TRUE(AccountCliSetFeature(2, 0, 0));
        // No message is sent to the summary here: the feature change itself makes it rebuild. The
        // 3 is how the untitled text prints.
        EXPECT_EQ(Show(MlTextOf(FrameGetChild(summary, 0)).c_str()), L"1066(3)");
        EXPECT_EQ(Ask(summary, VN_FEATURES_SUMMARY_MSG_DEPLETED), 1u);
        FrameDestroy(price);
        FrameDestroy(summary);
    });
}

TEST_F(Reward, APriceTurnsFromRedAsThePointsRise) {
    In([] {
        // Set before the controls are made, so the points line picks up 900 when it is created.
        CharCliSetStat(VN_STAT_REWARD_POINTS, 900);
        const FrameId price = Make(VnRewardPointsProc, VN_REWARD_POINTS_STYLE_WARN, 0x7d01);
        const FrameId points = Make(VnRewardPointsProc, VN_REWARD_POINTS_STYLE_WARN | VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL, 0x7d03);
        Set(price, VN_REWARD_POINTS_MSG_SET_KIND, VN_COST_KIND_SKILL);
        Set(price, VN_REWARD_POINTS_MSG_SET_PRICE, 1000);
        EXPECT_EQ(Show(TextOf(FrameGetChild(price, 0)).c_str()), L"1081(1000)");
        // 900 points against a price of 1000 and no free unlock: not affordable, and the WARN
        // style makes that red.
        EXPECT_EQ(ColorOf(price), 0xfffc423bu);
        EXPECT_EQ(Ask(price, VN_REWARD_POINTS_MSG_CAN_AFFORD), 0u);
        EXPECT_EQ(Show(TextOf(FrameGetChild(points, 0)).c_str()), L"1070(900)");
        CharCliSetStat(VN_STAT_REWARD_POINTS, 1000);
        // Only the stat changed, not the price or kind, so this checks that the price control
        // reacts to the stat message. Equal points and price count as affordable.
        EXPECT_EQ(ColorOf(price), 0xffffeab8u);
        EXPECT_EQ(Ask(price, VN_REWARD_POINTS_MSG_CAN_AFFORD), 1u);
        EXPECT_EQ(Show(TextOf(FrameGetChild(points, 0)).c_str()), L"1070(1000)");
        // No points at all: the points line is red.
        CharCliSetStat(VN_STAT_REWARD_POINTS, 0);
        EXPECT_EQ(ColorOf(points), 0xfffc423bu);
        // Without the warning style the price is never red.
        const FrameId plain = Make(VnRewardPointsProc, 0, 0x7d04);
        // Nothing is left of type 0 or 1 and the points are 0, so the price of 500 cannot be paid,
        // yet the colour stays plain.
        Set(plain, VN_REWARD_POINTS_MSG_SET_KIND, VN_COST_KIND_ITEM_A);
        Set(plain, VN_REWARD_POINTS_MSG_SET_PRICE, 500);
        EXPECT_EQ(Show(TextOf(FrameGetChild(plain, 0)).c_str()), L"1075(500)");
        EXPECT_EQ(ColorOf(plain), 0xffffeab8u);
        for (FrameId f : { price, points, plain })
            FrameDestroy(f);
    });
}

TEST_F(Reward, NothingToPayShowsNoTextAndCanNeverBePaid) {
    In([] {
        // Plenty of unlocks and points are given on purpose: the kind stays at its initial NONE,
        // so neither can make the control answer yes.
        Left(3, 5);
        CharCliSetStat(VN_STAT_REWARD_POINTS, 100000);
        const FrameId price = Make(VnRewardPointsProc, VN_REWARD_POINTS_STYLE_WARN, 0x7d01);
        EXPECT_EQ(Show(TextOf(FrameGetChild(price, 0)).c_str()), L"3");
        EXPECT_EQ(Ask(price, VN_REWARD_POINTS_MSG_CAN_AFFORD), 0u);
        FrameDestroy(price);
    });
}

TEST_F(Reward, TheSummaryJoinsTheTypesHighestFirst) {
    struct Case {
        std::vector<std::pair<unsigned, uint32_t>> left;
        uint32_t kind;
        std::wstring joined;
    };
    // The cases cover each way of joining: none, one, two, three and four types. In the fourth,
    // types 4, 2 and 0 give 1068(type 4|1069(type 2|type 0)), with type 2 highlighted because it
    // pays for ITEM_B.
    const Case cases[] = {
        { {}, VN_COST_KIND_NONE, L"3" },
        { { { 1, 2 } }, VN_COST_KIND_ITEM_A, D(2, 1086, true) }, // type 0 empty: type 1
        { { { 4, 1 }, { 0, 3 } }, VN_COST_KIND_NONE, L"1067(" + D(1, 1083) + L"|" + D(3, 1085) + L")" },
        { { { 4, 1 }, { 2, 2 }, { 0, 3 } }, VN_COST_KIND_ITEM_B, L"1068(" + D(1, 1083) + L"|1069(" + D(2, 1084, true) + L"|" + D(3, 1085) + L"))" },
        { { { 4, 1 }, { 3, 1 }, { 2, 2 }, { 0, 3 } }, VN_COST_KIND_NONE, L"1068(" + D(1, 1083) + L"|1068(" + D(1, 1082) + L"|1069(" + D(2, 1084) + L"|" + D(3, 1085) + L")))" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.joined);
        In([&] {
            AccountCliFeaturesReset();
            for (const auto & l : c.left)
                Left(l.first, l.second);
            // Calls the sentence function directly, without a control, so only the text building
            // is tested here.
            EXPECT_EQ(Show(VnAccountFeaturesSentence(c.kind).c_str()), L"1066(" + c.joined + L")");
        });
    }
}

TEST_F(Reward, AFeaturePastTheTableIsRefused) {
    In([] {
        // ACCOUNT_FEATURES_MAX is the first index out of range: setting it returns false, and
        // reading it gives 0.
        EXPECT_FALSE(AccountCliSetFeature(ACCOUNT_FEATURES_MAX, 1, 0));
        EXPECT_EQ(AccountCliGetFeatureCount(ACCOUNT_FEATURES_MAX), 0u);
    });
}

} // namespace
