// The stylist: its index and appearance rules as tables, and the window
// under the root on the loopback game server.
#include "zq/ui/game/gmhairstyle.h"

#include "zq/ui/game/vendor/vendortest.h"

#include "base/rtl/testcatch.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charequip.h"
#include "zq/const/const.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vendortest;

// Checks the pure helpers against literal tables, then opens the real window as child 46 of the
// root frame and drives it with the notifications its children would send. State is read back
// through the query messages of the window, its pickers and its preview, so the tests see choices,
// icon counts and the word on the doll without looking at pixels. Frame calls run inside In()
// blocks; Pass() is called between those blocks, where a destroyed window or box has to go away.
// Sent() collects what reached the loopback server.
constexpr int32_t HAIR_WINDOW = 46;
constexpr unsigned PROFESSION = 3;

// Heights here are slot values, which are the slider minus 8: -3 stands for slider 5. Slots not
// named, such as the race, stay 0 and a test ORs them in itself.
uint32_t Appearance (int32_t face, int32_t color, int32_t style, int32_t skin, int32_t heightSlot, int32_t sex, unsigned profession = PROFESSION) {
    return CharCliAppearancePack(CHAR_APPEARANCE_FACE, face) | CharCliAppearancePack(CHAR_APPEARANCE_HAIR_COLOR, color) | CharCliAppearancePack(CHAR_APPEARANCE_HAIR_STYLE, style) | CharCliAppearancePack(CHAR_APPEARANCE_SKIN_COLOR, skin) | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, heightSlot) | CharCliAppearancePack(CHAR_APPEARANCE_SEX, sex) | CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, (int32_t)profession);
}

// Only the index directly past the end wraps to 0. With a largest of 5, 6 gives 0 but 7 and 40
// give 5, the same as any negative index. A largest of -1 leaves nothing to choose and gives -1
// whatever the index.
TEST(HairRules, IndicesWrapAtBothEnds) {
    const struct {
        int32_t index, largest, expected;
    } cases[] = {
        { 0, 5, 0 },
        { 5, 5, 5 },
        { 6, 5, 0 },
        { 7, 5, 5 },
        { 40, 5, 5 },
        { -1, 5, 5 },
        { -6, 5, 5 },
        { 0, 0, 0 },
        { 1, 0, 0 },
        { 3, -1, -1 },
        { -1, -1, -1 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(GmHairWrap(c.index, c.largest), c.expected) << c.index << " of " << c.largest;
}

TEST(HairRules, ComposeSetsTheChosenSlotsOnly) {
    // The race is a slot that the choices do not cover. It is set to 2 so that a compose which
    // rebuilt the word from the choices alone would lose it and fail.
    const uint32_t own = Appearance(2, 3, 4, 5, -3, 0) | CharCliAppearancePack(CHAR_APPEARANCE_RACE, 2);
    // Packing -1 yields all bits of the height slot, so masking with its complement clears the old
    // -3 before the new height is ORed in. The out-of-range row uses the first value past each
    // limit: 32, 64 and 16.
    const struct {
        GmHairChoices choices;
        bool sexChange;
        uint32_t expected;
    } cases[] = {
        // Nothing chosen keeps the word.
        { { -1, -1, -1, -1, -1 }, false, own },
        // Slider 8 is height 0, slider 0 is -8, 15 is 7.
        { { 2, 3, 4, 5, 8 }, false, (own & ~CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1)) },
        { { -1, -1, -1, -1, 0 }, false, (own & ~CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1)) | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -8) },
        { { -1, -1, -1, -1, 15 }, false, (own & ~CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1)) | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, 7) },
        { { 7, 1, 30, 9, 5 }, false, Appearance(7, 1, 30, 9, -3, 0) | CharCliAppearancePack(CHAR_APPEARANCE_RACE, 2) },
        // Out of their slots' ranges the choices are left out.
        { { 32, 32, 64, 32, 16 }, false, own },
        { { -1, -1, -1, -1, -1 }, true, own | CharCliAppearancePack(CHAR_APPEARANCE_SEX, 1) },
    };
    for (const auto & c : cases)
        EXPECT_EQ(GmHairComposeAppearance(own, c.choices, c.sexChange), c.expected) << c.choices.face << "/" << c.choices.height;
}

// The rows mix replaced styles with ones passed through. Style 19 of profession 4 shows as 15 for
// sex 0 but stays 19 for sex 1, so the sex has to take part in the lookup.
TEST(HairRules, HairColorIconsShowTheColour) {
    const struct {
        unsigned profession, sex, style, shown;
    } cases[] = {
        { 4, 0, 19, 15 },
        { 4, 1, 19, 19 },
        { 3, 0, 17, 3 },
        { 3, 0, 9, 9 },
        { 3, 1, 4, 3 },
        { 1, 0, 21, 3 },
        { 1, 1, 20, 10 },
        { 2, 0, 20, 4 },
        { 2, 1, 22, 2 },
        { 10, 0, 1, 0 },
        { 10, 1, 6, 3 },
        { 8, 0, 2, 3 },
        { 9, 0, 3, 2 },
        { 9, 1, 3, 3 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(GmHairColorIconStyle(c.profession, c.sex, c.style), c.shown) << c.profession << "/" << c.sex << "/" << c.style;
}

TEST(HairRules, ProfessionsOutsideTheTablesHaveNoChoices) {
    for (const unsigned profession : { 0u, 11u, 15u })
        for (const unsigned slot : { CHAR_APPEARANCE_FACE, CHAR_APPEARANCE_HAIR_COLOR, CHAR_APPEARANCE_HAIR_STYLE, CHAR_APPEARANCE_SKIN_COLOR })
            EXPECT_EQ(GmHairChoiceCount(slot, profession, 0), 0u) << profession;
    // A profession inside the tables must count above 0, otherwise a function that answered 0 for
    // everything would pass the loop above.
    EXPECT_GT(GmHairChoiceCount(CHAR_APPEARANCE_FACE, 1, 0), 0u);
}

// Every hair style the colour icons name lies within its profession's and
// sex's count, so the stylist can offer it.
TEST(HairRules, TheCountsReachEveryStyleOfTheColourIcons) {
    for (unsigned profession = 1; profession <= 10; ++profession)
        for (unsigned sex = 0; sex < 2; ++sex) {
            const unsigned count = ConstCharGetHairStyleCount(profession, sex);
            EXPECT_GE(count, 18u) << profession << "/" << sex;
            // 64 is the limit below which the compose function accepts a hair style. A style
            // without a replacement comes back unchanged, so a differing result is what shows that
            // the icon table names this style.
            for (unsigned style = 0; style < 64; ++style)
                if (GmHairColorIconStyle(profession, sex, style) != style) {
                    EXPECT_LT(style, count) << profession << "/" << sex;
                }
        }
    EXPECT_EQ(ConstCharGetHairStyleCount(0, 0), 0u);
    EXPECT_EQ(ConstCharGetHairStyleCount(11, 0), 0u);
    // The profession is valid here and the sex is not, so the sex needs its own range check.
    EXPECT_EQ(ConstCharGetHairStyleCount(1, 2), 0u);
}

// Fixture for the window tests. The helpers that touch frames expect to be called inside In(),
// while Sent() enters In() itself and also passes frames, so it is called outside.
class Stylist : public VendorOnline {
protected:
    // The window is destroyed before the base fixture is taken down, because a test may leave it
    // open or stop early at an assertion. A test that already closed it finds no frame here and
    // skips the destroy.
    void TearDown () override {
        In([] {
            if (const FrameId w = Hair())
                FrameDestroy(w);
        });
        VendorOnline::TearDown();
    }
    static FrameId Hair () {
        return FrameGetChild(UiGetRootFrame(), HAIR_WINDOW);
    }
    // The create parameter lives on this stack frame, so its address is good only until
    // FrameCreate returns; the window has to read the appearance while it is being created.
    static FrameId Open (uint32_t appearance) {
        const GmHairStyleCreate create = { appearance };
        return FrameCreate(UiGetRootFrame(), 0, HAIR_WINDOW, GmHairStyleProc, const_cast<GmHairStyleCreate *>(&create), L"HairStyle");
    }
    // Serves both window messages, as they answer with the same struct. The struct starts as
    // zeros, so an unanswered message would read as choice 0 and not as the -1 of no choice.
    static GmHairChoices Choices (FrameId w, uint32_t msgId = GM_HAIR_MSG_GET_CHOICES) {
        GmHairChoices c = {};
        FrameSendMessage(w, msgId, nullptr, &c);
        return c;
    }
    static GmHairPickerState PickerOf (FrameId w, int32_t id) {
        GmHairPickerState s = {};
        FrameSendMessage(FrameGetChild(w, id), GM_HAIR_PICKER_MSG_GET, nullptr, &s);
        return s;
    }
    static GmHairShown Shown (FrameId w) {
        GmHairShown s = {};
        FrameSendMessage(FrameGetChild(w, GM_HAIR_CHILD_PREVIEW), GM_HAIR_PREVIEW_MSG_GET_SHOWN, nullptr, &s);
        return s;
    }
    // Notifies in the picker's name without needing an icon, so a test can send indices that no
    // icon has. An index of -1 travels as 0xffffffff and must be read back as signed by the
    // window.
    static void Pick (FrameId w, int32_t picker, int32_t index) {
        FrameNotifyParent(FrameGetChild(w, picker), GM_HAIR_PICKER_NOTIFY_CLICK, (uint32_t)index, nullptr);
    }
    // True needs both signs of a change, the enabled Apply button and the visible cost. A false
    // result therefore says that at least one is off, not that both are.
    static bool Changed (FrameId w) {
        return FrameIsEnabled(FrameGetChild(w, GM_HAIR_CHILD_APPLY)) && FrameIsShown(FrameGetChild(w, GM_HAIR_CHILD_COST));
    }
    // The appearance changes the server received.
    std::vector<uint32_t> Sent () {
        // Messages still queued on the client connection are flushed first; without this the
        // server might not have them when its record is read.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        // Twenty rounds with a short sleep give the loopback connection time to deliver, at least
        // 40 ms in all. An expected empty result means something only after such a wait.
        for (unsigned i = 0; i < 20; ++i) {
            Pass(5);
            Sleep(2);
        }
        std::vector<uint32_t> out;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            uint32_t r[3] = {};
            // An appearance change is exactly three words: message id, change code, appearance.
            // The size is compared as well, so r[2] is taken only from a message that filled it.
            // The scan starts at message 0 on each call, so it is not limited to what arrived
            // since the last one.
            if (GcSrvGetMessage(m_srv, i, r, sizeof(r)) == sizeof(r) && r[0] == CHAR_MSG_APPEARANCE_CHANGE && r[1] == CHAR_APPEARANCE_CHANGE_CODE)
                out.push_back(r[2]);
        }
        return out;
    }
};

TEST_F(Stylist, OpensOnTheOwnAppearanceUnchanged) {
    const uint32_t own = Appearance(1, 2, 3, 1, -3, 1);
    In([&] {
        const FrameId w = Open(own);
        ASSERT_TRUE(FrameIsValid(w));
        const GmHairChoices c = Choices(w);
        EXPECT_EQ(c.face, 1);
        EXPECT_EQ(c.hairColor, 2);
        EXPECT_EQ(c.hairStyle, 3);
        EXPECT_EQ(c.skinColor, 1);
        EXPECT_EQ(c.height, 5); // slot -3 is slider 5
        EXPECT_EQ(CtlSliderGetValue(FrameGetChild(w, GM_HAIR_CHILD_SLIDER)), 5);
        const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
        // The limit is the count less one, asked for sex 1 because that is the sex of the
        // appearance the window was opened with.
        EXPECT_EQ(largest.face, (int32_t)GmHairChoiceCount(CHAR_APPEARANCE_FACE, PROFESSION, 1) - 1);
        EXPECT_EQ(largest.height, GM_HAIR_HEIGHT_MAX);
        const struct {
            int32_t picker;
            int32_t largest, selected;
        } pickers[] = {
            { GM_HAIR_CHILD_FACE_PICKER, largest.face, 1 },
            { GM_HAIR_CHILD_COLOR_PICKER, largest.hairColor, 2 },
            { GM_HAIR_CHILD_STYLE_PICKER, largest.hairStyle, 3 },
            { GM_HAIR_CHILD_SKIN_PICKER, largest.skinColor, 1 },
        };
        // Icons run from 0 to the largest index, so each picker must hold one more icon than its
        // limit, and its selection must already match the own appearance.
        for (const auto & p : pickers) {
            const GmHairPickerState s = PickerOf(w, p.picker);
            EXPECT_EQ(s.iconCount, (unsigned)(p.largest + 1)) << p.picker;
            EXPECT_EQ(s.selected, p.selected) << p.picker;
        }
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(w, GM_HAIR_CHILD_APPLY)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(w, GM_HAIR_CHILD_COST)));
        EXPECT_EQ(Shown(w).appearance, own);
        // Apply does nothing while nothing is changed.
        Click(w, GM_HAIR_CHILD_APPLY);
        EXPECT_FALSE(FrameGetChild(w, GM_HAIR_CHILD_CONFIRM));
    });
}

TEST_F(Stylist, PickersSliderAndWrapping) {
    const uint32_t own = Appearance(1, 2, 3, 1, 0, 0);
    In([&] {
        const FrameId w = Open(own);
        const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
        // Each row sends one raw index and names the field it should land in. The picker is asked
        // too, since the wrapped index must be sent back to it; otherwise the highlighted icon and
        // the choice would differ.
        const struct {
            int32_t picker;
            int32_t index;
            int32_t GmHairChoices::*field;
            int32_t expected;
        } cases[] = {
            { GM_HAIR_CHILD_FACE_PICKER, 0, &GmHairChoices::face, 0 },
            { GM_HAIR_CHILD_FACE_PICKER, largest.face + 1, &GmHairChoices::face, 0 },
            { GM_HAIR_CHILD_FACE_PICKER, largest.face + 2, &GmHairChoices::face, largest.face },
            { GM_HAIR_CHILD_COLOR_PICKER, -1, &GmHairChoices::hairColor, largest.hairColor },
            { GM_HAIR_CHILD_STYLE_PICKER, 4, &GmHairChoices::hairStyle, 4 },
            { GM_HAIR_CHILD_SKIN_PICKER, largest.skinColor + 1, &GmHairChoices::skinColor, 0 },
        };
        for (const auto & c : cases) {
            Pick(w, c.picker, c.index);
            EXPECT_EQ(Choices(w).*c.field, c.expected) << c.picker << " " << c.index;
            EXPECT_EQ(PickerOf(w, c.picker).selected, c.expected) << c.picker;
        }
        // The rows leave the hair style at 4 against the own 3, so the window must count as
        // changed whatever the other limits are.
        EXPECT_TRUE(Changed(w));
        EXPECT_EQ(MlTextOf(FrameGetChild(w, GM_HAIR_CHILD_COST)), std::wstring(TextEncode(GM_HAIR_TEXT_COST)));
        // The slider moves the height; the preview shows it.
        FrameNotifyParent(FrameGetChild(w, GM_HAIR_CHILD_SLIDER), CTL_SLIDER_NOTIFY_CHANGED, 12, nullptr);
        // The notification carries 12 while the slider control itself is not moved, so the window
        // has to take the height from the notified value.
        EXPECT_EQ(Choices(w).height, 12);
        // Slider 12 less 8 is slot value 4.
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, Shown(w).appearance), 4);
        // Back to the own values: nothing is changed.
        Pick(w, GM_HAIR_CHILD_FACE_PICKER, 1);
        Pick(w, GM_HAIR_CHILD_COLOR_PICKER, 2);
        Pick(w, GM_HAIR_CHILD_STYLE_PICKER, 3);
        Pick(w, GM_HAIR_CHILD_SKIN_PICKER, 1);
        // The release notification must set the height just as the change notification does.
        // Slider 8 is slot 0, the own height, and with it the last difference is gone.
        FrameNotifyParent(FrameGetChild(w, GM_HAIR_CHILD_SLIDER), CTL_SLIDER_NOTIFY_RELEASED, 8, nullptr);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(w, GM_HAIR_CHILD_APPLY)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(w, GM_HAIR_CHILD_COST)));
    });
}

// The limits come from the constant tables' counts: a profession with more
// than eighteen hair styles offers them all.
TEST_F(Stylist, HairStylesPastEighteenCanBeChosen) {
    In([&] {
        const FrameId w = Open(Appearance(1, 2, 3, 1, 0, 1, 2));
        const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
        const unsigned sex = 1;
        EXPECT_EQ(largest.hairStyle, (int32_t)ConstCharGetHairStyleCount(2, sex) - 1);
        EXPECT_EQ(largest.hairColor, (int32_t)ConstCharGetHairColorCount(2) - 1);
        EXPECT_EQ(largest.skinColor, (int32_t)ConstCharGetSkinColorCount(2) - 1);
        EXPECT_EQ(PickerOf(w, GM_HAIR_CHILD_STYLE_PICKER).iconCount, ConstCharGetHairStyleCount(2, sex));
        // Index 20 exists for this profession and sex: the colour icon rules replace style 22
        // there, and the count test requires the count to lie above each replaced style.
        Pick(w, GM_HAIR_CHILD_STYLE_PICKER, 20);
        EXPECT_EQ(Choices(w).hairStyle, 20);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, Shown(w).appearance), 20);
    });
}

// A picker's icons stand in its frame list one after another; a click on
// an icon reaches the window through the list and picks that index.
TEST_F(Stylist, IconsInARowAndAClickPicks) {
    In([&] {
        const FrameId w = Open(Appearance(1, 2, 3, 1, 0, 0));
        // The window is given a size and laid out by hand, because the icon rectangles read below
        // come from a layout pass and none has run for this size yet.
        FrameSetRect(w, { 0, 0 }, { 560, 640 });
        IFrameLayoutPass();
        const FrameId list = FrameGetChild(FrameGetChild(w, GM_HAIR_CHILD_STYLE_PICKER), GM_HAIR_PICKER_CHILD_LIST);
        MathVec2 pos[2], size[2];
        for (int32_t i = 0; i < 2; ++i)
            FrameGetRects(FrameGetChild(list, i), &pos[i], &size[i], nullptr, nullptr);
        EXPECT_GT(size[0].x, 0.0f);
        EXPECT_EQ(size[0].x, size[0].y);
        EXPECT_EQ(pos[1].x, pos[0].x + size[0].x);
        EXPECT_EQ(pos[1].y, pos[0].y);
        // Pick() starts at the picker; this click starts at the icon itself, so the forwarding
        // through list and picker is covered as well.
        FrameNotifyParent(FrameGetChild(list, 5), GM_HAIR_PICKER_NOTIFY_CLICK, 5, nullptr);
        EXPECT_EQ(Choices(w).hairStyle, 5);
        EXPECT_EQ(PickerOf(w, GM_HAIR_CHILD_STYLE_PICKER).selected, 5);
    });
}

TEST_F(Stylist, RandomKeepsTheHeightAndStaysInRange) {
    In([&] {
        const FrameId w = Open(Appearance(0, 0, 0, 0, 2, 0));
        const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
        // The draws are random, so one click proves little; forty make a value outside the limits
        // likely to show. The height stays at 10, from slot value 2, because Random leaves it
        // alone.
        for (unsigned i = 0; i < 40; ++i) {
            Click(w, GM_HAIR_CHILD_RANDOM);
            const GmHairChoices c = Choices(w);
            EXPECT_EQ(c.height, 10);
            for (const auto & [value, top] : { std::pair{ c.face, largest.face }, { c.hairColor, largest.hairColor }, { c.hairStyle, largest.hairStyle }, { c.skinColor, largest.skinColor } }) {
                EXPECT_GE(value, 0);
                EXPECT_LE(value, top);
            }
        }
    });
}

TEST_F(Stylist, SexChangeConfirmedSendsTheComposedWord) {
    const uint32_t own = Appearance(1, 2, 3, 1, 0, 0);
    FrameId w = 0;
    In([&] {
        w = Open(own);
        const FrameId sex = FrameGetChild(w, GM_HAIR_CHILD_SEX);
        // The box is checked first and clicked afterwards, so the window finds it checked when it
        // handles the click. The sex of 1 expected below depends on that order.
        CtlBtnSetChecked(sex, true);
        Click(w, GM_HAIR_CHILD_SEX);
        EXPECT_TRUE(Changed(w));
        EXPECT_EQ(MlTextOf(FrameGetChild(w, GM_HAIR_CHILD_COST)), std::wstring(TextEncode(GM_HAIR_TEXT_COST_SEX)));
        const GmHairChoices c = Choices(w);
        EXPECT_EQ(c.face, 1);
        EXPECT_EQ(c.hairStyle, 3);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, Shown(w).appearance), 1);
        // A second change besides the sex, so the word sent at the end has to combine both.
        Pick(w, GM_HAIR_CHILD_STYLE_PICKER, 5);
        Click(w, GM_HAIR_CHILD_APPLY);
        const FrameId box = FrameGetChild(w, GM_HAIR_CHILD_CONFIRM);
        ASSERT_TRUE(box);
        // No keeps the window open.
        FrameNotifyParent(box, DLG_MSG_NOTIFY_NO, 0, nullptr);
    });
    Pass(2);
    In([&] {
        ASSERT_TRUE(FrameIsValid(w));
        // Destruction may still be under way after the passes, so a box that is being destroyed
        // counts as gone.
        EXPECT_FALSE(FrameIsValid(FrameGetChild(w, GM_HAIR_CHILD_CONFIRM)) && !FrameIsDestroying(FrameGetChild(w, GM_HAIR_CHILD_CONFIRM)));
    });
    EXPECT_TRUE(Sent().empty());
    In([&] {
        Click(w, GM_HAIR_CHILD_APPLY);
        const FrameId box = FrameGetChild(w, GM_HAIR_CHILD_CONFIRM);
        ASSERT_TRUE(box);
        FrameNotifyParent(box, DLG_MSG_NOTIFY_YES, 0, nullptr);
    });
    Pass(2);
    In([&] { EXPECT_FALSE(FrameIsValid(w)); });
    const std::vector<uint32_t> sent = Sent();
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(sent.size(), 1u);
    // Style 5 comes from the pick and sex 1 from flipping the own 0; the other slots keep their
    // own values.
    EXPECT_EQ(sent[0], Appearance(1, 2, 5, 1, 0, 1));
}

TEST_F(Stylist, SexChangeRebasesThePickers) {
    In([&] {
        // Height slot 5 and sex 1 both differ from what the icons must show, so an icon that
        // copied the own word unchanged would be noticed.
        const FrameId w = Open(Appearance(1, 2, 3, 1, 5, 1));
        CtlBtnSetChecked(FrameGetChild(w, GM_HAIR_CHILD_SEX), true);
        Click(w, GM_HAIR_CHILD_SEX);
        // Icons show the other sex at height 0; the choices stay in range.
        const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
        EXPECT_EQ(largest.hairStyle, (int32_t)ConstCharGetHairStyleCount(PROFESSION, 0) - 1);
        const FrameId icon = FrameGetChild(FrameGetChild(FrameGetChild(w, GM_HAIR_CHILD_FACE_PICKER), GM_HAIR_PICKER_CHILD_LIST), 0);
        // An icon keeps the appearance word it draws as its user data. Icon 0 of the face picker
        // must hold face 0, not the chosen face 1.
        const uint32_t word = FrameGetUserData(icon);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, word), 0);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, word), 0);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, word), 0);
        // Taking the sex change back must end at the own appearance, which works only if the two
        // switches left the other choices untouched.
        CtlBtnSetChecked(FrameGetChild(w, GM_HAIR_CHILD_SEX), false);
        Click(w, GM_HAIR_CHILD_SEX);
        EXPECT_FALSE(Changed(w));
    });
}

TEST_F(Stylist, HeadgearShowsOnlyWhenAsked) {
    constexpr unsigned HELM = 30, MASK = 31, CHEST = 32;
    In([&] {
        // The slots are looked up from the item types, so the test follows the item table. The
        // helm's slot has to be below 9 because it indexes the items array.
        const unsigned helmSlot = ItemCliTypeGetEquipSlot(45), maskSlot = ItemCliTypeGetEquipSlot(16);
        ASSERT_LT(helmSlot, GM_HAIR_EQUIP_SLOTS);
        // A worn item of another slot stays either way.
        uint8_t chestType = 0;
        // Searches for the first type worn in a slot below 7, which needs no display flag, and
        // outside the mask's slot, so that hiding headgear cannot affect it.
        while (chestType < 64 && (ItemCliTypeGetEquipSlot(chestType) >= 7 || ItemCliTypeGetEquipSlot(chestType) == maskSlot))
            ++chestType;
        ASSERT_LT(chestType, 64);
        const unsigned chestSlot = ItemCliTypeGetEquipSlot(chestType);
        // Slots 7 and 8 reach the doll only with their display flags.
        CharCliApplyDisplayFlags(0xa0, 0xa0);
        Item(HELM, 1, 0, 45);
        Worn(HELM, helmSlot);
        // The mask may have no slot on the doll or share the helm's; it is then left out, since a
        // second item in that slot would disturb the helm checks.
        if (maskSlot < GM_HAIR_EQUIP_SLOTS && maskSlot != helmSlot) {
            Item(MASK, 1, 0, 16);
            Worn(MASK, maskSlot);
        }
        Item(CHEST, 1, 0, chestType);
        Worn(CHEST, chestSlot);
        const FrameId w = Open(Appearance(1, 2, 3, 1, 0, 0));
        GmHairShown s = Shown(w);
        EXPECT_EQ(s.items[helmSlot], 0u);
        if (maskSlot < GM_HAIR_EQUIP_SLOTS) {
            EXPECT_EQ(s.items[maskSlot], 0u);
        }
        EXPECT_EQ(s.items[chestSlot], CHEST);
        CtlBtnSetChecked(FrameGetChild(w, GM_HAIR_CHILD_HEADGEAR), true);
        Click(w, GM_HAIR_CHILD_HEADGEAR);
        s = Shown(w);
        EXPECT_EQ(s.items[helmSlot], HELM);
        EXPECT_EQ(s.items[chestSlot], CHEST);
        // Without its display flag the slot stays empty all the same.
        CharCliApplyDisplayFlags(0, 0xa0);
        // The preview is told by hand that equipment changed, so that it reads the items again
        // with the flags cleared.
        FrameSendMessage(FrameGetChild(w, GM_HAIR_CHILD_PREVIEW), UI_MSG_ITEM_EQUIPPED, nullptr, nullptr);
        // A helm slot below 7 does not depend on the flags, so the check applies from slot 7 up.
        if (helmSlot >= 7) {
            EXPECT_EQ(Shown(w).items[helmSlot], 0u);
        }
    });
}

TEST_F(Stylist, AppearanceWithoutTablesOffersNothing) {
    for (const unsigned profession : { 0u, 11u, 15u }) {
        In([&] {
            const FrameId w = Open(Appearance(1, 2, 3, 1, 0, 0, profession));
            ASSERT_TRUE(FrameIsValid(w)) << profession;
            const GmHairChoices largest = Choices(w, GM_HAIR_MSG_GET_LARGEST);
            EXPECT_EQ(largest.face, -1);
            EXPECT_EQ(largest.hairStyle, -1);
            // Neither Random nor a picked index may produce a choice here: with a largest of -1
            // every index wraps to -1, even though the word itself holds face 1.
            Click(w, GM_HAIR_CHILD_RANDOM);
            Pick(w, GM_HAIR_CHILD_FACE_PICKER, 2);
            EXPECT_EQ(Choices(w).face, -1);
            EXPECT_EQ(PickerOf(w, GM_HAIR_CHILD_FACE_PICKER).iconCount, 0u);
            EXPECT_FALSE(FrameIsEnabled(FrameGetChild(w, GM_HAIR_CHILD_APPLY)));
            // The next profession opens its window under the same child id, so this one is
            // destroyed first and the pass after the block lets it go.
            FrameDestroy(w);
        });
        Pass(1);
    }
}

// A window smaller than its buttons (before its form gives it a size, or
// sized down) lays out without a fault: its rows only shrink to nothing.
TEST_F(Stylist, ASmallWindowLaysOutWithoutAFault) {
    In([&] {
        const FrameId w = Open(Appearance(1, 2, 3, 1, -3, 1));
        ASSERT_TRUE(FrameIsValid(w));
        // The sizes run from an empty window up to 400 x 500, with a separate layout pass for
        // each, so a failure names the size that caused it.
        const MathVec2 sizes[] = { { 0, 0 }, { 4, 4 }, { 60, 30 }, { 150, 80 }, { 400, 500 } };
        for (const MathVec2 & size : sizes) {
            FrameSetPos(w, { 10, 10 });
            FrameSetSize(w, size);
            EXPECT_EQ(AssertionOf([] { IFrameLayoutPass(); }), "") << size.x << " x " << size.y;
        }
    });
}

} // namespace
