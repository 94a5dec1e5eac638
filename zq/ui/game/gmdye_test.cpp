// The dye window: its checks as a table over made-up dyes, and the window
// under the root with the player's own items.
#include "zq/ui/game/gmdye.h"

#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/vendor/vendortest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace vendortest;

constexpr int32_t DYE_WINDOW = 44;
constexpr unsigned BAG_SLOT = 1;
constexpr uint8_t TYPE_DYE = 10;
// Dyes by their colour lists; the item to dye wears colour list 0x21.
constexpr unsigned BLUE = 11, BLUE2 = 12, RED = 13, MIXED = 14, STACK = 15, BAD = 16;
constexpr unsigned SWORD = 20, CHEST = 21;

void Dye (unsigned id, int32_t components, unsigned quantity = 1, unsigned position = 0) {
    Item(id, 1, 0, TYPE_DYE);
    ASSERT_TRUE(ItemCliSetMods(id, { 0, components, 0 }));
    InBag(id, BAG_SLOT, position, quantity);
}

class DyeWindow : public Vendor {
protected:
    void SetUp () override {
        Vendor::SetUp();
        In([] {
            Bag(BAG_SLOT, 900);
            Dye(BLUE, 1, 1, 0);
            Dye(BLUE2, 1, 1, 1);
            Dye(RED, 4, 1, 2);
            Dye(MIXED, 0x21, 1, 3);
            Dye(STACK, 2, 2, 4);
            Dye(BAD, 0xf1, 1, 5);
            Item(SWORD, 1);
            InBag(SWORD, BAG_SLOT, 6);
            ItemData chest = {};
            chest.type = 4;
            chest.flags = 0x20000000;
            chest.dyeColor = 0x21;
            ASSERT_TRUE(ItemCliSetData(CHEST, chest));
            InBag(CHEST, BAG_SLOT, 7);
        });
    }
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), DYE_WINDOW))
                FrameDestroy(w);
            ItemCliRemoveAllMods();
        });
        Vendor::TearDown();
    }
    static FrameId OpenDye (uint32_t dye, uint32_t item) {
        const GmDyeCreate create = { dye, item };
        return FrameCreate(UiGetRootFrame(), 0, DYE_WINDOW, GmDyeProc, const_cast<GmDyeCreate *>(&create), L"Dye");
    }
    static uint32_t Get (FrameId w, uint32_t msgId) {
        uint32_t value = 0;
        FrameSendMessage(w, msgId, nullptr, &value);
        return value;
    }
    static void DropDye (FrameId w, unsigned slot, uint32_t dye) {
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)dye), nullptr, 0, 0 };
        IFrameLookup(FrameGetChild(w, GM_DYE_CHILD_SLOT_FIRST + (int32_t)slot))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
    }
    static std::vector<uint32_t> Slots (FrameId w) {
        std::vector<uint32_t> dyes;
        for (unsigned i = 0; i < GM_DYE_SLOTS; ++i)
            dyes.push_back(Get(FrameGetChild(w, GM_DYE_CHILD_SLOT_FIRST + (int32_t)i), GM_DYE_SLOT_MSG_GET_DYE));
        return dyes;
    }
};

TEST_F(DyeWindow, TheChecks) {
    In([] {
        struct Case {
            const char * what;
            uint32_t dyes[GM_DYE_SLOTS];
            uint32_t item;
            uint32_t warning;
        };
        const Case cases[] = {
            { "no item", { BLUE }, 0, GM_DYE_WARN_NO_ITEM },
            { "no dye", {}, SWORD, GM_DYE_WARN_NO_DYE },
            { "a pre-mixed and a single dye", { MIXED, BLUE }, SWORD, GM_DYE_WARN_MIXED_KINDS },
            { "two of one colour", { BLUE, BLUE2 }, SWORD, GM_DYE_WARN_ONE_COLOR },
            { "two colours", { BLUE, RED }, SWORD, 0 },
            { "one dye", { RED }, SWORD, 0 },
            { "the item's colours in another order", { BLUE, STACK }, CHEST, GM_DYE_WARN_SAME_COLORS },
            { "other colours on a coloured item", { BLUE, RED }, CHEST, 0 },
        };
        for (const Case & c : cases)
            EXPECT_EQ(GmDyeCheck(c.dyes, GmDyeBuildMix(c.dyes), c.item), c.warning) << c.what;
    });
}

TEST_F(DyeWindow, MixAndSignature) {
    In([] {
        const uint32_t fourPlus[GM_DYE_SLOTS] = { MIXED, MIXED, MIXED, BLUE };
        // The last four ids shifted in.
        EXPECT_EQ(GmDyeBuildMix(fourPlus), 0x2121u);
        // Colour ids past the table are left out.
        const uint32_t bad[GM_DYE_SLOTS] = { BAD, RED };
        EXPECT_EQ(GmDyeBuildMix(bad), 0x14u);
        EXPECT_EQ(GmDyeColorSignature(0x12), GmDyeColorSignature(0x21));
        EXPECT_NE(GmDyeColorSignature(0x112), GmDyeColorSignature(0x122));
        EXPECT_NE(GmDyeColorSignature(0x1), GmDyeColorSignature(0x11));
        EXPECT_EQ(GmDyeMixColor(0), GM_DYE_EMPTY_MIX_COLOR);
        EXPECT_EQ(GmDyeMixColor(0x44), GmDyeMixColor(0x4));
    });
}

TEST_F(DyeWindow, ASingleDyeFillsOneSlotOnly) {
    In([] {
        const FrameId w = OpenDye(BLUE, SWORD);
        EXPECT_EQ(Slots(w), (std::vector<uint32_t>{ BLUE, 0, 0, 0 }));
        DropDye(w, 1, BLUE);
        EXPECT_EQ(Slots(w), (std::vector<uint32_t>{ 0, BLUE, 0, 0 }));
        // A stack of two fills two slots: the earliest and the newest.
        DropDye(w, 0, STACK);
        DropDye(w, 2, STACK);
        DropDye(w, 3, STACK);
        EXPECT_EQ(Slots(w), (std::vector<uint32_t>{ STACK, BLUE, 0, STACK }));
        EXPECT_EQ(Get(w, GM_DYE_MSG_GET_MIX), 0x212u);
    });
}

TEST_F(DyeWindow, ApplyFollowsTheWarning) {
    In([] {
        const FrameId w = OpenDye(BLUE, SWORD);
        EXPECT_EQ(Get(w, GM_DYE_MSG_GET_WARNING), 0u);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(w, GM_DYE_CHILD_APPLY)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(w, GM_DYE_CHILD_WARNING)));
        DropDye(w, 1, BLUE2);
        EXPECT_EQ(Get(w, GM_DYE_MSG_GET_WARNING), GM_DYE_WARN_ONE_COLOR);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(w, GM_DYE_CHILD_APPLY)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(w, GM_DYE_CHILD_WARNING)));
        // Apply while warned does nothing.
        Click(w, GM_DYE_CHILD_APPLY);
        EXPECT_TRUE(FrameGetChild(UiGetRootFrame(), DYE_WINDOW));
        // The item to dye leaving its bag.
        ItemCliRemoveItem(SWORD);
        EXPECT_EQ(Get(w, GM_DYE_MSG_GET_WARNING), GM_DYE_WARN_NO_ITEM);
        // The preview shows the mix's colour.
        EXPECT_EQ(Get(FrameGetChild(w, GM_DYE_CHILD_PREVIEW), GM_DYE_PREVIEW_MSG_GET_COLOR), GmDyeMixColor(0x11));
        Click(w, GM_DYE_CHILD_CANCEL);
        EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), DYE_WINDOW));
    });
}

TEST_F(DyeWindow, OnlyTheOwnCarriedItemsCanBeDyed) {
    In([] {
        EXPECT_TRUE(GmDyeCanDyeItem(SWORD));
        EXPECT_FALSE(GmDyeCanDyeItem(BLUE)) << "a dye";
        ItemData fixed = ItemCliGetData(SWORD);
        fixed.flags |= 0x200;
        ASSERT_TRUE(ItemCliSetData(SWORD, fixed));
        EXPECT_FALSE(GmDyeCanDyeItem(SWORD)) << "not dyeable";
        EXPECT_FALSE(GmDyeCanDyeItem(999)) << "unknown";
        // Without a controlled character nothing is its own.
        CharCliAgentSetControlled(0);
        EXPECT_FALSE(GmDyeCanDyeItem(CHEST));
        CharCliAgentSetControlled(PLAYER);
        // The preview refuses such a drop.
        const FrameId w = OpenDye(BLUE, 0);
        uint32_t accept = 7;
        FrameMsgDrag d = { 1, 1, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)SWORD), &accept, 0, 0 };
        IFrameLookup(FrameGetChild(w, GM_DYE_CHILD_PREVIEW))->msg.Send(FRAME_MSG_DRAG_OVER, &d, nullptr);
        EXPECT_EQ(accept, 0u);
        d.data = reinterpret_cast<void *>((uintptr_t)CHEST);
        IFrameLookup(FrameGetChild(w, GM_DYE_CHILD_PREVIEW))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
        EXPECT_EQ(Get(w, GM_DYE_MSG_GET_WARNING), 0u);
    });
}

// The window's texts from a string file, decoded after the window is made
// as a loaded machine has them.
class DyeWindowTexts : public DyeWindow {
protected:
    CFileTestDir m_dir{ L"zq-gmdye" };

    void SetUp () override {
        DyeWindow::SetUp();
        const std::map<uint32_t, std::wstring> texts = {
            { GM_DYE_TEXT_APPLY, L"Apply" },
            { GM_DYE_WARN_NO_DYE, L"Put a dye in one of the slots." },
            { GM_DYE_WARN_ONE_COLOR, L"These dyes are all of one colour." },
        };
        static unsigned s_files = 0;
        const std::wstring path = m_dir.Path((L"dye" + std::to_wstring(++s_files) + L".dat").c_str());
        In([&] { uitest::UseTexts(path, texts); });
    }

    // The preview's and the warning's places: x, y, width, height each.
    static std::vector<float> Places (FrameId w) {
        std::vector<float> out;
        for (const int32_t child : { GM_DYE_CHILD_PREVIEW, GM_DYE_CHILD_WARNING }) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(w, child), &pos, &size, nullptr, nullptr);
            out.insert(out.end(), { pos.x, pos.y, size.x, size.y });
        }
        return out;
    }
    static FrameId OpenSized (uint32_t dye, uint32_t item) {
        const FrameId w = OpenDye(dye, item);
        FrameSetPos(w, { 100, 60 });
        FrameSetSize(w, { 266, 324 });
        return w;
    }
};

// The warning's text arrives after the window was laid out: the preview
// gives it its room, as in a window whose text was there first, and the
// warning going away gives the room back.
TEST_F(DyeWindowTexts, TheLayoutDoesNotDependOnWhenTheWarningArrives) {
    std::vector<float> late;
    In([&] {
        const FrameId w = OpenSized(0, SWORD);
        IFrameLayoutPass();
        ASSERT_EQ(Get(w, GM_DYE_MSG_GET_WARNING), GM_DYE_WARN_NO_DYE);
    });
    Settle();
    In([&] {
        IFrameLayoutPass();
        const FrameId w = FrameGetChild(UiGetRootFrame(), DYE_WINDOW);
        late = Places(w);
        EXPECT_GT(late[7], 0.0f) << "the warning's line";
        FrameDestroy(w);
        // The texts are there now, before the window's first layout.
        const FrameId again = OpenSized(0, SWORD);
        IFrameLayoutPass();
        EXPECT_EQ(Places(again), late);
        FrameInvalidateLayout(again);
        IFrameLayoutPass();
        EXPECT_EQ(Places(again), late) << "laid out again";
        // A mix that may be applied hides the warning: the preview grows
        // into its line.
        DropDye(again, 0, RED);
        ASSERT_EQ(Get(again, GM_DYE_MSG_GET_WARNING), 0u);
        IFrameLayoutPass();
        EXPECT_FLOAT_EQ(Places(again)[3], late[3] + late[7]);
    });
}

} // namespace
