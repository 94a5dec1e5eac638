// The message box: button sets, keys, the check box, its size and owners
// that destroy it in their answer.
#include "engine/dialog/dlg.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// Drives real message boxes under an owner frame and checks which notification each key or click
// raises, whether the box is still alive afterwards, and where its parts are placed. The fixture
// makes a fresh owner for each test, and its procedure passes messages on to ParentProc, after
// which the tests read the answers from Notes. The frame id held here is shared between a test and
// that procedure: while it is non-zero, the owner destroys that box in the middle of its answer.
FrameId & DestroyOnAnswer () {
    static FrameId s_box;
    return s_box;
}

// An owner that destroys the box while it handles the answer.
int32_t RudeOwnerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Ids below FRAME_NOTIFY_EX do not trigger the destruction. ParentProc still gets the
    // notification afterwards, so it runs when the box is already gone.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= FRAME_NOTIFY_EX && DestroyOnAnswer() && FrameIsValid(DestroyOnAnswer()))
        FrameDestroy(DestroyOnAnswer());
    return ParentProc(hdr, msg, result);
}

class Box : public CtlTest {
protected:
    FrameId m_owner = 0;

    void SetUp () override {
        CtlTest::SetUp();
        // The id is static and outlives the fixture, so a value left by an earlier test has to be
        // cleared.
        DestroyOnAnswer() = 0;
        m_owner = Create(0, 0, 0, RudeOwnerProc, nullptr, { 0, 0, 800, 600 });
    }

    // The box has child id 1, the first field of the expected notes, and spans 100 to 500, so it
    // is 400 wide.
    FrameId Make (uint32_t style) { return Create(m_owner, style, 1, DlgMsgProc, nullptr, { 100, 100, 500, 300 }); }

    // The button children in child order.
    std::vector<int32_t> Buttons (FrameId box) {
        std::vector<int32_t> ids;
        In([&] {
            for (FrameId c = FrameGetRelative(box, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(box, FRAME_REL_NEXT_CHILD, c))
                if (FrameHasClass(c, CtlBtnProc))
                    ids.push_back(FrameGetChildId(c));
        });
        return ids;
    }

    bool Alive (FrameId id) {
        bool alive = false;
        In([&] { alive = FrameIsValid(id); });
        return alive;
    }

    void Key (uint32_t key) {
        Down(key);
        Up(key);
    }

    float X (FrameId box, int32_t childId) {
        MathVec2 pos = {};
        In([&] { FrameGetRects(FrameGetChild(box, childId), &pos, nullptr, nullptr, nullptr); });
        return pos.x;
    }
};

TEST_F(Box, ButtonSets) {
    struct Case {
        uint32_t style;
        std::vector<int32_t> buttons;
        uint32_t enter; // the answer to Enter
        uint32_t escape; // the answer to Escape
    };
    // Child ids are 2 Cancel, 4 No, 5 OK and 6 Yes, listed in creation order. Yes alone and no
    // style at all both fall back to a Cancel button that takes both keys. Without Cancel, Escape
    // answers No.
    const Case cases[] = {
        { DLG_MSG_STYLE_BTN_OK | DLG_MSG_STYLE_BTN_CANCEL, { 5, 2 }, DLG_MSG_NOTIFY_OK, DLG_MSG_NOTIFY_CANCEL },
        { DLG_MSG_STYLE_BTN_YES | DLG_MSG_STYLE_BTN_NO | DLG_MSG_STYLE_BTN_CANCEL, { 6, 4, 2 }, DLG_MSG_NOTIFY_YES, DLG_MSG_NOTIFY_CANCEL },
        { DLG_MSG_STYLE_BTN_YES | DLG_MSG_STYLE_BTN_NO, { 6, 4 }, DLG_MSG_NOTIFY_YES, DLG_MSG_NOTIFY_NO },
        { DLG_MSG_STYLE_BTN_YES, { 2 }, DLG_MSG_NOTIFY_CANCEL, DLG_MSG_NOTIFY_CANCEL },
        { DLG_MSG_STYLE_BTN_OK, { 5 }, DLG_MSG_NOTIFY_OK, DLG_MSG_NOTIFY_OK },
        { 0, { 2 }, DLG_MSG_NOTIFY_CANCEL, DLG_MSG_NOTIFY_CANCEL },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.style);
        for (uint32_t key : { CTL_KEY_ENTER, CTL_KEY_ESCAPE }) {
            // An answer closes the box, so each key needs a new one.
            FrameId box = Make(c.style);
            Layout();
            EXPECT_EQ(Buttons(box), c.buttons);
            Notes().clear();
            Key(key);
            ASSERT_EQ(Notes().size(), 1u) << key;
            EXPECT_EQ(Notes()[0].notifyId, key == CTL_KEY_ENTER ? c.enter : c.escape) << key;
            EXPECT_FALSE(Alive(box));
        }
    }
}

TEST_F(Box, TheButtonRowGrowsToTheLeft) {
    FrameId box = Make(DLG_MSG_STYLE_BTN_YES | DLG_MSG_STYLE_BTN_NO | DLG_MSG_STYLE_BTN_CANCEL);
    Layout();
    EXPECT_GT(X(box, 2), X(box, 4));
    EXPECT_GT(X(box, 4), X(box, 6));
    // Cancel sits at the right edge of the 400 wide box at its minimum width of 120, so x is 280,
    // counted from the box and not from the owner.
    EXPECT_FLOAT_EQ(X(box, 2), 400 - 120);
}

TEST_F(Box, TheCheckBoxAnswersAndLeavesTheBoxOpen) {
    FrameId box = Make(DLG_MSG_STYLE_BTN_OK | DLG_MSG_STYLE_BTN_CHECK);
    Layout();
    FrameId check = 0;
    In([&] { check = FrameGetChild(box, DLG_MSG_CHILD_CHECK); });
    ASSERT_TRUE(check);
    Notes().clear();
    Click(check, 5, 5);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, DLG_MSG_NOTIFY_CHECK, 1 } }));
    EXPECT_TRUE(Alive(box));
    EXPECT_EQ(Send<uint32_t>(box, DLG_MSG_MSG_GET_CHECK), 1u);
    Send(box, DLG_MSG_MSG_SET_CHECK, Word(0));
    EXPECT_EQ(Send<uint32_t>(box, DLG_MSG_MSG_GET_CHECK), 0u);
    FrameId plain = Create(m_owner, 0, 2, DlgMsgProc, nullptr, { 0, 0, 400, 200 });
    In([&] {
        // With no result pointer and no check box, both assertions of the handler would fail; the
        // pointer is tested first. The expected strings are the asserted expressions themselves,
        // so renaming isChecked breaks this test.
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(plain, DLG_MSG_MSG_GET_CHECK, nullptr, nullptr); }), "isChecked");
        uint32_t checked = 0;
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(plain, DLG_MSG_MSG_GET_CHECK, nullptr, &checked); }), "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
        EXPECT_EQ(AssertionOf([] { DlgMsgSetImageList(nullptr); }), "imageList");
    });
}

TEST_F(Box, ASmallBoxMeasuresAtLeastItsMinimum) {
    FrameId box = Make(DLG_MSG_STYLE_BTN_OK);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, box, { 1000, 1000 }); });
    EXPECT_GE(size.x, DLG_MSG_MIN_WIDTH);
    EXPECT_FLOAT_EQ(size.y, DLG_MSG_MIN_HEIGHT);
}

TEST_F(Box, AnOwnerMayDestroyTheBoxInItsAnswer) {
    // With style 0, Answer would close the box itself and must notice that the owner already did.
    // With STAY_OPEN, only the owner can have destroyed it.
    for (uint32_t style : { 0u, DLG_MSG_STYLE_STAY_OPEN }) {
        FrameId box = Make(style);
        DestroyOnAnswer() = box;
        Layout();
        FrameId btn = 0;
        In([&] { btn = FrameGetChild(box, DLG_MSG_CHILD_CANCEL); });
        Send(btn, CTL_BTN_MSG_CLICK);
        EXPECT_FALSE(Alive(box));
    }
    // A box that stays open survives its answer.
    DestroyOnAnswer() = 0;
    FrameId stays = Make(DLG_MSG_STYLE_STAY_OPEN);
    Layout();
    Key(CTL_KEY_ENTER);
    EXPECT_TRUE(Alive(stays));
}

TEST_F(Box, TheTextAndTheIcon) {
    Strings({ L"Really <a=4>quit</a>?", L"Yes" });
    HFrameImageList list = nullptr;
    In([&] {
        list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 3, 0, { 4, 4 });
        for (unsigned i = 0; i < 3; ++i)
            FrameImageListAllocImage(list);
        const uint32_t color = 0xFF00FF00;
        HGrTexture source = GrTextureCreateSolid(&color);
        for (unsigned i = 0; i < 3; ++i)
            FrameImageListUpdateImage(list, i, source, { 0, 0 }, 0, 0);
        HandleClose(source);
        DlgMsgSetImageList(list);
        // Setting the same list again closes the first duplicate before taking another; the test's
        // own handle keeps the list alive in between. Once that handle is closed below, the box
        // depends on the duplicate alone.
        DlgMsgSetImageList(list);
        HandleClose(list);
    });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId box = Create(m_owner, DLG_MSG_STYLE_ICON_1 | DLG_MSG_STYLE_BTN_OK, 1, DlgMsgProc, const_cast<wchar_t *>(coded), { 100, 100, 500, 300 });
    In([&] { FrameSendMessage(box, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(1)), nullptr); });
    Decode();
    Pass();
    Pass();
    FrameId icon = 0, view = 0;
    In([&] {
        icon = FrameGetChild(box, DLG_MSG_CHILD_ICON);
        view = FrameGetChild(box, DLG_MSG_CHILD_TEXT);
    });
    ASSERT_TRUE(icon);
    EXPECT_EQ(Layer(icon, 5).Count(), 1u);
    // The link in the text answers with its anchor id and closes the box.
    FrameId page = 0;
    In([&] { page = CtlViewGetPage(view); });
    std::vector<FrameId> anchors;
    In([&] {
        // Anchors are children of the text page, not of the view or the box.
        for (FrameId c = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, c))
            if (FrameGetChildId(c) == CTL_TEXTML_CHILD_ANCHOR)
                anchors.push_back(c);
    });
    ASSERT_EQ(anchors.size(), 1u);
    Notes().clear();
    Layout();
    Click(anchors[0], 2, 2);
    ASSERT_FALSE(Notes().empty());
    // The value 4 comes from a=4 in the text.
    EXPECT_EQ(Notes().back(), (Note{ 1, DLG_MSG_NOTIFY_LINK, 4 }));
    EXPECT_FALSE(Alive(box));
}

} // namespace
