// The drop list: items and their texts, the selection, opening and closing
// by mouse and keys, type-ahead, sorting, languages and placement.
#include "engine/controls/ctltest.h"

#include "base/rtl/exe/filetestutil.h"

#include <algorithm>

using namespace ctltest;

namespace {

// As a return value this means nothing is selected. As an argument to the select, set-data and
// enable calls it names the last item, and on an empty list selecting it leaves nothing selected.
constexpr uint32_t NONE = CTL_DROPLIST_INDEX_NULL;
constexpr uint32_t KEY_A = 65;
constexpr uint32_t KEY_B = 66;

// Shared setup for the tests: one 400 by 500 parent, and helpers that wrap their control and frame
// calls in In so that the test bodies can read results as plain values.
class Drop : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent({ 0, 0, 400, 500 });
    }
    // Item i carries 100 + i as its data, so the first of three holds 100 and the last 102. The
    // default rectangle makes the control 200 by 20, high enough in the parent for its list to
    // hang below.
    FrameId Make (const std::vector<std::wstring> & plain, uint32_t style = CTL_STYLE_TAB_STOP, MathRect rect = { 20, 300, 220, 320 }) {
        FrameId d = Create(m_parent, style, 1, CtlDropListProc, nullptr, rect);
        In([&] {
            for (unsigned i = 0; i < plain.size(); ++i)
                CtlDropListAddTextItem(d, plain[i].c_str(), 100 + i);
        });
        Pass();
        // Whatever creation and filling reported is thrown away, so a test sees only the notes its
        // own actions cause.
        Notes().clear();
        return d;
    }
    uint32_t Selection (FrameId d) {
        uint32_t s = 0;
        In([&] { s = CtlDropListGetSelection(d); });
        return s;
    }
    bool IsOpen (FrameId d) {
        bool open = false;
        In([&] { open = CtlDropListIsOpen(d); });
        return open;
    }
    std::wstring ItemText (FrameId d, uint32_t index) {
        // Zeroed first, so a call that writes nothing still reads as an empty text. The 32
        // includes the terminator, which limits test texts to 31 characters.
        wchar_t text[32] = {};
        In([&] { CtlDropListGetItemText(d, index, 32, text); });
        return text;
    }
    // The key calls name no frame, so the focus has to be put on the control before them.
    void Key (FrameId d, uint32_t key) {
        In([&] { FrameSetFocus(d); });
        Down(key);
        Up(key);
    }
    FrameId List (FrameId d) {
        FrameId list = 0;
        In([&] { list = FrameGetChild(d, CTL_DROPLIST_CHILD_LIST); });
        return list;
    }
    // Keeps only the kind and order of the notes, for tests where the values they carry don't
    // matter.
    std::vector<uint32_t> NoteIds () {
        std::vector<uint32_t> ids;
        for (const Note & n : Notes())
            ids.push_back(n.notifyId);
        return ids;
    }
};

TEST_F(Drop, SelectingTheLastAndReadingItems) {
    FrameId empty = Make({});
    In([&] { CtlDropListSetSelection(empty, NONE); });
    EXPECT_EQ(Selection(empty), NONE);
    FrameId d = Make({ L"one", L"two", L"three" });
    EXPECT_EQ(Selection(d), NONE);
    // With three items the last is index 2. A selection made by code sends no note, unlike one
    // made by key or mouse.
    In([&] { CtlDropListSetSelection(d, NONE); });
    EXPECT_EQ(Selection(d), 2u);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(ItemText(d, 1), L"two");
    // An index past the end reads an empty text.
    EXPECT_EQ(ItemText(d, 7), L"");
    // The size passed counts the terminator, so room for 3 leaves two characters of "three".
    wchar_t two[3] = {};
    In([&] { CtlDropListGetItemText(d, 2, 3, two); });
    EXPECT_STREQ(two, L"th");
    In([&] {
        // The write through NONE lands on index 2 and replaces its 102, while item 0 keeps its
        // 100.
        CtlDropListSetItemData(d, NONE, 7);
        EXPECT_EQ(CtlDropListGetItemData(d, 2), 7u);
        EXPECT_EQ(CtlDropListGetItemData(d, 0), 100u);
        EXPECT_EQ(CtlDropListGetCount(d), 3u);
    });
}

TEST_F(Drop, KeysOpenWalkAndClose) {
    FrameId d = Make({ L"one", L"two", L"three" });
    // Up is not used while closed; Down opens.
    Key(d, CTL_KEY_UP);
    EXPECT_FALSE(IsOpen(d));
    // This first Down only opens the list and selects nothing, which is why the Down that starts
    // the table below lands on 0 and not on 1.
    Key(d, CTL_KEY_DOWN);
    EXPECT_TRUE(IsOpen(d));
    EXPECT_EQ(NoteIds(), (std::vector<uint32_t>{ CTL_DROPLIST_NOTIFY_OPENED }));
    Notes().clear();
    struct Case {
        uint32_t key;
        uint32_t selection;
    };
    const Case cases[] = {
        { CTL_KEY_DOWN, 0 }, { CTL_KEY_RIGHT, 1 }, { CTL_KEY_DOWN, 2 }, { CTL_KEY_DOWN, 2 }, // the last stays
        { CTL_KEY_UP, 1 }, { CTL_KEY_LEFT, 0 }, { CTL_KEY_UP, 0 }, // the first stays
    };
    // Each case starts from the selection the one before it left, so their order matters. Right
    // acts as Down and Left as Up, and the popup's own selection has to agree with the control's
    // after every key.
    for (const Case & c : cases) {
        Key(d, c.key);
        EXPECT_EQ(Selection(d), c.selection) << c.key;
        EXPECT_EQ(Send<uint32_t>(List(d), CTL_LIST_MSG_GET_SELECTION), c.selection);
    }
    // Seven keys give five notes, each ending in the new index. Down on the last item and Up on
    // the first change nothing and so report nothing.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, 6, 0 }, { 1, 6, 1 }, { 1, 6, 2 }, { 1, 6, 1 }, { 1, 6, 0 } }));
    Notes().clear();
    Key(d, CTL_KEY_ESCAPE);
    EXPECT_FALSE(IsOpen(d));
    EXPECT_EQ(NoteIds(), (std::vector<uint32_t>{ CTL_DROPLIST_NOTIFY_CLOSED }));
    // Up from none while open: the last.
    FrameId e = Make({ L"a", L"b" });
    In([&] { CtlDropListDrop(e); });
    Key(e, CTL_KEY_UP);
    EXPECT_EQ(Selection(e), 1u);
}

TEST_F(Drop, TypeAheadFindsTheFirstMatchUntilASecondPasses) {
    FrameId d = Make({ L"cab", L"Abacus", L"aBle", L"about" });
    In([&] { CtlDropListDrop(d); });
    // Matching is by prefix and ignores case: "a" skips "cab" for "Abacus" at 1, "ab" still fits
    // it, and "abl" moves on to "aBle" at 2.
    Key(d, KEY_A);
    EXPECT_EQ(Selection(d), 1u);
    Key(d, KEY_B);
    EXPECT_EQ(Selection(d), 1u);
    Key(d, 'L');
    EXPECT_EQ(Selection(d), 2u);
    // After a second without typing the next letter starts again.
    Timers(1.1f);
    // Were the old letters kept, "ablc" would match nothing and the selection would stay on 2.
    // Reaching "cab" at 0 shows that the search was reset.
    Key(d, 'C');
    EXPECT_EQ(Selection(d), 0u);
    // A letter without a match keeps the selection.
    Timers(1.1f);
    Key(d, 'Z');
    EXPECT_EQ(Selection(d), 0u);
}

TEST_F(Drop, AReleaseOutsideTheItemsKeepsTheListOpen) {
    FrameId d = Make({ L"one", L"two", L"three" });
    // The press opens the list and the release falls on the control itself, outside the rows, so
    // nothing is chosen and no change is reported.
    Click(d, 10, 10);
    EXPECT_TRUE(IsOpen(d));
    EXPECT_EQ(NoteIds(), (std::vector<uint32_t>{ CTL_DROPLIST_NOTIFY_OPENED }));
    EXPECT_EQ(Selection(d), NONE);
    Pass();
    Pass();
    // The list hangs below the control; a click on its second row picks it.
    FrameId list = List(d);
    MathVec2 pos = {}, size = {};
    In([&] { FrameGetRects(list, &pos, &size, nullptr, nullptr); });
    // The position is relative to the control and y grows upward, so a top edge at 0 touches the
    // control's bottom edge. The width is the control's own, 220 - 20 = 200.
    EXPECT_NEAR(pos.y + size.y, 0, 0.01f);
    EXPECT_NEAR(size.x, 200, 0.01f);
    float line = 0;
    In([&] { line = FrameGetTextHeight(list); });
    Notes().clear();
    // Rows count down from the top, so one and a half lines below the top edge is the middle of
    // row 1.
    Click(list, 10, size.y - line * 1.5f);
    EXPECT_EQ(Selection(d), 1u);
    EXPECT_FALSE(IsOpen(d));
    // The order is part of the check: the change is reported before the closing.
    EXPECT_EQ(NoteIds(), (std::vector<uint32_t>{ CTL_DROPLIST_NOTIFY_CHANGED, CTL_DROPLIST_NOTIFY_CLOSED }));
    // A press on the open control closes it.
    Click(d, 10, 10);
    Notes().clear();
    Click(d, 10, 10);
    EXPECT_FALSE(IsOpen(d));
}

TEST_F(Drop, APressDraggedOntoAnItemChoosesItOnRelease) {
    FrameId d = Make({ L"one", L"two" });
    const MathVec2 at = At(d, 10, 10);
    Move(at.x, at.y);
    // The button stays down from here until the release at the end, so opening, dragging and
    // choosing are one gesture.
    Press(0, at.x, at.y, 1);
    Pass();
    Pass();
    FrameId list = List(d);
    ASSERT_NE(list, 0u);
    float line = 0;
    MathVec2 size = {};
    In([&] {
        line = FrameGetTextHeight(list);
        FrameGetRects(list, nullptr, &size, nullptr, nullptr);
    });
    // Half a line below the top edge is the middle of row 0.
    const MathVec2 first = At(list, 10, size.y - line * 0.5f);
    Move(first.x, first.y, 1);
    // The popup's selection follows the pointer while the button is held. The release then makes
    // it the control's choice.
    EXPECT_EQ(Send<uint32_t>(List(d), CTL_LIST_MSG_GET_SELECTION), 0u);
    Release(0, first.x, first.y, 0);
    EXPECT_EQ(Selection(d), 0u);
    EXPECT_FALSE(IsOpen(d));
}

TEST_F(Drop, OpensAboveWhenBelowIsOffTheScreen) {
    // Only 5 units lie below the control here, too few for a list of two rows.
    FrameId d = Make({ L"one", L"two" }, CTL_STYLE_TAB_STOP, { 20, 5, 220, 25 });
    In([&] { CtlDropListDrop(d); });
    Pass();
    Pass();
    MathVec2 pos = {};
    In([&] { FrameGetRects(List(d), &pos, nullptr, nullptr, nullptr); });
    // 20 is the control's height, so the list's bottom edge rests on the control's top edge.
    EXPECT_NEAR(pos.y, 20, 0.01f);
    // The focus lost closes it.
    In([&] { FrameSetFocus(0); });
    EXPECT_FALSE(IsOpen(d));
}

// A strict order by character code, in which equal texts count as not less. The two numbers play
// no part.
bool ByText (const wchar_t a[], uint32_t, const wchar_t b[], uint32_t) {
    return wcscmp(a, b) < 0;
}

TEST_F(Drop, SortingKeepsTheSelectionOnItsItem) {
    FrameId d = Make({ L"pear", L"fig", L"apple" });
    In([&] { CtlDropListSetSelection(d, 0); });
    // Setting the function sorts the present items at once. "pear" moves from 0 to 2 and the
    // selection goes with it, so it follows the item and not the index.
    In([&] { CtlDropListSetSortFunc(d, ByText); });
    EXPECT_EQ(ItemText(d, 0), L"apple");
    EXPECT_EQ(ItemText(d, 2), L"pear");
    EXPECT_EQ(Selection(d), 2u);
    // By order "banana" belongs at 1, between "apple" and "fig", but a plain item added later is
    // appended and stays at 3.
    In([&] { CtlDropListAddTextItem(d, L"banana", 0); });
    EXPECT_EQ(ItemText(d, 3), L"banana"); // sorted only as texts arrive
}

TEST_F(Drop, CodedItemsFollowTheLanguageAndPlainOnesStay) {
    // The first list serves the starting language and the second the one chosen by Language(1).
    // TextEncode takes the position in the list, so 1 is "blue" and then "bleu".
    Strings({ L"red", L"blue" }, { L"rouge", L"bleu" });
    FrameId d = Make({});
    In([&] {
        CtlDropListAddCodedItem(d, TextEncode(1), 1);
        CtlDropListAddTextItem(d, L"plain", 2);
        CtlDropListAddCodedItem(d, TextEncode(0), 3);
    });
    Decode();
    Pass();
    EXPECT_EQ(ItemText(d, 0), L"blue");
    In([&] { CtlDropListSetSortFunc(d, ByText); });
    EXPECT_EQ(ItemText(d, 0), L"blue");
    EXPECT_EQ(ItemText(d, 1), L"plain");
    EXPECT_EQ(ItemText(d, 2), L"red");
    Language(1);
    Decode();
    Pass();
    // "bleu", "plain", "rouge" is in sorted order too, so the indexes hold in both languages. What
    // is checked is that coded texts are replaced and the plain one is left alone.
    EXPECT_EQ(ItemText(d, 0), L"bleu");
    EXPECT_EQ(ItemText(d, 1), L"plain");
    EXPECT_EQ(ItemText(d, 2), L"rouge");
    // The open list shows coded and plain items alike.
    In([&] { CtlDropListDrop(d); });
    Decode();
    Pass();
    wchar_t text[16] = {};
    CtlListItem get = {};
    // The mask selects which fields are fetched. For the text the caller supplies the buffer and
    // its size.
    get.fieldMask = CtlListItem::FIELD_TEXT;
    get.index = 1;
    get.textChars = 16;
    get.text = text;
    Send(List(d), CTL_LIST_MSG_GET_ITEM, &get);
    EXPECT_STREQ(text, L"plain");
}

TEST_F(Drop, ADecodeForARemovedItemIsDropped) {
    Strings({ L"red" });
    FrameId d = Make({});
    In([&] { CtlDropListAddCodedItem(d, TextEncode(0), 1); });
    // The item goes while its text is still to be decoded, and "kept" then takes the same index 0.
    // The late "red" must not overwrite it.
    Send(d, CTL_DROPLIST_MSG_CLEAR);
    In([&] { CtlDropListAddTextItem(d, L"kept", 2); });
    Decode();
    Pass();
    EXPECT_EQ(ItemText(d, 0), L"kept");
    In([&] { EXPECT_EQ(CtlDropListGetCount(d), 1u); });
}

TEST_F(Drop, DrawsItsButtonByState) {
    FrameId d = Make({ L"one" });
    Pass();
    const TArray<HGrModel> & back = Layer(d, 0);
    // Two models make up the layer: the background first, then the button over its right end.
    ASSERT_EQ(back.Count(), 2u);
    In([&] {
        EXPECT_TRUE(IsSolid(back[0], 0xff202020));
        EXPECT_TRUE(IsSolid(back[1], 0xff404040));
        // The button is a square as high as the control: 200 - 20 = 180 is its left edge.
        EXPECT_EQ(RectOfInts(Bounds(back[1])), (std::vector<int>{ 180, 0, 200, 20 }));
    });
    In([&] { CtlDropListDrop(d); });
    Pass();
    // Opening changes the button's colour. The layer is fetched anew after the pass.
    In([&] { EXPECT_TRUE(IsSolid(Layer(d, 0)[1], 0xff8080ff)); });
}

} // namespace

TEST_F(Drop, AnEmptyCodedTextIsAnEmptyItem) {
    Strings({ L"red" }, { L"rouge" });
    FrameId d = Make({});
    CLogCapture log;
    In([&] {
        // The bad text is logged, yet the item is still added with its data 1, so the item after
        // it keeps index 1 and gets its own decoded text.
        CtlDropListAddCodedItem(d, L"", 1);
        CtlDropListAddCodedItem(d, TextEncode(0), 2);
    });
    Decode();
    Pass();
    ASSERT_EQ(CtlDropListGetCount(d), 2u);
    EXPECT_EQ(ItemText(d, 0), L"");
    EXPECT_EQ(CtlDropListGetItemData(d, 0), 1u);
    EXPECT_EQ(ItemText(d, 1), L"red");
    EXPECT_TRUE(log.Contains("invalid coded text"));
}

namespace {

TEST_F(Drop, ADisabledItemIsDimmedAndCannotBeChosen) {
    FrameId d = Make({ L"one", L"two", L"three", L"tan" });
    In([&] {
        CtlDropListEnableItem(d, 1, false);
        // NONE names the last item again, so "tan" at 3 is disabled along with "two" at 1.
        CtlDropListEnableItem(d, NONE, false);
        EXPECT_TRUE(CtlDropListIsItemEnabled(d, 0));
        EXPECT_FALSE(CtlDropListIsItemEnabled(d, 1));
        EXPECT_FALSE(CtlDropListIsItemEnabled(d, 3));
        // An index past the end reads as not enabled.
        EXPECT_FALSE(CtlDropListIsItemEnabled(d, 9));
        CtlDropListDrop(d);
    });
    Pass();
    Pass();
    // The popup's rows carry the disabled flag, drawn dimmed.
    auto rowDisabled = [&] (uint32_t row) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_FLAGS;
        item.index = row;
        In([&] { FrameSendMessage(List(d), CTL_LIST_MSG_GET_ITEM, &item, nullptr); });
        return (item.flags & CtlListItem::FLAG_DISABLED) != 0;
    };
    EXPECT_EQ((std::vector<bool>{ rowDisabled(0), rowDisabled(1), rowDisabled(2), rowDisabled(3) }), (std::vector<bool>{ false, true, false, true }));
    // The keys step over disabled items and stay where none follows.
    struct Case {
        uint32_t key;
        uint32_t selection;
    };
    // From none, Down takes 0, then skips 1 to reach 2, then stays because only the disabled 3
    // follows. Up skips 1 back to 0 and stays there.
    const Case cases[] = { { CTL_KEY_DOWN, 0 }, { CTL_KEY_DOWN, 2 }, { CTL_KEY_DOWN, 2 }, { CTL_KEY_UP, 0 }, { CTL_KEY_UP, 0 } };
    for (const Case & c : cases) {
        Key(d, c.key);
        EXPECT_EQ(Selection(d), c.selection) << c.key;
    }
    // Type-ahead passes over a disabled match: "t" finds "three", not "two".
    Key(d, 'T');
    EXPECT_EQ(Selection(d), 2u);
    // Without the wait the search would be "to", which matches nothing, and the selection would
    // stay on 2.
    Timers(1.1f);
    Key(d, 'O');
    EXPECT_EQ(Selection(d), 0u);
    // A click on the disabled row neither chooses it nor closes the list.
    float line = 0;
    MathVec2 size = {};
    In([&] {
        line = FrameGetTextHeight(List(d));
        FrameGetRects(List(d), nullptr, &size, nullptr, nullptr);
    });
    Notes().clear();
    Click(List(d), 10, size.y - line * 1.5f);
    EXPECT_EQ(Selection(d), 0u);
    EXPECT_TRUE(IsOpen(d));
    EXPECT_TRUE(Notes().empty());
    // Enabled again while open, the row is choosable.
    In([&] { CtlDropListEnableItem(d, 1, true); });
    EXPECT_FALSE(rowDisabled(1));
    Click(List(d), 10, size.y - line * 1.5f);
    EXPECT_EQ(Selection(d), 1u);
    EXPECT_FALSE(IsOpen(d));
}

// A skin with wide margins, recording where the selected text goes.
float s_textRect[4];
// Names the drop list as its base class, answers the margins itself and passes everything else on,
// so the control behaves as usual apart from its margins.
int32_t MarginSkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDropListProc;
            break;
        case FRAME_MSG_GET_MARGINS:
            *static_cast<MathRect *>(result) = { 14, 9, 36, 11 };
            // Returning here keeps the message from FrameDefProc, so these margins stand.
            return 0;
        case CTL_DROPLIST_MSG_DRAW_TEXT:
            std::copy_n(static_cast<const FrameTextMsg *>(msg)->rect, 4, s_textRect);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(Drop, TheSelectedTextFillsTheClientInsideTheMargins) {
    FrameId d = Create(m_parent, CTL_STYLE_TAB_STOP, 1, MarginSkinProc, nullptr, { 20, 300, 220, 340 });
    In([&] {
        CtlDropListAddTextItem(d, L"one", 1);
        CtlDropListSetSelection(d, 0);
    });
    // No valid result holds -1, so the check passes only if the text is drawn during the passes
    // below.
    std::fill_n(s_textRect, 4, -1.0f);
    Pass();
    Pass();
    // 200 by 40 less the margins: the client is 150 by 20.
    EXPECT_EQ((std::vector<float>(s_textRect, s_textRect + 4)), (std::vector<float>{ 0, 0, 150, 20 }));
}

} // namespace
