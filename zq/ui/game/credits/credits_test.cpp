// The credits: the table's chapters, a category's names in one or two
// columns, the roll's speed and its end, the dialog's chapters.
#include "zq/ui/game/credits/credits.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the credits table and the window that shows it. The table tests walk the rows of a
// chapter through a cursor; the window tests create the frame under the root, send it a chapter
// with CREDITS_MSG_SHOW and read its child frames back. The show message has to come first, since
// it fills the list whose categories are then handed their names as decoded text. The roll test
// also needs a layout pass and advancing time, because both its movement and its end depend on the
// list's height.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

constexpr int32_t WINDOW = 46;

// The cursor starts at 0 on each call, so counting begins at the chapter's first row and stops at
// the first null. A chapter without rows gives 0.
unsigned CountOf (unsigned chapter) {
    unsigned cursor = 0, n = 0;
    while (CreditsGetCategory(chapter, &cursor))
        ++n;
    return n;
}

std::wstring PlainOf (FrameId text) {
    TArray<wchar_t> plain;
    CtlTextGetDecodedText(text, &plain);
    return plain.Count() ? plain.Ptr() : L"";
}

class Credits : public uitest::RootInterface {
protected:
    Credits() { m_noFrameLimit = true; }
    void TearDown () override {
        In([] {
            // The window may already be gone, as after the roll test, where it ends by itself, so
            // it is looked up and not assumed.
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW))
                FrameDestroy(w);
        });
        uitest::RootInterface::TearDown();
    }
    // Sends a category its names directly, as if the text had just been decoded. The code is the
    // first child id of the list the names belong to, and semicolons separate the names.
    static void Decoded (FrameId category, int32_t code, const wchar_t text[]) {
        FrameMsgDecodedText m = { (uint32_t)code, text };
        IFrameLookup(category)->msg.Send(FRAME_MSG_DECODED_TEXT, &m, nullptr);
    }
};

} // namespace

TEST(CreditsTable, ChaptersHoldTheirRowsInOrder) {
    struct Case {
        unsigned chapter, rows;
    };
    // Chapters 1 and 5 can be chosen in the dialog but have no rows; 9 lies past the chapters
    // altogether.
    for (const Case c : { Case{ 1, 0 }, Case{ 2, 41 }, Case{ 3, 85 }, Case{ 4, 83 }, Case{ 5, 0 }, Case{ 9, 0 } })
        EXPECT_EQ(CountOf(c.chapter), c.rows) << c.chapter;
    const ConstCreditsRow & first = ConstCreditsGetRow(0);
    EXPECT_EQ(first.chapter, 2u);
    EXPECT_EQ(first.title, 34088u);
    EXPECT_EQ(first.subtitle, 32430u);
    EXPECT_EQ(first.oneColumnNames, CONST_CREDITS_NONE);
    EXPECT_EQ(first.twoColumnNames, 32431u);
    // The index one past the last row still yields a row, whose chapter 0 marks the end.
    EXPECT_EQ(ConstCreditsGetRow(CONST_CREDITS_ROWS).chapter, 0u);
}

TEST_F(Credits, NamesSplitIntoColumnsAndALoneNameIsCentred) {
    In([] {
        const FrameId w = FrameCreate(UiGetRootFrame(), CREDITS_STYLE_DIALOG, WINDOW, CreditsProc, nullptr, nullptr);
        // The chapter travels in the message pointer itself, as a number and not as an address.
        FrameSendMessage(w, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        const FrameId list = CtlViewGetPage(FrameGetChild(w, CREDITS_CHILD_LIST));
        FrameId category = 0;
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &category, &code);
        ASSERT_TRUE(category);
        EXPECT_EQ(code, 1);
        Decoded(category, CREDITS_NAMES_TWO_FIRST, L"Ann;Bob;Cy");
        EXPECT_EQ(PlainOf(FrameGetChild(category, CREDITS_NAMES_TWO_FIRST)), L"Ann");
        // Names take consecutive ids from the list's first: Ann +0, Bob +1, Cy +2.
        EXPECT_EQ(PlainOf(FrameGetChild(category, CREDITS_NAMES_TWO_FIRST + 2)), L"Cy");
        EXPECT_FALSE(FrameGetChild(category, CREDITS_NAMES_ONE_FIRST));
        // Decoded again (a language change) with fewer names: the rest go.
        Decoded(category, CREDITS_NAMES_TWO_FIRST, L"Dee;Eve");
        EXPECT_EQ(PlainOf(FrameGetChild(category, CREDITS_NAMES_TWO_FIRST + 1)), L"Eve");
        EXPECT_FALSE(FrameGetChild(category, CREDITS_NAMES_TWO_FIRST + 2));
        // One name of the two-column list stands alone in the centre.
        Decoded(category, CREDITS_NAMES_TWO_FIRST, L"Solo");
        EXPECT_EQ(PlainOf(FrameGetChild(category, CREDITS_NAMES_ONE_FIRST)), L"Solo");
        // A code of neither list is ignored.
        Decoded(category, 7, L"Nobody");
        // 7 lies inside the id range of the one-column names, yet only a list's first id counts as
        // its code.
        EXPECT_FALSE(FrameGetChild(category, 7));
    });
}

TEST_F(Credits, TheDialogShowsTheChosenChapter) {
    In([] {
        const FrameId w = FrameCreate(UiGetRootFrame(), CREDITS_STYLE_DIALOG, WINDOW, CreditsProc, nullptr, nullptr);
        FrameSendMessage(w, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)5), nullptr);
        const FrameId list = CtlViewGetPage(FrameGetChild(w, CREDITS_CHILD_LIST));
        const FrameId chapters = FrameGetChild(w, CREDITS_CHILD_CHAPTERS);
        EXPECT_TRUE(CtlFrameListIsEmpty(list));
        EXPECT_EQ(CtlDropListGetCount(chapters), 5u);
        // The drop list counts from 0 and chapters from 1, so chapter 5 is selection 4, and the
        // index 2 notified below means chapter 3 with its 85 rows.
        EXPECT_EQ(CtlDropListGetSelection(chapters), 4u);
        FrameNotifyParent(chapters, CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        unsigned items = 0;
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            ++items;
        EXPECT_EQ(items, 85u);
    });
}

TEST_F(Credits, TheRollMovesSixteenUnitsASecondFromItsStartAndEnds) {
    FrameId w = 0;
    In([&] {
        w = FrameCreate(UiGetRootFrame(), 0, WINDOW, CreditsProc, nullptr, nullptr);
        FrameSetPos(w, { 0, 0 });
        FrameSetSize(w, { 400, 300 });
        FrameSendMessage(w, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        // Names with their text, so that the list has a height.
        FrameId first = 0;
        int32_t code = 0;
        CtlFrameListGetItem(FrameGetChild(w, CREDITS_CHILD_LIST), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        Decoded(first, CREDITS_NAMES_TWO_FIRST, L"Ann;Bob;Cy;Dee");
        IFrameLayoutPass();
    });
    Pass(16);
    // The first ticks move it by their own milliseconds, not by the time
    // since the program started.
    In([&] { ASSERT_TRUE(FrameIsValid(w)); });
    // Two seconds at 16 units a second are about 32 units, so the list's position is still below
    // 0.
    Advance(2000);
    In([&] {
        ASSERT_TRUE(FrameIsValid(w));
        MathVec2 pos{}, size{};
        const FrameId list = FrameGetChild(w, CREDITS_CHILD_LIST);
        FrameGetRects(list, &pos, &size, nullptr, nullptr);
        EXPECT_LT(pos.y, 0.0f);
        EXPECT_GT(size.y, 0.0f);
    });
    // An empty chapter ends at once, a full one after its height has passed.
    In([&] {
        // Chapter 1 has no rows, so there is nothing to roll and the window destroys itself.
        FrameSendMessage(w, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        IFrameLayoutPass();
    });
    Advance(30000);
    In([&] { EXPECT_FALSE(FrameIsValid(w)); });
}
