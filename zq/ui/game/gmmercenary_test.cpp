// The mercenary roster: the chatter lines and their wrap, the slot count
// of the account's unlocks, a slot that holds a mercenary, and the delete
// confirmed on the normalised name, and the art over a portrait.
#include "zq/ui/game/gmmercenary.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grtex2d.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charhero.h"
#include "zq/const/const.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/controls/uictl.h"

#include <cwchar>

namespace {

TEST(MercenaryChatter, LinesWrapAtBothEnds) {
    struct Case {
        unsigned index;
        int32_t step;
        unsigned next;
    };
    const Case cases[] = { { 0, -1, 13 }, { 13, 1, 0 }, { 5, 1, 6 }, { 5, -1, 4 }, { 12, 1, 13 } };
    for (const Case & c : cases)
        EXPECT_EQ(GmMercenaryStepChatter(c.index, c.step), c.next) << c.index << " " << c.step;
    // The last four are not in ascending order.
    EXPECT_EQ(GmMercenaryChatterText(0), 93735u);
    EXPECT_EQ(GmMercenaryChatterText(10), 93927u);
    EXPECT_EQ(GmMercenaryChatterText(12), 93895u);
    EXPECT_EQ(GmMercenaryChatterText(13), 93911u);
    EXPECT_EQ(ConstCharGetMercenaryHero(0), 28u);
    EXPECT_EQ(ConstCharGetMercenaryHero(7), 35u);
    EXPECT_EQ(ConstCharGetMercenaryHero(8), 0u);
}

class Mercenaries : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            AccountCliFeaturesReset();
            CharCliHeroDataRemoveAll();
            for (unsigned h = CHAR_MERCENARY_HERO_FIRST; h <= CHAR_MERCENARY_HERO_LAST; ++h)
                CharCliMercenaryClearLook(h);
        });
    }
    void TearDown () override {
        In([] {
            AccountCliFeaturesReset();
            CharCliHeroDataRemoveAll();
            for (unsigned h = CHAR_MERCENARY_HERO_FIRST; h <= CHAR_MERCENARY_HERO_LAST; ++h)
                CharCliMercenaryClearLook(h);
        });
        uitest::RootInterface::TearDown();
    }
    static void Mercenary (unsigned slot, const wchar_t name[]) {
        CharHeroData d = {};
        d.heroId = ConstCharGetMercenaryHero(slot);
        std::wcsncpy(d.name, name, CHAR_HERO_NAME_CHARS - 1);
        ASSERT_TRUE(CharCliHeroDataSet(d));
        ASSERT_TRUE(CharCliMercenarySetLook(d.heroId, { 0x5000 + slot, { 0x10005, 0, 0, 0, 0 }, { 3, 0, 0, 0, 0 } }));
    }
    static GmMercenaryState State (FrameId w) {
        GmMercenaryState s = {};
        EXPECT_TRUE(GmMercenaryGetState(w, &s));
        return s;
    }
    static void Click (FrameId button) { FrameNotifyParent(button, CTL_BTN_NOTIFY_CLICK, 0, nullptr); }
};

TEST_F(Mercenaries, TheSlotsComeFromTheAccountsUnlocksAtMostEight) {
    In([] {
        struct Case {
            uint32_t counts[3];
            unsigned slots;
        };
        const Case cases[] = { { { 0, 0, 0 }, 0 }, { { 1, 2, 0 }, 3 }, { { 5, 5, 5 }, 8 } };
        for (const Case & c : cases) {
            AccountCliFeaturesReset();
            for (unsigned i = 0; i < 3; ++i) {
                if (c.counts[i]) {
                    ASSERT_TRUE(AccountCliSetFeature(MERCENARY_FEATURES[i], c.counts[i], 0));
                }
            }
            EXPECT_EQ(GmMercenarySlotCount(), c.slots);
        }
    });
}

TEST_F(Mercenaries, ASlotWithAMercenaryOffersOnlyItsDeleteAndTheNameConfirmsIt) {
    In([] {
        ASSERT_TRUE(AccountCliSetFeature(MERCENARY_FEATURES[0], 3, 0));
        Mercenary(1, L"Sir Vance");
        const FrameId w = FrameCreate(UiGetRootFrame(), 0x41, 93, MercenaryRosterProc, nullptr, L"MercenaryRoster");
        ASSERT_TRUE(w);
        auto child = [w] (int32_t id) { return FrameGetChild(w, id); };
        GmMercenaryState s = State(w);
        EXPECT_EQ(s.selected, 0);
        EXPECT_EQ(s.slotCount, 3u);
        // An empty slot: no copy of this character yet, so it may be made.
        EXPECT_FALSE(FrameIsEnabled(child(MERCENARY_CHILD_APPLY)));
        EXPECT_TRUE(FrameIsEnabled(child(MERCENARY_CHILD_RANDOM)));
        EXPECT_TRUE(FrameIsShown(child(MERCENARY_CHILD_SPINNER)));
        // The picker's portrait of slot 1 selects it.
        FrameNotifyParent(FrameGetChild(child(MERCENARY_CHILD_PICKER), 1), MERCENARY_PICKER_NOTIFY_SLOT, 1, nullptr);
        EXPECT_EQ(State(w).selected, 1);
        EXPECT_TRUE(FrameIsEnabled(child(MERCENARY_CHILD_APPLY)));
        EXPECT_FALSE(FrameIsEnabled(child(MERCENARY_CHILD_RANDOM)));
        EXPECT_FALSE(FrameIsShown(child(MERCENARY_CHILD_SPINNER)));
        EXPECT_FALSE(FrameIsShown(child(MERCENARY_CHILD_COST)));
        // A portrait past the count is refused.
        FrameNotifyParent(FrameGetChild(child(MERCENARY_CHILD_PICKER), 2), MERCENARY_PICKER_NOTIFY_SLOT, 7, nullptr);
        EXPECT_EQ(State(w).selected, 1);

        Click(child(MERCENARY_CHILD_APPLY));
        const FrameId dlg = child(MERCENARY_CHILD_CONFIRM);
        ASSERT_TRUE(dlg);
        const FrameId edit = FrameGetChild(dlg, GM_CONFIRM_NAME_CHILD_EDIT);
        const FrameId ok = FrameGetChild(dlg, GM_CONFIRM_NAME_CHILD_CONFIRM);
        struct Typed {
            const wchar_t * text;
            bool enabled;
        };
        // Normalised before it is compared: blanks and case do not count,
        // another name or a part of it does.
        const Typed typed[] = { { L"Sir", false }, { L"sir vance", true }, { L"  SIR   vance ", true }, { L"Sir Vance2", false }, { L"Sir Vance", true } };
        for (const Typed & t : typed) {
            CtlEditSetText(edit, t.text);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_EQ(FrameIsEnabled(ok), t.enabled) << t.text;
        }
        Click(ok);
        EXPECT_FALSE(FrameGetChild(w, MERCENARY_CHILD_CONFIRM));
        EXPECT_EQ(CharCliMercenaryGetLook(ConstCharGetMercenaryHero(1)), nullptr);
        EXPECT_TRUE(CharCliHeroIsDisabled(ConstCharGetMercenaryHero(1)));
        // The slot is empty again: it may be made anew.
        EXPECT_FALSE(FrameIsEnabled(child(MERCENARY_CHILD_APPLY)));
        EXPECT_TRUE(FrameIsEnabled(child(MERCENARY_CHILD_RANDOM)));
        FrameDestroy(w);
    });
}

TEST_F(Mercenaries, TheSpinnerStepsThroughTheChatterLinesAndCancelCloses) {
    In([] {
        ASSERT_TRUE(AccountCliSetFeature(MERCENARY_FEATURES[2], 1, 0));
        const FrameId w = FrameCreate(UiGetRootFrame(), 0x41, 93, MercenaryRosterProc, nullptr, nullptr);
        const FrameId spinner = FrameGetChild(w, MERCENARY_CHILD_SPINNER);
        FrameNotifyParent(spinner, 6, 0, nullptr);
        EXPECT_EQ(State(w).chatter, 13u);
        FrameNotifyParent(spinner, 7, 0, nullptr);
        FrameNotifyParent(spinner, 7, 0, nullptr);
        EXPECT_EQ(State(w).chatter, 1u);
        // Making the mercenary keeps the look locally even without a
        // connection to send it on.
        Click(FrameGetChild(w, MERCENARY_CHILD_RANDOM));
        EXPECT_TRUE(CharCliMercenaryGetLook(ConstCharGetMercenaryHero(0)));
        Click(FrameGetChild(w, MERCENARY_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(w));
    });
}

// A portrait's art, the selected one's frame (layer 8) or the others'
// shade (layer 9): found by its file id's path and blended over the doll,
// so that the doll shows through. Named by the decimal id, no art was
// found and the grid drew black over the portrait.
TEST_F(Mercenaries, APortraitsArtIsFoundByItsPathAndBlendedOverTheDoll) {
    FrameId icon = 0;
    std::vector<HGrTexture> textures;
    In([&] {
        icon = FrameCreate(UiGetRootFrame(), 0x1040, 0, MercenaryRosterIconProc, nullptr, nullptr);
        ASSERT_TRUE(icon);
        FrameSetRect(icon, { 100, 100 }, { 84, 84 });
    });
    struct Case {
        bool selected;
        uint32_t art;
        unsigned layer, otherLayer;
    };
    const Case cases[] = { { false, MERCENARY_ART_SHADE, 9, 8 }, { true, MERCENARY_ART_SELECTED, 8, 9 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.art);
        In([&] {
            FrameSendMessage(icon, MERCENARY_ICON_MSG_SET_SELECTED, reinterpret_cast<void *>((uintptr_t)c.selected), nullptr);
            FrameInvalidate(icon);
            IFrameLayoutPass();
            IFrameContentUpdate(0.016f);
            const Frame * f = IFrameLookup(icon);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->content.m_layers[c.otherLayer].Count(), 0u);
            ASSERT_EQ(f->content.m_layers[c.layer].Count(), 1u);
            const frgr::Material m = frgr::MaterialOf(f->content.m_layers[c.layer][0]);
            const HGrTexture art = GrTextureCreateFromFile(UiArtPath(c.art).chars, 0x30);
            textures.push_back(art);
            ASSERT_FALSE(m.textureIds.empty());
            EXPECT_EQ(m.textureIds[0], GrRecordTextureId(art));
            EXPECT_EQ(m.ops, std::vector<uint32_t>{ 7 });
        });
    }
    In([&] {
        for (HGrTexture t : textures)
            HandleClose(t);
        FrameDestroy(icon);
    });
}

} // namespace
