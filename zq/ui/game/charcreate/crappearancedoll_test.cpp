// The creation doll: what the stage model wears in each state, the head
// item on request, items whose files are missing, and unknown items.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"
#include "zq/ui/game/charcreate/crtest.h"

#include "engine/frame/frlocal.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/mdlanim.h"
#include "zq/comm/comm.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/uipregame.h"

#include <map>

namespace {

// The stage's creation model as the scene would hear of it.
std::map<uint32_t, uint32_t> s_worn;
uint32_t s_appearance;

int32_t SceneProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_PREGAME_MSG_SET_CREATE_EQUIP && msg) {
        const auto & e = *static_cast<const UiPregameEquip *>(msg);
        s_worn[e.equipSlot] = e.itemId;
        return 0;
    }
    if (hdr.msgId == UI_PREGAME_MSG_SET_CREATE_APPEARANCE) {
        s_appearance = (uint32_t) reinterpret_cast<uintptr_t>(msg);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

constexpr unsigned INVENTORY = 5;
constexpr unsigned WEAPON = 1001, HEAD = 1002, TORSO = 1003, HANDS = 1004;

class Doll : public crtest::CreationPage {
protected:
    FrameId m_scene = 0;
    void SetUp () override {
        crtest::CreationPage::SetUp();
        s_worn.clear();
        In([&] {
            ItemCliSetInventory(INVENTORY);
            const ItemData ready = { 0, 1, 0, 0, 0, 0 };
            const ItemData missing = { 0x7ffff0, 1, 0, 0, 0, 0 };
            ItemCliSetData(WEAPON, ready);
            ItemCliSetData(HEAD, ready);
            ItemCliSetData(TORSO, ready);
            ItemCliSetData(HANDS, missing);
            ItemCliSetEquippedItem(INVENTORY, 0, WEAPON, 0);
            ItemCliSetEquippedItem(INVENTORY, 4, HEAD, 0);
            ItemCliSetEquippedItem(INVENTORY, 2, TORSO, 0);
            m_scene = FrameCreate(UiGetRootFrame(), 0, 401, SceneProc, nullptr, nullptr);
        });
        Open(CR_STATE_CHAPTER, m_scene);
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_frame);
            m_frame = 0;
            FrameDestroy(m_scene);
            ItemCliClearEquippedItems();
            ItemCliRemoveAllData();
            ItemCliSetInventory(0);
        });
        crtest::CreationPage::TearDown();
    }
    // One frame's step of the screens.
    void Frame () {
        In([] {
            FrameMsgPreDraw step = { 0.02f };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        });
    }
    std::vector<uint32_t> Waiting () {
        uint32_t entries[ITEM_EQUIP_SLOTS + 1] = {};
        In([&] { FrameSendMessage(FrameGetChild(FrameGetChild(m_frame, CR_CHILD_DOLL), 0), CR_DOWNLOAD_MSG_GET_ENTRIES, nullptr, entries); });
        return std::vector<uint32_t>(entries + 1, entries + 1 + entries[0]);
    }
};

TEST_F(Doll, WeaponsInTheBodyStateAndTheHeadOnRequest) {
    struct Case {
        unsigned state;
        bool showHead;
        uint32_t weapon, head, torso;
    } cases[] = {
        { CR_STATE_APPEARANCE, false, 0, 0, TORSO },
        { CR_STATE_BODY, false, WEAPON, 0, TORSO },
        { CR_STATE_BODY, true, WEAPON, HEAD, TORSO },
        { CR_STATE_NAME, true, 0, 0, TORSO },
        { CR_STATE_BODY, false, WEAPON, 0, TORSO },
    };
    for (const Case & c : cases) {
        In([&] {
            if (c.showHead)
                m_ctx->SetFlags(CR_FLAG_SHOW_HEAD);
            else
                m_ctx->ClearFlags(CR_FLAG_SHOW_HEAD);
            m_ctx->SetState(c.state);
        });
        EXPECT_EQ(s_worn[0], c.weapon) << c.state << " " << c.showHead;
        EXPECT_EQ(s_worn[4], c.head) << c.state << " " << c.showHead;
        EXPECT_EQ(s_worn[2], c.torso) << c.state << " " << c.showHead;
    }
    EXPECT_EQ(s_appearance, m_ctx->GetAppearance());
}

// An item whose files are not in the archive waits, its slot listed; an
// item the item client does not know is worn as none.
TEST_F(Doll, MissingFilesWaitAndUnknownItemsShowNone) {
    In([&] {
        m_ctx->SetState(CR_STATE_BODY);
        ItemCliSetEquippedItem(INVENTORY, 6, HANDS, 0);
        ItemCliSetEquippedItem(INVENTORY, 5, 4444, 0);
        m_ctx->SetSex(1 - m_ctx->GetSex()); // a look change applies every slot
    });
    EXPECT_EQ(s_worn[6], 0u);
    EXPECT_EQ(Waiting(), std::vector<uint32_t>{ 6 });
    EXPECT_EQ(s_worn[5], 0u);
    Frame();
    EXPECT_EQ(Waiting(), std::vector<uint32_t>{ 6 }); // still missing
    // The item goes: the slot no longer waits (nor stays listed).
    In([&] { ItemCliSetEquippedItem(INVENTORY, 6, 0, 0); });
    Frame();
    EXPECT_TRUE(Waiting().empty());
}

// The game server's word on the worn equipment reaches the stage: a new
// item, an item in a new colour, an item in place of another, an item
// gone, and the answer that a colour changed nothing, each ending the
// colour request that waited for it; refused words change nothing.
TEST_F(Doll, TheServersWornItemsReachTheStage) {
    constexpr unsigned BOOTS = 1005, BREASTPLATE = 1006;
    constexpr int NONE = -1;
    const auto worn = [] (unsigned slot, unsigned item, unsigned color) { return ItemMsgWorn{ ITEM_MSG_WORN, INVENTORY, slot, item, 0, 1, color, 0 }; };
    In([&] { m_ctx->SetState(CR_STATE_BODY); });
    struct Case {
        const char * name;
        int colorSlot; // the context slot whose colour request waits, or NONE
        ItemMsgWorn msg; // code 0: the item of itemId gone
        bool taken;
        unsigned slot, stage;
    } cases[] = {
        { "boots worn", 2, worn(3, BOOTS, 2), true, 3, BOOTS },
        { "the boots in a new colour", 2, worn(3, BOOTS, 5), true, 3, BOOTS },
        { "a breastplate in place of the torso", 1, worn(2, BREASTPLATE, 2), true, 2, BREASTPLATE },
        { "the boots gone", 2, { 0, 0, 0, BOOTS, 0, 0, 0, 0 }, true, 3, 0 },
        { "nothing changed", 4, { 0, 0, 0, 0, 0, 0, 0, 0 }, true, 2, BREASTPLATE },
        { "no inventory", NONE, { ITEM_MSG_WORN, 0, 3, BOOTS, 0, 1, 2, 0 }, false, 3, 0 },
        { "item 0", NONE, worn(3, 0, 2), false, 3, 0 },
        { "a slot past the table", NONE, worn(ITEM_EQUIP_SLOTS, BOOTS, 2), false, 3, 0 },
        { "a type past the table", NONE, { ITEM_MSG_WORN, INVENTORY, 3, BOOTS, 0, ITEM_TYPES, 2, 0 }, false, 3, 0 },
        { "a colour past the table", NONE, worn(3, BOOTS, ITEM_EQUIP_COLORS), false, 3, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Pass(CR_COLOR_INTERVAL_MS);
        In([&] {
            if (c.colorSlot != NONE) {
                m_ctx->SetSlotColor((unsigned)c.colorSlot, m_ctx->GetSlotColor((unsigned)c.colorSlot) % 12 + 2);
                EXPECT_TRUE(m_ctx->IsRequestPending());
            }
            if (c.msg.code)
                EXPECT_EQ(ItemCliApplyWorn(c.msg), c.taken);
            else
                ItemCliApplyGone(c.msg.itemId);
            EXPECT_FALSE(m_ctx->IsRequestPending());
        });
        EXPECT_EQ(s_worn[c.slot], c.stage);
        if (c.taken && c.msg.code)
            In([&] { EXPECT_EQ(ItemCliGetData(c.msg.itemId).dyeColor, c.msg.dyeColor); });
    }
    In([&] {
        EXPECT_FALSE(ItemCliValidate(TORSO)) << "the item replaced is gone";
        EXPECT_FALSE(ItemCliValidate(BOOTS));
        EXPECT_EQ(ItemCliGetEquippedSlot(BREASTPLATE), 2u);
        EXPECT_EQ(ItemCliGetEquippedItem(INVENTORY, 3, nullptr), 0u);
    });
}

} // namespace

namespace {

// Texture changes run at once while the doll is up (every look change
// recolours the model's textures); once it goes, the frame's budget of 60
// holds again and the 61st change of a frame waits.
TEST_F(Doll, TextureChangesAreUnbudgetedWhileTheDollIsUp) {
    In([&] {
        void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
        MemZero(bits[0], 8 * 8 * 4);
        HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
        GrImageFree(bits);
        IGrTextureEndFrame();
        for (unsigned i = 0; i < 100; ++i)
            GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
        EXPECT_EQ(IGrTextureGetModCount(), 0u);
        FrameDestroy(FrameGetChild(m_frame, CR_CHILD_DOLL));
        IGrTextureEndFrame();
        for (unsigned i = 0; i < 61; ++i)
            GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
        EXPECT_EQ(IGrTextureGetModCount(), 1u);
        HandleClose(t);
        IGrTextureEndFrame();
        IGrTextureProcessFiles();
    });
}

// The model clock moves, and the channel's pending objects are polled,
// once a frame by the frame's time: the doll does both alone, and leaves
// them to the pre-game scene while one is up.
TEST_F(Doll, TheModelClockAndThePendingObjectsMoveOnceAFrame) {
    struct Waiter {
        CommPending pending;
        float seconds;
    } waiter = { { [] (CommPending & p, float seconds) {
                      static_cast<Waiter *>(p.owner)->seconds += seconds;
                      return false;
                  },
                     nullptr },
        0 };
    waiter.pending.owner = &waiter;
    ASSERT_TRUE(CommCliAddPending(waiter.pending));
    auto step = [&] {
        int32_t moved = 0;
        In([&] {
            const int32_t before = IModelClock();
            waiter.seconds = 0;
            FrameMsgPreDraw frame = { 0.25f };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &frame, nullptr);
            moved = IModelClock() - before;
            EXPECT_FLOAT_EQ(waiter.seconds, 0.25f);
        });
        return moved;
    };
    EXPECT_EQ(step(), 25000);
    FrameId scene = 0;
    In([&] { scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc, nullptr, nullptr); });
    EXPECT_EQ(step(), 25000);
    EXPECT_EQ(step(), 25000);
    In([&] { FrameDestroy(scene); });
    EXPECT_EQ(step(), 25000);
    CommCliRemovePending(waiter.pending);
}

} // namespace
