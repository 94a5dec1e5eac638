// The salvage window on the loopback game server: its prompts, options,
// chance and requests.
#include "zq/ui/game/inventory/invsalvage.h"

#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/dialog/dlg.h"
#include "zq/char/cli/chartitle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vendortest;

// These ids also serve as the third argument of InBag in SetUp, so items a test adds later need
// other numbers, as 11 and 12 further down.
constexpr unsigned ITEM = 5, KIT = 6, PLAIN_KIT = 7, PART_A = 8, PART_B = 9;
constexpr int32_t WINDOW_ID = 46;

class Salvage : public VendorOnline {
protected:
    // KIT and PLAIN_KIT differ only in the first trait value, so a different result between them
    // comes from the kind of kit. ITEM gets formula 12; ITEM_FORMULAS in that place would mean it
    // has none.
    void SetUp () override {
        VendorOnline::SetUp();
        In([] {
            Bag(1, 900);
            for (const unsigned id : { ITEM, KIT, PLAIN_KIT, PART_A, PART_B }) {
                Item(id, 1);
                InBag(id, 1, id);
            }
            ASSERT_TRUE(ItemCliSetFormula(ITEM, 12, 1));
            ASSERT_TRUE(ItemCliSetTraits(KIT, { 1, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
            ASSERT_TRUE(ItemCliSetTraits(PLAIN_KIT, { INV_SALVAGE_KIT_PLAIN, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
        });
    }
    // A failed assertion can leave the window open, so it is looked up and destroyed here before
    // the traits and titles go and before the base class tears down its part.
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW_ID))
                FrameDestroy(w);
            ItemCliRemoveAllTraits();
            CharCliTitleRemoveAll();
            CharCliTitleTierRemoveAll();
        });
        VendorOnline::TearDown();
    }
    // The list is taken by value and padded with zeros to three entries, so { 0, PART_B } becomes
    // 0, 9, 0. The create data lives on this stack frame, so the window has to copy whatever it
    // keeps before FrameCreate returns.
    static FrameId Open (std::vector<uint32_t> parts, uint32_t kit = KIT) {
        parts.resize(3);
        InvSalvageCreate create = { ITEM, { parts[0], parts[1], parts[2] }, ITEM, kit };
        return FrameCreate(UiGetRootFrame(), 0, WINDOW_ID, InvSalvageProc, &create, L"Salvage");
    }
    static uint32_t Selected (FrameId w) {
        // 99 is no component index, so a message left unanswered cannot pass for the first
        // component.
        uint32_t s = 99;
        FrameSendMessage(w, INV_SALVAGE_MSG_GET_SELECTED, nullptr, &s);
        return s;
    }
    static bool HasOption (FrameId w, int32_t option) {
        // Starting from 0 makes an absent row read as a missing option.
        FrameId f = 0;
        FrameSendMessage(FrameGetChild(w, INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)option), &f);
        return f != 0;
    }
    // The salvage requests (0x7f, 0x81, 0x82) the server received.
    std::vector<std::vector<uint32_t>> Sent () {
        // Requests may still sit in the connection's buffer; the flush and the passes after it
        // give them time to reach the server before its messages are read.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        for (unsigned i = 0; i < 20; ++i) {
            Pass(5);
            Sleep(2);
        }
        // The list is rebuilt from the server's whole message log, so it grows over a test.
        // Callers take its size before an action and compare afterwards.
        std::vector<std::vector<uint32_t>> out;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            std::vector<uint32_t> r(2);
            const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), 8);
            // At most the command and its first argument are kept: 12 bytes give two words, 4
            // bytes give one. Under 4 bytes the vector is empty, which is tested before r[0] is
            // read.
            r.resize(bytes / 4 < 2 ? bytes / 4 : 2);
            if (!r.empty() && (r[0] == 0x7f || r[0] == 0x81 || r[0] == 0x82))
                out.push_back(r);
        }
        return out;
    }
};

TEST_F(Salvage, PromptsAndOptions) {
    In([] {
        struct Case {
            const char * what;
            std::vector<uint32_t> parts;
            uint32_t kit;
            unsigned quantity;
            uint32_t prompt;
            bool materials;
            uint32_t selected;
        };
        // The first nonzero component is expected to be preselected, so { 0, PART_B } opens on 1.
        // Without components the choice falls to the materials, and with the plain kit, which
        // offers none, to INV_SALVAGE_OPTION_NONE.
        const Case cases[] = {
            { "components", { PART_A, 0, PART_B }, KIT, 1, INV_SALVAGE_TEXT_PROMPT_COMPONENTS, true, 0 },
            { "the second component first", { 0, PART_B }, KIT, 1, INV_SALVAGE_TEXT_PROMPT_COMPONENTS, true, 1 },
            { "materials only", {}, KIT, 1, INV_SALVAGE_TEXT_PROMPT_MATERIALS, true, INV_SALVAGE_OPTION_MATERIALS },
            { "a stack", {}, KIT, 3, INV_SALVAGE_TEXT_PROMPT_STACK, true, INV_SALVAGE_OPTION_MATERIALS },
            { "the plain kit", { PART_A }, PLAIN_KIT, 1, INV_SALVAGE_TEXT_PROMPT_COMPONENTS, false, 0 },
            { "nothing to take", {}, PLAIN_KIT, 1, INV_SALVAGE_TEXT_PROMPT_MATERIALS, false, INV_SALVAGE_OPTION_NONE },
        };
        for (const Case & c : cases) {
            // The item is placed again for each row, so the quantity of 3 from the stack row does
            // not carry over into the next.
            InBag(ITEM, 1, ITEM, c.quantity);
            const FrameId w = Open(c.parts, c.kit);
            const std::wstring name = ItemCliGetNameSimple(ITEM, 255);
            // The expected text is built from the same text id and the item's own name, so the
            // check does not depend on the wording.
            const std::wstring prompt = TextEncodeFormat(c.prompt, TEXT_PARAM_CODED_FIRST, name.c_str(), 0);
            EXPECT_EQ(MlTextOf(FrameGetChild(w, INV_SALVAGE_CHILD_PROMPT)), prompt) << c.what;
            EXPECT_EQ(HasOption(w, INV_SALVAGE_OPTION_MATERIALS), c.materials) << c.what;
            EXPECT_EQ(Selected(w), c.selected) << c.what;
            // Nothing chosen, nothing to salvage.
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(w, INV_SALVAGE_CHILD_SALVAGE)), c.selected != INV_SALVAGE_OPTION_NONE) << c.what;
            FrameDestroy(w);
        }
    });
}

TEST_F(Salvage, TheChanceFollowsTheTitles) {
    In([] {
        EXPECT_EQ(InvSalvageChance(KIT), 50u);
        EXPECT_EQ(InvSalvageChance(PLAIN_KIT), 0u);
        CharTitleTier tier = {};
        tier.rank = 3;
        ASSERT_TRUE(CharCliTitleTierSet(7, tier));
        ASSERT_TRUE(CharCliTitleSet(45, { 7, 0, 1 }));
        // Rank 3 takes 9 from the base of 50, which fits three points a rank. At that rate the
        // further rank 15 below brings the sum to 50 - 9 - 45 = -4, and the result has to stop at
        // 0.
        EXPECT_EQ(InvSalvageChance(KIT), 41u);
        tier.rank = 15;
        ASSERT_TRUE(CharCliTitleTierSet(8, tier));
        ASSERT_TRUE(CharCliTitleSet(46, { 8, 1, 1 }));
        EXPECT_EQ(InvSalvageChance(KIT), 0u) << "never below 0";
    });
}

TEST_F(Salvage, TheRequests) {
    struct Case {
        const char * what;
        std::vector<uint32_t> parts;
        void (*act)(FrameId w);
        std::vector<uint32_t> sent;
        bool stays;
    };
    // The words in sent are the command and, where it matters, its argument: { 0x82, 1 } salvages
    // the component at index 1. An empty list means that no request may go out.
    const Case cases[] = {
        { "Cancel", { PART_A }, [] (FrameId w) { Click(w, INV_SALVAGE_CHILD_CANCEL); }, { 0x7f }, false },
        { "closed", { PART_A }, [] (FrameId w) { FrameClose(w); }, { 0x7f }, false },
        { "a component", { 0, PART_B }, [] (FrameId w) { Click(w, INV_SALVAGE_CHILD_SALVAGE); }, { 0x82, 1 }, false },
        { "materials alone", {}, [] (FrameId w) {
             // The choice is made in two steps, first the selection in the list and then the
             // notification to its parent, the salvage window.
             FrameSendMessage(FrameGetChild(w, INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)3), nullptr);
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_NOTIFY_SELECTED, 3, nullptr);
             Click(w, INV_SALVAGE_CHILD_SALVAGE);
         },
            { 0x81 }, false },
        { "materials beside a component, confirmed", { PART_A }, [] (FrameId w) {
             // Only the notification is sent here, so the window has to take its choice from that
             // and not from the list's selection.
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_NOTIFY_SELECTED, 3, nullptr);
             Click(w, INV_SALVAGE_CHILD_SALVAGE);
             // This assertion leaves only the lambda, which keeps the answer below from going to a
             // missing box; the row's remaining checks still run.
             ASSERT_TRUE(FrameGetChild(w, INV_SALVAGE_CHILD_CONFIRM));
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_CONFIRM), DLG_MSG_NOTIFY_YES, 0, nullptr);
         },
            { 0x81 }, false },
        { "materials beside a component, declined", { PART_A }, [] (FrameId w) {
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_NOTIFY_SELECTED, 3, nullptr);
             Click(w, INV_SALVAGE_CHILD_SALVAGE);
             FrameNotifyParent(FrameGetChild(w, INV_SALVAGE_CHILD_CONFIRM), DLG_MSG_NOTIFY_NO, 0, nullptr);
             // Declining has to give the window back in a usable state, with no request sent.
             EXPECT_TRUE(FrameIsEnabled(w));
         },
            {}, true },
    };
    for (const Case & c : cases) {
        const size_t before = Sent().size();
        FrameId w = 0;
        // Opening, acting and checking share one block with no pass between them, so the window
        // must already be gone when the action returns.
        In([&] {
            w = Open(c.parts);
            c.act(w);
            EXPECT_EQ(FrameIsValid(w), c.stays) << c.what;
        });
        const auto sent = Sent();
        if (c.sent.empty())
            EXPECT_EQ(sent.size(), before) << c.what;
        else {
            // Exactly one request may be added. Stopping here also keeps back() from being called
            // on an empty list.
            ASSERT_EQ(sent.size(), before + 1) << c.what;
            // Only as many words as the row lists are compared, so for { 0x7f } a second word
            // would not matter.
            EXPECT_EQ(std::vector<uint32_t>(sent.back().begin(), sent.back().begin() + c.sent.size()), c.sent) << c.what;
        }
        In([&] {
            if (FrameIsValid(w))
                FrameDestroy(w);
        });
    }
}

TEST_F(Salvage, TheKitLeavingEndsTheWindow) {
    In([] {
        const FrameId w = Open({ PART_A });
        ItemCliRemoveItem(KIT);
        // There is no pass before this check, so the window has to go while ItemCliRemoveItem is
        // still running.
        EXPECT_FALSE(FrameIsValid(w));
    });
}

TEST_F(Salvage, TheViewTakesTheServersAnswerAsTheItemRequires) {
    constexpr unsigned SALVAGED = 20, KIT_MATERIALS = 21;
    enum Outcome {
        GIVE_UP,
        MATERIALS,
        WINDOW,
        ASK_KIT,
        ASK_RARE
    };
    // The flags, the formula and the kit decide the outcome. Formula 12 with no flags yields
    // materials, for example, while the same formula with 0x100 gives up.
    const struct {
        const char * what;
        uint32_t flags;
        bool formula;
        unsigned kit;
        Outcome outcome;
    } cases[] = {
        { "nothing to take", 0, false, KIT, GIVE_UP },
        { "materials kit", 0, true, KIT_MATERIALS, MATERIALS },
        { "materials kit, item that asks", 0x20000, true, KIT_MATERIALS, ASK_KIT },
        { "plain materials", 0, true, KIT, MATERIALS },
        { "no materials flag", 0x100, true, KIT, GIVE_UP },
        { "components", 0x10000, true, KIT, WINDOW },
        { "components without materials", 0x10000, false, KIT, WINDOW },
        { "rare item", 0x800000, true, KIT, ASK_RARE },
    };
    FrameId view = 0;
    In([&] {
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        EXPECT_EQ(std::wstring(GmViewGetDialogRow(DLG_SALVAGE).name), L"Salvage");
        Item(KIT_MATERIALS, 1);
        InBag(KIT_MATERIALS, 1, 12);
        ASSERT_TRUE(ItemCliSetTraits(KIT_MATERIALS, { INV_SALVAGE_KIT_MATERIALS, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
    });
    // The assertion stands outside the block because inside the lambda it would end only the
    // lambda and not the test.
    ASSERT_TRUE(view);
    for (const auto & c : cases) {
        const size_t before = Sent().size();
        In([&] {
            Item(SALVAGED, 1, c.flags);
            InBag(SALVAGED, 1, 11);
            ASSERT_TRUE(ItemCliSetFormula(SALVAGED, c.formula ? 12 : ITEM_FORMULAS, 1));
            // The pending message comes first because it alone names the kit; the answer carries
            // just the item and its components.
            const uint32_t pending[2] = { SALVAGED, c.kit };
            GmViewOnSalvage(view, UI_MSG_SALVAGE_PENDING, pending);
            // PART_A is in the answer for each row, even where no window is expected, so a
            // component alone must not open it.
            const uint32_t answer[4] = { SALVAGED, PART_A, 0, 0 };
            GmViewOnSalvage(view, UI_MSG_SALVAGE_ANSWER, answer);
            EXPECT_EQ(DialogGetFrame(view, DLG_SALVAGE) != 0, c.outcome == WINDOW) << c.what;
            EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_SALVAGE_ASK_KIT) != 0, c.outcome == ASK_KIT) << c.what;
            EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_SALVAGE_ASK_RARE) != 0, c.outcome == ASK_RARE) << c.what;
            // The questions: yes takes the materials or opens the window.
            for (const int32_t id : { GM_VIEW_CHILD_SALVAGE_ASK_KIT, GM_VIEW_CHILD_SALVAGE_ASK_RARE })
                if (const FrameId box = FrameGetChild(view, id))
                    FrameNotifyParent(box, DLG_MSG_NOTIFY_YES, 0, nullptr);
            if (c.outcome == ASK_RARE) {
                EXPECT_TRUE(DialogGetFrame(view, DLG_SALVAGE)) << c.what;
            }
            GmViewOnSalvage(view, UI_MSG_SALVAGE_CLOSE, nullptr);
            // A window that is still found counts as closed once its destruction has begun; the
            // passes below let that finish.
            EXPECT_FALSE(DialogGetFrame(view, DLG_SALVAGE) && !FrameIsDestroying(DialogGetFrame(view, DLG_SALVAGE))) << c.what;
        });
        Pass(2);
        const auto sent = Sent();
        // Whole messages are compared this time, so 0x7f and 0x81 must arrive as single words
        // without an argument.
        std::vector<std::vector<uint32_t>> added(sent.begin() + (ptrdiff_t)before, sent.end());
        std::vector<std::vector<uint32_t>> expected;
        if (c.outcome == GIVE_UP)
            expected = { { 0x7f } };
        else if (c.outcome == MATERIALS || c.outcome == ASK_KIT)
            expected = { { 0x81 } };
        // The window the server closes sends nothing.
        EXPECT_EQ(added, expected) << c.what;
    }
}

} // namespace
